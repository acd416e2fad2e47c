#include <QComboBox>
#include <QCoreApplication>
#include <QPixmap>
#include <QScrollBar>
#include <QTabBar>
#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "app/EditListCtrl.h"

namespace {

// Lets every deferred layout and scroll-bar update run, so that the picture shows the window as
// a user would see it and not a state from before the last refill.
void Settle()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

void SavePicture(CZoktDlg& dlg, const std::string& strName)
{
    Settle();
    QPixmap picture = dlg.grab();
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), dlg.size());
    std::string strPath = std::string(ZOKT_BINARY_DIR) + "/window-" + strName + ".png";
    EXPECT_TRUE(picture.save(QString::fromStdString(strPath))) << strPath;
}

} // namespace

// Renders the main window of each family, as it looks after start-up with one profile of the
// second profile type shown, into the build folder: window-<family>.png, for a person to look at;
// and the Kiv 97 Adult profile on its NiBP-Temp tab with both grids: window-Morlan-NiBP-Temp.png.
TEST(WindowPictureTest, RendersTheMainWindowOfEachFamily)
{
    CWindowFixture fixture;
    CTestZoktDlg dlg;
    ASSERT_TRUE(dlg.OnInitDialog());
    dlg.SendStatus("Connecting to instrument...");
    dlg.SendStatus("Protocol revision 0x0212");
    dlg.SetDlgItemText(CZoktDlg::IDC_STATUS, "Read successful.");
    dlg.SetProgressRange(10);
    dlg.SetProgressPos(6);
    dlg.show();
    for (int nFamily = 0; nFamily < kFamilyCount; ++nFamily) {
        ASSERT_NE(dlg.Fake(nFamily), nullptr);
        dlg.m_pInstrument = dlg.Fake(nFamily);
        CProfileType& type = dlg.m_pInstrument->m_aProfileTypes[1];
        AddDefaultProfile(type, type.m_strName + " 1");
        dlg.InitLists();
        auto* pTypes = static_cast<QComboBox*>(dlg.GetDlgItem(CZoktDlg::IDC_PROFILE_TYPE));
        pTypes->setCurrentIndex(1);
        dlg.OnSelchangeProfileType();
        SavePicture(dlg, g_aszFamilyCodenames[nFamily]);
        // No scroll bar where every row fits.
        CEditListCtrl* pGrid = dlg.ParamGrid();
        if (pGrid->rowCount() * pGrid->rowHeight(0) < pGrid->viewport()->height()) {
            EXPECT_FALSE(pGrid->verticalScrollBar()->isVisible()) << g_aszFamilyCodenames[nFamily];
        }
    }

    // Two schedule entries set: 1 h 30 min every 2 h, then 4 h for 8 h.
    dlg.m_pInstrument = dlg.Fake(2);
    CProfileType& adult = dlg.m_pInstrument->m_aProfileTypes[2];
    ASSERT_EQ(adult.m_strName, "Adult");
    CProfile* pAdult = AddDefaultProfile(adult, "Adult");
    int nSet = 0;
    for (std::size_t i = 0; i < adult.m_pControls.size(); ++i) {
        if (adult.m_pControls[i]->m_strLabel.rfind("NIBP Schedule", 0) == 0 && nSet < 2) {
            pAdult->m_aValues[i] = std::to_string(nSet == 0 ? (90 << 16) | 120 : (240 << 16) | 480);
            ++nSet;
        }
    }
    ASSERT_EQ(nSet, 2);
    dlg.InitLists();
    auto* pTypes = static_cast<QComboBox*>(dlg.GetDlgItem(CZoktDlg::IDC_PROFILE_TYPE));
    pTypes->setCurrentIndex(2);
    dlg.OnSelchangeProfileType();
    for (int i = 0; i < dlg.TabBar()->count(); ++i) {
        if (dlg.TabBar()->tabText(i) == QStringLiteral("NiBP-Temp"))
            dlg.TabBar()->setCurrentIndex(i);
    }
    ASSERT_EQ(dlg.GetCurrentTabLabel(), "NiBP-Temp");
    ASSERT_TRUE(dlg.ScheduleGrid()->isVisibleTo(&dlg));
    SavePicture(dlg, "Morlan-NiBP-Temp");
    // Rows follow the window's font, so the schedule grid shows four of its five rows whole.
    CEditListCtrl* pSchedule = dlg.ScheduleGrid();
    ASSERT_EQ(pSchedule->rowCount(), 5);
    EXPECT_EQ(pSchedule->rowHeight(0), pSchedule->fontMetrics().height() + 1);
    EXPECT_GE(pSchedule->viewport()->height() / pSchedule->rowHeight(0), 4);
    // The window's icon, enlarged.
    QPixmap icon = dlg.windowIcon().pixmap(32, 32);
    ASSERT_FALSE(icon.isNull());
    EXPECT_TRUE(icon.scaled(128, 128).save(
        QString::fromStdString(std::string(ZOKT_BINARY_DIR) + "/window-icon.png")));
}
