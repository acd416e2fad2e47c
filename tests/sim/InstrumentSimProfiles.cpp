#include "sim/InstrumentSim.h"

#include <algorithm>

#include "sim/SimBytes.h"

// The profile store: reads with the old commands (0x71) and the new ones (0x73, also used for
// the trend archives), and removal (0x70 02).

namespace {

constexpr std::size_t kChunkBytes = 128;

SimFileList::iterator FindFile(SimFileList& vecFiles, const std::string& strName)
{
    return std::find_if(vecFiles.begin(), vecFiles.end(),
                        [&](const SimFileList::value_type& file) { return file.first == strName; });
}

} // namespace

void CInstrumentSim::RegisterProfileHandlers()
{
    m_mapHandlers[{0x71, 0x00}] = Member(&CInstrumentSim::OnOldOpenFile);
    m_mapHandlers[{0x71, 0x01}] = Member(&CInstrumentSim::OnOldReadChunk);
    m_mapHandlers[{0x70, 0x02}] = Member(&CInstrumentSim::OnRemoveProfile);
    m_mapHandlers[{0x73, 0x03}] = Member(&CInstrumentSim::OnNewOpenRead);
    m_mapHandlers[{0x73, 0x01}] = Member(&CInstrumentSim::OnNewListEntry);
    m_mapHandlers[{0x73, 0x05}] = Member(&CInstrumentSim::OnNewReadChunk);
    m_mapHandlers[{0x73, 0x09}] = Member(&CInstrumentSim::OnNewCloseRead);
    // Subcommand -1 stands for whatever has no entry of its own, so an unlisted 0x73 subcommand
    // gets an error answer in the 0x73 family instead of a plain NAK.
    m_mapHandlers[{0x73, -1}] = [this](const SSimRequest&) {
        AnswerError(0x73, kSimCodeUnknownCommand);
    };
    m_mapMinRevision[0x73] = 0x1029;
}

// An offset equal to the file size is accepted and gives an empty last chunk, which is also how an
// empty file is read. For a 300-byte file, offsets 0 and 128 give 128 bytes each with more to
// follow, and offset 256 gives the final 44 with bLast set.
bool CInstrumentSim::TakeChunk(const std::vector<unsigned char>& vecFile, std::uint32_t nOffset,
                               std::vector<unsigned char>& vecChunk, bool& bLast)
{
    if (nOffset > vecFile.size()) {
        return false;
    }
    // The check above keeps nOffset within the size, so this unsigned subtraction cannot wrap.
    std::size_t nCount = std::min(kChunkBytes, vecFile.size() - nOffset);
    vecChunk.assign(vecFile.begin() + nOffset, vecFile.begin() + nOffset + nCount);
    bLast = nOffset + nCount >= vecFile.size();
    return true;
}

// 71 00 slot name -> ACK, or NAK when the instrument has no such file
void CInstrumentSim::OnOldOpenFile(const SSimRequest& request)
{
    std::size_t nNext = 0;
    std::string strName = SimTextAt(request.vecPayload, 3, nNext);
    auto it = FindFile(m_vecProfiles, strName);
    if (request.vecPayload.size() < 4 || it == m_vecProfiles.end()) {
        AnswerNak(kSimCodeNoSuchFile);
        return;
    }
    // The file is copied, so removing or replacing the profile later does not disturb a read under
    // way. The old trend listing, 71 02, fills the same two fields, so whichever came last decides
    // what 71 01 reads.
    m_bOldFileOpen = true;
    m_vecOldFile = it->second;
    AnswerAck(0x71);
}

// 71 01 slot offset -> 71 01 slot data (more follows) or 71 02 slot data (last)
void CInstrumentSim::OnOldReadChunk(const SSimRequest& request)
{
    std::uint32_t nOffset = 0;
    if (!SimReadBe32(request.vecPayload, 3, nOffset)) {
        AnswerNak(kSimCodeMalformed);
        return;
    }
    if (!m_bOldFileOpen) {
        AnswerNak(kSimCodeNoTransfer);
        return;
    }
    std::vector<unsigned char> vecChunk;
    bool bLast = false;
    if (!TakeChunk(m_vecOldFile, nOffset, vecChunk, bLast)) {
        AnswerNak(kSimCodeBadOffset);
        return;
    }
    Answer(SimHeadAndData(
        {0x71, static_cast<unsigned char>(bLast ? 0x02 : 0x01), request.vecPayload[2]}, vecChunk));
}

// 70 02 name -> ACK when the profile was there and is gone now, else NAK
void CInstrumentSim::OnRemoveProfile(const SSimRequest& request)
{
    std::size_t nNext = 0;
    std::string strName = SimTextAt(request.vecPayload, 2, nNext);
    auto it = FindFile(m_vecProfiles, strName);
    if (it == m_vecProfiles.end()) {
        AnswerNak(kSimCodeNoSuchFile);
        return;
    }
    m_vecProfiles.erase(it);
    m_vecRemoved.push_back(strName);
    AnswerAck(0x70);
}

