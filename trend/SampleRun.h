#pragma once

#include <cstddef>
#include <cstdint>

#include "trend/RingReader.h"

// The samples of one column of a trend export, taken from its file's window a run at a time:
// a row takes its sample from the run, and only a run used up goes back to the reader.
class CSampleRun
{
public:
    // The next sample of nWidth bytes of file from the run (valid until the file is read
    // again), taking a new run when this one is used up; when the window holds no whole sample
    // ahead, what fnReadOn() reads on from the file.
    template <class ReadOn>
    const unsigned char* Take(CRingReader& file, std::size_t nWidth, ReadOn fnReadOn)
    {
        if (m_nLeft == 0) {
            m_nLeft = file.TakeRun(nWidth, m_p);
            if (m_nLeft == 0) {
                return fnReadOn();
            }
        }
        const unsigned char* p = m_p;
        m_p += nWidth;
        --m_nLeft;
        // The rows in between write far more than the caches hold: on entering a line of the
        // window the one after next is asked for, so that it is there when its samples come.
        if ((reinterpret_cast<std::uintptr_t>(p) & 63) < nWidth) {
            PrefetchAhead(p);
        }
        return p;
    }

private:
    // Asks the processor to fetch the memory two cache lines past p; never faults, whatever
    // lies there.
    static void PrefetchAhead(const unsigned char* p)
    {
#if defined(__GNUC__)
        __builtin_prefetch(
            reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(p) + 128));
#else
        (void)p;
#endif
    }

    const unsigned char* m_p = nullptr;
    std::size_t m_nLeft = 0;
};
