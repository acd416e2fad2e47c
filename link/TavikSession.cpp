/*
 * Builds short-form IAP request frames for two command generations, writes them to the connection
 * and waits for the matching answer. One buffer, m_abFrame, holds first the request and then the
 * answer, so a builder must run again before each send. A wait feeds the bytes it reads to the
 * parser, passes over frames that belong to other requests, verifies the checksum and then stores
 * what the answer says in the session's members. Those members steer later steps: the revision
 * decides how a model answer is read, and the model decides whether ZRS support is considered. The
 * outcome is reported through the return value, g_nCommStatus and m_bNak together.
 */
#include "link/TavikSession.h"

#include <cstring>

#include "link/IapFrame.h"
#include "platform/Clock.h"
#include "platform/CommStatus.h"
#include "platform/Diag.h"
#include "platform/Files.h"

const SRequestRow g_aOldRequests[5] = {
    {0x70, 1}, {0x71, 1}, {0x10, 1}, {0x20, 1}, {0x46, 1},
};

// BuildRequest uses one row for the command byte and another for the sub-command byte, but takes
// the base length from the sub-command row alone. The zero rows hold the places between, so the
// kRow constants index correctly; removing one would shift the rows behind it.
const SRequestRow g_aRequestCodes[15] = {
    {0x72, 1}, {0x01, 1}, {0x03, 1}, {0x05, 1}, {0x07, 1}, {0x09, 1}, {0x00, 0}, {0x00, 0},
    {0x73, 1}, {0x00, 0}, {0x3A, 6}, {0x00, 0}, {0x2B, 8}, {0x00, 0}, {0xC7, 1},
};

// Both arrays are indexed by the kModel constants and must keep the same order: kModelMorlan (2)
// gives "Morlan" here and "Kiv 97" below. The last entry serves kModelOther.
const char* const g_aszModelCodenames[5] = {"Tavik", "Norrim", "Morlan", "Quillet", "instrument"};
const char* const g_aszModelNames[5] = {"Talvex 7", "Norrim", "Kiv 97", "Kiv 67", "instrument"};

const char* const kszTimeoutBox =
    "Timeout: Please check the \n 1. (Serial or TCP) connection or \n "
    "2. baud rate or \n 3. com port or \n 4. Restart ZOKT";
const char* const kszZrsRefused =
    "Please check the device compatibility, Cannot write ZRS Config to this device.";
const char* const kszAuthenticationBox =
    " Authentication Error : Please ensure \n \t1. Client_key file \n \t2. Client_cert file \n  "
    "Are placed in the ZOKT_Auth folder";

namespace {

// The largest payload a request may have: a short frame.
constexpr int kMaxRequestPayload = static_cast<int>(kIapMaxShortPayload);

// Requests whose wait has no overall limit: the list requests, which may take long.
bool IsListRequest(unsigned char nCmd, unsigned char nSub)
{
    // These requests, 71 02 and 73 01, still fail when a single read times out or when too long
    // passes between whole frames; just the overall limit is lifted for them.
    return (nCmd == 0x71 && nSub == 2) || (nCmd == 0x73 && nSub == 1);
}

} // namespace

// The working folder is taken once here, so a later change of the current folder does not move the
// session's files. The shared status is reset as well.
CTavikSession::CTavikSession()
{
    std::memset(m_abFrame, 0, sizeof(m_abFrame));
    m_szWorkDir = GetCurrentFolder();
    g_nCommStatus = COMM_SUCCESS;
}

CTavikSession::~CTavikSession()
{
    if (m_fileDownload.is_open()) {
        m_fileDownload.close();
    }
}

// Puts the frame around a payload that already lies from index 2. The tail positions follow from
// the length: a one-byte payload 0x10 gives start, 01, 10, checksum 10, end, which is 1 + 4 = 5
// bytes.
bool CTavikSession::FinishRequest(int nLength)
{
    if (nLength > kMaxRequestPayload) {
        DiagWrite("Request too long\n");
        // A zero length marks the buffer as holding no request, and SendRequest then refuses to
        // write it.
        m_wFrameLen = 0;
        return false;
    }
    m_abFrame[0] = kIapStart;
    m_abFrame[1] = static_cast<unsigned char>(nLength);
    m_abFrame[2 + nLength] = ComputeChecksum(static_cast<std::uint16_t>(nLength));
    m_abFrame[3 + nLength] = kIapEnd;
    m_wFrameLen = static_cast<std::uint16_t>(nLength + 4);
    return true;
}

