/*
 * Simulates an instrument behind a transport on a thread of its own: it waits for a client, cuts
 * the incoming bytes into frames, logs the pieces and answers the requests. HandlePiece takes a
 * request through PlanFaults, Dispatch, PlanBytes and WriteAnswer, so that faults can silence,
 * replace, delay or damage an answer. Handlers only queue payloads. The mutex guards the log,
 * counters, faults and stores, but is not held while an answer is written, so tests can query the
 * simulator meanwhile. Start launches the thread and Stop joins it.
 */
#include "sim/InstrumentSim.h"

#include <chrono>

namespace {

// Every wait of the simulator's thread lasts at most this long, so Stop is prompt.
constexpr int kSliceMs = 20;
constexpr unsigned char kKeepAliveCmd = 0x11;
const std::vector<unsigned char> kDefaultUnrelated = {0x55, 0x01};

// A negative command or subcommand in the fault matches any request. A request without a
// subcommand carries -1, so a fault that names one passes it by.
bool Matches(const SSimFault& fault, const SSimRequest& request)
{
    return (fault.nCmd < 0 || fault.nCmd == request.nCmd) &&
           (fault.nSub < 0 || fault.nSub == request.nSub);
}

} // namespace

// An unlisted codename is no error: it becomes the model name itself, with model byte 0x43.
SSimConfig SSimConfig::ForFamily(const std::string& strCodename)
{
    SSimConfig config;
    if (strCodename == "Tavik") {
        config.nModelByte = 0x41;
        config.strModelName = "Talvex7-2012";
    } else if (strCodename == "Norrim") {
        config.nModelByte = 0x42;
        config.strModelName = "Norrim";
    } else if (strCodename == "Morlan") {
        config.nModelByte = 0x46;
        config.strModelName = "Kiv97";
    } else if (strCodename == "Quillet") {
        config.nModelByte = 0x45;
        config.strModelName = "Kiv67";
    } else {
        config.nModelByte = 0x43;
        config.strModelName = strCodename;
    }
    return config;
}

CInstrumentSim::CInstrumentSim(CSimTransport& transport) : m_transport(transport)
{
    RegisterQueryHandlers();
    RegisterProfileHandlers();
    RegisterUploadHandlers();
    RegisterTrendHandlers();
}

// The thread uses the members, so it has to be joined before they go; destroying a joinable
// std::thread would also terminate the program.
CInstrumentSim::~CInstrumentSim()
{
    Stop();
}

// Turns a member function into a handler. The result captures this, so it must not be called after
// the simulator is gone.
CInstrumentSim::FnHandler
CInstrumentSim::Member(void (CInstrumentSim::*pfnMember)(const SSimRequest&))
{
    return [this, pfnMember](const SSimRequest& request) { (this->*pfnMember)(request); };
}

// Assigning to the map replaces an earlier handler for the same pair, so a built-in one can be
// overridden. With nSub -1 the handler serves whatever subcommand has no entry of its own.
void CInstrumentSim::SetHandler(unsigned char nCmd, int nSub, FnHandler fnHandler)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_mapHandlers[{nCmd, nSub}] = std::move(fnHandler);
}

void CInstrumentSim::AddFault(const SSimFault& fault)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_vecFaults.push_back(SFaultState{fault, 0, 0});
}

// Returns false while an earlier thread has not been joined; after Stop it can be called again.
bool CInstrumentSim::Start()
{
    if (m_thread.joinable()) {
        return false;
    }
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        for (const SSimFault& fault : m_config.vecFaults) {
            m_vecFaults.push_back(SFaultState{fault, 0, 0});
        }
        // Emptied once taken over, or a restart would add the same faults a second time.
        m_config.vecFaults.clear();
        // The stores start from the configuration once; a restart keeps what changed.
        if (!m_bStarted) {
            m_vecProfiles = m_config.vecProfiles;
            m_vecTrendArchives = m_config.vecTrendArchives;
            m_nNextSession = m_config.nFirstSession;
            m_bStarted = true;
        }
    }
    // While m_nStartMs is 0, NowMs returns the plain clock value, which becomes the origin here. A
    // restart keeps it, so the times in the log run on.
    if (m_nStartMs == 0) {
        m_nStartMs = NowMs();
    }
    // Must be cleared before the thread starts, or after an earlier Stop the new Run would leave
    // its loop at once.
    m_bStop = false;
    m_thread = std::thread([this] { Run(); });
    return true;
}