// 73 03 01 02 (profiles) or 73 03 05 02 (trend archives) -> 73 04 session
void CInstrumentSim::OnNewOpenRead(const SSimRequest& request)
{
    const std::vector<unsigned char>& vec = request.vecPayload;
    ETransfer eKind = ETransfer::None;
    if (vec.size() == 4 && vec[2] == 0x01 && vec[3] == 0x02) {
        eKind = ETransfer::ProfileRead;
    } else if (vec.size() == 4 && vec[2] == 0x05 && vec[3] == 0x02) {
        eKind = ETransfer::TrendRead;
    } else {
        AnswerError(0x73, kSimCodeMalformed);
        return;
    }
    // Reads and uploads share one transfer state and one session number. The open upload is
    // recorded as incomplete here, because its session stops being valid a few lines below.
    if (m_bNewUploadOpen) {
        FinishUpload(m_newUpload, false);
        m_bNewUploadOpen = false;
    }
    m_eTransfer = eKind;
    m_nSession = m_nNextSession++;
    // A new session starts at the first entry with nothing listed, so a chunk request is refused
    // until 73 01 has picked a file.
    m_nListIndex = 0;
    m_bListed = false;
    m_vecListedFile.clear();
    Answer({0x73, 0x04, m_nSession});
}

// On false the error answer has already been sent, so callers must return without answering again.
// The length is checked first because the session byte is read at index 2.
bool CInstrumentSim::CheckReadSession(const SSimRequest& request)
{
    if (request.vecPayload.size() < 3) {
        AnswerError(0x73, kSimCodeMalformed);
        return false;
    }
    if (m_eTransfer != ETransfer::ProfileRead && m_eTransfer != ETransfer::TrendRead) {
        AnswerError(0x73, kSimCodeNoTransfer);
        return false;
    }
    if (request.vecPayload[2] != m_nSession) {
        AnswerError(0x73, kSimCodeBadSession);
        return false;
    }
    return true;
}

// 73 01 session -> 73 02 session size(4) index name, or 73 0B 04 when no file is left
void CInstrumentSim::OnNewListEntry(const SSimRequest& request)
{
    if (!CheckReadSession(request)) {
        return;
    }
    const SimFileList& vecFiles =
        m_eTransfer == ETransfer::ProfileRead ? m_vecProfiles : m_vecTrendArchives;
    // Running off the end also drops the listed file, so later chunk requests fail with
    // kSimCodeNoTransfer. The session itself stays open until it is closed or replaced.
    if (m_nListIndex >= vecFiles.size()) {
        m_bListed = false;
        AnswerError(0x73, kSimCodeNoMoreFiles);
        return;
    }
    const SimFileList::value_type& file = vecFiles[m_nListIndex];
    std::vector<unsigned char> vec = {0x73, 0x02, m_nSession};
    SimPushBe32(vec, static_cast<std::uint32_t>(file.second.size()));
    // The index counts from 0 and is cut to one byte, so entry 256 is reported as 0 again.
    vec.push_back(static_cast<unsigned char>(m_nListIndex & 0xFF));
    vec.insert(vec.end(), file.first.begin(), file.first.end());
    // Chunks are served from this copy, so they keep matching the size just announced even if the
    // stored profile changes.
    m_vecListedFile = file.second;
    m_bListed = true;
    ++m_nListIndex;
    Answer(vec);
}

// 73 05 session offset -> 73 06 session n data (more follows) or 73 08 session n data (last);
// n is the chunk's number, low byte
void CInstrumentSim::OnNewReadChunk(const SSimRequest& request)
{
    if (!CheckReadSession(request)) {
        return;
    }
    std::uint32_t nOffset = 0;
    if (!SimReadBe32(request.vecPayload, 3, nOffset)) {
        AnswerError(0x73, kSimCodeMalformed);
        return;
    }
    if (!m_bListed) {
        AnswerError(0x73, kSimCodeNoTransfer);
        return;
    }
    std::vector<unsigned char> vecChunk;
    bool bLast = false;
    if (!TakeChunk(m_vecListedFile, nOffset, vecChunk, bLast)) {
        AnswerError(0x73, kSimCodeBadOffset);
        return;
    }
    Answer(SimHeadAndData({0x73, static_cast<unsigned char>(bLast ? 0x08 : 0x06), m_nSession,
                           static_cast<unsigned char>((nOffset / kChunkBytes) & 0xFF)},
                          vecChunk));
}

// 73 09 session -> no answer; the transfer ends
void CInstrumentSim::OnNewCloseRead(const SSimRequest& request)
{
    // A short request, a wrong session or a transfer of another kind is ignored without an error,
    // so a late close cannot end an upload.
    if (request.vecPayload.size() >= 3 && request.vecPayload[2] == m_nSession &&
        (m_eTransfer == ETransfer::ProfileRead || m_eTransfer == ETransfer::TrendRead)) {
        m_eTransfer = ETransfer::None;
        m_bListed = false;
        m_vecListedFile.clear();
    }
}
