#pragma once

#include <string>

#include "trend/WindowsTime.h"

// Windows error codes the registry look-up reports.
constexpr long kErrorSuccess = 0;
constexpr long kErrorFileNotFound = 2;
constexpr long kErrorInvalidData = 13;

// The source of Windows time-zone rules by registry key path ("SOFTWARE\Microsoft\Windows
// NT\CurrentVersion\Time Zones\<key>"): whether the key exists, and its "TZI" value. The
// built-in source holds the published rules of every key the zone table names; tests supply
// their own to make a key or a value missing.
class CTimeZoneRegistry
{
public:
    virtual ~CTimeZoneRegistry() = default;

    virtual bool KeyExists(const std::string& strKeyPath) const = 0;
    // kErrorSuccess and the rule, or the Windows error code of the failed read.
    virtual long QueryTzi(const std::string& strKeyPath, STimeZoneInformation& tzi) const = 0;

    // The system's message text for an error code of QueryTzi.
    static std::string ErrorText(long nError);
};

// The built-in rules; lives for the whole program.
const CTimeZoneRegistry& GetBuiltinTimeZoneRegistry();
