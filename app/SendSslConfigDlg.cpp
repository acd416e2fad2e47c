#include "app/SendSslConfigDlg.h"

#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

#include "app/DialogUnits.h"
#include "app/ZoktDlg.h"

namespace {
// The dialog's template size in dialog units.
const int kDialogWidth = 184;
const int kDialogHeight = 81;
} // namespace

CSendSslConfigDlg::CSendSslConfigDlg(QWidget* pParent) : QDialog(pParent)
{
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(QString::fromLatin1(m_pszTitle));
    if (pParent)
        setFont(pParent->font());
    CDialogUnits units(font());
    auto place = [&](QWidget* pControl, int nId, int nX, int nY, int nWidth, int nHeight) {
        pControl->setParent(this);
        pControl->setGeometry(units.ToPixels(nX, nY, nWidth, nHeight));
        pControl->setProperty("controlId", nId);
    };
    auto* pGroup = new QGroupBox(QStringLiteral("SSL Setup"));
    place(pGroup, IDC_SSL_GROUP, 7, 7, 170, 44);
    // Automatic radio buttons of one group: exactly one is set.
    m_radioClient = new QRadioButton(QStringLiteral("Configure SSL Client"));
    place(m_radioClient, IDC_SSL_CLIENT, 19, 19, 120, 10);
    m_radioServer = new QRadioButton(QStringLiteral("Configure SSL Server"));
    place(m_radioServer, IDC_SSL_SERVER, 19, 33, 120, 10);
    auto* pOk = new QPushButton(QStringLiteral("OK"));
    place(pOk, 1, 40, 58, 50, 14);
    pOk->setDefault(true);
    auto* pCancel = new QPushButton(QStringLiteral("Cancel"));
    place(pCancel, 2, 96, 58, 50, 14);
    pCancel->setAutoDefault(false);
    connect(pOk, &QPushButton::clicked, this, &CSendSslConfigDlg::OnOK);
    connect(pCancel, &QPushButton::clicked, this, &CSendSslConfigDlg::OnCancel);
    setFixedSize(units.X(kDialogWidth), units.Y(kDialogHeight));
}

int CSendSslConfigDlg::ShowDialog(CZoktDlg* pMainDlg, bool* pbClient, bool* pbServer, bool bZrs)
{
    m_pMainDlg = pMainDlg;
    m_pbClient = pbClient;
    m_pbServer = pbServer;
    m_pszTitle = bZrs ? "Send ZRS SSL Configuration" : "Send SSL Configuration";
    OnInitDialog();
    return exec();
}

void CSendSslConfigDlg::OnInitDialog()
{
    setWindowTitle(QString::fromLatin1(m_pszTitle));
    m_radioClient->setChecked(true);
}

void CSendSslConfigDlg::OnOK()
{
    if (m_pbClient)
        *m_pbClient = m_radioClient->isChecked();
    if (m_pbServer)
        *m_pbServer = m_radioServer->isChecked();
    done(QDialog::Accepted);
}

void CSendSslConfigDlg::OnCancel()
{
    if (m_pbServer)
        *m_pbServer = false;
    if (m_pbClient)
        *m_pbClient = false;
    done(QDialog::Rejected);
}
