// The profile display: the profile-type and profile boxes, the module tabs and the two grids,
// and the moves of values between the grids and the current profile.
#include <QComboBox>
#include <QTabBar>

#include "app/EditListCtrl.h"
#include "app/InPlaceEdit.h"
#include "app/InPlaceList.h"
#include "app/QtText.h"
#include "app/ZoktDlg.h"
#include "instrument/CustomProfileCount.h"
#include "instrument/Instrument.h"
#include "platform/Numbers.h"
#include "platform/Text1252.h"

namespace {
// Types whose controls all have rows: they carry no profile-label control.
bool IsSpecialType(const std::string& strName)
{
    // FillParameterList, FindControlForRow, ControlAtRow and CollectListValues all rely on this to
    // decide whether position 0 is a label. They must agree, or values would move by one position
    // between grid and profile.
    return strName == "Instrument" || strName == "CCHD" || strName == "VitalSignsCheck";
}

bool IsScheduleControl(const CParamControl& control)
{
    // The id is hexadecimal text and is compared as a number, so the case of its letters does not
    // matter. The same test picks the grid when rows are filled and when they are looked up again.
    switch (StrToUL(control.m_strInfoTypeId, 16)) {
    case 0xC0700A10:
    case 0xC0700A14:
    case 0xC0700A18:
    case 0xC0700A1C:
    case 0xC0700A20:
        return true;
    default:
        return false;
    }
}

// Module-key controls are shown on the module tabs only.
bool HiddenOnTab(const CParamControl& control, const std::string& strTab)
{
    return Contains(control.m_strInfoType, "INFOTYPE_VD") && strTab != "Prismo" &&
           strTab != "Pevra 7";
}

// Characters a number cell takes; a number that may lie below 0 takes the minus sign too.
const char kNumberChars[] = "0123456789.";
const char kSignedNumberChars[] = "0123456789.-";

// The characters a cell takes as typed or pasted. A text takes every printable character but
// the comma, which would end its field in the profile file; every other cell a number.
std::string CellCharsOf(const CParamControl& control)
{
    if (control.m_nKind == KIND_STRING) {
        std::string strText;
        for (int i = 0; i < 256; ++i) {
            char c = static_cast<char>(i);
            if (IsPrintable1252(c) && c != ',')
                strText += c;
        }
        return strText;
    }
    return control.m_nKind == KIND_VALUE && control.m_fMin < 0 ? kSignedNumberChars : kNumberChars;
}

std::string ValueAt(const std::vector<std::string>& vecValues, std::size_t nPos)
{
    // A profile with fewer values than its type has controls shows empty text for the rest.
    return nPos < vecValues.size() ? vecValues[nPos] : std::string();
}

using ControlList = std::vector<std::unique_ptr<CParamControl>>;

// The twin of the control at nIndex in a control list: the same label and feature key, in the
// other of the two forms (module key or displayed).
int FindControlTwin(const ControlList& list, std::size_t nIndex)
{
    const CParamControl& x = *list[nIndex];
    bool bVd = Contains(x.m_strInfoType, "INFOTYPE_VD");
    for (std::size_t i = 0; i < list.size(); ++i) {
        const CParamControl& y = *list[i];
        // Requiring the other form also keeps the control from being found as its own twin.
        if (y.m_strLabel == x.m_strLabel && y.m_strFeatureKey == x.m_strFeatureKey &&
            Contains(y.m_strInfoType, "INFOTYPE_VD") != bVd)
            return static_cast<int>(i);
    }
    return -1;
}

// The unit suffix of a system variable's InfoType name, and the word before it.
std::string LimitSuffix(const std::string& strName)
{
    // The names with a unit are tested first, since the last return would accept them without
    // telling the units apart. A unit name without the INSP form is given the EXP suffix; if it
    // does not contain that either, StemWord returns an empty string.
    if (Contains(strName, "MMHG"))
        return Contains(strName, "INSP_MMHG_LIMIT_CONTROL") ? "_INSP_MMHG_LIMIT_CONTROL"
                                                            : "_EXP_MMHG_LIMIT_CONTROL";
    if (Contains(strName, "KPA"))
        return Contains(strName, "INSP_KPA_LIMIT_CONTROL") ? "_INSP_KPA_LIMIT_CONTROL"
                                                           : "_EXP_KPA_LIMIT_CONTROL";
    if (Contains(strName, "PCT"))
        return Contains(strName, "INSP_PCT_LIMIT_CONTROL") ? "_INSP_PCT_LIMIT_CONTROL"
                                                           : "_EXP_PCT_LIMIT_CONTROL";
    if (Contains(strName, "INSP_LIMIT_CONTROL"))
        return "_INSP_LIMIT_CONTROL";
    if (Contains(strName, "EXP_LIMIT_CONTROL"))
        return "_EXP_LIMIT_CONTROL";
    return "_LIMIT_CONTROL";
}

// Takes the word directly before the suffix. For example, AB_CD_EF_EXP_LIMIT_CONTROL with the
// suffix _EXP_LIMIT_CONTROL leaves AB_CD_EF, and the part after the last underscore is EF. A name
// without the suffix gives an empty string.
std::string StemWord(const std::string& strName, const std::string& strSuffix)
{
    std::size_t nSuffix = strName.find(strSuffix);
    if (nSuffix == std::string::npos)
        return std::string();
    std::string strBefore = strName.substr(0, nSuffix);
    std::size_t nUnderscore = strBefore.rfind('_');
    return nUnderscore == std::string::npos ? strBefore : strBefore.substr(nUnderscore + 1);
}

int FindSysVarTwin(const ControlList& list, std::size_t nIndex)
{
    const CParamControl& x = *list[nIndex];
    bool bVd = Contains(x.m_strInfoType, "INFOTYPE_VD");
    // The suffix of the variable at nIndex is used for the candidates too, so a twin is looked for
    // under the same unit and the same INSP or EXP form.
    std::string strSuffix = LimitSuffix(x.m_strInfoType);
    std::string strStem = StemWord(x.m_strInfoType, strSuffix);
    for (std::size_t i = 0; i < list.size(); ++i) {
        const CParamControl& y = *list[i];
        if (StemWord(y.m_strInfoType, strSuffix) == strStem &&
            y.m_strFeatureKey == x.m_strFeatureKey &&
            Contains(y.m_strInfoType, "INFOTYPE_VD") != bVd)
            return static_cast<int>(i);
    }
    return -1;
}

// Before a write, the module-key entries take the value of their displayed twins. After a read the
// copy goes the other way, into displayed entries of two feature keys.
enum EConvert
{
    CONVERT_AFTER_READ,
    CONVERT_BEFORE_WRITE,
};

void ConvertLimits(const ControlList& list, std::vector<std::string>& vecValues, bool bSysVars,
                   EConvert eDirection)
{
    // Works in place, yet the order of the entries does not matter: one pass writes to entries of
    // one form only and reads from entries of the other.
    for (std::size_t i = 0; i < list.size() && i < vecValues.size(); ++i) {
        const CParamControl& x = *list[i];
        bool bVd = Contains(x.m_strInfoType, "INFOTYPE_VD");
        bool bApplies = eDirection == CONVERT_BEFORE_WRITE
                            ? bVd
                            : !bVd && (x.m_strFeatureKey == "SKARN_KEY_VEYRA_EEG" ||
                                       x.m_strFeatureKey == "SKARN_KEY_VEYRA_GASVO");
        if (!bApplies)
            continue;
        int nTwin = bSysVars ? FindSysVarTwin(list, i) : FindControlTwin(list, i);
        // An entry without a twin, or whose twin lies beyond the value list, keeps its value.
        if (nTwin >= 0 && static_cast<std::size_t>(nTwin) < vecValues.size())
            vecValues[i] = vecValues[static_cast<std::size_t>(nTwin)];
    }
}

// Copies each value under the TAVIK key to the first entry that has the DRAVON off key and the
// same type id. The break leaves later entries with that id unchanged.
void SyncPrismoList(const ControlList& list, std::vector<std::string>& vecValues)
{
    for (std::size_t i = 0; i < list.size() && i < vecValues.size(); ++i) {
        const CParamControl& s = *list[i];
        if (!Contains(s.m_strFeatureKey, "SKARN_KEY_TAVIK_PRISMO"))
            continue;
        for (std::size_t j = 0; j < list.size() && j < vecValues.size(); ++j) {
            const CParamControl& d = *list[j];
            if (Contains(d.m_strFeatureKey, "SKARN_OFF_KEY_DRAVON_PRISMO") &&
                d.m_strInfoTypeId == s.m_strInfoTypeId) {
                vecValues[j] = vecValues[i];
                break;
            }
        }
    }
}
} // namespace

