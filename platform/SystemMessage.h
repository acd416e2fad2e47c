#pragma once

#include <string>

#include "platform/OwnerWindow.h"

// Caption of a system message box shown without a caption of its own: the system's default.
extern const char* const g_pszSystemCaption;

// A plain message box: the text with an OK button, no icon and the caption. Returns ID_OK;
// without a window nothing is shown (and ID_OK returned).
int ShowPlainBox(COwnerWindow* pWnd, const std::string& strText, const char* pszCaption);

// A system message box without owner and caption: a plain box with the system's default
// caption.
int ShowSystemMessage(COwnerWindow* pWnd, const std::string& strText);
