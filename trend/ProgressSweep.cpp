/*
 * Runs a thread that moves a progress bar until the busy flag is cleared, sharing its state with
 * the callers through atomics.
 */
#include "trend/ProgressSweep.h"

#include "platform/Clock.h"

CProgressSweep::CProgressSweep(COwnerWindow* pWnd, unsigned nStepMs)
    : m_pWnd(pWnd), m_nStepMs(nStepMs)
{}

CProgressSweep::~CProgressSweep()
{
    Stop();
}

void CProgressSweep::Start()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_bBusy) {
        return;
    }
    // A sweep that saw the flag cleared ends within one pass.
    if (m_thread.joinable()) {
        // Joined before the flag is set again, or the old sweep could miss the clearing and this
        // join would not return.
        m_thread.join();
    }
    m_bBusy = true;
    m_bRunning = true;
    m_thread = std::thread(&CProgressSweep::ProgressThreadProc, this);
}

void CProgressSweep::Stop()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Cleared before the join, which would otherwise wait forever. The sweep takes no lock, so
    // joining under the mutex cannot deadlock.
    m_bBusy = false;
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void CProgressSweep::ProgressThreadProc()
{
    for (;;) {
        if (COwnerWindow* pWnd = m_pWnd) {
            pWnd->SetProgressRange(50);
        }
        for (int nPos = 0; nPos < 50; ++nPos) {
            COwnerWindow* pWnd = m_pWnd;
            if (nPos == 49 && !m_bBusy) {
                if (pWnd != nullptr) {
                    pWnd->SetProgressPos(0);
                }
                m_bRunning = false;
                return;
            }
            if (pWnd != nullptr) {
                pWnd->SetProgressPos(nPos);
            }
            GetClock().SleepMs(m_nStepMs);
        }
    }
}
