#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "support/RecordingOwnerWindow.h"
#include "trend/ProgressSweep.h"

namespace {

TEST(ProgressSweep, SweepsWhileBusyAndEndsAfterItsPass)
{
    CRecordingOwnerWindow wnd;
    CProgressSweep sweep(&wnd, 1);
    sweep.Start();
    EXPECT_TRUE(sweep.IsBusy());
    // Wait for at least two passes.
    for (int i = 0; i < 2000 && wnd.ProgressRanges().size() < 2; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    sweep.Start(); // already busy: no second thread
    sweep.Stop();
    EXPECT_FALSE(sweep.IsRunning());
    const std::vector<int> vecRanges = wnd.ProgressRanges();
    ASSERT_GE(vecRanges.size(), 2u);
    EXPECT_EQ(vecRanges[0], 50);
    const std::vector<int> vecPos = wnd.ProgressPositions();
    ASSERT_GE(vecPos.size(), 50u);
    for (int i = 0; i < 49; ++i) {
        EXPECT_EQ(vecPos[static_cast<std::size_t>(i)], i);
    }
    EXPECT_EQ(vecPos[49], 49);   // the first pass was still busy
    EXPECT_EQ(vecPos.back(), 0); // the last pass ends at 0
    EXPECT_EQ(*std::max_element(vecPos.begin(), vecPos.end()), 49);

    // It starts again after it ended, and a cleared flag is noticed without Stop.
    wnd.Clear();
    sweep.Start();
    sweep.ClearBusy();
    for (int i = 0; i < 2000 && sweep.IsRunning(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(sweep.IsRunning());
    EXPECT_EQ(wnd.ProgressPositions().back(), 0);
}

} // namespace
