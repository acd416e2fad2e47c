#pragma once

#include <cstdint>
#include <cstring>
#include <deque>
#include <vector>

#include "link/Connection.h"
#include "platform/Clock.h"

// A connection whose input is a script of byte pieces, one per Read; records every write.
// An exhausted script reads as a time-out. Each Read advances the test clock by nReadMs, so
// the session's answer limits can be driven without waiting.
class CScriptedConnection : public CConnection
{
public:
    int Read(unsigned char* pBuffer, int nMax, unsigned nTimeoutMs) override
    {
        m_vecReadTimeouts.push_back(nTimeoutMs);
        if (m_pClock != nullptr) {
            m_pClock->Advance(m_nReadMs);
        }
        if (m_quePieces.empty()) {
            if (m_bRepeat && !m_vecRepeat.empty()) {
                m_quePieces.push_back(m_vecRepeat);
            } else {
                return 0;
            }
        }
        std::vector<unsigned char> vecPiece = m_quePieces.front();
        m_quePieces.pop_front();
        int n = static_cast<int>(vecPiece.size());
        if (n > nMax) {
            m_quePieces.push_front(
                std::vector<unsigned char>(vecPiece.begin() + nMax, vecPiece.end()));
            n = nMax;
        }
        std::memcpy(pBuffer, vecPiece.data(), static_cast<std::size_t>(n));
        return n;
    }
    int Write(const unsigned char* pBuffer, int nLength) override
    {
        m_vecWrites.emplace_back(pBuffer, pBuffer + nLength);
        return nLength;
    }
    bool Connect() override { return true; }
    void Disconnect() override {}

    // A test clock that only moves when told.
    class CManualClock : public CClock
    {
    public:
        std::uint64_t NowMs() override { return m_nNow; }
        void SleepMs(unsigned nMs) override { m_nNow += nMs; }
        void Advance(unsigned nMs) { m_nNow += nMs; }
        std::uint64_t m_nNow = 1000000;
    };

    void Queue(const std::vector<unsigned char>& vecPiece) { m_quePieces.push_back(vecPiece); }
    // Every byte of the piece as a read of its own.
    void QueueBytewise(const std::vector<unsigned char>& vecPiece)
    {
        for (unsigned char b : vecPiece) {
            m_quePieces.push_back({b});
        }
    }
    // After the script, the same piece is read again and again.
    void RepeatForever(const std::vector<unsigned char>& vecPiece)
    {
        m_bRepeat = true;
        m_vecRepeat = vecPiece;
    }

    std::deque<std::vector<unsigned char>> m_quePieces;
    std::vector<std::vector<unsigned char>> m_vecWrites;
    std::vector<unsigned> m_vecReadTimeouts;
    CManualClock* m_pClock = nullptr;
    unsigned m_nReadMs = 10;
    bool m_bRepeat = false;
    std::vector<unsigned char> m_vecRepeat;
};
