/*
 * Builds the main window, wires its widgets to handlers, and decides which commands, keys and
 * close requests get through. The constructor creates menus and controls from fixed tables and
 * coordinates, then connects signals and hands the window to the three connections. Menu actions
 * all arrive at OnCommand, which drops them while an operation runs and otherwise dispatches by
 * id. An application-wide event filter swallows Enter, Esc and Space before the window's widgets
 * see them. The destructor waits for a running worker before it takes anything apart, because the
 * worker uses the instrument, the connections and the window.
 */
#include "app/ZoktDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>

#include "app/AppIcon.h"
#include "app/DialogUnits.h"
#include "app/DropDownStyle.h"
#include "app/EditListCtrl.h"
#include "app/InPlaceEdit.h"
#include "app/InPlaceList.h"
#include "app/LogListBox.h"
#include "app/MenuBarStyle.h"
#include "app/QtText.h"
#include "instrument/Instrument.h"

namespace {
// The dialog's template size in dialog units.
const int kDialogWidth = 333;
// Height of the client area alone; the constructor adds the menu bar's height to it. The lowest
// control, the progress bar, ends at 346 + 7 = 353, one unit inside.
const int kDialogHeight = 354;
} // namespace

CZoktDlg::CZoktDlg(QWidget* pParent) : QDialog(pParent)
{
    // An application window, so that task bars and window switchers list it; the title bar
    // keeps the dialog's buttons.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Orvanta Instrument Configuration Tool"));
    setWindowIcon(QIcon(QPixmap(g_apszAppIcon)));
    setFont(CDialogUnits::DialogFont());
    // Needs the font set just above and must exist before CreateControls, because AddControl
    // converts each rectangle through it.
    m_pUnits = std::make_unique<CDialogUnits>(font());
    CreateMenus();
    CreateControls();
    // The client area starts below the menu bar and the window grows by the same amount, so
    // template coordinates apply unchanged whatever height the menu bar asks for.
    int nMenuHeight = m_pMenuBar->sizeHint().height();
    int nWidth = m_pUnits->X(kDialogWidth);
    int nHeight = m_pUnits->Y(kDialogHeight);
    m_pMenuBar->setGeometry(0, 0, nWidth, nMenuHeight);
    m_pClient->setGeometry(0, nMenuHeight, nWidth, nHeight);
    setFixedSize(nWidth, nHeight + nMenuHeight);
    // Enter, Esc and Space are dropped anywhere in the window but in the in-place editors.
    qApp->installEventFilter(this);

    // QComboBox emits activated when the user picks an entry, not when code changes the index, so
    // filling the boxes does not run these handlers. QTabBar's currentChanged differs: it is also
    // emitted when code adds the first tab or switches tabs.
    connect(m_pProfileTypeBox, &QComboBox::activated, this, [this] { OnSelchangeProfileType(); });
    connect(m_pProfileBox, &QComboBox::activated, this, [this] { OnSelchangeProfile(); });
    connect(m_pTabs, &QTabBar::currentChanged, this, [this] { OnSelchangeTab(); });
    ConnectProfileCommands();
    for (CEditListCtrl* pGrid : {m_pParamGrid, m_pScheduleGrid})
        connect(pGrid, &CEditListCtrl::ListItemChanged, this, &CZoktDlg::OnListItemChanged);
    // The grids ask back through these callbacks for the choices of a cell. They capture the
    // window, so they must not be called once it is gone; the grids are its children and go with
    // it.
    m_pParamGrid->m_fnGetChoices = [this](int nRow, std::vector<std::string>& listChoices) {
        OnGetListChoices(nRow, listChoices);
    };
    m_pScheduleGrid->m_fnGetGridChoices = [this](int nRow, int nCol,
                                                 std::vector<std::string>& listChoices) {
        OnGetGridChoices(nRow, nCol, listChoices);
    };
    connect(m_pRead, &QPushButton::clicked, this, [this] { OnRead(); });
    connect(m_pWrite, &QPushButton::clicked, this, [this] { OnWrite(); });
    connect(m_pRemoveProfile, &QPushButton::clicked, this, [this] { OnRemoveProfile(); });
    m_serialConnection.m_pWnd = this;
    m_tcpConnection.m_pWnd = this;
    m_sslConnection.m_pWnd = this;
}

