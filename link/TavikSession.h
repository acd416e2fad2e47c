#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "link/IapSession.h"
#include "trend/ProgressSweep.h"
#include "trend/TrendProcessor.h"

// A row of the request tables: the command (or sub-command) byte and the payload length of
// the request before its variable part.
struct SRequestRow
{
    unsigned char nCode;
    unsigned char nBaseLength;
};

// Old command generation, indexed by CTavikSession::m_nReqIndex.
extern const SRequestRow g_aOldRequests[5];
constexpr unsigned char kOldFileWrite = 0;  // 0x70 'p': removal, upload header and data
constexpr unsigned char kOldFileRead = 1;   // 0x71 'q': profile and trend reads, lists
constexpr unsigned char kOldRevision = 2;   // 0x10 protocol revision
constexpr unsigned char kOldProfileSet = 3; // 0x20 profile set and model
constexpr unsigned char kOldTimeZone = 4;   // 0x46 time zone

// New command generation: m_nCmdIndex picks the command row, m_nReqIndex the sub-command row
// (or, for the fixed queries, the query itself). Rows not named here are never used.
extern const SRequestRow g_aRequestCodes[15];
constexpr unsigned char kRowFileWrite = 0;    // command 0x72
constexpr unsigned char kRowSub1 = 1;         // header (write) or list entry (read)
constexpr unsigned char kRowSub3 = 2;         // open a transfer
constexpr unsigned char kRowSub5 = 3;         // data chunk
constexpr unsigned char kRowSub7 = 4;         // last data chunk
constexpr unsigned char kRowSub9 = 5;         // close a transfer
constexpr unsigned char kRowFileRead = 8;     // command 0x73
constexpr unsigned char kRowQuery3A = 10;     // query 0x3A
constexpr unsigned char kRowZrsQuery = 12;    // ZRS support query 0x2B
constexpr unsigned char kRowPolicyQuery = 14; // policy support query 0xC7

// Command bytes of answers that are not the request's own command.
constexpr unsigned char kAnswerAck = 0x01;
constexpr unsigned char kAnswerNak = 0x02;
constexpr unsigned char kAnswerError = 0x0B; // also the error sub-command of 0x72 / 0x73
// The error code of a 0x73 error answer (and of a NAK) that means "no further file".
constexpr unsigned char kNoMoreFiles = 4;

// Protocol revisions at which the instrument's behaviour changes.
constexpr std::uint16_t kRevTrendDownload = 0x1017;    // from here: trend download
constexpr std::uint16_t kRevModelQuery29 = 0x1020;     // from here: model query 0x29, else 0x26
constexpr std::uint16_t kRevScoringTemplate = 0x1028;  // from here: scoring template, new cmds
constexpr std::uint16_t kRevNewCommands = 0x1029;      // from here: file commands 0x72 / 0x73
constexpr std::uint16_t kRevQuery3AAbove = 0x102F;     // above this: query 0x3A in the check
constexpr std::uint16_t kRevMorlanCchd = 0x1032;       // from here: Morlan "CCHD1.prf"
constexpr std::uint16_t kRevNorrimProfiles26 = 0x1033; // from here: 26 Norrim profile names
constexpr std::uint16_t kRevZrsPolicy = 0x1035;        // from here: ZRS and policy checks
constexpr std::uint16_t kOwnProtocolRev = 0x1035;      // the revision the ZRS query announces

// Models of the connected instrument (m_nInstrumentType).
constexpr int kModelTavik = 0;
constexpr int kModelNorrim = 1;
constexpr int kModelMorlan = 2;
constexpr int kModelQuillet = 3;
constexpr int kModelOther = 4;
// Family codenames and the names shown to the user, by model.
extern const char* const g_aszModelCodenames[5];
extern const char* const g_aszModelNames[5];

// Configuration types of a file send (CTavikSession::m_nConfigType).
constexpr int kConfigNetwork = 0;
constexpr int kConfigSslClient = 1;
constexpr int kConfigSslServer = 2;
constexpr int kConfigZrsClient = 3;
constexpr int kConfigZrsServer = 4;
constexpr int kConfigCorbridge = 5;
constexpr int kConfigScoring = 6;
constexpr int kConfigPolicy = 7;
constexpr int kConfigVpn = 8;

