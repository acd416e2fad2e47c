#pragma once

#include <QDialog>
#include <QTimer>
#include <functional>
#include <memory>

// Acts on a modal dialog that the code under test opens and runs in its own loop: once a dialog
// of type T is the active modal widget, shown and the active window (so that its initial focus
// is set, as for a user), fnAct gets it (to set its controls and press a button). A dialog
// fnAct leaves open is cancelled, and so is any modal dialog still up when the time limit
// passes before fnAct ran, so that a test fails instead of hanging.
class CModalDialogDriver
{
public:
    template <class T>
    static std::shared_ptr<CModalDialogDriver> When(std::function<void(T*)> fnAct,
                                                    int nLimitMs = 20000)
    {
        auto pDriver = std::shared_ptr<CModalDialogDriver>(new CModalDialogDriver);
        pDriver->Start([](QWidget* pWidget) { return qobject_cast<T*>(pWidget) != nullptr; },
                       [fnAct](QWidget* pWidget) { fnAct(qobject_cast<T*>(pWidget)); }, nLimitMs);
        return pDriver;
    }

    ~CModalDialogDriver();

    // fnAct ran on the dialog.
    bool Ran() const { return m_bRan; }
    // The dialog was still open after fnAct and had to be cancelled.
    bool LeftOpen() const { return m_bLeftOpen; }
    bool TimedOut() const { return m_bTimedOut; }

private:
    class CWatch;

    CModalDialogDriver();
    void Start(std::function<bool(QWidget*)> fnMatches, std::function<void(QWidget*)> fnAct,
               int nLimitMs);
    // Runs from the event loop after a window was shown or activated: acts once the dialog is
    // ready, asks for its activation while it is not.
    void Check();
    void StopWatching();

    std::unique_ptr<CWatch> m_pWatch;
    QTimer m_limit;
    std::function<bool(QWidget*)> m_fnMatches;
    std::function<void(QWidget*)> m_fnAct;
    bool m_bWatching = false;
    bool m_bRan = false;
    bool m_bLeftOpen = false;
    bool m_bTimedOut = false;
};
