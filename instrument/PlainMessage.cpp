#include "instrument/PlainMessage.h"

#include "platform/Diag.h"

const char* const g_pszAppCaption = "ZOKT";

int ShowPlainMessage(COwnerWindow* pWnd, const std::string& strText)
{
    if (pWnd == nullptr) {
        DiagWrite("Message without window: " + strText + "\n");
        return ID_OK;
    }
    return pWnd->MessageBox(strText, g_pszAppCaption, MB_ICON_NONE, MB_BUTTONS_OK);
}
