#include "sim/InstrumentSim.h"

#include "sim/SimBytes.h"

// Trend archives. The new commands read them like profiles (0x73 03 05 02 opens a trend
// transfer, see the profile handlers); the old ones list them with 0x71 03 and 0x71 02 and
// read the listed archive with 0x71 01.

void CInstrumentSim::RegisterTrendHandlers()
{
    m_mapHandlers[{0x71, 0x03}] = Member(&CInstrumentSim::OnOldTrendListStart);
    m_mapHandlers[{0x71, 0x02}] = Member(&CInstrumentSim::OnOldTrendListEntry);
}

// 71 03 00 -> 71 03 count
void CInstrumentSim::OnOldTrendListStart(const SSimRequest&)
{
    m_nOldTrendIndex = 0;
    Answer({0x71, 0x03, static_cast<unsigned char>(m_vecTrendArchives.size() & 0xFF)});
}

// 71 02 -> 71 02 00 name size(4) (the name fills LEN - 7 bytes), or NAK 04 when none is left;
// the listed archive is then read with 71 01
void CInstrumentSim::OnOldTrendListEntry(const SSimRequest&)
{
    if (m_nOldTrendIndex >= m_vecTrendArchives.size()) {
        AnswerNak(kSimCodeNoMoreFiles);
        return;
    }
    const SimFileList::value_type& archive = m_vecTrendArchives[m_nOldTrendIndex++];
    std::vector<unsigned char> vec;
    vec.reserve(3 + archive.first.size() + 4);
    vec.push_back(0x71);
    vec.push_back(0x02);
    vec.push_back(0x00);
    vec.insert(vec.end(), archive.first.begin(), archive.first.end());
    SimPushBe32(vec, static_cast<std::uint32_t>(archive.second.size()));
    m_bOldFileOpen = true;
    m_vecOldFile = archive.second;
    Answer(vec);
}
