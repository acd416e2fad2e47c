/*
 * Polls with a timer for the active modal widget and hands it to the test's callback from inside
 * that dialog's own event loop. Start has to run before the dialog opens, and the driver must stay
 * alive meanwhile, since the timer and the result flags are its members.
 */
#include "ModalDialogDriver.h"

#include <QApplication>

namespace {
const int kPollMs = 5;
} // namespace

void CModalDialogDriver::Start(std::function<bool(QWidget*)> fnTry, int nLimitMs)
{
    m_timer.setInterval(kPollMs);
    QObject::connect(&m_timer, &QTimer::timeout, [this, fnTry, nLimitMs] {
        m_nWaitedMs += kPollMs;
        QWidget* pModal = QApplication::activeModalWidget();
        if (pModal && pModal->isVisible()) {
            // The dialog's own loop runs fnAct; this poll must not run again inside it.
            m_timer.stop();
            if (fnTry(pModal)) {
                m_bRan = true;
                if (pModal->isVisible()) {
                    m_bLeftOpen = true;
                    if (auto* pDialog = qobject_cast<QDialog*>(pModal))
                        pDialog->reject();
                }
                return;
            }
            m_timer.start();
        }
        // Time is counted in ticks: with a limit of 20000, tick 4001 (20005) is the first to pass
        // it.
        if (m_nWaitedMs > nLimitMs) {
            m_bTimedOut = true;
            m_timer.stop();
            if (auto* pDialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                pDialog->reject();
        }
    });
    m_timer.start();
}
