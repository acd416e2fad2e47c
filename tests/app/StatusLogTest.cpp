/*
 * Tests the main window's status log and progress bar, called from the window's own thread and
 * from others. Lines reach the list box through OnStatusMessage directly, through SendStatus, or
 * through PostStatus, which leaves the line for the event loop. The log keeps a horizontal extent
 * that follows its widest line, and its context menu clears or copies the lines. The thread tests
 * let a worker call the window through COwnerWindow and run the event loop on the test's thread,
 * so that waiting calls are served and queued ones arrive.
 */
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QMenu>
#include <QProgressBar>
#include <QScrollBar>
#include <QTest>
#include <atomic>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <thread>

#include "AppTestSupport.h"
#include "app/LogListBox.h"

namespace {
// Each test gets a fresh, initialised window with an empty log. The window fixture is declared
// before the dialog, so it is built first and destroyed last.
class StatusLogTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dlg.OnInitDialog()); }

    std::vector<std::string> Lines() const
    {
        // Reads the lines back as the bytes GetText returns, so the comparisons below are byte for
        // byte.
        std::vector<std::string> vecLines;
        for (int i = 0; i < m_dlg.LogList()->GetCount(); ++i)
            vecLines.push_back(m_dlg.LogList()->GetText(i));
        return vecLines;
    }

    CWindowFixture m_fixture;
    CTestZoktDlg m_dlg;
};
} // namespace

TEST_F(StatusLogTest, LinesArriveInOrderAndWidenTheScrollRangeOnly)
{
    ASSERT_GT(m_dlg.m_nMaxCharWidth, 0);
    int nWidth = m_dlg.m_nMaxCharWidth;
    // The extent is the characters times the widest character's width, less 800. With a width of
    // 10, 80 characters give 0 and 180 give 1000. The division rounds down, so the short line
    // cannot exceed 800.
    int nShort = 800 / nWidth;
    m_dlg.OnStatusMessage(std::string(static_cast<std::size_t>(nShort), 'a'));
    EXPECT_EQ(m_dlg.m_nMaxLogExtent, 0) << "short lines give no horizontal scrolling";
    m_dlg.OnStatusMessage(std::string(static_cast<std::size_t>(nShort + 100), 'b'));
    int nWide = (nShort + 100) * nWidth - 800;
    EXPECT_EQ(m_dlg.m_nMaxLogExtent, nWide);
    EXPECT_EQ(m_dlg.LogList()->GetHorizontalExtent(), nWide);
    m_dlg.OnStatusMessage("short");
    EXPECT_EQ(m_dlg.m_nMaxLogExtent, nWide) << "the extent never shrinks";
    // Text crosses as 1252 bytes and comes back unchanged; a line keeps at most 511 bytes.
    m_dlg.OnStatusMessage("Temp 37\xB0"
                          "C \x80");
    m_dlg.OnStatusMessage(std::string(600, 'x'));
    std::vector<std::string> vecLines = Lines();
    ASSERT_EQ(vecLines.size(), 5u);
    EXPECT_EQ(vecLines[2], "short");
    EXPECT_EQ(vecLines[3], "Temp 37\xB0"
                           "C \x80");
    EXPECT_EQ(vecLines[4], std::string(511, 'x'));

    // Clear empties the log and its scroll range; the next line brings the extent back.
    m_dlg.LogList()->OnClear();
    EXPECT_EQ(m_dlg.LogList()->GetCount(), 0);
    EXPECT_EQ(m_dlg.LogList()->GetHorizontalExtent(), 0);
    m_dlg.OnStatusMessage("x");
    // Clearing resets the list box's extent but not m_nMaxLogExtent, so even a line of one
    // character brings the wide range back.
    EXPECT_EQ(m_dlg.LogList()->GetHorizontalExtent(), m_dlg.m_nMaxLogExtent);
}

TEST_F(StatusLogTest, CopyPutsEveryLineWithOneLineFeedOnTheClipboard)
{
    QClipboard* pClipboard = QApplication::clipboard();
    // A marker text: if it is still there after OnCopy, the clipboard was not touched.
    pClipboard->setText(QStringLiteral("before"));
    m_dlg.LogList()->OnCopy();
    EXPECT_EQ(pClipboard->text(), QStringLiteral("before")) << "an empty log copies nothing";

    for (const char* pszLine : {"Connecting...", "Read 12 files", "\xC4nderung"})
        m_dlg.SendStatus(pszLine);
    // The longest line the log keeps, to show that copying does not cut it.
    m_dlg.SendStatus(std::string(511, 'z'));
    // Through the log's own menu.
    std::unique_ptr<QMenu> pMenu(m_dlg.LogList()->CreateContextMenu());
    ASSERT_EQ(pMenu->actions().size(), 2);
    EXPECT_EQ(pMenu->actions()[0]->text(), QStringLiteral("Clear"));
    EXPECT_EQ(pMenu->actions()[1]->text(), QStringLiteral("Copy"));
    EXPECT_EQ(pMenu->actions()[1]->data().toInt(), 32785);
    pMenu->actions()[1]->trigger();
    // Byte C4 in Windows-1252 is the character U+00C4. The last line ends with a line feed as
    // well.
    QString strExpected = QStringLiteral("Connecting...\nRead 12 files\n") + QChar(0xC4) +
                          QStringLiteral("nderung\n") + QString(511, QLatin1Char('z')) +
                          QStringLiteral("\n");
    EXPECT_EQ(pClipboard->text(), strExpected);
    pMenu->actions()[0]->trigger();
    EXPECT_EQ(m_dlg.LogList()->GetCount(), 0);
}

