#pragma once

#include <atomic>

// The number of profiles of the current instrument's second profile type. The main window keeps
// it up to date as profiles are shown, added and removed; the write operation reads it for its
// capacity check on the worker thread.
extern std::atomic<int> g_nCustomProfileCount;
