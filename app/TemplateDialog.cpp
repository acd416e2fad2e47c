/*
 * Builds a fixed-size modal dialog from template coordinates and turns its buttons and closing
 * gestures into virtual calls. Subclasses create their controls through the Add helpers, which all
 * go through PlaceControl for parent, pixel rectangle and id. DoModal runs OnInitDialog and then
 * the event loop, which OnOK or OnCancel ends with the result DoModal translates.
 */
#include "app/TemplateDialog.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "app/DropDownStyle.h"

CTemplateDialog::CTemplateDialog(QWidget* pParent, const QString& strCaption, int nWidth,
                                 int nHeight)
    : QDialog(pParent), m_units(CDialogUnits::DialogFont())
{
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(strCaption);
    setFont(CDialogUnits::DialogFont());
    setFixedSize(m_units.X(nWidth), m_units.Y(nHeight));
}

int CTemplateDialog::DoModal()
{
    // Runs before exec, so a subclass can fill its controls before the loop starts.
    OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CTemplateDialog::OnOK()
{
    accept();
}

void CTemplateDialog::OnCancel()
{
    // Names the base class on purpose: the virtual reject() calls OnCancel, and going through it
    // here would recurse without end.
    QDialog::reject();
}

void CTemplateDialog::reject()
{
    OnCancel();
}

QWidget* CTemplateDialog::GetDlgItem(int nId) const
{
    auto it = m_mapControls.find(nId);
    return it == m_mapControls.end() ? nullptr : it->second;
}

void CTemplateDialog::PlaceControl(int nId, QWidget* pControl, int nX, int nY, int nWidth,
                                   int nHeight)
{
    pControl->setParent(this);
    pControl->setGeometry(m_units.ToPixels(nX, nY, nWidth, nHeight));
    pControl->setProperty("controlId", nId);
    // Ids of zero or less are not recorded, so several such controls can coexist, but GetDlgItem
    // cannot find them. A repeated positive id replaces the earlier entry.
    if (nId > 0)
        m_mapControls[nId] = pControl;
}

QPushButton* CTemplateDialog::AddButton(int nId, const char* pszText, bool bDefault, int nX, int nY,
                                        int nWidth, int nHeight)
{
    auto* pButton =
        AddControl(nId, new QPushButton(QString::fromLatin1(pszText)), nX, nY, nWidth, nHeight);
    // In a QDialog, push buttons are auto-default unless told otherwise, and a focused one would
    // take over Enter from the button marked with bDefault.
    pButton->setAutoDefault(false);
    pButton->setDefault(bDefault);
    if (nId == IDOK)
        connect(pButton, &QPushButton::clicked, this, [this] { OnOK(); });
    else if (nId == IDCANCEL)
        connect(pButton, &QPushButton::clicked, this, [this] { OnCancel(); });
    return pButton;
}

QLabel* CTemplateDialog::AddStatic(int nId, const char* pszText, int nX, int nY, int nWidth,
                                   int nHeight)
{
    return AddControl(nId, new QLabel(QString::fromLatin1(pszText)), nX, nY, nWidth, nHeight);
}

QComboBox* CTemplateDialog::AddDropList(int nId, int nX, int nY, int nWidth, int nHeight)
{
    auto* pCombo = AddControl(nId, new QComboBox, nX, nY, nWidth, nHeight);
    pCombo->setEditable(false);
    CDropDownStyle::Apply(pCombo);
    // nHeight describes the open list, so the closed box keeps its position and width but takes
    // its height from the size hint.
    QRect rect = pCombo->geometry();
    rect.setHeight(pCombo->sizeHint().height());
    pCombo->setGeometry(rect);
    return pCombo;
}
