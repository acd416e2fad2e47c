#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "instrument/ConfigFileOwner.h"
#include "instrument/InstrumentFamily.h"
#include "instrument/ParamControl.h"
#include "platform/OwnerWindow.h"

// Reads "ZOKT.cfg", the vocabulary of the whole tool: a version line, then one control line per
// configured parameter:
//   family,profile type=file pattern,power-on InfoType,label,value type,kind,default,
//   kind fields...,InfoType name,InfoType id,feature key,key
// It fills, per instrument its owner hands out, the profile-type names and types, and per type
// the two control lists, the file-name map, the file patterns and the rows per tab; it extends
// the owner's list of tab labels. Faults are told in plain boxes as the tool always told them;
// a line that names no family is ignored silently. Runs once at start-up on the window thread.
class CConfigFileLoader
{
public:
    // A control holds at most this many choices (per list); further items and the rest of a
    // range are dropped, since a range of millions of choices would exhaust memory at start-up.
    static constexpr std::size_t kMaxChoices = 100000;

    CConfigFileLoader(CConfigFileOwner& owner, COwnerWindow* pWnd);

    // Reads the file (looked up without regard to case). False, after a box, when it cannot be
    // opened, its version line is wrong or it defines no family; then the program ends.
    bool LoadConfigFile(const std::string& strConfigFile);
    // The same over text already read; strFileName names the file in the messages.
    bool LoadConfigText(const std::string& strFileName, const std::string& strText);

    // After a successful load: the first instrument in family order that the file named.
    CInstrument* m_pInstrument = nullptr;

private:
    void ParseControlLine(std::string strLine, long long nLine);
    static void ParseEnumItem(CParamControl& control, const std::string& strItem);
    static void ParseNibpItem(CParamControl& control, const std::string& strItem);

    CConfigFileOwner& m_owner;
    COwnerWindow* m_pWnd;
    std::array<CInstrument*, kFamilyCount> m_apFound{};
};
