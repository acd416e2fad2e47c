#pragma once

#include <array>
#include <string>

#include "app/TemplateDialog.h"

class QCheckBox;
class CInstrument;
class CIpAddressCtrl;
class CSslConnection;
class CTcpConnection;

// "Network Configuration": the instrument's IPv4 address and, for the families that speak TLS,
// the "SSL" choice. OK writes the address into both the TCP and the TLS connection and, where
// the choice is offered, the TLS flag of the main window; which connection an instrument uses
// changes only with the Connection dialog's OK.
class CNetworkConfigDlg : public CTemplateDialog
{
    Q_OBJECT

public:
    enum
    {
        IDC_IP_ADDRESS = 1033,
        IDC_IP_ADDRESS_LABEL = 1034,
        IDC_SSL = 1043,
    };

    explicit CNetworkConfigDlg(QWidget* pParent = nullptr);

    // Stores the arguments and runs the dialog; IDOK or IDCANCEL.
    int ShowDialog(CInstrument* pInstrument, CTcpConnection* pTcpConnection,
                   CSslConnection* pSslConnection, bool* pbIsSSL);

    void OnInitDialog() override;
    void OnOK() override;

    // The four numbers of a dotted address as "%d.%d.%d.%d" reads them, each cut to its low 8
    // bits; 0.0.0.0 when the text does not hold four dot-separated numbers.
    static std::array<int, 4> ParseAddress(const std::string& strAddress);

    CIpAddressCtrl* m_ipAddress = nullptr;
    QCheckBox* m_checkSsl = nullptr;
    CTcpConnection* m_pTcpConnection = nullptr;
    CSslConnection* m_pSslConnection = nullptr;
    bool* m_pbIsSSL = nullptr;
    CInstrument* m_pInstrument = nullptr;
};
