#pragma once

#include <string>
#include <vector>

// The four instrument families, in family order: the index of a codename here is its family
// index (the window's instrument slots, the Connection dialog, Load Workspace).
constexpr int kFamilyCount = 4;
extern const char* const g_aszFamilyCodenames[kFamilyCount];

// The family index of a codename (exact, case-sensitive), or -1.
int FamilyIndex(const std::string& strCodename);

// The model name shown to the user ("Talvex 7", "Norrim", "Kiv 97", "Kiv 67"); "" for a text
// that is no codename.
std::string FamilyDisplayName(const std::string& strCodename);

// The family's serial baud rates in order; empty for a text that is no codename.
std::vector<std::string> FamilyBaudRates(const std::string& strCodename);

// Whether the family speaks TLS when TLS is chosen: "Norrim", "Morlan" and "Quillet" (exact);
// "Tavik" always uses plain TCP.
bool FamilyHasTls(const std::string& strCodename);

// The profile allowance every family shares: whether one more profile of a type may be added to
// nCount, with the most profiles of the type in *pnMax. "Custom", "Adult", "Neonatal",
// "Pediatric", "Instrument", "CCHD" and "VitalSignsCheck" hold one profile, "User Defined"
// eight; any other type is always allowed with a maximum of 8.
bool FamilyProfileAllowed(const std::string& strTypeName, int nCount, int* pnMax);
