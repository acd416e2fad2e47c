/*
 * Opens a pseudo-terminal pair in raw mode and moves bytes through its master end. The master is
 * non-blocking, so Send and Receive poll it and can give up after a time limit instead of hanging
 * the test. Both need the master open, so CloseMaster comes after them.
 */
#include "support/PtyPair.h"

#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

CPtyPair::CPtyPair()
{
    char szName[256] = {};
    // Raw mode passes bytes unchanged: no echo, no line buffering, no newline translation.
    termios tio{};
    ::cfmakeraw(&tio);
    if (::openpty(&m_nMaster, &m_nSlave, szName, &tio, nullptr) != 0) {
        throw std::runtime_error("openpty failed");
    }
    ::fcntl(m_nMaster, F_SETFD, FD_CLOEXEC);
    ::fcntl(m_nSlave, F_SETFD, FD_CLOEXEC);
    ::fcntl(m_nMaster, F_SETFL, ::fcntl(m_nMaster, F_GETFL) | O_NONBLOCK);
    m_strSlave = szName;
}

CPtyPair::~CPtyPair()
{
    CloseMaster();
    if (m_nSlave >= 0) {
        ::close(m_nSlave);
    }
}

void CPtyPair::Send(const std::vector<unsigned char>& vecBytes)
{
    std::size_t nDone = 0;
    while (nDone < vecBytes.size()) {
        const ssize_t n = ::write(m_nMaster, vecBytes.data() + nDone, vecBytes.size() - nDone);
        if (n > 0) {
            // A write may take only part of the data; the next one resumes at nDone.
            nDone += static_cast<std::size_t>(n);
        } else {
            // Usually the buffer is full. The 1000 ms limit applies to each wait, not to the whole
            // send.
            pollfd pfd{m_nMaster, POLLOUT, 0};
            if (::poll(&pfd, 1, 1000) <= 0) {
                throw std::runtime_error("pty write stalled");
            }
        }
    }
}

std::vector<unsigned char> CPtyPair::Receive(int nTimeoutMs, std::size_t nMax)
{
    std::vector<unsigned char> vecBytes;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(nTimeoutMs);
    while (vecBytes.size() < nMax) {
        // Recomputed on each pass, so that early wake-ups don't extend the total wait.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) {
            break;
        }
        pollfd pfd{m_nMaster, POLLIN, 0};
        if (::poll(&pfd, 1, static_cast<int>(left)) <= 0 || (pfd.revents & POLLIN) == 0) {
            if ((pfd.revents & (POLLHUP | POLLERR)) != 0) {
                // No slave open at the moment; try again shortly.
                ::usleep(1000);
            }
            continue;
        }
        // Reads aren't cut to nMax: with nMax 1 and 300 bytes waiting, one read can return all
        // 300.
        unsigned char abBuffer[512];
        const ssize_t n = ::read(m_nMaster, abBuffer, sizeof(abBuffer));
        if (n > 0) {
            vecBytes.insert(vecBytes.end(), abBuffer, abBuffer + n);
        }
    }
    return vecBytes;
}

bool CPtyPair::WaitSlaveReadable(int nTimeoutMs)
{
    pollfd pfd{m_nSlave, POLLIN, 0};
    return ::poll(&pfd, 1, nTimeoutMs) > 0 && (pfd.revents & POLLIN) != 0;
}

void CPtyPair::CloseMaster()
{
    if (m_nMaster >= 0) {
        ::close(m_nMaster);
        // Marks the end as closed, so the destructor's call does nothing after an explicit one.
        m_nMaster = -1;
    }
}
