#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "instrument/ParamControl.h"
#include "instrument/Profile.h"
#include "platform/OwnerWindow.h"

class CArchive;

// One named kind of profile of an instrument ("Adult", "User Defined", "VitalSignsCheck" ...):
// the parameter controls every profile of the kind carries, and the profiles themselves.
// It owns both control lists and every profile; the maps hold non-owning pointers and texts.
// Invariants: m_nControls, m_nSysVars and m_nProfiles equal the sizes of m_pControls,
// m_pSysVars and m_listProfiles; position p of a profile's m_aValues / m_aKeys belongs to the
// p-th control of m_pControls, of m_aSysValues / m_aSysKeys to the p-th of m_pSysVars; every
// profile with a file name is that name's entry of m_mapFileToProfile.
class CProfileType
{
public:
    // Each workspace-load message list holds at most this many entries.
    static constexpr std::size_t kMaxMessages = 512;

    CProfileType() = default;
    virtual ~CProfileType();
    CProfileType(const CProfileType&) = delete;
    CProfileType& operator=(const CProfileType&) = delete;

    // Deletes every profile (the controls and the file-name map stay).
    void RemoveAllProfiles();
    // Deletes one profile of the list; a pointer that is not in the list changes nothing.
    void RemoveProfile(CProfile* pProfile);
    // Gives a new profile the first free file name of the type, 1 to nMax: "Custom%d.prf" for
    // "User Defined", "SpotCheck%d.prf" for "VitalSignsCheck", else the type name and the
    // number with ".prf". It neither adds nor counts the profile. When every name is taken,
    // shows "Can't assign system name to profile." and leaves the file name empty.
    void AssignProfileFileName(CProfile* pProfile, int nMax, COwnerWindow* pWnd);
    // The type's file name of profile number n: "Custom%d.prf" for "User Defined",
    // "SpotCheck%d.prf" for "VitalSignsCheck", else the type name and the number with ".prf".
    std::string ProfileFileName(int nNumber) const;

    // Appends a profile built for the type's current counts and returns it (not entered in
    // the file map, not named).
    CProfile* AddProfile(const std::string& strName);

    // Stores or loads the type's workspace record. A load that meets a short or corrupt record
    // changes nothing; the archive then reports the read error.
    void Serialize(CArchive& ar);
    // The file name is one of the type's own profile files (its file-name map knows it). A name
    // that came from a workspace must pass this before it names a file on the instrument.
    bool KnowsFileName(const std::string& strFileName) const;

    std::string m_strName;
    std::string m_strPowerOnInfoType; // power-on line of a format-2 "defaultprofile.prf"
    std::vector<std::unique_ptr<CParamControl>> m_pControls; // every kind but SYSVAR
    std::vector<std::unique_ptr<CParamControl>> m_pSysVars;  // the SYSVAR controls
    std::vector<std::unique_ptr<CProfile>> m_listProfiles;   // in the order they were added
    std::map<std::string, CProfile*> m_mapFileToProfile;
    std::map<std::string, std::string> m_mapFileToType; // every file name of the type -> name
    std::vector<std::string> m_listFilePatterns;        // distinct patterns of the controls
    std::map<std::string, int> m_mapTabRows;            // tab label -> control-list rows on it
    std::map<std::string, int> m_mapSysTabRows;         // the same for the SYSVAR list
    int m_nCurProfile = 0; // profile last selected for this type in the main window
    int m_nControls = 0;
    int m_nSysVars = 0;
    int m_nProfiles = 0;
    std::vector<std::string> m_astrUnrecognized; // workspace: stored records matching nothing
    std::vector<std::string> m_astrIdMismatch;   // workspace: stored id or type differed
    std::vector<std::string> m_astrDefaulted;    // workspace: controls it did not hold
};

// A name, in any case, of the special profile types "Instrument", "CCHD" and
// "VitalSignsCheck", whose profiles carry their type's name. Every other type is a regular
// one: its profiles have a label, a power-on choice and settings that may be copied to the
// other regular profiles.
bool IsSpecialProfileName(const std::string& strName);
