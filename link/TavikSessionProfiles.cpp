// Reading profile files from the instrument into "InDir" with either command generation, and
// removing a profile on the instrument.
#include <cstring>

#include "link/IapFrame.h"
#include "link/TavikSession.h"
#include "platform/Clock.h"
#include "platform/CommStatus.h"
#include "platform/Diag.h"
#include "platform/Files.h"
#include "platform/Numbers.h"
#include "platform/Text1252.h"

namespace {

// The names every Tavik and Morlan instrument keeps (the first 13), then Morlan's own.
const std::vector<std::string> kTavikMorlanNames = {
    "Instrument1.prf", "Adult1.prf",  "Neonatal1.prf",      "Pediatric1.prf", "Custom1.prf",
    "Custom2.prf",     "Custom3.prf", "Custom4.prf",        "Custom5.prf",    "Custom6.prf",
    "Custom7.prf",     "Custom8.prf", "defaultprofile.prf", "CCHD1.prf",      "SpotCheck1.prf",
};

const std::vector<std::string> kNorrimNames = {
    "Instrument1.prf",
    "Adult1.prf",
    "Neonatal1.prf",
    "Pediatric1.prf",
    "Custom1.prf",
    "Custom2.prf",
    "Custom3.prf",
    "Custom4.prf",
    "Custom5.prf",
    "Custom6.prf",
    "Custom7.prf",
    "Custom8.prf",
    "RemoteTavikAdult1.prf",
    "RemoteTavikNeonatal1.prf",
    "RemoteTavikPediatric1.prf",
    "RemoteTavikCustom1.prf",
    "RemoteTavikCustom2.prf",
    "RemoteTavikCustom3.prf",
    "RemoteTavikCustom4.prf",
    "RemoteTavikCustom5.prf",
    "RemoteTavikCustom6.prf",
    "RemoteTavikCustom7.prf",
    "RemoteTavikCustom8.prf",
    "defaultprofile.prf",
    "SpotCheck1.prf",
    "RemoteTavikSpotcheck1.prf",
};

// Consecutive refused names that end an old-generation list.
constexpr int kMaxOldFailures = 5;
// Answers to a chunk request that are neither data nor a failure, before the file is given up.
constexpr int kMaxOtherAnswers = 5;
// The most files one new-generation list may name: an instrument that never ends its list must
// not hold the worker for ever.
constexpr int kMaxListedFiles = 1000;
// Data bytes of a chunk answer start here: old 71 SUB slot data, new 73 SUB session n data.
constexpr unsigned char kOldChunkHeader = 3;
constexpr unsigned char kNewChunkHeader = 4;
// A name (and the command bytes before it) must fit one short request.
constexpr std::size_t kMaxNameInRequest = 240;

} // namespace

std::vector<std::string> CTavikSession::ModelProfileNames() const
{
    std::size_t nCount = 0;
    const std::vector<std::string>* pTable = &kTavikMorlanNames;
    switch (m_nInstrumentType) {
    case kModelTavik:
        nCount = 13;
        break;
    case kModelMorlan:
        nCount = m_wProtocolRev >= kRevZrsPolicy ? 15 : m_wProtocolRev >= kRevMorlanCchd ? 14 : 13;
        break;
    case kModelNorrim:
        pTable = &kNorrimNames;
        nCount = m_wProtocolRev >= kRevNorrimProfiles26 ? 26 : 24;
        break;
    case kModelQuillet:
        nCount = 1; // "Instrument1.prf"
        break;
    default:
        break;
    }
    return std::vector<std::string>(pTable->begin(), pTable->begin() + nCount);
}

int CTavikSession::ReadProfiles(int nWhich)
{
    return ReadProfilesFromInstrument(nWhich);
}

