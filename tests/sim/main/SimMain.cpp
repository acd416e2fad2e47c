// zokt-sim: serves one simulated instrument for manual runs of the program.
//
//   zokt-sim [--tcp [--fallback]] [--family Tavik|Norrim|Morlan|Quillet] [--rev 0x1035]
//            [--serial N] [--tz NAME] [--profile NAME=FILE]... [--trend NAME=FILE]...
//            [--no-zrs] [--no-policy] [--log]
//
// Without --tcp it opens a pseudo-terminal and prints its slave path ("pty /dev/pts/N");
// with --tcp it listens on 127.0.0.1 and prints the port ("tcp PORT", and "fallback PORT").
// It runs until SIGINT or SIGTERM and then prints the frames it received (with --log).

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <string>

#include "platform/Files.h"
#include "platform/Signals.h"
#include "sim/SimHarness.h"

namespace {

void Usage()
{
    std::fprintf(stderr, "usage: zokt-sim [--tcp [--fallback]] [--family NAME] [--rev HEX] "
                         "[--serial N] [--tz NAME] [--profile NAME=FILE] [--trend NAME=FILE] "
                         "[--no-zrs] [--no-policy] [--log]\n");
}

// Splits at the first '=', so the name must not be empty and the path may contain more of them:
// "day=/tmp/a=b.bin" gives "day" and "/tmp/a=b.bin".
bool AddFile(SimFileList& vecFiles, const std::string& strArg)
{
    std::size_t nEq = strArg.find('=');
    if (nEq == std::string::npos || nEq == 0) {
        return false;
    }
    std::vector<unsigned char> vecBytes;
    if (!ReadFileBytes(strArg.substr(nEq + 1), vecBytes)) {
        std::fprintf(stderr, "cannot read %s\n", strArg.substr(nEq + 1).c_str());
        return false;
    }
    vecFiles.emplace_back(strArg.substr(0, nEq), vecBytes);
    return true;
}

std::string Hex(const std::vector<unsigned char>& vec)
{
    std::string str;
    // Holds two digits, a space and the terminator. The bytes C3 and 01 become "C3 01 ", with the
    // space at the end.
    char sz[4];
    for (unsigned char b : vec) {
        std::snprintf(sz, sizeof(sz), "%02X ", b);
        str += sz;
    }
    return str;
}

} // namespace

// Exits with 2 for bad arguments or an unreadable file, 1 when the link cannot be opened, and 0
// after a signal has ended the run.
int main(int argc, char** argv)
{
    IgnoreSigpipe();
    bool bTcp = false;
    bool bFallback = false;
    bool bLog = false;
    SSimConfig config = SSimConfig::ForFamily("Tavik");
    SimFileList vecProfiles;
    SimFileList vecTrends;
    for (int i = 1; i < argc; ++i) {
        std::string strArg = argv[i];
        // An option that needs a value but comes last matches no branch below and ends in the
        // usage text.
        bool bHasValue = i + 1 < argc;
        if (strArg == "--tcp") {
            bTcp = true;
        } else if (strArg == "--fallback") {
            bFallback = true;
        } else if (strArg == "--log") {
            bLog = true;
        } else if (strArg == "--no-zrs") {
            config.bZrsCapable = false;
        } else if (strArg == "--no-policy") {
            config.bPolicySupported = false;
        } else if (strArg == "--family" && bHasValue) {
            // ForFamily replaces the whole configuration and only the revision is carried over, so
            // --rev may stand before or after --family. Options that set other fields of config
            // directly take effect only when they follow --family.
            std::uint16_t wRev = config.wProtocolRev;
            config = SSimConfig::ForFamily(argv[++i]);
            config.wProtocolRev = wRev;
        } else if (strArg == "--rev" && bHasValue) {
            // Base 16 accepts both "0x1035" and "1035"; the cast keeps the low 16 bits.
            config.wProtocolRev = static_cast<std::uint16_t>(std::strtoul(argv[++i], nullptr, 16));
        } else if (strArg == "--serial" && bHasValue) {
            config.nSerial = std::strtoull(argv[++i], nullptr, 10);
        } else if (strArg == "--tz" && bHasValue) {
            config.strTimeZone = argv[++i];
        } else if (strArg == "--profile" && bHasValue) {
            if (!AddFile(vecProfiles, argv[++i])) {
                return 2;
            }
        } else if (strArg == "--trend" && bHasValue) {
            if (!AddFile(vecTrends, argv[++i])) {
                return 2;
            }
        } else {
            Usage();
            return 2;
        }
    }
    // The files were gathered outside config, so a --family given after --profile or --trend does
    // not discard them.
    config.vecProfiles = vecProfiles;
    config.vecTrendArchives = vecTrends;

    // The signals are taken by sigwait below, not by the simulator's thread.
    sigset_t setSignals;
    sigemptyset(&setSignals);
    sigaddset(&setSignals, SIGINT);
    sigaddset(&setSignals, SIGTERM);
    // Must come before the harness starts, because new threads inherit the mask. A signal that
    // arrives during start-up stays pending until sigwait takes it.
    pthread_sigmask(SIG_BLOCK, &setSignals, nullptr);

    CSimHarness harness(bTcp ? ESimLink::Tcp : ESimLink::Pty,
                        bFallback ? ESimTcpPorts::WithFallback : ESimTcpPorts::Single);
    // The configuration is put in place before Start, so the first client already meets it.
    harness.Sim().Config() = config;
    if (!harness.Start()) {
        std::fprintf(stderr, "zokt-sim: cannot open the %s\n", bTcp ? "port" : "pseudo-terminal");
        return 1;
    }
    if (bTcp) {
        std::printf("tcp %d\n", harness.Port());
        if (bFallback) {
            std::printf("fallback %d\n", harness.FallbackPort());
        }
    } else {
        std::printf("pty %s\n", harness.SlavePath().c_str());
    }
    // Standard output to a pipe is fully buffered; without the flush a script waiting for the port
    // or path would see nothing while sigwait blocks.
    std::fflush(stdout);

    int nSignal = 0;
    sigwait(&setSignals, &nSignal);
    // Stopped first, so that the frames and uploads are listed after the session has ended.
    harness.Stop();
    if (bLog) {
        for (const SSimFrameRecord& record : harness.Sim().Frames()) {
            // A frame C3 01 at 1234 ms prints as "    1234 ms C3 01 "; bytes that formed no frame
            // get "raw " before them.
            std::printf("%8llu ms %s%s\n", static_cast<unsigned long long>(record.nTimeMs),
                        record.bFrame ? "" : "raw ", Hex(record.vecRaw).c_str());
        }
    }
    // Uploads are listed with or without --log.
    for (const SSimUpload& upload : harness.Sim().Uploads()) {
        std::printf("received %s (%zu bytes%s)\n", upload.strName.c_str(), upload.vecBytes.size(),
                    upload.bComplete ? "" : ", incomplete");
    }
    return 0;
}