std::string CZoktDlg::TabLabelOf(const CParamControl& control)
{
    // Tested before the key, so histogram controls share one tab whatever their key is. An empty
    // label means that the control is on no tab.
    if (Contains(control.m_strInfoType, "HISTOGRAM"))
        return "Histograms";
    return GetTabName(control.m_strKey);
}

void CZoktDlg::InitLists()
{
    CommitOpenEdits();
    m_pProfileTypeBox->clear();
    m_pProfileBox->clear();
    SetDlgItemText(IDC_INSTRUMENT, m_pInstrument ? m_pInstrument->m_strDisplayName : "");
    // The grids lie over the tab control.
    m_pParamGrid->raise();
    m_pScheduleGrid->raise();

    if (m_pParamGrid->columnCount() == 0) {
        int nHalf = (m_pParamGrid->width() + 1) / 2;
        m_nParamNameWidth = nHalf - 3;
        m_nParamValueWidth = nHalf - 24;
        m_pParamGrid->InsertColumn(0, "Parameter Name", m_nParamNameWidth);
        m_pParamGrid->InsertColumn(1, "Value", m_nParamValueWidth);
        int nThird = (m_pScheduleGrid->width() + 1) / 3;
        int nNinth = nThird / 3;
        m_nScheduleNameWidth = nThird;
        m_nScheduleMinuteWidth = nNinth;
        m_pScheduleGrid->InsertColumn(0, "Parameter Name", nThird);
        m_pScheduleGrid->InsertColumn(1, "Interval Hour", 2 * nNinth - 10);
        m_pScheduleGrid->InsertColumn(2, "Minute", nNinth);
        m_pScheduleGrid->InsertColumn(3, "Duration Hour", 2 * nNinth - 10);
        m_pScheduleGrid->InsertColumn(4, "Minute", nNinth);
    }
    for (CEditListCtrl* pGrid : {m_pParamGrid, m_pScheduleGrid}) {
        pGrid->SetReadOnlyColumn(0, true);
        pGrid->SetValidChars(kNumberChars);
        pGrid->SetListVScroll(true);
    }
    m_pScheduleGrid->hide();

    if (!m_pInstrument)
        return;
    for (const std::string& strName : m_pInstrument->m_listProfileTypeNames)
        m_pProfileTypeBox->addItem(ToQString(strName));
    m_pProfileTypeBox->setCurrentIndex(m_pProfileTypeBox->count() > 0 ? 0 : -1);
    m_pProfileBox->setEnabled(false);
    ShowProfileType(GetCurrentProfileType());
    UpdateControls();
}

