#pragma once

#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "instrument/TavikInstrument.h"
#include "platform/Files.h"

// The main window with the program's own instruments (their rules and workspaces; these tests
// never connect them), its boxes and choosers answered and recorded as CTestZoktDlg does.
class CRealInstrumentDlg : public CTestZoktDlg
{
public:
    // Whether each file chooser was an open (true) or a save dialog, in order.
    std::vector<bool> m_vecOpenChoosers;
    // As the system's file dialog may, a file chooser leaves this folder current when set.
    std::string m_strChooserFolder;
    // The window's own file dialog answers instead of the queue.
    bool m_bRealChooser = false;

    CTavikInstrument* Instrument(int nFamily) const
    {
        return static_cast<CTavikInstrument*>(m_apInstruments[nFamily].get());
    }

protected:
    std::unique_ptr<CInstrument> CreateInstrument(const std::string& strCodename,
                                                  CConnection* pNetConnection) override
    {
        return CZoktDlg::CreateInstrument(strCodename, pNetConnection);
    }

    bool ShowFileChooser(bool bOpen, const QString& strDefaultExt, const QString& strFilter,
                         QString& strPath) override
    {
        m_vecOpenChoosers.push_back(bOpen);
        if (!m_strChooserFolder.empty())
            SetCurrentFolder(m_strChooserFolder);
        if (m_bRealChooser)
            return CZoktDlg::ShowFileChooser(bOpen, strDefaultExt, strFilter, strPath);
        return CTestZoktDlg::ShowFileChooser(bOpen, strDefaultExt, strFilter, strPath);
    }
};
