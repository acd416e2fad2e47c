#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The program's side of the link in its barest form, for tests of the simulator itself and for
// raw comparisons: opens a pseudo-terminal slave or connects to a TCP port, writes bytes and
// reads bytes or whole frames within a time-out. It knows nothing of the session.
class CSimTestPeer
{
public:
    CSimTestPeer() = default;
    ~CSimTestPeer();
    CSimTestPeer(const CSimTestPeer&) = delete;
    CSimTestPeer& operator=(const CSimTestPeer&) = delete;

    // Opens the slave device in raw mode; false on failure.
    bool OpenSerial(const std::string& strPath);
    // Connects to 127.0.0.1:nPort; false when refused.
    bool ConnectTcp(int nPort);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }

    bool Write(const std::vector<unsigned char>& vecBytes);
    bool WriteText(const std::string& strText);
    // Reads until nCount bytes arrived or nTimeoutMs passed; returns what arrived.
    std::vector<unsigned char> ReadBytes(std::size_t nCount, int nTimeoutMs);
    // Reads one whole frame (bytes before a start byte are dropped); empty on time-out.
    std::vector<unsigned char> ReadFrame(int nTimeoutMs);
    // Sends the frame of a payload and reads the answer frame.
    std::vector<unsigned char> Ask(const std::vector<unsigned char>& vecPayload,
                                   int nTimeoutMs = 2000);
    // Whether the peer closed the link (end of file or hang-up) within nTimeoutMs.
    bool WaitClosed(int nTimeoutMs);
    // Number of separate reads the last ReadBytes / ReadFrame took.
    int LastReadCount() const { return m_nReads; }

private:
    // One read of what has arrived, waiting at most nTimeoutMs; false on time-out or close.
    bool Fill(int nTimeoutMs);

    int m_fd = -1;
    std::vector<unsigned char> m_vecPending;
    int m_nReads = 0;
};
