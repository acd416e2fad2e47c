/*
 * Answers questions about an instrument family from fixed tables, with the codename as the key.
 * Display names and baud rates come from one private table through FindFamily, while the family
 * index comes from the public codename array. A text that is no codename yields an empty or
 * negative answer instead of an error. The profile allowance depends on the type name and count
 * alone, not on the family.
 */
#include "instrument/InstrumentFamily.h"

const char* const g_aszFamilyCodenames[kFamilyCount] = {"Tavik", "Norrim", "Morlan", "Quillet"};

namespace {

struct SFamily
{
    const char* pszCodename;
    const char* pszDisplayName;
    std::vector<std::string> vecBaudRates;
};

// The table is built once, on the first call, and lives until the program ends, so the returned
// pointer stays valid. Callers must test for null, the answer to an unknown codename.
const SFamily* FindFamily(const std::string& strCodename)
{
    static const SFamily kFamilies[kFamilyCount] = {
        {"Tavik", "Talvex 7", {"9600", "57600"}},
        {"Norrim", "Norrim", {"460800", "921600"}},
        {"Morlan", "Kiv 97", {"921600"}},
        {"Quillet", "Kiv 67", {"921600"}},
    };
    for (const SFamily& family : kFamilies) {
        if (strCodename == family.pszCodename) {
            return &family;
        }
    }
    return nullptr;
}

} // namespace

int FamilyIndex(const std::string& strCodename)
{
    for (int i = 0; i < kFamilyCount; ++i) {
        if (strCodename == g_aszFamilyCodenames[i]) {
            return i;
        }
    }
    return -1;
}

std::string FamilyDisplayName(const std::string& strCodename)
{
    const SFamily* pFamily = FindFamily(strCodename);
    return pFamily != nullptr ? pFamily->pszDisplayName : "";
}

std::vector<std::string> FamilyBaudRates(const std::string& strCodename)
{
    const SFamily* pFamily = FindFamily(strCodename);
    return pFamily != nullptr ? pFamily->vecBaudRates : std::vector<std::string>();
}

// An unknown codename gives false, the same answer as "Tavik".
bool FamilyHasTls(const std::string& strCodename)
{
    return strCodename == "Norrim" || strCodename == "Morlan" || strCodename == "Quillet";
}

bool FamilyProfileAllowed(const std::string& strTypeName, int nCount, int* pnMax)
{
    int nMax = 8;
    bool bAllowed = true;
    static const char* const kSingleTypes[] = {"Custom",     "Adult", "Neonatal",       "Pediatric",
                                               "Instrument", "CCHD",  "VitalSignsCheck"};
    bool bSingle = false;
    for (const char* pszType : kSingleTypes) {
        bSingle = bSingle || strTypeName == pszType;
    }
    if (bSingle) {
        bAllowed = nCount < 1;
        if (bAllowed) {
            nMax = 1;
        }
    } else if (strTypeName == "User Defined") {
        // The count is taken before the addition: 7 allows an eighth profile, 8 refuses a ninth.
        bAllowed = nCount < 8;
    }
    // A caller that needs only the yes or no may pass null.
    if (pnMax != nullptr) {
        *pnMax = nMax;
    }
    return bAllowed;
}