void CInstrumentSim::Stop()
{
    m_bStop = true;
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

std::uint64_t CInstrumentSim::NowMs() const
{
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(
               std::chrono::duration_cast<std::chrono::milliseconds>(now).count()) -
           m_nStartMs;
}

void CInstrumentSim::Run()
{
    while (!m_bStop) {
        if (!m_transport.WaitForClient(kSliceMs)) {
            continue;
        }
        {
            std::lock_guard<std::recursive_mutex> lock(m_mutex);
            ++m_nClients;
            ResetLinkState();
        }
        m_bClientPresent = true;
        ServeClient();
        // The flag is cleared under the mutex so that WaitForClientGone cannot test it, miss the
        // notification and then sleep on.
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        m_bClientPresent = false;
        m_cvChanged.notify_all();
    }
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    ResetLinkState();
}

// Serves one client until it goes, Stop is called or HandlePiece returns false. Only in the last
// case is the client closed from here.
void CInstrumentSim::ServeClient()
{
    CSimFrameReader& reader = m_reader;
    // Half a frame from the previous client must not be joined to the first bytes of this one.
    reader.Reset();
    unsigned char abBuffer[4096];
    CSimFrameReader::SPiece piece;
    while (!m_bStop) {
        int n = m_transport.Read(abBuffer, sizeof(abBuffer), kSliceMs);
        if (n < 0) {
            break;
        }
        if (n == 0) {
            // The time runs from the last bytes fed, not from the start of the frame, so a slow
            // sender that keeps sending is not cut off.
            if (!reader.HasPartial() || NowMs() - reader.LastFeedMs() < m_config.nStallMs) {
                continue;
            }
            // A stalled frame start: drop it as noise and look at what follows.
            reader.SkipFirstByte(piece);
            std::lock_guard<std::recursive_mutex> lock(m_mutex);
            LogPiece(piece, false);
        } else {
            reader.Feed(abBuffer, static_cast<std::size_t>(n), NowMs());
        }
        // Answers that wait (delay, split) keep reading into the reader meanwhile.
        while (reader.Next(piece)) {
            if (!HandlePiece(piece)) {
                m_transport.CloseClient();
                return;
            }
        }
    }
    // Bytes that still wait for the rest of their frame go into the log instead of being lost.
    if (reader.TakeRest(piece)) {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        LogPiece(piece, false);
    }
}

// The caller must hold the mutex. Command and subcommand are also recorded for a frame with a bad
// checksum; noise and empty frames leave the defaults of the record.
void CInstrumentSim::LogPiece(const CSimFrameReader::SPiece& piece, bool bKeepAlive)
{
    SSimFrameRecord record;
    record.vecRaw = piece.vecBytes;
    record.bFrame = piece.bFrame;
    record.bChecksumOk = piece.bChecksumOk;
    record.bKeepAlive = bKeepAlive;
    if (piece.bFrame && !piece.vecPayload.empty()) {
        record.nCmd = piece.vecPayload[0];
        if (piece.vecPayload.size() > 1) {
            record.nSub = piece.vecPayload[1];
        }
    }
    record.nTimeMs = piece.nTimeMs;
    record.nClient = m_nClients;
    m_vecFrames.push_back(std::move(record));
}

// Returns false when the connection is to be closed. The lock is released around WriteAnswer,
// which may wait for a long time, and is taken again to count the answer.
bool CInstrumentSim::HandlePiece(const CSimFrameReader::SPiece& piece)
{
    SPlan plan;
    std::size_t nRecord = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        bool bKeepAlive = piece.bFrame && piece.bChecksumOk && piece.vecPayload.size() == 1 &&
                          piece.vecPayload[0] == kKeepAliveCmd;
        LogPiece(piece, bKeepAlive);
        nRecord = m_vecFrames.size() - 1;
        // The notification comes before m_nRequests is raised, but a waiter can test its condition
        // only once this lock is released, and by then the count is up.
        m_cvChanged.notify_all();
        // Noise, damaged frames, empty frames and the keep-alive get no answer.
        if (!piece.bFrame || !piece.bChecksumOk || piece.vecPayload.empty() || bKeepAlive) {
            return true;
        }
        ++m_nRequests;
        SSimRequest request;
        request.nCmd = piece.vecPayload[0];
        request.nSub = piece.vecPayload.size() > 1 ? piece.vecPayload[1] : -1;
        request.vecPayload = piece.vecPayload;

        plan = PlanFaults(request);
        // The request is already logged and counted, so WaitForRequests sees it although no answer
        // follows.
        if (plan.bDrop) {
            return false;
        }
        // With a silenced or replaced answer the handler does not run at all, so the request has
        // no effect on the stores.
        if (!plan.bSilence && !plan.bReplaced) {
            m_vecPending.clear();
            Dispatch(request);
            plan.vecAnswers.swap(m_vecPending);
        }
    }
    if (plan.bSilence) {
        return true;
    }
    std::vector<unsigned char> vecBytes = PlanBytes(plan);
    {
        // Keeps the whole planned answer, even if WriteAnswer then sends only half of it.
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        m_vecFrames[nRecord].vecAnswer = vecBytes;
    }
    // A write that fails (the peer went) is noticed by the next read.
    if (!WriteAnswer(plan, vecBytes)) {
        return false;
    }
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!vecBytes.empty()) {
        ++m_nAnswered;
    }
    // With a limit of 2, the first answer gives 1 < 2 and the link stays; the second gives 2 < 2
    // and it is closed. A negative limit never closes it.
    return m_config.nDropAfterAnswers < 0 || m_nAnswered < m_config.nDropAfterAnswers;
}

