#pragma once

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

    // The main window, to which status lines go; null until the owner sets it.
    COwnerWindow* m_pWnd = nullptr;
};
