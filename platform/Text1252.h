#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

// All text of the core is Windows-1252 bytes in std::string. These convert to and from UTF-16
// (for the window) and UTF-8. Every byte has a code point, so 1252 -> UTF-16 -> 1252 gives the
// same bytes back; the five bytes 1252 leaves undefined map to the C1 controls of their value.
// A character 1252 cannot hold becomes the replacement character.
std::u16string Cp1252ToUtf16(const std::string& str);
std::string Utf16ToCp1252(const std::u16string& str, char cReplacement = '?');
std::string Cp1252ToUtf8(const std::string& str);
std::string Utf8ToCp1252(const std::string& str, char cReplacement = '?');
// Whether the byte is a character 1252 defines that is written, not a control: the blank and
// every letter, digit and sign, but none of the C0 and C1 controls, DEL and the five bytes 1252
// leaves undefined.
bool IsPrintable1252(char c);
// A path as 1252 text, for a status line or a box that shows it. The file system names paths
// in UTF-8, so its bytes are no 1252 text: converted here, a folder such as "/home/jürgen"
// keeps its letters. A letter 1252 cannot hold, and a byte that is no UTF-8, shows as '?'.
// The result is for showing only; the path itself is opened with its own bytes.
std::string PathText(const std::string& strPath);

// Upper/lower case of one 1252 character and case-insensitive comparison, independent of the
// locale (the accented letters of 1252 included). Comparison is by upper case, the order in
// which the instrument's and Windows' file systems list names.
char ToUpper1252(char c);
char ToLower1252(char c);
// The whole text in lower case, character by character as ToLower1252.
std::string ToLower1252(const std::string& str);
int CompareNoCase(const std::string& a, const std::string& b);
bool EqualsNoCase(const std::string& a, const std::string& b);

// Whether the text begins with, ends with or holds the part, byte for byte (case counts).
bool StartsWith(std::string_view str, std::string_view strPart);
bool EndsWith(std::string_view str, std::string_view strPart);
bool Contains(std::string_view str, std::string_view strPart);
// Whether the text equals one of the names, byte for byte.
bool IsOneOf(std::string_view str, std::initializer_list<const char*> listNames);
