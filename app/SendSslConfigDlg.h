#pragma once

#include "app/TemplateDialog.h"

class QRadioButton;
class CZoktDlg;

// Asks, before Send SSL Config or Send ZRS SSL Config runs, whether the client or the server
// certificate set is to be sent, and writes the answer into the main window's two flags: OK
// sets them from the radio buttons (exactly one is set), Cancel clears both.
class CSendSslConfigDlg : public CTemplateDialog
{
    Q_OBJECT

public:
    enum
    {
        IDC_SSL_GROUP = 1039,
        IDC_SSL_CLIENT = 1040,
        IDC_SSL_SERVER = 1041,
    };

    explicit CSendSslConfigDlg(QWidget* pParent = nullptr);

    // Captions the dialog "Send ZRS SSL Configuration" when bZrs, else "Send SSL
    // Configuration", keeps the flags and runs the dialog modally; IDOK or IDCANCEL.
    int ShowDialog(CZoktDlg* pMainDlg, bool* pbClient, bool* pbServer, bool bZrs);

    void OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    QRadioButton* m_radioClient = nullptr;
    QRadioButton* m_radioServer = nullptr;

private:
    CZoktDlg* m_pMainDlg = nullptr;
    bool* m_pbClient = nullptr;
    bool* m_pbServer = nullptr;
    const char* m_pszTitle = "Send SSL Configuration";
};
