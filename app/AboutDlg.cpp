/*
 * Lays the whole box out in its constructor from constants, so nothing is filled in when it opens;
 * the labels share the id -1 and cannot be told apart by id.
 */
#include "app/AboutDlg.h"

#include <QIcon>
#include <QLabel>
#include <QPixmap>

#include "app/AppIcon.h"

CAboutDlg::CAboutDlg(QWidget* pParent)
    : CTemplateDialog(pParent, QStringLiteral("About ZOKT"), 185, 90)
{
    QLabel* pIcon = AddControl(-1, new QLabel, 11, 14, 21, 20);
    pIcon->setPixmap(QPixmap(g_apszAppIcon));
    pIcon->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    AddStatic(-1, "ZOKT Version V1.2.4.5", 40, 14, 138, 8);
    AddStatic(-1, "Orvanta Instrument Configuration Tool", 40, 28, 138, 8);
    AddStatic(-1, "Build Number 001", 40, 42, 138, 8);
    AddButton(IDOK, "OK", true, 128, 68, 50, 14);
}
