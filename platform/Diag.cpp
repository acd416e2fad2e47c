/*
 * Sends each diagnostic text to the installed sink and, if enabled, to stderr; DiagPrintf formats
 * first and then goes through DiagWrite.
 */
#include "platform/Diag.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/Numbers.h"

namespace {

std::mutex g_diagMutex;
std::function<void(const std::string&)> g_fnDiagSink;

bool DiagEnabledByEnvironment()
{
    // Looked up once, at the first write; later changes to the environment have no effect.
    static const bool bEnabled = std::getenv("ZOKT_DIAG") != nullptr;
    return bEnabled;
}

} // namespace

void DiagWrite(const std::string& strText)
{
    // The lock is held while the sink runs and is not recursive, so a sink must not call DiagWrite
    // or DiagSetSink.
    std::lock_guard<std::mutex> lock(g_diagMutex);
    if (g_fnDiagSink) {
        g_fnDiagSink(strText);
    }
    if (DiagEnabledByEnvironment()) {
        std::fwrite(strText.data(), 1, strText.size(), stderr);
    }
}

void DiagPrintf(const char* pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    std::string strText = FormatV(pszFormat, args);
    va_end(args);
    DiagWrite(strText);
}

void DiagSetSink(std::function<void(const std::string&)> fnSink)
{
    std::lock_guard<std::mutex> lock(g_diagMutex);
    g_fnDiagSink = std::move(fnSink);
}
