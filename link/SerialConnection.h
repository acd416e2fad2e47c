#pragma once

#include <string>

#include "link/Connection.h"
#include "platform/SerialPort.h"

// The IAP link over a serial port: 8 data bits, no parity, one stop bit, no flow control, at
// the baud rate of the settings. The port is opened exclusively by Connect and closed only by
// Disconnect.
class CSerialConnection : public CConnection
{
public:
    int Read(unsigned char* pBuffer, int nMax, unsigned nTimeoutMs) override;
    // Discards the port's output and input queues, then writes the whole buffer.
    int Write(const unsigned char* pBuffer, int nLength) override;
    bool Connect() override;
    void Disconnect() override;

    // Writes bytes to the open port as they are, without framing and without discarding
    // anything: the serial mode commands. Returns the bytes written, 0 when closed.
    int WriteRaw(const unsigned char* pBuffer, int nLength);

    bool IsOpen() const { return m_hPort.IsOpen(); }
    // The device Connect opens: m_strDevice, or the device of m_nPort when that is empty.
    std::string DevicePath() const;

    // The port number as the settings hold it (n is /dev/ttyS(n-1)), a device path that takes
    // its place when not empty, and the baud rate. They take effect at the next Connect.
    int m_nPort = 1;
    std::string m_strDevice;
    int m_nBaudRate = 9600;

    // The pause after the settings are applied, before the port is used.
    unsigned m_nSettleMs = 100;

protected:
    // The keep-alive written inside a wait keeps the input queue: answer bytes that already
    // arrived must not be lost.
    int WriteKeepAlive() override;

private:
    int WriteBytes(const unsigned char* pBuffer, int nLength);

    CSerialPort m_hPort;
};