// Looks at all faults, so several can act on one request: delays add up, and a later Nak,
// ErrorCode or Replace overwrites the answers set by an earlier one. The counters change here, so
// the caller must hold the mutex.
CInstrumentSim::SPlan CInstrumentSim::PlanFaults(const SSimRequest& request)
{
    SPlan plan;
    plan.bSplit = m_config.bSplitAnswers;
    for (SFaultState& state : m_vecFaults) {
        if (!Matches(state.fault, request)) {
            continue;
        }
        ++state.nSeen;
        // With nSkip 1 and nTimes 2 the first matching request passes, the second and third are
        // hit, and from the fourth on nApplied has reached 2. A negative nTimes never runs out.
        if (state.nSeen <= state.fault.nSkip ||
            (state.fault.nTimes >= 0 && state.nApplied >= state.fault.nTimes)) {
            continue;
        }
        ++state.nApplied;
        const SSimFault& fault = state.fault;
        switch (fault.eFault) {
        case ESimFault::Silence:
            plan.bSilence = true;
            break;
        case ESimFault::BadChecksum:
            plan.bBadChecksum = true;
            break;
        case ESimFault::UnrelatedFirst:
            plan.vecUnrelated = fault.vecBytes.empty() ? kDefaultUnrelated : fault.vecBytes;
            break;
        case ESimFault::SplitBytes:
            plan.bSplit = true;
            break;
        case ESimFault::Nak:
            plan.bReplaced = true;
            plan.vecAnswers = {{0x02, fault.nCode}};
            break;
        case ESimFault::ErrorCode:
            plan.bReplaced = true;
            plan.vecAnswers = {{request.nCmd, 0x0B, fault.nCode}};
            break;
        case ESimFault::Replace:
            plan.bReplaced = true;
            plan.vecAnswers = {fault.vecBytes};
            break;
        case ESimFault::RawBytes:
            plan.bReplaced = true;
            plan.bRaw = true;
            plan.vecRaw = fault.vecBytes;
            break;
        case ESimFault::Delay:
            plan.nDelayMs += fault.nDelayMs;
            break;
        case ESimFault::Drop:
            plan.bDrop = true;
            break;
        case ESimFault::DropMidAnswer:
            plan.bDropMid = true;
            break;
        }
    }
    return plan;
}