int CTavikSession::ReadProfilesFromInstrument(int nWhich)
{
    if (!VerifyConnection()) {
        return 0;
    }
    QueryProfileSet();

    // The progress range: the number of files the model keeps with its profile set.
    int nProgress = 0;
    const bool bLargeSet = m_nProfileSet == 11;
    switch (m_nInstrumentType) {
    case kModelTavik:
        nProgress = bLargeSet ? 13 : 10;
        break;
    case kModelMorlan:
        nProgress = bLargeSet ? 14 : 10;
        break;
    case kModelNorrim:
        nProgress = bLargeSet ? (m_wProtocolRev >= kRevNorrimProfiles26 ? 26 : 24) : 18;
        break;
    case kModelQuillet:
        nProgress = 1;
        break;
    default:
        break;
    }

    int nResult = 0;
    const bool bInTable = nWhich >= 0 && nWhich < static_cast<int>(kNorrimNames.size());
    if (m_wProtocolRev != 0 && bInTable) {
        const std::vector<std::string> vecNames =
            nWhich == kReadAllProfiles
                ? ModelProfileNames()
                : std::vector<std::string>{kNorrimNames[static_cast<std::size_t>(nWhich)]};
        if (nWhich != kReadDefaultProfile && m_pWnd != nullptr) {
            // A range of 0 is no range: the position alone is set.
            if (nProgress != 0) {
                m_pWnd->SetProgressRange(nProgress);
            } else {
                m_pWnd->SetProgressPos(0);
            }
        }
        if (nWhich == kReadAllProfiles && m_pWnd != nullptr) {
            m_pWnd->PostStatus(Format("Reading profiles to %s.",
                                      PathText(JoinPath(m_szWorkDir, "InDir")).c_str()));
        }
        const bool bNew = m_wProtocolRev >= kRevNewCommands;
        if (bNew) {
            OpenProfileTransfer();
        }
        nResult = ReadProfileList(nWhich, static_cast<int>(vecNames.size()), vecNames);
        if (bNew) {
            CloseTransfer();
        }
    } else if (!bInTable) {
        DiagPrintf("No profile of index %d\n", nWhich);
    }

    GetClock().SleepMs(100);
    if (m_pWnd != nullptr) {
        m_pWnd->SetProgressPos(0);
    }
    return nResult;
}

int CTavikSession::ReadProfileList(int nWhich, int nCount, const std::vector<std::string>& vecNames)
{
    if (nCount > static_cast<int>(vecNames.size())) {
        nCount = static_cast<int>(vecNames.size());
    }
    const std::string strInDir = JoinPath(m_szWorkDir, "InDir");

    if (m_wProtocolRev >= kRevNewCommands) {
        // The instrument lists its files one by one; each is transferred, those of the table
        // are stored.
        int nRead = 0;
        for (int nListed = 0; nListed < kMaxListedFiles; ++nListed) {
            m_nReadTimeout = static_cast<int>(m_nAnswerLimitMs);
            m_nCmdIndex = kRowFileRead;
            m_nReqIndex = kRowSub1;
            m_nDataLen = 0;
            BuildRequest();
            if (SendRequest() == 0) {
                // "No further file" ends the list well; any other failure ends it badly.
                return m_bNak && m_nNakCode == kNoMoreFiles ? 1 : 0;
            }
            // Only a list entry names the file that follows; any other answer names none, so
            // what comes is read and dropped, never stored under the name listed before.
            const std::string strListed = m_abFrame[3] == 2 ? m_strListedFile : std::string();
            const int nFile = ReadProfile(strListed, nCount, vecNames);
            if (nFile == 0) {
                return 0;
            }
            if (nFile == 1 && IsProfileInList(strListed, vecNames, nCount)) {
                ++nRead;
            }
            if (nWhich == kReadDefaultProfile) {
                if (nRead == nCount) {
                    return nFile;
                }
            } else if (m_pWnd != nullptr) {
                m_pWnd->SetProgressPos(nRead);
            }
        }
        DiagWrite("Profile list does not end\n");
        return 0;
    }

    // Old generation: every name of the table is asked for in turn.
    int nResult = 0;
    int nFailures = 0;
    int nProgress = 0;
    for (int i = 0; i < nCount; ++i) {
        const std::string& strName = vecNames[static_cast<std::size_t>(i)];
        nResult = 0;
        if (strName.size() > kMaxNameInRequest) {
            ++nFailures;
        } else {
            m_nReadTimeout = static_cast<int>(m_nAnswerLimitMs);
            m_nReqIndex = kOldFileRead;
            m_abFrame[3] = 0x00;
            m_abFrame[4] = m_nSlot;
            std::memcpy(m_abFrame + 5, strName.data(), strName.size());
            m_nDataLen = static_cast<unsigned char>(2 + strName.size());
            BuildRequestOld();
            if (SendRequest() != 0) {
                nFailures = 0;
                nResult = ReadProfileOld(strName);
                ++nProgress;
                if (nResult != 1) {
                    if (m_pWnd != nullptr) {
                        m_pWnd->SetProgressPos(0);
                    }
                    return nResult;
                }
            } else {
                ++nFailures;
            }
        }
        if (nWhich != kReadDefaultProfile && m_pWnd != nullptr) {
            m_pWnd->SetProgressPos(nProgress);
        }
        if (nFailures == kMaxOldFailures) {
            ShowTimeoutError();
            if (m_pWnd != nullptr) {
                m_pWnd->SetProgressPos(0);
            }
            return 0;
        }
    }
    return nResult;
}

