// The head of a workspace file, shared by every instrument family.
#include <algorithm>
#include <cstdint>

#include "instrument/Archive.h"
#include "instrument/Instrument.h"

namespace {

constexpr std::uint32_t kInstrumentRecordVersion = 2;

} // namespace

void CInstrument::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteDword(kInstrumentRecordVersion);
        ar.WriteString(m_strFamily);
        ar.WriteDword(static_cast<std::uint32_t>(std::clamp(m_nProfileTypes, 0, kMaxProfileTypes)));
        return;
    }
    std::uint32_t dwVersion = 0; // not tested
    std::string strFamily;
    if (ar.ReadDword(dwVersion) && ar.ReadString(strFamily)) {
        m_strFamily = strFamily;
    }
}
