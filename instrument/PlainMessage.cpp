/*
 * Gives the application's own message boxes one common caption.
 */
#include "instrument/PlainMessage.h"

#include "platform/SystemMessage.h"

const char* const g_pszAppCaption = "ZOKT";

int ShowPlainMessage(COwnerWindow* pWnd, const std::string& strText)
{
    return ShowPlainBox(pWnd, strText, g_pszAppCaption);
}
