#include "trend/TrendProcessor.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <sys/stat.h>

#include "platform/Clock.h"
#include "platform/CommStatus.h"
#include "platform/Diag.h"
#include "platform/Files.h"
#include "platform/Numbers.h"
#include "platform/Process.h"
#include "platform/Text1252.h"
#include "trend/InstrumentTime.h"

namespace {

// unzip gives every folder the mode stored in the archive. A folder its owner may not list would
// hide what it holds from the check below, and one its owner may not write could not be
// emptied: every folder of the tree (links not followed) gets full access for its owner. False
// when a folder still cannot be listed.
bool OpenUpFolders(const std::string& strFolder, int nDepth = 0)
{
    struct stat st;
    if (nDepth > 256 || ::lstat(strFolder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        return false;
    }
    if ((st.st_mode & S_IRWXU) != S_IRWXU &&
        ::chmod(strFolder.c_str(), st.st_mode | S_IRWXU) != 0) {
        return false;
    }
    DIR* pDir = ::opendir(strFolder.c_str());
    if (pDir == nullptr) {
        return false;
    }
    std::vector<std::string> vecFolders;
    while (const dirent* pEntry = ::readdir(pDir)) {
        const std::string strName = pEntry->d_name;
        struct stat stEntry;
        if (strName != "." && strName != ".." &&
            ::lstat(JoinEntryPath(strFolder, strName).c_str(), &stEntry) == 0 &&
            S_ISDIR(stEntry.st_mode)) {
            vecFolders.push_back(strName);
        }
    }
    ::closedir(pDir);
    bool bOk = true;
    for (const std::string& strName : vecFolders) {
        bOk = OpenUpFolders(JoinEntryPath(strFolder, strName), nDepth + 1) && bOk;
    }
    return bOk;
}

// True when every entry below the folder is a regular file or a folder (links not followed)
// and no two names of a folder differ only in case: on the instrument's file system those are
// one file, and which of them a reader found would be a guess. The tree is walked as it lies
// on disk: a lookup takes a backslash in a name for a separator, so that it would check a
// folder named "a\b" as "a/b", and folders named "n\" and "n\\" as "n" once more each, which a
// few levels of them would make endless.
bool OnlyFilesAndFolders(const std::string& strFolder, int nDepth = 0)
{
    if (nDepth > 256) {
        return false;
    }
    const std::vector<SFileEntry> vecEntries = ListFolderExact(strFolder);
    for (std::size_t i = 0; i < vecEntries.size(); ++i) {
        const SFileEntry& entry = vecEntries[i];
        // The listing is sorted without regard to case: such names are neighbours.
        if (i > 0 && EqualsNoCase(vecEntries[i - 1].strName, entry.strName)) {
            DiagPrintf("Refusing archive entries %s and %s\n", vecEntries[i - 1].strName.c_str(),
                       entry.strName.c_str());
            return false;
        }
        if (entry.bFolder && !entry.bLink) {
            if (!OnlyFilesAndFolders(JoinEntryPath(strFolder, entry.strName), nDepth + 1)) {
                return false;
            }
        } else if (!entry.bRegular || entry.bLink) {
            DiagPrintf("Refusing archive entry %s\n", entry.strName.c_str());
            return false;
        }
    }
    return true;
}

SProcessOptions UnzipOptions(const std::string& strFolder, unsigned nTimeoutMs,
                             std::size_t nMaxOutput)
{
    SProcessOptions options;
    options.strWorkFolder = strFolder;
    options.vecRemoveEnv = {"UNZIP", "UNZIPOPT"};
    options.nTimeoutMs = nTimeoutMs;
    options.nMaxOutput = nMaxOutput;
    options.bNewSession = true;
    return options;
}

} // namespace

CTrendProcessor::CTrendProcessor() = default;

std::string CTrendProcessor::TimeText() const
{
    return FormatLocalDateTime(std::time(nullptr));
}

void CTrendProcessor::SendStatus(const std::string& strLine)
{
    if (m_pWnd != nullptr) {
        m_pWnd->SendStatus(strLine);
    }
}

void CTrendProcessor::ClearBusy()
{
    if (m_pProgress != nullptr) {
        m_pProgress->ClearBusy();
    }
}

std::string CTrendProcessor::SafeFileName(const std::string& strName)
{
    std::string strSafe = strName;
    for (char& c : strSafe) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || c == '/' || c == '\\' || c == '*' || c == '?' || c == '[' ||
            c == ']') {
            c = '_';
        }
    }
    return strSafe;
}

