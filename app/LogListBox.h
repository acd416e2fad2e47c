#pragma once

#include <QListWidget>
#include <string>

class QMenu;

// The status log of the main window: one line per reported step, in arrival order. A right
// click opens a menu with Clear and Copy; Copy puts every line on the clipboard, each ended by
// one line feed. The horizontal scroll range is the extent the owner sets, never the text
// width, so short lines give no horizontal scrolling.
class CLogListBox : public QListWidget
{
    Q_OBJECT

public:
    enum
    {
        ID_LOG_CLEAR = 32784,
        ID_LOG_COPY = 32785,
    };

    explicit CLogListBox(QWidget* pParent = nullptr);

    // Appends a line (Windows-1252) and scrolls it to the top of the view where possible.
    int AddString(const std::string& strLine);
    std::string GetText(int nIndex) const;
    int GetCount() const { return count(); }

    void SetHorizontalExtent(int nExtent);
    int GetHorizontalExtent() const { return m_nHorizontalExtent; }
    // The widest character of the log's font, in pixels.
    int GetMaxCharWidth() const;

    void OnClear();
    void OnCopy();
    // The right-click menu, built on demand (tests trigger its actions).
    QMenu* CreateContextMenu();

protected:
    void mousePressEvent(QMouseEvent* pEvent) override;

private:
    int m_nHorizontalExtent = 0;
};
