#pragma once

// Helpers for the network link tests: threads that serve clients of a simulator transport,
// the count of open descriptors, and guards for the current folder and SIGPIPE.

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <dirent.h>
#include <functional>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "link/Connection.h"
#include "link/IapFrame.h"
#include "platform/Files.h"
#include "sim/SimListener.h"
#include "sim/SimTransport.h"

namespace nettest {

using Bytes = std::vector<unsigned char>;

// Hands every client that connects to fnServe on a thread of its own; the client is closed
// when fnServe returns. Stop (or the destructor) ends the thread.
class CServeThread
{
public:
    CServeThread(CSimTransport& transport, std::function<void(CSimTransport&)> fnServe)
        : m_transport(transport), m_fnServe(std::move(fnServe))
    {
        m_thread = std::thread([this] {
            while (!m_bStop) {
                if (m_transport.WaitForClient(20)) {
                    ++m_nClients;
                    m_fnServe(m_transport);
                    m_transport.CloseClient();
                }
            }
        });
    }
    ~CServeThread() { Stop(); }
    CServeThread(const CServeThread&) = delete;
    CServeThread& operator=(const CServeThread&) = delete;

    void Stop()
    {
        m_bStop = true;
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }
    bool Stopping() const { return m_bStop; }
    int Clients() const { return m_nClients; }

private:
    CSimTransport& m_transport;
    std::function<void(CSimTransport&)> m_fnServe;
    std::atomic<bool> m_bStop{false};
    std::atomic<int> m_nClients{0};
    std::thread m_thread;
};

// Hands every chunk of bytes a client sends to fnBytes on a thread of its own, client after
// client, until Stop (or the destructor).
class CChunkServer
{
public:
    using FnBytes = std::function<void(CSimTransport&, const unsigned char*, std::size_t)>;

    CChunkServer(CSimTransport& transport, FnBytes fnBytes)
        : m_transport(transport), m_fnBytes(std::move(fnBytes))
    {
        m_thread = std::thread([this] {
            unsigned char ab[4096];
            bool bClient = false;
            while (!m_bStop) {
                if (!bClient) {
                    bClient = m_transport.WaitForClient(20);
                    continue;
                }
                const int n = m_transport.Read(ab, sizeof(ab), 20);
                if (n < 0) {
                    bClient = false;
                } else if (n > 0) {
                    m_fnBytes(m_transport, ab, static_cast<std::size_t>(n));
                }
            }
        });
    }
    ~CChunkServer() { Stop(); }
    CChunkServer(const CChunkServer&) = delete;
    CChunkServer& operator=(const CChunkServer&) = delete;

    void Stop()
    {
        m_bStop = true;
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }

private:
    CSimTransport& m_transport;
    FnBytes m_fnBytes;
    std::atomic<bool> m_bStop{false};
    std::thread m_thread;
};

// Reads from the transport until nCount bytes came, the peer went or nTimeoutMs passed.
inline Bytes ReadBytes(CSimTransport& transport, std::size_t nCount, int nTimeoutMs)
{
    Bytes vecIn;
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(nTimeoutMs);
    while (vecIn.size() < nCount && std::chrono::steady_clock::now() < tEnd) {
        unsigned char ab[256];
        const int n = transport.Read(ab, sizeof(ab), 20);
        if (n < 0) {
            break;
        }
        vecIn.insert(vecIn.end(), ab, ab + n);
    }
    return vecIn;
}

// Echoes one request frame of nLength bytes back to the client, then waits for it to go.
inline void EchoOnce(CSimTransport& transport, std::size_t nLength)
{
    const Bytes vecIn = ReadBytes(transport, nLength, 3000);
    transport.Write(vecIn.data(), vecIn.size());
    ReadBytes(transport, 1 << 20, 3000);
}

// Writes vecRequest on the connection and expects the same bytes back from an echoing peer.
inline void ExpectEcho(CConnection& conn, const Bytes& vecRequest)
{
    ASSERT_EQ(conn.Write(vecRequest.data(), static_cast<int>(vecRequest.size())),
              static_cast<int>(vecRequest.size()));
    Bytes vecIn;
    while (vecIn.size() < vecRequest.size()) {
        unsigned char ab[256];
        const int n = conn.Read(ab, sizeof(ab), 2000);
        ASSERT_GT(n, 0);
        vecIn.insert(vecIn.end(), ab, ab + n);
    }
    EXPECT_EQ(vecIn, vecRequest);
}

// Writes vecRequest five times, 20 ms apart, once the peer has had 100 ms to close the link;
// the last write's result (a closed link makes it 0).
inline int WriteIntoClosedLink(CConnection& conn, const Bytes& vecRequest)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    int nResult = -1;
    for (int i = 0; i < 5; ++i) {
        nResult = conn.Write(vecRequest.data(), static_cast<int>(vecRequest.size()));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return nResult;
}

// A port on 127.0.0.1 where nothing listens (connects are refused). A socket of this process
// stays bound to it without listening until the process ends: a port that was only free a
// moment ago could be handed to a listener of another test running at the same time.
inline int RefusedPort()
{
    static const int s_nPort = [] {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t nLength = sizeof(addr);
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &nLength) != 0) {
            if (fd >= 0) {
                ::close(fd);
            }
            return 1;
        }
        return static_cast<int>(ntohs(addr.sin_port));
    }();
    return s_nPort;
}

// Open file descriptors of this process.
inline int OpenDescriptorCount()
{
    int nCount = 0;
    if (DIR* pDir = opendir("/proc/self/fd")) {
        while (dirent* pEntry = readdir(pDir)) {
            if (pEntry->d_name[0] != '.') {
                ++nCount;
            }
        }
        closedir(pDir);
    }
    return nCount - 1; // the listing's own descriptor
}

// Makes a folder current for the life of the object.
class CCurrentFolderGuard
{
public:
    explicit CCurrentFolderGuard(const std::string& strFolder) : m_strOld(GetCurrentFolder())
    {
        SetCurrentFolder(strFolder);
    }
    ~CCurrentFolderGuard() { SetCurrentFolder(m_strOld); }
    CCurrentFolderGuard(const CCurrentFolderGuard&) = delete;
    CCurrentFolderGuard& operator=(const CCurrentFolderGuard&) = delete;

private:
    std::string m_strOld;
};

// Restores SIGPIPE's default action (the process ends) for the life of the object, so that a
// write that raises it fails the test loudly.
class CSigpipeDefault
{
public:
    CSigpipeDefault()
    {
        struct sigaction action
        {};
        action.sa_handler = SIG_DFL;
        sigemptyset(&action.sa_mask);
        sigaction(SIGPIPE, &action, &m_old);
    }
    ~CSigpipeDefault() { sigaction(SIGPIPE, &m_old, nullptr); }
    CSigpipeDefault(const CSigpipeDefault&) = delete;
    CSigpipeDefault& operator=(const CSigpipeDefault&) = delete;

private:
    struct sigaction m_old
    {};
};

inline long long ElapsedMs(std::chrono::steady_clock::time_point tStart)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 tStart)
        .count();
}

} // namespace nettest
