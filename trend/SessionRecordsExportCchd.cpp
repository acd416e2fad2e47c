// The line of a CCHD screening record: result, readings, settings, sensor and sample lists.
#include <cinttypes>

#include "platform/LeReader.h"
#include "platform/Numbers.h"
#include "trend/SessionRecordsExport.h"
#include "trend/TrendText.h"

namespace {

// The result block at slot offset 99 and the sample lists behind it.
constexpr std::size_t kResultOffset = kSlotPayloadOffset;
constexpr std::size_t kSamplesOffset = 125;

const char* const kResultTexts[8] = {
    "RESULT_FAIL_SPO2_DIFF; ",
    "RESULT_FAIL_PRE_AND_POST_SPO2; ",
    "RESULT_FAIL_POSTDUCTAL_SPO2; ",
    "RESULT_FAIL_PREDUCTAL_SPO2; ",
    "RESULT_FAIL_POSTDUCTAL_PI; ",
    "RESULT_FAIL_PREDUCTAL_PI; ",
    "RESULT_RESERVED; ",
    "RESULT_PASS; ",
};

// A reading in tenths; 0xFFFF: none.
void AppendTenths(std::string& str, std::uint16_t wValue)
{
    if (wValue == 0xFFFF) {
        str += "--";
    } else {
        AppendFixed(str, static_cast<float>(wValue) * 0.1f, 1);
    }
    str += ',';
}

// n samples from nOffset of the slot: "--;" for 0xFF, else the number and ";". A list that
// would run past the slot's end stops there.
void AppendSamples(std::string& str, const SessionSlot& slot, std::size_t nOffset,
                   std::size_t nCount)
{
    for (std::size_t i = 0; i < nCount && nOffset + i < slot.size(); ++i) {
        const unsigned char by = slot[nOffset + i];
        if (by == 0xFF) {
            str += "--";
        } else {
            AppendInteger(str, by);
        }
        str += ';';
    }
}

} // namespace

void CSessionRecordsExport::WriteCchdSession(const SessionSlot& slot, std::string& strRow)
{
    CLeReader block(slot.data() + kResultOffset, slot.size() - kResultOffset);
    std::uint8_t byResult = 0;
    std::uint16_t awReading[4] = {};
    std::uint8_t abySetting[4] = {};
    std::uint64_t qwEprom = 0;
    std::uint8_t abyCorrelation[5] = {}; // sample count, then the four window bytes
    block.ReadU8(byResult);
    for (std::uint16_t& w : awReading) {
        block.ReadU16(w);
    }
    for (std::uint8_t& by : abySetting) {
        block.ReadU8(by);
    }
    block.ReadU64(qwEprom);
    for (std::uint8_t& by : abyCorrelation) {
        block.ReadU8(by);
    }

    AppendDateTime(strRow, LocalTime(RecordTime(slot)));
    strRow += ',';
    // Labels are scrambled only in the versions that scramble them.
    AppendTwoTexts(strRow, slot, m_bScrambled);
    for (int nBit = 0; nBit < 8; ++nBit) {
        if ((byResult >> nBit) & 1) {
            strRow += kResultTexts[nBit];
        }
    }
    strRow += ',';
    for (std::uint16_t w : awReading) {
        AppendTenths(strRow, w);
    }
    AppendInteger(strRow, abySetting[0]);
    strRow += "%,";
    AppendInteger(strRow, abySetting[1] & 0x7F);
    strRow += "%,";
    AppendInteger(strRow, abySetting[2]);
    strRow += "%,";
    if (abySetting[3] == 0) {
        strRow += "Off";
    } else {
        AppendFixed(strRow, static_cast<float>(abySetting[3]) * 0.1f, 1);
    }
    strRow += ',';
    strRow += Format("%08X%08X", static_cast<unsigned>(qwEprom >> 32),
                     static_cast<unsigned>(qwEprom & 0xFFFFFFFFu));
    strRow += ',';
    for (std::uint8_t by : abyCorrelation) {
        AppendInteger(strRow, by);
        strRow += ',';
    }
    // n preductal samples, then n postductal samples, both inside the slot.
    const std::size_t nSamples = abyCorrelation[0];
    AppendSamples(strRow, slot, kSamplesOffset, nSamples);
    strRow += ',';
    AppendSamples(strRow, slot, kSamplesOffset + nSamples, nSamples);
    strRow += '\n';
}
