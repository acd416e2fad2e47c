#pragma once

#include <atomic>

// Outcome of the last instrument operation, read by the window and returned as the exit code.
enum ECommStatus
{
    COMM_SUCCESS = 0,
    COMM_TREND_PARSE_ERROR = 1,
    COMM_UNZIP_FAILED = 2,
    COMM_TIMEOUT = 3,
    COMM_CHECKSUM_ERROR = 4,
    COMM_VERSION_NOT_SUPPORTED = 5,
    COMM_CONNECTION_FAILED = 6,
    COMM_AUTH_MISSING = 7,
};

extern std::atomic<int> g_nCommStatus;
