#pragma once

#include <QString>
#include <deque>
#include <string>
#include <vector>

#include "app/ZoktDlg.h"

// The application object every window test needs; created once, on first use.
void EnsureApplication();

// Shows a widget and waits until it is the active window, so that focus changes are real.
bool ShowActive(QWidget* pWidget);

// The main window with its boxes and choosers answered by the test and recorded.
class CTestZoktDlg : public CZoktDlg
{
public:
    struct SBox
    {
        std::string strText;
        std::string strCaption;
        EMessageIcon eIcon;
        EMessageButtons eButtons;
    };

    std::vector<SBox> m_vecBoxes;
    std::deque<int> m_queAnswers;

protected:
    int ShowMessageBox(const QString& strText, const QString& strCaption, EMessageIcon eIcon,
                       EMessageButtons eButtons) override;
    bool ShowFolderBrowser(const QString& strTitle, QString& strFolder) override;
    bool ShowFileChooser(bool bOpen, const QString& strDefaultExt, const QString& strFilter,
                         QString& strPath) override;
};
