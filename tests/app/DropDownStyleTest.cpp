// Where the drop-down lists of the window and its dialogs open and how tall they are: each is
// opened with a click on its field, as a user opens it.
#include <QAbstractItemView>
#include <QComboBox>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "app/AdvancedDlg.h"
#include "app/ConnectionDlg.h"
#include "app/EditListCtrl.h"
#include "app/InPlaceList.h"

namespace {

// About ten rows: a grid cell's list shows eleven of ten choices or more, the Advanced dialog's
// time zones twelve, as tall as the dialog's template draws that list.
const int kMostRows = 12;

// Opens the box's list with a click on its field; the open list, or null.
QWidget* OpenByClick(QComboBox* pCombo)
{
    QTest::mouseClick(pCombo, Qt::LeftButton, Qt::NoModifier, pCombo->rect().center());
    QWidget* pPopup = pCombo->view()->window();
    if (!QTest::qWaitFor([pPopup] { return pPopup->isVisible(); }))
        return nullptr;
    return pPopup;
}

void CloseList(QComboBox* pCombo)
{
    QTest::keyClick(pCombo->view(), Qt::Key_Escape);
    QWidget* pPopup = pCombo->view()->window();
    EXPECT_TRUE(QTest::qWaitFor([pPopup] { return !pPopup->isVisible(); }));
}

// The open list lies directly below its field, shows at most about ten rows and scrolls to
// the rest.
void ExpectListBelowAboutTenRows(QComboBox* pCombo, const std::string& strName,
                                 bool bGridCell = false)
{
    SCOPED_TRACE(strName);
    ASSERT_GT(pCombo->count(), 0);
    QWidget* pPopup = OpenByClick(pCombo);
    ASSERT_NE(pPopup, nullptr) << "the list did not open";
    QRect rectField(pCombo->mapToGlobal(QPoint(0, 0)), pCombo->size());
    QRect rectList = pPopup->frameGeometry();
    EXPECT_GE(rectList.top(), rectField.bottom()) << "the list covers its field";
    EXPECT_LE(rectList.top(), rectField.bottom() + 2) << "the list is not under its field";
    QAbstractItemView* pView = pCombo->view();
    int nRowHeight = pView->sizeHintForRow(0);
    ASSERT_GT(nRowHeight, 0);
    int nRowsShown = pView->viewport()->height() / nRowHeight;
    EXPECT_LE(nRowsShown, kMostRows);
    EXPECT_GE(nRowsShown, std::min(pCombo->count(), 5));
    bool bScrolls = pCombo->count() > nRowsShown;
    // A grid cell's list always shows its scroll bar, enabled only when there is more to see.
    EXPECT_EQ(pView->verticalScrollBar()->isVisible(), bScrolls || bGridCell);
    EXPECT_EQ(pView->verticalScrollBar()->maximum() > 0, bScrolls);
    CloseList(pCombo);
}

// The window as it shows with the open list laid over it, into the build folder.
void SavePictureWithList(QWidget& window, QComboBox* pCombo, const std::string& strName)
{
    QWidget* pPopup = OpenByClick(pCombo);
    ASSERT_NE(pPopup, nullptr);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QPoint ptWindow = window.mapToGlobal(QPoint(0, 0));
    QRect rectList = pPopup->frameGeometry().translated(-ptWindow);
    QRect rectAll = window.rect().united(rectList);
    QPixmap picture(rectAll.size());
    picture.fill(Qt::darkGray);
    {
        QPainter painter(&picture);
        painter.drawPixmap(-rectAll.topLeft(), window.grab());
        painter.drawPixmap(rectList.topLeft() - rectAll.topLeft(), pPopup->grab());
    }
    std::string strPath = std::string(ZOKT_BINARY_DIR) + "/dropdown-" + strName + ".png";
    EXPECT_TRUE(picture.save(QString::fromStdString(strPath))) << strPath;
    CloseList(pCombo);
}

// The main window over the cell-edit configuration: a Talvex 7 profile with its SpO2 limits.
class DropDownStyleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_fixture.WriteDataConfig("cell-edit.cfg"));
        ASSERT_TRUE(m_dlg.OnInitDialog());
        ASSERT_TRUE(ShowActive(&m_dlg));
        m_dlg.m_pInstrument = m_dlg.m_apInstruments[0].get();
        m_dlg.InitLists();
        AddDefaultProfile(m_dlg.m_pInstrument->m_aProfileTypes[0], "Ward")->m_strFileName =
            "Custom1.prf";
        m_dlg.OnSelchangeProfileType();
        QTabBar* pTabs = m_dlg.TabBar();
        for (int i = 0; i < pTabs->count(); ++i) {
            if (pTabs->tabText(i) == QStringLiteral("Pevra 7"))
                pTabs->setCurrentIndex(i);
        }
        ASSERT_EQ(m_dlg.GetCurrentTabLabel(), "Pevra 7");
    }

    void TearDown() override
    {
        CInPlaceList::DeleteInstance();
        QCoreApplication::processEvents();
    }

    // The in-place list of the value cell of that row, opened by a click on the cell.
    CInPlaceList* OpenCell(const std::string& strLabel)
    {
        CEditListCtrl* pGrid = m_dlg.ParamGrid();
        for (int nRow = 0; nRow < pGrid->GetItemCount(); ++nRow) {
            if (pGrid->GetItemText(nRow, 0) == strLabel) {
                ClickCell(pGrid, nRow, 1);
                CInPlaceList* pList = CInPlaceList::Current();
                return pList && pList->IsEditing() ? pList : nullptr;
            }
        }
        ADD_FAILURE() << "no row " << strLabel;
        return nullptr;
    }

    // The Advanced dialog of a Kiv 97 in Paris, shown and active.
    bool ShowAdvanced(CAdvancedDlg& advanced)
    {
        m_morlan.m_strTimeZone = "Europe/Paris";
        advanced.m_pInstrument = &m_morlan;
        advanced.OnInitDialog();
        return ShowActive(&advanced);
    }

    CWindowFixture m_fixture;
    CTestZoktDlg m_dlg;
    CFakeInstrument m_morlan{"Morlan", nullptr};
};

} // namespace