bool CTavikSession::BuildRequestOld()
{
    if (m_nReqIndex >= sizeof(g_aOldRequests) / sizeof(g_aOldRequests[0])) {
        m_wFrameLen = 0;
        return false;
    }
    const SRequestRow& row = g_aOldRequests[m_nReqIndex];
    int nLength = row.nBaseLength;
    m_abFrame[2] = row.nCode;
    // Only these commands carry data; the others are the command byte alone, whose sum is the
    // command byte itself.
    if (row.nCode == 0x20 || row.nCode == 0x70 || row.nCode == 0x71) {
        // The sub-command byte counts as data here: a 0x20 request with one data byte has a
        // payload of 1 + 1 = 2. For the other rows a leftover m_nDataLen has no effect.
        nLength += m_nDataLen;
    }
    return FinishRequest(nLength);
}

// The caller places the data before calling: from index 5 for the sub-commands that carry the
// session byte, from index 4 otherwise.
bool CTavikSession::BuildRequest()
{
    const std::size_t nRows = sizeof(g_aRequestCodes) / sizeof(g_aRequestCodes[0]);
    if (m_nReqIndex >= nRows || m_nCmdIndex >= nRows) {
        m_wFrameLen = 0;
        return false;
    }
    const SRequestRow& sub = g_aRequestCodes[m_nReqIndex];
    int nLength = sub.nBaseLength;
    m_abFrame[2] = g_aRequestCodes[m_nCmdIndex].nCode;
    m_abFrame[3] = sub.nCode;
    switch (sub.nCode) {
    case 0x01:
    case 0x05:
    case 0x07:
    case 0x09:
        m_abFrame[4] = static_cast<unsigned char>(m_wSession & 0xFF);
        // The base length covers the command byte; these two are the sub-command and the session
        // byte.
        nLength += 2;
        break;
    case 0x03:
        nLength += 1;
        break;
    default:
        break;
    }
    // Added for whichever sub-command was chosen, so m_nDataLen must be 0 when there is no data.
    // With sub-command 5 and 100 data bytes the payload is 1 + 2 + 100 = 103. The sum is an int
    // because 3 + 255 = 258 would wrap to 2 in a byte and slip past the length test.
    nLength += m_nDataLen;
    return FinishRequest(nLength);
}

bool CTavikSession::BuildQuery3A()
{
    const SRequestRow& row = g_aRequestCodes[kRowQuery3A];
    m_abFrame[2] = row.nCode;
    m_abFrame[3] = 0x02;
    // Clears the rest of the six-byte payload, since the buffer may still hold an earlier answer.
    std::memset(m_abFrame + 4, 0, 4);
    return FinishRequest(row.nBaseLength);
}

bool CTavikSession::BuildZrsQuery()
{
    const SRequestRow& row = g_aRequestCodes[kRowZrsQuery];
    m_abFrame[2] = row.nCode;
    m_abFrame[3] = 0x02;
    // The revision goes out high byte first: 0x1035 is sent as 10 35, making the payload 2B 02 10
    // 35 00 00 00 00.
    m_abFrame[4] = static_cast<unsigned char>(kOwnProtocolRev >> 8);
    m_abFrame[5] = static_cast<unsigned char>(kOwnProtocolRev & 0xFF);
    std::memset(m_abFrame + 6, 0, 4);
    return FinishRequest(row.nBaseLength);
}

bool CTavikSession::BuildPolicyQuery()
{
    const SRequestRow& row = g_aRequestCodes[kRowPolicyQuery];
    m_abFrame[2] = row.nCode;
    return FinishRequest(row.nBaseLength);
}

unsigned char CTavikSession::ComputeChecksum(std::uint16_t nCount) const
{
    // Caps the count so that the sum, which starts at index 2, cannot run past the end of the
    // buffer.
    const std::size_t nAvailable = kFrameBufferSize - 2;
    return IapChecksum(m_abFrame + 2, nCount < nAvailable ? nCount : nAvailable);
}

