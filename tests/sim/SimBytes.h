#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Bounds-checked access to request payloads (big-endian numbers, as on the wire).

// The 32-bit number at nIndex; false when the payload is too short.
bool SimReadBe32(const std::vector<unsigned char>& vec, std::size_t nIndex, std::uint32_t& nValue);
void SimPushBe32(std::vector<unsigned char>& vec, std::uint32_t nValue);
// An answer's head bytes followed by its data, in one buffer sized for both before either is
// copied.
std::vector<unsigned char> SimHeadAndData(const std::vector<unsigned char>& vecHead,
                                          const std::vector<unsigned char>& vecData);
// The text from nIndex to the first zero byte or the end; sets nNext to the
// index after the zero byte (or to the end).
std::string SimTextAt(const std::vector<unsigned char>& vec, std::size_t nIndex,
                      std::size_t& nNext);
