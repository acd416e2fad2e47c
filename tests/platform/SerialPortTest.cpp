#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <termios.h>

#include "platform/SerialPort.h"
#include "support/PtyPair.h"
#include "support/TempFolder.h"

namespace {

using Bytes = std::vector<unsigned char>;

TEST(SerialPort, ConfigureOffersOnlyTheFamilyRates)
{
    CPtyPair pty;
    CSerialPort port;
    EXPECT_FALSE(port.Configure(9600)); // not open
    ASSERT_TRUE(port.Open(pty.SlavePath()));
    // Ordinary terminal rates such as 19200 and 115200 are in this list too: being a valid rate is
    // not enough.
    for (int nRate : {0, -1, 300, 19200, 38400, 115200, 230400, 1000000}) {
        EXPECT_FALSE(port.Configure(nRate)) << nRate;
    }
    for (int nRate : {9600, 57600, 460800, 921600}) {
        EXPECT_TRUE(port.Configure(nRate)) << nRate;
    }
    // The slave descriptor refers to the same terminal, so it shows the settings that the last
    // rate of the loop left behind.
    termios tio{};
    ASSERT_EQ(::tcgetattr(pty.SlaveFd(), &tio), 0);
    EXPECT_EQ(::cfgetospeed(&tio), static_cast<speed_t>(B921600));
    // With VMIN and VTIME both 0 a read returns at once, even with nothing. CLOCAL ignores the
    // modem lines and CREAD enables receiving.
    EXPECT_EQ(tio.c_cc[VMIN], 0);
    EXPECT_EQ(tio.c_cc[VTIME], 0);
    EXPECT_NE(tio.c_cflag & CLOCAL, 0u);
    EXPECT_NE(tio.c_cflag & CREAD, 0u);
}

TEST(SerialPort, OpenIsExclusiveAndOnlyForTerminals)
{
    CPtyPair pty;
    CSerialPort first;
    CSerialPort second;
    ASSERT_TRUE(first.Open(pty.SlavePath()));
    EXPECT_FALSE(second.Open(pty.SlavePath()));
    first.Close();
    EXPECT_TRUE(second.Open(pty.SlavePath()));

    CSerialPort other;
    EXPECT_FALSE(other.Open(""));
    EXPECT_FALSE(other.Open("/dev/null")); // a character device, but no terminal
    EXPECT_FALSE(other.Open("/nonexistent/ttyUSB0"));
    EXPECT_FALSE(other.IsOpen());
    EXPECT_EQ(other.Fd(), -1);
}

TEST(SerialPort, IsTerminalTakesAbsolutePathsThatOpenAsTerminals)
{
    CPtyPair pty;
    CTempFolder folder;
    const std::string strFile = folder.WriteFile("ttyAMA0", "plain");
    struct Case
    {
        std::string strPath;
        bool bTerminal;
    };
    const Case kCases[] = {
        {pty.SlavePath(), true},
        {"/dev/null", false}, // a character device, but no terminal
        {strFile, false},
        {folder.Path(), false},
        {folder / "missing", false},
        {pty.SlavePath().substr(1), false}, // relative
        {"", false},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(CSerialPort::IsTerminal(c.strPath), c.bTerminal) << c.strPath;
    }
    // Asking leaves nothing open or locked.
    CSerialPort port;
    EXPECT_TRUE(port.Open(pty.SlavePath()));
}

TEST(SerialPort, MovingHandsTheDeviceOver)
{
    CPtyPair pty;
    CSerialPort port;
    ASSERT_TRUE(port.Open(pty.SlavePath()));
    CSerialPort moved(std::move(port));
    // The source of a move has to report closed: two objects holding one descriptor would close it
    // twice.
    EXPECT_FALSE(port.IsOpen());
    EXPECT_TRUE(moved.IsOpen());
    CSerialPort assigned;
    assigned = std::move(moved);
    EXPECT_TRUE(assigned.IsOpen());
    EXPECT_FALSE(moved.IsOpen());
}

TEST(SerialPort, ReadWritePurgeAndWait)
{
    CPtyPair pty;
    CSerialPort port;
    ASSERT_TRUE(port.Open(pty.SlavePath()));
    ASSERT_TRUE(port.Configure(57600));
    unsigned char abBuffer[64];
    // An idle line gives 0 from both calls, which keeps it apart from the -1 that a read returns
    // after the hang-up.
    EXPECT_EQ(port.ReadAvailable(abBuffer, 64), 0);
    EXPECT_EQ(port.WaitReadable(20), 0);

    pty.Send({1, 2, 3});
    EXPECT_EQ(port.WaitReadable(1000), 1);
    // A small buffer leaves the rest queued: three bytes come out as two and then one, and the
    // last byte lands in slot 0.
    EXPECT_EQ(port.ReadAvailable(abBuffer, 2), 2);
    EXPECT_EQ(port.ReadAvailable(abBuffer, 64), 1);
    EXPECT_EQ(abBuffer[0], 3);

    pty.Send({4, 5});
    // The bytes must have reached the slave before the purge. Without this wait they could arrive
    // after it, and the read below would return 2.
    ASSERT_TRUE(pty.WaitSlaveReadable(1000));
    port.Purge(true, false);
    EXPECT_EQ(port.ReadAvailable(abBuffer, 64), 0);

    // The zero bytes show that the data is sent by its length and does not end at a zero like
    // text.
    const Bytes out = {0xC3, 0x00, 0x00, 0xC6};
    EXPECT_EQ(port.Write(out.data(), 4, 1000), 4);
    EXPECT_EQ(pty.Receive(500, 4), out);

    pty.CloseMaster();
    EXPECT_NE(port.WaitReadable(1000), 0); // the hang-up wakes the wait
    EXPECT_EQ(port.ReadAvailable(abBuffer, 64), -1);
}

TEST(SerialPort, DeviceNamesOfPortNumbersAndTheListing)
{
    // Port numbers count from 1 and ttyS devices from 0, so port 12 is ttyS11. Numbers below 1
    // give an empty name.
    EXPECT_EQ(CSerialPort::DeviceForPort(1), "/dev/ttyS0");
    EXPECT_EQ(CSerialPort::DeviceForPort(12), "/dev/ttyS11");
    EXPECT_EQ(CSerialPort::DeviceForPort(0), "");
    EXPECT_EQ(CSerialPort::DeviceForPort(-3), "");
    // The results fit a rule that strips leading letters C, O and M in any order and reads a
    // number from the rest: MOC4 gives 4, while COMMON7 stops at the N and gives 0. A sign counts
    // and trailing text is ignored.
    const std::pair<const char*, int> kNumbers[] = {
        {"COM3", 3}, {"COM512", 512}, {"COM 12", 12}, {"COMMON7", 0}, {"MOC4", 4},
        {"COM", 0},  {"", 0},         {"4", 4},       {"COM-2", -2},  {"COM7x", 7},
    };
    for (const auto& number : kNumbers)
        EXPECT_EQ(CSerialPort::PortNumberOf(number.first), number.second) << number.first;

    const std::vector<std::string> vecDevices = CSerialPort::ListDevices();
    std::set<std::string> seen;
    for (const std::string& strDevice : vecDevices) {
        // insert reports false for a path that is already in the set, so a device listed twice
        // fails here.
        EXPECT_TRUE(seen.insert(strDevice).second) << strDevice;
        const bool bKnown =
            strDevice.rfind("/dev/ttyS", 0) == 0 || strDevice.rfind("/dev/ttyUSB", 0) == 0 ||
            strDevice.rfind("/dev/ttyACM", 0) == 0 || strDevice.rfind("/dev/serial/by-id/", 0) == 0;
        EXPECT_TRUE(bKnown) << strDevice;
    }
}

// The listing over a device folder of our own: which names count, the ttyS devices without a
// UART left out, each group in the order of its numbers, the stable names last.
TEST(SerialPort, ListsTheSerialDevicesOfADeviceFolder)
{
    CTempFolder tmp;
    for (const char* pszName : {"ttyS0", "ttyS1", "ttyS2", "ttyS10", "ttyS", "ttySx", "ttyS1a",
                                "tty0", "ttyUSB10", "ttyUSB0", "ttyUSB2", "ttyACM0", "ttyAMA0",
                                "serial/by-id/usb-FTDI_B-if00", "serial/by-id/usb-FTDI_A-if00"})
        tmp.WriteFile(std::string("dev/") + pszName, "");
    // The kernel's UART type of each ttyS: 0 is no hardware; a device without a record counts.
    tmp.WriteFile("tty/ttyS0/type", "4\n");
    tmp.WriteFile("tty/ttyS1/type", "0\n");
    tmp.WriteFile("tty/ttyS2/type", "4\n");
    const std::string strDev = tmp / "dev";
    // Sorting by number puts ttyS2 before ttyS10, where sorting by text would do the opposite.
    const std::vector<std::string> vecExpected = {
        strDev + "/ttyS0",
        strDev + "/ttyS2",
        strDev + "/ttyS10",
        strDev + "/ttyUSB0",
        strDev + "/ttyUSB2",
        strDev + "/ttyUSB10",
        strDev + "/ttyACM0",
        strDev + "/serial/by-id/usb-FTDI_A-if00",
        strDev + "/serial/by-id/usb-FTDI_B-if00",
    };
    EXPECT_EQ(CSerialPort::ListDevices(strDev, tmp / "tty"), vecExpected);
    // Nothing present: an empty list, also without the folders.
    EXPECT_TRUE(CSerialPort::ListDevices(tmp / "none", tmp / "none").empty());
}

} // namespace
