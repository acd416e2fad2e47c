/*
 * Opens the About and Advanced dialogs through their menu actions and answers them from a driver
 * set up beforehand. The Advanced test follows a time zone from the combo box to the current
 * instrument and, once the window closes, into the settings text.
 */
#include <QAction>
#include <QComboBox>
#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "DialogTestSupport.h"
#include "ModalDialogDriver.h"
#include "app/AboutDlg.h"
#include "app/AdvancedDlg.h"
#include "app/QtText.h"

namespace {

class ZoktDlgDialogsTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dlg.OnInitDialog()); }

    // A fatal assertion here leaves only this helper, so the calling test goes on to its own
    // checks.
    void Trigger(int nCommand)
    {
        QAction* pAction = m_dlg.GetMenuAction(nCommand);
        ASSERT_NE(pAction, nullptr);
        pAction->trigger();
    }

    CWindowFixture m_fixture;
    CTestZoktDlg m_dlg;
};

} // namespace

TEST_F(ZoktDlgDialogsTest, HelpAboutShowsTheAboutBox)
{
    // The driver has to be in place before the trigger, since a modal dialog holds up the caller
    // until something closes it.
    auto pDriver = CModalDialogDriver::When<CAboutDlg>([](CAboutDlg* pAbout) {
        EXPECT_EQ(pAbout->windowTitle(), QStringLiteral("About ZOKT"));
        ClickButton(pAbout, CTemplateDialog::IDOK);
    });
    Trigger(CZoktDlg::ID_ABOUT);
    EXPECT_TRUE(pDriver->Ran());
    EXPECT_FALSE(pDriver->LeftOpen());
}

TEST_F(ZoktDlgDialogsTest, AdvancedSetsTheCurrentInstrumentsZoneWhichIsSavedOnClose)
{
    ASSERT_EQ(m_dlg.m_pInstrument, m_dlg.Fake(0));
    auto pDriver = CModalDialogDriver::When<CAdvancedDlg>([](CAdvancedDlg* pAdvanced) {
        EXPECT_EQ(FromQString(pAdvanced->m_comboTimeZone->currentText()), "GMT");
        int nIndex = pAdvanced->m_comboTimeZone->findText(QStringLiteral("Etc/GMT-10"));
        // findText gives -1 for a missing zone, which would clear the selection.
        ASSERT_GE(nIndex, 0);
        pAdvanced->m_comboTimeZone->setCurrentIndex(nIndex);
        ClickButton(pAdvanced, CTemplateDialog::IDOK);
    });
    Trigger(CZoktDlg::ID_ADVANCED);
    EXPECT_TRUE(pDriver->Ran());
    EXPECT_FALSE(pDriver->LeftOpen());
    EXPECT_EQ(m_dlg.Fake(0)->m_vecCalls, std::vector<std::string>{"SetTimeZone Etc/GMT-10"});
    // Only the current instrument takes the new zone.
    EXPECT_TRUE(m_dlg.Fake(1)->m_vecCalls.empty());

    // Cancel changes nothing.
    pDriver = CModalDialogDriver::When<CAdvancedDlg>([](CAdvancedDlg* pAdvanced) {
        EXPECT_EQ(FromQString(pAdvanced->m_comboTimeZone->currentText()), "Etc/GMT-10");
        pAdvanced->m_comboTimeZone->setCurrentIndex(0);
        ClickButton(pAdvanced, CTemplateDialog::IDCANCEL);
    });
    // The dialog now opens on the zone set in the first round, and Cancel must add no second
    // SetTimeZone call.
    Trigger(CZoktDlg::ID_ADVANCED);
    EXPECT_TRUE(pDriver->Ran());
    EXPECT_EQ(m_dlg.Fake(0)->m_vecCalls.size(), 1u);

    // Closing the main window is what writes the settings.
    m_dlg.OnCancel();
    EXPECT_NE(m_fixture.SettingsText().find("ZoktTimeZone=Etc/GMT-10"), std::string::npos)
        << m_fixture.SettingsText();
}
