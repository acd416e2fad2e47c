// Feeds arbitrary answer bytes to the session's answer handling: the first byte picks the
// request being answered and the revision, the second how the bytes are cut into reads, the
// rest is what the instrument sends. Checks that an accepted answer is a whole short frame
// whose checksum holds, and that nothing reads outside what arrived.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "link/Connection.h"
#include "link/TavikSession.h"
#include "platform/CommStatus.h"

namespace {

// Hands the input out in pieces; an exhausted input reads as a time-out at once.
class CFuzzConnection : public CConnection
{
public:
    CFuzzConnection(const std::uint8_t* pData, std::size_t nSize, unsigned nSeed)
        : m_pData(pData), m_nSize(nSize), m_nSeed(nSeed)
    {}
    int Read(unsigned char* pBuffer, int nMax, unsigned /*nTimeoutMs*/) override
    {
        if (m_nPos >= m_nSize) {
            return 0;
        }
        m_nSeed = m_nSeed * 1103515245u + 12345u;
        std::size_t nPiece = 1 + (m_nSeed >> 16) % 300;
        nPiece = nPiece < static_cast<std::size_t>(nMax) ? nPiece : static_cast<std::size_t>(nMax);
        nPiece = nPiece < m_nSize - m_nPos ? nPiece : m_nSize - m_nPos;
        std::memcpy(pBuffer, m_pData + m_nPos, nPiece);
        m_nPos += nPiece;
        return static_cast<int>(nPiece);
    }
    int Write(const unsigned char* /*pBuffer*/, int nLength) override { return nLength; }
    bool Connect() override { return true; }
    void Disconnect() override {}

private:
    const std::uint8_t* m_pData;
    std::size_t m_nSize;
    std::size_t m_nPos = 0;
    unsigned m_nSeed;
};

struct SRequest
{
    unsigned char nCmd;
    unsigned char nSub;
};

const SRequest kRequests[] = {
    {0x10, 0x00}, {0x20, 0x29}, {0x20, 0x5D}, {0x20, 0x26}, {0x46, 0x00},
    {0x3A, 0x02}, {0x2B, 0x02}, {0xC7, 0x00}, {0x70, 0x00}, {0x70, 0x03},
    {0x71, 0x00}, {0x71, 0x01}, {0x71, 0x02}, {0x72, 0x01}, {0x72, 0x05},
    {0x72, 0x09}, {0x73, 0x01}, {0x73, 0x03}, {0x73, 0x05}, {0x73, 0x0B},
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    if (nSize < 2) {
        return 0;
    }
    const SRequest& request = kRequests[pData[0] % (sizeof(kRequests) / sizeof(kRequests[0]))];
    CFuzzConnection connection(pData + 2, nSize - 2, pData[1]);
    CTavikSession session;
    session.Attach(&connection, nullptr);
    session.m_wProtocolRev = (pData[0] & 0x80) != 0 ? 0x1035 : 0x1010;
    session.m_nInstrumentType = pData[1] % 5;
    std::memset(session.m_abFrame, 0, sizeof(session.m_abFrame));
    session.m_abFrame[2] = request.nCmd;
    session.m_abFrame[3] = request.nSub;

    const int nResult = session.WaitForResponse();
    if (nResult != 0) {
        const unsigned nLength = session.m_abFrame[1];
        if (session.m_abFrame[0] != 0xC3 || nLength == 0xFF ||
            session.m_abFrame[nLength + 3] != 0xC6 ||
            session.ComputeChecksum(static_cast<std::uint16_t>(nLength)) !=
                session.m_abFrame[nLength + 2] ||
            g_nCommStatus != COMM_SUCCESS) {
            std::abort();
        }
    }
    if (session.m_strTimeZone.size() > 254 || session.m_strListedFile.size() > 254 ||
        session.m_szSerial.size() > 20) {
        std::abort();
    }

    // The same bytes as a frame buffer of any content: the answer views stay in the payload.
    std::memset(session.m_abFrame, 0, sizeof(session.m_abFrame));
    std::memcpy(session.m_abFrame, pData, nSize < kFrameBufferSize ? nSize : kFrameBufferSize);
    session.ProcessResponse();
    if (session.AnswerText(2).size() > 255 || session.AnswerBytes(2, 100000).size() > 255) {
        std::abort();
    }
    return 0;
}
