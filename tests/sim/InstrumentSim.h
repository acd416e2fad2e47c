#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "sim/SimConfig.h"
#include "sim/SimFrameReader.h"
#include "sim/SimRecords.h"
#include "sim/SimTransport.h"

// A simulated instrument: serves one transport on its own thread, cuts the received bytes into
// IAP frames with its own reader, and answers every request as an instrument does: the queries
// (revision, profile set, model and serial number, time zone, 0x3A, ZRS, policy), the profile
// store (old and new reads, removal), file uploads in 128-byte chunks and the trend archives.
// It never answers the keep-alive and ignores bytes outside frames (the raw serial mode
// commands). Everything received is logged; faults are injected as configured.
//
// Use: build with a transport (not owned; it must outlive the simulator), set Config(), Start,
// run the program under test, Stop (joins the thread), then read the logs. The getters lock
// and may be used while running.
//
// Requests are dispatched through a table of handlers by command and sub-command. To teach the
// simulator a new conversation, add a Register...Handlers member in a file of its own
// (InstrumentSim<Topic>.cpp) and call it from the constructor, or call SetHandler from a test.
class CInstrumentSim
{
public:
    using FnHandler = std::function<void(const SSimRequest&)>;

    explicit CInstrumentSim(CSimTransport& transport);
    ~CInstrumentSim();
    CInstrumentSim(const CInstrumentSim&) = delete;
    CInstrumentSim& operator=(const CInstrumentSim&) = delete;

    // Configuration: change only before Start.
    SSimConfig& Config() { return m_config; }

    // Starts the thread; false when it runs already. A second Start after Stop goes on with
    // the stores and logs as they are.
    bool Start();
    // Stops and joins the thread (within about one read slice); safe when not running.
    void Stop();
    bool IsRunning() const { return m_thread.joinable(); }

    // The handler for a command and sub-command (nSub -1: every sub-command without a handler
    // of its own). Handlers run on the simulator's thread with the state locked; they answer
    // with the Answer... calls below. Set before Start.
    void SetHandler(unsigned char nCmd, int nSub, FnHandler fnHandler);
    // Adds a fault while running (or before).
    void AddFault(const SSimFault& fault);

    // For handlers: queue an answer to the request being handled.
    void Answer(const std::vector<unsigned char>& vecPayload);
    void AnswerAck(unsigned char nCmd);                        // 01 cmd
    void AnswerNak(unsigned char nCode);                       // 02 code
    void AnswerError(unsigned char nCmd, unsigned char nCode); // cmd 0B code

    // What was received, in order: frames (also keep-alives and bad ones) and unframed runs.
    std::vector<SSimFrameRecord> Frames() const;
    // The request frames only: checksum good, keep-alives left out.
    std::vector<SSimFrameRecord> Requests() const;
    std::size_t KeepAliveCount() const;
    // Every byte received outside frames, joined.
    std::vector<unsigned char> UnframedBytes() const;
    // The files sent to the instrument, complete or not, in order.
    std::vector<SSimUpload> Uploads() const;
    // The stored profile files now (after removals and uploads) and the names removed.
    SimFileList ProfileFiles() const;
    std::vector<std::string> RemovedProfiles() const;
    // Number of clients served so far (connections accepted / serial opens seen).
    int ClientCount() const;
    // Waits until at least nCount request frames were received; false on time-out.
    bool WaitForRequests(std::size_t nCount, int nTimeoutMs) const;
    // Waits until the current client has gone (or nTimeoutMs passed).
    bool WaitForClientGone(int nTimeoutMs) const;
    // Waits until at least nCount bytes were received outside frames; false on time-out.
    bool WaitForUnframed(std::size_t nCount, int nTimeoutMs) const;

private:
    // An answer being prepared, with the faults that apply to it.
    struct SPlan
    {
        bool bSilence = false;
        bool bBadChecksum = false;
        bool bSplit = false;
        bool bDrop = false;
        bool bDropMid = false;
        bool bReplaced = false; // the handler is not run
        unsigned nDelayMs = 0;
        std::vector<unsigned char> vecUnrelated; // payload of a frame sent first
        std::vector<unsigned char> vecRaw;       // raw bytes instead of the answer
        bool bRaw = false;
        std::vector<std::vector<unsigned char>> vecAnswers;
    };
    struct SFaultState
    {
        SSimFault fault;
        int nSeen = 0;
        int nApplied = 0;
    };
    // A transfer session of the new commands.
    enum class ETransfer
    {
        None,
        ProfileRead,
        TrendRead,
        Upload,
    };

    void Run();
    void ServeClient();
    // Logs and answers one piece; false when the link is to be dropped.
    bool HandlePiece(const CSimFrameReader::SPiece& piece);
    void LogPiece(const CSimFrameReader::SPiece& piece, bool bKeepAlive);
    SPlan PlanFaults(const SSimRequest& request);
    void Dispatch(const SSimRequest& request);
    // The bytes of the answers with the faults that change bytes applied.
    static std::vector<unsigned char> PlanBytes(const SPlan& plan);
    // Writes them with the faults of timing applied; false when the link is to be dropped.
    bool WriteAnswer(const SPlan& plan, const std::vector<unsigned char>& vecBytes);
    // Waits nMs while the input goes on being read (and timed) into m_reader; false when
    // stopped or the link went.
    bool ListenWhileWaiting(unsigned nMs);
    // Forgets the transfer state of the last client.
    void ResetLinkState();
    std::uint64_t NowMs() const;

