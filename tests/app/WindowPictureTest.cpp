#include <QComboBox>
#include <QCoreApplication>
#include <QPixmap>
#include <QTabBar>
#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "app/EditListCtrl.h"

// Renders the main window of each family, as it looks after start-up with one profile of the
// second profile type shown, into the build folder: window-<family>.png, for a person to look at.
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
        QCoreApplication::processEvents();
        QPixmap picture = dlg.grab();
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(picture.size(), dlg.size());
        std::string strPath =
            std::string(ZOKT_BINARY_DIR) + "/window-" + g_aszFamilyCodenames[nFamily] + ".png";
        EXPECT_TRUE(picture.save(QString::fromStdString(strPath))) << strPath;
    }
    // The window's icon, enlarged.
    QPixmap icon = dlg.windowIcon().pixmap(32, 32);
    ASSERT_FALSE(icon.isNull());
    EXPECT_TRUE(icon.scaled(128, 128).save(
        QString::fromStdString(std::string(ZOKT_BINARY_DIR) + "/window-icon.png")));
}
