/*
 * Lets the user pick one zone name from the table g_aTimeZones and hands it to an instrument. The
 * dialog is started through ShowDialog, which stores the instrument whose zone OnInitDialog
 * preselects and to which OnOK gives the choice. The list is filled on opening in table order, so
 * a position in ZoneNames is also a row of the list.
 */
#include "app/AdvancedDlg.h"

#include <QComboBox>

#include "app/QtText.h"
#include "instrument/Instrument.h"
#include "platform/PrefixSearch.h"
#include "trend/TimeZones.h"

CAdvancedDlg::CAdvancedDlg(QWidget* pParent)
    : CTemplateDialog(pParent, QStringLiteral("Advanced"), 276, 98)
{
    AddStatic(IDC_TIME_ZONE_LABEL, "ZOKT time zone", 14, 26, 60, 8);
    m_comboTimeZone = AddDropList(IDC_TIME_ZONE, 78, 24, 184, 120);
    m_comboTimeZone->setMaxVisibleItems(12);
    AddButton(IDOK, "OK", true, 78, 70, 50, 14);
    AddButton(IDCANCEL, "Cancel", false, 148, 70, 50, 14);
}

int CAdvancedDlg::ShowDialog(CZoktDlg* pMainDlg, CInstrument* pInstrument)
{
    m_pMainDlg = pMainDlg;
    m_pInstrument = pInstrument;
    return DoModal();
}

std::vector<std::string> CAdvancedDlg::ZoneNames()
{
    std::vector<std::string> vecNames;
    for (const STimeZoneEntry& entry : g_aTimeZones)
        vecNames.push_back(entry.szOlson);
    return vecNames;
}

void CAdvancedDlg::OnInitDialog()
{
    const std::vector<std::string> vecNames = ZoneNames();
    for (const std::string& strName : vecNames)
        m_comboTimeZone->addItem(ToQString(strName));
    // Every name that begins another one comes before it in the table, so the search finds
    // the equal name; a zone the table does not hold selects nothing.
    int nIndex = m_pInstrument ? FindStringPrefix(vecNames, 0, m_pInstrument->m_strTimeZone) : -1;
    m_comboTimeZone->setCurrentIndex(nIndex);
}

void CAdvancedDlg::OnOK()
{
    std::string strZone;
    // A stored zone the table lacks opens as index -1, so pressing OK without choosing passes an
    // empty name, not the stored one.
    if (m_comboTimeZone->currentIndex() >= 0)
        strZone = FromQString(m_comboTimeZone->currentText());
    if (m_pInstrument)
        m_pInstrument->SetTimeZone(strZone);
    accept();
}