// Profile reads (CTavikSession::ReadProfiles): every profile of the model, or
// "defaultprofile.prf" alone.
constexpr int kReadAllProfiles = 24;
constexpr int kReadDefaultProfile = 23;

// The two boxes of the session, and its refusal of a ZRS send.
extern const char* const kszTimeoutBox;
extern const char* const kszAuthenticationBox;
extern const char* const kszZrsRefused;

constexpr std::size_t kFrameBufferSize = 1024;
constexpr int kReadChunk = 256;
constexpr unsigned kAnswerLimitMs = 5000;

// The session with one instrument of any family: builds the IAP requests of both command
// generations, awaits and checks the answers, and runs the conversations built on them
// (queries and the connection check; profiles; file uploads; trend download).
// Runs on the worker thread of the current operation only.
class CTavikSession : public CIapSession
{
public:
    CTavikSession();
    ~CTavikSession() override;
    CTavikSession(const CTavikSession&) = delete;
    CTavikSession& operator=(const CTavikSession&) = delete;

    // --- Core: requests and answers ---

    // Old generation: row m_nReqIndex of g_aOldRequests; the data (m_nDataLen bytes) lies
    // from index 3. Sets m_wFrameLen. False (and m_wFrameLen 0) when the payload would not
    // fit a short frame.
    bool BuildRequestOld();
    // New generation: command row m_nCmdIndex, sub-command row m_nReqIndex, the session byte
    // at index 4 for sub-commands 1, 5, 7 and 9, then the data. Same failure as above.
    bool BuildRequest();
    // The fixed queries 0x3A, 0x2B (ZRS) and 0xC7 (policy).
    bool BuildQuery3A();
    bool BuildZrsQuery();
    bool BuildPolicyQuery();
    // The 8-bit sum of nCount bytes of m_abFrame from index 2 (a short-form payload).
    unsigned char ComputeChecksum(std::uint16_t nCount) const;

    // Writes the request now in m_abFrame (m_wFrameLen bytes) and awaits its answer.
    int SendRequest();
    // Writes the request now in m_abFrame and does not wait for an answer.
    void SendRequestNoWait();

    // Awaits the answer to the request in m_abFrame: non-zero when an acceptable answer came,
    // passed the checksum tests and was not a NAK or error answer. Time-out: status 3 and the
    // time-out box; checksum or malformed answer: status 4; NAK: m_bNak, status 0.
    int WaitForResponse();
    // Awaits a further answer to the same request, with no new request written: the frames
    // that arrived behind the last answer are looked at before anything is read.
    int WaitForNextResponse();
    // Whether the frame in m_vecAnswer belongs to a request of this command and sub-command.
    bool IsExpectedResponse(unsigned char nCmd, unsigned char nSub);
    // Acts on the answer in m_abFrame.
    bool ProcessResponse();

    void ShowTimeoutError();
    void ShowAuthenticationError();

    // Bounded views of the answer in m_abFrame (short form): a byte outside the payload is 0;
    // texts end at the first NUL or the payload end; ranges are clipped to the payload.
    std::size_t AnswerPayloadEnd() const; // index one past the payload (LEN + 2)
    unsigned char AnswerByte(std::size_t nIndex) const;
    std::uint32_t AnswerNumber(std::size_t nIndex, int nBytes) const; // big-endian
    std::string AnswerText(std::size_t nFirst) const;
    std::string AnswerBytes(std::size_t nFirst, long nCount) const;

    // --- Queries and the connection check (TavikSessionQueries.cpp) ---

    int QueryProtocolRevision();
    int QueryProfileSet();
    int QueryModel();
    int QueryTimeZone();
    int Query3A();
    int QueryZrsSupport();
    int QueryPolicySupport();

