// The block of lines of a Vital Signs Check record: its modules and their parameters, one
// parameter a line, named by the column table.
#include "platform/LeReader.h"
#include "platform/Numbers.h"
#include "trend/SessionRecordsExport.h"
#include "trend/TrendText.h"

namespace {

// A module starts with two 20-byte names and a count byte, 41 bytes in all. A parameter takes 9
// bytes: id and unit of two each, a four-byte value and a type byte.
constexpr std::size_t kNameSize = 20;
constexpr std::size_t kModuleHeaderSize = 2 * kNameSize + 1;
constexpr std::size_t kParamSize = 9;
// The parameter that holds a time of its own ("Measured Epoch Timestamp").
constexpr std::uint16_t kEpochParamId = 2448;
constexpr std::uint16_t kEpochUnit = 2176;

// Row positions matter, because kModuleRows refers to them by index: a row added in the middle
// shifts every later range. An id may appear with several units, such as 29220 with three, so id
// and unit together select the name.
const SParamColumn g_aParamColumns[] = {
    {"SpO2", 19384, 544},
    {"FSATX", 61448, 544},
    {"PR", 18458, 2720},
    {"Plrx", 20586, 2784},
    {"HEMX (g/dL)", 29220, 2112},
    {"HEMX (mmol/L)", 29220, 4722},
    {"HEMX (g/L)", 29220, 2048},
    {"FERX", 29216, 544},
    {"VARx", 61446, 512},
    {"CARBX", 29212, 544},
    {"Pi", 61447, 512},
    {"OXCX", 29208, 6418},
    {"HYx", 61450, 512},
    {"QVARx", 61449, 512},
    {"Acrx", 20578, 2784},
    {"EtCO2 (mmHg)", 20656, 3872},
    {"EtCO2 (kPa)", 20656, 3843},
    {"EtCO2 (%)", 20656, 544},
    {"FiCO2 (mmHg)", 20664, 3872},
    {"FiCO2 (kPa)", 20664, 3843},
    {"FiCO2 (%)", 20664, 544},
    {"RR", 20522, 2784},
    {"EtN2O (%)", 21036, 544},
    {"FiN2O (%)", 21120, 544},
    {"EtO2 (%)", 21368, 544},
    {"FiO2 (%)", 21124, 544},
    {"MAC", 21800, 512},
    {"DQx", 22588, 512},
    {"ARTF", 24200, 544},
    {"SR", 23952, 544},
    {"EMG", 22568, 544},
    {"Temperature (F)", 19272, 4416},
    {"Temperature (C)", 19272, 6048},
    {"Thermometer Site", 2429, 512},
    {"Measured Epoch Timestamp", kEpochParamId, kEpochUnit},
    {"NIBP Systolic", 18949, 3872},
    {"NIBP Diastolic", 18950, 3872},
    {"NIBP PR", 18474, 2720},
    {"NIBP MAP", 18951, 3872},
    {"Measured Epoch Timestamp", kEpochParamId, kEpochUnit},
    {"EWS Score", 61456, 512},
    {"EWS Risk", 61457, 512},
};

// Rows of g_aParamColumns per module: [first, end).
struct SModuleRows
{
    const char* pszModule;
    std::size_t nFirst;
    std::size_t nEnd;
};
// The NIBP names share one range of rows. The ranges are used as they stand when the map is built,
// so no end may go past the 42 rows of the table.
const SModuleRows kModuleRows[] = {
    {"Prismo", 0, 15}, {"Capnography", 15, 27}, {"Cerevo", 27, 31}, {"Temperature", 31, 35},
    {"NIBP", 35, 40},  {"NIBP1", 35, 40},       {"NIBP2", 35, 40},  {"NIBP3", 35, 40},
    {"NIBP4", 35, 40}, {"NIBP5", 35, 40},       {"EWS", 40, 42},
};

// A name text: up to its first zero byte, at most 20 characters.
std::string NameText(const std::string& strField)
{
    // Without a zero byte, find returns npos and substr keeps the whole field.
    return strField.substr(0, strField.find('\0'));
}

// Looks the module up by strName, then takes the row where both id and unit match. In
// "Capnography", id 20522 with unit 2784 gives "RR", or "RR (user edited)" when bit 7 of the type
// is set. An unknown module or pair falls back to the bare id, so the parameter still gets a line.
std::string ColumnName(const ModuleParamMap& map, const SVscModule& module, const SVscParam& param)
{
    const bool bEdited = (param.byType & 0x80) != 0;
    const auto it = map.find(module.strName);
    if (it != map.end()) {
        for (const SParamColumn& column : it->second) {
            if (column.wParamId == param.wParamId && column.wUnit == param.wUnit) {
                return bEdited ? Format("%s (user edited)", column.szName) : column.szName;
            }
        }
    }
    return bEdited ? Format("%d (user edited)", param.wParamId) : Format("%d", param.wParamId);
}

} // namespace

