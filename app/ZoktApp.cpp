#include "app/ZoktApp.h"

#include <QApplication>
#include <clocale>

#include "app/AppSettings.h"
#include "app/QtText.h"
#include "app/ZoktDlg.h"
#include "platform/CommStatus.h"
#include "platform/Signals.h"

bool CZoktApp::InitInstance(int& argc, char** argv)
{
    // A peer that drops a socket must not end the program.
    IgnoreSigpipe();
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QString::fromLatin1(CAppSettings::kCompany));
    QCoreApplication::setApplicationName(QString::fromLatin1(CAppSettings::kProgram));
    // The application object takes the user's locale; numbers in files and on the wire never do.
    std::setlocale(LC_NUMERIC, "C");

    std::vector<std::string> vecArgs;
    const QStringList listArgs = QCoreApplication::arguments();
    for (int i = 1; i < listArgs.size(); ++i)
        vecArgs.push_back(FromQString(listArgs[i]));
    std::string strFileName = ParseCommandLine(vecArgs);

    CZoktDlg dlg;
    dlg.DoModal(strFileName);
    return false;
}

int CZoktApp::ExitInstance()
{
    return g_nCommStatus.load();
}

std::string CZoktApp::ParseCommandLine(const std::vector<std::string>& vecArgs)
{
    for (const std::string& strArg : vecArgs) {
        if (!strArg.empty() && strArg[0] != '-')
            return strArg;
    }
    return std::string();
}
