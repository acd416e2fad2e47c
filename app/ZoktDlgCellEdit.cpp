// The grids' questions for choices and their reports of ended edits.
#include <QApplication>

#include "app/EditListCtrl.h"
#include "app/ZoktDlg.h"
#include "instrument/Instrument.h"

namespace {
// The grid answers only while the focus is inside it, as a click on it gives.
bool FocusInside(const QWidget* pGrid)
{
    const QWidget* pFocus = QApplication::focusWidget();
    return pFocus && (pFocus == pGrid || pGrid->isAncestorOf(pFocus));
}
} // namespace

void CZoktDlg::OnGetListChoices(int nRow, std::vector<std::string>& listChoices)
{
    listChoices.clear();
    if (!FocusInside(m_pParamGrid))
        return;
    int nPos = 0;
    int nFind = nRow;
    if (CParamControl* pControl = FindControlForRow(&nPos, &nFind, GetCurrentProfileType()))
        listChoices = pControl->m_listChoices;
}

void CZoktDlg::OnGetGridChoices(int nRow, int nCol, std::vector<std::string>& listChoices)
{
    listChoices.clear();
    if (!FocusInside(m_pScheduleGrid))
        return;
    // The control of the schedule row, as the grid shows it.
    if (CParamControl* pControl = FindScheduleControl(nRow, GetCurrentProfileType()))
        listChoices = nCol == 1 || nCol == 3 ? pControl->m_listHours : pControl->m_listMinutes;
}

void CZoktDlg::OnListItemChanged(int /*nCtrlId*/, int /*nRow*/, int /*nCol*/,
                                 const std::string& /*strText*/)
{
    // The edited value goes into the current profile.
    m_bFollowLinked = true;
    CollectListValues();
}