CZoktDlg::~CZoktDlg()
{
    // A running worker uses the instrument, the connections and the window: it ends first,
    // its calls to the window still being served. Its end arrives here, where the window is
    // half gone: it is only joined, and shows and changes nothing.
    m_bDestroying = true;
    // The thread stays joinable until the handler of its posted end joins it, and that handler can
    // run only if events are processed here. A plain join would deadlock with a worker waiting for
    // the window's thread. WaitForMoreEvents lets the loop sleep between events instead of
    // spinning.
    while (m_workerThread.joinable())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    // The filter sits on the application object and would otherwise still be called for key events
    // while the members it reads are being taken down.
    qApp->removeEventFilter(this);
    // An edit still open is dropped: the profiles go with the window.
    m_pParamGrid->blockSignals(true);
    // With both grids silenced, closing an editor below cannot reach OnListItemChanged and write
    // into profiles that are about to go.
    m_pScheduleGrid->blockSignals(true);
    // The current in-place editor is reached through a static call, so it may belong to a grid in
    // some other window. It is deleted only when its grid lies inside this one; the same test
    // follows for the text editor.
    if (CInPlaceList::Current() && CInPlaceList::Current()->Grid() &&
        isAncestorOf(CInPlaceList::Current()->Grid()))
        CInPlaceList::DeleteInstance();
    if (CInPlaceEdit::Current() && CInPlaceEdit::Current()->Grid() &&
        isAncestorOf(CInPlaceEdit::Current()->Grid()))
        CInPlaceEdit::DeleteInstance();
    // This pointer does not own its target, which is one of the instruments reset below, so it is
    // cleared before it can dangle. The instruments go while the connections they use still exist.
    m_pInstrument = nullptr;
    for (std::unique_ptr<CInstrument>& pInstrument : m_apInstruments)
        pInstrument.reset();
}

// Places a new, parentless control and returns it in its own type, so that creation and assignment
// to a member fit in one statement. Reparenting to m_pClient gives the window ownership and makes
// the coordinates count from below the menu bar. A positive id makes the control findable by
// GetDlgItem; a repeated id would replace the earlier entry.
template <class T>
T* CZoktDlg::AddControl(int nId, T* pControl, int nX, int nY, int nWidth, int nHeight)
{
    pControl->setParent(m_pClient);
    pControl->setGeometry(m_pUnits->ToPixels(nX, nY, nWidth, nHeight));
    pControl->setProperty("controlId", nId);
    if (nId > 0)
        m_mapControls[nId] = pControl;
    return pControl;
}

