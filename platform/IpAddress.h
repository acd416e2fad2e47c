#pragma once

#include <string>

// A dotted IPv4 address as the user types it: exactly four parts separated by three dots, each
// part one to three decimal digits with a value of at most 255 (leading zeros allowed: "010" is
// 10). Anything else is refused: an empty text or part, a fourth dot, a blank or any other
// character, a part above 255 or longer than three digits.
bool IsValidIpAddress(const std::string& strText);
