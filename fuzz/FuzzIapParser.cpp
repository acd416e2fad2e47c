// Feeds arbitrary bytes to the frame parser in pieces whose sizes come from the input itself,
// and checks that every frame it returns is whole and checksummed.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "link/IapParser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    CIapParser parser;
    std::size_t i = 0;
    while (i < nSize) {
        const std::size_t nPiece = 1 + pData[i] % 16;
        const std::size_t nTake = nPiece < nSize - i ? nPiece : nSize - i;
        std::vector<unsigned char> vecPiece(pData + i, pData + i + nTake);
        i += nTake;
        std::vector<unsigned char> vecFrame = parser.ExtractFrame(vecPiece);
        while (!vecFrame.empty()) {
            if (vecFrame.front() != 0xC3 || vecFrame.back() != 0xC6 ||
                !CIapParser::IsChecksumValid(vecFrame)) {
                std::abort();
            }
            vecFrame = parser.ExtractFrame({});
        }
    }
    return 0;
}
