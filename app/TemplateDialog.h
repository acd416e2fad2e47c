#pragma once

#include <QDialog>
#include <map>

#include "app/DialogUnits.h"

class QComboBox;
class QLabel;
class QPushButton;

// A small modal dialog laid out as its dialog template: a fixed size and control rectangles in
// dialog units of the dialog font, controls found by their ids. Button 1 ("OK") runs OnOK,
// button 2 ("Cancel"), Esc and the close box run OnCancel; Enter presses the default button.
class CTemplateDialog : public QDialog
{
    Q_OBJECT

public:
    enum
    {
        IDOK = 1,
        IDCANCEL = 2,
    };

    CTemplateDialog(QWidget* pParent, const QString& strCaption, int nWidth, int nHeight);

    // OnInitDialog, then the modal loop; IDOK or IDCANCEL as the dialog was closed.
    int DoModal();

    virtual void OnInitDialog() {}
    virtual void OnOK();
    virtual void OnCancel();

    QWidget* GetDlgItem(int nId) const;

protected:
    template <class T> T* AddControl(int nId, T* pControl, int nX, int nY, int nWidth, int nHeight)
    {
        PlaceControl(nId, pControl, nX, nY, nWidth, nHeight);
        return pControl;
    }
    QPushButton* AddButton(int nId, const char* pszText, bool bDefault, int nX, int nY, int nWidth,
                           int nHeight);
    QLabel* AddStatic(int nId, const char* pszText, int nX, int nY, int nWidth, int nHeight);
    // A drop-down list; the template's height is that of its open list, the closed box keeps
    // the height it needs.
    QComboBox* AddDropList(int nId, int nX, int nY, int nWidth, int nHeight);

    void reject() override;

    CDialogUnits m_units;

private:
    void PlaceControl(int nId, QWidget* pControl, int nX, int nY, int nWidth, int nHeight);

    std::map<int, QWidget*> m_mapControls;
};
