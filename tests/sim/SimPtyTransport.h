#pragma once

#include <string>

#include "sim/SimTransport.h"

// A pseudo-terminal in this process: the simulator owns the master side (raw mode, 8 bits,
// no echo); the program under test opens SlavePath() as its serial port. A client counts as
// present while some process holds the slave open; when the last one closes it, the
// simulator ends that session and waits for the next open. CloseClient (a dropped link)
// closes the master: the slave side sees a hang-up and this transport carries nothing more.
class CSimPtyTransport : public CSimTransport
{
public:
    CSimPtyTransport();
    ~CSimPtyTransport() override;
    CSimPtyTransport(const CSimPtyTransport&) = delete;
    CSimPtyTransport& operator=(const CSimPtyTransport&) = delete;

    // Creates the pseudo-terminal; false when the system refuses one.
    bool Open();
    // The slave device ("/dev/pts/N"); empty before Open.
    const std::string& SlavePath() const { return m_strSlavePath; }

    bool WaitForClient(int nTimeoutMs) override;
    int Read(unsigned char* pBuffer, std::size_t nMax, int nTimeoutMs) override;
    bool Write(const unsigned char* pBuffer, std::size_t nLength) override;
    void CloseClient() override;
    void Close() override;
    bool PeerGone() const override { return m_bPeerGone; }

private:
    // Whether the slave is open: the master reports no hang-up.
    bool SlaveOpen() const;
    // Waits (bounded) until the slave side has read what was written, since the hang-up
    // would discard it.
    void DrainToSlave();

    int m_fdMaster = -1;
    std::string m_strSlavePath;
    bool m_bPeerGone = false;
};
