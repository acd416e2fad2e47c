#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>

// Number parsing and formatting that never follows the user's locale ('.' is the decimal
// point everywhere). The parsers keep the C library's semantics (leading blanks, a sign, as
// many digits as there are, 0 when there are none) but saturate instead of overflowing.

// atoi: a 32-bit int, saturated to INT_MIN / INT_MAX.
int AtoI(const char* psz);
int AtoI(const std::string& str);

// atof of decimal text: leading blanks, an optional sign, digits with an optional point, and an
// optional exponent ("1e5"); it stops at the first character that does not fit and gives 0 when
// there is no digit. Neither "inf", "nan" nor hexadecimal ("0x1A" reads 0) is a number here.
// pnEnd, when given, receives the number of characters read (0 when there was no number).
double AtoF(const char* psz, std::size_t* pnEnd = nullptr);
double AtoF(const std::string& str, std::size_t* pnEnd = nullptr);

// strtoul with a 32-bit result: saturates to 0xFFFFFFFF; a leading '-' negates modulo 2^32 as
// strtoul does. nBase 0 accepts the 0x / 0 prefixes. pnEnd receives the characters read.
std::uint32_t StrToUL(const char* psz, int nBase, std::size_t* pnEnd = nullptr);
std::uint32_t StrToUL(const std::string& str, int nBase, std::size_t* pnEnd = nullptr);

// strtol with a 32-bit result, saturated to INT_MIN / INT_MAX.
std::int32_t StrToL(const char* psz, int nBase, std::size_t* pnEnd = nullptr);
std::int32_t StrToL(const std::string& str, int nBase, std::size_t* pnEnd = nullptr);

// A double to int as a C cast would, but saturating; NaN gives 0.
int DoubleToInt(double d);

// printf-style formatting in the "C" locale.
std::string Format(const char* pszFormat, ...) __attribute__((format(printf, 1, 2)));
std::string FormatV(const char* pszFormat, va_list args);
