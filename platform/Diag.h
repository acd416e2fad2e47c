#pragma once

#include <functional>
#include <string>

// The diagnostic channel that stands in for the debugger output. Silent unless the
// environment variable ZOKT_DIAG is set (then lines go to stderr) or a sink is installed.
void DiagWrite(const std::string& strText);
void DiagPrintf(const char* pszFormat, ...) __attribute__((format(printf, 1, 2)));

// Installs a sink that receives every diagnostic text (tests capture with it); an empty
// function removes it. Not for use while other threads write.
void DiagSetSink(std::function<void(const std::string&)> fnSink);
