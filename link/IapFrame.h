#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The IAP frame: 0xC3, LEN, LEN payload bytes (command first), the payload sum modulo 256,
// 0xC6. LEN 0xFF announces a 16-bit big-endian length in the next two bytes (long form).
constexpr unsigned char kIapStart = 0xC3;
constexpr unsigned char kIapEnd = 0xC6;
constexpr unsigned char kIapLongForm = 0xFF;
constexpr std::size_t kIapMaxShortPayload = 254;

// The keep-alive frame (command 0x11), sent by the connections while they wait; never answered.
extern const std::vector<unsigned char> kIapKeepAlive;

// The payload sum modulo 256.
unsigned char IapChecksum(const unsigned char* pPayload, std::size_t nLength);
// A short-form frame around the payload (at most 254 bytes; longer payloads give the long form,
// which only the simulator and tests send).
std::vector<unsigned char> BuildIapFrame(const std::vector<unsigned char>& vecPayload);
// Writes nValue big-endian into the four bytes at pTo: the offsets and sizes of the file
// requests.
void PutIapNumber32(unsigned char* pTo, std::uint32_t nValue);
