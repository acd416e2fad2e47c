#pragma once

#include <string>

// Message box icons and buttons, as the window shows them.
enum EMessageIcon
{
    MB_ICON_NONE = 0,
    MB_ICON_STOP,
    MB_ICON_EXCLAMATION,
    MB_ICON_INFORMATION,
};

enum EMessageButtons
{
    MB_BUTTONS_OK = 0,
    MB_BUTTONS_YESNO,
};

// Choices a message box returns; the values are the ones callers compare with.
enum EMessageResult
{
    ID_OK = 1,
    ID_CANCEL = 2,
    ID_YES = 6,
    ID_NO = 7,
};

// Everything the core needs from the main window: status lines, progress, message boxes and
// choosers. The window implements it; a worker thread may call it and then waits until the
// window has handled the call (a sent status line, a box, a chooser), except for posted status
// lines, which are copied and queued. Text is Windows-1252.
class COwnerWindow
{
public:
    virtual ~COwnerWindow() = default;

    // A line for the status log; the caller waits until it has been shown.
    virtual void SendStatus(const std::string& strLine) = 0;
    // A line for the status log that is queued; the caller goes on at once.
    virtual void PostStatus(const std::string& strLine) = 0;
    // Sets the progress range 0..nMax and the position 0.
    virtual void SetProgressRange(int nMax) = 0;
    // Sets the progress position.
    virtual void SetProgressPos(int nPos) = 0;
    // A modal message box; returns ID_OK, ID_YES or ID_NO.
    virtual int MessageBox(const std::string& strText, const std::string& strCaption,
                           EMessageIcon eIcon, EMessageButtons eButtons) = 0;
    // The folder chooser; false when the user cancelled. strFolder holds the start folder on
    // entry and the chosen folder on return.
    virtual bool BrowseForFolder(const std::string& strTitle, std::string& strFolder) = 0;
    // The file chooser (open or save); false when the user cancelled. strPath holds the
    // proposed name on entry and the chosen path on return. strFilter is "Text|*.ext||".
    virtual bool ChooseFile(bool bOpen, const std::string& strDefaultExt,
                            const std::string& strFilter, std::string& strPath) = 0;
};
