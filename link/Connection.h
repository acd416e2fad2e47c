#pragma once

#include <functional>
#include <string>

#include "platform/OwnerWindow.h"

// The byte link to one instrument: serial port, plain TCP or TLS. The session writes whole
// request frames and reads answer bytes through it without knowing which link it is.
// Calling order per operation: Connect, any number of Write and Read, Disconnect.
class CConnection
{
public:
    virtual ~CConnection() = default;

    // Waits until at least one byte has arrived and returns up to nMax bytes; 0 when the
    // time-out passed without input (or the link failed). Sends the keep-alive frame every
    // 2,000 ms while it waits.
    virtual int Read(unsigned char* pBuffer, int nMax, unsigned nTimeoutMs) = 0;
    // Returns the number of bytes written, 0 on error.
    virtual int Write(const unsigned char* pBuffer, int nLength) = 0;
    // Opens the link. A failure leaves 6 (link failed) or 7 (TLS credentials missing) in
    // g_nCommStatus.
    virtual bool Connect() = 0;
    // Closes the link; safe when it is closed.
    virtual void Disconnect() = 0;

    // Writes the keep-alive frame during a wait; by default through this connection's Write.
    virtual int WriteKeepAlive();

    // True when the last Read ended because the peer closed the link or the line failed,
    // rather than because the time-out passed.
    bool IsLinkLost() const { return m_bLinkLost; }
    // True once the instrument has refused the open link (it answered the first read with a
    // TLS alert): the refusal is told once, and every later wait fails at once as a failed
    // connection. Cleared by the next Connect.
    bool IsLinkRefused() const { return m_bLinkRefused; }

    // The main window, to which status lines go; null until the owner sets it.
    COwnerWindow* m_pWnd = nullptr;

    // The keep-alive interval while a Read waits, and the longest single wait for input
    // between two checks of the clock. Tests shorten them.
    unsigned m_nKeepAliveMs = 2000;
    unsigned m_nPollSliceMs = 2000;

protected:
    // A status line to the main window, when one is set.
    void SendStatusLine(const std::string& strLine);

    // One read attempt: the bytes delivered (> 0), 0 when nothing is there yet, -1 when the
    // link is gone.
    using ReadAttempt = std::function<int(unsigned char* pBuffer, int nMax)>;

    // The waiting rule every Read follows. Each pass: the keep-alive when m_nKeepAliveMs have
    // passed since the last one (or the start); the time-out when more than nTimeoutMs have
    // passed (pszTimeoutLine to the diagnostic channel, result 0); one read attempt, whose
    // bytes are returned. Between passes it sleeps in poll() on nFd until input, the next
    // keep-alive or the deadline. A hang-up ends the wait at once with 0 and IsLinkLost().
    int WaitAndRead(unsigned char* pBuffer, int nMax, unsigned nTimeoutMs, int nFd,
                    const char* pszTimeoutLine, const ReadAttempt& fnAttempt);

    bool m_bLinkRefused = false;

private:
    bool m_bLinkLost = false;
};
