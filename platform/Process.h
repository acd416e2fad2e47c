#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Runs a program as a child process: by absolute path with an argument vector (never through
// a shell), standard input from /dev/null, standard output and error read together through
// one pipe.
struct SProcessOptions
{
    std::vector<std::string> vecRemoveEnv;    // variables left out of the child's environment
    std::string strWorkFolder;                // the child's current folder; empty: ours
    unsigned nTimeoutMs = 120000;             // then the child is killed and reaped
    std::size_t nMaxOutput = 4 * 1024 * 1024; // output beyond this is read and dropped
    bool bNewSession = true;                  // no controlling terminal: it can never prompt
};

struct SProcessResult
{
    bool bStarted = false;
    bool bTimedOut = false;
    bool bSignalled = false;
    int nExitStatus = -1; // the exit code when it exited normally
    std::string strOutput;
};

SProcessResult RunProcess(const std::string& strProgram, const std::vector<std::string>& vecArgs,
                          const SProcessOptions& options = SProcessOptions());
