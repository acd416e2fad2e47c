/*
 * Drives the serial port dialog with a real CSerialConnection and a fake instrument, and checks
 * what the dialog lists, what it preselects and what OK writes back or refuses. Each case builds a
 * fresh dialog and sets its instrument and connection before OnInitDialog, which fills both combo
 * boxes from them. The list of ports comes from the test, but a path typed by hand is tried on the
 * real system, with a pseudo-terminal as the device. Message boxes go to a recording owner window,
 * so a refusal shows as one recorded box, a dialog still open and a connection left as it was.
 */
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "DialogTestSupport.h"
#include "TestSerialConfigDlg.h"
#include "app/QtText.h"
#include "app/SerialConfigDlg.h"
#include "link/SerialConnection.h"
#include "support/PtyPair.h"
#include "support/TempFolder.h"

namespace {

// For text that is no listed device, does not open as a terminal and does not begin with "COM".
// The line break is part of the text compared.
const char* const kComBox = "Please enter \"COM\" followed by\n number of the com port";
// For text that does begin with "COM" but gives no number from 1 to 512.
const char* const kRangeBox = "Please enter a valid com port no. (1-512)";

} // namespace

// COM numbers count from 1 and the ttyS devices from 0, so number n stands for /dev/ttyS(n-1). A
// device path, when set, wins over the number: number 1 with /dev/ttyUSB0 selects entry 1 and not
// /dev/ttyS0.
TEST(SerialConfigDlgTest, ListsThePresentDevicesAndPreselectsTheOneInUse)
{
    EnsureApplication();
    const std::vector<std::string> vecTwo = {"/dev/ttyS0", "/dev/ttyUSB0"};
    const std::vector<std::string> vecTen = {"/dev/ttyS2", "/dev/ttyS10"};
    struct Case
    {
        const char* name;
        std::vector<std::string> vecPorts;
        int nPort;
        std::string strDevice;
        std::vector<std::string> vecListed;
        // Index into vecListed, or -1 when no entry is selected. The placeholder for an empty list
        // is an entry too, yet it is not selected.
        int nSelected;
    };
    const Case kCases[] = {
        {"no device present", {}, 1, "", {"No Active Ports Found"}, -1},
        {"the port number's device", vecTwo, 1, "", vecTwo, 0},
        {"a device path", vecTwo, 1, "/dev/ttyUSB0", vecTwo, 1},
        {"COM 3 is /dev/ttyS2", vecTen, 3, "", vecTen, 0},
        // /dev/ttyS1 is absent: /dev/ttyS10 merely begins with its name.
        {"an absent device selects nothing", vecTen, 2, "", vecTen, -1},
        {"an absent device path", vecTwo, 1, "/dev/ttyACM0", vecTwo, -1},
    };
    for (const Case& c : kCases) {
        CRecordingOwnerWindow boxes;
        CFakeInstrument instrument("Tavik", nullptr);
        CSerialConnection serial;
        serial.m_nPort = c.nPort;
        serial.m_strDevice = c.strDevice;
        CTestSerialConfigDlg dlg(&boxes, c.vecPorts);
        // Both pointers must be set before OnInitDialog, which reads the port, the device, the
        // rate and the family through them.
        dlg.m_pInstrument = &instrument;
        dlg.m_pSerialConnection = &serial;
        dlg.OnInitDialog();
        EXPECT_EQ(ComboEntries(dlg.m_comboPort), c.vecListed) << c.name;
        EXPECT_EQ(dlg.m_comboPort->currentIndex(), c.nSelected) << c.name;
        // Qt makes the first entry added to an empty combo box current, so "nothing selected" has
        // to be brought about. The text counts as well, because OK goes by the text and not by the
        // index.
        if (c.nSelected < 0) {
            EXPECT_EQ(dlg.m_comboPort->currentText(), QString()) << c.name;
        }
    }
}

// The rates offered depend on the instrument's family alone. A rate outside that list is not added
// to it; the last entry is preselected instead, as 57600 is for Tavik at 460800.
TEST(SerialConfigDlgTest, OffersTheFamilysRatesAndTheLastWhenTheRateIsNotAmongThem)
{
    EnsureApplication();
    struct Case
    {
        const char* family;
        int nRate;
        std::vector<std::string> vecListed;
        std::string strSelected;
    };
    const Case kCases[] = {
        {"Tavik", 9600, {"9600", "57600"}, "9600"},
        {"Tavik", 57600, {"9600", "57600"}, "57600"},
        {"Tavik", 460800, {"9600", "57600"}, "57600"},
        {"Norrim", 9600, {"460800", "921600"}, "921600"},
        {"Norrim", 460800, {"460800", "921600"}, "460800"},
        {"Morlan", 9600, {"921600"}, "921600"},
        // The list's prefix search: "92" begins "921600".
        {"Norrim", 92, {"460800", "921600"}, "921600"},
    };
    for (const Case& c : kCases) {
        CRecordingOwnerWindow boxes;
        CFakeInstrument instrument(c.family, nullptr);
        CSerialConnection serial;
        serial.m_nBaudRate = c.nRate;
        CTestSerialConfigDlg dlg(&boxes, {});
        dlg.m_pInstrument = &instrument;
        dlg.m_pSerialConnection = &serial;
        dlg.OnInitDialog();
        EXPECT_EQ(ComboEntries(dlg.m_comboBaud), c.vecListed) << c.family << " " << c.nRate;
        EXPECT_EQ(FromQString(dlg.m_comboBaud->currentText()), c.strSelected)
            << c.family << " " << c.nRate;
        EXPECT_EQ(serial.m_nBaudRate, c.nRate) << "nothing changes before OK";
    }
}

