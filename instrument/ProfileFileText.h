#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The text of a profile file ("*.prf") and of "defaultprofile.prf": 8-bit text, one record per
// line. Line 1 is the version line ("#Version 3"); in the other lines an empty line or one that
// begins with '#' is a comment. Data lines of format 2:
//   InfoType,Type,Value,Sticky,Changeable
// and of format 3:
//   InfoTypeId,Key,Type,Value,Sticky,Changeable,#InfoType,FeatureKey

// The instrument's file of modes, the reader's and writer's refusal of a version other than 2
// or 3, and the InfoType names whose values the files carry in a form of their own: the
// profile's name, and the ZRS server address (a number in format 3).
extern const char* const g_pszDefaultProfile;      // "defaultprofile.prf"
extern const char* const g_pszIncompatibleVersion; // "Incompatible file version on ..."
extern const char* const g_pszProfileLabel;        // "INFOTYPE_INST_PROFILE_LABEL"
extern const char* const g_pszZrsAddress;          // "INFOTYPE_GATEWAY_SETTING_ZRS_SERVER_IP_..."
// A write's and a read's refusal when a file left from earlier could not be deleted: "%s" is
// its name.
extern const char* const g_pszNotDeleted;     // "%s could not be deleted; nothing is written."
extern const char* const g_pszNotDeletedRead; // "%s could not be deleted; nothing is read."

// The power-on slots of "defaultprofile.prf", 1-based: slot n is g_astrProfileSlots[n - 1].
constexpr int kProfileSlotCount = 12;
extern const std::array<const char*, kProfileSlotCount> g_astrProfileSlots;

// The lines of a file as read in text mode: split at LF, a CR before the LF dropped, each line
// read whole whatever its length; a NUL ends the text of its line. False when the file cannot
// be opened (vecLines is then empty).
bool ReadProfileFileLines(const std::string& strPath, std::vector<std::string>& vecLines);

// The version of a version line: its second blank-separated word ("#Version 3" gives "3"); empty
// when the line has fewer than two words.
std::string ProfileVersionWord(const std::string& strLine);

// An empty line or one that begins with '#'.
bool IsProfileComment(const std::string& strLine);

// The fields of one data line. Fields a line lacks are empty.
struct SProfileLine
{
    std::string strId;         // format 3: the InfoType id as written
    std::string strKey;        // format 3: the key as written
    std::string strType;       // the value-type index, decimal
    std::string strValue;      // the value in instrument form
    std::string strName;       // the InfoType name
    std::string strFeatureKey; // format 3: everything after the name's comma
};

// Splits a data line of format 2 (nFormat 2) or format 3 (any other nFormat).
SProfileLine SplitProfileLine(const std::string& strLine, int nFormat);

// The first comma-separated field of a line read as a hexadecimal number (0 when it is none).
std::uint32_t ProfileLineId(const std::string& strLine);

// floor(x + 0.5) for x >= 0, ceil(x - 0.5) for x < 0.
float RoundHalfAwayFromZero(float x);
