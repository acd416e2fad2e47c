/*
 * Tests the time zone dialog against a fake instrument: which names the list offers, which one is
 * preselected for a given zone, and what OK and Cancel pass back. A small rig sets up the
 * instrument and dialog for one zone, and the tests read the combo box and the fake's recorded
 * calls.
 */
#include <QComboBox>
#include <QLabel>
#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "app/AdvancedDlg.h"
#include "app/QtText.h"
#include "trend/TimeZones.h"

namespace {

// The instrument is declared before the dialog, so it is destroyed after the dialog that points to
// it.
struct SAdvancedRig
{
    explicit SAdvancedRig(const std::string& strZone) : instrument("Morlan", nullptr)
    {
        // Set directly instead of through SetTimeZone, which would add an entry to m_vecCalls and
        // upset the tests that compare the whole list. The zone and the pointer must be in place
        // before OnInitDialog makes the preselection.
        instrument.m_strTimeZone = strZone;
        dlg.m_pInstrument = &instrument;
        dlg.OnInitDialog();
    }

    std::string Selected() const
    {
        // Index -1 is Qt's value for no selection; the marker tells it from an entry.
        return dlg.m_comboTimeZone->currentIndex() < 0
                   ? "(none)"
                   : FromQString(dlg.m_comboTimeZone->currentText());
    }

    CFakeInstrument instrument;
    CAdvancedDlg dlg;
};

} // namespace

TEST(AdvancedDlgTest, OffersTheZoneNamesInTableOrder)
{
    EnsureApplication();
    SAdvancedRig rig("GMT");
    EXPECT_EQ(rig.dlg.windowTitle(), QStringLiteral("Advanced"));
    auto* pLabel = qobject_cast<QLabel*>(rig.dlg.GetDlgItem(CAdvancedDlg::IDC_TIME_ZONE_LABEL));
    ASSERT_NE(pLabel, nullptr);
    EXPECT_EQ(pLabel->text(), QStringLiteral("ZOKT time zone"));
    // Stops the test on a wrong count, so the loop does not compare entries that are not there.
    ASSERT_EQ(rig.dlg.m_comboTimeZone->count(), 82);
    for (int i = 0; i < 82; ++i)
        EXPECT_EQ(FromQString(rig.dlg.m_comboTimeZone->itemText(i)), g_aTimeZones[i].szOlson);
    EXPECT_EQ(rig.dlg.m_comboTimeZone->itemText(0), QStringLiteral("Africa/Cairo"));
    EXPECT_EQ(rig.dlg.m_comboTimeZone->itemText(81), QStringLiteral("Etc/Zulu"));
}

TEST(AdvancedDlgTest, PreselectsTheInstrumentsZone)
{
    EnsureApplication();
    struct Case
    {
        const char* zone;
        const char* selected;
    };
    // The near-identical names guard against a prefix match winning over the full name:
    // "Etc/GMT+1" also begins "Etc/GMT+10", and "GMT" begins "GMT+0".
    const Case kCases[] = {
        {"GMT", "GMT"},
        {"GMT+0", "GMT+0"},
        {"GMT0", "GMT0"},
        {"Etc/GMT+1", "Etc/GMT+1"},
        {"Etc/GMT+10", "Etc/GMT+10"},
        {"Etc/GMT", "Etc/GMT"},
        // The search starts after the first entry and ends with it.
        {"Africa/Cairo", "Africa/Cairo"},
        {"gmt", "GMT"},
        {"america/chicago", "America/Chicago"},
        // A beginning finds the first name it begins.
        {"Europe/", "Europe/London"},
        {"", "(none)"},
        {"Mars/Olympus", "(none)"},
    };
    for (const Case& c : kCases) {
        SAdvancedRig rig(c.zone);
        EXPECT_EQ(rig.Selected(), c.selected) << c.zone;
    }
    // Every name of the table finds itself.
    for (const STimeZoneEntry& entry : g_aTimeZones) {
        SAdvancedRig rig(entry.szOlson);
        EXPECT_EQ(rig.Selected(), entry.szOlson);
    }
}

TEST(AdvancedDlgTest, OkGivesTheChosenZoneOrAnEmptyOneToTheInstrument)
{
    EnsureApplication();
    struct Case
    {
        const char* name;
        const char* zone;
        int nChoose; // -2: leave the preselection
        const char* set;
    };
    const Case kCases[] = {
        {"the preselection", "Etc/GMT+1", -2, "Etc/GMT+1"},
        {"another entry", "GMT", 3, "America/Chicago"},
        {"a zone not in the table", "Mars/Olympus", -2, ""},
        {"nothing selected", "", -2, ""},
    };
    for (const Case& c : kCases) {
        SAdvancedRig rig(c.zone);
        rig.dlg.show();
        // -2 is used because -1 is a real argument here: it would clear the selection.
        if (c.nChoose != -2)
            rig.dlg.m_comboTimeZone->setCurrentIndex(c.nChoose);
        rig.dlg.OnOK();
        EXPECT_EQ(rig.dlg.result(), QDialog::Accepted) << c.name;
        // Compares the whole list, so a second call would fail as well. An empty zone leaves the
        // entry as "SetTimeZone " with its trailing space.
        EXPECT_EQ(rig.instrument.m_vecCalls,
                  std::vector<std::string>{std::string("SetTimeZone ") + c.set})
            << c.name;
        EXPECT_EQ(rig.instrument.m_strTimeZone, c.set) << c.name;
    }
    SAdvancedRig rig("GMT");
    rig.dlg.show();
    // Moves the selection away from the preset, so that Cancel has a change to discard.
    rig.dlg.m_comboTimeZone->setCurrentIndex(5);
    rig.dlg.OnCancel();
    EXPECT_TRUE(rig.instrument.m_vecCalls.empty()) << "Cancel sets nothing";
    EXPECT_EQ(rig.instrument.m_strTimeZone, "GMT");
}