void CSessionRecordsExport::BuildModuleParamMap(ModuleParamMap& map)
{
    map.clear();
    for (const SModuleRows& rows : kModuleRows) {
        map[rows.pszModule].assign(g_aParamColumns + rows.nFirst, g_aParamColumns + rows.nEnd);
    }
}

std::vector<SVscModule>
CSessionRecordsExport::ParseVscPayload(const std::vector<unsigned char>& vecPayload)
{
    std::vector<SVscModule> vecModules;
    CLeReader in(vecPayload);
    std::uint8_t byModules = 0;
    // The first byte is passed over and the second is the module count. A payload too short for
    // both yields no modules.
    if (!in.Skip(1) || !in.ReadU8(byModules)) {
        return vecModules;
    }
    for (unsigned m = 0; m < byModules; ++m) {
        SVscModule module;
        std::uint8_t byParams = 0;
        if (in.Remaining() < kModuleHeaderSize) {
            break; // the payload ends inside the module's header: the module is not there
        }
        in.ReadString(kNameSize, module.strFirstName);
        in.ReadString(kNameSize, module.strName);
        in.ReadU8(byParams);
        module.strFirstName = NameText(module.strFirstName);
        module.strName = NameText(module.strName);
        // Only the parameters the payload holds whole.
        const std::size_t nParams = std::min<std::size_t>(byParams, in.Remaining() / kParamSize);
        // The count is already cut to what is left: 5 declared parameters with 30 bytes remaining
        // give 30 / 9 = 3, so these reads stay inside the payload.
        for (std::size_t p = 0; p < nParams; ++p) {
            SVscParam param;
            in.ReadU16(param.wParamId);
            in.ReadU16(param.wUnit);
            in.ReadU32(param.dwValue);
            in.ReadU8(param.byType);
            module.vecParams.push_back(param);
        }
        vecModules.push_back(std::move(module));
        // A shortened module is kept with the parameters it has, but parsing ends here. The bytes
        // left are part of a parameter and must not be read as the next module's header.
        if (nParams < byParams) {
            break;
        }
    }
    return vecModules;
}

void CSessionRecordsExport::AppendVscValue(std::string& str, const SVscParam& param) const
{
    // The stored 32 bits are read in four ways, and the type picks one. A value of 0x0000FFF6 is
    // 65526 as unsigned 16 bits but -10 as signed 16 bits.
    const std::uint32_t v = param.dwValue;
    const std::uint16_t w = static_cast<std::uint16_t>(v & 0xFFFF);
    const std::int32_t n32 = static_cast<std::int32_t>(v);
    const std::int16_t n16 = static_cast<std::int16_t>(w);
    static const float kFactor[3] = {0.1f, 0.01f, 0.001f};
    const int nType = param.byType & 0x1F;
    switch (nType) {
    case 1:
    case 6:
        AppendInteger(str, v);
        break;
    case 2:
        // Only this id and unit together mean a time. Zero means no time was stored and would
        // otherwise print as a date in 1970.
        if (param.wParamId == kEpochParamId && param.wUnit == kEpochUnit) {
            if (v == 0) {
                str += "--";
            } else {
                AppendDateTime(str, LocalTime(static_cast<std::int64_t>(v)));
            }
        } else {
            AppendInteger(str, v);
        }
        break;
    case 3:
        AppendInteger(str, n32);
        break;
    case 4:
        AppendInteger(str, w);
        break;
    case 5:
    case 7:
        AppendInteger(str, n16);
        break;
    case 8: {
        // One character; one that would split the row or its columns is made safe.
        const char c = static_cast<char>(v & 0xFF);
        str += c == '\0' ? std::string() : CsvSafeText(std::string(1, c));
        break;
    }
    case 9:
        str += v != 0 ? "TRUE" : "FALSE";
        break;
    // Types 11 to 22 form four groups of three: unsigned 32, signed 32, unsigned 16 and signed 16
    // bits. Within a group the factor goes 0.1, 0.01, 0.001 and the last argument 1, 2, 3. Type 18
    // with 1234 uses factor 0.01 and argument 2, for 12.34.
    case 11:
    case 12:
    case 13:
        AppendFixed(str, static_cast<float>(v) * kFactor[nType - 11], nType - 10);
        break;
    case 14:
    case 15:
    case 16:
        AppendFixed(str, static_cast<float>(n32) * kFactor[nType - 14], nType - 13);
        break;
    case 17:
    case 18:
    case 19:
        AppendFixed(str, static_cast<float>(w) * kFactor[nType - 17], nType - 16);
        break;
    case 20:
    case 21:
    case 22:
        AppendFixed(str, static_cast<float>(n16) * kFactor[nType - 20], nType - 19);
        break;
    // Types 0, 10 and 23 to 31 end up here. WriteVscSession leaves type 10 out before calling.
    default:
        str += "--";
        break;
    }
}