bool CTrendProcessor::HasWildcard(const std::string& strPath)
{
    return strPath.find_first_of("*?[]") != std::string::npos;
}

bool CTrendProcessor::CheckUnzipOutput(const std::string& strOutput)
{
    const std::string strLower = ToLower1252(strOutput);
    for (const char* pszError : {"error:  invalid compressed data to inflate",
                                 "at least one error was detected", "bad zipfile offset"}) {
        if (Contains(strLower, pszError)) {
            return false;
        }
    }
    return true;
}

void CTrendProcessor::DeleteFolder(const std::string& strFolder)
{
    RemoveFolderTree(strFolder);
}

std::string CTrendProcessor::ZipFileName(const std::string& strName) const
{
    return m_bPostProcess ? m_strChosenZip : strName + ".zip";
}

bool CTrendProcessor::UnzipTrend(const std::string& strName)
{
    m_bCreatedExtractFolder = false;
    // The readers take '\\' for a folder separator: the folder's name has none (a downloaded
    // archive's name never has one).
    m_strExtractFolder = JoinPath(m_strTrendDir, SafeFileName(strName));
    // unzip reads its archive argument as a pattern. It runs in the output folder and is given
    // names relative to it, so that only the archive's own name could hold one; a path the
    // user chose is refused whole, and so is a chosen folder with a '\\', which the readers
    // would take for another folder.
    const std::string strZipName = ZipFileName(strName);
    if (HasWildcard(strZipName) ||
        (m_bPostProcess &&
         (HasWildcard(m_strTrendDir) || m_strTrendDir.find('\\') != std::string::npos))) {
        DiagPrintf("Refusing archive path: %s\n", JoinPath(m_strTrendDir, strZipName).c_str());
        return false;
    }
    // The folder must be new: one that exists holds someone else's files.
    if (::mkdir(m_strExtractFolder.c_str(), 0777) != 0) {
        DiagPrintf("Cannot create the extraction folder %s (errno %d)\n",
                   m_strExtractFolder.c_str(), errno);
        return false;
    }
    m_bCreatedExtractFolder = true;
    // The zip exactly as downloaded or chosen: never another spelled alike.
    const std::string strZipArg = "./" + strZipName;
    const std::string strFolderArg = "./" + SafeFileName(strName);

    const SProcessResult test =
        RunProcess(m_strUnzipPath, {"-t", strZipArg},
                   UnzipOptions(m_strTrendDir, m_nTestTimeoutMs, m_nMaxUnzipOutput));
    if (!test.bStarted) {
        return FailUnzip("Failed to unzip the trend file.");
    }
    // A test still running at its time limit is judged on what it wrote by then.
    const bool bTestFailed = !CheckUnzipOutput(test.strOutput) ||
                             (!test.bTimedOut && (test.bSignalled || test.nExitStatus >= 2));
    if (bTestFailed) {
        DiagPrintf("unzip -t exit %d: %s\n", test.nExitStatus, test.strOutput.c_str());
        return FailUnzip("Zip file contents corrupted!");
    }

    const SProcessResult extract =
        RunProcess(m_strUnzipPath, {"-qq", "-o", strZipArg, "-d", strFolderArg},
                   UnzipOptions(m_strTrendDir, m_nExtractTimeoutMs, m_nMaxUnzipOutput));
    // Whatever the extraction left can be checked and removed.
    const bool bOpenedUp = OpenUpFolders(m_strExtractFolder);
    if (!extract.bStarted || extract.bTimedOut || extract.bSignalled || extract.nExitStatus >= 2) {
        DiagPrintf("unzip exit %d: %s\n", extract.nExitStatus, extract.strOutput.c_str());
        return FailUnzip("Failed to unzip the trend file.");
    }
    // Links or devices in an archive could lead the readers outside the folder.
    return bOpenedUp && OnlyFilesAndFolders(m_strExtractFolder);
}

