#pragma once

#include <QString>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

class QComboBox;
class CEditListCtrl;
class QWidget;
class CZoktDlg;

// Drives the window the way a user does, with the mouse and the keyboard on its controls, in
// a real X server: menus opened on the menu bar, entries chosen in open drop-down lists.
namespace windriver {

// Waits, running the event loop, until fnDone holds; false when nLimitMs passed first.
bool WaitUntil(const std::function<bool()>& fnDone, int nLimitMs = 30000);

// Opens the menu of the menu bar with that title and clicks its item of that text. An item
// that opens a modal dialog returns when the dialog has closed.
void ClickMenuItem(CZoktDlg& dlg, const char* pszMenu, const char* pszItem);

// Opens the drop-down list and clicks the entry of that text.
void ChooseWithMouse(QComboBox* pCombo, const char* pszText);

void ClickWidget(QWidget* pWidget);

// The centre of a grid cell in the grid's viewport.
QPoint CellCenter(const CEditListCtrl* pGrid, int nRow, int nCol);

// One key (Enter, Down ...) to the widget that has the focus.
void TypeSpecialKey(Qt::Key eKey);

// Types the text key by key into whichever widget has the focus at each key.
void TypeKeys(const std::string& strText);

// Every message box that opens is noted and closed with its default button, so that the test
// goes on and can tell what the user would have been shown.
class CBoxWatcher
{
public:
    CBoxWatcher();
    CBoxWatcher(const CBoxWatcher&) = delete;
    CBoxWatcher& operator=(const CBoxWatcher&) = delete;

    std::vector<std::string> Texts() const { return m_vecTexts; }

private:
    QTimer m_timer;
    std::vector<std::string> m_vecTexts;
};

} // namespace windriver
