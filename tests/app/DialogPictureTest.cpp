/*
 * Builds five small dialogs one after another with sample data, compares their sizes with their
 * template sizes and saves a picture of each. Where a dialog has fields for its data, they are set
 * first and OnInitDialog is called after that, before the size is checked.
 */
#include <QComboBox>
#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "DialogTestSupport.h"
#include "TestSerialConfigDlg.h"
#include "app/AboutDlg.h"
#include "app/AdvancedDlg.h"
#include "app/NetworkConfigDlg.h"
#include "app/SendSslConfigDlg.h"
#include "link/SerialConnection.h"
#include "link/SslConnection.h"
#include "link/TcpConnection.h"

namespace {

// The size of a dialog template in pixels of the dialog font.
QSize TemplateSize(int nWidth, int nHeight)
{
    // Template sizes are in dialog units, which depend on the font, so they are converted with the
    // same font the dialogs use.
    CDialogUnits units(CDialogUnits::DialogFont());
    return QSize(units.X(nWidth), units.Y(nHeight));
}

} // namespace

// Each small dialog as a user sees it, at its template's size: dialog-<name>.png in the build
// folder.
TEST(DialogPictureTest, RendersEachDialogAtItsTemplateSize)
{
    CWindowFixture fixture;
    CFakeInstrument morlan("Morlan", nullptr);
    morlan.m_strTimeZone = "America/Chicago";
    CFakeInstrument tavik("Tavik", nullptr);

    CAboutDlg about;
    EXPECT_EQ(about.size(), TemplateSize(185, 90));
    EXPECT_TRUE(SaveDialogPicture(about, "About"));

    CAdvancedDlg advanced;
    advanced.m_pInstrument = &morlan;
    advanced.OnInitDialog();
    EXPECT_EQ(advanced.size(), TemplateSize(276, 98));
    EXPECT_TRUE(SaveDialogPicture(advanced, "Advanced"));

    CTcpConnection tcp;
    CSslConnection ssl;
    tcp.m_strAddress = ssl.m_strAddress = "192.168.1.20";
    bool bIsSSL = true;
    CNetworkConfigDlg network;
    network.m_pInstrument = &morlan;
    network.m_pTcpConnection = &tcp;
    network.m_pSslConnection = &ssl;
    // The dialog gets a pointer to the flag, so the local variable must live as long as the dialog
    // does.
    network.m_pbIsSSL = &bIsSSL;
    network.OnInitDialog();
    EXPECT_EQ(network.size(), TemplateSize(160, 83));
    EXPECT_TRUE(SaveDialogPicture(network, "NetworkConfig"));

    // Declared before the Serial dialog that receives its address, so it is destroyed after it.
    CRecordingOwnerWindow boxes;
    CSerialConnection serial;
    serial.m_strDevice = "/dev/ttyUSB0";
    serial.m_nBaudRate = 57600;
    // The port names are given here, so the picture does not depend on the machine's devices. The
    // second one equals the connection's device.
    CTestSerialConfigDlg serialDlg(
        &boxes, {"/dev/ttyS0", "/dev/ttyUSB0", "/dev/serial/by-id/usb-FTDI_FT232R_A50285BI-if00"});
    serialDlg.m_pInstrument = &tavik;
    serialDlg.m_pSerialConnection = &serial;
    serialDlg.OnInitDialog();
    EXPECT_EQ(serialDlg.size(), TemplateSize(167, 110));
    EXPECT_TRUE(SaveDialogPicture(serialDlg, "SerialConfig"));

    CSendSslConfigDlg sendSsl;
    sendSsl.OnInitDialog();
    EXPECT_EQ(sendSsl.size(), TemplateSize(184, 81));
    EXPECT_TRUE(SaveDialogPicture(sendSsl, "SendSslConfig"));
}