bool CTrendProcessor::FailUnzip(const char* pszBox)
{
    if (m_pWnd != nullptr) {
        m_pWnd->MessageBox(pszBox, "", MB_ICON_EXCLAMATION, MB_BUTTONS_OK);
    }
    ClearBusy();
    return false;
}

void CTrendProcessor::RefuseVersion()
{
    ClearBusy();
    if (m_pWnd != nullptr) {
        m_pWnd->MessageBox("Trend Version Not Supported!", "", MB_ICON_NONE, MB_BUTTONS_OK);
    }
    SendStatus(Format("%s Trend Version Not Supported", TimeText().c_str()));
    g_nCommStatus = COMM_VERSION_NOT_SUPPORTED;
}

CTrendProcessor::EArchiveResult CTrendProcessor::ProcessArchive(const std::string& strPath,
                                                                const std::string& strName,
                                                                const std::string& strZone,
                                                                bool& bOk)
{
    bOk = false;
    m_strTimeZone = strZone;
    m_strArchiveSuffix = strName.size() > 6 ? strName.substr(6) : std::string();
    // A downloaded archive has the instrument's name; a chosen one the name the file system
    // gives it.
    const std::string strShownName = m_bPostProcess ? PathText(strName) : strName;
    SendStatus(Format("%s Processing files contained in %s.zip.", TimeText().c_str(),
                      strShownName.c_str()));
    SendStatus("....Please wait.");
    m_info.Clear();

    if (!UnzipTrend(strName)) {
        if (m_bCreatedExtractFolder) {
            DeleteFolder(m_strExtractFolder);
        }
        SendStatus(Format("%s.zip file unzipping failed!", strShownName.c_str()));
        g_nCommStatus = COMM_UNZIP_FAILED;
        return ARCHIVE_SKIPPED;
    }
    if (m_pProgress != nullptr) {
        m_pProgress->Start();
    }
    if (!m_info.ReadTrendInfo(m_strExtractFolder)) {
        SendStatus(Format("%s Parsing TrendInfo error!", TimeText().c_str()));
        g_nCommStatus = COMM_TREND_PARSE_ERROR;
        // The zip stays for another try; the folder goes, or that try would find it taken.
        DeleteFolder(m_strExtractFolder);
        return ARCHIVE_STOP;
    }
    SendStatus(Format("%s Saving data to: ", TimeText().c_str()));
    const std::string strShown =
        m_bPostProcess
            ? strPath.substr(0, strPath.size() - std::min(strPath.size(), strName.size() + 4))
            : strPath;
    SendStatus(Format("        %s", PathText(strShown).c_str()));
    if (m_strTimeZone.empty()) {
        m_strTimeZone = "GMT";
    }

    const std::uint16_t wVersion = m_info.m_stTrendInfo.wVersion;
    if (wVersion < 4100 || wVersion > 4105) {
        RefuseVersion();
        DeleteFolder(m_strExtractFolder);
        return ARCHIVE_STOP;
    }

    CInstrumentTime time(m_pRegistry, m_pWnd);
    time.m_strTimeZone = m_strTimeZone;
    STrendExportContext ctx;
    ctx.pWnd = m_pWnd;
    ctx.strTrendDir = m_strTrendDir;
    ctx.strExtractFolder = m_strExtractFolder;
    ctx.strArchiveName = strName;
    ctx.strArchiveSuffix = m_strArchiveSuffix;
    ctx.bPostProcess = m_bPostProcess;
    ctx.strModel = m_strModel;
    ctx.pInfo = &m_info;
    ctx.pTime = &time;
    ctx.pRunOutputs = &m_setRunOutputs;

    bool bResult = false;
    if (wVersion == 4100) {
        m_info.ReadInfotypeMap4100(m_strExtractFolder);
        ctx.strSerial = m_szSerial;
        ctx.bSerialKnown = m_bSerialKnown;
        bResult = m_exporters.fnExport4100(ctx);
    } else if (wVersion == 4101) {
        m_info.ReadInfotypeMap(m_strExtractFolder);
        ctx.strSerial = m_szSerial;
        ctx.bSerialKnown = m_bSerialKnown;
        bResult = m_exporters.fnExport4101(ctx);
    } else {
        m_info.ReadInfotypeMap(m_strExtractFolder);
        if (wVersion >= 4104) {
            if (!m_bPostProcess) {
                // Leaves the serial number in the archive's folder.
                const std::string strMark =
                    JoinPath(m_strExtractFolder, SafeFileName(m_szSerial) + ".txt");
                if (std::FILE* pFile = std::fopen(strMark.c_str(), "ab")) {
                    std::fclose(pFile);
                }
            } else {
                const std::vector<SFileEntry> vecTxt = ListFolder(m_strExtractFolder, "*.txt");
                m_bSerialKnown = !vecTxt.empty();
                if (m_bSerialKnown) {
                    // The name less its ".txt" (matched in any case), at most ten characters.
                    const std::string& strTxt = vecTxt.front().strName;
                    m_szSerial = strTxt.substr(0, std::min<std::size_t>(strTxt.size() - 4, 10));
                }
            }
        }
        ctx.strSerial = m_szSerial;
        ctx.bSerialKnown = m_bSerialKnown;
        bResult = m_exporters.fnExport4102(ctx);
        if (ctx.bSessionRecords) {
            const bool bRecords = m_exporters.fnSessionRecords(ctx, ctx.strSessionRecordsPath);
            bResult = bResult && bRecords;
        }
    }
    m_strTimeZone = time.m_strTimeZone;

    if (bResult) {
        SendStatus(Format("%s Processing successful!", TimeText().c_str()));
        // A failure earlier in the run stays the run's status.
        if (!m_bRunFailed) {
            g_nCommStatus = COMM_SUCCESS;
        }
    } else {
        SendStatus(Format("%s Parsing error!", TimeText().c_str()));
        if (g_nCommStatus == COMM_TIMEOUT && m_fnShowTimeoutError) {
            m_fnShowTimeoutError();
        }
        g_nCommStatus = COMM_TREND_PARSE_ERROR;
    }
    DeleteFolder(m_strExtractFolder);
    // The zip is the only copy of the archive: it goes only once its export succeeded.
    if (bResult) {
        DeleteFileAt(JoinPath(m_strTrendDir, ZipFileName(strName)));
    }
    bOk = bResult;
    return ARCHIVE_DONE;
}

