#pragma once

#include <QSettings>
#include <string>

// The program's settings: the "Config" section under the company "Orvanta Corporation" and the
// program "ZOKT" (on Linux ~/.config/Orvanta Corporation/ZOKT.conf, on Windows the registry
// key of the same names). Values are Windows-1252 text or unsigned numbers; a missing value
// gives the default. Only this section is read, without fall-backs to other scopes.
class CAppSettings
{
public:
    CAppSettings();

    std::string GetProfileString(const char* pszEntry, const std::string& strDefault = "");
    unsigned GetProfileInt(const char* pszEntry, unsigned nDefault);
    void WriteProfileString(const char* pszEntry, const std::string& strValue);
    void WriteProfileInt(const char* pszEntry, unsigned nValue);
    // Writes everything out; false when the settings could not be stored.
    bool Flush();
    std::string FileName() const;

    static const char* const kCompany;
    static const char* const kProgram;
    static const char* const kSection;

private:
    QSettings m_settings;
};