// A handler for the exact pair wins over the one registered with -1. A command that has neither,
// or that needs a higher protocol revision than the configured one, is answered with a NAK.
void CInstrumentSim::Dispatch(const SSimRequest& request)
{
    auto it = m_mapHandlers.find({request.nCmd, request.nSub});
    if (it == m_mapHandlers.end()) {
        it = m_mapHandlers.find({request.nCmd, -1});
    }
    auto itRev = m_mapMinRevision.find(request.nCmd);
    if (it == m_mapHandlers.end() ||
        (itRev != m_mapMinRevision.end() && m_config.wProtocolRev < itRev->second)) {
        AnswerNak(kSimCodeUnknownCommand);
        return;
    }
    it->second(request);
}

// Puts the bytes in sending order: the unrelated frame, the raw bytes as they are, then each
// answer in a frame of its own.
std::vector<unsigned char> CInstrumentSim::PlanBytes(const SPlan& plan)
{
    std::vector<unsigned char> vecBytes;
    if (!plan.vecUnrelated.empty()) {
        vecBytes = SimBuildFrame(plan.vecUnrelated);
    }
    if (plan.bRaw) {
        vecBytes.insert(vecBytes.end(), plan.vecRaw.begin(), plan.vecRaw.end());
    }
    for (std::size_t i = 0; i < plan.vecAnswers.size(); ++i) {
        std::vector<unsigned char> vecFrame = SimBuildFrame(plan.vecAnswers[i]);
        // The checksum is the last byte but one of the frame. Adding 1 always makes it wrong, as
        // 0xFF wraps to 0x00. Only the first answer is damaged.
        if (plan.bBadChecksum && i == 0) {
            unsigned char& nSum = vecFrame[vecFrame.size() - 2];
            nSum = static_cast<unsigned char>(nSum + 1);
        }
        vecBytes.insert(vecBytes.end(), vecFrame.begin(), vecFrame.end());
    }
    return vecBytes;
}

// Returns false only for a drop in mid-answer. A lost peer or a stop during the waits gives true,
// and the loop in ServeClient then finds out by itself.
bool CInstrumentSim::WriteAnswer(const SPlan& plan, const std::vector<unsigned char>& vecBytes)
{
    if (plan.nDelayMs > 0 && !ListenWhileWaiting(plan.nDelayMs)) {
        return true;
    }
    std::size_t nLength = vecBytes.size();
    // The division rounds down: of 7 bytes 3 are sent.
    if (plan.bDropMid) {
        nLength /= 2;
    }
    if (plan.bSplit) {
        for (std::size_t i = 0; i < nLength; ++i) {
            if (!m_transport.Write(&vecBytes[i], 1)) {
                return true;
            }
            // The pause falls only between two bytes; none follows the last one.
            if (i + 1 < nLength && !ListenWhileWaiting(m_config.nSplitPauseMs)) {
                return true;
            }
        }
    } else if (nLength > 0) {
        m_transport.Write(vecBytes.data(), nLength);
    }
    return !plan.bDropMid;
}

// Keeps reading during a wait, so that bytes are fed with the time they arrive. They are only
// collected here: ServeClient handles them after the current answer, which keeps answers in the
// order of the requests. Returns false if the peer went or Stop was called.
bool CInstrumentSim::ListenWhileWaiting(unsigned nMs)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(nMs);
    unsigned char abBuffer[4096];
    while (!m_bStop) {
        auto nLeft =
            std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now()).count();
        if (nLeft <= 0) {
            return true;
        }
        // Rounded up to whole milliseconds: 300 microseconds give 1, where plain division would
        // give a wait of 0 and a busy loop.
        int nWaitMs = static_cast<int>((nLeft + 999) / 1000);
        int n =
            m_transport.Read(abBuffer, sizeof(abBuffer), nWaitMs < kSliceMs ? nWaitMs : kSliceMs);
        if (n < 0) {
            return false;
        }
        if (n > 0) {
            m_reader.Feed(abBuffer, static_cast<std::size_t>(n), NowMs());
        }
    }
    return false;
}