void CZoktDlg::ShowProfileType(CProfileType* pType)
{
    CommitOpenEdits();
    // Remembered by position, not by label: the same place is selected again if the new set of
    // tabs is long enough, otherwise the first tab.
    int nSelected = m_pTabs->currentIndex();
    m_listTabNames.clear();
    {
        // Removing and adding tabs makes the tab bar emit currentChanged. The signals are held
        // back until the set is complete, and the grids are filled once by the call at the end.
        QSignalBlocker blockTabs(m_pTabs);
        while (m_pTabs->count() > 0)
            m_pTabs->removeTab(0);
        if (pType) {
            for (const std::unique_ptr<CParamControl>& pControl : pType->m_pControls) {
                std::string strLabel = TabLabelOf(*pControl);
                // Tabs appear in the order in which the controls first name them, each label once.
                if (strLabel.empty() || std::find(m_listTabNames.begin(), m_listTabNames.end(),
                                                  strLabel) != m_listTabNames.end())
                    continue;
                // The Pevra 7 tab belongs to the Instrument type, or to a type it leads.
                if (strLabel == "Pevra 7" && pType->m_strName != "Instrument" &&
                    !m_listTabNames.empty())
                    continue;
                m_listTabNames.push_back(strLabel);
            }
        }
        for (const std::string& strLabel : m_listTabNames)
            m_pTabs->addTab(ToQString(strLabel));
        m_pTabs->setCurrentIndex(nSelected >= 0 && nSelected < m_pTabs->count() ? nSelected : 0);
    }
    std::string strTab;
    // Without tabs the index stays -1 and the label empty, which FillParameterList takes as a
    // request for empty grids.
    if (m_pTabs->currentIndex() >= 0)
        strTab = FromQString(m_pTabs->tabText(m_pTabs->currentIndex()).left(512));
    FillParameterList(pType, strTab);
}

