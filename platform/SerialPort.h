#pragma once

#include <string>
#include <vector>

// One serial device opened exclusively, in raw 8N1 mode without flow control: the stand-in for
// the COM port handle. Every call returns at once except Write (bounded by its deadline) and
// WaitReadable (bounded by its time-out). Not copyable; moving hands the open device over.
class CSerialPort
{
public:
    CSerialPort() = default;
    ~CSerialPort();
    CSerialPort(const CSerialPort&) = delete;
    CSerialPort& operator=(const CSerialPort&) = delete;
    CSerialPort(CSerialPort&& other) noexcept;
    CSerialPort& operator=(CSerialPort&& other) noexcept;

    // Opens a character device for reading and writing, not shared: a second open of the same
    // device fails, also for root (exclusive terminal mode plus an exclusive lock). False when
    // the device is missing, not a character device, or already open.
    bool Open(const std::string& strDevice);
    bool IsOpen() const { return m_nFd >= 0; }

    // Raw mode, 8 data bits, no parity, one stop bit, receiver on, no hardware or software flow
    // control, DTR and RTS inactive, no break. Only 9600, 57600, 460800 and 921600 are offered;
    // any other rate, or a rate the device does not take, is refused (false). Modem-line calls
    // the device does not support (a pseudo-terminal) are ignored.
    bool Configure(int nBaudRate);

    // Discards what was received and not read, and/or what was written and not yet sent.
    void Purge(bool bInput, bool bOutput);

    // What the device holds now, up to nMax bytes, without waiting: the count (> 0), 0 when
    // nothing has arrived, -1 when the line hung up or failed.
    int ReadAvailable(unsigned char* pBuffer, int nMax);

    // Writes the whole buffer within nTimeoutMs; returns the bytes written (fewer when the
    // deadline passed), 0 when nothing could be written.
    int Write(const unsigned char* pBuffer, int nLength, unsigned nTimeoutMs);

    // Waits up to nTimeoutMs for input: 1 readable, 0 time-out, -1 hung up or failed.
    int WaitReadable(int nTimeoutMs);

    void Close();

    // The descriptor, for polling; -1 when closed.
    int Fd() const { return m_nFd; }

    // The device of a bare port number as the settings hold it: n means /dev/ttyS(n-1); empty
    // for numbers below 1.
    static std::string DeviceForPort(int nPort);
    // The port number of a "COM%d" text as the settings and the serial dialog read it: every
    // leading 'C', 'O' or 'M' removed, the rest read as atoi reads it (0 without digits).
    static int PortNumberOf(const std::string& strName);

    // True when strDevice, an absolute path, opens as a terminal (a character device that is a
    // tty), whether or not it is listed; it is closed again at once and nothing is changed on it.
    static bool IsTerminal(const std::string& strDevice);

    // The serial devices present: /dev/ttyS* with a known UART, /dev/ttyUSB*, /dev/ttyACM*,
    // then the stable names under /dev/serial/by-id; each group sorted.
    static std::vector<std::string> ListDevices();
    // The same listing of the devices in strDevFolder, with the kernel's terminal records in
    // strTtyClassFolder (/dev and /sys/class/tty).
    static std::vector<std::string> ListDevices(const std::string& strDevFolder,
                                                const std::string& strTtyClassFolder);

private:
    int m_nFd = -1;
};