void CZoktDlg::CreateControls()
{
    // Must come first, since AddControl makes it the parent of every control that follows.
    m_pClient = new QWidget(this);
    auto newButton = [](const char* pszText) {
        auto* pButton = new QPushButton(QString::fromLatin1(pszText));
        // Otherwise whichever button has the focus would become the default one and take the mark
        // from Add Profile.
        pButton->setAutoDefault(false);
        return pButton;
    };
    auto newLabel = [](const char* pszText) { return new QLabel(QString::fromLatin1(pszText)); };
    auto newCombo = [] {
        auto* pCombo = new QComboBox;
        pCombo->setEditable(false);
        CDropDownStyle::Apply(pCombo);
        return pCombo;
    };
    auto newReadOnly = [] {
        auto* pEdit = new QLineEdit;
        pEdit->setReadOnly(true);
        return pEdit;
    };
    auto newGrid = [](int nId) {
        auto* pGrid = new CEditListCtrl(nId);
        pGrid->setFrameShape(QFrame::StyledPanel);
        return pGrid;
    };

    // In the template's order: later controls lie above earlier ones.
    AddControl(IDC_PARAMETERS_GROUP, new QGroupBox(QStringLiteral("Parameters")), 7, 80, 318, 195);
    m_pTabs = AddControl(IDC_TABS, new QTabBar, 15, 93, 297, 13);
    m_pTabs->setDrawBase(false);
    m_pTabs->setExpanding(false);
    m_pTabs->setUsesScrollButtons(true);
    // The Tab key can reach the tab bar, but a click on a tab does not move the keyboard focus
    // there.
    m_pTabs->setFocusPolicy(Qt::TabFocus);
    m_pParamGrid = AddControl(IDC_PARAM_LIST, newGrid(IDC_PARAM_LIST), 15, 106, 297, 144);
    // Covers nearly the same rectangle as the parameter grid, one unit further right, and lies
    // above it. It therefore starts hidden, or it would cover the parameters.
    m_pScheduleGrid = AddControl(IDC_SCHEDULE_LIST, newGrid(IDC_SCHEDULE_LIST), 16, 106, 297, 144);
    m_pScheduleGrid->hide();
    AddControl(IDC_PROFILE_TYPE_LABEL, newLabel("Profile Type:"), 13, 25, 43, 8);
    m_pProfileTypeBox = AddControl(IDC_PROFILE_TYPE, newCombo(), 59, 23, 70, 12);
    AddControl(IDC_PROFILE_LABEL, newLabel("Profile Name:"), 13, 53, 43, 8);
    m_pProfileBox = AddControl(IDC_PROFILE, newCombo(), 59, 50, 70, 12);
    m_pRename = AddControl(IDC_RENAME, newButton("..."), 130, 50, 9, 12);
    // The box is 10 units wide, which leaves no room for its own text; the caption the user reads
    // is the separate label at x = 76.
    m_pPowerOn =
        AddControl(IDC_POWER_ON, new QCheckBox(QStringLiteral("DefaultCheck")), 59, 70, 10, 8);
    AddControl(IDC_POWER_ON_LABEL, newLabel("Power on Profile"), 76, 70, 96, 9);
    AddControl(IDC_INSTRUMENT_LABEL, newLabel("Instrument:"), 147, 26, 43, 8);
    m_pInstrumentName = AddControl(IDC_INSTRUMENT, newReadOnly(), 191, 22, 95, 15);
    AddControl(IDC_STATUS_LABEL, newLabel("Status:"), 148, 54, 28, 8);
    m_pStatusBox = AddControl(IDC_STATUS, newReadOnly(), 191, 51, 95, 15);
    m_pApplyAll =
        AddControl(IDC_APPLY_ALL, newButton("Apply Settings to All Profiles"), 192, 68, 94, 14);
    m_pAddProfile = AddControl(IDC_ADD_PROFILE, newButton("Add Profile"), 17, 256, 52, 14);
    // Marks the button as the default one, yet Enter does not press it: eventFilter drops that key
    // before the dialog can act on it.
    m_pAddProfile->setDefault(true);
    m_pRemoveProfile = AddControl(IDC_REMOVE_PROFILE, newButton("Remove Profile"), 79, 256, 52, 14);
    m_pDefaults = AddControl(IDC_DEFAULTS, newButton("Defaults"), 141, 256, 52, 14);
    m_pRead = AddControl(IDC_READ, newButton("Read"), 203, 256, 52, 14);
    m_pWrite = AddControl(IDC_WRITE, newButton("Write"), 265, 256, 52, 14);
    AddControl(IDC_DETAILS_GROUP, new QGroupBox(QStringLiteral("Details")), 7, 277, 318, 68);
    m_pLog = AddControl(IDC_LOG, new CLogListBox, 15, 289, 302, 51);
    m_pProgress = AddControl(IDC_PROGRESS, new QProgressBar, 230, 346, 95, 7);
    m_pProgress->setTextVisible(false);
    m_pProgress->setRange(0, 100);
    m_pProgress->setValue(0);

    // The group boxes frame the controls; they do not cover them.
    GetDlgItem(IDC_PARAMETERS_GROUP)->lower();
    GetDlgItem(IDC_DETAILS_GROUP)->lower();
    // A combo box shows its closed height; the template's height is its drop-down's.
    for (QComboBox* pCombo : {m_pProfileTypeBox, m_pProfileBox}) {
        QRect rect = pCombo->geometry();
        // The template height is a lower bound: the box grows when the font and style need more,
        // and never gets smaller than its 12 units.
        rect.setHeight(qMax(rect.height(), pCombo->sizeHint().height()));
        pCombo->setGeometry(rect);
    }
}