int CTavikSession::SendRequest()
{
    if (m_pConnection == nullptr || m_wFrameLen == 0) {
        DiagWrite("No request sent\n");
        g_nCommStatus = COMM_CONNECTION_FAILED;
        return 0;
    }
    m_pConnection->Write(m_abFrame, m_wFrameLen);
    return WaitForResponse();
}

// With no connection or no built request this does nothing, and g_nCommStatus keeps its value.
void CTavikSession::SendRequestNoWait()
{
    if (m_pConnection != nullptr && m_wFrameLen != 0) {
        m_pConnection->Write(m_abFrame, m_wFrameLen);
    }
}

// Returns 0 so that a wait can end with its result directly. The status is set before the box is
// shown.
int CTavikSession::FailWait(const char* pszDiag)
{
    DiagWrite(pszDiag);
    g_nCommStatus = COMM_TIMEOUT;
    ShowTimeoutError();
    return 0;
}

int CTavikSession::WaitForResponse()
{
    return AwaitAnswer(false);
}

int CTavikSession::WaitForNextResponse()
{
    return AwaitAnswer(true);
}

int CTavikSession::AwaitAnswer(bool bKeepBuffered)
{
    g_nCommStatus = COMM_SUCCESS;
    // The refusal flag speaks of this answer only: a refusal of an earlier request must not
    // make a later time-out look like the instrument's "no further file".
    m_bNak = false;
    // Copied now because the read step clears this same buffer. In a further wait these bytes are
    // whatever the buffer holds at that moment, so unless the caller has put the request's command
    // bytes back, they are those of the last answer.
    const unsigned char nCmd = m_abFrame[2];
    const unsigned char nSub = m_abFrame[3];
    const bool bOverallLimit = !IsListRequest(nCmd, nSub);
    if (m_pConnection == nullptr) {
        DiagWrite("No connection\n");
        g_nCommStatus = COMM_CONNECTION_FAILED;
        return 0;
    }

    CClock& clock = GetClock();
    // Time of the last whole frame, or of the start of the wait. It is renewed for unwanted frames
    // too, whereas nStart stays fixed; a trickle of bytes that never completes a frame therefore
    // cannot prolong the wait indefinitely.
    std::uint64_t nParseClock = clock.NowMs();
    // A wait for a new request's answer starts afresh; a further wait for the same request
    // first looks at what arrived behind the last answer.
    bool bParseBuffered = bKeepBuffered && m_parser.BufferedBytes() > 0;
    if (!bKeepBuffered) {
        m_parser.Reset();
    }
    const std::uint64_t nStart = clock.NowMs();
    for (;;) {
        m_vecReceived.clear();
        m_vecAnswer.clear();
        if (!bParseBuffered) {
            // Read step.
            std::memset(m_abFrame, 0, sizeof(m_abFrame));
            if (bOverallLimit && clock.NowMs() - nStart > m_nAnswerLimitMs) {
                return FailWait("Timeout in getting Valid Response\n");
            }
            const int nRead =
                m_pConnection->Read(m_abFrame, kReadChunk, static_cast<unsigned>(m_nReadTimeout));
            if (nRead <= 0) {
                // The request has been cleared from the buffer by now, so another send needs a new
                // build first.
                m_wFrameLen = 0;
                if (m_pConnection->IsLinkRefused()) {
                    // No time-out: the link failed as a refused connect does, and says so.
                    DiagWrite("Link refused by the instrument\n");
                    g_nCommStatus = COMM_CONNECTION_FAILED;
                    ShowTimeoutError();
                    return 0;
                }
                return FailWait("Should TIMEOUT\n");
            }
            const int nKept = nRead < kReadChunk ? nRead : kReadChunk;
            m_wFrameLen = static_cast<std::uint16_t>(nKept);
            m_vecReceived.assign(m_abFrame, m_abFrame + nKept);
        }
        bParseBuffered = false;

        // Parse step: every frame the parser holds is looked at before the next read, the
        // bytes behind a frame stay in the parser.
        std::vector<unsigned char> vecNew = m_vecReceived;
        for (;;) {
            // Compared with the count after extraction to tell progress from a partial frame: if
            // 20 bytes shrink to 15 without a frame, the rest is tried again; if 20 remain, more
            // must be read. Without this test the loop could spin on an incomplete frame.
            const std::size_t nBefore = m_parser.BufferedBytes() + vecNew.size();
            m_vecAnswer = m_parser.ExtractFrame(std::move(vecNew));
            // A moved-from vector has no specified content; clearing it makes sure the next pass
            // feeds the parser nothing twice.
            vecNew.clear();
            // Tested before the frame is looked at, so even the right answer is dropped when it
            // completes too late.
            if (clock.NowMs() - nParseClock > m_nAnswerLimitMs) {
                return FailWait("Timeout in Parsing\n");
            }
            if (m_vecAnswer.empty()) {
                const std::size_t nAfter = m_parser.BufferedBytes();
                if (nAfter > 0 && nAfter < nBefore) {
                    continue; // a frame was rejected or bytes dropped: what is left may be one
                }
                break;
            }
            nParseClock = clock.NowMs();
            if (!IsExpectedResponse(nCmd, nSub)) {
                if (m_parser.BufferedBytes() == 0) {
                    DiagWrite("Got Response, not the one we wanted\n");
                }
                continue;
            }

            // The awaited answer. A long-form frame does not fit the short-form layout every
            // answer has; it is refused before anything is copied.
            if (m_vecAnswer.size() > kFrameBufferSize || m_vecAnswer[1] == kIapLongForm) {
                DiagWrite("Bad IAP Message: long answer refused\n");
                m_vecAnswer.clear();
                g_nCommStatus = COMM_CHECKSUM_ERROR;
                return 0;
            }
            std::memset(m_abFrame, 0, sizeof(m_abFrame));
            std::memcpy(m_abFrame, m_vecAnswer.data(), m_vecAnswer.size());
            m_vecAnswer.clear();
            // For C3 03 10 10 35 55 and the end byte, the length is 3, the sum 10 + 10 + 35 is 55
            // in hex, and it is compared with index 3 + 2 = 5. The index is at most 257, well
            // inside the buffer.
            const unsigned char nLength = m_abFrame[1];
            if (ComputeChecksum(nLength) != m_abFrame[nLength + 2]) {
                g_nCommStatus = COMM_CHECKSUM_ERROR;
                return 0;
            }
            return ProcessResponse() ? 1 : 0;
        }
    }
}