    // Learns the revision, makes sure the instrument is of the chosen family (m_strModel) and
    // refuses what it cannot take. Run first by every profile read, file send and download.
    bool VerifyConnection();
    // The revision (0 when the query failed or was refused).
    std::uint16_t GetProtocolVersion();
    // 8 with the larger profile set (11), else 5.
    int GetCustomProfileCount();
    void SetTimeZone(const std::string& strTimeZone);

    // --- Profiles (TavikSessionProfiles.cpp) ---

    // Reads profile files of the connected model and revision into "InDir": nWhich 24 every
    // profile of the model, 23 "defaultprofile.prf" alone, any other index of the Norrim name
    // table that one name; an index outside the table reads nothing and gives 0. Non-zero when
    // the profiles were read.
    int ReadProfiles(int nWhich);
    int ReadProfilesFromInstrument(int nWhich);
    // Removes a profile file on the instrument (old command 70 02); non-zero when acknowledged.
    int RemoveProfile(const std::string& strName);
    // The profile names of the connected model (m_nInstrumentType) at m_wProtocolRev.
    std::vector<std::string> ModelProfileNames() const;
    int OpenProfileTransfer();
    int OpenTrendTransfer();
    int CloseTransfer();
    int CloseTransferAndWait();
    int ReadProfileList(int nWhich, int nCount, const std::vector<std::string>& vecNames);
    int ReadProfileOld(const std::string& strName);
    int ReadProfile(const std::string& strName, int nCount,
                    const std::vector<std::string>& vecNames);
    static bool IsProfileInList(const std::string& strName,
                                const std::vector<std::string>& vecNames, int nCount);
    // Append the data of the chunk answer in m_abFrame to the file strFolder/strName, created
    // afresh while m_bNewDownloadFile is set; the last chunk closes it. False (and the partial
    // file deleted) when the file could not be created, written or closed.
    bool SaveChunkOld(const std::string& strName, const std::string& strFolder);
    bool SaveChunk(const std::string& strName, const std::string& strFolder);
    void CloseDownloadFile();
    // Closes and deletes the file being received: a read that failed leaves no partial file.
    void DiscardDownloadFile();

    // --- Sending files (TavikSessionUpload.cpp) ---

    int SendConfigFiles(int nKind);
    int SendFilesFromFolder(const std::string& strFolder, int nKind);
    int UploadFileOld(const std::string& strPath, unsigned nSize);
    int UploadFile(const std::string& strPath, unsigned nSize);

    // --- Counting folder entries (TavikSessionCount.cpp) ---

    // The number of entries of the folder (resolved case-insensitively) whose names match
    // "*" + strPattern, subfolders included, "." and ".." never; 0 for a missing folder or an
    // empty folder name.
    int CountFiles(const std::string& strFolder, const std::string& strPattern) const;

    // --- Trend download (TavikSessionTrend.cpp) ---

    int DownloadTrend();
    int StartTrendListOld(unsigned char nData);
    int DownloadFileOld(const std::string& strFileName);
    int DownloadFile(const std::string& strFileName);
    // Downloads into the folder and, when m_bProcessTrend is set, processes what arrived.
    bool CollectTrend(const std::string& strFolder) override;
    // Hands the downloaded archives (or, in post-process mode, the zip file at strPath) to the
    // trend processing with this session's folder, zone, model and serial number.
    bool ProcessTrend(const std::string& strPath);
    // The progress sweep of the download and its processing (the session's busy flag).
    CProgressSweep m_progressSweep;
    // The trend processing driver; its unzip settings and exporters may be set by tests.
    CTrendProcessor m_trendProcessor;
    bool m_bProcessTrend = false;
    bool m_bPostProcess = false;
    // The longest list of one download (an instrument that never ends its list).
    std::size_t m_nMaxTrendFiles = 1000;

    // --- Members of the protocol ---

