// The commands that run the small dialogs: About, Setup Connection and Advanced.
#include "app/AboutDlg.h"
#include "app/AdvancedDlg.h"
#include "app/ConnectionDlg.h"
#include "app/ZoktDlg.h"
#include "instrument/Instrument.h"

void CZoktDlg::OnAbout()
{
    CAboutDlg dlg(this);
    dlg.DoModal();
}

void CZoktDlg::OnSetupConnection()
{
    CInstrument* apInstruments[kFamilyCount] = {};
    for (int i = 0; i < kFamilyCount; ++i)
        apInstruments[i] = m_apInstruments[i].get();
    CConnectionDlg dlg(this);
    dlg.ShowDialog(this, m_pInstrument, apInstruments, &m_serialConnection, &m_tcpConnection,
                   &m_sslConnection, kFamilyCount);
    // The dialog may have made another instrument current.
    if (m_pInstrument)
        SetDlgItemText(IDC_INSTRUMENT, m_pInstrument->m_strDisplayName);
}

void CZoktDlg::OnAdvanced()
{
    CAdvancedDlg dlg(this);
    dlg.ShowDialog(this, m_pInstrument);
}
