#pragma once

#include <string>
#include <sys/types.h>

// A virtual X server (Xvfb) of our own for the window's end-to-end tests: it picks a free
// display itself and says which when it is ready. Stopped and reaped with the object.
class CXvfbServer
{
public:
    CXvfbServer() = default;
    ~CXvfbServer();
    CXvfbServer(const CXvfbServer&) = delete;
    CXvfbServer& operator=(const CXvfbServer&) = delete;

    // Starts the server and waits until it accepts clients; false, with Error() saying why,
    // when it is not installed or did not come up within nTimeoutMs.
    bool Start(int nTimeoutMs = 20000);
    void Stop();

    // ":<n>", the value for DISPLAY.
    const std::string& Display() const { return m_strDisplay; }
    const std::string& Error() const { return m_strError; }

private:
    pid_t m_pid = -1;
    std::string m_strDisplay;
    std::string m_strError;
};
