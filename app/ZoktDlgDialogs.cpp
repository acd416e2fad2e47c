// The commands that run the small dialogs: About and Advanced.
#include "app/AboutDlg.h"
#include "app/AdvancedDlg.h"
#include "app/ZoktDlg.h"

void CZoktDlg::OnAbout()
{
    CAboutDlg dlg(this);
    dlg.DoModal();
}

void CZoktDlg::OnAdvanced()
{
    CAdvancedDlg dlg(this);
    dlg.ShowDialog(this, m_pInstrument);
}
