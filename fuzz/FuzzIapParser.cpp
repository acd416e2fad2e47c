// Feeds arbitrary bytes to the frame parser in pieces whose sizes come from the input itself,
// and checks that every frame it returns is whole and checksummed, and is a run of the bytes
// that were fed, later in the stream than the frame before it.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "link/IapParser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    CIapParser parser;
    std::vector<unsigned char> vecFed;
    std::size_t nNextFrom = 0; // frames may not overlap or go back in the stream
    const auto check = [&](const std::vector<unsigned char>& vecFrame) {
        if (vecFrame.front() != 0xC3 || vecFrame.back() != 0xC6 ||
            !CIapParser::IsChecksumValid(vecFrame)) {
            std::abort();
        }
        const auto itFound = std::search(vecFed.begin() + static_cast<std::ptrdiff_t>(nNextFrom),
                                         vecFed.end(), vecFrame.begin(), vecFrame.end());
        if (itFound == vecFed.end()) {
            std::abort();
        }
        nNextFrom = static_cast<std::size_t>(itFound - vecFed.begin()) + vecFrame.size();
    };
    std::size_t i = 0;
    while (i < nSize) {
        const std::size_t nPiece = 1 + pData[i] % 16;
        const std::size_t nTake = nPiece < nSize - i ? nPiece : nSize - i;
        std::vector<unsigned char> vecPiece(pData + i, pData + i + nTake);
        i += nTake;
        vecFed.insert(vecFed.end(), vecPiece.begin(), vecPiece.end());
        std::vector<unsigned char> vecFrame = parser.ExtractFrame(vecPiece);
        // Drain as callers do: until nothing comes out and the buffer stops shrinking.
        for (;;) {
            if (!vecFrame.empty()) {
                check(vecFrame);
            }
            const std::size_t nBefore = parser.BufferedBytes();
            if (vecFrame.empty() && nBefore == 0) {
                break;
            }
            vecFrame = parser.ExtractFrame({});
            if (vecFrame.empty() && parser.BufferedBytes() >= nBefore) {
                break;
            }
        }
        if (parser.BufferedBytes() > vecFed.size() - nNextFrom) {
            std::abort(); // the parser holds bytes it was never given
        }
    }
    return 0;
}
