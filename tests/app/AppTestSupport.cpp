/*
 * Runs the program's main window under test without a person or a device. CWindowFixture creates
 * the application object, moves the process into a temporary working folder and points QSettings
 * at a second one, so it has to exist before any window. CTestZoktDlg answers message boxes and
 * choosers from queues and fills the window with CFakeInstrument objects. Their operations pass
 * through one function that records the call, may block at a COperationGate shared with the test's
 * thread and looks up the result. The helpers at the end turn cells and texts into mouse and key
 * events for the widgets.
 */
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
#include "platform/Text1252.h"

void EnsureApplication()
{
    // QApplication keeps a reference to the count and goes on using the array, so both must live
    // as long as it does; locals would dangle after the return.
    static int s_nArgc = 1;
    static char s_szName[] = "tests_app";
    static char* s_apszArgv[] = {s_szName, nullptr};
    static QApplication* s_pApp = nullptr;
    if (!s_pApp) {
        s_pApp = new QApplication(s_nArgc, s_apszArgv);
        // On Unix the QApplication constructor takes the locale from the environment. With a
        // decimal comma, strtod would stop at the point of "0.5", so the numeric part is reset
        // after construction, not before.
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
    // An unanswered box counts as accepted. A queued answer is returned as it is, without a check
    // against the buttons shown.
    if (m_queAnswers.empty())
        return eButtons == MB_BUTTONS_YESNO ? ID_YES : ID_OK;
    int nAnswer = m_queAnswers.front();
    m_queAnswers.pop_front();
    return nAnswer;
}

namespace {
// Cancelling leaves strPath untouched. A queued "" is used up by the chooser it cancels: with {"",
// "/a"} the first chooser cancels and the second gets "/a".
bool TakeChosen(std::deque<std::string>& queChosen, QString& strPath)
{
    if (queChosen.empty())
        return false;
    std::string strChosen = queChosen.front();
    queChosen.pop_front();
    if (strChosen.empty())
        return false;
    // A real dialog gives the name as Qt reads it from the file system.
    strPath = ToQPath(strChosen);
    return true;
}
} // namespace

bool CTestZoktDlg::ShowFolderBrowser(const QString& strTitle, QString& strFolder)
{
    // Recorded before TakeChosen, which overwrites strFolder with the answer. The two bars leave
    // the filter field empty.
    m_vecChoosers.push_back(FromQString(strTitle) + "||" + FromQPath(strFolder));
    return TakeChosen(m_queChosen, strFolder);
}

bool CTestZoktDlg::ShowFileChooser(bool, const QString& strDefaultExt, const QString& strFilter,
                                   QString& strPath)
{
    m_vecChoosers.push_back(FromQString(strDefaultExt) + "|" + FromQString(strFilter) + "|" +
                            FromQPath(strPath));
    return TakeChosen(m_queChosen, strPath);
}

// Both flags are guarded by m_mutex, which the wait releases so that the test's side can get in.
// Neither flag is reset: once opened, a gate lets later operations straight through.
void COperationGate::Pass()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_bArrived = true;
    m_cv.notify_all();
    m_cv.wait(lock, [this] { return m_bOpen; });
}

bool COperationGate::WaitArrived(int nTimeoutMs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_cv.wait_for(lock, std::chrono::milliseconds(nTimeoutMs),
                         [this] { return m_bArrived; });
}

void COperationGate::Open()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bOpen = true;
    // Both sides wait on the same condition variable, so waking just one waiter could pick the
    // test's side and leave the operation asleep.
    m_cv.notify_all();
}

int CFakeInstrument::Operation(const std::string& strName, const std::string& strArgs)
{
    std::string strCall = strArgs.empty() ? strName : strName + " " + strArgs;
    // Recorded before the gate, so a test that has seen WaitArrived succeed finds this call while
    // the worker is still held.
    m_vecOperations.push_back(strCall);
    m_strFolderAtCall = GetCurrentFolder();
    if (m_pGate)
        m_pGate->Pass();
    // The full call wins over the bare name: with "OnRemove" at 0 and "OnRemove A.prf" at 5,
    // removing A.prf gives 5 and B.prf gives 0.
    auto it = m_mapResults.find(strCall);
    if (it == m_mapResults.end())
        it = m_mapResults.find(strName);
    return it == m_mapResults.end() ? 1 : it->second;
}

int CFakeInstrument::OnRead()
{
    return Operation("OnRead");
}

int CFakeInstrument::OnWrite()
{
    return Operation("OnWrite");
}

int CFakeInstrument::OnRemove(const std::string& strFileName)
{
    return Operation("OnRemove", strFileName);
}

int CFakeInstrument::OnGetTrendData(const std::string& strFolder, bool bProcess)
{
    return Operation("OnGetTrendData", strFolder + (bProcess ? " process" : " keep"));
}

