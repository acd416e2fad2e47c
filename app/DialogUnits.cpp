/*
 * Measures a font once for two base sizes in pixels, then scales dialog units by them, rounding to
 * the nearest pixel.
 */
#include "app/DialogUnits.h"

#include <QFontMetrics>

namespace {
// Rounded nValue * nNum / nDenom.
int MulDiv(int nValue, int nNum, int nDenom)
{
    // The product is formed in 64 bits so that it cannot overflow. Halves round away from zero: 7
    // * 6 / 4 becomes (42 + 2) / 4 = 11.
    long long n = static_cast<long long>(nValue) * nNum;
    return static_cast<int>(n >= 0 ? (n + nDenom / 2) / nDenom : (n - nDenom / 2) / nDenom);
}
} // namespace

QFont CDialogUnits::DialogFont()
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(8);
    return font;
}

CDialogUnits::CDialogUnits(const QFont& font)
{
    QFontMetrics metrics(font);
    // The average width is taken over the 52 letters, rounded, as the dialog manager does.
    int nWidth = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // 338 pixels for the 52 letters give 13, then 14 / 2 = 7, for an average of 6.5.
    int nBaseX = (nWidth / 26 + 1) / 2;
    int nBaseY = metrics.height();
    // A font that measures as nothing leaves the default bases, so neither is ever zero.
    if (nBaseX > 0)
        m_nBaseX = nBaseX;
    if (nBaseY > 0)
        m_nBaseY = nBaseY;
}

int CDialogUnits::X(int nUnits) const
{
    return MulDiv(nUnits, m_nBaseX, 4);
}

int CDialogUnits::Y(int nUnits) const
{
    return MulDiv(nUnits, m_nBaseY, 8);
}

QRect CDialogUnits::ToPixels(int nX, int nY, int nWidth, int nHeight) const
{
    int nLeft = X(nX);
    int nTop = Y(nY);
    // Sizes are differences of converted edges, so controls that touch in units also touch in
    // pixels: with base 6, x 1 and width 1 run from 2 to 3, although X(1) is 2.
    return QRect(nLeft, nTop, X(nX + nWidth) - nLeft, Y(nY + nHeight) - nTop);
}
