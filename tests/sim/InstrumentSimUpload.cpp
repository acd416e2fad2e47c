/*
 * Receives files over two command families that share the chunk placement and the final
 * bookkeeping. A header starts an SSimUpload, AddUploadChunk places the data, and FinishUpload
 * judges, trims, perhaps stores and then records the result. The new commands need a session
 * opened first, and that session can carry several files in turn. Old and new uploads have
 * separate state, so one of each can be open at once. An upload cut short by another header, a new
 * open or a close is still recorded, marked incomplete.
 */
#include "sim/InstrumentSim.h"

#include <algorithm>
#include <cstring>

#include "sim/SimBytes.h"

// File uploads: the old commands (0x70 00 header, 0x70 01 / 03 chunks) and the new ones
// (0x72 03 open, 01 header, 05 / 07 chunks, 09 close). Chunks are placed by their offset and
// the file is cut to the size its header declared.

namespace {

// No upload grows beyond this, whatever the header declares.
constexpr std::uint32_t kMaxUploadBytes = 64u * 1024u * 1024u;

bool EndsWith(const std::string& str, const std::string& strEnd)
{
    // The length test comes first because a name shorter than the ending would make the
    // subtraction wrap.
    return str.size() >= strEnd.size() &&
           str.compare(str.size() - strEnd.size(), strEnd.size(), strEnd) == 0;
}

} // namespace

void CInstrumentSim::RegisterUploadHandlers()
{
    m_mapHandlers[{0x70, 0x00}] = Member(&CInstrumentSim::OnOldUploadHeader);
    m_mapHandlers[{0x70, 0x01}] = Member(&CInstrumentSim::OnOldUploadChunk);
    m_mapHandlers[{0x70, 0x03}] = Member(&CInstrumentSim::OnOldUploadChunk);
    m_mapHandlers[{0x72, 0x03}] = Member(&CInstrumentSim::OnNewOpenUpload);
    m_mapHandlers[{0x72, 0x01}] = Member(&CInstrumentSim::OnNewUploadHeader);
    m_mapHandlers[{0x72, 0x05}] = Member(&CInstrumentSim::OnNewUploadChunk);
    m_mapHandlers[{0x72, 0x07}] = Member(&CInstrumentSim::OnNewUploadChunk);
    m_mapHandlers[{0x72, 0x09}] = Member(&CInstrumentSim::OnNewCloseUpload);
    m_mapHandlers[{0x72, -1}] = [this](const SSimRequest&) {
        AnswerError(0x72, kSimCodeUnknownCommand);
    };
    m_mapMinRevision[0x72] = 0x1028;
}

// Callers pass 7 as nDataStart only after reading the offset from bytes 3 to 6, so the payload has
// at least seven bytes and the length below cannot wrap. An offset equal to the declared size is
// accepted, which lets an empty last chunk close a file. A chunk may run past the declared size,
// and FinishUpload cuts the excess.
bool CInstrumentSim::AddUploadChunk(SSimUpload& upload, std::uint32_t nOffset,
                                    const std::vector<unsigned char>& vecPayload,
                                    std::size_t nDataStart)
{
    std::size_t nLength = vecPayload.size() - nDataStart;
    if (nOffset > upload.nDeclaredSize || nOffset > kMaxUploadBytes) {
        return false;
    }
    upload.vecChunkOffsets.push_back(nOffset);
    upload.vecChunkSizes.push_back(nLength);
    // The buffer only grows, so chunks may arrive out of order or be sent again. Gaps are filled
    // with zeros until data lands in them.
    if (upload.vecBytes.size() < nOffset + nLength) {
        upload.vecBytes.resize(nOffset + nLength);
    }
    // An empty buffer may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (nLength > 0) {
        std::memcpy(upload.vecBytes.data() + nOffset, vecPayload.data() + nDataStart, nLength);
    }
    return true;
}