// Filters by command before the checksum comparison in AwaitAnswer, so a frame left over from
// another request is skipped instead of ending the wait.
bool CTavikSession::IsExpectedResponse(unsigned char nCmd, unsigned char nSub)
{
    // The answer's command and sub-command, read inside its payload only.
    int nLenBytes = 1;
    const std::size_t nPayload = CIapParser::GetPayloadLength(m_vecAnswer, nLenBytes);
    // The command follows the start byte and the length bytes: index 2 with one length byte,
    // further on in the long form.
    const std::size_t nFirst = static_cast<std::size_t>(nLenBytes) + 1;
    if (nPayload < 1 || m_vecAnswer.size() < nFirst + nPayload) {
        return false;
    }
    const unsigned char nAnswerCmd = m_vecAnswer[nFirst];
    // -1 stands for an absent sub-command; it equals no byte value, so a bare command cannot pass
    // for sub-command 0.
    const int nAnswerSub = nPayload >= 2 ? m_vecAnswer[nFirst + 1] : -1;
    const bool bNak = nAnswerCmd == kAnswerNak;

    switch (nCmd) {
    case 0x10:
    case 0x20:
    case 0x2B:
    case 0xC7:
        return nAnswerCmd == nCmd || bNak;
    case 0x3A:
        DiagWrite("Here\n");
        return nAnswerCmd == 0x3A || bNak;
    // This request is answered under a different command byte, 0x48, which ProcessResponse handles
    // as the time zone.
    case 0x46:
        DiagWrite("Here\n");
        return nAnswerCmd == 0x48 || bNak;
    case 0x70:
        return nSub <= 3 && (nAnswerCmd == kAnswerAck || bNak);
    case 0x71:
        switch (nSub) {
        case 0:
            return nAnswerCmd == kAnswerAck || bNak;
        case 1:
            return (nAnswerCmd == 0x71 && (nAnswerSub == 1 || nAnswerSub == 2)) || bNak;
        case 2:
        case 3:
            return nAnswerCmd == 0x71 || bNak;
        default:
            return false;
        }
    case 0x72:
        if (nSub == 1 || nSub == 3 || nSub == 5 || nSub == 7 || nSub == 9) {
            return nAnswerCmd == 0x72 || nAnswerCmd == kAnswerError;
        }
        return false;
    case 0x73:
        if (nSub == 1 || nSub == 3 || nSub == kAnswerError) {
            return nAnswerCmd == 0x73;
        }
        // Stricter than the other sub-commands: a late 73 04, for example, is passed over while a
        // reply to 73 05 is awaited.
        if (nSub == 5) {
            return nAnswerCmd == 0x73 &&
                   (nAnswerSub == 6 || nAnswerSub == 8 || nAnswerSub == kAnswerError);
        }
        return false;
    default:
        return false;
    }
}

