#pragma once

#include <gtest/gtest.h>
#include <memory>

#include "sim/SimHarness.h"
#include "sim/SimTestPeer.h"

// For the simulator's own tests: a harness on the chosen link and a bare peer connected to it.
struct SSimTestLink
{
    explicit SSimTestLink(ESimLink eLink, ESimTcpPorts ePorts = ESimTcpPorts::Single)
        : harness(eLink, ePorts)
    {}

    // Starts the simulator and connects the peer.
    ::testing::AssertionResult Start()
    {
        if (!harness.Start()) {
            return ::testing::AssertionFailure() << "simulator did not start";
        }
        return Connect();
    }
    ::testing::AssertionResult Connect()
    {
        bool bOk = harness.Link() == ESimLink::Pty ? peer.OpenSerial(harness.SlavePath())
                                                   : peer.ConnectTcp(harness.Port());
        return bOk ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "no link";
    }
    CInstrumentSim& Sim() { return harness.Sim(); }
    SSimConfig& Config() { return harness.Sim().Config(); }

    CSimHarness harness;
    CSimTestPeer peer;
};

inline const char* SimLinkName(const ::testing::TestParamInfo<ESimLink>& info)
{
    return info.param == ESimLink::Pty ? "Pty" : "Tcp";
}

using Bytes = std::vector<unsigned char>;
