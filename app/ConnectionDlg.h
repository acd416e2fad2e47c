#pragma once

#include <string>

#include "app/TemplateDialog.h"
#include "instrument/InstrumentFamily.h"

class CInstrument;
class CSerialConnection;
class CSslConnection;
class CTcpConnection;
class CZoktDlg;

// "Connection": the instrument family and the connection type ("Serial" or "TCP"). "Config"
// opens the Serial or the Network Configuration for the family chosen. OK makes the chosen
// instrument current, gives it its network connection (TLS for the families that have it while
// TLS is chosen, else plain TCP) and its connection type; Cancel changes nothing. Only the
// families the configuration file defines are listed, each entry keeping its family index.
class CConnectionDlg : public CTemplateDialog
{
    Q_OBJECT

public:
    enum
    {
        IDC_INSTRUMENT = 1022,
        IDC_CONNECTION = 1023,
        IDC_INSTRUMENT_LABEL = 1024,
        IDC_CONNECTION_LABEL = 1025,
        IDC_CONFIG = 3,
    };

    explicit CConnectionDlg(QWidget* pParent = nullptr);

    // Stores the window, its current instrument, the first nCount of its instruments in family
    // order (null for a family the configuration does not define) and its three connections,
    // and runs the dialog; IDOK or IDCANCEL.
    int ShowDialog(CZoktDlg* pMainDlg, CInstrument* pInstrument, CInstrument* const* apInstruments,
                   CSerialConnection* pSerialConnection, CTcpConnection* pTcpConnection,
                   CSslConnection* pSslConnection, int nCount);

    void OnInitDialog() override;
    void OnOK() override;
    void OnConfig();

    // The family index of the instrument list's selection, -1 when none is selected.
    int SelectedFamily() const;

    QComboBox* m_comboConnection = nullptr;
    QComboBox* m_comboInstrument = nullptr;
    CInstrument* m_apInstruments[kFamilyCount] = {};
    CInstrument* m_pInstrument = nullptr;
    CZoktDlg* m_pMainDlg = nullptr;
    CSerialConnection* m_pSerialConnection = nullptr;
    CTcpConnection* m_pTcpConnection = nullptr;
    CSslConnection* m_pSslConnection = nullptr;
    std::string m_astrDisplayNames[kFamilyCount];
};
