#include "sim/SimPtyTransport.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include "sim/SimFd.h"

namespace {

// How often the master is looked at while no slave is open: a hung-up master reports
// POLLHUP at once, so waiting for a client sleeps in these steps.
constexpr int kClientPollMs = 5;
constexpr int kWriteTimeoutMs = 2000;
// A hang-up discards what the slave side has not read yet; a wire would still deliver it.
// Before closing, the reader gets this long to take the last bytes.
constexpr int kDrainMs = 500;
constexpr int kDrainFallbackMs = 100;
constexpr int kDrainSettleMs = 50;

} // namespace

CSimPtyTransport::CSimPtyTransport() = default;

CSimPtyTransport::~CSimPtyTransport()
{
    Close();
}

bool CSimPtyTransport::Open()
{
    Close();
    int fdMaster = -1;
    int fdSlave = -1;
    char szName[256] = {};
    termios tio{};
    cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    cfsetispeed(&tio, B9600);
    cfsetospeed(&tio, B9600);
    if (::openpty(&fdMaster, &fdSlave, szName, &tio, nullptr) != 0) {
        return false;
    }
    // The master's settings act on the line: raw both ways, so no byte is translated or echoed.
    ::tcsetattr(fdMaster, TCSANOW, &tio);
    if (!SimSetNonBlocking(fdMaster)) {
        ::close(fdMaster);
        ::close(fdSlave);
        return false;
    }
    ::close(fdSlave);
    m_fdMaster = fdMaster;
    m_strSlavePath = szName;
    m_bPeerGone = false;
    return true;
}

bool CSimPtyTransport::SlaveOpen() const
{
    pollfd pfd{m_fdMaster, POLLIN, 0};
    if (::poll(&pfd, 1, 0) < 0) {
        return false;
    }
    return (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) == 0 || (pfd.revents & POLLIN) != 0;
}

bool CSimPtyTransport::WaitForClient(int nTimeoutMs)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(nTimeoutMs);
    for (;;) {
        if (m_fdMaster >= 0 && SlaveOpen()) {
            m_bPeerGone = false;
            return true;
        }
        if (Clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kClientPollMs));
    }
}

int CSimPtyTransport::Read(unsigned char* pBuffer, std::size_t nMax, int nTimeoutMs)
{
    if (m_fdMaster < 0) {
        m_bPeerGone = true;
        return -1;
    }
    ESimWait eWait = SimWaitReadable(m_fdMaster, nTimeoutMs);
    if (eWait == ESimWait::Timeout) {
        return 0;
    }
    if (eWait == ESimWait::HungUp) {
        m_bPeerGone = true;
        return -1;
    }
    int n = SimReadSome(m_fdMaster, pBuffer, nMax);
    if (n == -2) {
        return 0;
    }
    if (n <= 0) {
        // EIO: the last slave descriptor was closed.
        m_bPeerGone = true;
        return -1;
    }
    return n;
}

bool CSimPtyTransport::Write(const unsigned char* pBuffer, std::size_t nLength)
{
    return SimWriteAll(m_fdMaster, pBuffer, nLength, kWriteTimeoutMs);
}

void CSimPtyTransport::DrainToSlave()
{
    if (m_fdMaster < 0) {
        return;
    }
    int fd = ::open(m_strSlavePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // The line is exclusive to the client: give it a fixed time instead.
        std::this_thread::sleep_for(std::chrono::milliseconds(kDrainFallbackMs));
        return;
    }
    // Bytes written to the master reach the slave's queue a little later, so an empty queue
    // counts only after a settling time.
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    const Clock::time_point settled = start + std::chrono::milliseconds(kDrainSettleMs);
    const Clock::time_point deadline = start + std::chrono::milliseconds(kDrainMs);
    int nQueued = 0;
    while (::ioctl(fd, FIONREAD, &nQueued) == 0 && Clock::now() < deadline) {
        if (nQueued == 0 && Clock::now() >= settled) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kClientPollMs));
    }
    ::close(fd);
}

void CSimPtyTransport::CloseClient()
{
    DrainToSlave();
    SimCloseFd(m_fdMaster);
    m_bPeerGone = true;
}

void CSimPtyTransport::Close()
{
    SimCloseFd(m_fdMaster);
}
