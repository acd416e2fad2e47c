#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CArchive;
class CProfileType;

// One profile-type record of a workspace file: written straight from a profile type, or read
// whole before anything of the model changes, then merged into the type's configured controls.
// The configuration decides which controls exist; the workspace only supplies values. Records
// that fit no control, controls the workspace lacks and differing ids become the type's three
// message lists.
class CWorkspaceType
{
public:
    // A control or system-variable record as stored.
    struct SRecord
    {
        std::string strInfoType;
        std::uint32_t dwType = 0;
        std::string strInfoTypeId;
        std::string strKey;
        std::string strFeatureKey;
        std::string strFileKey;
        std::string strValue;
    };

    struct SProfile
    {
        std::string strName;
        std::string strFileName;
        std::uint32_t dwPowerOn = 0;
        std::vector<SRecord> vecControls;
        std::vector<SRecord> vecSysVars;
    };

    // Writes the type's record: version 1, name, profiles with their control and
    // system-variable records.
    static void Write(CArchive& ar, const CProfileType& type);
    // Reads one record; false at the first read that fails (the archive holds the error).
    bool Read(CArchive& ar);
    // Replaces the type's profiles by the stored ones and fills its message lists.
    void MergeInto(CProfileType& type) const;

    // The channel a feature key names in the messages: the text after the first "KEY" and one
    // more character, or without its first three characters when it holds no "KEY".
    static std::string ChannelText(const std::string& strFeatureKey);

    std::string m_strName;
    std::vector<SProfile> m_vecProfiles;
};