// Only queues the payload. HandlePiece takes the queue once the handler has returned, so a handler
// may call this several times and the frames go out in that order.
void CInstrumentSim::Answer(const std::vector<unsigned char>& vecPayload)
{
    m_vecPending.push_back(vecPayload);
}

void CInstrumentSim::AnswerAck(unsigned char nCmd)
{
    Answer({0x01, nCmd});
}

void CInstrumentSim::AnswerNak(unsigned char nCode)
{
    Answer({0x02, nCode});
}

void CInstrumentSim::AnswerError(unsigned char nCmd, unsigned char nCode)
{
    Answer({nCmd, 0x0B, nCode});
}

// Called with the mutex held, for each new client and at the end of Run. Open uploads are finished
// before their flags are cleared; the log and the counters stay.
void CInstrumentSim::ResetLinkState()
{
    if (m_bOldUploadOpen) {
        FinishUpload(m_oldUpload, false);
    }
    if (m_bNewUploadOpen) {
        FinishUpload(m_newUpload, false);
    }
    m_bOldUploadOpen = false;
    m_bNewUploadOpen = false;
    m_bOldFileOpen = false;
    m_vecOldFile.clear();
    m_nOldTrendIndex = 0;
    m_eTransfer = ETransfer::None;
    m_bListed = false;
    m_vecListedFile.clear();
    m_nListIndex = 0;
}

std::vector<SSimFrameRecord> CInstrumentSim::Frames() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_vecFrames;
}

// Filters the log down to intact frames with a command that are not keep-alives. Requests that a
// fault silenced or dropped are included.
std::vector<SSimFrameRecord> CInstrumentSim::Requests() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    std::vector<SSimFrameRecord> vec;
    for (const SSimFrameRecord& record : m_vecFrames) {
        if (record.bFrame && record.bChecksumOk && !record.bKeepAlive && record.nCmd >= 0) {
            vec.push_back(record);
        }
    }
    return vec;
}

std::size_t CInstrumentSim::KeepAliveCount() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    std::size_t n = 0;
    for (const SSimFrameRecord& record : m_vecFrames) {
        n += record.bKeepAlive ? 1 : 0;
    }
    return n;
}

std::vector<unsigned char> CInstrumentSim::UnframedBytes() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    std::vector<unsigned char> vec;
    for (const SSimFrameRecord& record : m_vecFrames) {
        if (!record.bFrame) {
            vec.insert(vec.end(), record.vecRaw.begin(), record.vecRaw.end());
        }
    }
    return vec;
}

std::vector<SSimUpload> CInstrumentSim::Uploads() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_vecUploads;
}

SimFileList CInstrumentSim::ProfileFiles() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_vecProfiles;
}

std::vector<std::string> CInstrumentSim::RemovedProfiles() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_vecRemoved;
}

int CInstrumentSim::ClientCount() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_nClients;
}

// The count covers earlier requests too, so one already reached returns at once. The wait gives up
// only one level of the recursive mutex, so the caller must not hold it already.
bool CInstrumentSim::WaitForRequests(std::size_t nCount, int nTimeoutMs) const
{
    std::unique_lock<std::recursive_mutex> lock(m_mutex);
    return m_cvChanged.wait_for(lock, std::chrono::milliseconds(nTimeoutMs),
                                [&] { return m_nRequests >= nCount; });
}

// Only tests that no client is present now, not that one has been there, so call it once the
// client is known to be connected.
bool CInstrumentSim::WaitForClientGone(int nTimeoutMs) const
{
    std::unique_lock<std::recursive_mutex> lock(m_mutex);
    return m_cvChanged.wait_for(lock, std::chrono::milliseconds(nTimeoutMs),
                                [&] { return !m_bClientPresent.load(); });
}

// The condition locks the mutex again through UnframedBytes while the wait holds it; this works
// only because the mutex is recursive.
bool CInstrumentSim::WaitForUnframed(std::size_t nCount, int nTimeoutMs) const
{
    std::unique_lock<std::recursive_mutex> lock(m_mutex);
    return m_cvChanged.wait_for(lock, std::chrono::milliseconds(nTimeoutMs),
                                [&] { return UnframedBytes().size() >= nCount; });
}
