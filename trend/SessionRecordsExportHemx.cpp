// The line of a HEMX record: its times in UTC, label, gender, results, ranges and exceptions.
#include "platform/LeReader.h"
#include "trend/SessionRecordsExport.h"
#include "trend/TrendText.h"

namespace {

// From byte 99 the slot holds a two-byte duration, a count byte at 101 and the entries from 102.
// Each entry takes six bytes: id, flags, then a four-byte value.
constexpr std::size_t kDurationOffset = kSlotPayloadOffset;
constexpr std::size_t kEntryCountOffset = 101;
constexpr std::size_t kEntriesOffset = 102;
constexpr std::size_t kEntrySize = 6;
// These four ids do not hold a plain scaled number: 18 and 21 are bit fields, 22 and 23 pack two
// 16-bit numbers into one value. Each has its own Append function below.
constexpr int kGenderId = 18;
constexpr int kExceptionId = 21;
constexpr int kLoaId = 22;
constexpr int kValidRangeId = 23;

// Bit 0 of the flags marks a value as not usable, and -1 stands for no value. An entry left at its
// markers fails too, so callers can pass any position of the array without checking it first.
bool HasValue(const SHemxEntry& entry)
{
    return (entry.byFlags & 0x01) == 0 && entry.nValue != -1 && entry.byFlags != 0xFF &&
           entry.byId != 0xFF;
}

// Whether the record holds the entry at all (a position without one keeps its markers).
bool IsPresent(const SHemxEntry& entry)
{
    return entry.byId != 0xFF && entry.byFlags != 0xFF;
}

// Bits 1 and 2 of the flags choose the divisor. With flags 0x04 the index is 2, so a stored 1234
// becomes 12.34. The value is a separate argument so that AppendRange can scale each half of an
// entry by the same flags.
float Scaled(std::uint32_t dwValue, const SHemxEntry& entry)
{
    static const float kDivisor[4] = {1.0f, 10.0f, 100.0f, 1000.0f};
    return static_cast<float>(dwValue) / kDivisor[(entry.byFlags >> 1) & 0x03];
}

void AppendScaled(std::string& str, const SHemxEntry& entry)
{
    if (HasValue(entry)) {
        AppendFixed(str, Scaled(static_cast<std::uint32_t>(entry.nValue), entry), 2);
    } else {
        str += "--";
    }
    str += ',';
}

// The low 16 bits are the first number and the high 16 bits the second. With flags 0 and a value
// of 0x000A0005 the numbers are 5 and 10, and bLeadingMinus puts a minus sign before the first
// only.
void AppendRange(std::string& str, const SHemxEntry& entry, bool bLeadingMinus)
{
    if (!HasValue(entry)) {
        str += "--,";
        return;
    }
    const std::uint32_t dwValue = static_cast<std::uint32_t>(entry.nValue);
    if (bLeadingMinus) {
        str += " -";
    }
    AppendFixed(str, Scaled(dwValue & 0xFFFF, entry), 2);
    str += " - ";
    AppendFixed(str, Scaled(dwValue >> 16, entry), 2);
    str += ',';
}

// Tests IsPresent rather than HasValue, so the value's bits are read even when bit 0 of the flags
// is set. Bits 0 and 1 are conditions and the high half is the gender index: 0x00020001 gives
// "Pregnant;Female". An index above 3 adds no gender text but keeps the column.
void AppendGender(std::string& str, const SHemxEntry& entry)
{
    if (!IsPresent(entry)) {
        str += "--,";
        return;
    }
    const std::uint32_t v = static_cast<std::uint32_t>(entry.nValue);
    if (v & 0x01) {
        str += "Pregnant;";
    }
    if (v & 0x02) {
        str += "Kidney disease;";
    }
    static const char* const kGender[4] = {"Unspecified", "Male", "Female", "Reserved"};
    if ((v >> 16) < 4) {
        str += kGender[v >> 16];
    }
    str += ',';
}

void AppendExceptions(std::string& str, const SHemxEntry& entry)
{
    // Texts come out in the order of this table, not in bit order: bit 17 is written before bit 2.
    static const struct
    {
        int nBit;
        const char* pszText;
    } kExceptions[] = {
        {0, "Low HEMX Confidence;"}, {17, "Low HEMX Perfusion Index;"},
        {2, "Invalid HEMX;"},        {21, "Low HEMX Signal Stability;"},
        {22, "Interference;"},       {26, "HEMX Out of Validated Range;"},
    };
    // The row already holds earlier columns, so the length at entry is what tells whether a text
    // was added. An absent entry and one with none of the listed bits set both end as "--".
    const std::size_t nStart = str.size();
    if (IsPresent(entry)) {
        const std::uint32_t v = static_cast<std::uint32_t>(entry.nValue);
        for (const auto& e : kExceptions) {
            if ((v >> e.nBit) & 1) {
                str += e.pszText;
            }
        }
    }
    if (str.size() == nStart) {
        str += "--";
    }
    str += ',';
}

} // namespace