void CZoktDlg::FillParameterList(CProfileType* pType, const std::string& strTab)
{
    CommitOpenEdits();
    m_strShownTab = strTab;
    m_pShownType = pType;
    m_nShownProfile = -1;
    m_pParamGrid->DeleteAllItems();
    m_pScheduleGrid->DeleteAllItems();
    if (!pType || !m_pInstrument)
        return;

    if (m_pInstrument->m_strFamily != "Norrim" && pType->m_strName != "Instrument" &&
        pType->m_strName != "VitalSignsCheck" && strTab == "NiBP-Temp")
        LayoutTwoLists();
    else
        LayoutOneList();

    CProfile* pProfile = nullptr;
    if (pType->m_nProfiles > 0 && !pType->m_listProfiles.empty()) {
        int nLast = static_cast<int>(pType->m_listProfiles.size()) - 1;
        int nIndex = std::max(0, std::min(pType->m_nCurProfile, nLast));
        pProfile = pType->m_listProfiles[static_cast<std::size_t>(nIndex)].get();
        m_nShownProfile = nIndex;
    }

    // Controls without a tab are on no tab: without tabs the grids stay empty. Each grid
    // counts its own rows, so the rows agree with FindControlForRow and
    // FindScheduleControl whatever the order of the tab's controls.
    if (!strTab.empty()) {
        int nParamRow = 0;
        int nScheduleRow = 0;
        // A regular type's first control is its profile label, shown in no grid.
        std::size_t nFirst = IsSpecialType(pType->m_strName) ? 0 : 1;
        for (std::size_t nPos = nFirst; nPos < pType->m_pControls.size(); ++nPos) {
            const CParamControl& control = *pType->m_pControls[nPos];
            if (TabLabelOf(control) != strTab ||
                control.m_strInfoType == "INFOTYPE_INST_PROFILE_LABEL" ||
                HiddenOnTab(control, strTab) || control.m_nKind == KIND_SYSVAR)
                continue;
            bool bSchedule = IsScheduleControl(control);
            CEditListCtrl* pGrid = bSchedule ? m_pScheduleGrid : m_pParamGrid;
            int nItem =
                pGrid->InsertItem(bSchedule ? nScheduleRow++ : nParamRow++, control.m_strLabel);
            pGrid->SetListRow(nItem, control.m_nKind == KIND_ENUM);
            pGrid->SetGridListRow(nItem, control.m_nKind == KIND_NIBP);
            pGrid->SetRowValidChars(nItem, CellCharsOf(control));

            if (control.m_nKind != KIND_NIBP) {
                pGrid->SetItemText(
                    nItem, 1, pProfile ? ValueAt(pProfile->m_aValues, nPos) : control.m_strDefault);
            } else if (!pProfile) {
                for (int nCol = 1; nCol <= 4; ++nCol)
                    pGrid->SetItemText(nItem, nCol, control.m_strDefault);
            } else {
                std::string strValue = ValueAt(pProfile->m_aValues, nPos);
                unsigned nValue = static_cast<unsigned>(AtoI(strValue));
                unsigned anParts[4] = {(nValue >> 16) / 60, (nValue >> 16) % 60,
                                       (nValue & 0xFFFF) / 60, (nValue & 0xFFFF) % 60};
                bool bDefault = strValue == control.m_strDefault;
                for (int nCol = 1; nCol <= 4; ++nCol) {
                    unsigned nPart = anParts[nCol - 1];
                    pGrid->SetItemText(nItem, nCol,
                                       nPart == 0 || bDefault ? control.m_strDefault
                                                              : Format("%d", int(nPart)));
                }
                int& nLastGridRow = m_pScheduleGrid->m_nLastGridRow;
                nLastGridRow =
                    nValue == 0 ? std::min(nLastGridRow, nItem) : std::max(nLastGridRow, nItem + 1);
            }
        }
    }

    m_pParamGrid->SetColumnWidth(0, m_nParamNameWidth);
    for (int nCol = 1; nCol < m_pParamGrid->columnCount(); ++nCol)
        m_pParamGrid->SetColumnWidth(nCol, m_nParamValueWidth);
    m_pScheduleGrid->SetColumnWidth(0, m_nScheduleNameWidth);
    for (int nCol = 1; nCol < m_pScheduleGrid->columnCount(); ++nCol)
        m_pScheduleGrid->SetColumnWidth(nCol, nCol % 2 == 1 ? 2 * m_nScheduleMinuteWidth - 10
                                                            : m_nScheduleMinuteWidth);
    m_pScheduleGrid->viewport()->update();
}

