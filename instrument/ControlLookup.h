#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "instrument/ParamControl.h"

// Finding a control of a profile type's control list the way the editing rules identify it:
// by (InfoType id, key) or (InfoType name, key), ids and keys read as 32-bit unsigned
// hexadecimal numbers. The first matching control wins; -1 when none matches.
using ControlList = std::vector<std::unique_ptr<CParamControl>>;

// An id or key text ("C0B00108", "0xC0B00108") as a number; text that is no number gives 0.
std::uint32_t HexValue(const std::string& str);

int FindControlById(const ControlList& list, std::uint32_t dwId, std::uint32_t dwKey);
int FindControlByName(const ControlList& list, const std::string& strInfoType, std::uint32_t dwKey);
