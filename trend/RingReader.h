#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Reads a trend archive file that the instrument keeps as a ring: the sample files, the event
// ring, the payload text store and the session-record slots. Every ring walk of the trend
// readers goes through this one class, so that the wrap rules live in one place:
// - slots: record i of a ring of n fixed-size slots is slot Mod(i, n), read whole or not at all;
// - bytes: the file itself is the ring; a read position that has reached the end of the file
//   goes back to its start before the next read.
// Offsets and indices are 64-bit, and Mod is the Euclidean modulo, so that no count from a file
// can overflow or produce a negative slot.
//
// The reader holds no file descriptor between reads (a window of the file is buffered and
// refilled by opening the file again), so an archive with any number of sample files can be
// read at once.
class CRingReader
{
public:
    // Euclidean modulo: the result lies in [0, nModulus) for every nValue; 0 when nModulus <= 0.
    static std::int64_t Mod(std::int64_t nValue, std::int64_t nModulus);
    // The window each of nFiles readers open at once may keep, so that all of them together
    // keep at most 32 MB (between 512 bytes and 64 KB each).
    static std::size_t BufferSizeFor(std::size_t nFiles);

    // Opens a regular file and takes its size; false (and closed) when it does not open.
    // nBufferSize is the window kept in memory (at least 16 bytes).
    bool Open(const std::string& strPath, std::size_t nBufferSize = 65536);
    void Close();
    bool IsOpen() const { return m_bOpen; }
    // The size of the file when it was opened.
    std::uint64_t Size() const { return m_nSize; }

    // Reads nCount bytes at an absolute offset; false, with nothing filled, when the file does
    // not hold them whole. The byte position does not move.
    bool ReadAt(std::uint64_t nOffset, void* pOut, std::size_t nCount);

    // Slot Mod(nIndex, nSlots) of a ring of nSlots slots of nSlotSize bytes that begins at byte
    // nBase; false when the file does not hold that slot whole.
    bool ReadSlot(std::uint64_t nBase, std::size_t nSlotSize, std::uint64_t nSlots,
                  std::int64_t nIndex, void* pOut);

    // The byte ring. The ring ends at the end of the file, or earlier when a smaller extent is
    // set (a sample ring of a fixed number of rows inside a larger file).
    void SetExtent(std::uint64_t nExtent);
    std::uint64_t Extent() const;
    void SetPosition(std::uint64_t nPos) { m_nPos = nPos; }
    std::uint64_t Position() const { return m_nPos; }
    // The read position has reached the end of the ring.
    bool AtEnd() const { return m_nPos >= Extent(); }
    // Reads nCount bytes at the read position, going back to the start of the ring first when
    // the position has reached its end. When the rest of the ring does not hold nCount bytes
    // the read fails and the position is left at the end, so the next read starts over.
    bool ReadNext(void* pOut, std::size_t nCount)
    {
        if (const unsigned char* p = TakeFromWindow(nCount)) {
            std::memcpy(pOut, p, nCount);
            return true;
        }
        return ReadNextFromFile(pOut, nCount);
    }
    // The same read, its bytes (nCount at most 8) left where they are: valid until the next
    // call; null when the read failed.
    const unsigned char* Next(std::size_t nCount)
    {
        if (const unsigned char* p = TakeFromWindow(nCount)) {
            return p;
        }
        return nCount <= sizeof m_abyNext && ReadNextFromFile(m_abyNext, nCount) ? m_abyNext
                                                                                 : nullptr;
    }

    // The whole units of nUnit bytes that lie in the window ahead of the read position, before
    // the end of the ring, taken at once for reads in a row of the same size: their count, p at
    // the first (valid until the next call). The position moves past them. 0 when there are
    // none in the window; Next then reads on from the file.
    std::size_t TakeRun(std::size_t nUnit, const unsigned char*& p)
    {
        const std::uint64_t nAhead = WindowAhead();
        if (nUnit == 0 || nAhead == 0) {
            return 0;
        }
        const std::size_t nUnits = static_cast<std::size_t>(nAhead / nUnit);
        p = m_vecBuffer.data() + (m_nPos - m_nBufferStart);
        m_nPos += nUnits * nUnit;
        return nUnits;
    }

private:
    // The bytes that lie in the window ahead of the read position, before the end of the ring;
    // 0 when the position is outside the window. The bounds are compared by what is left,
    // never by a sum, which a position near the top of its range would carry round to a small
    // number.
    std::uint64_t WindowAhead() const
    {
        if (m_nPos < m_nBufferStart || m_nPos >= m_nEnd) {
            return 0;
        }
        const std::uint64_t nInto = m_nPos - m_nBufferStart;
        return nInto < m_vecBuffer.size()
                   ? std::min<std::uint64_t>(m_vecBuffer.size() - nInto, m_nEnd - m_nPos)
                   : 0;
    }
    // A read of the trend readers, the common case: the bytes lie in the window, before the
    // end of the ring. They are taken (the position moves on); null when they are not all
    // there.
    const unsigned char* TakeFromWindow(std::size_t nCount)
    {
        if (nCount == 0 || nCount > WindowAhead()) {
            return nullptr;
        }
        const unsigned char* p = m_vecBuffer.data() + (m_nPos - m_nBufferStart);
        m_nPos += nCount;
        return p;
    }
    bool Fill(std::uint64_t nOffset, std::size_t nCount);
    bool ReadNextFromFile(void* pOut, std::size_t nCount);

    std::string m_strPath;
    bool m_bOpen = false;
    std::uint64_t m_nSize = 0;
    std::uint64_t m_nExtent = UINT64_MAX;
    std::uint64_t m_nEnd = 0; // Extent(), kept for ReadNext
    std::uint64_t m_nPos = 0;
    std::vector<unsigned char> m_vecBuffer;
    std::size_t m_nBufferSize = 0;
    std::uint64_t m_nBufferStart = 0;
    unsigned char m_abyNext[8] = {};
};