void CZoktDlg::LayoutTwoLists()
{
    QRect rectParam = m_pParamGrid->geometry();
    int nParam = rectParam.height();
    int nSchedule = m_pScheduleGrid->geometry().height();
    // Either layout keeps the same total height.
    int nThird = nParam > nSchedule ? (nParam + nSchedule) / 3 : nParam / 3;
    // The parameter grid gets two thirds and the schedule grid the last third below it. Coming
    // from the single layout, both are 300 high, so a third is 100 and they become 200 and 100.
    // Called again, 200 is more than 100, the sum 300 is divided, and the sizes stay the same.
    m_pParamGrid->setGeometry(rectParam.left(), rectParam.top(), rectParam.width(), 2 * nThird);
    m_pScheduleGrid->setGeometry(rectParam.left(), rectParam.top() + 2 * nThird, rectParam.width(),
                                 nThird);
    m_pParamGrid->show();
    m_pScheduleGrid->show();
    m_pParamGrid->raise();
    m_pScheduleGrid->raise();
}

void CZoktDlg::LayoutOneList()
{
    QRect rectParam = m_pParamGrid->geometry();
    int nParam = rectParam.height();
    int nSchedule = m_pScheduleGrid->geometry().height();
    // A parameter grid higher than the schedule grid means that the area is split now, so the
    // heights are added: 200 and 100 give 300. Equal heights mean the single layout is already in
    // place.
    int nHeight = nParam > nSchedule ? nParam + nSchedule : nParam;
    m_pScheduleGrid->hide();
    m_pParamGrid->show();
    m_pParamGrid->setGeometry(rectParam.left(), rectParam.top(), rectParam.width(), nHeight);
    // The hidden grid gets the same height on purpose: equal heights are how both layout methods
    // recognise the single layout. Another height here would make the next change of layout
    // compute a wrong total.
    m_pScheduleGrid->setGeometry(rectParam.left(), rectParam.top(), rectParam.width(), nHeight);
    m_pParamGrid->raise();
}

void CZoktDlg::OnSelchangeTab()
{
    // An edit still open belongs to the tab shown until now: it ends, and is collected, first.
    CInPlaceList::DeleteInstance();
    CInPlaceEdit::DeleteInstance();
    std::string strTab;
    if (m_pTabs->currentIndex() >= 0)
        strTab = FromQString(m_pTabs->tabText(m_pTabs->currentIndex()).left(512));
    // Until this call the recorded tab is still the old one, which is why the edits are ended
    // above it.
    FillParameterList(GetCurrentProfileType(), strTab);
    m_pTabs->setFocus(Qt::OtherFocusReason);
}