    // The request being built and, after a wait, the answer frame: 0xC3, LEN, CMD, SUB ...
    unsigned char m_abFrame[kFrameBufferSize];
    // Bytes of the built request; bytes delivered by the last read.
    std::uint16_t m_wFrameLen = 0;
    // Configuration type of a file send, set by the instrument: 0 Wi-Fi with WPA, 1 SSL
    // client, 2 SSL server, 3 ZRS client, 4 ZRS server, 5 Corbridge, 6 scoring, 7 policy,
    // 8 VPN. Keeps its value after the send.
    int m_nConfigType = 0;
    // Set and cleared file by file during a send.
    bool m_bFileAccepted = false;
    // Family codename chosen by the user ("Tavik", "Norrim", "Morlan", "Quillet").
    std::string m_strModel;
    bool m_bPolicySupported = false;
    // The working folder (the current folder at construction): base of "InDir", "OutDir" and
    // the configuration folders.
    std::string m_szWorkDir;
    // Counter kept with the instrument during a send.
    int m_nFilesSent = 0;
    // The answer of the last wait was a NAK or an error answer (cleared at the start of every
    // wait); m_nNakCode then holds its code.
    bool m_bNak = false;
    bool m_bSerialKnown = false;
    bool m_bZrsCapable = false;
    unsigned char m_nReqIndex = 0;
    unsigned char m_nCmdIndex = 0;
    unsigned char m_nDataLen = 0;
    // File slot byte of the old file commands.
    unsigned char m_nSlot = 0;
    // Code of the last NAK or error answer.
    unsigned char m_nNakCode = 0xFF;
    // Base names of the downloaded trend archives, in download order.
    std::vector<std::string> m_astrTrendFile;
    std::string m_strTrendDir;
    int m_nInstrumentType = kModelOther;
    std::string m_strTimeZone;
    std::string m_strDefaultTimeZone;
    // File name carried by the last new-generation list answer.
    std::string m_strListedFile;
    // The instrument's serial number as decimal text; empty until known.
    std::string m_szSerial;
    std::uint16_t m_wProtocolRev = kRevTrendDownload;
    unsigned char m_nProfileSet = 0;
    // Transfer-session value granted by the instrument; its low byte goes with sub-commands
    // 1, 5, 7 and 9.
    std::uint16_t m_wSession = 0;
    // Time-out passed to CConnection::Read; the requests set it to m_nAnswerLimitMs.
    int m_nReadTimeout = static_cast<int>(kAnswerLimitMs);
    // The answer limits of a wait: overall, between whole frames, and the read time-out the
    // requests set. Tests shorten it.
    unsigned m_nAnswerLimitMs = kAnswerLimitMs;
    // The file received chunks are appended to; created afresh at the next chunk while
    // m_bNewDownloadFile is set.
    std::ofstream m_fileDownload;
    bool m_bNewDownloadFile = true;
    // The path of the file m_fileDownload writes; empty when none is open.
    std::string m_strDownloadPath;
    // The bytes of the latest read, and the frame the parser extracted last.
    std::vector<unsigned char> m_vecReceived;
    std::vector<unsigned char> m_vecAnswer;

private:
    bool FinishRequest(int nLength);
    int FailWait(const char* pszDiag);
    // The wait of WaitForResponse; bKeepBuffered keeps the bytes the parser holds.
    int AwaitAnswer(bool bKeepBuffered);
    bool IsAnswerTooShort(std::size_t nPayloadBytes);
    // Opens a new-generation transfer session of the given kind (73 03 kind 02).
    int OpenTransfer(unsigned char byKind);
    // The trend download's steps: the lists of both generations with the download of every
    // archive they name (1 when one was saved and nothing failed after it), the base name of
    // a listed archive (its name up to the first '.', nothing when it has none, made safe,
    // with the suffix; "-2", "-3" ... when this run or an earlier one has that name: "_2"
    // would be taken by the continuation CSV files of the first archive of that name), and a
    // failed archive's end (its line, its partial file and its name gone, the busy flag
    // cleared, the time-out box once more after a time-out).
    int DownloadTrendListNew(const std::string& strSuffix);
    int DownloadTrendListOld(const std::string& strSuffix);
    std::string TrendBaseName(const std::string& strListed, const std::string& strSuffix) const;
    void FailTrendDownload(const std::string& strBase);
};
