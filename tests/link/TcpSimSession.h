#pragma once

// A session over TCP to a simulated instrument of one family, working in a temporary folder,
// for the profile and upload conversations. The answer limit is shortened so that the faults
// that make a wait time out cost little.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "link/TavikSession.h"
#include "link/TcpConnection.h"
#include "platform/CommStatus.h"
#include "platform/Files.h"
#include "sim/SimHarness.h"
#include "support/RecordingOwnerWindow.h"
#include "support/TempFolder.h"

namespace simsession {

using Bytes = std::vector<unsigned char>;

// Bytes that differ from file to file: a seed from the name, a step that is odd.
inline Bytes Content(const std::string& strName, std::size_t nSize)
{
    unsigned nSeed = 17;
    for (char c : strName) {
        nSeed = nSeed * 31 + static_cast<unsigned char>(c);
    }
    Bytes vec(nSize);
    for (std::size_t i = 0; i < nSize; ++i) {
        vec[i] = static_cast<unsigned char>(nSeed + i * 13);
    }
    return vec;
}

// Points a TCP connection at the simulator, on both of its ports, with the keep-alive out of
// the way and a short poll slice, reporting to wnd.
inline void AimAtSimulator(CTcpConnection& conn, const CSimHarness& harness, COwnerWindow& wnd)
{
    conn.m_strAddress = "127.0.0.1";
    conn.m_nPort = harness.Port();
    conn.m_nSecondPort = harness.Port();
    conn.m_nKeepAliveMs = 60000;
    conn.m_nPollSliceMs = 50;
    conn.m_pWnd = &wnd;
}

inline SSimFault Fault(ESimFault eFault, int nCmd, int nSub, int nSkip, int nTimes = 1)
{
    SSimFault fault;
    fault.eFault = eFault;
    fault.nCmd = nCmd;
    fault.nSub = nSub;
    fault.nSkip = nSkip;
    fault.nTimes = nTimes;
    return fault;
}

struct STcpSimSession
{
    STcpSimSession(const std::string& strFamily, std::uint16_t wRev)
        : harness(std::make_unique<CSimHarness>(ESimLink::Tcp))
    {
        g_nCommStatus = COMM_SUCCESS;
        Config() = SSimConfig::ForFamily(strFamily);
        Config().wProtocolRev = wRev;
        session.m_szWorkDir = work.Path();
        session.m_strModel = strFamily;
        // Long enough for a loaded machine running the sanitizer build; the cases that wait
        // for a time-out shorten it.
        session.m_nAnswerLimitMs = 1000;
    }
    ~STcpSimSession() { Finish(); }
    STcpSimSession(const STcpSimSession&) = delete;
    STcpSimSession& operator=(const STcpSimSession&) = delete;

    SSimConfig& Config() { return harness->Sim().Config(); }
    CInstrumentSim& Sim() { return harness->Sim(); }

    ::testing::AssertionResult Start()
    {
        if (!harness->Start()) {
            return ::testing::AssertionFailure() << "simulator did not start";
        }
        AimAtSimulator(connection, *harness, window);
        if (!connection.Connect()) {
            return ::testing::AssertionFailure() << "connect failed";
        }
        session.Attach(&connection, &window);
        window.Clear();
        return ::testing::AssertionSuccess();
    }
    // Ends the link and the simulator, so that every request it received is in its log (a
    // close goes out without waiting for its answer: the simulator reads to the hang-up).
    void Finish()
    {
        connection.Disconnect();
        if (Sim().ClientCount() > 0) {
            Sim().WaitForClientGone(5000);
        }
        harness->Stop();
    }

    // Writes a file below the working folder and returns its content.
    Bytes Put(const std::string& strPath, std::size_t nSize)
    {
        const Bytes vec = Content(strPath, nSize);
        const std::string strFull = work / strPath;
        MakeFolders(strFull.substr(0, strFull.rfind('/')));
        EXPECT_TRUE(WriteFileBytes(strFull, vec)) << strPath;
        return vec;
    }
    void MakeFolders(const std::string& strFull)
    {
        std::string strSoFar;
        for (std::size_t i = 0; i <= strFull.size(); ++i) {
            if (i == strFull.size() || (strFull[i] == '/' && i > 0)) {
                strSoFar = strFull.substr(0, i);
                if (strSoFar.size() > work.Path().size()) {
                    CreateFolder(strSoFar);
                }
            }
        }
    }
    // The request frames of a command, in order.
    std::vector<Bytes> Frames(int nCmd)
    {
        std::vector<Bytes> vec;
        for (const SSimFrameRecord& record : Sim().Requests()) {
            if (record.nCmd == nCmd) {
                vec.push_back(record.vecRaw);
            }
        }
        return vec;
    }
    // The names of the files in the input folder, sorted.
    std::vector<std::string> InDirNames() const
    {
        std::vector<std::string> vec;
        for (const SFileEntry& entry : ListFolder(work / "InDir")) {
            vec.push_back(entry.strName);
        }
        return vec;
    }
    Bytes InDirFile(const std::string& strName) const
    {
        Bytes vec;
        ReadFileBytes(work / ("InDir/" + strName), vec);
        return vec;
    }
    // The line with "%W" standing for the working folder.
    std::string Line(const std::string& strLine) const
    {
        std::string str = strLine;
        const std::size_t n = str.find("%W");
        if (n != std::string::npos) {
            str.replace(n, 2, work.Path());
        }
        return str;
    }

    CTempFolder work;
    CRecordingOwnerWindow window;
    std::unique_ptr<CSimHarness> harness;
    CTcpConnection connection;
    CTavikSession session;
};

} // namespace simsession
