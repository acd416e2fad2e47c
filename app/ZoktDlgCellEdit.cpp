// The grids' questions for choices and their reports of ended edits: every edited value is
// checked and normalised, the values that depend on it follow, the instrument hears of the
// change, and the grids' values go back into the current profile.
#include <QApplication>
#include <QScrollBar>

#include "app/EditListCtrl.h"
#include "app/ZoktDlg.h"
#include "instrument/ControlLookup.h"
#include "instrument/Instrument.h"
#include "instrument/PlainMessage.h"
#include "instrument/ValueTypes.h"
#include "platform/IpAddress.h"
#include "platform/Numbers.h"
#include "platform/Text1252.h"

namespace {
// The SpO2 high limit, low limit and third limit: an edit of one of them revalidates its
// linked limit once.
const std::uint32_t kSpo2High = 0xC0B00108;
const std::uint32_t kSpo2Low = 0xC0B0010C;
const std::uint32_t kSpo2Third = 0xC0B00110;

// The schedule grid's columns: interval hours and minutes, duration hours and minutes.
const int kIntervalHours = 1;
const int kIntervalMinutes = 2;
const int kLastScheduleColumn = 4;
const int kLastScheduleRow = 4;
const unsigned kMinutesPerDay = 1440;
const unsigned kShortestEntry = 5;

// The grid answers only while the focus is inside it, as a click on it gives.
bool FocusInside(const QWidget* pGrid)
{
    const QWidget* pFocus = QApplication::focusWidget();
    return pFocus && (pFocus == pGrid || pGrid->isAncestorOf(pFocus));
}

bool IsLinkedLimit(std::uint32_t dwId)
{
    return dwId == kSpo2High || dwId == kSpo2Low || dwId == kSpo2Third;
}

// A text that is wholly a number as the value cells take it: digits with at most one '.',
// after a sign or none.
bool IsPlainNumber(const std::string& strText)
{
    bool bDigit = false;
    bool bPoint = false;
    std::size_t nFirst = !strText.empty() && (strText[0] == '-' || strText[0] == '+') ? 1 : 0;
    for (char c : strText.substr(nFirst)) {
        if (c >= '0' && c <= '9') {
            bDigit = true;
        } else if (c == '.' && !bPoint) {
            bPoint = true;
        } else {
            return false;
        }
    }
    return bDigit;
}

float NumberOf(const std::string& strText)
{
    return SaturateToFloat(AtoF(strText));
}

// Minutes of an hours cell and a minutes cell, as the instrument's 16-bit field holds them.
unsigned ScheduleMinutes(const CEditListCtrl* pGrid, int nRow, int nHoursCol)
{
    unsigned nHours = static_cast<unsigned>(AtoI(pGrid->GetItemText(nRow, nHoursCol)));
    unsigned nMinutes = static_cast<unsigned>(AtoI(pGrid->GetItemText(nRow, nHoursCol + 1)));
    return (nHours * 60u + nMinutes) & 0xFFFFu;
}

void ClearScheduleRows(CEditListCtrl* pGrid, int nFirst, int nLast)
{
    for (int nRow = nFirst; nRow <= nLast; ++nRow) {
        for (int nCol = kIntervalHours; nCol <= kLastScheduleColumn; ++nCol)
            pGrid->SetItemText(nRow, nCol, "0");
    }
}

// The list position of the type's first control whose InfoType name holds the part, or -1.
int FirstControlWith(const CProfileType* pType, std::string_view strPart)
{
    for (std::size_t i = 0; i < pType->m_pControls.size(); ++i) {
        if (Contains(pType->m_pControls[i]->m_strInfoType, strPart))
            return static_cast<int>(i);
    }
    return -1;
}

const char kGramsPerLitre[] = "g/L";

// The HEMX precisions a unit allows: grams per litre are shown in whole units only.
std::vector<std::string> HemxPrecisionChoices(const std::string& strUnit)
{
    if (strUnit == kGramsPerLitre)
        return {"1.0"};
    return {"0.1", "0.5", "1.0"};
}
} // namespace

void CZoktDlg::OnGetListChoices(int nRow, std::vector<std::string>& listChoices)
{
    listChoices.clear();
    if (!FocusInside(m_pParamGrid))
        return;
    CProfileType* pType = GetShownProfileType();
    int nPos = -1;
    CParamControl* pControl = ControlAtRow(pType, nRow, &nPos);
    if (!pControl)
        return;
    // Every profile of the type shares the control: the precisions on offer follow the unit of
    // the profile shown, each time they are asked.
    int nUnit = FirstControlWith(pType, "HEMX_UNIT");
    if (nUnit >= 0 && nPos == FirstControlWith(pType, "HEMX_PRECISION"))
        listChoices = HemxPrecisionChoices(StoredValue(pType, nUnit));
    else
        listChoices = pControl->m_listChoices;
}

