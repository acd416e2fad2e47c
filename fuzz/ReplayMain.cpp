// Replays every file of a corpus folder through the fuzz target, so that the corpus runs as an
// ordinary test under any compiler.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/Signals.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize);

int main(int argc, char** argv)
{
    IgnoreSigpipe();
    std::vector<std::filesystem::path> vecFiles;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path path = argv[i];
        if (std::filesystem::is_directory(path)) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(path)) {
                if (entry.is_regular_file()) {
                    vecFiles.push_back(entry.path());
                }
            }
        } else if (std::filesystem::is_regular_file(path)) {
            vecFiles.push_back(path);
        }
    }
    std::sort(vecFiles.begin(), vecFiles.end());
    for (const std::filesystem::path& path : vecFiles) {
        std::ifstream in(path, std::ios::binary);
        const std::vector<std::uint8_t> vecBytes((std::istreambuf_iterator<char>(in)),
                                                 std::istreambuf_iterator<char>());
        LLVMFuzzerTestOneInput(vecBytes.data(), vecBytes.size());
    }
    // Empty input once as well: every target must take it.
    LLVMFuzzerTestOneInput(nullptr, 0);
    std::printf("replayed %zu inputs\n", vecFiles.size() + 1);
    return 0;
}
