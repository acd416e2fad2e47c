#pragma once

#include <string>
#include <vector>

// The program: the application object, the main window run modally, and the exit code, which
// is the status of the last instrument operation.
class CZoktApp
{
public:
    // Runs the whole program; returns false, so that ExitInstance gives the exit code.
    bool InitInstance(int& argc, char** argv);
    int ExitInstance();

    // The file name of a command line: its first argument that is no option (options begin with
    // a dash); empty when none.
    static std::string ParseCommandLine(const std::vector<std::string>& vecArgs);
};
