#pragma once

// Builds "SessionRecords.dat" files in memory: the 12-byte header and 256-byte slots of CCHD
// screening, Vital Signs Check and HEMX records and their continuation slots. Header-only, so
// that the fuzz targets can use it without the test library.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/LeWriter.h"

using TestSlot = std::vector<unsigned char>; // always 256 bytes

// A record's first slot: code, time value, 80 label bytes (as stored), the valid flag, the
// continuation mark (0xFF: continuation slots follow) and up to 157 payload bytes.
inline TestSlot TestFirstSlot(std::uint32_t dwCode, std::uint32_t dwTime,
                              const std::string& strLabel,
                              const std::vector<unsigned char>& vecPayload = {},
                              std::uint8_t byValid = 1, std::uint8_t byContinued = 0)
{
    CLeWriter w;
    w.U8(0);
    w.U32(dwCode);
    w.U32(0);
    w.U32(dwTime);
    w.U32(0);
    w.FixedText(strLabel, 80);
    w.U8(byValid);
    w.U8(byContinued);
    std::vector<unsigned char> vecTail = vecPayload;
    vecTail.resize(157, 0);
    w.Bytes(vecTail);
    return w.Data();
}

// A continuation slot with up to 254 payload bytes; bMore: a further continuation follows.
inline TestSlot TestContinuationSlot(bool bMore, const std::vector<unsigned char>& vecPayload)
{
    TestSlot slot(256, 0);
    slot[0] = 1;
    slot[1] = bMore ? 0xFF : 0x00;
    for (std::size_t i = 0; i < vecPayload.size() && i < 254; ++i) {
        slot[2 + i] = vecPayload[i];
    }
    return slot;
}

// Splits a Vital Signs Check payload over a first slot and as many continuation slots as it
// needs.
inline std::vector<TestSlot> TestVscSlots(std::uint32_t dwTime, const std::string& strLabel,
                                          const std::vector<unsigned char>& vecPayload)
{
    std::vector<TestSlot> slots;
    const std::size_t nFirst = std::min<std::size_t>(vecPayload.size(), 157);
    const bool bMore = vecPayload.size() > 157;
    slots.push_back(
        TestFirstSlot(0x81640600u, dwTime, strLabel,
                      std::vector<unsigned char>(vecPayload.begin(), vecPayload.begin() + nFirst),
                      1, bMore ? 0xFF : 0));
    for (std::size_t nPos = 157; nPos < vecPayload.size(); nPos += 254) {
        const std::size_t nEnd = std::min(vecPayload.size(), nPos + 254);
        slots.push_back(TestContinuationSlot(
            nEnd < vecPayload.size(),
            std::vector<unsigned char>(vecPayload.begin() + nPos, vecPayload.begin() + nEnd)));
    }
    return slots;
}

// The whole file: header (next index, count) and the slots; nExtra zero bytes after them.
inline std::vector<unsigned char> TestRecordsFile(std::uint16_t wNext, std::uint16_t wCount,
                                                  const std::vector<TestSlot>& slots,
                                                  std::size_t nExtra = 0)
{
    CLeWriter w;
    w.U8(0);
    w.U16(wNext);
    w.U16(wCount);
    w.FixedText("", 7);
    for (const TestSlot& slot : slots) {
        w.Bytes(slot);
    }
    std::vector<unsigned char>& vec = w.Data();
    vec.resize(vec.size() + nExtra, 0);
    return vec;
}

// The payload of a Vital Signs Check record, module by module.
struct STestVscParam
{
    std::uint16_t wId;
    std::uint16_t wUnit;
    std::uint32_t dwValue;
    std::uint8_t byType;
};

inline void TestVscModule(CLeWriter& w, const std::string& strName,
                          const std::vector<STestVscParam>& vecParams, int nStoredCount = -1)
{
    w.FixedText("first", 20);
    w.FixedText(strName, 20);
    w.U8(static_cast<std::uint8_t>(nStoredCount >= 0 ? nStoredCount
                                                     : static_cast<int>(vecParams.size())));
    for (const STestVscParam& p : vecParams) {
        w.U16(p.wId);
        w.U16(p.wUnit);
        w.U32(p.dwValue);
        w.U8(p.byType);
    }
}

// A HEMX payload: duration, entry count and entries {id, flags, value}.
struct STestHemxEntry
{
    std::uint8_t byId;
    std::uint8_t byFlags;
    std::int32_t nValue;
};

inline std::vector<unsigned char> TestHemxPayload(std::uint16_t wDuration,
                                                  const std::vector<STestHemxEntry>& vecEntries,
                                                  int nStoredCount = -1)
{
    CLeWriter w;
    w.U16(wDuration);
    w.U8(static_cast<std::uint8_t>(nStoredCount >= 0 ? nStoredCount
                                                     : static_cast<int>(vecEntries.size())));
    for (const STestHemxEntry& e : vecEntries) {
        w.U8(e.byId);
        w.U8(e.byFlags);
        w.I32(e.nValue);
    }
    return w.Data();
}
