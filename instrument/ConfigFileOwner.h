#pragma once

#include <string>
#include <vector>

#include "instrument/Instrument.h"

// What the "ZOKT.cfg" loader needs of its owner, the main window: the instrument of a family,
// the tab label of a group id and the cleaning of a read line; and the window's list of module
// tab labels, which the loader extends. The window implements it; tests and tools may too.
class CConfigFileOwner
{
public:
    virtual ~CConfigFileOwner() = default;

    // The instrument of a family codename, created on first use and the same object for every
    // later call; null for a codename that is no family (exact comparison).
    virtual CInstrument* GetInstrument(const std::string& strCodename) = 0;
    // The module-tab label of a group id (the hexadecimal key of a control); "" for none.
    virtual std::string GetTabName(const std::string& strKey) = 0;
    // Ends a read line at its first line feed or backspace character.
    virtual void StripControlChars(std::string& strLine) = 0;

    // Labels of the module tabs, in the order first met.
    std::vector<std::string> m_listTabNames;
};

// The module-tab label of a group id, by the window's fixed table ("System", "Prismo",
// "Capnography", "Cerevo", "NiBP-Temp", "Ulro Pod A", "Ulro Pod B", "Pevra 7", "Nibp"). The key
// is read as hexadecimal (an optional "0x", up to the first character that is no hexadecimal
// digit; none gives 0); "" for an id the table does not hold.
std::string LookupModuleTabName(const std::string& strKey);

// Cuts the text at its first line feed (10) or backspace (8) character.
void CutAtControlChars(std::string& strLine);
