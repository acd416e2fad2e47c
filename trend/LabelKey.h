#pragma once

#include <array>
#include <cstddef>
#include <string>

// The key that the instrument scrambles the 80-byte labels of its trend sessions and session
// records with, and the routine that turns a stored label back into text.
constexpr std::size_t kLabelKeySize = 16;
constexpr std::size_t kLabelSize = 80;

using LabelKey = std::array<unsigned char, kLabelKeySize>;
using LabelBytes = std::array<unsigned char, kLabelSize>;

// The MD5 digest of the first ten characters of the serial-number text (up to its first NUL),
// zero bytes standing in for the characters a shorter text lacks. False only when the digest
// cannot be computed (the key is then all zero).
bool MakeLabelKey(const std::string& strSerial, LabelKey& key);

// output[i] = key[i mod 16] XOR label[i], stopping after the first zero byte it stores; every
// byte behind that zero byte is zero. pLabel points to 80 stored bytes.
LabelBytes DescrambleLabel(const LabelKey& key, const unsigned char* pLabel);

// The text of de-scrambled (or plain) label bytes: up to the first zero byte, at most 80
// characters.
std::string LabelText(const LabelBytes& label);
