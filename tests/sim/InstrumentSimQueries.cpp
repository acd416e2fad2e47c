#include "sim/InstrumentSim.h"

// The short questions: one request, one answer each. Numbers are big-endian.

namespace {

void PushText(std::vector<unsigned char>& vec, const std::string& strText)
{
    vec.insert(vec.end(), strText.begin(), strText.end());
    vec.push_back(0);
}

} // namespace

void CInstrumentSim::RegisterQueryHandlers()
{
    m_mapHandlers[{0x10, -1}] = Member(&CInstrumentSim::OnRevision);
    m_mapHandlers[{0x20, -1}] = Member(&CInstrumentSim::OnModelQuery);
    m_mapHandlers[{0x46, -1}] = Member(&CInstrumentSim::OnTimeZone);
    m_mapHandlers[{0x3A, -1}] = Member(&CInstrumentSim::OnQuery3A);
    m_mapHandlers[{0x2B, -1}] = Member(&CInstrumentSim::OnZrsQuery);
    m_mapHandlers[{0xC7, -1}] = Member(&CInstrumentSim::OnPolicyQuery);
}

// 10 -> 10 rev-high rev-low
void CInstrumentSim::OnRevision(const SSimRequest&)
{
    Answer({0x10, static_cast<unsigned char>(m_config.wProtocolRev >> 8),
            static_cast<unsigned char>(m_config.wProtocolRev & 0xFF)});
}

// 20 5D -> 20 5D set
// 20 29 -> 20 29, twelve bytes of hardware data (revision first), the model byte, the serial
//          number in six bytes
// 20 26 -> 20 26 model text 00
// 20 other -> 20 sub
void CInstrumentSim::OnModelQuery(const SSimRequest& request)
{
    if (request.nSub < 0) {
        AnswerNak(kSimCodeMalformed);
        return;
    }
    std::vector<unsigned char> vec = {0x20, static_cast<unsigned char>(request.nSub)};
    switch (request.nSub) {
    case 0x5D:
        vec.push_back(m_config.nProfileSet);
        break;
    case 0x29: {
        vec.push_back(static_cast<unsigned char>(m_config.wProtocolRev >> 8));
        vec.push_back(static_cast<unsigned char>(m_config.wProtocolRev & 0xFF));
        vec.resize(2 + 12, 0);
        vec.push_back(m_config.nModelByte);
        for (int nShift = 40; nShift >= 0; nShift -= 8) {
            vec.push_back(static_cast<unsigned char>((m_config.nSerial >> nShift) & 0xFF));
        }
        break;
    }
    case 0x26:
        PushText(vec, m_config.strModelName);
        break;
    default:
        break;
    }
    Answer(vec);
}

// 46 -> 48 zone text 00
void CInstrumentSim::OnTimeZone(const SSimRequest&)
{
    std::vector<unsigned char> vec = {0x48};
    PushText(vec, m_config.strTimeZone);
    Answer(vec);
}

// 3A 02 ... -> 3A 02 00 00 00 00
void CInstrumentSim::OnQuery3A(const SSimRequest&)
{
    Answer({0x3A, 0x02, 0x00, 0x00, 0x00, 0x00});
}

// 2B 02 rev(2) 00 00 00 00 -> 2B 02 rev(2) capabilities(4), bit 0: ZRS
void CInstrumentSim::OnZrsQuery(const SSimRequest&)
{
    Answer({0x2B, 0x02, static_cast<unsigned char>(m_config.wProtocolRev >> 8),
            static_cast<unsigned char>(m_config.wProtocolRev & 0xFF), 0x00, 0x00, 0x00,
            static_cast<unsigned char>(m_config.bZrsCapable ? 0x01 : 0x00)});
}

// C7 -> C7 value(2) value(2); 1001 (0x03E9) in the first when policy files are taken
void CInstrumentSim::OnPolicyQuery(const SSimRequest&)
{
    if (m_config.bPolicySupported) {
        Answer({0xC7, 0x03, 0xE9, 0x00, 0x00});
    } else {
        Answer({0xC7, 0x00, 0x00, 0x00, 0x00});
    }
}
