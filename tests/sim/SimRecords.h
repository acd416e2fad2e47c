#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One piece the simulator received: a frame or a run of bytes outside frames.
struct SSimFrameRecord
{
    std::vector<unsigned char> vecRaw; // as received, start byte to end byte for frames
    bool bFrame = false;               // false: bytes outside any frame (serial mode commands)
    bool bChecksumOk = false;
    bool bKeepAlive = false;
    int nCmd = -1;             // payload byte 0; -1 when absent
    int nSub = -1;             // payload byte 1; -1 when absent
    std::uint64_t nTimeMs = 0; // since the simulator started
    int nClient = 0;           // which client session (1, 2, ...) sent it
    // What the simulator wrote back (whole, also when a fault split or cut it); empty when
    // nothing.
    std::vector<unsigned char> vecAnswer;
};

// A request as the handlers see it.
struct SSimRequest
{
    unsigned char nCmd = 0;
    int nSub = -1;
    std::vector<unsigned char> vecPayload; // the whole payload, command first
};

// One file the program sent, reassembled from its chunks.
struct SSimUpload
{
    std::string strName; // the name it was sent as
    bool bNewCommands = false;
    int nClass = -1; // class and subclass of the upload session (new commands only)
    int nSubclass = -1;
    std::uint32_t nDeclaredSize = 0; // the size in the file header
    // The bytes placed by offset, cut to the declared size (an empty file's one chunk
    // carries filler, which is cut away).
    std::vector<unsigned char> vecBytes;
    std::vector<std::size_t> vecChunkSizes; // data bytes of each chunk, in arrival order
    std::vector<std::uint32_t> vecChunkOffsets;
    // The last chunk came and the chunks covered every byte up to the declared size in order.
    bool bComplete = false;
};
