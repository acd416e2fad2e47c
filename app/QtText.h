#pragma once

#include <QString>
#include <string>

// The window's text crosses to and from the core as Windows-1252 bytes; every byte converts
// to one character and back unchanged.
QString ToQString(const std::string& str);
std::string FromQString(const QString& str);
