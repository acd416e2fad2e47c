#pragma once

#include <string>

#include "platform/OwnerWindow.h"

// Caption of the application's own plain message boxes: the program's name.
extern const char* const g_pszAppCaption;

// The application's plain message box: the text with an OK button, no icon and the program's
// name as caption. Returns ID_OK; without a window nothing is shown (and ID_OK returned).
int ShowPlainMessage(COwnerWindow* pWnd, const std::string& strText);

// Caption of a system message box shown without a caption of its own: the system's default.
extern const char* const g_pszSystemCaption;

// A system message box without owner and caption: the text with an OK button, no icon and the
// system's default caption. Returns ID_OK; without a window nothing is shown (and ID_OK
// returned).
int ShowSystemMessage(COwnerWindow* pWnd, const std::string& strText);
