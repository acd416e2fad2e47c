#pragma once

#include <cstddef>

// The byte stream between the simulated instrument and the program under test.
//
// A transport carries one client at a time. The simulator's thread drives it in this order:
//   WaitForClient (until it returns true), then Read / Write until Read reports the peer gone
//   or the simulator drops the link with CloseClient, then WaitForClient again for the next
//   session; Close ends everything.
// What an implementation must provide:
//   - WaitForClient: wait at most nTimeoutMs for a client (accept a connection, or see that
//     the serial line is open); true when one is there. Must not block longer than the time-out
//     so that the simulator stops promptly.
//   - Read: wait at most nTimeoutMs (poll) for input; return the bytes read (> 0), 0 when
//     nothing came, -1 when the peer is gone or the link failed (PeerGone() is then true and
//     the transport has let that client go, so WaitForClient waits for a new one).
//   - Write: write all bytes within a bounded time; false when the link failed.
//   - CloseClient: end the current client's link (the peer sees a closed link); the transport
//     may accept a next client afterwards.
//   - Close: release everything; safe to call twice.
// All calls come from the simulator's thread, except Close, which the owner calls after the
// thread has been joined. Implementations hold no locks of their own.
class CSimTransport
{
public:
    virtual ~CSimTransport() = default;

    virtual bool WaitForClient(int nTimeoutMs) = 0;
    virtual int Read(unsigned char* pBuffer, std::size_t nMax, int nTimeoutMs) = 0;
    virtual bool Write(const unsigned char* pBuffer, std::size_t nLength) = 0;
    virtual void CloseClient() = 0;
    virtual void Close() = 0;
    virtual bool PeerGone() const = 0;
};