void CZoktDlg::CreateMenus()
{
    m_pMenuBar = new QMenuBar(this);
    // Keeps the bar inside the window on platforms that would move it to a global menu; the
    // constructor's layout reserves space for it here.
    m_pMenuBar->setNativeMenuBar(false);
    // F10 or a lone Alt reaches the menus from the keyboard.
    CMenuBarStyle::Install(m_pMenuBar);
    struct SItem
    {
        const char* pszText;
        int nCommand;
    };
    struct SPopup
    {
        const char* pszText;
        std::vector<SItem> vecItems;
    };
    // The order matters as well as the ids. GetSubMenu finds popups by position (0 File, 1
    // Options, 2 Help), and Post Process Trend has to stay at position 6 of Options, counted from
    // 0, because EnableControls leaves out the item at that position.
    const SPopup aPopups[] = {
        {"File",
         {{"Load Workspace", ID_LOAD_WORKSPACE},
          {"Save Workspace", ID_SAVE_WORKSPACE},
          {"Exit", ID_EXIT}}},
        {"Options",
         {{"Setup Connection", ID_SETUP_CONNECTION},
          {"Send TCP/IP Config", ID_SEND_TCPIP_CONFIG},
          {"Send VPN Config", ID_SEND_VPN_CONFIG},
          {"Send SSL Config", ID_SEND_SSL_CONFIG},
          {"Send ZRS SSL Config", ID_SEND_ZRS_SSL_CONFIG},
          {"Download Trend ", ID_DOWNLOAD_TREND},
          {"Post Process Trend", ID_POST_PROCESS_TREND},
          {"Send Scoring Template", ID_SEND_SCORING_TEMPLATE},
          {"Send Policy File", ID_SEND_POLICY_FILE},
          {"Advanced", ID_ADVANCED}}},
        {"Help", {{"About ZOKT", ID_ABOUT}}},
    };
    for (const SPopup& popup : aPopups) {
        QMenu* pMenu = m_pMenuBar->addMenu(QString::fromLatin1(popup.pszText));
        m_vecMenus.push_back(pMenu);
        // A menu takes no focus: an open in-place edit ends before a command can run.
        connect(pMenu, &QMenu::aboutToShow, this, &CZoktDlg::CommitOpenEdits);
        for (const SItem& item : popup.vecItems) {
            QAction* pAction = pMenu->addAction(QString::fromLatin1(item.pszText));
            pAction->setData(item.nCommand);
            // Copied so that the lambda can capture it by value: the action fires long after this
            // loop and its local table are gone.
            int nCommand = item.nCommand;
            connect(pAction, &QAction::triggered, this, [this, nCommand] { OnCommand(nCommand); });
            m_mapActions[item.nCommand] = pAction;
        }
    }
}

QWidget* CZoktDlg::GetDlgItem(int nId) const
{
    auto it = m_mapControls.find(nId);
    return it == m_mapControls.end() ? nullptr : it->second;
}

// Edit fields, buttons (check boxes included) and labels are handled; other kinds are left alone.
// An unknown id gives a null control, and qobject_cast of null is null, so the call then does
// nothing.
void CZoktDlg::SetDlgItemText(int nId, const std::string& strText)
{
    QWidget* pControl = GetDlgItem(nId);
    if (auto* pEdit = qobject_cast<QLineEdit*>(pControl))
        pEdit->setText(ToQString(strText));
    else if (auto* pButton = qobject_cast<QAbstractButton*>(pControl))
        pButton->setText(ToQString(strText));
    else if (auto* pLabel = qobject_cast<QLabel*>(pControl))
        pLabel->setText(ToQString(strText));
}

std::string CZoktDlg::GetDlgItemText(int nId) const
{
    QWidget* pControl = GetDlgItem(nId);
    if (auto* pEdit = qobject_cast<QLineEdit*>(pControl))
        return FromQString(pEdit->text());
    if (auto* pButton = qobject_cast<QAbstractButton*>(pControl))
        return FromQString(pButton->text());
    if (auto* pLabel = qobject_cast<QLabel*>(pControl))
        return FromQString(pLabel->text());
    // Reached for an unknown id or a control of another kind, such as a combo box. The caller
    // cannot tell this from a control whose text is empty.
    return std::string();
}

QAction* CZoktDlg::GetMenuAction(int nCommand) const
{
    auto it = m_mapActions.find(nCommand);
    return it == m_mapActions.end() ? nullptr : it->second;
}

QMenu* CZoktDlg::GetSubMenu(int nPosition) const
{
    // The sign is tested before the cast below, which would turn -1 into a huge index. With the
    // three popups of CreateMenus, positions 0 to 2 are valid and 3 gives null.
    if (nPosition < 0 || nPosition >= static_cast<int>(m_vecMenus.size()))
        return nullptr;
    return m_vecMenus[static_cast<std::size_t>(nPosition)];
}

int CZoktDlg::DoModal(const std::string& /*strFileName*/)
{
    if (!OnInitDialog())
        return QDialog::Rejected;
    return exec();
}

void CZoktDlg::CommitOpenEdits()
{
    // Both grids are asked because the open edit may be in either of them.
    m_pParamGrid->CommitOpenEdit();
    m_pScheduleGrid->CommitOpenEdit();
}

