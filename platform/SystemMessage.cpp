/*
 * Shows one-button message boxes through the owner window; ShowSystemMessage adds its caption and
 * passes on to ShowPlainBox, which logs the text when there is no window.
 */
#include "platform/SystemMessage.h"

#include "platform/Diag.h"

const char* const g_pszSystemCaption = "Error";

int ShowPlainBox(COwnerWindow* pWnd, const std::string& strText, const char* pszCaption)
{
    if (pWnd == nullptr) {
        DiagWrite("Message without window: " + strText + "\n");
        return ID_OK;
    }
    return pWnd->MessageBox(strText, pszCaption, MB_ICON_NONE, MB_BUTTONS_OK);
}

int ShowSystemMessage(COwnerWindow* pWnd, const std::string& strText)
{
    return ShowPlainBox(pWnd, strText, g_pszSystemCaption);
}
