#include "AppTestSupport.h"

#include <QApplication>
#include <QSettings>
#include <QTest>
#include <clocale>

#include "app/EditListCtrl.h"
#include "app/QtText.h"
#include "instrument/InstrumentFamily.h"
#include "instrument/ValueTypes.h"
#include "platform/Files.h"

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

CFakeInstrument::CFakeInstrument(const std::string& strCodename, CConnection* pNetConnection)
{
    m_strFamily = strCodename;
    m_strDisplayName = FamilyDisplayName(strCodename);
    m_strConnectionType = "Serial";
    m_strTimeZone = "GMT";
    m_pNetConnection = pNetConnection;
    m_astrConnectionTypes = {"Serial", "TCP"};
    m_astrBaudRates = FamilyBaudRates(strCodename);
    m_strWorkFolder = GetCurrentFolder();
}

bool CFakeInstrument::IsProfileAllowed(const std::string& strTypeName, int nCount, int* pnMax)
{
    *pnMax = 8;
    for (const char* pszSingle :
         {"Custom", "Adult", "Neonatal", "Pediatric", "Instrument", "CCHD", "VitalSignsCheck"}) {
        if (strTypeName == pszSingle) {
            if (nCount < 1)
                *pnMax = 1;
            return nCount < 1;
        }
    }
    return strTypeName != "User Defined" || nCount < 8;
}

int CFakeInstrument::GetTypeIndex(const std::string& strName)
{
    return ValueTypeIndex(strName);
}

void CFakeInstrument::SetConnectionType(const std::string& strType)
{
    m_vecCalls.push_back("SetConnectionType " + strType);
    CInstrument::SetConnectionType(strType);
}

void CFakeInstrument::SetTimeZone(const std::string& strZone)
{
    m_vecCalls.push_back("SetTimeZone " + strZone);
    CInstrument::SetTimeZone(strZone);
}

void CFakeInstrument::ValidateBaudRate()
{
    m_vecCalls.push_back("ValidateBaudRate");
}

int CFakeInstrument::CountRegularProfileTypes()
{
    int nCount = 0;
    for (int i = 0; i < m_nProfileTypes; ++i) {
        const CProfileType& type = m_aProfileTypes[static_cast<std::size_t>(i)];
        if (type.m_listProfiles.empty())
            continue;
        std::string strName = type.m_listProfiles.front()->m_strName;
        for (char& c : strName)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (strName != "instrument" && strName != "vitalsignscheck" && strName != "cchd")
            ++nCount;
    }
    return nCount;
}

std::unique_ptr<CInstrument> CTestZoktDlg::CreateInstrument(const std::string& strCodename,
                                                            CConnection* pNetConnection)
{
    return std::make_unique<CFakeInstrument>(strCodename, pNetConnection);
}

CWindowFixture::CWindowFixture()
{
    EnsureApplication();
    m_strOldFolder = GetCurrentFolder();
    SetCurrentFolder(m_work.Path());
    std::vector<unsigned char> vecConfig;
    ReadFileBytes(std::string(ZOKT_RESOURCES_DIR) + "/ZOKT.cfg", vecConfig);
    WriteFileBytes(m_work / "ZOKT.cfg", vecConfig);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QString::fromStdString(m_settings.Path()));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                       QString::fromStdString(m_settings.Path()));
}

CWindowFixture::~CWindowFixture()
{
    SetCurrentFolder(m_strOldFolder);
}

void CWindowFixture::WriteConfig(const std::string& strText)
{
    m_work.WriteFile("ZOKT.cfg", strText);
}

std::string CWindowFixture::SettingsPath() const
{
    return m_settings / "Orvanta Corporation/ZOKT.conf";
}

std::string CWindowFixture::SettingsText() const
{
    std::vector<unsigned char> vecBytes;
    if (!ReadFileBytes(SettingsPath(), vecBytes))
        return std::string();
    return std::string(vecBytes.begin(), vecBytes.end());
}

void CWindowFixture::WriteSettings(const std::string& strIniText)
{
    m_settings.WriteFile("Orvanta Corporation/ZOKT.conf", strIniText);
}

CProfile* AddDefaultProfile(CProfileType& type, const std::string& strName)
{
    CProfile* pProfile = type.AddProfile(strName);
    for (std::size_t i = 0; i < type.m_pControls.size(); ++i)
        pProfile->m_aValues[i] = type.m_pControls[i]->m_strDefault;
    for (std::size_t i = 0; i < type.m_pSysVars.size(); ++i)
        pProfile->m_aSysValues[i] = type.m_pSysVars[i]->m_strDefault;
    return pProfile;
}

// The system font library keeps caches for the life of the process; the leak checker of the
// sanitizer build is told so.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\n";
}

QPoint CellCenter(const CEditListCtrl* pGrid, int nRow, int nCol)
{
    return pGrid->visualRect(pGrid->model()->index(nRow, nCol)).center();
}

void ClickCell(CEditListCtrl* pGrid, int nRow, int nCol, Qt::KeyboardModifiers eMods)
{
    QTest::mouseClick(pGrid->viewport(), Qt::LeftButton, eMods, CellCenter(pGrid, nRow, nCol));
}
