/*
 * Converts strings between the program's byte strings and Qt, as Windows-1252 for text and in the
 * platform's file name encoding for paths.
 */
#include "app/QtText.h"

#include <QFile>

#include "platform/Text1252.h"

QString ToQString(const std::string& str)
{
    std::u16string u = Cp1252ToUtf16(str);
    return QString(reinterpret_cast<const QChar*>(u.data()), static_cast<qsizetype>(u.size()));
}

std::string FromQString(const QString& str)
{
    // The size is passed along, so a null character inside the text does not cut it short.
    return Utf16ToCp1252(std::u16string(reinterpret_cast<const char16_t*>(str.utf16()),
                                        static_cast<std::size_t>(str.size())));
}

QString ToQPath(const std::string& strPath)
{
    return QFile::decodeName(QByteArray(strPath.data(), static_cast<qsizetype>(strPath.size())));
}

std::string FromQPath(const QString& strPath)
{
    QByteArray bytes = QFile::encodeName(strPath);
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}