std::size_t CTavikSession::AnswerPayloadEnd() const
{
    return static_cast<std::size_t>(m_abFrame[1]) + 2;
}

unsigned char CTavikSession::AnswerByte(std::size_t nIndex) const
{
    return nIndex >= 2 && nIndex < AnswerPayloadEnd() ? m_abFrame[nIndex] : 0;
}

// Bytes beyond the payload count as 0, so a cut-off number comes out wrong without any sign;
// ProcessResponse therefore checks the length before most uses. At most four bytes are combined.
std::uint32_t CTavikSession::AnswerNumber(std::size_t nIndex, int nBytes) const
{
    std::uint32_t nValue = 0;
    for (int i = 0; i < nBytes && i < 4; ++i) {
        nValue = (nValue << 8) | AnswerByte(nIndex + static_cast<std::size_t>(i));
    }
    return nValue;
}

std::string CTavikSession::AnswerText(std::size_t nFirst) const
{
    std::string strText;
    for (std::size_t i = nFirst < 2 ? 2 : nFirst; i < AnswerPayloadEnd() && m_abFrame[i] != 0;
         ++i) {
        strText.push_back(static_cast<char>(m_abFrame[i]));
    }
    return strText;
}

// The start is checked against the payload end first, which keeps the subtraction below from
// wrapping. With LEN 10 the payload ends at index 12, so asking for 20 bytes from index 8 yields
// 4.
std::string CTavikSession::AnswerBytes(std::size_t nFirst, long nCount) const
{
    const std::size_t nEnd = AnswerPayloadEnd();
    if (nCount <= 0 || nFirst < 2 || nFirst >= nEnd) {
        return std::string();
    }
    const std::size_t nTake = static_cast<std::size_t>(nCount) < nEnd - nFirst
                                  ? static_cast<std::size_t>(nCount)
                                  : nEnd - nFirst;
    return std::string(reinterpret_cast<const char*>(m_abFrame + nFirst), nTake);
}

// The count includes the command byte: requiring 3 guarantees indices 2 to 4. When it returns true
// it has already set the error status, so the caller just returns.
bool CTavikSession::IsAnswerTooShort(std::size_t nPayloadBytes)
{
    if (m_abFrame[1] >= nPayloadBytes) {
        return false;
    }
    DiagWrite("Bad IAP Message: answer too short\n");
    g_nCommStatus = COMM_CHECKSUM_ERROR;
    return true;
}