    // A handler that calls a member of this simulator.
    FnHandler Member(void (CInstrumentSim::*pfnMember)(const SSimRequest&));
    void RegisterQueryHandlers();
    void RegisterProfileHandlers();
    void RegisterUploadHandlers();
    void RegisterTrendHandlers();

    // Queries.
    void OnRevision(const SSimRequest& request);
    void OnModelQuery(const SSimRequest& request);
    void OnTimeZone(const SSimRequest& request);
    void OnQuery3A(const SSimRequest& request);
    void OnZrsQuery(const SSimRequest& request);
    void OnPolicyQuery(const SSimRequest& request);
    // Profiles and the new read transfers.
    void OnOldOpenFile(const SSimRequest& request);
    void OnOldReadChunk(const SSimRequest& request);
    void OnRemoveProfile(const SSimRequest& request);
    void OnNewOpenRead(const SSimRequest& request);
    void OnNewListEntry(const SSimRequest& request);
    void OnNewReadChunk(const SSimRequest& request);
    void OnNewCloseRead(const SSimRequest& request);
    // Whether the request names the open read transfer; answers the error when not.
    bool CheckReadSession(const SSimRequest& request);
    // Uploads.
    void OnOldUploadHeader(const SSimRequest& request);
    void OnOldUploadChunk(const SSimRequest& request);
    void OnNewOpenUpload(const SSimRequest& request);
    void OnNewUploadHeader(const SSimRequest& request);
    void OnNewUploadChunk(const SSimRequest& request);
    void OnNewCloseUpload(const SSimRequest& request);
    // Places a chunk into an upload; bLast finishes it.
    // Places a chunk into an upload; false when the offset lies beyond the declared size.
    static bool AddUploadChunk(SSimUpload& upload, std::uint32_t nOffset,
                               const std::vector<unsigned char>& vecPayload,
                               std::size_t nDataStart);
    // Files an upload in the log (and a complete profile in the store).
    void FinishUpload(SSimUpload& upload, bool bLastChunk);
    // Whether the request names the open upload transfer; answers the error when not.
    bool CheckUploadSession(const SSimRequest& request);
    // Trend archives.
    void OnOldTrendListStart(const SSimRequest& request);
    void OnOldTrendListEntry(const SSimRequest& request);

    // A chunk answer of a file being read: up to 128 bytes from nOffset; false when the offset
    // lies beyond the file.
    static bool TakeChunk(const std::vector<unsigned char>& vecFile, std::uint32_t nOffset,
                          std::vector<unsigned char>& vecChunk, bool& bLast);

    CSimTransport& m_transport;
    SSimConfig m_config;
    std::map<std::pair<int, int>, FnHandler> m_mapHandlers;
    // Commands an instrument knows only from a protocol revision on; NAKed as unknown below.
    std::map<int, std::uint16_t> m_mapMinRevision;

    std::thread m_thread;
    std::atomic<bool> m_bStop{false};
    // The frame reader of the current client; the simulator's thread only.
    CSimFrameReader m_reader;
    std::atomic<bool> m_bClientPresent{false};
    std::uint64_t m_nStartMs = 0;
    bool m_bStarted = false;

    // Everything below is guarded by m_mutex.
    mutable std::recursive_mutex m_mutex;
    mutable std::condition_variable_any m_cvChanged;
    std::vector<SFaultState> m_vecFaults;
    std::vector<std::vector<unsigned char>> m_vecPending; // answers of the request in hand
    std::vector<SSimFrameRecord> m_vecFrames;
    std::size_t m_nRequests = 0;
    int m_nAnswered = 0;
    int m_nClients = 0;
    SimFileList m_vecProfiles;
    SimFileList m_vecTrendArchives;
    std::vector<std::string> m_vecRemoved;
    std::vector<SSimUpload> m_vecUploads;

    // Old file commands: the file opened for reading, the trend list position, the upload.
    bool m_bOldFileOpen = false;
    std::vector<unsigned char> m_vecOldFile;
    std::size_t m_nOldTrendIndex = 0;
    bool m_bOldUploadOpen = false;
    SSimUpload m_oldUpload;

    // New file commands: the transfer session and what it has listed or is receiving.
    ETransfer m_eTransfer = ETransfer::None;
    unsigned char m_nSession = 0;
    unsigned char m_nNextSession = 0;
    std::size_t m_nListIndex = 0;
    bool m_bListed = false;
    std::vector<unsigned char> m_vecListedFile;
    int m_nUploadClass = -1;
    int m_nUploadSubclass = -1;
    bool m_bNewUploadOpen = false;
    SSimUpload m_newUpload;
};
