/*
 * Keeps named strings and numbers in one QSettings group that stays open for the object's life, so
 * entry names are relative to it. Writes may wait in memory; Flush forces them out and reports the
 * outcome.
 */
#include "app/AppSettings.h"

#include "app/QtText.h"
#include "platform/Numbers.h"

const char* const CAppSettings::kCompany = "Orvanta Corporation";
const char* const CAppSettings::kProgram = "ZOKT";
const char* const CAppSettings::kSection = "Config";

CAppSettings::CAppSettings()
    : m_settings(QSettings::NativeFormat, QSettings::UserScope, QString::fromLatin1(kCompany),
                 QString::fromLatin1(kProgram))
{
    // Otherwise QSettings would also search wider scopes, and a missing entry could yield a value
    // from there instead of the caller's default.
    m_settings.setFallbacksEnabled(false);
    m_settings.beginGroup(QString::fromLatin1(kSection));
}

std::string CAppSettings::GetProfileString(const char* pszEntry, const std::string& strDefault)
{
    QVariant value = m_settings.value(QString::fromLatin1(pszEntry));
    // Only a missing entry is invalid; one stored as empty text is returned as it is, not replaced
    // by the default.
    if (!value.isValid())
        return strDefault;
    return FromQString(value.toString());
}

unsigned CAppSettings::GetProfileInt(const char* pszEntry, unsigned nDefault)
{
    QVariant value = m_settings.value(QString::fromLatin1(pszEntry));
    if (!value.isValid())
        return nDefault;
    // A number stored as text is read as far as it has digits, as the registry's reader does.
    return StrToUL(FromQString(value.toString()), 10);
}

void CAppSettings::WriteProfileString(const char* pszEntry, const std::string& strValue)
{
    m_settings.setValue(QString::fromLatin1(pszEntry), ToQString(strValue));
}

void CAppSettings::WriteProfileInt(const char* pszEntry, unsigned nValue)
{
    m_settings.setValue(QString::fromLatin1(pszEntry), nValue);
}

bool CAppSettings::Flush()
{
    m_settings.sync();
    return m_settings.status() == QSettings::NoError;
}

std::string CAppSettings::FileName() const
{
    return FromQString(m_settings.fileName());
}
