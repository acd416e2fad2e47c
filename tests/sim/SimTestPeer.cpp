/*
 * Plays the client's end of a link over one descriptor, a terminal device or a loopback TCP
 * socket. Incoming bytes collect in one buffer: Fill appends to it, ReadBytes and ReadFrame take
 * from its front, and WaitClosed adds what it meets while looking for the end, so what one call
 * leaves over is there for the next. Opening or closing a link empties the buffer, so no bytes
 * pass from one link to another.
 */
#include "sim/SimTestPeer.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include "sim/SimFd.h"
#include "sim/SimFrameReader.h"

namespace {

using Clock = std::chrono::steady_clock;

// Clamped at 0, because poll() takes a negative time-out as no limit.
int MsLeft(Clock::time_point deadline)
{
    auto n = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return n > 0 ? static_cast<int>(n) : 0;
}

} // namespace

CSimTestPeer::~CSimTestPeer()
{
    Close();
}

bool CSimTestPeer::OpenSerial(const std::string& strPath)
{
    Close();
    int fd = ::open(strPath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    termios tio{};
    if (::tcgetattr(fd, &tio) == 0) {
        // Without raw mode the terminal would wait for line ends, echo and translate bytes, which
        // would spoil binary frames.
        cfmakeraw(&tio);
        ::tcsetattr(fd, TCSANOW, &tio);
    }
    m_fd = fd;
    return true;
}

bool CSimTestPeer::ConnectTcp(int nPort)
{
    Close();
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    const sockaddr_in addr = SimLoopbackAddress(nPort);
    // Connecting while the socket still blocks gives the final result on return; a non-blocking
    // connect could come back with EINPROGRESS.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) != 0 ||
        !SimSetNonBlocking(fd)) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

void CSimTestPeer::Close()
{
    SimCloseFd(m_fd);
    m_vecPending.clear();
}

bool CSimTestPeer::Write(const std::vector<unsigned char>& vecBytes)
{
    return SimWriteAll(m_fd, vecBytes.data(), vecBytes.size(), 2000);
}

bool CSimTestPeer::WriteText(const std::string& strText)
{
    return Write(std::vector<unsigned char>(strText.begin(), strText.end()));
}

bool CSimTestPeer::Fill(int nTimeoutMs)
{
    for (;;) {
        if (m_fd < 0 || SimWaitReadable(m_fd, nTimeoutMs) != ESimWait::Ready) {
            return false;
        }
        unsigned char abBuffer[1024];
        int n = SimReadSome(m_fd, abBuffer, sizeof(abBuffer));
        if (n == -2) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        ++m_nReads;
        m_vecPending.insert(m_vecPending.end(), abBuffer, abBuffer + n);
        return true;
    }
}

std::vector<unsigned char> CSimTestPeer::ReadBytes(std::size_t nCount, int nTimeoutMs)
{
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(nTimeoutMs);
    m_nReads = 0;
    while (m_vecPending.size() < nCount && Fill(MsLeft(deadline))) {}
    // With 10 bytes pending and nCount 8, 8 are returned and 2 stay; after a time-out with 3
    // pending, those 3 are returned.
    std::size_t nTake = m_vecPending.size() < nCount ? m_vecPending.size() : nCount;
    std::vector<unsigned char> vec(m_vecPending.begin(), m_vecPending.begin() + nTake);
    m_vecPending.erase(m_vecPending.begin(), m_vecPending.begin() + nTake);
    return vec;
}

std::vector<unsigned char> CSimTestPeer::ReadFrame(int nTimeoutMs)
{
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(nTimeoutMs);
    m_nReads = 0;
    do {
        // Each round parses the whole buffer with a new reader, since an incomplete frame stays in
        // the buffer until Fill adds more.
        CSimFrameReader reader;
        reader.Feed(m_vecPending.data(), m_vecPending.size(), 0);
        CSimFrameReader::SPiece piece;
        std::size_t nUsed = 0;
        while (reader.Next(piece)) {
            // Pieces before the frame count too: a 2-byte stray piece and a 5-byte frame make 7
            // bytes to erase, of which 5 are returned.
            nUsed += piece.vecBytes.size();
            if (piece.bFrame) {
                m_vecPending.erase(m_vecPending.begin(),
                                   m_vecPending.begin() + static_cast<long>(nUsed));
                return piece.vecBytes;
            }
        }
    } while (Fill(MsLeft(deadline)));
    return {};
}

std::vector<unsigned char> CSimTestPeer::Ask(const std::vector<unsigned char>& vecPayload,
                                             int nTimeoutMs)
{
    if (!Write(SimBuildFrame(vecPayload))) {
        return {};
    }
    return ReadFrame(nTimeoutMs);
}

// Data that arrives meanwhile is kept for later reads. Without an open descriptor the result is
// true at once.
bool CSimTestPeer::WaitClosed(int nTimeoutMs)
{
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(nTimeoutMs);
    while (m_fd >= 0) {
        ESimWait eWait = SimWaitReadable(m_fd, MsLeft(deadline));
        if (eWait == ESimWait::HungUp) {
            return true;
        }
        if (eWait == ESimWait::Timeout) {
            return false;
        }
        unsigned char abBuffer[256];
        int n = SimReadSome(m_fd, abBuffer, sizeof(abBuffer));
        if (n == 0 || n == -1) {
            return true;
        }
        if (n > 0) {
            m_vecPending.insert(m_vecPending.end(), abBuffer, abBuffer + n);
        }
    }
    return true;
}
