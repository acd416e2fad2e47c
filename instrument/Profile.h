#pragma once

#include <string>
#include <vector>

// One profile of a profile type: its name, its profile-file name, the power-on flag, and for
// every control of the type's control list and of its SYSVAR list a value text and a key (the
// name of the profile file the value belongs to), by position. The arrays get the type's
// counts when the profile is built and never grow.
class CProfile
{
public:
    CProfile(const std::string& strName, const int& nControls, const int& nSysVars);

    // Stores the key at the index of the SYSVAR keys (bSysVar) or of the control keys. An index
    // outside the array is ignored.
    void SetKey(bool bSysVar, int nIndex, const std::string& strKey);

    unsigned char m_bPowerOn = 0; // this profile is the instrument's power-on profile
    std::string m_strName;
    std::string m_strFileName; // such as "Custom3.prf"; empty until one is assigned
    std::vector<std::string> m_aValues;
    std::vector<std::string> m_aSysValues;
    std::vector<std::string> m_aKeys;
    std::vector<std::string> m_aSysKeys;
    bool m_bModuleKeyFound = false; // the last file read held an INFOTYPE_VD module-key line
};
