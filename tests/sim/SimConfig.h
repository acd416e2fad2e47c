#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

// Codes the simulated instrument puts into its NAKs (02 code) and error answers (CMD 0B code).
// 4 is the protocol's "no further file"; the others are this instrument's own.
constexpr unsigned char kSimCodeUnknownCommand = 0x01;
constexpr unsigned char kSimCodeMalformed = 0x02;
constexpr unsigned char kSimCodeNoSuchFile = 0x03;
constexpr unsigned char kSimCodeNoMoreFiles = 0x04;
constexpr unsigned char kSimCodeBadOffset = 0x05;
constexpr unsigned char kSimCodeNoTransfer = 0x06;
constexpr unsigned char kSimCodeBadSession = 0x07;
constexpr unsigned char kSimCodeRefused = 0x08;

// A fault the simulated instrument commits on purpose.
enum class ESimFault
{
    Silence,        // no answer at all (the request is not acted on)
    BadChecksum,    // the answer goes out with its checksum byte off by one
    UnrelatedFirst, // an unrelated frame goes out in the same write just before the answer
    SplitBytes,     // the answer is written one byte at a time
    Nak,            // 02 nCode instead of the answer (not acted on)
    ErrorCode,      // CMD 0B nCode instead of the answer (not acted on)
    Replace,        // vecBytes, framed, instead of the answer (not acted on)
    RawBytes,       // vecBytes as they are, unframed, instead of the answer (not acted on)
    Delay,          // the answer goes out after nDelayMs
    Drop,           // the link is closed when the request arrives (not acted on)
    DropMidAnswer,  // half of the answer is written, then the link is closed
};

// Applies a fault to requests that match its command and sub-command: the first nSkip matching
// requests pass untouched, the next nTimes (-1: all further) get the fault. Several faults may
// match one request; their effects combine. The keep-alive never matches.
struct SSimFault
{
    ESimFault eFault = ESimFault::Silence;
    int nCmd = -1; // -1: any command
    int nSub = -1; // -1: any sub-command
    int nSkip = 0;
    int nTimes = 1;
    unsigned char nCode = 0;             // Nak, ErrorCode
    std::vector<unsigned char> vecBytes; // Replace, RawBytes; UnrelatedFirst (empty: 55 01)
    unsigned nDelayMs = 0;               // Delay
};

using SimFileList = std::vector<std::pair<std::string, std::vector<unsigned char>>>;

// Everything a test may set before the simulator starts.
struct SSimConfig
{
    // IAP protocol revision answered to 0x10. New file reads (0x73) are known from 0x1029,
    // new file writes (0x72) from 0x1028; below that they are NAKed as unknown.
    std::uint16_t wProtocolRev = 0x1035;
    // Model byte of the 0x20 0x29 answer: the low four bits are the model (1 Tavik, 2 Norrim,
    // 6 Morlan, 5 Quillet), the high four a hardware variant the program does not use.
    unsigned char nModelByte = 0x41;
    // Text of the 0x20 0x26 answer ("Talvex7-2012", "Norrim", ...).
    std::string strModelName = "Talvex7-2012";
    // Serial number, 48 bits.
    std::uint64_t nSerial = 123456789;
    // Profile set of the 0x20 0x5D answer (11: the larger set).
    unsigned char nProfileSet = 11;
    // Time-zone name of the 0x48 answer; empty sends an empty text.
    std::string strTimeZone = "America/Chicago";
    // Bit 0 of the 0x2B answer's capability word.
    bool bZrsCapable = true;
    // The 0xC7 answer holds 1001 when set, 0 otherwise.
    bool bPolicySupported = true;
    // Session value of the first transfer opened; each further one adds one.
    unsigned char nFirstSession = 0x21;

    // Files the instrument keeps, in the order it lists them.
    SimFileList vecProfiles;
    SimFileList vecTrendArchives;
    // Uploads refused: by the name the file is sent as, or (new commands) by the class and
    // subclass of the upload session.
    std::set<std::string> setRefusedUploadNames;
    std::set<std::pair<int, int>> setRefusedUploadClasses;
    // A complete upload whose name ends in ".prf" replaces or joins the stored profiles.
    bool bStoreUploadedProfiles = true;

    std::vector<SSimFault> vecFaults;
    // Every answer written one byte at a time, with this pause between bytes.
    bool bSplitAnswers = false;
    unsigned nSplitPauseMs = 1;
    // After this many answered requests the link is closed (-1: never).
    int nDropAfterAnswers = -1;
    // A frame start that waits this long for the rest of its frame is taken as noise (as an
    // instrument's inter-byte time-out would), so that a stray 0xC3 cannot swallow the
    // requests behind it.
    unsigned nStallMs = 1000;

    // Settings of one family's instrument: model byte and model text; revision unchanged.
    // "Tavik", "Norrim", "Morlan", "Quillet"; any other name gives model digit 3, which no family
    // uses.
    static SSimConfig ForFamily(const std::string& strCodename);
};