void CSessionRecordsExport::BuildSessionParamNames(std::map<int, std::string>& map)
{
    // The position in this list is the entry id, so names cannot be reordered or removed without
    // shifting the ids that follow. The empty first text fills the unused id 0.
    static const char* const kNames[kHemxLastId + 1] = {
        "",
        "SpO2",
        "PR",
        "PI",
        "CARBX",
        "FERX",
        "FSATX",
        "HEMX (g dl)",
        "HEMX (mmol L)",
        "HEMX (g L)",
        "HEMX PI Quality",
        "HEMX Signal Stability",
        "HEMX Interference",
        "HEMX Sensor Placement",
        "OXCX",
        "VARX",
        "Acrx",
        "HYX",
        "Gender Demographic",
        "QVARX",
        "Plrx",
        "HEMX Scorecard Exception",
        "HEMX LOA ",
        "HEMX Valid Range ",
    };
    map.clear();
    for (std::size_t id = kHemxFirstId; id <= kHemxLastId; ++id) {
        map[static_cast<int>(id)] = kNames[id];
    }
}

// Fills the array by id, not by stored order. Positions that no entry names keep their markers,
// which the Append functions show as "--".
SHemxRecord CSessionRecordsExport::ParseHemxRecord(const SessionSlot& slot)
{
    SHemxRecord record;
    CLeReader in(slot.data(), slot.size());
    std::uint8_t byCount = 0;
    in.U16At(kDurationOffset, record.wDuration);
    in.U8At(kEntryCountOffset, byCount);
    in.Seek(kEntriesOffset);
    // Entries that would run past the slot's end (beyond the 25th) are not there.
    for (unsigned i = 0; i < byCount; ++i) {
        SHemxEntry entry;
        // 25 entries end at byte 252, and the 4 bytes left are too few for another, whatever the
        // count byte says.
        if (in.Remaining() < kEntrySize) {
            break;
        }
        in.ReadU8(entry.byId);
        in.ReadU8(entry.byFlags);
        in.ReadI32(entry.nValue);
        // The id comes from the file and is used as an index, so it is checked first. An entry
        // with another id is dropped after its six bytes are read, which keeps the next one
        // aligned. When an id repeats, the last entry wins.
        if (entry.byId >= kHemxFirstId && entry.byId <= kHemxLastId) {
            record.aEntries[entry.byId] = entry;
        }
    }
    return record;
}

void CSessionRecordsExport::WriteHemxSession(const SessionSlot& slot, const SHemxRecord& record,
                                             std::string& strRow)
{
    // Both times in UTC.
    const std::int64_t nEnd = RecordTime(slot);
    // The slot's time is the end of the session and the duration is in seconds, so a duration of
    // 90 puts the start a minute and a half earlier.
    AppendDateTime(strRow, UtcTime(nEnd - record.wDuration));
    strRow += ',';
    AppendDateTime(strRow, UtcTime(nEnd));
    strRow += ',';
    AppendInteger(strRow, record.wDuration);
    strRow += ',';

    // One text: up to the first zero byte.
    LabelBytes label{};
    std::string strLabel;
    if (LabelOf(slot, m_bScrambled, label)) {
        strLabel = LabelText(label);
    }
    strRow += strLabel.empty() ? std::string("--") : CsvSafeText(strLabel);
    strRow += ',';

    AppendGender(strRow, record.aEntries[kGenderId]);
    // This is the column order of the output, not id order. Together with the four ids handled on
    // their own, every id from 1 to 23 is written once.
    static const int kScaledIds[] = {7,  1,  2,  3,  4,  5,  6,  8,  9, 14,
                                     15, 16, 17, 19, 20, 10, 11, 12, 13};
    for (int nId : kScaledIds) {
        AppendScaled(strRow, record.aEntries[static_cast<std::size_t>(nId)]);
    }
    AppendRange(strRow, record.aEntries[kLoaId], true);
    AppendRange(strRow, record.aEntries[kValidRangeId], false);
    AppendExceptions(strRow, record.aEntries[kExceptionId]);
    strRow += '\n';
}
