/*
 * Turns a control's key text into a tab label through a constant table, and shortens a raw line in
 * place.
 */
#include "instrument/ConfigFileOwner.h"

#include <cstdint>
#include <map>

#include "platform/Numbers.h"

std::string LookupModuleTabName(const std::string& strKey)
{
    // Built once, on the first call. The ids are numbers, so spelling does not matter: "301000"
    // and "0x00301000" both give "Pevra 7".
    static const std::map<std::uint32_t, const char*> kTabNames = {
        {0x10106000, "System"},     {0x10206000, "System"},      {0x10406000, "System"},
        {0x10506000, "System"},     {0x10101000, "Prismo"},      {0x10101010, "Prismo"},
        {0x10401000, "Prismo"},     {0x10401010, "Prismo"},      {0x10501000, "Prismo"},
        {0x10501010, "Prismo"},     {0x10203000, "Capnography"}, {0x10403000, "Capnography"},
        {0x10202000, "Cerevo"},     {0x10204000, "NiBP-Temp"},   {0x10205000, "NiBP-Temp"},
        {0x10207000, "Ulro Pod A"}, {0x10207010, "Ulro Pod A"},  {0x10207020, "Ulro Pod A"},
        {0x10208000, "Ulro Pod B"}, {0x10208010, "Ulro Pod B"},  {0x10208020, "Ulro Pod B"},
        {0x301000, "Pevra 7"},      {0x301010, "Pevra 7"},       {0x306000, "Pevra 7"},
        {0x10405000, "Nibp"},
    };
    const auto it = kTabNames.find(StrToUL(strKey, 16));
    return it != kTabNames.end() ? it->second : "";
}

void CutAtControlChars(std::string& strLine)
{
    const std::string::size_type nCut = strLine.find_first_of("\n\b");
    // With no match nCut is npos, and erase(npos) would throw std::out_of_range, so such a line
    // must skip the erase.
    if (nCut != std::string::npos) {
        strLine.erase(nCut);
    }
}
