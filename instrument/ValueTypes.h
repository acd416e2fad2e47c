#pragma once

#include <array>
#include <string>

// The instrument's own types of a setting. The position in g_astrValueTypeNames is the
// value-type index that "ZOKT.cfg", format-2 profile files and workspaces carry. The six
// fixed-point types hold the value times 10, 100 or 1000 on the instrument while the user sees
// and edits the decimal value.
enum EValueType
{
    TYPE_ERROR = 0,
    TYPE_FLOAT = 1,
    TYPE_UINT32 = 2,
    TYPE_INT32 = 3,
    TYPE_UINT16 = 4,
    TYPE_INT16 = 5,
    TYPE_UINT8 = 6,
    TYPE_INT8 = 7,
    TYPE_CHAR = 8,
    TYPE_BOOL = 9,
    TYPE_STRING = 10,
    TYPE_UFIXED32_10 = 11,
    TYPE_UFIXED32_100 = 12,
    TYPE_UFIXED32_1000 = 13,
    TYPE_FIXED32_10 = 14,
    TYPE_FIXED32_100 = 15,
    TYPE_FIXED32_1000 = 16,
};

constexpr int kValueTypeCount = 17;

extern const std::array<std::string, kValueTypeCount> g_astrValueTypeNames;

// The index of a type name (exact, case-sensitive), or -1 for any other text.
int ValueTypeIndex(const std::string& strName);

// 10, 100 or 1000 for the fixed-point types, 0 for every other index.
int FixedPointScale(int nType);

// Display text to the decimal integer text a profile file carries: fixed-point types are read
// as a number, scaled and truncated toward zero (a product that misses an integer only by the
// binary error of a decimal text, as 0.29 x 100, counts as that integer); every other type is read
// as an integer (a fractional part is dropped, a text that is no number gives 0). Results saturate
// to the 32-bit range.
std::string DisplayToRawText(const std::string& strDisplay, int nType);

// Raw profile-file text to display text: fixed-point types as "%.2f" of the scaled-down value,
// every other type as the integer.
std::string RawToDisplayText(const std::string& strRaw, int nType);

// A number as the grid shows it: "%.2f" for TypeFLOAT and the fixed-point types, "%.0f" for
// every other index. NaN shows as 0.
std::string FormatValueText(float fValue, int nType);

// A double as a 32-bit float: NaN gives 0, values beyond the float range saturate.
float SaturateToFloat(double d);
