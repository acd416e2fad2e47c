#include "instrument/ValueTypes.h"

#include <cfloat>
#include <climits>
#include <cmath>

#include "platform/Numbers.h"

const std::array<std::string, kValueTypeCount> g_astrValueTypeNames = {
    "TypeERROR",        "TypeFLOAT",         "TypeUINT32",     "TypeINT32",
    "TypeUINT16",       "TypeINT16",         "TypeUINT8",      "TypeINT8",
    "TypeCHAR",         "TypeBOOL",          "TypeSTRING",     "TypeUFIXED32_10",
    "TypeUFIXED32_100", "TypeUFIXED32_1000", "TypeFIXED32_10", "TypeFIXED32_100",
    "TypeFIXED32_1000",
};

int ValueTypeIndex(const std::string& strName)
{
    for (int i = 0; i < kValueTypeCount; ++i) {
        if (g_astrValueTypeNames[static_cast<std::size_t>(i)] == strName) {
            return i;
        }
    }
    return -1;
}

int FixedPointScale(int nType)
{
    switch (nType) {
    case TYPE_UFIXED32_10:
    case TYPE_FIXED32_10:
        return 10;
    case TYPE_UFIXED32_100:
    case TYPE_FIXED32_100:
        return 100;
    case TYPE_UFIXED32_1000:
    case TYPE_FIXED32_1000:
        return 1000;
    default:
        return 0;
    }
}

std::string DisplayToRawText(const std::string& strDisplay, int nType)
{
    const int nScale = FixedPointScale(nType);
    if (nScale != 0) {
        // A decimal text such as "0.29" has no exact binary value: its product with the scale
        // lies a few units of the last place beside the integer (28.999...), and truncating
        // that would write the step below. Such a product counts as the integer; any real
        // fraction is still cut toward zero.
        double dScaled = AtoF(strDisplay) * static_cast<double>(nScale);
        const double dNearest = std::round(dScaled);
        if (std::fabs(dScaled - dNearest) <= 1e-12 * std::fmax(1.0, std::fabs(dNearest))) {
            dScaled = dNearest;
        }
        return Format("%d", DoubleToInt(dScaled));
    }
    return Format("%d", AtoI(strDisplay));
}

std::string RawToDisplayText(const std::string& strRaw, int nType)
{
    const int nScale = FixedPointScale(nType);
    if (nScale != 0) {
        // A raw value is a 32-bit integer on the instrument, signed or unsigned.
        double dRaw = AtoF(strRaw);
        if (std::isnan(dRaw)) {
            dRaw = 0.0;
        } else if (dRaw > static_cast<double>(UINT_MAX)) {
            dRaw = static_cast<double>(UINT_MAX);
        } else if (dRaw < static_cast<double>(INT_MIN)) {
            dRaw = static_cast<double>(INT_MIN);
        }
        return Format("%.2f", dRaw * (1.0 / static_cast<double>(nScale)));
    }
    return Format("%.0f", static_cast<double>(AtoI(strRaw)));
}

float SaturateToFloat(double d)
{
    if (std::isnan(d)) {
        return 0.0f;
    }
    if (d > static_cast<double>(FLT_MAX)) {
        return FLT_MAX;
    }
    if (d < -static_cast<double>(FLT_MAX)) {
        return -FLT_MAX;
    }
    return static_cast<float>(d);
}

std::string FormatValueText(float fValue, int nType)
{
    const double dValue = static_cast<double>(SaturateToFloat(static_cast<double>(fValue)));
    if (nType == TYPE_FLOAT || FixedPointScale(nType) != 0) {
        return Format("%.2f", dValue);
    }
    return Format("%.0f", dValue);
}
