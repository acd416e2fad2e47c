#include "trend/TrendRowText.h"

#include "trend/TrendText.h"

namespace {

bool IsTwoDigits(int n)
{
    return n >= 0 && n <= 99;
}

// "%02d<cBetween>%02d<cBetween>%02d," of three fields of the date or the time.
std::string ThreeFields(int nFirst, int nSecond, int nThird, char cBetween)
{
    std::string str;
    AppendPadded(str, nFirst, 2);
    str += cBetween;
    AppendPadded(str, nSecond, 2);
    str += cBetween;
    AppendPadded(str, nThird, 2);
    str += ',';
    return str;
}

} // namespace

void CTrendRowText::Start(const SRowTime& t)
{
    m_csv.nSize = 0;
    m_out.nSize = 0;
    // A date whose fields the calendar keeps in range is made once a day.
    const bool bKeyed = IsTwoDigits(t.nMonth) && IsTwoDigits(t.nDay) && t.nYear >= 0;
    const std::int64_t nKey = bKeyed ? (std::int64_t{t.nYear} * 100 + t.nMonth) * 100 + t.nDay : -1;
    if (nKey < 0 || nKey != m_nDateKey) {
        m_strDate = ThreeFields(t.nMonth, t.nDay, t.nYear, '/');
        m_nDateKey = nKey;
    }
    Put(m_csv, m_strDate.data(), m_strDate.size());
    if (IsTwoDigits(t.nHour) && IsTwoDigits(t.nMinute) && IsTwoDigits(t.nSecond)) {
        char ach[9];
        std::memcpy(ach, kDigitPairs + 2 * t.nHour, 2);
        ach[2] = ':';
        std::memcpy(ach + 3, kDigitPairs + 2 * t.nMinute, 2);
        ach[5] = ':';
        std::memcpy(ach + 6, kDigitPairs + 2 * t.nSecond, 2);
        ach[8] = ',';
        Put(m_csv, ach, sizeof ach);
    } else {
        const std::string strTime = ThreeFields(t.nHour, t.nMinute, t.nSecond, ':');
        Put(m_csv, strTime.data(), strTime.size());
    }
    // The ".out" row begins with the same cells.
    Put(m_out, m_csv.vec.data(), m_csv.nSize);
}

void CTrendRowText::SetCellNames(const std::vector<std::string>& vecNames)
{
    m_vecCellNames.clear();
    m_nCellsCsvRoom = 0;
    m_nCellsOutRoom = 0;
    for (const std::string& strName : vecNames) {
        SCellName name;
        name.str = strName + "=";
        name.nSize = name.str.size();
        name.bShort = name.str.size() <= sizeof name.achShort;
        if (name.bShort) {
            std::memcpy(name.achShort, name.str.data(), name.str.size());
        }
        // A value and its ',' on the CSV row; the name (copied in one move of 32 bytes when
        // short), the value and its ',' on the ".out" row.
        m_nCellsCsvRoom += kNumberRoom + 1;
        m_nCellsOutRoom += sizeof name.achShort + name.str.size() + kNumberRoom + 1;
        m_vecCellNames.push_back(name);
    }
}
