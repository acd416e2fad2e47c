/*
 * Takes profiles through full operations of the window against a simulated instrument reached over
 * TCP: read, add, edit, write, read back and remove. Each family gets its own simulator, preloaded
 * with stored profile files, while the one dialog is used for all of them. RunOperation clicks a
 * button and returns the status text once OperationEnded arrives, so the steps run strictly one
 * after the other. The second read replaces what the window knows, which makes the comparison one
 * with the instrument's copy.
 */
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "ModalDialogDriver.h"
#include "RealInstrumentDlg.h"
#include "app/AddProfileDlg.h"
#include "app/EditListCtrl.h"
#include "app/InPlaceEdit.h"
#include "app/InPlaceList.h"
#include "app/QtText.h"
#include "instrument/InstrumentFamily.h"
#include "platform/Files.h"
#include "sim/SimHarness.h"

namespace {
// The limit for a whole operation, well above the 3000 ms the session waits for an answer, so a
// missing answer can end the operation before this wait gives up.
const int kEndWaitMs = 30000;

// The profile files an instrument of the family keeps, as read from one.
SimFileList StoredProfiles(const std::string& strFamily)
{
    SimFileList vecFiles;
    std::string strFolder = std::string(ZOKT_TEST_DATA_DIR) + "/profiles/" + strFamily + "-3";
    for (const SFileEntry& entry : ListFolder(strFolder, "*.prf")) {
        std::vector<unsigned char> vecBytes;
        // A file that cannot be read is reported but still added with the bytes at hand; the test
        // checks separately that the list is not empty.
        EXPECT_TRUE(ReadFileBytes(JoinPath(strFolder, entry.strName), vecBytes));
        vecFiles.push_back({entry.strName, vecBytes});
    }
    return vecFiles;
}

// Everything of a profile that the instrument keeps.
std::vector<std::string> Held(const CProfile& profile)
{
    // Flattened into one list of texts, so that two states of a profile compare with a single ==
    // and a failure prints every field.
    std::vector<std::string> vec = {profile.m_strName, profile.m_strFileName,
                                    std::to_string(profile.m_bPowerOn)};
    vec.insert(vec.end(), profile.m_aValues.begin(), profile.m_aValues.end());
    vec.insert(vec.end(), profile.m_aSysValues.begin(), profile.m_aSysValues.end());
    return vec;
}

// Finds a profile by its file name, which stays valid across a read when pointers may not. The
// result still belongs to the type's list, and is null when no profile has that file.
const CProfile* FindByFile(const CProfileType& type, const std::string& strFileName)
{
    for (const std::unique_ptr<CProfile>& pProfile : type.m_listProfiles) {
        if (pProfile->m_strFileName == strFileName)
            return pProfile.get();
    }
    return nullptr;
}

class ProfileOnInstrumentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dlg.OnInitDialog());
        ASSERT_TRUE(ShowActive(&m_dlg));
    }

    // Clicks the button of an operation and waits for its end; the status box's text.
    std::string RunOperation(int nButton)
    {
        // The spy exists before the click because the operation may end within it. The count is
        // looked at before waiting, since wait reacts to further signals and would run into the
        // limit if the signal had already come.
        QSignalSpy spy(&m_dlg, &CZoktDlg::OperationEnded);
        QTest::mouseClick(m_dlg.GetDlgItem(nButton), Qt::LeftButton);
        if (spy.count() == 0 && !spy.wait(kEndWaitMs))
            return "(the operation did not end)";
        return m_dlg.GetDlgItemText(CZoktDlg::IDC_STATUS);
    }

    void ChooseType(const std::string& strName)
    {
        int nIndex = m_dlg.m_pInstrument->FindProfileTypeIndex(strName);
        ASSERT_GE(nIndex, 0);
        auto* pBox = static_cast<QComboBox*>(m_dlg.GetDlgItem(CZoktDlg::IDC_PROFILE_TYPE));
        pBox->setCurrentIndex(nIndex);
        // A combo box emits activated for a user's choice, not for setCurrentIndex, so the signal
        // is sent by hand.
        emit pBox->activated(nIndex);
    }

    // Changes the value of parameter-grid row nRow through its editor: the next choice of a
    // list, or a number typed.
    void EditRow(int nRow)
    {
        ClickCell(m_dlg.ParamGrid(), nRow, 1);
        // Down is pressed unless the last choice is current: with 2 choices and index 1, the test
        // 2 < 2 fails and Up is used. A list of two or more choices therefore always changes.
        if (CInPlaceList* pList = CInPlaceList::Current(); pList && pList->IsEditing()) {
            QTest::keyClick(pList,
                            pList->currentIndex() + 1 < pList->count() ? Qt::Key_Down : Qt::Key_Up);
            QTest::keyClick(pList, Qt::Key_Return);
        } else if (CInPlaceEdit* pEdit = CInPlaceEdit::Current(); pEdit && pEdit->IsEditing()) {
            // Selecting everything makes the 1 replace the old value instead of extending it.
            QTest::keyClick(pEdit, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(pEdit, "1");
            QTest::keyClick(pEdit, Qt::Key_Return);
        }
    }

    CWindowFixture m_fixture;
    CRealInstrumentDlg m_dlg;
};
} // namespace

