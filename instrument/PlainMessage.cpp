#include "instrument/PlainMessage.h"

#include "platform/Diag.h"

const char* const g_pszAppCaption = "ZOKT";
const char* const g_pszSystemCaption = "Error";

namespace {

int ShowUncaptionedBox(COwnerWindow* pWnd, const std::string& strText, const char* pszCaption)
{
    if (pWnd == nullptr) {
        DiagWrite("Message without window: " + strText + "\n");
        return ID_OK;
    }
    return pWnd->MessageBox(strText, pszCaption, MB_ICON_NONE, MB_BUTTONS_OK);
}

} // namespace

int ShowPlainMessage(COwnerWindow* pWnd, const std::string& strText)
{
    return ShowUncaptionedBox(pWnd, strText, g_pszAppCaption);
}

int ShowSystemMessage(COwnerWindow* pWnd, const std::string& strText)
{
    return ShowUncaptionedBox(pWnd, strText, g_pszSystemCaption);
}