void CZoktDlg::RefreshProfiles()
{
    CommitOpenEdits();
    UpdateCustomProfileCount();
    if (m_pProfileBox->count() > 0)
        m_pProfileBox->setCurrentIndex(0);
    SetDlgItemText(IDC_INSTRUMENT, m_pInstrument ? m_pInstrument->m_strDisplayName : "");
    OnSelchangeProfileType();
}

void CZoktDlg::OnSelchangeProfileType()
{
    // An edit still open ends into the type shown until now.
    CommitOpenEdits();
    int nIndex = m_pProfileTypeBox->currentIndex();
    CProfileType* pType = GetCurrentProfileType();
    if (!pType)
        return;
    // A type with profiles always shows one of them.
    int nSelect = std::max(0, std::min(pType->m_nCurProfile, pType->m_nProfiles - 1));
    m_pInstrument->m_nCurProfileType = nIndex;

    bool bRenames = IsSpecialType(pType->m_strName) || pType->m_strName == "SpotCheck";
    for (const std::unique_ptr<CProfile>& pProfile : pType->m_listProfiles) {
        if (bRenames && pProfile->m_strName == "Empty")
            pProfile->m_strName = pType->m_strName;
    }
    FillProfileBox(*pType);
    m_pProfileBox->setCurrentIndex(nSelect < m_pProfileBox->count() ? nSelect : -1);
    ShowProfileType(pType);
    UpdateCustomProfileCount();
    UpdateControls();

    if (IsSpecialType(pType->m_strName))
        GetDlgItem(IDC_POWER_ON)->setEnabled(false);
    // During an operation only its own last steps give Write back.
    if (CountProfilesInUse() > 0 && !m_bOperationRunning)
        GetDlgItem(IDC_WRITE)->setEnabled(true);
}

void CZoktDlg::FillProfileBox(const CProfileType& type)
{
    m_pProfileBox->clear();
    for (const std::unique_ptr<CProfile>& pProfile : type.m_listProfiles)
        m_pProfileBox->addItem(ToQString(pProfile->m_strName));
}

void CZoktDlg::UpdateCustomProfileCount()
{
    if (m_pInstrument)
        g_nCustomProfileCount = m_pInstrument->m_aProfileTypes[1].m_nProfiles;
}

// Adds up the counts of all types in use, limited to the size of the array. Without an instrument
// the loop does not start and the result is 0.
int CZoktDlg::CountProfilesInUse() const
{
    int nProfiles = 0;
    for (int i = 0;
         m_pInstrument && i < m_pInstrument->m_nProfileTypes && i < CInstrument::kMaxProfileTypes;
         ++i)
        nProfiles += m_pInstrument->m_aProfileTypes[static_cast<std::size_t>(i)].m_nProfiles;
    return nProfiles;
}

void CZoktDlg::OnSelchangeProfile()
{
    // The box shows the new choice already. An edit still open ends into the profile shown
    // until now, and the display its end refreshes must not undo the choice.
    int nChosen = m_pProfileBox->currentIndex();
    CommitOpenEdits();
    CProfileType* pType = GetCurrentProfileType();
    if (!pType)
        return;
    if (nChosen >= 0 && nChosen < m_pProfileBox->count())
        m_pProfileBox->setCurrentIndex(nChosen);
    pType->m_nCurProfile = std::max(0, m_pProfileBox->currentIndex());
    ShowProfileType(pType);
    UpdateControls();
}

CProfileType* CZoktDlg::GetCurrentProfileType() const
{
    if (!m_pInstrument)
        return nullptr;
    // The box index is used directly as the index into the instrument's types, so the names must
    // be in the box in that order. The pointer returned refers to the instrument's own array and
    // must not be deleted.
    int nIndex = m_pProfileTypeBox->currentIndex();
    if (nIndex < 0 || nIndex >= m_pInstrument->m_nProfileTypes ||
        nIndex >= CInstrument::kMaxProfileTypes)
        return nullptr;
    return &m_pInstrument->m_aProfileTypes[static_cast<std::size_t>(nIndex)];
}