// The text of the port box decides. A listed device sets the path and leaves the number alone;
// "COM" with a number sets the number and empties the path, which would otherwise win over it.
TEST(SerialConfigDlgTest, OkSetsTheDeviceAndRateOrRefusesTheText)
{
    EnsureApplication();
    const std::vector<std::string> vecPorts = {"/dev/ttyS0", "/dev/ttyUSB0"};
    struct Case
    {
        const char* name;
        std::vector<std::string> vecPorts;
        std::string strPortText;
        // Index into Tavik's rates: 0 is 9600, 1 is 57600.
        int nRateIndex;
        const char* pszBox; // null: accepted
        // This and the next two fields are the connection expected afterwards. A refused text
        // keeps the starting values 7, /dev/ttyACM1 and 460800.
        int nPort;
        std::string strDevice;
        int nRate;
    };
    // "COM 12" loses its letters, and the blank left before 12 does no harm. "COMx" leaves "x",
    // which gives no number in range. "com3" never gets as far as the range check, since the
    // letters must be capitals.
    const Case kCases[] = {
        {"a listed device", vecPorts, "/dev/ttyUSB0", 1, nullptr, 7, "/dev/ttyUSB0", 57600},
        {"COM and a number", vecPorts, "COM3", 0, nullptr, 3, "", 9600},
        {"the highest number", vecPorts, "COM512", 1, nullptr, 512, "", 57600},
        {"a blank before the number", vecPorts, "COM 12", 0, nullptr, 12, "", 9600},
        {"the placeholder", {}, "No Active Ports Found", 0, kComBox, 7, "/dev/ttyACM1", 460800},
        {"an empty text", vecPorts, "", 0, kComBox, 7, "/dev/ttyACM1", 460800},
        {"lower-case com", vecPorts, "com3", 0, kComBox, 7, "/dev/ttyACM1", 460800},
        {"a device not listed", vecPorts, "/dev/ttyUSB9", 0, kComBox, 7, "/dev/ttyACM1", 460800},
        {"COM0", vecPorts, "COM0", 0, kRangeBox, 7, "/dev/ttyACM1", 460800},
        {"COM513", vecPorts, "COM513", 0, kRangeBox, 7, "/dev/ttyACM1", 460800},
        {"no digits", vecPorts, "COMx", 0, kRangeBox, 7, "/dev/ttyACM1", 460800},
        // Every leading C, O or M goes: "COMMON7" leaves "N7".
        {"more letters", vecPorts, "COMMON7", 0, kRangeBox, 7, "/dev/ttyACM1", 460800},
    };
    for (const Case& c : kCases) {
        CRecordingOwnerWindow boxes;
        CFakeInstrument instrument("Tavik", nullptr);
        CSerialConnection serial;
        serial.m_nPort = 7;
        serial.m_strDevice = "/dev/ttyACM1";
        // Not one of Tavik's rates, so each accepted case must change it and a refused one shows
        // that it was not touched.
        serial.m_nBaudRate = 460800;
        CTestSerialConfigDlg dlg(&boxes, c.vecPorts);
        dlg.m_pInstrument = &instrument;
        dlg.m_pSerialConnection = &serial;
        dlg.OnInitDialog();
        // Shown first, so that isVisible() afterwards tells whether OnOK closed the dialog.
        dlg.show();
        dlg.m_comboPort->setEditText(ToQString(c.strPortText));
        dlg.m_comboBaud->setCurrentIndex(c.nRateIndex);
        dlg.OnOK();
        if (c.pszBox) {
            ASSERT_EQ(boxes.Boxes().size(), 1u) << c.name;
            EXPECT_EQ(boxes.Boxes()[0].strText, c.pszBox) << c.name;
            EXPECT_EQ(boxes.Boxes()[0].strCaption, "Improper Format") << c.name;
            EXPECT_EQ(boxes.Boxes()[0].eIcon, MB_ICON_EXCLAMATION) << c.name;
            EXPECT_TRUE(dlg.isVisible()) << c.name << ": the dialog stays open";
        } else {
            EXPECT_TRUE(boxes.Boxes().empty()) << c.name;
            EXPECT_FALSE(dlg.isVisible()) << c.name;
            EXPECT_EQ(dlg.result(), QDialog::Accepted) << c.name;
        }
        // A refusal is all or nothing: the valid rate chosen beside a bad port text is not taken
        // either.
        EXPECT_EQ(serial.m_nPort, c.nPort) << c.name;
        EXPECT_EQ(serial.m_strDevice, c.strDevice) << c.name;
        EXPECT_EQ(serial.m_nBaudRate, c.nRate) << c.name;
    }
}

