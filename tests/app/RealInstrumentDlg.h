#pragma once

#include <deque>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "instrument/TavikInstrument.h"
#include "platform/Files.h"

// The main window with the program's own instruments (their rules and workspaces; these tests
// never connect them), its boxes recorded as CTestZoktDlg records them and its file chooser
// answered from a queue and recorded.
class CRealInstrumentDlg : public CTestZoktDlg
{
public:
    struct SChooser
    {
        bool bOpen;
        std::string strDefaultExt;
        std::string strFilter;
        std::string strProposed;
    };

    // The next chooser's answer: a path, or "" to cancel. An empty queue cancels.
    std::deque<std::string> m_queFiles;
    std::vector<SChooser> m_vecChoosers;
    // As the system's file dialog may, the chooser leaves this folder current when it is set.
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
        m_vecChoosers.push_back(
            {bOpen, strDefaultExt.toStdString(), strFilter.toStdString(), strPath.toStdString()});
        if (!m_strChooserFolder.empty())
            SetCurrentFolder(m_strChooserFolder);
        if (m_bRealChooser)
            return CZoktDlg::ShowFileChooser(bOpen, strDefaultExt, strFilter, strPath);
        if (m_queFiles.empty())
            return false;
        std::string strAnswer = m_queFiles.front();
        m_queFiles.pop_front();
        if (strAnswer.empty())
            return false;
        strPath = QString::fromStdString(strAnswer);
        return true;
    }
};
