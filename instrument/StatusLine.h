#pragma once

#include <string>

#include "platform/OwnerWindow.h"

// A status line of the profile-file reader, writer and workspace merge, formed as in a 512-byte
// buffer (cut to 511 bytes). It waits for the window, or is queued when bPost; without a window
// nothing is shown.
void ReportStatusLine(COwnerWindow* pWnd, const std::string& strLine, bool bPost = false);