void CZoktDlg::OnGetGridChoices(int nRow, int nCol, std::vector<std::string>& listChoices)
{
    listChoices.clear();
    if (!FocusInside(m_pScheduleGrid))
        return;
    // The control of the schedule row, as the grid shows it.
    if (CParamControl* pControl = FindScheduleControl(nRow, GetShownProfileType()))
        listChoices = nCol == 1 || nCol == 3 ? pControl->m_listHours : pControl->m_listMinutes;
}

void CZoktDlg::OnListItemChanged(int nCtrlId, int nRow, int nCol, const std::string& strText)
{
    // The text as the editor ended it; the rules below rewrite cells, this copy stays.
    const std::string strEdited = strText;
    if (nCtrlId == IDC_SCHEDULE_LIST) {
        OnScheduleItemChanged(nRow, nCol);
        return;
    }
    // The edit belongs to the type the grid was filled for, also when a box has changed
    // the selection before it ended.
    CProfileType* pType = GetShownProfileType();
    int nPos = -1;
    if (nCtrlId != IDC_PARAM_LIST || !ControlAtRow(pType, nRow, &nPos)) {
        m_bFollowLinked = true;
        CollectListValues();
        return;
    }
    OnParamItemChanged(pType, nPos, strEdited);
}

std::string CZoktDlg::StoredValue(CProfileType* pType, int nPos)
{
    CProfile* pProfile = GetShownProfile(pType);
    if (!pProfile || nPos < 0 || static_cast<std::size_t>(nPos) >= pProfile->m_aValues.size())
        return std::string();
    return pProfile->m_aValues[static_cast<std::size_t>(nPos)];
}

void CZoktDlg::SetControlValue(CProfileType* pType, int nPos, const std::string& strValue)
{
    CProfile* pProfile = GetShownProfile(pType);
    if (pProfile && nPos >= 0 && static_cast<std::size_t>(nPos) < pProfile->m_aValues.size())
        pProfile->m_aValues[static_cast<std::size_t>(nPos)] = strValue;
    // A control the current tab does not show has no cell: its stored value is all there is.
    int nRow = RowOfControl(pType, nPos);
    if (nRow >= 0)
        m_pParamGrid->SetItemText(nRow, 1, strValue);
}

void CZoktDlg::OnScheduleItemChanged(int nRow, int nCol)
{
    CEditListCtrl* pGrid = m_pScheduleGrid;
    // The schedule grid shows only the schedule entries' controls.
    CParamControl* pControl = FindScheduleControl(nRow, GetShownProfileType());
    if (pControl && pControl->m_nKind == KIND_NIBP) {
        bool bPreviousEmpty = nRow > 0 && ScheduleMinutes(pGrid, nRow - 1, 1) == 0 &&
                              ScheduleMinutes(pGrid, nRow - 1, 3) == 0;
        if (bPreviousEmpty) {
            // An entry may follow only a set one: this row and every row after it are
            // emptied, so that no entry stays behind the gap.
            ClearScheduleRows(pGrid, nRow, kLastScheduleRow);
        } else {
            NormaliseScheduleRow(nRow, nCol);
        }
    }
    m_bFollowLinked = true;
    CollectListValues();
    RestoreControlStates();
    RefreshProfiles();
}