int CFakeInstrument::OnGetTrendData(const std::string& strArchivePath)
{
    // Recorded under a name of its own, so that a result can be set for this overload apart from
    // the one that takes a folder.
    return Operation("PostProcess", strArchivePath);
}

int CFakeInstrument::PrepareForRadioConfig()
{
    return Operation("PrepareForRadioConfig");
}

int CFakeInstrument::PrepareForVPNConfig()
{
    return Operation("PrepareForVPNConfig");
}

int CFakeInstrument::PrepareForScoring()
{
    return Operation("PrepareForScoring");
}

int CFakeInstrument::PrepareForSSLConfig(bool bClient)
{
    return Operation("PrepareForSSLConfig", bClient ? "client" : "server");
}

int CFakeInstrument::PrepareForZRSSSLConfig(bool bClient)
{
    return Operation("PrepareForZRSSSLConfig", bClient ? "client" : "server");
}

int CFakeInstrument::PrepareForPolicyFile()
{
    return Operation("PrepareForPolicyFile");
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
    // The folders are fixed from the current folder at construction; the fixture must have changed
    // into its working folder by then.
    m_strWorkFolder = GetCurrentFolder();
    m_strTrendFolder = JoinPath(m_strWorkFolder, "Trend");
    m_strAuthFolder = JoinPath(m_strWorkFolder, "ZOKT_Auth");
}

// "Custom" with a count of 0 is allowed with a maximum of 1; "User Defined" is allowed at 7 and
// refused at 8. A name not listed here is allowed at any count.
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

// A type is judged by its first profile's name, without regard to case, and an empty type is not
// counted. Types starting with "Ward" and "CCHD" plus an empty one give 1.
int CFakeInstrument::CountRegularProfileTypes()
{
    int nCount = 0;
    for (int i = 0; i < m_nProfileTypes; ++i) {
        const CProfileType& type = m_aProfileTypes[static_cast<std::size_t>(i)];
        if (type.m_listProfiles.empty())
            continue;
        const std::string strName = ToLower1252(type.m_listProfiles.front()->m_strName);
        if (strName != "instrument" && strName != "vitalsignscheck" && strName != "cchd")
            ++nCount;
    }
    return nCount;
}

std::unique_ptr<CInstrument> CTestZoktDlg::CreateInstrument(const std::string& strCodename,
                                                            CConnection* pNetConnection)
{
    // Fake() casts to this class unchecked, so a subclass that creates another kind of instrument
    // must not use it.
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
    // setPath affects just the QSettings objects created later, so it has to run before the window
    // makes its own.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QString::fromStdString(m_settings.Path()));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                       QString::fromStdString(m_settings.Path()));
}

CWindowFixture::~CWindowFixture()
{
    // The current folder belongs to the whole process. This body runs before m_work is destroyed,
    // so the process has left that folder by then.
    SetCurrentFolder(m_strOldFolder);
}

void CWindowFixture::WriteConfig(const std::string& strText)
{
    m_work.WriteFile("ZOKT.cfg", strText);
}

bool CWindowFixture::WriteDataConfig(const std::string& strDataFile)
{
    std::vector<unsigned char> vecConfig;
    if (!ReadFileBytes(std::string(ZOKT_TEST_DATA_DIR) + "/" + strDataFile, vecConfig))
        return false;
    WriteConfig(std::string(vecConfig.begin(), vecConfig.end()));
    return true;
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
    // Values are matched to controls by index: m_aValues[i] belongs to m_pControls[i], and
    // m_aSysValues[i] to m_pSysVars[i].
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
    // The point is in viewport coordinates, so events must go to the viewport. For a row scrolled
    // out of view it lies outside.
    return pGrid->visualRect(pGrid->model()->index(nRow, nCol)).center();
}

void ClickCell(CEditListCtrl* pGrid, int nRow, int nCol, Qt::KeyboardModifiers eMods)
{
    QTest::mouseClick(pGrid->viewport(), Qt::LeftButton, eMods, CellCenter(pGrid, nRow, nCol));
}

void TypeKeys(QWidget* pWidget, const QString& strText)
{
    for (qsizetype i = 0; i < strText.size(); ++i) {
        QChar ch = strText[i];
        if (ch.unicode() < 0x80) {
            QTest::keyClick(pWidget, ch.toLatin1());
            continue;
        }
        // A character outside the Basic Multilingual Plane is one key with two halves.
        QString strKey(ch);
        // The low half is consumed here, so the pair is sent as one key; a high half at the end of
        // the text goes alone.
        if (ch.isHighSurrogate() && i + 1 < strText.size())
            strKey += strText[++i];
        QTest::sendKeyEvent(QTest::Click, pWidget, Qt::Key_unknown, strKey, Qt::NoModifier);
    }
}
