#pragma once

// A fresh folder for one fuzz input, under $TMPDIR (else /tmp) and named
// "zokt-fuzz-<strName>-XXXXXX"; the target removes it when the input is done. Header-only, as
// the fuzz targets are built without the test library. Aborts when no folder can be made.
#include <cstdlib>
#include <stdlib.h>
#include <string>

inline std::string MakeFuzzTempFolder(const std::string& strName)
{
    const char* pszBase = std::getenv("TMPDIR");
    std::string strTemplate =
        std::string(pszBase != nullptr ? pszBase : "/tmp") + "/zokt-fuzz-" + strName + "-XXXXXX";
    if (::mkdtemp(&strTemplate[0]) == nullptr) {
        std::abort();
    }
    return strTemplate;
}