void CZoktDlg::OnCommand(int nCommand)
{
    // The menus are off while an operation runs; a command that still arrives is dropped.
    if (m_bOperationRunning)
        return;
    switch (nCommand) {
    case ID_EXIT:
        OnExit();
        break;
    case ID_ABOUT:
        OnAbout();
        break;
    case ID_DOWNLOAD_TREND:
        OnDownloadTrend();
        break;
    case ID_SEND_TCPIP_CONFIG:
        OnSendTcpIpConfig();
        break;
    case ID_POST_PROCESS_TREND:
        OnPostProcessTrend();
        break;
    case ID_SEND_SSL_CONFIG:
        OnSendSslConfig();
        break;
    case ID_SEND_ZRS_SSL_CONFIG:
        OnSendZrsSslConfig();
        break;
    // No entry of the table in CreateMenus carries this id, so GetMenuAction returns null for it
    // and the command has to come from a direct call of OnCommand.
    case ID_HIDDEN_OPERATION:
        OnHiddenOperation();
        break;
    case ID_SEND_SCORING_TEMPLATE:
        OnSendScoringTemplate();
        break;
    case ID_SEND_POLICY_FILE:
        OnSendPolicyFile();
        break;
    case ID_SEND_VPN_CONFIG:
        OnSendVpnConfig();
        break;
    case ID_SETUP_CONNECTION:
        OnSetupConnection();
        break;
    case ID_ADVANCED:
        OnAdvanced();
        break;
    case ID_LOAD_WORKSPACE:
        OnLoadWorkspace();
        break;
    case ID_SAVE_WORKSPACE:
        OnSaveWorkspace();
        break;
    // Unknown ids are ignored. A new menu entry therefore needs a case here as well as its row in
    // CreateMenus, or choosing it does nothing.
    default:
        break;
    }
}

void CZoktDlg::OnExit()
{
    // File > Exit takes this way without passing closeEvent; OnCommand has already dropped it if
    // an operation is running.
    OnCancel();
}

// QDialog calls this virtual from its own close handling, so the close box ends in OnCancel like
// File > Exit. OnCancel must not end the dialog through this same virtual, or the two would call
// each other without end.
void CZoktDlg::reject()
{
    OnCancel();
}

void CZoktDlg::closeEvent(QCloseEvent* pEvent)
{
    // Either flag is enough to refuse: the close command can be switched off on its own, and a
    // running operation blocks closing even if the command is on. Ignoring the event keeps the
    // window open.
    if (!m_bCloseEnabled || m_bOperationRunning) {
        pEvent->ignore();
        return;
    }
    // For a visible dialog the base class calls reject(), which leads to OnCancel.
    QDialog::closeEvent(pEvent);
}

// Sees the events of every object in the application's main thread, so each test below lets
// through what is not meant to be blocked. Returning true ends delivery, so neither the widget nor
// the dialog gets the key.
bool CZoktDlg::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    // Objects that are not widgets are passed on, which the cast to QWidget below relies on. Only
    // presses are dropped; that suffices for Space too, since a button clicks on release only if
    // the press has put it down.
    if (pEvent->type() != QEvent::KeyPress || !pWatched->isWidgetType())
        return QDialog::eventFilter(pWatched, pEvent);
    int nKey = static_cast<QKeyEvent*>(pEvent)->key();
    if (nKey != Qt::Key_Return && nKey != Qt::Key_Enter && nKey != Qt::Key_Escape &&
        nKey != Qt::Key_Space)
        return QDialog::eventFilter(pWatched, pEvent);
    auto* pWidget = static_cast<QWidget*>(pWatched);
    // isAncestorOf stops at window boundaries, so widgets of a separate window fail this test even
    // when it is a child of this one. A message box or an open drop-down list thus keeps its Enter
    // and Esc.
    if (pWidget != this && !isAncestorOf(pWidget))
        return QDialog::eventFilter(pWatched, pEvent);
    // The in-place editors and the menu bar's keyboard navigation handle these keys themselves.
    for (QWidget* p = pWidget; p && p != this; p = p->parentWidget()) {
        // Walking up the parents also covers widgets nested inside an editor. The editor is
        // recognised by its inPlaceEditor property; where it is not set, toBool gives false. The
        // walk ends at this window, so a key sent to the window itself is dropped.
        if (p == m_pMenuBar || p->property("inPlaceEditor").toBool())
            return QDialog::eventFilter(pWatched, pEvent);
    }
    return true;
}