TEST_F(StatusLogTest, WorkerThreadLinesBoxesAndProgressArriveInOrder)
{
    std::atomic<bool> bDone{false};
    int nAnswer = 0;
    // Queued before the worker starts, so that its message box finds an answer waiting.
    m_dlg.m_queAnswers.push_back(ID_NO);
    std::thread worker([&] {
        COwnerWindow* pWnd = &m_dlg;
        pWnd->SetProgressRange(40);
        for (int i = 0; i < 40; ++i) {
            std::string strLine = "line " + std::to_string(i);
            if (i % 3 == 0)
                pWnd->PostStatus(strLine);
            else
                pWnd->SendStatus(strLine);
            pWnd->SetProgressPos(i + 1);
        }
        nAnswer = pWnd->MessageBox("Could not remove profile from the instrument.  Do you still "
                                   "want to remove locally?",
                                   "", MB_ICON_NONE, MB_BUTTONS_YESNO);
        bDone = true;
    });
    QElapsedTimer timer;
    timer.start();
    // Joining at once could block both threads, because a worker call that waits for the window is
    // served only while this loop handles events.
    while (!bDone && timer.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    // Handles what the worker left queued just before it ended.
    QCoreApplication::processEvents();
    ASSERT_TRUE(bDone);
    std::vector<std::string> vecLines = Lines();
    ASSERT_EQ(vecLines.size(), 40u);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(vecLines[static_cast<std::size_t>(i)], "line " + std::to_string(i));
    auto* pProgress = static_cast<QProgressBar*>(m_dlg.GetDlgItem(CZoktDlg::IDC_PROGRESS));
    EXPECT_EQ(pProgress->maximum(), 40);
    EXPECT_EQ(pProgress->value(), 40);
    EXPECT_EQ(nAnswer, ID_NO);
    ASSERT_EQ(m_dlg.m_vecBoxes.size(), 1u);
    EXPECT_EQ(m_dlg.m_vecBoxes[0].eButtons, MB_BUTTONS_YESNO);
    // The worker passed an empty caption; the box is recorded with the program's name instead.
    EXPECT_EQ(m_dlg.m_vecBoxes[0].strCaption, "ZOKT");
}

TEST_F(StatusLogTest, APostedLineWaitsForTheWindowsLoop)
{
    m_dlg.PostStatus("later");
    EXPECT_EQ(m_dlg.LogList()->GetCount(), 0);
    // On the window's own thread a sent line is entered at once and so overtakes the line posted
    // before it.
    m_dlg.SendStatus("now");
    EXPECT_EQ(m_dlg.LogList()->GetCount(), 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(Lines(), (std::vector<std::string>{"now", "later"}));
}

TEST_F(StatusLogTest, TheScrollRangeEndsNearTheWidestLinesText)
{
    // A line of the widest Windows-1252 character sets the range a line can need at most.
    QFontMetrics metrics = m_dlg.LogList()->fontMetrics();
    char cWidest = 'W';
    int nWidest = 0;
    // Finds the widest character. Bytes 80 to 9F are left out because fromLatin1 turns them into
    // control characters, not the ones Windows-1252 has there.
    for (int nByte = 0x20; nByte <= 0xFF; ++nByte) {
        QString strChar = QString::fromLatin1(QByteArray(1, static_cast<char>(nByte)));
        if (nByte >= 0x80 && nByte < 0xA0)
            continue;
        if (metrics.horizontalAdvance(strChar) > nWidest) {
            nWidest = metrics.horizontalAdvance(strChar);
            cWidest = static_cast<char>(nByte);
        }
    }
    ASSERT_GE(m_dlg.m_nMaxCharWidth, nWidest);
    std::string strLine(160, cWidest);
    m_dlg.OnStatusMessage(strLine);
    int nText = metrics.horizontalAdvance(QString::fromLatin1(strLine.c_str()));
    // The range must not run past the end of the text, even though it is reckoned from the widest
    // character.
    EXPECT_LE(m_dlg.m_nMaxLogExtent, nText);
    // An ordinary 160-character line leaves no more than its own width of blank space.
    EXPECT_LE(m_dlg.m_nMaxLogExtent, 2 * metrics.horizontalAdvance(QString(160, QLatin1Char('e'))));
}

TEST_F(StatusLogTest, ProgressFromAnotherThreadNeverWaitsForTheWindow)
{
    // The trend download's sweep thread moves the bar while the window's thread may itself be
    // waiting (for a worker it joins): a progress call that waited for the window would hang
    // both. Here the window's thread handles nothing until the sweep-like thread is done.
    std::promise<void> done;
    std::future<void> future = done.get_future();
    std::thread sweep([&] {
        COwnerWindow* pWnd = &m_dlg;
        pWnd->SetProgressRange(50);
        for (int nPos = 0; nPos < 50; ++nPos)
            pWnd->SetProgressPos(nPos);
        done.set_value();
    });
    // Waits without handling events, so a call that needs the window would time out here. The
    // outcome is only noted, as the thread must be joined before the test may end.
    bool bReturned = future.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    // A call that did wait is served now, so that the thread can end either way.
    QElapsedTimer timer;
    timer.start();
    while (future.wait_for(std::chrono::seconds(0)) != std::future_status::ready &&
           timer.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    sweep.join();
    EXPECT_TRUE(bReturned);
    // The calls arrive, in order, once the window's thread runs again.
    QCoreApplication::processEvents();
    auto* pProgress = static_cast<QProgressBar*>(m_dlg.GetDlgItem(CZoktDlg::IDC_PROGRESS));
    EXPECT_EQ(pProgress->maximum(), 50);
    // The loop's last position is 49, one below the maximum.
    EXPECT_EQ(pProgress->value(), 49);
}
