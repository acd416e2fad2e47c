#pragma once

#include <QDialog>
#include <QTimer>
#include <functional>
#include <memory>

// Acts on a modal dialog that the code under test opens and runs in its own loop: once a dialog
// of type T is the active modal widget, fnAct gets it (to set its controls and press a button).
// A dialog fnAct leaves open is cancelled, and so is any modal dialog still up when the time
// limit passes, so that a test fails instead of hanging.
class CModalDialogDriver
{
public:
    template <class T>
    static std::shared_ptr<CModalDialogDriver> When(std::function<void(T*)> fnAct,
                                                    int nLimitMs = 20000)
    {
        auto pDriver = std::shared_ptr<CModalDialogDriver>(new CModalDialogDriver);
        pDriver->Start(
            [fnAct](QWidget* pWidget) {
                T* pDialog = qobject_cast<T*>(pWidget);
                if (!pDialog)
                    return false;
                fnAct(pDialog);
                return true;
            },
            nLimitMs);
        return pDriver;
    }

    // fnAct ran on the dialog.
    bool Ran() const { return m_bRan; }
    // The dialog was still open after fnAct and had to be cancelled.
    bool LeftOpen() const { return m_bLeftOpen; }
    bool TimedOut() const { return m_bTimedOut; }

private:
    CModalDialogDriver() = default;
    void Start(std::function<bool(QWidget*)> fnTry, int nLimitMs);

    QTimer m_timer;
    int m_nWaitedMs = 0;
    bool m_bRan = false;
    bool m_bLeftOpen = false;
    bool m_bTimedOut = false;
};
