/*
 * Holds the single definition of the shared count, constant-initialized to zero before dynamic
 * initialization.
 */
#include "instrument/CustomProfileCount.h"

std::atomic<int> g_nCustomProfileCount{0};
