/*
 * Cuts a status line to a fixed length and hands it to the owner window, either sent or posted.
 */
#include "instrument/StatusLine.h"

#include <cstddef>

namespace {

constexpr std::size_t kStatusLineSize = 512;

} // namespace

void ReportStatusLine(COwnerWindow* pWnd, const std::string& strLine, bool bPost)
{
    if (pWnd == nullptr) {
        return;
    }
    // One byte is left for a terminator; shorter lines pass whole.
    const std::string strCut = strLine.substr(0, kStatusLineSize - 1);
    if (bPost) {
        pWnd->PostStatus(strCut);
    } else {
        pWnd->SendStatus(strCut);
    }
}
