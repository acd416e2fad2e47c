/*
 * Defines the shared status of instrument operations, starting as success.
 */
#include "platform/CommStatus.h"

std::atomic<int> g_nCommStatus{COMM_SUCCESS};
