#include "link/SerialConnection.h"

#include "link/IapFrame.h"
#include "platform/Clock.h"
#include "platform/CommStatus.h"

namespace {

// The write deadline: 10 ms per byte plus one second.
unsigned WriteTimeoutMs(int nLength)
{
    return 1000u + 10u * static_cast<unsigned>(nLength > 0 ? nLength : 0);
}

} // namespace

std::string CSerialConnection::DevicePath() const
{
    return m_strDevice.empty() ? CSerialPort::DeviceForPort(m_nPort) : m_strDevice;
}

bool CSerialConnection::Connect()
{
    // Open into a fresh handle: a port that is already open stays as it is.
    CSerialPort port;
    if (!port.Open(DevicePath())) {
        if (m_pWnd != nullptr) {
            m_pWnd->MessageBox("Error: Unable to open COM", "", MB_ICON_NONE, MB_BUTTONS_OK);
        }
        g_nCommStatus = COMM_CONNECTION_FAILED;
        return false;
    }
    const bool bApplied = port.Configure(m_nBaudRate);
    if (bApplied) {
        m_hPort = std::move(port);
        GetClock().SleepMs(m_nSettleMs);
    } else {
        // A port that cannot be set up is closed again, so that it is not kept busy.
        port.Close();
    }
    SendStatusLine(bApplied ? "Setting up serial port connection."
                            : "Serial port connection failed.");
    return bApplied;
}

void CSerialConnection::Disconnect()
{
    if (m_hPort.IsOpen()) {
        m_hPort.Purge(true, true);
        m_hPort.Close();
    }
}

int CSerialConnection::Read(unsigned char* pBuffer, int nMax, unsigned nTimeoutMs)
{
    return WaitAndRead(
        pBuffer, nMax, nTimeoutMs, m_hPort.Fd(), "Timeout\n",
        [this](unsigned char* pTo, int nTo) { return m_hPort.ReadAvailable(pTo, nTo); });
}

int CSerialConnection::Write(const unsigned char* pBuffer, int nLength)
{
    if (!m_hPort.IsOpen()) {
        return 0;
    }
    m_hPort.Purge(true, true);
    return WriteBytes(pBuffer, nLength);
}

int CSerialConnection::WriteRaw(const unsigned char* pBuffer, int nLength)
{
    return WriteBytes(pBuffer, nLength);
}

int CSerialConnection::WriteKeepAlive()
{
    return WriteBytes(kIapKeepAlive.data(), static_cast<int>(kIapKeepAlive.size()));
}

int CSerialConnection::WriteBytes(const unsigned char* pBuffer, int nLength)
{
    if (!m_hPort.IsOpen() || pBuffer == nullptr || nLength <= 0) {
        return 0;
    }
    return m_hPort.Write(pBuffer, nLength, WriteTimeoutMs(nLength));
}