int CTavikSession::ReadProfileOld(const std::string& strName)
{
    const std::string strInDir = JoinPath(m_szWorkDir, "InDir");
    std::uint32_t nOffset = 0;
    int nResult = 0;
    for (;;) {
        m_nReadTimeout = static_cast<int>(m_nAnswerLimitMs);
        m_nReqIndex = kOldFileRead;
        m_abFrame[3] = 0x01;
        m_abFrame[4] = m_nSlot;
        PutIapNumber32(m_abFrame + 5, nOffset);
        m_nDataLen = 6;
        BuildRequestOld();
        nResult = SendRequest();
        if (nResult == 0) {
            break;
        }
        // The wait let only 71 01 and 71 02 through.
        const unsigned char nSub = m_abFrame[3];
        const unsigned char nLength = m_abFrame[1];
        if (nLength < kOldChunkHeader || (nSub == 1 && nLength == kOldChunkHeader)) {
            // Too short for its layout, or "more follows" without data (which would ask for
            // the same offset for ever).
            DiagWrite("Bad IAP Message: profile chunk of the wrong size\n");
            g_nCommStatus = COMM_CHECKSUM_ERROR;
            nResult = 0;
            break;
        }
        if (!SaveChunkOld(strName, strInDir)) {
            nResult = 0;
            break;
        }
        if (nSub == 2) {
            break;
        }
        nOffset += nLength - kOldChunkHeader;
    }
    if (nResult == 0) {
        DiscardDownloadFile();
    } else {
        CloseDownloadFile();
    }
    return nResult;
}

int CTavikSession::ReadProfile(const std::string& strName, int nCount,
                               const std::vector<std::string>& vecNames)
{
    const bool bStore = IsProfileInList(strName, vecNames, nCount);
    const std::string strInDir = JoinPath(m_szWorkDir, "InDir");
    std::uint32_t nOffset = 0;
    int nOther = 0;

    const auto requestChunk = [this, &nOffset]() {
        m_nReadTimeout = static_cast<int>(m_nAnswerLimitMs);
        m_nCmdIndex = kRowFileRead;
        m_nReqIndex = kRowSub5;
        PutIapNumber32(m_abFrame + 5, nOffset);
        m_nDataLen = 4;
        BuildRequest();
        return SendRequest();
    };
    const auto fail = [this]() {
        if (m_pWnd != nullptr) {
            m_pWnd->SetProgressPos(0);
        }
        DiscardDownloadFile();
        return 0;
    };

    int nResult = requestChunk();
    for (;;) {
        if (nResult == 0) {
            return fail();
        }
        const unsigned char nSub = m_abFrame[3];
        if (m_abFrame[2] == 0x73 && (nSub == 6 || nSub == 8)) {
            const unsigned char nLength = m_abFrame[1];
            if (nLength < kNewChunkHeader || (nSub == 6 && nLength == kNewChunkHeader)) {
                DiagWrite("Bad IAP Message: profile chunk of the wrong size\n");
                g_nCommStatus = COMM_CHECKSUM_ERROR;
                return fail();
            }
            nOther = 0;
            if (bStore && !SaveChunk(strName, strInDir)) {
                return fail();
            }
            if (nSub == 8) {
                CloseDownloadFile();
                return nResult;
            }
            // The offset moves on by what actually came.
            nOffset += nLength - kNewChunkHeader;
            nResult = requestChunk();
            continue;
        }
        // An error answer that is no failure: the instrument may still send the chunk, perhaps
        // in the same read as the error answer.
        if (++nOther >= kMaxOtherAnswers) {
            DiagWrite("Profile chunk refused\n");
            return fail();
        }
        nResult = WaitForNextResponse();
    }
}

