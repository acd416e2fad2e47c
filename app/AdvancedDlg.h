#pragma once

#include <string>
#include <vector>

#include "app/TemplateDialog.h"

class CInstrument;
class CZoktDlg;

// "Advanced": the instrument's time zone, chosen from the fixed list of zone names that trend
// processing knows. OK gives the chosen name (or "" when none is chosen) to the instrument.
class CAdvancedDlg : public CTemplateDialog
{
    Q_OBJECT

public:
    enum
    {
        IDC_TIME_ZONE_LABEL = 1026,
        IDC_TIME_ZONE = 1027,
    };

    explicit CAdvancedDlg(QWidget* pParent = nullptr);

    // Stores the window and the instrument and runs the dialog; IDOK or IDCANCEL.
    int ShowDialog(CZoktDlg* pMainDlg, CInstrument* pInstrument);

    void OnInitDialog() override;
    void OnOK() override;

    // The zone names in table order, as the list offers them.
    static std::vector<std::string> ZoneNames();

    QComboBox* m_comboTimeZone = nullptr;
    CZoktDlg* m_pMainDlg = nullptr;
    CInstrument* m_pInstrument = nullptr;
};
