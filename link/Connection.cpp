/*
 * Runs the wait that link types share: a derived class hands WaitAndRead a descriptor and a
 * function making one read attempt, and the loop adds keep-alives, the time-out and hang-up
 * detection around it. Both a time-out and a lost link return 0, so m_bLinkLost, reset at the
 * start of each wait, tells them apart. Keep-alives go through the virtual WriteKeepAlive, so a
 * link can send them differently from ordinary requests.
 */
#include "link/Connection.h"

#include <cerrno>
#include <poll.h>

#include "link/IapFrame.h"
#include "platform/Clock.h"
#include "platform/Diag.h"

int CConnection::WriteKeepAlive()
{
    return Write(kIapKeepAlive.data(), static_cast<int>(kIapKeepAlive.size()));
}

void CConnection::SendStatusLine(const std::string& strLine)
{
    if (m_pWnd != nullptr) {
        m_pWnd->SendStatus(strLine);
    }
}

int CConnection::WaitAndRead(unsigned char* pBuffer, int nMax, unsigned nTimeoutMs, int nFd,
                             const char* pszTimeoutLine, const ReadAttempt& fnAttempt)
{
    m_bLinkLost = false;
    CClock& clock = GetClock();
    const std::uint64_t nStart = clock.NowMs();
    std::uint64_t nLastKeepAlive = nStart;
    // Zero is raised to 1 ms here and for the slice; otherwise each pass would send a keep-alive,
    // or poll() would not wait and the loop would spin.
    const unsigned nKeepAliveMs = m_nKeepAliveMs > 0 ? m_nKeepAliveMs : 1;
    const unsigned nSliceMs = m_nPollSliceMs > 0 ? m_nPollSliceMs : 1;
    bool bHangUp = nFd < 0;
    for (;;) {
        std::uint64_t nNow = clock.NowMs();
        if (nNow - nLastKeepAlive >= nKeepAliveMs) {
            WriteKeepAlive();
            nLastKeepAlive = nNow;
        }
        if (nNow - nStart > nTimeoutMs) {
            DiagWrite(pszTimeoutLine);
            return 0;
        }
        const int nRead = fnAttempt(pBuffer, nMax);
        if (nRead > 0) {
            return nRead;
        }
        // A hang-up may still deliver what arrived before it; once that is read, the wait
        // is over.
        if (nRead < 0 || bHangUp) {
            m_bLinkLost = true;
            DiagWrite("Link closed\n");
            return 0;
        }

        // Sleep until input, the next keep-alive or the first moment past the time-out.
        nNow = clock.NowMs();
        const std::uint64_t nNextKeepAlive = nLastKeepAlive + nKeepAliveMs;
        // The + 1 matches the strict comparison above. Start 1000 and time-out 500 give 1501; with
        // the keep-alive due at 3000, poll() sleeps 501 ms and the next pass times out.
        const std::uint64_t nPastDeadline = nStart + nTimeoutMs + 1;
        std::uint64_t nUntil = nNextKeepAlive < nPastDeadline ? nNextKeepAlive : nPastDeadline;
        if (nUntil > nNow + nSliceMs) {
            nUntil = nNow + nSliceMs;
        }
        const int nWaitMs = nUntil > nNow ? static_cast<int>(nUntil - nNow) : 0;
        pollfd pfd{nFd, POLLIN, 0};
        const int nReady = ::poll(&pfd, 1, nWaitMs);
        if ((nReady < 0 && errno != EINTR) ||
            (nReady > 0 && (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0)) {
            bHangUp = true;
        }
    }
}
