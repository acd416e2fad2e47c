// Feeds arbitrary bytes to the trend header reader and, as text, to both name-map readers, and
// checks the results stay within what the inputs allow.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "trend/TrendArchiveInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    const std::vector<unsigned char> vecBytes(pData, pData + nSize);
    CTrendArchiveInfo info;
    const bool bRead = info.ParseTrendInfo(vecBytes);
    if (bRead && nSize < CTrendArchiveInfo::HeaderSize(info.m_stTrendInfo.wVersion)) {
        std::abort();
    }
    const std::int64_t nRow = info.m_stTrendInfo.OldestRingRow();
    if (nRow < 0 || nRow >= kTrendRingRows) {
        std::abort();
    }

    const std::string strText(vecBytes.begin(), vecBytes.end());
    std::istringstream in4100(strText);
    info.ParseInfotypeMap4100(in4100);
    std::istringstream in(strText);
    info.ParseInfotypeMap(in);
    // No entry can hold more text than the input.
    for (const auto& entry : info.m_mapParam) {
        if (entry.second.size() > nSize + 4) {
            std::abort();
        }
    }
    for (const auto& entry : info.m_mapEvent) {
        if (entry.first.size() > nSize + 2 || entry.second.size() > nSize) {
            std::abort();
        }
    }
    return 0;
}