bool CTavikSession::ProcessResponse()
{
    if (IsAnswerTooShort(1)) {
        return false;
    }
    const unsigned char nCmd = m_abFrame[2];
    const unsigned char nSub = AnswerByte(3);
    switch (nCmd) {
    case kAnswerAck:
        m_bNak = false;
        DiagWrite("ACK\n");
        break;
    // The status stays at the success value set when the wait began; a refusal shows as a 0 return
    // with m_bNak set.
    case kAnswerNak:
        m_bNak = true;
        m_nNakCode = AnswerByte(3);
        return false;
    case 0x10:
        if (IsAnswerTooShort(3)) {
            return false;
        }
        m_wProtocolRev = static_cast<std::uint16_t>(AnswerNumber(3, 2));
        break;
    case 0x20:
        if (nSub == 0x29) {
            // Depends on the revision learned earlier from the 0x10 answer. Below this revision
            // the answer is accepted but model and serial number stay as they were.
            if (m_wProtocolRev >= kRevModelQuery29) {
                // 21 payload bytes reach index 22, the last byte of the serial number.
                if (IsAnswerTooShort(21)) {
                    return false;
                }
                // The low four bits carry the model: 0x12 gives 2, Norrim. The codes differ from
                // the kModel constants and are not in their order, hence the mapping.
                switch (AnswerByte(16) & 0x0F) {
                case 1:
                    m_nInstrumentType = kModelTavik;
                    break;
                case 2:
                    m_nInstrumentType = kModelNorrim;
                    break;
                case 6:
                    m_nInstrumentType = kModelMorlan;
                    break;
                case 5:
                    m_nInstrumentType = kModelQuillet;
                    break;
                default:
                    m_nInstrumentType = kModelOther;
                    break;
                }
                // A 48-bit number, two high bytes at 17 and four low bytes at 19. The high part is
                // widened before the shift, as shifting a 32-bit value by 32 is undefined. High 1
                // and low 2 give 4294967298.
                const std::uint64_t nSerial =
                    (static_cast<std::uint64_t>(AnswerNumber(17, 2)) << 32) | AnswerNumber(19, 4);
                m_szSerial = std::to_string(nSerial);
                m_bSerialKnown = true;
            }
        } else if (nSub == 0x5D) {
            if (IsAnswerTooShort(3)) {
                return false;
            }
            m_nProfileSet = AnswerByte(4);
        } else if (nSub == 0x26) {
            const std::string strModel = AnswerText(4);
            if (strModel == "Norrim") {
                m_nInstrumentType = kModelNorrim;
            } else if (strModel == "Talvex7-2012") {
                m_nInstrumentType = kModelTavik;
            } else {
                m_nInstrumentType = kModelOther;
            }
        }
        break;
    case 0x48:
        m_strTimeZone = AnswerText(3);
        break;
    case 0x2B:
        // The model must have been learned before this answer arrives; while it is still
        // kModelOther the capability is set to false whatever the answer says.
        if (m_nInstrumentType == kModelTavik || m_nInstrumentType == kModelNorrim ||
            m_nInstrumentType == kModelMorlan) {
            if (IsAnswerTooShort(8)) {
                return false;
            }
            // The flag is the lowest bit of the big-endian number at indices 6 to 9, that is, of
            // byte 9.
            m_bZrsCapable = (AnswerNumber(6, 4) & 1) != 0;
        } else {
            m_bZrsCapable = false;
        }
        break;
    case 0x5A:
    case 0x71:
        m_bNak = false;
        break;
    case 0x72:
    case 0x73:
        if (nSub == 4) {
            if (IsAnswerTooShort(3)) {
                return false;
            }
            // BuildRequest sends this byte back with sub-commands 1, 5, 7 and 9, so a transfer
            // must be opened before those are built.
            m_wSession = AnswerByte(4);
        } else if (nSub == kAnswerError) {
            if (IsAnswerTooShort(3)) {
                return false;
            }
            const unsigned char nCode = AnswerByte(4);
            // 0x72: any code but 0 is a refusal; 0x73: only "no more files" is.
            if ((nCmd == 0x72 && nCode != 0) || (nCmd == 0x73 && nCode == kNoMoreFiles)) {
                m_bNak = true;
                m_nNakCode = nCode;
                return false;
            }
        } else if (nCmd == 0x73 && nSub == 2) {
            // Eight bytes end at index 9, just before the name, so an entry with no name is
            // accepted and leaves m_strListedFile empty.
            if (IsAnswerTooShort(8)) {
                return false;
            }
            m_strListedFile = AnswerText(10);
        }
        break;
    case 0xC7:
        if (IsAnswerTooShort(3)) {
            return false;
        }
        // 1001 arrives as 03 E9 in either of two places. The second may be absent; its bytes then
        // read as 0 and do not match. The flag is set here but not cleared by an answer without
        // that number.
        if (AnswerNumber(3, 2) == 1001 || AnswerNumber(5, 2) == 1001) {
            m_bPolicySupported = true;
        }
        break;
    default:
        break;
    }
    g_nCommStatus = COMM_SUCCESS;
    return true;
}

// Without a window no box appears, and the failure is left to g_nCommStatus and the return value.
void CTavikSession::ShowTimeoutError()
{
    if (m_pWnd != nullptr) {
        m_pWnd->MessageBox(kszTimeoutBox, "", MB_ICON_STOP, MB_BUTTONS_OK);
    }
}

void CTavikSession::ShowAuthenticationError()
{
    if (m_pWnd != nullptr) {
        m_pWnd->MessageBox(kszAuthenticationBox, "", MB_ICON_STOP, MB_BUTTONS_OK);
    }
}