// Uses one dialog for several families in turn, so each round has to leave no message boxes and no
// running simulator behind.
TEST_F(ProfileOnInstrumentTest, AProfileAddedAndEditedInTheWindowIsWrittenAndReadBack)
{
    // Kiv 67 reads its instrument profile only: what it is sent of the others is not read back.
    for (int nFamily = 0; nFamily < kFamilyCount - 1; ++nFamily) {
        const std::string strFamily = g_aszFamilyCodenames[nFamily];
        SCOPED_TRACE(strFamily);
        CSimHarness harness(ESimLink::Tcp);
        // The configuration with its profiles is complete before Start; the port is asked for
        // afterwards, when the simulator is listening.
        harness.Sim().Config() = SSimConfig::ForFamily(strFamily);
        harness.Sim().Config().vecProfiles = StoredProfiles(strFamily);
        ASSERT_FALSE(harness.Sim().Config().vecProfiles.empty());
        ASSERT_TRUE(harness.Start());
        m_dlg.m_tcpConnection.m_strAddress = "127.0.0.1";
        m_dlg.m_tcpConnection.m_nPort = harness.Port();
        ASSERT_TRUE(m_dlg.SelectInstrument(nFamily));
        m_dlg.m_pInstrument->SetConnectionType("TCP");
        m_dlg.Instrument(nFamily)->m_session.m_nAnswerLimitMs = 3000;

        ASSERT_EQ(RunOperation(CZoktDlg::IDC_READ), "Read successful.");
        ChooseType("User Defined");
        CProfileType& type = *m_dlg.GetCurrentProfileType();
        std::size_t nRead = type.m_listProfiles.size();
        ASSERT_LT(nRead, 8u);

        // Added through the dialog, edited in the grid, made the power-on profile. One family
        // takes a name of the full 25 letters, most beyond ASCII.
        const std::string strName = strFamily == "Norrim"
                                        ? "Gr\xF6\xDF"
                                          "e \xC4 \xD6 \xDC \xE9 \x80 \xDF \xF1 1234x"
                                        : "Bed 7";
        // Installed before the click, because the dialog is modal and the click does not return
        // until it has been closed.
        auto pDriver = CModalDialogDriver::When<CAddProfileDlg>([&](CAddProfileDlg* pDialog) {
            // insert replaces the selection, so no name already in the field remains.
            pDialog->NameEdit()->selectAll();
            pDialog->NameEdit()->insert(ToQString(strName));
            QTest::keyClick(pDialog->NameEdit(), Qt::Key_Return);
        });
        QTest::mouseClick(m_dlg.GetDlgItem(CZoktDlg::IDC_ADD_PROFILE), Qt::LeftButton);
        ASSERT_EQ(type.m_listProfiles.size(), nRead + 1);
        const CProfile* pAdded = type.m_listProfiles.back().get();
        // The name has passed through a QString and back, so this also checks that each letter
        // beyond ASCII is again its single byte.
        ASSERT_EQ(pAdded->m_strName, strName);
        // Copied, because the second read may replace the profile that pAdded points to.
        std::string strFile = pAdded->m_strFileName;
        // The closed dialog had taken the activation, which the grid's editors need again.
        ASSERT_TRUE(ShowActive(&m_dlg));
        std::vector<std::string> vecDefaults = Held(*pAdded);
        // A grid with fewer than four rows has just those edited.
        for (int nRow = 0; nRow < std::min(4, m_dlg.ParamGrid()->GetItemCount()); ++nRow)
            EditRow(nRow);
        QTest::mouseClick(m_dlg.GetDlgItem(CZoktDlg::IDC_POWER_ON), Qt::LeftButton);
        EXPECT_NE(Held(*pAdded), vecDefaults) << "the edits reached the new profile";

        ASSERT_EQ(RunOperation(CZoktDlg::IDC_WRITE), "Write successful.");
        bool bStored = false;
        for (const auto& file : harness.Sim().ProfileFiles())
            bStored = bStored || file.first == strFile;
        EXPECT_TRUE(bStored) << strFile;
        // The model as it was written: the conversions before a write have run on it.
        std::vector<std::string> vecWritten = Held(*pAdded);

        ASSERT_EQ(RunOperation(CZoktDlg::IDC_READ), "Read successful.");
        const CProfileType& readType =
            m_dlg.m_pInstrument->m_aProfileTypes[static_cast<std::size_t>(
                m_dlg.m_pInstrument->FindProfileTypeIndex("User Defined"))];
        const CProfile* pReadBack = FindByFile(readType, strFile);
        ASSERT_NE(pReadBack, nullptr) << strFile;
        // Compared with the state after the write, since the conversions before it may have
        // changed values the user did not touch.
        EXPECT_EQ(Held(*pReadBack), vecWritten);
        // The message is evaluated just when the check fails, so front is not called on an empty
        // list.
        EXPECT_TRUE(m_dlg.m_vecBoxes.empty()) << m_dlg.m_vecBoxes.front().strText;

        // Removed again through the window: from the instrument and from the profile box.
        ChooseType("User Defined");
        auto* pProfiles = static_cast<QComboBox*>(m_dlg.GetDlgItem(CZoktDlg::IDC_PROFILE));
        int nIndex = pProfiles->findText(ToQString(strName));
        ASSERT_GE(nIndex, 0);
        pProfiles->setCurrentIndex(nIndex);
        emit pProfiles->activated(nIndex);
        std::size_t nBefore = readType.m_listProfiles.size();
        EXPECT_EQ(RunOperation(CZoktDlg::IDC_REMOVE_PROFILE), "Remove successful.");
        std::vector<std::string> vecRemoved = harness.Sim().RemovedProfiles();
        // The file must be gone from the instrument itself; the status text and the box show the
        // window's side alone.
        EXPECT_NE(std::find(vecRemoved.begin(), vecRemoved.end(), strFile), vecRemoved.end())
            << strFile;
        EXPECT_EQ(readType.m_listProfiles.size(), nBefore - 1);
        EXPECT_EQ(pProfiles->findText(ToQString(strName)), -1);
        // Boxes recorded during the removal would otherwise fail the next family's check for an
        // empty list.
        m_dlg.m_vecBoxes.clear();
        harness.Stop();
    }
}
