// The trend archive download of both command generations, and the hand-over of the archives
// to the trend processing.
#include <cerrno>
#include <cstdio>
#include <ctime>

#include "link/IapFrame.h"
#include "link/TavikSession.h"
#include "platform/Clock.h"
#include "platform/CommStatus.h"
#include "platform/Diag.h"
#include "platform/Files.h"
#include "platform/Numbers.h"
#include "platform/Text1252.h"

namespace {

// The old generation asks for the next list entry at most this many times.
constexpr int kMaxOldListEntries = 3;
// An old list entry: 71 SUB slot, the name, then its size (LEN - 7 name bytes).
constexpr std::size_t kOldListEntryLength = 7;

std::string TimeText()
{
    return FormatLocalDateTime(std::time(nullptr));
}

// The download suffix: the local date and time, none of the numbers zero-padded.
std::string DownloadSuffix()
{
    const std::time_t t = std::time(nullptr);
    std::tm tmLocal{};
    localtime_r(&t, &tmLocal);
    return Format("_%d-%d-%d_%d-%d-%d", tmLocal.tm_mon + 1, tmLocal.tm_mday, tmLocal.tm_year + 1900,
                  tmLocal.tm_hour, tmLocal.tm_min, tmLocal.tm_sec);
}

// One archive being written: created new (never over an existing file), every write checked.
class CArchiveFile
{
public:
    CArchiveFile(const std::string& strFolder, const std::string& strName)
        : m_strFolder(strFolder), m_strPath(JoinPath(strFolder, strName))
    {}
    ~CArchiveFile()
    {
        if (m_pFile != nullptr) {
            std::fclose(m_pFile);
        }
    }
    CArchiveFile(const CArchiveFile&) = delete;
    CArchiveFile& operator=(const CArchiveFile&) = delete;

    bool Append(const std::string& strData)
    {
        if (m_pFile == nullptr) {
            if (!m_strFolder.empty() && !CreateFolder(m_strFolder)) {
                DiagPrintf("Cannot create %s (errno %d)\n", m_strFolder.c_str(), errno);
                return false;
            }
            m_pFile = std::fopen(m_strPath.c_str(), "wbx");
            if (m_pFile == nullptr) {
                DiagPrintf("Cannot create %s (errno %d)\n", m_strPath.c_str(), errno);
                return false;
            }
        }
        return strData.empty() ||
               std::fwrite(strData.data(), 1, strData.size(), m_pFile) == strData.size();
    }

    bool Close()
    {
        if (m_pFile == nullptr) {
            return Append(std::string()) && Close(); // an empty archive is still a file
        }
        const bool bOk = std::fflush(m_pFile) == 0 && std::ferror(m_pFile) == 0;
        const bool bClosed = std::fclose(m_pFile) == 0;
        m_pFile = nullptr;
        return bOk && bClosed;
    }

private:
    std::string m_strFolder;
    std::string m_strPath;
    std::FILE* m_pFile = nullptr;
};

} // namespace

int CTavikSession::StartTrendListOld(unsigned char nData)
{
    m_nReadTimeout = static_cast<int>(m_nAnswerLimitMs);
    m_nReqIndex = kOldFileRead;
    m_abFrame[3] = 0x03;
    m_abFrame[4] = nData;
    m_nDataLen = 2;
    BuildRequestOld();
    return SendRequest();
}

