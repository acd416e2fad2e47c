/*
 * Opens a loopback listener and hands accepted sockets to the caller, who must close them.
 */
#include "sim/SimListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include "sim/SimFd.h"

CSimListener::~CSimListener()
{
    Close();
}

bool CSimListener::Listen()
{
    Close();
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    sockaddr_in addr = SimLoopbackAddress(0);
    socklen_t nLen = sizeof(addr);
    // Port 0 lets bind choose; getsockname then overwrites addr with the real port.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || ::listen(fd, 4) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &nLen) != 0 ||
        !SimSetNonBlocking(fd)) {
        ::close(fd);
        return false;
    }
    // Set only once every step has worked, so a failed Listen leaves the object closed with port
    // 0.
    m_fd = fd;
    m_nPort = ntohs(addr.sin_port);
    return true;
}

int CSimListener::Accept(int nTimeoutMs)
{
    if (m_fd < 0 || SimWaitReadable(m_fd, nTimeoutMs) != ESimWait::Ready) {
        return -1;
    }
    // The listener is non-blocking, so a connection that vanished after the wait gives -1 here
    // instead of blocking.
    int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
        return -1;
    }
    int nOne = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &nOne, sizeof(nOne));
    return fd;
}

void CSimListener::Close()
{
    SimCloseFd(m_fd);
    m_nPort = 0;
}
