#pragma once

#include <string>

// The status-box text for the result nResult of the instrument call of operation nOperation
// (the window's operation codes); "" where the operation leaves the status box empty. The
// network and VPN senders report "no file found" as 99 and a failed connection as 0; the SSL
// and ZRS senders report them the other way round.
std::string OperationResultText(int nOperation, int nResult);