namespace {

// Reads one archive chunk by chunk into the output folder. New generation: 73 05 session
// offset, answers SUB 6 (more follows) or 8 (the last), data from byte 6; old generation:
// 71 01 slot offset, answers SUB 1 or 2, data from byte 5; the offset advances by the chunk's
// length. 1 when the whole file arrived and was written.
int DownloadChunks(CTavikSession& session, const std::string& strFileName, bool bOld)
{
    if (session.m_pWnd != nullptr) {
        session.m_pWnd->SendStatus(
            Format("%s Downloading %s.", TimeText().c_str(), strFileName.c_str()));
    }
    CArchiveFile file(session.m_strTrendDir, strFileName);
    const unsigned char nMore = bOld ? 1 : 6;
    const unsigned char nLast = bOld ? 2 : 8;
    const std::size_t nDataStart = bOld ? 5 : 6;
    std::uint32_t nOffset = 0;
    for (;;) {
        unsigned char* pFrame = session.m_abFrame;
        session.m_nReadTimeout = static_cast<int>(session.m_nAnswerLimitMs);
        if (bOld) {
            session.m_nReqIndex = kOldFileRead;
            pFrame[3] = 0x01;
            pFrame[4] = session.m_nSlot;
            session.m_nDataLen = 6;
        } else {
            session.m_nCmdIndex = kRowFileRead;
            session.m_nReqIndex = kRowSub5;
            session.m_nDataLen = 4;
        }
        PutIapNumber32(pFrame + 5, nOffset);
        if (bOld) {
            session.BuildRequestOld();
        } else {
            session.BuildRequest();
        }
        if (session.SendRequest() == 0) {
            return 0;
        }
        session.m_progressSweep.SetOwnerWindow(session.m_pWnd);
        session.m_progressSweep.Start();
        const unsigned char nSub = session.AnswerByte(3);
        if (nSub != nMore && nSub != nLast) {
            DiagPrintf("Trend chunk refused: code %u\n", session.AnswerByte(4));
            return 0;
        }
        const long nData = static_cast<long>(pFrame[1]) - static_cast<long>(nDataStart - 2);
        // The offset moves on by what actually came, in both generations; a chunk without data
        // that says more follows would ask for the same offset for ever.
        if (nData < 0 || (nSub == nMore && nData == 0)) {
            DiagWrite("Bad IAP Message: trend chunk of the wrong size\n");
            g_nCommStatus = COMM_CHECKSUM_ERROR;
            return 0;
        }
        if (!file.Append(session.AnswerBytes(nDataStart, nData))) {
            return 0;
        }
        if (nSub == nLast) {
            return file.Close() ? 1 : 0;
        }
        nOffset += static_cast<std::uint32_t>(nData);
    }
}

} // namespace

int CTavikSession::DownloadFile(const std::string& strFileName)
{
    return DownloadChunks(*this, strFileName, false);
}

int CTavikSession::DownloadFileOld(const std::string& strFileName)
{
    return DownloadChunks(*this, strFileName, true);
}

std::string CTavikSession::TrendBaseName(const std::string& strListed,
                                         const std::string& strSuffix) const
{
    const std::size_t nDot = strListed.find('.');
    const std::string strStem =
        CTrendProcessor::SafeFileName(nDot == std::string::npos ? std::string()
                                                                : strListed.substr(0, nDot)) +
        strSuffix;
    std::string strBase = strStem;
    for (int n = 2;; ++n) {
        bool bUsed = PathExists(JoinPath(m_strTrendDir, strBase + ".zip")) ||
                     PathExists(JoinPath(m_strTrendDir, strBase));
        for (const std::string& strEarlier : m_astrTrendFile) {
            bUsed = bUsed || strEarlier == strBase;
        }
        if (!bUsed) {
            return strBase;
        }
        strBase = strStem + "-" + std::to_string(n);
    }
}

void CTavikSession::FailTrendDownload(const std::string& strBase)
{
    if (m_pWnd != nullptr) {
        m_pWnd->SendStatus(Format("Failed downloading %s.zip.", strBase.c_str()));
    }
    m_progressSweep.ClearBusy();
    DeleteFileAt(JoinPath(m_strTrendDir, strBase + ".zip"));
    m_astrTrendFile.pop_back();
    if (g_nCommStatus == COMM_TIMEOUT) {
        ShowTimeoutError();
    }
}

int CTavikSession::DownloadTrendListNew(const std::string& strSuffix)
{
    if (OpenTrendTransfer() == 0) {
        CloseTransfer();
        return 0;
    }
    int nResult = 0;
    for (std::size_t nFiles = 0;; ++nFiles) {
        m_nReadTimeout = static_cast<int>(m_nAnswerLimitMs);
        m_nCmdIndex = kRowFileRead;
        m_nReqIndex = kRowSub1;
        m_nDataLen = 0;
        BuildRequest();
        // The end of the list (also by a time-out) ends the download normally; so does an
        // answer that is no entry (it would leave the previous name in place).
        if (nFiles >= m_nMaxTrendFiles || SendRequest() == 0 || m_abFrame[2] != 0x73 ||
            AnswerByte(3) != 0x02) {
            CloseTransfer();
            return nResult;
        }
        const std::string strListed = m_strListedFile;
        const std::string strBase = TrendBaseName(strListed, strSuffix);
        m_astrTrendFile.push_back(strBase);
        if (DownloadFile(strBase + ".zip") == 0) {
            FailTrendDownload(strBase);
            CloseTransfer();
            return 0;
        }
        if (m_pWnd != nullptr) {
            m_pWnd->SendStatus(
                Format("%s %s file download finished!", TimeText().c_str(), strListed.c_str()));
        }
        nResult = 1;
    }
}

