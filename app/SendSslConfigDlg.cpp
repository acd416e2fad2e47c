/*
 * Asks whether the client or the server certificate set is meant and returns the answer through
 * two bools the caller owns. ShowDialog stores the pointers and the caption first, because DoModal
 * then runs OnInitDialog, which uses the caption. OnOK or OnCancel writes the answer just before
 * the base class closes the dialog.
 */
#include "app/SendSslConfigDlg.h"

#include <QGroupBox>
#include <QRadioButton>

CSendSslConfigDlg::CSendSslConfigDlg(QWidget* pParent)
    : CTemplateDialog(pParent, QStringLiteral("Send SSL Configuration"), 184, 81)
{
    AddControl(IDC_SSL_GROUP, new QGroupBox(QStringLiteral("SSL Setup")), 7, 7, 170, 44);
    // Automatic radio buttons of one group: exactly one is set.
    m_radioClient = AddControl(
        IDC_SSL_CLIENT, new QRadioButton(QStringLiteral("Configure SSL Client")), 19, 19, 120, 10);
    m_radioServer = AddControl(
        IDC_SSL_SERVER, new QRadioButton(QStringLiteral("Configure SSL Server")), 19, 33, 120, 10);
    AddButton(IDOK, "OK", true, 40, 58, 50, 14);
    AddButton(IDCANCEL, "Cancel", false, 96, 58, 50, 14);
}

int CSendSslConfigDlg::ShowDialog(CZoktDlg* pMainDlg, bool* pbClient, bool* pbServer, bool bZrs)
{
    m_pMainDlg = pMainDlg;
    m_pbClient = pbClient;
    m_pbServer = pbServer;
    m_pszTitle = bZrs ? "Send ZRS SSL Configuration" : "Send SSL Configuration";
    return DoModal();
}

void CSendSslConfigDlg::OnInitDialog()
{
    setWindowTitle(QString::fromLatin1(m_pszTitle));
    m_radioClient->setChecked(true);
}

void CSendSslConfigDlg::OnOK()
{
    // Either pointer may be null, and that half of the answer is then dropped. Pointers given must
    // stay valid until DoModal returns.
    if (m_pbClient)
        *m_pbClient = m_radioClient->isChecked();
    if (m_pbServer)
        *m_pbServer = m_radioServer->isChecked();
    CTemplateDialog::OnOK();
}

void CSendSslConfigDlg::OnCancel()
{
    if (m_pbServer)
        *m_pbServer = false;
    if (m_pbClient)
        *m_pbClient = false;
    CTemplateDialog::OnCancel();
}