TEST_F(DropDownStyleTest, EveryDropDownOpensBelowItsFieldAboutTenRowsHigh)
{
    // The grid's cells: 51 choices and 11.
    for (const char* pszLabel : {"SpO2 High Limit", "SpO2 Caution High"}) {
        CInPlaceList* pList = OpenCell(pszLabel);
        ASSERT_NE(pList, nullptr) << pszLabel;
        ExpectListBelowAboutTenRows(pList, pszLabel, true);
        ASSERT_TRUE(pList->IsEditing()) << "closing the open list with Esc ends the edit later";
        QTest::keyClick(pList, Qt::Key_Escape);
    }
    // The window's profile boxes.
    for (int nId : {CZoktDlg::IDC_PROFILE_TYPE, CZoktDlg::IDC_PROFILE})
        ExpectListBelowAboutTenRows(static_cast<QComboBox*>(m_dlg.GetDlgItem(nId)),
                                    "box " + std::to_string(nId));

    // The Advanced dialog's 82 time zones and the Connection dialog's boxes.
    CAdvancedDlg advanced;
    ASSERT_TRUE(ShowAdvanced(advanced));
    ASSERT_EQ(advanced.m_comboTimeZone->count(), 82);
    ExpectListBelowAboutTenRows(advanced.m_comboTimeZone, "time zones");
    advanced.hide();

    CConnectionDlg connection;
    connection.m_pMainDlg = &m_dlg;
    connection.m_pInstrument = m_dlg.m_pInstrument;
    for (int i = 0; i < kFamilyCount; ++i)
        connection.m_apInstruments[i] = m_dlg.m_apInstruments[i].get();
    connection.m_pSerialConnection = &m_dlg.m_serialConnection;
    connection.m_pTcpConnection = &m_dlg.m_tcpConnection;
    connection.m_pSslConnection = &m_dlg.m_sslConnection;
    connection.OnInitDialog();
    ASSERT_TRUE(ShowActive(&connection));
    ExpectListBelowAboutTenRows(connection.m_comboInstrument, "instruments");
    ExpectListBelowAboutTenRows(connection.m_comboConnection, "connections");
}

// The open lists of many choices as a user sees them, for a person to look at:
// dropdown-spo2-limit.png and dropdown-time-zones.png in the build folder.
TEST_F(DropDownStyleTest, PicturesOfOpenListsOfManyChoices)
{
    CInPlaceList* pList = OpenCell("SpO2 High Limit");
    ASSERT_NE(pList, nullptr);
    SavePictureWithList(m_dlg, pList, "spo2-limit");
    QTest::keyClick(pList, Qt::Key_Escape);

    CAdvancedDlg advanced;
    ASSERT_TRUE(ShowAdvanced(advanced));
    SavePictureWithList(advanced, advanced.m_comboTimeZone, "time-zones");
}