bool CTavikSession::IsProfileInList(const std::string& strName,
                                    const std::vector<std::string>& vecNames, int nCount)
{
    for (int i = 0; i < nCount && i < static_cast<int>(vecNames.size()); ++i) {
        if (vecNames[static_cast<std::size_t>(i)] == strName) {
            return true;
        }
    }
    return false;
}

namespace {

// The chunk writer of both generations: data from nDataStart, LEN - (nDataStart - 2) bytes.
bool AppendChunk(CTavikSession& session, const std::string& strName, const std::string& strFolder,
                 std::size_t nDataStart, bool bLast)
{
    if (session.m_bNewDownloadFile) {
        // The folder matters only where a file is created.
        const std::string strResolved = ResolvePathNoCase(strFolder);
        if (!FolderExists(strResolved) && !CreateFolder(strResolved)) {
            DiagWrite("Could not create the input folder\n");
            return false;
        }
        session.m_strDownloadPath = JoinPath(strResolved, strName);
        DeleteFileAt(session.m_strDownloadPath);
        session.m_fileDownload.clear();
        session.m_fileDownload.open(session.m_strDownloadPath,
                                    std::ios::out | std::ios::binary | std::ios::trunc);
        session.m_bNewDownloadFile = false;
        if (!session.m_fileDownload.is_open()) {
            DiagWrite("Could not create the profile file\n");
            session.DiscardDownloadFile();
            return false;
        }
    }
    if (!session.m_fileDownload.is_open()) {
        return false;
    }
    const long nData = static_cast<long>(session.m_abFrame[1]) - static_cast<long>(nDataStart - 2);
    const std::string strData = session.AnswerBytes(nDataStart, nData);
    session.m_fileDownload.write(strData.data(), static_cast<std::streamsize>(strData.size()));
    if (!session.m_fileDownload.good()) {
        DiagWrite("Could not write the profile file\n");
        session.DiscardDownloadFile();
        return false;
    }
    if (bLast) {
        session.m_fileDownload.close();
        const bool bClosed = !session.m_fileDownload.fail();
        session.m_fileDownload.clear();
        session.m_bNewDownloadFile = true;
        if (!bClosed) {
            DiagWrite("Could not write the profile file\n");
            DeleteFileAt(session.m_strDownloadPath);
            session.m_strDownloadPath.clear();
            return false;
        }
        session.m_strDownloadPath.clear();
    }
    return true;
}

} // namespace

bool CTavikSession::SaveChunkOld(const std::string& strName, const std::string& strFolder)
{
    return AppendChunk(*this, strName, strFolder, 5, m_abFrame[3] == 2);
}

bool CTavikSession::SaveChunk(const std::string& strName, const std::string& strFolder)
{
    return AppendChunk(*this, strName, strFolder, 6, m_abFrame[3] == 8);
}

void CTavikSession::CloseDownloadFile()
{
    if (m_fileDownload.is_open()) {
        m_fileDownload.close();
    }
    m_fileDownload.clear();
    m_strDownloadPath.clear();
    m_bNewDownloadFile = true;
}

void CTavikSession::DiscardDownloadFile()
{
    const std::string strPath = m_strDownloadPath;
    CloseDownloadFile();
    if (!strPath.empty()) {
        DeleteFileAt(strPath);
    }
}

int CTavikSession::RemoveProfile(const std::string& strName)
{
    if (strName.size() > kMaxNameInRequest) {
        DiagWrite("Profile name too long\n");
        return 0;
    }
    m_nReadTimeout = static_cast<int>(m_nAnswerLimitMs);
    m_nReqIndex = kOldFileWrite;
    m_abFrame[3] = 0x02;
    std::memcpy(m_abFrame + 4, strName.data(), strName.size());
    m_nDataLen = static_cast<unsigned char>(1 + strName.size());
    BuildRequestOld();
    return SendRequest();
}
