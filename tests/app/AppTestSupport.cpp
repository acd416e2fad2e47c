#include "AppTestSupport.h"

#include <QApplication>
#include <QTest>
#include <clocale>

#include "app/QtText.h"

void EnsureApplication()
{
    static int s_nArgc = 1;
    static char s_szName[] = "tests_app";
    static char* s_apszArgv[] = {s_szName, nullptr};
    static QApplication* s_pApp = nullptr;
    if (!s_pApp) {
        s_pApp = new QApplication(s_nArgc, s_apszArgv);
        std::setlocale(LC_NUMERIC, "C");
    }
}

bool ShowActive(QWidget* pWidget)
{
    pWidget->show();
    QApplication::setActiveWindow(pWidget);
    pWidget->activateWindow();
    return QTest::qWaitForWindowActive(pWidget);
}

int CTestZoktDlg::ShowMessageBox(const QString& strText, const QString& strCaption,
                                 EMessageIcon eIcon, EMessageButtons eButtons)
{
    m_vecBoxes.push_back({FromQString(strText), FromQString(strCaption), eIcon, eButtons});
    if (m_queAnswers.empty())
        return eButtons == MB_BUTTONS_YESNO ? ID_YES : ID_OK;
    int nAnswer = m_queAnswers.front();
    m_queAnswers.pop_front();
    return nAnswer;
}

bool CTestZoktDlg::ShowFolderBrowser(const QString&, QString&)
{
    return false;
}

bool CTestZoktDlg::ShowFileChooser(bool, const QString&, const QString&, QString&)
{
    return false;
}
