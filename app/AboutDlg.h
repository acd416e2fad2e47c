#pragma once

#include "app/TemplateDialog.h"

// "About ZOKT": the application icon, the program's name and version, the window's caption and
// the build number, and OK.
class CAboutDlg : public CTemplateDialog
{
    Q_OBJECT

public:
    explicit CAboutDlg(QWidget* pParent = nullptr);
};
