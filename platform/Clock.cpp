/*
 * Supplies the clock in force through an atomic pointer that starts at the built-in system clock,
 * so it can be swapped while other threads read it. The pointer does not own its target: an
 * installed clock must outlive its use.
 */
#include "platform/Clock.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

class CSystemClock : public CClock
{
public:
    std::uint64_t NowMs() override
    {
        return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                              std::chrono::steady_clock::now().time_since_epoch())
                                              .count());
    }

    void SleepMs(unsigned nMs) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(nMs));
    }
};

CSystemClock g_systemClock;
std::atomic<CClock*> g_pClock{&g_systemClock};

} // namespace

CClock& GetClock()
{
    return *g_pClock.load();
}

void SetClock(CClock* pClock)
{
    g_pClock.store(pClock != nullptr ? pClock : &g_systemClock);
}

std::string FormatLocalDateTime(std::time_t t)
{
    std::tm tmLocal{};
    localtime_r(&t, &tmLocal);
    char szBuffer[128];
    // strftime returns 0 when the text does not fit, which gives an empty string.
    const std::size_t n = std::strftime(szBuffer, sizeof(szBuffer), "%x %X", &tmLocal);
    return std::string(szBuffer, n);
}