TEST(SerialConfigDlgTest, ATypedPathThatOpensAsATerminalIsTakenAsTheDevice)
{
    EnsureApplication();
    CPtyPair pty;
    CTempFolder folder;
    // Named like a serial device, to show that the name alone does not make a terminal.
    const std::string strPlainFile = folder.WriteFile("ttyAMA0", "not a terminal");
    const std::string strPts = pty.SlavePath();
    struct Case
    {
        const char* name;
        std::string strTyped;
        const char* pszBox; // null: taken as the device
    };
    // Being a character device is not enough, as /dev/null shows. Without its leading slash the
    // terminal's path is only a relative name, and it is refused.
    const Case kCases[] = {
        {"a pseudo-terminal", strPts, nullptr},
        {"a plain file", strPlainFile, kComBox},
        {"a character device that is no terminal", "/dev/null", kComBox},
        {"a folder", folder.Path(), kComBox},
        {"a missing device", "/dev/ttyAMA0-absent", kComBox},
        {"the terminal's path without its leading slash", strPts.substr(1), kComBox},
    };
    for (const Case& c : kCases) {
        CRecordingOwnerWindow boxes;
        CFakeInstrument instrument("Norrim", nullptr);
        CSerialConnection serial;
        serial.m_nPort = 2;
        // Norrim does not offer 9600, so the dialog preselects 921600. An accepted text therefore
        // changes the rate, and a refused one must leave 9600.
        serial.m_nBaudRate = 9600;
        CTestSerialConfigDlg dlg(&boxes, {"/dev/ttyS0", "/dev/ttyUSB0"});
        dlg.m_pInstrument = &instrument;
        dlg.m_pSerialConnection = &serial;
        dlg.OnInitDialog();
        ASSERT_TRUE(ShowActive(&dlg)) << c.name;
        QLineEdit* pEdit = dlg.m_comboPort->lineEdit();
        QTest::mouseClick(pEdit, Qt::LeftButton);
        // Selects whatever the box holds, so that the typed text replaces it.
        QTest::keyClick(pEdit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(pEdit, ToQString(c.strTyped));
        // An editable combo box may complete typed text from its entries. This makes sure that OK
        // judges exactly the text of the case.
        ASSERT_EQ(FromQString(dlg.m_comboPort->currentText()), c.strTyped) << c.name;
        ClickButton(&dlg, CTemplateDialog::IDOK);
        if (c.pszBox) {
            ASSERT_EQ(boxes.Boxes().size(), 1u) << c.name;
            EXPECT_EQ(boxes.Boxes()[0].strText, c.pszBox) << c.name;
            EXPECT_EQ(boxes.Boxes()[0].strCaption, "Improper Format") << c.name;
            EXPECT_TRUE(dlg.isVisible()) << c.name << ": the dialog stays open";
            EXPECT_EQ(serial.m_strDevice, "") << c.name;
            EXPECT_EQ(serial.m_nBaudRate, 9600) << c.name;
        } else {
            EXPECT_TRUE(boxes.Boxes().empty()) << c.name;
            EXPECT_EQ(dlg.result(), QDialog::Accepted) << c.name;
            EXPECT_EQ(serial.m_strDevice, c.strTyped) << c.name;
            EXPECT_EQ(serial.DevicePath(), c.strTyped) << c.name;
            EXPECT_EQ(serial.m_nBaudRate, 921600) << c.name << ": the last of Norrim's rates";
        }
        EXPECT_EQ(serial.m_nPort, 2) << c.name;
    }
}

// A terminal outside the list must survive opening the dialog and pressing OK with nothing
// changed.
TEST(SerialConfigDlgTest, ATerminalTakenByItsPathIsShownAgainAndKept)
{
    EnsureApplication();
    CPtyPair pty;
    CSerialConnection serial;
    serial.m_strDevice = pty.SlavePath();
    CRecordingOwnerWindow boxes;
    CFakeInstrument instrument("Tavik", nullptr);
    CTestSerialConfigDlg dlg(&boxes, {"/dev/ttyS0"});
    dlg.m_pInstrument = &instrument;
    dlg.m_pSerialConnection = &serial;
    dlg.OnInitDialog();
    // The path is no entry of the list, so it stands in the box as plain text with no index.
    EXPECT_EQ(dlg.m_comboPort->currentIndex(), -1);
    EXPECT_EQ(FromQString(dlg.m_comboPort->currentText()), pty.SlavePath());
    ASSERT_TRUE(ShowActive(&dlg));
    ClickButton(&dlg, CTemplateDialog::IDOK);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_EQ(serial.m_strDevice, pty.SlavePath());
}
