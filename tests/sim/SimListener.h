#pragma once

// A listening TCP socket on 127.0.0.1 with a port the system chose (port 0 at bind), so
// parallel tests never collide. Used by the TCP transport and by the TLS transport.
class CSimListener
{
public:
    CSimListener() = default;
    ~CSimListener();
    CSimListener(const CSimListener&) = delete;
    CSimListener& operator=(const CSimListener&) = delete;

    // Binds and listens; false on failure.
    bool Listen();
    // The port bound, 0 when not listening.
    int Port() const { return m_nPort; }
    int Fd() const { return m_fd; }
    bool IsListening() const { return m_fd >= 0; }
    // Waits at most nTimeoutMs for a connection; the accepted socket (non-blocking,
    // close-on-exec, no Nagle delay) or -1.
    int Accept(int nTimeoutMs);
    // Stops listening: connects to the port are refused from now on.
    void Close();

private:
    int m_fd = -1;
    int m_nPort = 0;
};