CProfile* CZoktDlg::GetCurrentProfile(CProfileType* pType) const
{
    if (!pType)
        return nullptr;
    // The box decides here, while FillParameterList shows the profile at m_nCurProfile. The two
    // must be kept together, or an edit would go into another profile than the one shown.
    int nIndex = m_pProfileBox->currentIndex();
    if (nIndex < 0 || nIndex >= pType->m_nProfiles ||
        nIndex >= static_cast<int>(pType->m_listProfiles.size()))
        return nullptr;
    return pType->m_listProfiles[static_cast<std::size_t>(nIndex)].get();
}

CProfile* CZoktDlg::GetShownProfile(const CProfileType* pType) const
{
    if (!pType || pType != m_pShownType || m_nShownProfile < 0 ||
        m_nShownProfile >= pType->m_nProfiles ||
        m_nShownProfile >= static_cast<int>(pType->m_listProfiles.size()))
        return nullptr;
    return pType->m_listProfiles[static_cast<std::size_t>(m_nShownProfile)].get();
}

CParamControl* CZoktDlg::FindControlForRow(int* pnPos, int* pnRow, CProfileType* pType)
{
    if (!pType || !pnPos || !pnRow)
        return nullptr;
    std::string strTab = GetCurrentTabLabel();
    std::size_t nStart = IsSpecialType(pType->m_strName) ? 0 : 1;
    const ControlList& list = pType->m_pControls;
    // A row of the parameter grid: a control of the tab that is shown and that is no
    // schedule entry (those have the schedule grid's rows).
    auto isRow = [&](const CParamControl& control) {
        return TabLabelOf(control) == strTab && !HiddenOnTab(control, strTab) &&
               !IsScheduleControl(control) && control.m_nKind != KIND_SYSVAR &&
               control.m_strInfoType != "INFOTYPE_INST_PROFILE_LABEL";
    };
    int nRow = 0;
    for (std::size_t i = nStart; i < list.size(); ++i) {
        if (!isRow(*list[i]))
            continue;
        if (nRow == *pnRow) {
            *pnPos = static_cast<int>(i - nStart);
            return list[i].get();
        }
        ++nRow;
    }
    return nullptr;
}

CParamControl* CZoktDlg::ControlAtRow(CProfileType* pType, int nRow, int* pnListPos)
{
    int nPos = 0;
    int nFind = nRow;
    // A negative row must not get through: -1 would switch FindControlForRow to its other
    // direction. The copy nFind keeps the caller's row unchanged.
    CParamControl* pControl = nRow >= 0 ? FindControlForRow(&nPos, &nFind, pType) : nullptr;
    // The walk leaves out a regular type's profile-label control.
    if (pControl && pnListPos)
        *pnListPos = nPos + (IsSpecialType(pType->m_strName) ? 0 : 1);
    return pControl;
}

// Searches by asking for the control of each row. The result is -1 for a control without a row in
// the parameter grid, such as a schedule entry or one on another tab.
int CZoktDlg::RowOfControl(CProfileType* pType, int nListPos)
{
    for (int nRow = 0; nRow < m_pParamGrid->GetItemCount(); ++nRow) {
        int nPos = -1;
        if (ControlAtRow(pType, nRow, &nPos) && nPos == nListPos)
            return nRow;
    }
    return -1;
}

// The counterpart of ControlAtRow for the schedule grid. It walks from index 0, so the position it
// stores is already the index into the type's list and needs no correction for the label.
CParamControl* CZoktDlg::FindScheduleControl(int nRow, CProfileType* pType, int* pnPos)
{
    if (!pType)
        return nullptr;
    std::string strTab = GetCurrentTabLabel();
    int nCount = 0;
    for (std::size_t i = 0; i < pType->m_pControls.size(); ++i) {
        const CParamControl& control = *pType->m_pControls[i];
        if (TabLabelOf(control) != strTab || !IsScheduleControl(control) ||
            HiddenOnTab(control, strTab))
            continue;
        // Compares first and counts afterwards, so the first matching control is row 0.
        if (nCount++ == nRow) {
            if (pnPos)
                *pnPos = static_cast<int>(i);
            return pType->m_pControls[i].get();
        }
    }
    return nullptr;
}

