#pragma once

#include <string>

#include "platform/OwnerWindow.h"

// Caption of the application's own plain message boxes: the program's name.
extern const char* const g_pszAppCaption;

// The application's plain message box: the text with an OK button, no icon and the program's
// name as caption. Returns ID_OK; without a window nothing is shown (and ID_OK returned).
int ShowPlainMessage(COwnerWindow* pWnd, const std::string& strText);