bool CTrendProcessor::ProcessTrend(const std::string& strPath)
{
    if (m_bPostProcess) {
        m_vecTrendFile.clear();
        m_strTrendDir.clear();
        m_strChosenZip.clear();
        // The chosen path as it stands: '\\' is a character of a name here, not a separator.
        const std::size_t nSep = strPath.find_last_of('/');
        if (nSep != std::string::npos) {
            const std::string strFolder = nSep == 0 ? std::string("/") : strPath.substr(0, nSep);
            if (!strFolder.empty()) {
                m_strTrendDir = strFolder;
                m_strChosenZip = strPath.substr(nSep + 1);
                m_vecTrendFile.push_back(m_strChosenZip.substr(
                    0, m_strChosenZip.size() - std::min<std::size_t>(4, m_strChosenZip.size())));
            }
        }
    }
    const std::string strZone = m_strTimeZone;
    m_setRunOutputs.clear();
    m_bRunFailed = false;
    bool bHandled = false;
    for (const std::string& strName : m_vecTrendFile) {
        if (strName.empty()) {
            break;
        }
        const std::string strArchiveZone =
            strName.find("Remote") != std::string::npos ? std::string("GMT") : strZone;
        bool bOk = false;
        const EArchiveResult eResult = ProcessArchive(strPath, strName, strArchiveZone, bOk);
        if (eResult == ARCHIVE_STOP) {
            m_bRunFailed = true;
            break;
        }
        if (eResult == ARCHIVE_DONE) {
            bHandled = true;
        }
        if (!bOk) {
            m_bRunFailed = true;
        }
    }
    ClearBusy();
    return bHandled && !m_bRunFailed;
}
