#pragma once

#include <atomic>
#include <mutex>
#include <thread>

#include "platform/OwnerWindow.h"

// The progress sweep of a trend download and its processing: while the busy flag is set, a
// thread of its own sweeps the window's progress bar from 0 to 49 again and again (about half
// a second a sweep), and notices a cleared flag at the end of a sweep. The thread is joined by
// Stop and by the destructor.
class CProgressSweep
{
public:
    explicit CProgressSweep(COwnerWindow* pWnd = nullptr, unsigned nStepMs = 10);
    ~CProgressSweep();
    CProgressSweep(const CProgressSweep&) = delete;
    CProgressSweep& operator=(const CProgressSweep&) = delete;

    // May be called while the sweep runs (the download sets it before every chunk).
    void SetOwnerWindow(COwnerWindow* pWnd) { m_pWnd = pWnd; }
    void SetStepMs(unsigned nStepMs) { m_nStepMs = nStepMs; }

    // Sets the busy flag and starts the sweep, unless the flag is already set.
    void Start();
    // Clears the busy flag; the sweep ends after its current pass.
    void ClearBusy() { m_bBusy = false; }
    // Clears the flag and waits for the sweep to end.
    void Stop();

    bool IsBusy() const { return m_bBusy; }
    // The sweep thread has not ended yet.
    bool IsRunning() const { return m_bRunning; }

private:
    void ProgressThreadProc();

    std::atomic<COwnerWindow*> m_pWnd;
    std::atomic<unsigned> m_nStepMs;
    std::atomic<bool> m_bBusy{false};
    std::atomic<bool> m_bRunning{false};
    std::mutex m_mutex; // guards m_thread against Start and Stop from different threads
    std::thread m_thread;
};