void CZoktDlg::CollectListValues()
{
    // The rows belong to the type and profile they were filled for, whatever the boxes
    // select by now.
    CProfileType* pType = GetShownProfileType();
    CProfile* pProfile = GetShownProfile(pType);
    std::string strTab = GetCurrentTabLabel();
    if (!pProfile || strTab.empty())
        return;
    pType->m_nCurProfile = m_nShownProfile;
    std::vector<std::string>& vecValues = pProfile->m_aValues;
    auto store = [&vecValues](std::size_t nPos, const std::string& strText) {
        if (nPos < vecValues.size())
            vecValues[nPos] = strText;
    };
    if (!IsSpecialType(pType->m_strName))
        store(0, pProfile->m_strName);
    // Every row shown goes back to the control it shows, and nothing else is touched.
    for (int nRow = 0; nRow < m_pParamGrid->GetItemCount(); ++nRow) {
        int nPos = 0;
        if (ControlAtRow(pType, nRow, &nPos))
            store(static_cast<std::size_t>(nPos), m_pParamGrid->GetItemText(nRow, 1));
    }
    for (int nRow = 0; nRow < m_pScheduleGrid->GetItemCount(); ++nRow) {
        int nPos = 0;
        CParamControl* pControl = FindScheduleControl(nRow, pType, &nPos);
        if (!pControl || pControl->m_nKind != KIND_NIBP)
            continue;
        int nInterval = AtoI(m_pScheduleGrid->GetItemText(nRow, 1)) * 60 +
                        AtoI(m_pScheduleGrid->GetItemText(nRow, 2));
        int nDuration = AtoI(m_pScheduleGrid->GetItemText(nRow, 3)) * 60 +
                        AtoI(m_pScheduleGrid->GetItemText(nRow, 4));
        unsigned nPacked =
            (static_cast<unsigned>(nInterval) << 16) | (static_cast<unsigned>(nDuration) & 0xFFFF);
        store(static_cast<std::size_t>(nPos), Format("%d", static_cast<int>(nPacked)));
    }
}

void CZoktDlg::SyncPrismoFeatureKeys(CProfileType* pType, CProfile* pProfile)
{
    if (!pType || !pProfile)
        return;
    // Controls and system variables are separate lists, and a value is not copied from one to the
    // other.
    SyncPrismoList(pType->m_pControls, pProfile->m_aValues);
    SyncPrismoList(pType->m_pSysVars, pProfile->m_aSysValues);
}

// Fills the module-key entries from the displayed ones. An edit made in a displayed row reaches
// its module-key twin only through this step.
void CZoktDlg::ConvertLimitsBeforeWrite(CProfileType* pType, CProfile* pProfile)
{
    if (!pType || !pProfile)
        return;
    ConvertLimits(pType->m_pControls, pProfile->m_aValues, false, CONVERT_BEFORE_WRITE);
    ConvertLimits(pType->m_pSysVars, pProfile->m_aSysValues, true, CONVERT_BEFORE_WRITE);
}

void CZoktDlg::PrepareProfilesForWrite(CInstrument& instrument)
{
    // Covers every type of the instrument, not just the one shown.
    for (CProfileType& type : instrument.m_aProfileTypes) {
        for (const std::unique_ptr<CProfile>& pProfile : type.m_listProfiles) {
            ConvertLimitsBeforeWrite(&type, pProfile.get());
            // Must follow the conversion, since it may copy an entry whose value the conversion
            // has just replaced.
            SyncPrismoFeatureKeys(&type, pProfile.get());
        }
    }
}

// EndOperation calls this after a successful read, for profiles with a module key found. The
// displayed entries then take over the values of their module-key twins.
void CZoktDlg::ConvertLimitsAfterRead(CProfileType* pType, CProfile* pProfile)
{
    if (!pType || !pProfile)
        return;
    ConvertLimits(pType->m_pControls, pProfile->m_aValues, false, CONVERT_AFTER_READ);
    ConvertLimits(pType->m_pSysVars, pProfile->m_aSysValues, true, CONVERT_AFTER_READ);
}
