#include "ModalDialogDriver.h"

#include <QApplication>
#include <QPointer>

// Sees every window that is shown or activated, so that the driver looks at the modal dialog
// when its state changes rather than at times of its own.
class CModalDialogDriver::CWatch : public QObject
{
public:
    explicit CWatch(CModalDialogDriver& driver) : m_driver(driver) {}

    void Begin() { QApplication::instance()->installEventFilter(this); }
    void End() { QApplication::instance()->removeEventFilter(this); }

    bool eventFilter(QObject* pObject, QEvent* pEvent) override
    {
        const QEvent::Type eType = pEvent->type();
        if ((eType == QEvent::Show || eType == QEvent::WindowActivate) && pObject->isWidgetType() &&
            static_cast<QWidget*>(pObject)->isWindow())
            QueueCheck();
        return false;
    }

    // The check runs from the event loop once the event that asked for it is fully handled
    // (an activation has then set the focus), and inside the dialog's own loop.
    void QueueCheck()
    {
        if (m_bQueued)
            return;
        m_bQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_bQueued = false;
                m_driver.Check();
            },
            Qt::QueuedConnection);
    }

private:
    CModalDialogDriver& m_driver;
    bool m_bQueued = false;
};

CModalDialogDriver::CModalDialogDriver() : m_pWatch(std::make_unique<CWatch>(*this)) {}

CModalDialogDriver::~CModalDialogDriver()
{
    StopWatching();
}

void CModalDialogDriver::Start(std::function<bool(QWidget*)> fnMatches,
                               std::function<void(QWidget*)> fnAct, int nLimitMs)
{
    m_fnMatches = std::move(fnMatches);
    m_fnAct = std::move(fnAct);
    m_bWatching = true;
    m_pWatch->Begin();
    m_limit.setSingleShot(true);
    QObject::connect(&m_limit, &QTimer::timeout, [this] {
        if (!m_bWatching)
            return;
        StopWatching();
        m_bTimedOut = true;
        if (auto* pDialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            pDialog->reject();
    });
    m_limit.start(nLimitMs);
    // The dialog may be up already.
    m_pWatch->QueueCheck();
}

void CModalDialogDriver::StopWatching()
{
    m_limit.stop();
    if (m_bWatching) {
        m_bWatching = false;
        m_pWatch->End();
    }
}

void CModalDialogDriver::Check()
{
    if (!m_bWatching)
        return;
    QWidget* pModal = QApplication::activeModalWidget();
    if (!pModal || !pModal->isVisible() || !m_fnMatches(pModal))
        return;
    if (!pModal->isActiveWindow()) {
        // As a desktop's window manager activates a new dialog; the activation comes back here
        // as an event.
        pModal->activateWindow();
        return;
    }
    StopWatching();
    QPointer<QWidget> pDialog(pModal);
    m_bRan = true;
    m_fnAct(pModal);
    if (pDialog && pDialog->isVisible()) {
        m_bLeftOpen = true;
        if (auto* pOpen = qobject_cast<QDialog*>(pDialog.data()))
            pOpen->reject();
    }
}
