#include "platform/SerialPort.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "platform/Numbers.h"

namespace {

// Deadlines use the steady clock, so setting the system time neither shortens nor stretches a
// wait.
std::uint64_t MonotonicMs()
{
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

// termios takes speed constants rather than plain numbers. A rate not listed here makes Configure
// fail before it touches the device.
bool SpeedOfRate(int nBaudRate, speed_t& speed)
{
    switch (nBaudRate) {
    case 9600:
        speed = B9600;
        return true;
    case 57600:
        speed = B57600;
        return true;
    case 460800:
        speed = B460800;
        return true;
    case 921600:
        speed = B921600;
        return true;
    default:
        return false;
    }
}

// Names of the form <prefix><digits>, e.g. ttyUSB0.
bool HasNumberAfter(const std::string& strName, const std::string& strPrefix)
{
    // The length test rejects a bare "ttyS", for which all_of would return true over an empty
    // range. compare gives nonzero when the prefix differs.
    if (strName.size() <= strPrefix.size() || strName.compare(0, strPrefix.size(), strPrefix)) {
        return false;
    }
    return std::all_of(strName.begin() + static_cast<std::ptrdiff_t>(strPrefix.size()),
                       strName.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::vector<std::string> ListNames(const std::string& strFolder)
{
    std::vector<std::string> vecNames;
    DIR* pDir = ::opendir(strFolder.c_str());
    if (pDir == nullptr) {
        return vecNames;
    }
    while (const dirent* pEntry = ::readdir(pDir)) {
        const std::string strName = pEntry->d_name;
        if (strName != "." && strName != "..") {
            vecNames.push_back(strName);
        }
    }
    ::closedir(pDir);
    return vecNames;
}

// A ttyS device exists for every possible UART; the kernel reports type 0 for those with no
// hardware behind them.
bool HasUart(const std::string& strTtyClassFolder, const std::string& strName)
{
    std::ifstream in(strTtyClassFolder + "/" + strName + "/type");
    if (!in) {
        // Without a readable type file the device is kept; only an explicit 0 removes it from the
        // list.
        return true;
    }
    std::string strType;
    in >> strType;
    return strType != "0";
}

// A descriptor of the terminal at that path, opened for reading and writing without becoming
// the controlling terminal and without waiting for a carrier; -1 when the path does not open
// or is no terminal.
int OpenTerminal(const std::string& strDevice)
{
    const int nFd = ::open(strDevice.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (nFd < 0) {
        return -1;
    }
    struct stat st
    {};
    if (::fstat(nFd, &st) != 0 || !S_ISCHR(st.st_mode) || !::isatty(nFd)) {
        ::close(nFd);
        return -1;
    }
    return nFd;
}

} // namespace

CSerialPort::~CSerialPort()
{
    Close();
}

CSerialPort::CSerialPort(CSerialPort&& other) noexcept : m_nFd(other.m_nFd)
{
    // Ownership moves with the descriptor; otherwise both destructors would close it.
    other.m_nFd = -1;
}

CSerialPort& CSerialPort::operator=(CSerialPort&& other) noexcept
{
    // On self-assignment Close would drop the very descriptor that is to be kept.
    if (this != &other) {
        Close();
        m_nFd = other.m_nFd;
        other.m_nFd = -1;
    }
    return *this;
}

bool CSerialPort::Open(const std::string& strDevice)
{
    Close();
    if (strDevice.empty()) {
        return false;
    }
    const int nFd = OpenTerminal(strDevice);
    if (nFd < 0) {
        return false;
    }
    // The lock holds against every other opener, root included; exclusive terminal mode keeps
    // other programs that do not lock from opening the device after us.
    if (::flock(nFd, LOCK_EX | LOCK_NB) != 0) {
        ::close(nFd);
        return false;
    }
    ::ioctl(nFd, TIOCEXCL);
    m_nFd = nFd;
    return true;
}

bool CSerialPort::Configure(int nBaudRate)
{
    if (m_nFd < 0) {
        return false;
    }
    speed_t speed = B0;
    if (!SpeedOfRate(nBaudRate, speed)) {
        return false;
    }
    termios tio{};
    if (::tcgetattr(m_nFd, &tio) != 0) {
        return false;
    }
    ::cfmakeraw(&tio);
    // With software flow control on, the driver would treat the bytes 0x11 and 0x13 as control
    // characters instead of passing them on as data.
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK);
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
    // Eight data bits with no parity and one stop bit, the receiver on, and CLOCAL so that the
    // modem status lines are ignored.
    tio.c_cflag |= CS8 | CREAD | CLOCAL;
    // With both at 0 a read returns at once with whatever is there, possibly 0 bytes;
    // ReadAvailable has to tell that 0 from a hang-up.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (::cfsetispeed(&tio, speed) != 0 || ::cfsetospeed(&tio, speed) != 0) {
        return false;
    }
    if (::tcsetattr(m_nFd, TCSANOW, &tio) != 0) {
        return false;
    }

    // DTR and RTS inactive and no break on the line; a pseudo-terminal has no modem lines and
    // refuses these calls, which is harmless.
    int nLines = TIOCM_DTR | TIOCM_RTS;
    ::ioctl(m_nFd, TIOCMBIC, &nLines);
    ::ioctl(m_nFd, TIOCCBRK);

    // The device may accept the call and still keep another rate: read it back.
    termios applied{};
    if (::tcgetattr(m_nFd, &applied) != 0) {
        return false;
    }
    // CSIZE is a multi-bit field, so it is masked and compared as a whole. On a mismatch the port
    // stays open and only the result is false.
    return ::cfgetospeed(&applied) == speed && ::cfgetispeed(&applied) == speed &&
           (applied.c_cflag & CSIZE) == CS8 && (applied.c_cflag & (PARENB | CSTOPB)) == 0;
}

void CSerialPort::Purge(bool bInput, bool bOutput)
{
    if (m_nFd < 0) {
        return;
    }
    // tcflush discards the queued bytes: input received but not read, output written but not sent.
    if (bInput && bOutput) {
        ::tcflush(m_nFd, TCIOFLUSH);
    } else if (bInput) {
        ::tcflush(m_nFd, TCIFLUSH);
    } else if (bOutput) {
        ::tcflush(m_nFd, TCOFLUSH);
    }
}

int CSerialPort::ReadAvailable(unsigned char* pBuffer, int nMax)
{
    // A closed port gives -1, like a lost device; an open port with no room in the buffer gives 0.
    if (m_nFd < 0 || nMax <= 0) {
        return m_nFd < 0 ? -1 : 0;
    }
    for (;;) {
        const ssize_t n = ::read(m_nFd, pBuffer, static_cast<std::size_t>(nMax));
        if (n > 0) {
            return static_cast<int>(n);
        }
        if (n == 0) {
            // A terminal in raw mode without a minimum count reads 0 both when it is empty
            // and when the other end hung up; only the hang-up is reported by poll().
            pollfd pfd{m_nFd, POLLIN, 0};
            const bool bHungUp =
                ::poll(&pfd, 1, 0) > 0 && (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
            return bHungUp ? -1 : 0;
        }
        if (errno == EINTR) {
            continue;
        }
        // On a non-blocking descriptor EAGAIN only means that nothing has arrived yet, so it
        // counts as empty and not as an error.
        return (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : -1;
    }
}

int CSerialPort::Write(const unsigned char* pBuffer, int nLength, unsigned nTimeoutMs)
{
    if (m_nFd < 0 || nLength <= 0) {
        return 0;
    }
    // One deadline covers the whole buffer and is not renewed after partial writes. Even with
    // nTimeoutMs 0 the first write is tried before the clock is checked.
    const std::uint64_t nDeadline = MonotonicMs() + nTimeoutMs;
    int nWritten = 0;
    while (nWritten < nLength) {
        const ssize_t n =
            ::write(m_nFd, pBuffer + nWritten, static_cast<std::size_t>(nLength - nWritten));
        if (n > 0) {
            nWritten += static_cast<int>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            break;
        }
        // Reached when the driver takes no more bytes for now; the loop then waits for room until
        // the deadline.
        const std::uint64_t nNow = MonotonicMs();
        if (nNow >= nDeadline) {
            break;
        }
        pollfd pfd{m_nFd, POLLOUT, 0};
        if (::poll(&pfd, 1, static_cast<int>(nDeadline - nNow)) < 0 && errno != EINTR) {
            break;
        }
        if ((pfd.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
            break;
        }
    }
    // May be less than nLength after a timeout or an error, so callers must compare the two.
    return nWritten;
}

int CSerialPort::WaitReadable(int nTimeoutMs)
{
    if (m_nFd < 0) {
        return -1;
    }
    // A negative timeout counts as 0, which still polls once.
    const std::uint64_t nDeadline =
        MonotonicMs() + static_cast<std::uint64_t>(nTimeoutMs > 0 ? nTimeoutMs : 0);
    for (;;) {
        const std::uint64_t nNow = MonotonicMs();
        // Recomputed on each pass, so a signal does not restart the wait: interrupted after 30 of
        // 100 ms, it goes on for 70.
        const int nWait = nNow >= nDeadline ? 0 : static_cast<int>(nDeadline - nNow);
        pollfd pfd{m_nFd, POLLIN, 0};
        const int n = ::poll(&pfd, 1, nWait);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return -1;
        }
        if (n == 0) {
            return 0;
        }
        // Input is tested before the hang-up flags, so bytes that arrived before the other end
        // closed can still be read.
        if ((pfd.revents & POLLIN) != 0) {
            return 1;
        }
        return -1; // POLLHUP, POLLERR or POLLNVAL without input
    }
}

void CSerialPort::Close()
{
    // Makes repeated calls harmless, which the destructor and Open rely on. Exclusive mode belongs
    // to the terminal rather than the descriptor, so it is lifted while the descriptor is still
    // valid.
    if (m_nFd < 0) {
        return;
    }
    ::ioctl(m_nFd, TIOCNXCL);
    ::close(m_nFd); // also releases the lock
    m_nFd = -1;
}

std::string CSerialPort::DeviceForPort(int nPort)
{
    if (nPort < 1) {
        return std::string();
    }
    // Port numbers start at 1 and device numbers at 0, so port 1 is /dev/ttyS0. Lower numbers give
    // an empty name, which Open rejects.
    return "/dev/ttyS" + std::to_string(nPort - 1);
}

int CSerialPort::PortNumberOf(const std::string& strName)
{
    // Skips leading characters that are C, O or M: "COM3" and "3" both give 3. An empty rest or
    // one without leading digits gives 0, which DeviceForPort turns into an empty name.
    const std::size_t nRest = strName.find_first_not_of("COM");
    return nRest == std::string::npos ? 0 : AtoI(strName.substr(nRest));
}

bool CSerialPort::IsTerminal(const std::string& strDevice)
{
    // A relative path would name another file once the current folder changes.
    if (strDevice.empty() || strDevice[0] != '/') {
        return false;
    }
    const int nFd = OpenTerminal(strDevice);
    if (nFd < 0) {
        return false;
    }
    ::close(nFd);
    return true;
}

std::vector<std::string> CSerialPort::ListDevices()
{
    return ListDevices("/dev", "/sys/class/tty");
}

std::vector<std::string> CSerialPort::ListDevices(const std::string& strDevFolder,
                                                  const std::string& strTtyClassFolder)
{
    std::vector<std::string> vecDevices;
    const std::vector<std::string> vecNames = ListNames(strDevFolder);
    // The groups keep this order in the result, whatever order the folder is read in.
    for (const char* pszPrefix : {"ttyS", "ttyUSB", "ttyACM"}) {
        const std::string strPrefix = pszPrefix;
        std::vector<std::string> vecGroup;
        for (const std::string& strName : vecNames) {
            if (HasNumberAfter(strName, strPrefix) &&
                (strPrefix != "ttyS" || HasUart(strTtyClassFolder, strName))) {
                vecGroup.push_back(strName);
            }
        }
        std::sort(vecGroup.begin(), vecGroup.end(),
                  [&strPrefix](const std::string& a, const std::string& b) {
                      // Compares by number, so ttyS2 comes before ttyS10; HasNumberAfter has
                      // already ensured that only digits follow the prefix.
                      return std::atol(a.c_str() + strPrefix.size()) <
                             std::atol(b.c_str() + strPrefix.size());
                  });
        for (const std::string& strName : vecGroup) {
            vecDevices.push_back(strDevFolder + "/" + strName);
        }
    }
    // These names are links to devices, so one device can be listed twice. If the folder does not
    // exist, ListNames returns nothing and none are added.
    const std::string strById = strDevFolder + "/serial/by-id";
    std::vector<std::string> vecById = ListNames(strById);
    std::sort(vecById.begin(), vecById.end());
    for (const std::string& strName : vecById) {
        vecDevices.push_back(strById + "/" + strName);
    }
    return vecDevices;
}