// Empties the upload but cannot clear the matching open flag, so callers must clear it or start a
// new upload at once.
void CInstrumentSim::FinishUpload(SSimUpload& upload, bool bLastChunk)
{
    std::size_t nExpected = 0;
    bool bInOrder = true;
    for (std::size_t i = 0; i < upload.vecChunkOffsets.size(); ++i) {
        // Each chunk must begin where the one before it ended. For 300 declared bytes, offsets 0,
        // 128 and 256 with 128, 128 and 44 bytes are complete. Sending offset 0 twice makes the
        // upload incomplete, even if the bytes end up right.
        bInOrder = bInOrder && upload.vecChunkOffsets[i] == nExpected;
        nExpected += upload.vecChunkSizes[i];
    }
    upload.bComplete = bLastChunk && bInOrder && nExpected >= upload.nDeclaredSize;
    // This only trims. A file that came up short keeps its shorter length and is not padded.
    if (upload.vecBytes.size() > upload.nDeclaredSize) {
        upload.vecBytes.resize(upload.nDeclaredSize);
    }
    if (upload.bComplete && m_config.bStoreUploadedProfiles && EndsWith(upload.strName, ".prf")) {
        auto it = std::find_if(
            m_vecProfiles.begin(), m_vecProfiles.end(),
            [&](const SimFileList::value_type& file) { return file.first == upload.strName; });
        // A profile of the same name is replaced in place and keeps its position in the list,
        // while a new one goes to the end.
        if (it != m_vecProfiles.end()) {
            it->second = upload.vecBytes;
        } else {
            m_vecProfiles.emplace_back(upload.strName, upload.vecBytes);
        }
    }
    // Incomplete uploads are recorded too. The copy has to be made before the reset on the next
    // line.
    m_vecUploads.push_back(upload);
    upload = SSimUpload();
}

// 70 00 slot name 00 X size(4) -> ACK, or NAK when the instrument refuses the file
void CInstrumentSim::OnOldUploadHeader(const SSimRequest& request)
{
    const std::vector<unsigned char>& vec = request.vecPayload;
    std::size_t nNext = 0;
    std::string strName = SimTextAt(vec, 3, nNext);
    std::uint32_t nSize = 0;
    // nNext stands just after the name's closing zero, on the byte written as X above, so the size
    // starts one further on. With the name a.prf at 3 to 7 and the zero at 8, nNext is 9 and the
    // size fills 10 to 13.
    if (vec.size() < 4 || nNext == vec.size() || !SimReadBe32(vec, nNext + 1, nSize) ||
        strName.empty()) {
        AnswerNak(kSimCodeMalformed);
        return;
    }
    // Refusal comes before any state changes, so an upload already open carries on untouched.
    if (m_config.setRefusedUploadNames.count(strName) != 0) {
        AnswerNak(kSimCodeRefused);
        return;
    }
    if (m_bOldUploadOpen) {
        FinishUpload(m_oldUpload, false);
    }
    m_oldUpload = SSimUpload();
    m_oldUpload.strName = strName;
    m_oldUpload.nDeclaredSize = nSize;
    m_bOldUploadOpen = true;
    AnswerAck(0x70);
}

// 70 01 slot offset data (more follows) / 70 03 slot offset data (last) -> ACK or NAK
void CInstrumentSim::OnOldUploadChunk(const SSimRequest& request)
{
    std::uint32_t nOffset = 0;
    if (!SimReadBe32(request.vecPayload, 3, nOffset)) {
        AnswerNak(kSimCodeMalformed);
        return;
    }
    if (!m_bOldUploadOpen) {
        AnswerNak(kSimCodeNoTransfer);
        return;
    }
    // A rejected chunk leaves the upload open and unchanged, so the client can send it again with
    // another offset.
    if (!AddUploadChunk(m_oldUpload, nOffset, request.vecPayload, 7)) {
        AnswerNak(kSimCodeBadOffset);
        return;
    }
    // The last chunk is acknowledged even when FinishUpload finds the file incomplete. That
    // verdict shows only in the recorded upload.
    if (request.nSub == 0x03) {
        FinishUpload(m_oldUpload, true);
        m_bOldUploadOpen = false;
    }
    AnswerAck(0x70);
}

// 72 03 class subclass size(2) -> 72 04 session, or 72 0B code when the kind is refused
void CInstrumentSim::OnNewOpenUpload(const SSimRequest& request)
{
    const std::vector<unsigned char>& vec = request.vecPayload;
    if (vec.size() != 6) {
        AnswerError(0x72, kSimCodeMalformed);
        return;
    }
    // Checked before the current transfer is touched, so a refused open leaves an earlier session
    // valid.
    if (m_config.setRefusedUploadClasses.count({vec[2], vec[3]}) != 0) {
        AnswerError(0x72, kSimCodeRefused);
        return;
    }
    if (m_bNewUploadOpen) {
        FinishUpload(m_newUpload, false);
        m_bNewUploadOpen = false;
    }
    m_eTransfer = ETransfer::Upload;
    // Reads draw from the same counter and field, so opening an upload also ends a read session.
    m_nSession = m_nNextSession++;
    m_nUploadClass = vec[2];
    m_nUploadSubclass = vec[3];
    m_bListed = false;
    Answer({0x72, 0x04, m_nSession});
}