void CZoktDlg::NormaliseScheduleRow(int nRow, int nCol)
{
    CEditListCtrl* pGrid = m_pScheduleGrid;
    unsigned nInterval = ScheduleMinutes(pGrid, nRow, 1);
    unsigned nDuration = ScheduleMinutes(pGrid, nRow, 3);
    // A whole day has no minutes beyond it.
    for (unsigned* pn : {&nInterval, &nDuration}) {
        if (*pn / 60 == 24)
            *pn = kMinutesPerDay;
    }
    auto clampInterval = [&nInterval] {
        if (nInterval > kMinutesPerDay)
            nInterval = kMinutesPerDay;
        else if (nInterval >= 1 && nInterval < kShortestEntry)
            nInterval = kShortestEntry;
    };
    if (nInterval > nDuration && nInterval != 0 && nDuration != 0) {
        nInterval = (nDuration - 1) & 0xFFFFu;
        clampInterval();
    } else if (nDuration >= kShortestEntry && nInterval == 0) {
        nInterval = kShortestEntry;
    } else {
        clampInterval();
    }
    if (nDuration > kMinutesPerDay)
        nDuration = kMinutesPerDay;
    else if (nDuration < kShortestEntry)
        nDuration = 0;
    if (nDuration == 0) {
        if (nInterval != 0 && (nCol == kIntervalHours || nCol == kIntervalMinutes))
            SendStatus("Please configure duration before interval.");
        nInterval = 0;
    }

    pGrid->SetItemText(nRow, 1, Format("%d", static_cast<int>(nInterval / 60)));
    pGrid->SetItemText(nRow, 2, Format("%d", static_cast<int>(nInterval % 60)));
    pGrid->SetItemText(nRow, 3, Format("%d", static_cast<int>(nDuration / 60)));
    pGrid->SetItemText(nRow, 4, Format("%d", static_cast<int>(nDuration % 60)));
    if (nInterval * 65536u + nDuration != 0) {
        pGrid->m_nLastGridRow = nRow + 1;
    } else {
        // An empty entry ends the schedule.
        pGrid->m_nLastGridRow = nRow;
        ClearScheduleRows(pGrid, nRow + 1, kLastScheduleRow);
    }
}

void CZoktDlg::OnParamItemChanged(CProfileType* pType, int nPos, const std::string& strText)
{
    CParamControl* pControl = pType->m_pControls[static_cast<std::size_t>(nPos)].get();
    std::uint32_t dwId = HexValue(pControl->m_strInfoTypeId);
    std::uint32_t dwKey = HexValue(pControl->m_strKey);

    if (Contains(pControl->m_strInfoType, "USB_PORT") &&
        UsbProtocolTaken(pType, *pControl, strText)) {
        // The previous protocol stays; nothing else happens.
        SetControlValue(pType, nPos, StoredValue(pType, nPos));
        ShowPlainMessage(this, "The same USB Protocol cannot be assigned to both USB ports.");
        return;
    }
    if (Contains(pControl->m_strInfoType, "HEMX_UNIT"))
        ApplyHemxUnit(pType, strText);
    if (!IsLinkedLimit(dwId))
        m_bFollowLinked = false;

    switch (pControl->m_nKind) {
    case KIND_STRING:
        if (pControl->m_strLabel == "Vigilo Address" ||
            pControl->m_strInfoType == "INFOTYPE_GATEWAY_SETTING_ZRS_SERVER_IP_ADDRESS") {
            if (strText.empty() || !IsValidIpAddress(strText)) {
                ShowPlainMessage(this,
                                 "Invalid parameter value entry! Please enter a valid IP address.");
                SetControlValue(pType, nPos, pControl->m_strDefault);
            }
        }
        break;
    case KIND_VALUE:
        CheckValueRange(pType, nPos, strText);
        break;
    case KIND_ENUM:
        ApplyEnumRules(pType, nPos, strText);
        break;
    default:
        break;
    }

    CProfile* pProfile = GetShownProfile(pType);
    if (m_pInstrument)
        m_pInstrument->UpdateAlarmControl(pType, pProfile, dwId, dwKey, strText);
    m_bFollowLinked = true;
    CollectListValues();
}

bool CZoktDlg::UsbProtocolTaken(CProfileType* pType, const CParamControl& edited,
                                const std::string& strText)
{
    if (strText == "None")
        return false;
    for (std::size_t i = 0; i < pType->m_pControls.size(); ++i) {
        const CParamControl& other = *pType->m_pControls[i];
        if (other.m_strInfoType != edited.m_strInfoType &&
            Contains(other.m_strInfoType, "USB_PORT") &&
            Contains(other.m_strInfoType, "PROTOCOL") &&
            StoredValue(pType, static_cast<int>(i)) == strText)
            return true;
    }
    return false;
}

void CZoktDlg::ApplyHemxUnit(CProfileType* pType, const std::string& strUnit)
{
    // The precision's choices are worked out when its drop-down opens; only its value follows
    // here. Any other unit keeps the precision shown.
    int nPrecision = FirstControlWith(pType, "HEMX_PRECISION");
    if (nPrecision >= 0 && strUnit == kGramsPerLitre)
        SetControlValue(pType, nPrecision, "1.0");
}