// Expects strRow to hold the record's first four columns: number, time and two label texts. The
// first module continues that line, and later lines are padded with commas to stay in their
// columns. vecModules is only working storage: it is overwritten here and left empty.
void CSessionRecordsExport::WriteVscSession(const std::vector<unsigned char>& vecPayload,
                                            std::vector<SVscModule>& vecModules,
                                            std::string& strRow)
{
    ModuleParamMap map;
    BuildModuleParamMap(map);
    vecModules = ParseVscPayload(vecPayload);
    for (std::size_t m = 0; m < vecModules.size(); ++m) {
        const SVscModule& module = vecModules[m];
        if (m != 0) {
            strRow += ",,,,";
        }
        strRow += CsvSafeText(module.strName);
        strRow += ',';
        bool bFirst = true;
        for (const SVscParam& param : module.vecParams) {
            // A parameter of type 10 has nothing to show and is left out whole.
            if ((param.byType & 0x1F) == 10) {
                continue;
            }
            // Five commas pass over the four record columns and the module name. bFirst is cleared
            // after the type 10 check, so the first parameter shown, not the first stored, shares
            // the line with the module name.
            if (!bFirst) {
                strRow += ",,,,,";
            }
            bFirst = false;
            strRow += CsvSafeText(ColumnName(map, module, param));
            strRow += ',';
            AppendVscValue(strRow, param);
            strRow += '\n';
        }
        // After parameters this makes an empty line. For a module with no parameter to show, it
        // ends the line that holds the name.
        strRow += '\n';
    }
    strRow += '\n';
    vecModules.clear();
}

void CSessionRecordsExport::StartVscSession(const SessionSlot& slot)
{
    // Replaces whatever row and payload are still held, so a pending record has to be finished
    // before the next one starts.
    m_strVscRow.clear();
    AppendRecordNumber(KIND_VSC, m_strVscRow);
    // The first slot gives 256 - 99 = 157 payload bytes.
    m_vecVscPayload.assign(slot.begin() + kSlotPayloadOffset, slot.end());
    AppendDateTime(m_strVscRow, LocalTime(RecordTime(slot)));
    m_strVscRow += ',';
    // Vital Signs Check labels are de-scrambled in every version.
    AppendTwoTexts(m_strVscRow, slot, true);
    // 0xFF says that more slots carry the rest of the payload. The row and the payload then wait
    // in the members until FinishVscSession runs; with any other value the record is complete and
    // is written at once.
    m_bVscPending = slot[kSlotContinuedOffset] == 0xFF;
    if (!m_bVscPending) {
        FinishVscSession();
    }
}

// Parses the payload only now, since a module or parameter may run across a slot boundary. Call it
// only for a started record: with an empty payload and row it would still write a line break.
void CSessionRecordsExport::FinishVscSession()
{
    m_bVscPending = false;
    WriteVscSession(m_vecVscPayload, m_vecModules, m_strVscRow);
    WriteKind(KIND_VSC, m_strVscRow);
    m_strVscRow.clear();
    m_vecVscPayload.clear();
}