// Sends the error itself when it returns false, so callers must just return. The length test
// protects the read of byte 2.
bool CInstrumentSim::CheckUploadSession(const SSimRequest& request)
{
    if (request.vecPayload.size() < 3) {
        AnswerError(0x72, kSimCodeMalformed);
        return false;
    }
    if (m_eTransfer != ETransfer::Upload) {
        AnswerError(0x72, kSimCodeNoTransfer);
        return false;
    }
    if (request.vecPayload[2] != m_nSession) {
        AnswerError(0x72, kSimCodeBadSession);
        return false;
    }
    return true;
}

// 72 01 session name size(4) -> 72 02 session, or 72 0B code when the file is refused
void CInstrumentSim::OnNewUploadHeader(const SSimRequest& request)
{
    if (!CheckUploadSession(request)) {
        return;
    }
    const std::vector<unsigned char>& vec = request.vecPayload;
    std::uint32_t nSize = 0;
    // The name has no closing zero here, so its length follows from the payload: three bytes in
    // front, four of size behind, and at least one of name. A 12-byte payload therefore holds a
    // five-byte name.
    if (vec.size() < 3 + 1 + 4 || !SimReadBe32(vec, vec.size() - 4, nSize)) {
        AnswerError(0x72, kSimCodeMalformed);
        return;
    }
    std::string strName(vec.begin() + 3, vec.end() - 4);
    if (m_config.setRefusedUploadNames.count(strName) != 0) {
        AnswerError(0x72, kSimCodeRefused);
        return;
    }
    // A second header in the same session ends the file before it as incomplete, unless its last
    // chunk had already closed it.
    if (m_bNewUploadOpen) {
        FinishUpload(m_newUpload, false);
    }
    m_newUpload = SSimUpload();
    m_newUpload.strName = strName;
    m_newUpload.bNewCommands = true;
    m_newUpload.nClass = m_nUploadClass;
    m_newUpload.nSubclass = m_nUploadSubclass;
    m_newUpload.nDeclaredSize = nSize;
    m_bNewUploadOpen = true;
    Answer({0x72, 0x02, m_nSession});
}

// 72 05 session offset data (more follows) / 72 07 session offset data (last)
//   -> 72 06 session / 72 08 session, or 72 0B code
void CInstrumentSim::OnNewUploadChunk(const SSimRequest& request)
{
    if (!CheckUploadSession(request)) {
        return;
    }
    std::uint32_t nOffset = 0;
    if (!SimReadBe32(request.vecPayload, 3, nOffset)) {
        AnswerError(0x72, kSimCodeMalformed);
        return;
    }
    if (!m_bNewUploadOpen) {
        AnswerError(0x72, kSimCodeNoTransfer);
        return;
    }
    if (!AddUploadChunk(m_newUpload, nOffset, request.vecPayload, 7)) {
        AnswerError(0x72, kSimCodeBadOffset);
        return;
    }
    bool bLast = request.nSub == 0x07;
    if (bLast) {
        FinishUpload(m_newUpload, true);
        // Only the file is closed. The session stays open, so another 72 01 may follow without a
        // new 72 03.
        m_bNewUploadOpen = false;
    }
    Answer({0x72, static_cast<unsigned char>(bLast ? 0x08 : 0x06), m_nSession});
}

// 72 09 session -> 72 0A session; a file still open is filed as incomplete
void CInstrumentSim::OnNewCloseUpload(const SSimRequest& request)
{
    if (!CheckUploadSession(request)) {
        return;
    }
    if (m_bNewUploadOpen) {
        FinishUpload(m_newUpload, false);
        m_bNewUploadOpen = false;
    }
    // m_nSession keeps its value for the answer below. A repeated close then fails with
    // kSimCodeNoTransfer, because the transfer kind is checked before the session number.
    m_eTransfer = ETransfer::None;
    Answer({0x72, 0x0A, m_nSession});
}
