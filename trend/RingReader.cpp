/*
 * Serves small reads from one window of the file in memory and opens the file again for each
 * refill. ReadAt checks the range against the size taken by Open and lets Fill move the window;
 * ReadSlot turns a wrapping index into an offset for ReadAt. ReadNextFromFile is the slow path of
 * the byte ring, entered when the window does not hold the bytes wanted.
 */
#include "trend/RingReader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Files.h"

namespace {

constexpr std::uint64_t kAlign = 4096;
constexpr std::size_t kBufferBudget = std::size_t{32} << 20;
constexpr std::size_t kBufferMax = 65536;
constexpr std::size_t kBufferMin = 512;

// Reads up to nCount bytes at nOffset of the file; the number read (short at the end).
std::size_t ReadFileRange(const std::string& strPath, std::uint64_t nOffset, unsigned char* pOut,
                          std::size_t nCount)
{
    const int fd = ::open(strPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return 0;
    }
    std::size_t nDone = 0;
    while (nDone < nCount) {
        const ssize_t n =
            ::pread(fd, pOut + nDone, nCount - nDone, static_cast<off_t>(nOffset + nDone));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // End of file and a read error both end the loop; the caller sees either as a short count.
        if (n <= 0) {
            break;
        }
        nDone += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return nDone;
}

} // namespace

std::int64_t CRingReader::Mod(std::int64_t nValue, std::int64_t nModulus)
{
    if (nModulus <= 0) {
        return 0;
    }
    const std::int64_t r = nValue % nModulus;
    // The C++ remainder takes the sign of the dividend: -1 % 10 is -1, which becomes slot 9.
    return r < 0 ? r + nModulus : r;
}

std::size_t CRingReader::BufferSizeFor(std::size_t nFiles)
{
    // Up to 512 files get the full 65536 bytes each, 1000 files get 33554, and the floor of 512
    // bytes takes over beyond 65536 files.
    return nFiles == 0 ? kBufferMax
                       : std::max(kBufferMin, std::min(kBufferMax, kBufferBudget / nFiles));
}

bool CRingReader::Open(const std::string& strPath, std::size_t nBufferSize)
{
    // Also puts the extent back to unlimited, so SetExtent has to follow Open.
    Close();
    const std::string strResolved = ResolvePathNoCase(NormalizePath(strPath));
    const int fd = ::open(strResolved.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat st;
    // A directory opens read-only without an error, so the file type is checked as well.
    const bool bRegular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    if (!bRegular) {
        return false;
    }
    m_strPath = strResolved;
    m_nSize = static_cast<std::uint64_t>(st.st_size);
    m_nBufferSize = std::max<std::size_t>(nBufferSize, 16);
    m_nEnd = Extent();
    m_bOpen = true;
    return true;
}

void CRingReader::Close()
{
    m_strPath.clear();
    m_bOpen = false;
    m_nSize = 0;
    m_nExtent = UINT64_MAX;
    m_nEnd = 0;
    m_nPos = 0;
    m_vecBuffer.clear();
    m_vecBuffer.shrink_to_fit();
    m_nBufferStart = 0;
}

bool CRingReader::Fill(std::uint64_t nOffset, std::size_t nCount)
{
    if (nOffset >= m_nBufferStart && nOffset - m_nBufferStart <= m_vecBuffer.size() &&
        nCount <= m_vecBuffer.size() - (nOffset - m_nBufferStart)) {
        return true;
    }
    // A new window from the aligned offset below, as long as the buffer and the file allow.
    std::uint64_t nStart = nOffset - nOffset % kAlign;
    // With a window of 512 bytes, a read of 100 at offset 5000 would need 1004 bytes from 4096, so
    // the window starts at 5000 itself.
    if (nOffset + nCount - nStart > m_nBufferSize) {
        nStart = nOffset;
    }
    const std::size_t nWant =
        static_cast<std::size_t>(std::min<std::uint64_t>(m_nBufferSize, m_nSize - nStart));
    m_vecBuffer.resize(nWant);
    const std::size_t nGot = ReadFileRange(m_strPath, nStart, m_vecBuffer.data(), nWant);
    // The file may have shrunk since Open. Cutting the window to what was read makes the check
    // below fail instead of serving bytes that were not read.
    m_vecBuffer.resize(nGot);
    m_nBufferStart = nStart;
    return nOffset - nStart <= nGot && nCount <= nGot - (nOffset - nStart);
}

bool CRingReader::ReadAt(std::uint64_t nOffset, void* pOut, std::size_t nCount)
{
    // The offset is compared first, so the subtraction cannot wrap below zero.
    if (!m_bOpen || nOffset > m_nSize || nCount > m_nSize - nOffset) {
        return false;
    }
    if (nCount == 0) {
        return true;
    }
    // A read larger than the window goes straight to the caller's memory and leaves the window as
    // it is.
    if (nCount > m_nBufferSize) {
        return ReadFileRange(m_strPath, nOffset, static_cast<unsigned char*>(pOut), nCount) ==
               nCount;
    }
    if (!Fill(nOffset, nCount)) {
        return false;
    }
    std::memcpy(pOut, m_vecBuffer.data() + (nOffset - m_nBufferStart), nCount);
    return true;
}

bool CRingReader::ReadSlot(std::uint64_t nBase, std::size_t nSlotSize, std::uint64_t nSlots,
                           std::int64_t nIndex, void* pOut)
{
    // The upper bound keeps the modulus positive once it is cast to a signed type.
    if (nSlots == 0 || nSlots > static_cast<std::uint64_t>(INT64_MAX)) {
        return false;
    }
    const std::uint64_t nSlot =
        static_cast<std::uint64_t>(Mod(nIndex, static_cast<std::int64_t>(nSlots)));
    // Slot offsets beyond any real file are refused before they could overflow.
    if (nSlotSize != 0 && nSlot > (UINT64_MAX - nBase) / nSlotSize) {
        return false;
    }
    return ReadAt(nBase + nSlot * nSlotSize, pOut, nSlotSize);
}

void CRingReader::SetExtent(std::uint64_t nExtent)
{
    m_nExtent = nExtent;
    // The inline window reads compare with m_nEnd, so it has to follow each change of the extent.
    m_nEnd = Extent();
}

std::uint64_t CRingReader::Extent() const
{
    return std::min(m_nSize, m_nExtent);
}

bool CRingReader::ReadNextFromFile(void* pOut, std::size_t nCount)
{
    if (!m_bOpen) {
        return false;
    }
    const std::uint64_t nEnd = Extent();
    if (m_nPos >= nEnd) {
        m_nPos = 0;
    }
    // With an extent of 10 and reads of 4, the third read finds 2 bytes left and fails; the fourth
    // starts again at 0.
    if (nCount > nEnd - m_nPos) {
        m_nPos = nEnd;
        return false;
    }
    if (!ReadAt(m_nPos, pOut, nCount)) {
        m_nPos = nEnd;
        return false;
    }
    m_nPos += nCount;
    return true;
}
