#pragma once

#include <QFont>
#include <QRect>

// Converts dialog units to pixels for one dialog font, as the dialog manager does: a
// horizontal unit is a quarter of the font's average character width, a vertical unit an
// eighth of its height, so a dialog laid out in these units keeps its proportions with any font.
class CDialogUnits
{
public:
    explicit CDialogUnits(const QFont& font);

    // The font of every dialog template of the program: 8-point MS Sans Serif, or the
    // system's sans-serif face where that is missing.
    static QFont DialogFont();

    int X(int nUnits) const;
    int Y(int nUnits) const;
    QRect ToPixels(int nX, int nY, int nWidth, int nHeight) const;

    int BaseX() const { return m_nBaseX; }
    int BaseY() const { return m_nBaseY; }

private:
    int m_nBaseX = 6;
    int m_nBaseY = 13;
};
