#pragma once

#include <string>

// Profile-file names. A profile's number is the digit just before the first '.' of its file
// name ("Custom3.prf" is profile 3); a name without '.', with nothing before it, or with no
// digit there has number 0.
int ProfileNumber(const std::string& strFileName);

// A file-name pattern from "ZOKT.cfg" with the profile number filled in. The pattern is never
// used as a printf format: only its first "%d" takes the number and "%%" stands for '%';
// every other character, '%' included, is kept as written ("Custom%d.prf" with 3 gives
// "Custom3.prf"; "Adult1.prf" stays "Adult1.prf").
std::string FillFilePattern(const std::string& strPattern, long long nNumber);
