#pragma once

#include <QString>
#include <string>

// The window's text crosses to and from the core as Windows-1252 bytes; every byte converts
// to one character and back unchanged.
QString ToQString(const std::string& str);
std::string FromQString(const QString& str);

// A path crosses as the file system's own bytes (UTF-8 on Linux), not as Windows-1252 text:
// a folder named with letters beyond ASCII must reach the core as the name the file system
// holds, and a core path must reach a file dialog as a folder Qt can find.
QString ToQPath(const std::string& strPath);
std::string FromQPath(const QString& strPath);