void CZoktDlg::CheckValueRange(CProfileType* pType, int nPos, const std::string& strText)
{
    const CParamControl& control = *pType->m_pControls[static_cast<std::size_t>(nPos)];
    // A text that is not wholly a number is refused like an empty one: read by its leading
    // digits it would be stored as something the user did not type.
    if (!IsPlainNumber(strText)) {
        ShowPlainMessage(
            this, Format("Invalid parameter value entry! Range must be between %.0f and %.0f.",
                         static_cast<double>(control.m_fMin), static_cast<double>(control.m_fMax)));
        SetControlValue(pType, nPos, control.m_strDefault);
        return;
    }
    float fValue = NumberOf(strText);
    if (!m_pInstrument || (fValue >= control.m_fMin && fValue <= control.m_fMax))
        return;
    std::string strBound;
    m_pInstrument->FormatValue(strBound, fValue < control.m_fMin ? control.m_fMin : control.m_fMax,
                               control.m_nType);
    SetControlValue(pType, nPos, strBound);
}

void CZoktDlg::ApplyEnumRules(CProfileType* pType, int nPos, const std::string& strText)
{
    CParamControl* pControl = pType->m_pControls[static_cast<std::size_t>(nPos)].get();
    CProfile* pProfile = GetShownProfile(pType);
    std::uint32_t dwId = HexValue(pControl->m_strInfoTypeId);
    std::uint32_t dwKey = HexValue(pControl->m_strKey);
    // A label that is no number ("Off", "Stat") reads as 0.
    float fValue = NumberOf(strText);

    if (fValue > 0 && m_pInstrument) {
        if (dwId == kSpo2High) {
            // The high limit stays above the third limit.
            int nThird = FindControlById(pType->m_pControls, kSpo2Third, dwKey);
            float fThird = nThird >= 0 ? NumberOf(StoredValue(pType, nThird)) : 0;
            if (nThird >= 0 && fThird >= fValue) {
                SetControlValue(pType, nPos,
                                Format("%i", DoubleToInt(static_cast<double>(fThird) + 1.0)));
                fValue = fThird + 1;
            }
        }
        std::string strPartner =
            m_pInstrument->AdjustPairedLimit(pType, pProfile, fValue, dwId, dwKey);
        if (!strPartner.empty()) {
            int nPartner = FindControlByName(pType->m_pControls, strPartner, dwKey);
            if (nPartner >= 0)
                SetControlValue(pType, nPartner, StoredValue(pType, nPartner));
        }
    }

    if (m_bFollowLinked) {
        CollectListValues();
        m_bFollowLinked = false;
        std::uint32_t dwLinked = dwId == kSpo2Third ? kSpo2Low : dwId == kSpo2Low ? kSpo2Third : 0;
        int nLinked = dwLinked != 0 ? FindControlById(pType->m_pControls, dwLinked, dwKey) : -1;
        // One step only: the nested run finds the flag cleared.
        if (nLinked >= 0)
            OnParamItemChanged(pType, nLinked, StoredValue(pType, nLinked));
    }

    if (Contains(pControl->m_strInfoType, "HISTOGRAM") && m_pInstrument)
        AdjustHistogram(pType, nPos);

    if (m_pInstrument && m_pInstrument->m_strFamily == "Norrim" && pProfile &&
        pProfile->m_strName != "VitalSignsCheck" &&
        m_pInstrument->CautionRangesOverlap(pType, pProfile, fValue, dwId, dwKey))
        ShowPlainMessage(this,
                         "Caution ranges overlap, cautions for this parameter will be disabled "
                         "on Norrim");
}

void CZoktDlg::AdjustHistogram(CProfileType* pType, int nPos)
{
    CEditListCtrl* pGrid = m_pParamGrid;
    int nRow = RowOfControl(pType, nPos);
    pGrid->setFocus(Qt::OtherFocusReason);
    int nTop = pGrid->rowAt(0);
    CollectListValues();
    m_pInstrument->AdjustHistogramBins(pType, GetShownProfile(pType),
                                       pType->m_pControls[static_cast<std::size_t>(nPos)].get());
    ShowProfileType(pType);
    // The rebuilt grid shows the edited row where it was.
    int nRows = pGrid->GetItemCount();
    if (nRow >= 0 && nRow < nRows) {
        pGrid->setCurrentCell(nRow, 0);
        pGrid->selectRow(nRow);
    }
    pGrid->setFocus(Qt::OtherFocusReason);
    if (nRows > 0) {
        pGrid->scrollTo(pGrid->model()->index(nRows - 1, 0));
        if (nTop >= 0 && nTop < nRows)
            pGrid->scrollTo(pGrid->model()->index(nTop, 0), QAbstractItemView::PositionAtTop);
    }
    pGrid->raise();
    pGrid->viewport()->update();
}
