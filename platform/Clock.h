#pragma once

#include <cstdint>
#include <ctime>
#include <string>

// The millisecond clock every wait measures with. Tests may install their own clock to run
// long waits quickly; the default is the monotonic system clock.
class CClock
{
public:
    virtual ~CClock() = default;

    virtual std::uint64_t NowMs() = 0;
    virtual void SleepMs(unsigned nMs) = 0;
};

// The clock in force; SetClock(nullptr) restores the system clock.
CClock& GetClock();
void SetClock(CClock* pClock);

// The local date and time as the status lines of trend work begin with it (date, blank, time
// in the user's locale), for the given moment.
std::string FormatLocalDateTime(std::time_t t);