int CTavikSession::DownloadTrendListOld(const std::string& strSuffix)
{
    if (StartTrendListOld(0) == 0) {
        return 0;
    }
    int nResult = 0;
    for (int nAsked = 0; nAsked < kMaxOldListEntries; ++nAsked) {
        m_nReadTimeout = static_cast<int>(m_nAnswerLimitMs);
        m_nReqIndex = kOldFileRead;
        m_abFrame[3] = 0x02;
        m_nDataLen = 1;
        BuildRequestOld();
        m_bNak = false;
        if (SendRequest() == 0) {
            if (m_bNak) {
                DiagWrite("No More Trend Files\n");
                return nResult;
            }
            if (g_nCommStatus == COMM_TIMEOUT) {
                ShowTimeoutError();
            }
            // A damaged list answer loses an archive's name: the download fails.
            return 0;
        }
        // An error answer names no archive: taking its bytes for a name would invent one.
        if (AnswerByte(3) == kAnswerError) {
            DiagPrintf("Trend list refused: code %u\n", AnswerByte(4));
            return 0;
        }
        // An answer too short for a name and its size is a damaged one.
        if (IsAnswerTooShort(kOldListEntryLength)) {
            return 0;
        }
        const std::string strListed = AnswerBytes(5, static_cast<long>(m_abFrame[1]) - 7);
        const std::string strBase = TrendBaseName(strListed, strSuffix);
        m_astrTrendFile.push_back(strBase);
        if (DownloadFileOld(strBase + ".zip") == 0) {
            FailTrendDownload(strBase);
            return 0;
        }
        if (m_pWnd != nullptr) {
            m_pWnd->SendStatus(
                Format("%s %s.zip file download finished!", TimeText().c_str(), strBase.c_str()));
        }
        nResult = 1;
    }
    return nResult;
}

int CTavikSession::DownloadTrend()
{
    const std::string strSuffix = DownloadSuffix();
    if (m_pWnd != nullptr) {
        m_pWnd->SendStatus(Format("%s Preparing to download trend files to:", TimeText().c_str()));
        m_pWnd->SendStatus(Format("     %s....Please wait.", PathText(m_strTrendDir).c_str()));
    }
    if (!VerifyConnection()) {
        return 0;
    }
    if (QueryTimeZone() == 0) {
        m_strTimeZone = m_strDefaultTimeZone;
    }
    int nResult = 0;
    if (m_wProtocolRev >= kRevNewCommands) {
        nResult = DownloadTrendListNew(strSuffix);
    } else if (m_wProtocolRev >= kRevTrendDownload) {
        nResult = DownloadTrendListOld(strSuffix);
    } else if (m_wProtocolRev == 0) {
        if (m_pWnd != nullptr) {
            m_pWnd->SendStatus("Could not get IAP version");
        }
    } else if (m_pWnd != nullptr) {
        m_pWnd->MessageBox(Format("ZOKT does not support downloading trend with IAP V%X.",
                                  static_cast<unsigned>(m_wProtocolRev)),
                           "", MB_ICON_EXCLAMATION, MB_BUTTONS_OK);
    }
    SetCurrentFolder(m_szWorkDir);
    return nResult;
}

bool CTavikSession::ProcessTrend(const std::string& strPath)
{
    CTrendProcessor& proc = m_trendProcessor;
    proc.m_pWnd = m_pWnd;
    m_progressSweep.SetOwnerWindow(m_pWnd);
    proc.m_pProgress = &m_progressSweep;
    proc.m_fnShowTimeoutError = [this] { ShowTimeoutError(); };
    proc.m_bPostProcess = m_bPostProcess;
    proc.m_strTrendDir = m_strTrendDir;
    proc.m_vecTrendFile = m_astrTrendFile;
    proc.m_strTimeZone = m_strTimeZone;
    proc.m_strModel = m_strModel;
    proc.m_szSerial = m_szSerial;
    proc.m_bSerialKnown = m_bSerialKnown;
    const bool bResult = proc.ProcessTrend(strPath);
    m_strTrendDir = proc.m_strTrendDir;
    m_strTimeZone = proc.m_strTimeZone;
    m_szSerial = proc.m_szSerial;
    m_bSerialKnown = proc.m_bSerialKnown;
    if (m_bPostProcess) {
        m_astrTrendFile.clear();
        m_progressSweep.Stop();
    }
    return bResult;
}

bool CTavikSession::CollectTrend(const std::string& strFolder)
{
    m_strTrendDir = strFolder;
    m_astrTrendFile.clear();
    bool bResult = DownloadTrend() != 0;
    if (m_bProcessTrend && bResult) {
        bResult = ProcessTrend(m_strTrendDir);
    }
    if (m_pWnd != nullptr) {
        m_pWnd->SendStatus(
            Format(bResult ? "%s Trend collection successful!" : "%s Trend collection failed!",
                   TimeText().c_str()));
    }
    m_astrTrendFile.clear();
    m_progressSweep.Stop();
    return bResult;
}
