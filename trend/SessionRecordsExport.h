#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "trend/LabelKey.h"
#include "trend/OutputFile.h"
#include "trend/TrendExport.h"

// "SessionRecords.dat": a 12-byte header, then a ring of 256-byte slots.
constexpr std::size_t kSessionRecordsHeaderSize = 12;
constexpr std::size_t kSessionSlotSize = 256;
// Record codes of a record's first slot.
constexpr std::uint32_t kCchdRecordCode = 0x8163E700u;
constexpr std::uint32_t kVscRecordCode = 0x81640600u;
constexpr std::uint32_t kHemxRecordCode = 0x81635E00u;
// Where the parts of a first slot lie.
constexpr std::size_t kSlotCodeOffset = 1;
constexpr std::size_t kSlotTimeOffset = 9;
constexpr std::size_t kSlotLabelOffset = 17;
constexpr std::size_t kSlotValidOffset = 97;
constexpr std::size_t kSlotContinuedOffset = 98;
constexpr std::size_t kSlotPayloadOffset = 99;
// A continuation slot carries its payload from byte 2.
constexpr std::size_t kContinuationPayloadOffset = 2;

using SessionSlot = std::array<unsigned char, kSessionSlotSize>;

// One row of the Vital Signs Check column table: the column name of a parameter id with a unit.
struct SParamColumn
{
    const char* szName;
    std::uint16_t wParamId;
    std::uint16_t wUnit;
};
using ModuleParamMap = std::map<std::string, std::vector<SParamColumn>>;

// A parameter of a Vital Signs Check module, as stored.
struct SVscParam
{
    std::uint16_t wParamId = 0;
    std::uint16_t wUnit = 0;
    std::uint32_t dwValue = 0;
    std::uint8_t byType = 0; // bits 0-4: value type; bit 7: edited by the user
};

struct SVscModule
{
    std::string strFirstName;
    std::string strName;
    std::vector<SVscParam> vecParams;
};

// One entry of a HEMX record; a position without an entry keeps these marker values.
struct SHemxEntry
{
    std::uint8_t byId = 0xFF;
    std::uint8_t byFlags = 0xFF;
    std::int32_t nValue = -1;
};
// Entries are kept by id, 1 to 23 (position 0 stays unused).
constexpr std::size_t kHemxFirstId = 1;
constexpr std::size_t kHemxLastId = 23;

struct SHemxRecord
{
    std::uint16_t wDuration = 0;
    std::array<SHemxEntry, kHemxLastId + 1> aEntries{};
};

// The session-record export of one archive of versions 4102 to 4105: walks the slot ring of
// "SessionRecords.dat" from its oldest slot and writes every valid CCHD screening, Vital Signs
// Check and HEMX record into the CSV file of its kind ("CCHDSesions_<suffix>.csv",
// "VitalSignsCheckSessions_<suffix>.csv", "HEMXSesions_<suffix>.csv" in the output folder),
// each created with its header line when its first record is met.
//
// The file is untrusted: the slot count comes from the file's size, at most that many slots
// are visited, and nothing of a record is read outside its slot (or, for a Vital Signs Check
// record, outside the payload its slots carry).
class CSessionRecordsExport
{
public:
    explicit CSessionRecordsExport(STrendExportContext& ctx);

    // False when the file does not open, or when an output file could not be created or
    // written (the records of the other kinds are written all the same).
    bool Run(const std::string& strPath);

    // The column table of the Vital Signs Check parameters, by module name.
    static void BuildModuleParamMap(ModuleParamMap& map);
    // The column names of the HEMX entries, by id.
    static void BuildSessionParamNames(std::map<int, std::string>& map);

    // The modules of a Vital Signs Check payload: only modules and parameters that the
    // payload holds whole.
    static std::vector<SVscModule> ParseVscPayload(const std::vector<unsigned char>& vecPayload);
    // The HEMX record of a first slot: at most the 25 entries that fit in the slot.
    static SHemxRecord ParseHemxRecord(const SessionSlot& slot);

    // "%02d/%02d/%02d %02d:%02d:%02d" of month, day, year, hour, minute and second.
    static void AppendDateTime(std::string& str, const std::tm& tm);

private:
    enum EKind
    {
        KIND_CCHD,
        KIND_VSC,
        KIND_HEMX,
        KIND_COUNT
    };
    struct SKindFile
    {
        COutputFile file;
        bool bTried = false;
        bool bOpen = false;
        bool bWriteFailed = false;
        int nNextRecord = 1;
    };

    void VisitSlot(const SessionSlot& slot);
    // Creates the kind's file with its header when its first record is met; false when the
    // file could not be created.
    bool OpenKind(EKind eKind);
    std::string OutputPath(const char* pszWord) const;
    std::string HeaderLine(EKind eKind) const;
    // The record number and its comma, and the next number.
    void AppendRecordNumber(EKind eKind, std::string& str);
    void WriteKind(EKind eKind, const std::string& strText);

    // Seconds since 1970 UTC of a slot's time value.
    std::int64_t RecordTime(const SessionSlot& slot) const;
    // The instrument's local time of t (UTC when the conversion fails).
    std::tm LocalTime(std::int64_t t) const;
    static std::tm UtcTime(std::int64_t t);
    // The label bytes to show: de-scrambled when bDescramble, else as stored. False when a
    // de-scrambled label is asked for but the serial number is not known.
    bool LabelOf(const SessionSlot& slot, bool bDescramble, LabelBytes& label);
    // The two texts of a label ("--" for an empty one), each followed by ",".
    void AppendTwoTexts(std::string& str, const SessionSlot& slot, bool bDescramble);

    void WriteCchdSession(const SessionSlot& slot, std::string& strRow);
    void StartVscSession(const SessionSlot& slot);
    void FinishVscSession();
    void WriteVscSession(const std::vector<unsigned char>& vecPayload,
                         std::vector<SVscModule>& vecModules, std::string& strRow);
    void AppendVscValue(std::string& str, const SVscParam& param) const;
    void WriteHemxSession(const SessionSlot& slot, const SHemxRecord& record, std::string& strRow);

    STrendExportContext& m_ctx;
    std::uint16_t m_wVersion = 0;
    bool m_bScrambled = false; // labels of versions 4104 and 4105
    std::int64_t m_nTimeBase = 0;
    std::array<SKindFile, KIND_COUNT> m_aFiles;
    bool m_bFailed = false;

    bool m_bKeyTried = false;
    bool m_bKeyMade = false;
    LabelKey m_key{};

    bool m_bVscPending = false;
    std::vector<unsigned char> m_vecVscPayload;
    std::vector<SVscModule> m_vecModules;
    std::string m_strVscRow;
};
