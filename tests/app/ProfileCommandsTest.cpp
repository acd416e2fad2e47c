/*
 * Drives the profile commands of the dialog (add, rename, remove, power on, defaults, apply to
 * all) through simulated clicks and keys, then compares the widgets with the profile model behind
 * them. Commands that open the name dialog go through a driver that is armed before the click,
 * because its callback has to run while the dialog is open. Message boxes are read back from
 * m_vecBoxes, which piles up until a test clears it. The fixture supplies a dialog on the default
 * configuration, while tests that write their own configuration build a second dialog after
 * writing it. Expected values are mostly computed from the controls' own defaults and file
 * patterns, so they follow the type under test.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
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
#include "instrument/CustomProfileCount.h"
#include "instrument/InstrumentFamily.h"
#include "instrument/ProfileFileName.h"

namespace {
// Shared by the tests that call the add command on a full type. The wording must match the box
// exactly, full stop included.
const char kNoMoreProfiles[] = "No more profiles are allowed for this profile type.";
// How long a dialog may take to get the focus once it is shown (a loaded machine is slow).
const int kFocusWaitMs = 10000;

// Tells the types that hold one profile named after the type itself, so that adding opens no name
// dialog. The comparison is exact and case counts. "User Defined" is not in the list and therefore
// yields false.
bool IsFixedNameType(const std::string& strType)
{
    for (const char* psz :
         {"Adult", "Neonatal", "Custom", "Instrument", "Pediatric", "VitalSignsCheck", "CCHD"}) {
        if (strType == psz)
            return true;
    }
    return false;
}

// Callers pass a profile name in some places and a type name in others. Both work because the
// three excluded types give their single profile the type's own name. A profile for which this is
// false keeps the default in its first value instead of its name, takes no power-on flag and is
// passed over by apply to all.
bool HasLabel(const std::string& strProfile)
{
    return strProfile != "Instrument" && strProfile != "CCHD" && strProfile != "VitalSignsCheck";
}

// The cast is unchecked, so nId must belong to a combo box; another control's id would give a
// pointer of the wrong type. The same holds for the two helpers below with their own widget types.
QComboBox* Box(const CZoktDlg& dlg, int nId)
{
    return static_cast<QComboBox*>(dlg.GetDlgItem(nId));
}

QPushButton* Button(const CZoktDlg& dlg, int nId)
{
    return static_cast<QPushButton*>(dlg.GetDlgItem(nId));
}

QCheckBox* PowerOnBox(const CZoktDlg& dlg)
{
    return static_cast<QCheckBox*>(dlg.GetDlgItem(CZoktDlg::IDC_POWER_ON));
}

std::vector<std::string> Items(const QComboBox* pBox)
{
    std::vector<std::string> vecItems;
    for (int i = 0; i < pBox->count(); ++i)
        vecItems.push_back(FromQString(pBox->itemText(i)));
    return vecItems;
}

// Chooses an entry of a box as a user does: the box's selection, then its activation.
void Choose(CZoktDlg& dlg, int nId, int nIndex)
{
    QComboBox* pBox = Box(dlg, nId);
    // A failed assertion returns from this helper alone. The calling test goes on with the old
    // selection, so later failures may only be the result of this one.
    ASSERT_LT(nIndex, pBox->count());
    pBox->setCurrentIndex(nIndex);
    // QComboBox emits activated for user interaction, not for setCurrentIndex, so without this
    // line the box would change while a handler of the activation never ran. It is emitted even
    // when nIndex was already current.
    emit pBox->activated(nIndex);
}

// The click passes through Qt's event handling, so a disabled button does not run its command.
// Tests that want the command's own refusal on a full type call the handler directly instead.
void Click(CZoktDlg& dlg, int nId)
{
    QTest::mouseClick(dlg.GetDlgItem(nId), Qt::LeftButton);
}

// What one opening of the Add Profile dialog showed and how it ended.
struct SOpening
{
    // Stays false when the command ran without a name dialog, as it does for the fixed-name types
    // and for a full type.
    bool bOpened = false;
    std::string strCaption;
    std::string strProposed;
    // True when the field had the focus and its whole text was selected, so that the first key
    // typed replaces the proposal.
    bool bAllSelected = false;
    // True when Enter ended the dialog. It is false both for a refused name and for a dialog that
    // did not open, so a test of a refusal should look at bOpened as well.
    bool bClosed = false;
};

// Runs fnClick, which opens the Add Profile dialog (or does not); when it opens, strTyped
// replaces the proposal and Enter runs OK. A dialog that stays open is cancelled.
SOpening TypeIntoDialog(const std::function<void()>& fnClick, const std::string& strTyped)
{
    SOpening opening;
    // The driver is armed before fnClick and kept in a local until the function ends. The callback
    // writes into opening by reference, so it must not outlive this call.
    auto pDriver = CModalDialogDriver::When<CAddProfileDlg>(
        [&](CAddProfileDlg* pDialog) {
            opening.bOpened = true;
            opening.strCaption = FromQString(pDialog->windowTitle());
            QLineEdit* pEdit = pDialog->NameEdit();
            opening.strProposed = FromQString(pEdit->text());
            // The field gets the focus with the dialog's activation, which the driver waits
            // for before it acts.
            bool bFocused = QTest::qWaitFor([pEdit] { return pEdit->hasFocus(); }, kFocusWaitMs);
            // A field without the focus counts as not selected, so a dialog that is activated too
            // late gives false here rather than a chance pass.
            opening.bAllSelected = bFocused && pEdit->selectedText() == pEdit->text();
            // Selects the text whatever the check above found, so that the typed name replaces the
            // proposal even when the dialog had not selected it. The recorded result is not
            // affected, since it was taken before.
            pEdit->selectAll();
            // With nothing to type, no key would overwrite the selected proposal and Enter would
            // accept it. Delete empties the field, which is how the empty-name case is reached.
            if (strTyped.empty())
                QTest::keyClick(pEdit, Qt::Key_Delete);
            // The name arrives as one key event per character, so the field's length limit acts as
            // it does for a user: of 26 letters typed, the first 25 stay.
            for (QChar ch : ToQString(strTyped)) {
                // A letter beyond ASCII comes as the text of a key without a key code.
                if (ch.unicode() < 0x80)
                    QTest::keyClick(pEdit, static_cast<char>(ch.unicode()));
                else
                    QTest::sendKeyEvent(QTest::Click, pEdit, Qt::Key_unknown, QString(ch),
                                        Qt::NoModifier);
            }
            QTest::keyClick(pEdit, Qt::Key_Return);
            // Read straight after Return, while still inside the callback: an accepted name has
            // hidden the dialog by now, and a refused one leaves it visible.
            opening.bClosed = !pDialog->isVisible();
        },
        10000);
    // If no dialog appears, the callback does not run and opening goes back with its initial
    // values, which callers read as "not opened".
    fnClick();
    return opening;
}

// The name has an effect only when the dialog opens. On a type such as "Adult" the profile is
// still added, but it is called "Adult" whatever strName says.
SOpening AddNamed(CZoktDlg& dlg, const std::string& strName)
{
    return TypeIntoDialog([&] { Click(dlg, CZoktDlg::IDC_ADD_PROFILE); }, strName);
}

// Keeps the order of the list, which is also the order of a profile's values, so the result can be
// compared with m_aValues or m_aSysValues as a whole.
std::vector<std::string> Defaults(const std::vector<std::unique_ptr<CParamControl>>& list)
{
    std::vector<std::string> vec;
    for (const std::unique_ptr<CParamControl>& pControl : list)
        vec.push_back(pControl->m_strDefault);
    return vec;
}

// Gives the keys a profile with number n should have, in control order. A pattern "Ward%d.prf"
// with n = 8 becomes "Ward8.prf". Each control fills its own pattern, so controls of one profile
// may point to different files.
std::vector<std::string> Keys(const std::vector<std::unique_ptr<CParamControl>>& list, int n)
{
    std::vector<std::string> vec;
    for (const std::unique_ptr<CParamControl>& pControl : list)
        vec.push_back(FillFilePattern(pControl->m_strFilePattern, n));
    return vec;
}

// A value other than the control's default that the control can hold.
std::string OtherValue(const CParamControl& control)
{
    // Takes the first choice that differs from the default: choices 1, 5, 10 with default 5 give
    // "1". Without such a choice the fallback is "1", or "2" when the default is already "1", so
    // the result differs from the default in each case.
    for (const std::string& strChoice : control.m_listChoices) {
        if (strChoice != control.m_strDefault)
            return strChoice;
    }
    return control.m_strDefault == "1" ? "2" : "1";
}

// Gives each test a fresh, initialised and active dialog. Tests of one run still share global
// state, such as the counter behind the proposed names, so they must not expect it to start at a
// fixed number.
class ProfileCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here makes googletest skip the test body, so no test runs on a dialog
        // that was not set up. The window is then made active because the tests depend on keyboard
        // focus.
        ASSERT_TRUE(m_dlg.OnInitDialog());
        ASSERT_TRUE(ShowActive(&m_dlg));
    }

    // Makes a family current and chooses its type named strType.
    CProfileType& ShowType(int nFamily, const std::string& strType)
    {
        // These are EXPECT and not ASSERT because a fatal assertion returns without a value, which
        // a function returning a reference cannot do.
        EXPECT_TRUE(m_dlg.SelectInstrument(nFamily));
        int nIndex = m_dlg.m_pInstrument->FindProfileTypeIndex(strType);
        EXPECT_GE(nIndex, 0) << strType;
        // The index in the instrument's type array is used as the entry's index in the type box,
        // so the two must keep the same order.
        Choose(m_dlg, CZoktDlg::IDC_PROFILE_TYPE, nIndex);
        return m_dlg.m_pInstrument->m_aProfileTypes[static_cast<std::size_t>(nIndex)];
    }

    // Chooses every type of every family in turn, as the type box offers them, and runs fn on
    // it with a text that names it.
    void ForEachType(const std::function<void(CProfileType&, const std::string&)>& fn)
    {
        for (int nFamily = 0; nFamily < kFamilyCount; ++nFamily) {
            // Makes the family current before its types are read. The reference taken next is to
            // the dialog's current instrument, so it has to be fetched again for each family.
            ASSERT_TRUE(m_dlg.SelectInstrument(nFamily));
            CInstrument& instrument = *m_dlg.m_pInstrument;
            for (int nType = 0; nType < instrument.m_nProfileTypes; ++nType) {
                Choose(m_dlg, CZoktDlg::IDC_PROFILE_TYPE, nType);
                CProfileType& type = instrument.m_aProfileTypes[static_cast<std::size_t>(nType)];
                // A fatal assertion inside fn ends that one call, and the loop goes on with the
                // next type. The text, such as the family name followed by "/User Defined", is
                // what tells the failures apart in the output.
                fn(type, instrument.m_strFamily + "/" + type.m_strName);
            }
        }
    }

    // Members are built in order of declaration and destroyed in reverse, so the fixture exists
    // before the dialog and outlives it. Swapping the two would change that.
    CWindowFixture m_fixture;
    // Already initialised in SetUp, so a configuration written later by a test does not reach it.
    // Such a test needs a dialog of its own.
    CRealInstrumentDlg m_dlg;
};
} // namespace

// Covers both ways of adding: the fixed-name types get their profile at once, and the others go
// through the name dialog. In both cases the new profile must be complete in the model, in the
// boxes and in the file map.
TEST_F(ProfileCommandsTest, AddOnEveryTypeOfEveryFamilyBuildsADefaultProfileAndSelectsIt)
{
    ForEachType([this](CProfileType& type, const std::string& strWhere) {
        const CInstrument& instrument = *m_dlg.m_pInstrument;
        ASSERT_TRUE(type.m_listProfiles.empty()) << strWhere;
        ASSERT_TRUE(Button(m_dlg, CZoktDlg::IDC_ADD_PROFILE)->isEnabled()) << strWhere;

        bool bFixed = IsFixedNameType(type.m_strName);
        // The typed name is "Ward User" for "User Defined". For a fixed type the text is passed
        // too but goes unused, since no dialog takes it.
        SOpening opening = AddNamed(m_dlg, "Ward " + type.m_strName.substr(0, 4));
        EXPECT_EQ(opening.bOpened, !bFixed) << strWhere;
        std::string strName = bFixed ? type.m_strName : "Ward " + type.m_strName.substr(0, 4);
        ASSERT_EQ(type.m_nProfiles, 1) << strWhere;
        ASSERT_EQ(type.m_listProfiles.size(), 1u) << strWhere;
        const CProfile& profile = *type.m_listProfiles[0];
        EXPECT_EQ(profile.m_strName, strName) << strWhere;
        // Two types do not name their files after themselves: "User Defined" gives Custom1.prf and
        // "VitalSignsCheck" gives SpotCheck1.prf. The rest follow the type name, so "Adult" gives
        // Adult1.prf.
        std::string strFile = type.m_strName == "User Defined"      ? "Custom1.prf"
                              : type.m_strName == "VitalSignsCheck" ? "SpotCheck1.prf"
                                                                    : type.m_strName + "1.prf";
        EXPECT_EQ(profile.m_strFileName, strFile) << strWhere;
        EXPECT_EQ(type.m_mapFileToProfile[strFile], &profile) << strWhere;

        // Every value is its control's default, but the profile label carries the name;
        // every key is the control's own file, the remote ones included.
        std::vector<std::string> vecValues = Defaults(type.m_pControls);
        // The first control is the profile label. An "Adult" profile holds "Adult" there, while
        // the Instrument, CCHD and VitalSignsCheck profiles keep the control's default.
        if (HasLabel(strName))
            vecValues[0] = strName;
        EXPECT_EQ(profile.m_aValues, vecValues) << strWhere;
        EXPECT_EQ(profile.m_aKeys, Keys(type.m_pControls, 1)) << strWhere;
        EXPECT_EQ(profile.m_aSysValues, Defaults(type.m_pSysVars)) << strWhere;
        EXPECT_EQ(profile.m_aSysKeys, Keys(type.m_pSysVars, 1)) << strWhere;
        EXPECT_EQ(profile.m_bPowerOn, 0) << strWhere;

        EXPECT_EQ(Items(Box(m_dlg, CZoktDlg::IDC_PROFILE)), std::vector<std::string>{strName});
        EXPECT_EQ(Box(m_dlg, CZoktDlg::IDC_PROFILE)->currentIndex(), 0) << strWhere;
        EXPECT_EQ(type.m_nCurProfile, 0) << strWhere;
        // The global follows the type at index 1 of the current instrument, not the type being
        // added to. It must still be 0 after the add on the type at index 0, and start again from
        // 0 when the next family is selected.
        EXPECT_EQ(g_nCustomProfileCount, instrument.m_aProfileTypes[1].m_nProfiles);
        EXPECT_TRUE(Button(m_dlg, CZoktDlg::IDC_WRITE)->isEnabled()) << strWhere;
        EXPECT_TRUE(m_dlg.ParamGrid()->isEnabled()) << strWhere;
        EXPECT_TRUE(m_dlg.m_vecBoxes.empty()) << strWhere;

        // A type of one profile takes no second one, whoever asks.
        if (bFixed) {
            EXPECT_FALSE(Button(m_dlg, CZoktDlg::IDC_ADD_PROFILE)->isEnabled()) << strWhere;
            // The button is disabled by now, so a click would do nothing. Calling the handler
            // directly reaches the command's own limit check, which has to refuse without the
            // button's help.
            m_dlg.OnAddProfile();
            ASSERT_EQ(m_dlg.m_vecBoxes.size(), 1u) << strWhere;
            EXPECT_EQ(m_dlg.m_vecBoxes[0].strText, kNoMoreProfiles);
            EXPECT_EQ(m_dlg.m_vecBoxes[0].eIcon, MB_ICON_NONE);
            EXPECT_EQ(type.m_nProfiles, 1) << strWhere;
            // The next type begins with a check that no box was shown, so the expected refusal
            // must be taken out of the list here.
            m_dlg.m_vecBoxes.clear();
        }
    });
}

// The eight profiles get the files Custom1.prf to Custom8.prf in order of adding, and each new one
// becomes the selected entry. The ninth has to be refused before the name dialog opens.
TEST_F(ProfileCommandsTest, UserDefinedTakesEightProfilesNumberedInTurn)
{
    CProfileType& type = ShowType(1, "User Defined");
    for (int n = 1; n <= 8; ++n) {
        SOpening opening = AddNamed(m_dlg, "Bed " + std::to_string(n));
        ASSERT_TRUE(opening.bOpened && opening.bClosed) << n;
        const CProfile& profile = *type.m_listProfiles.back();
        EXPECT_EQ(profile.m_strFileName, "Custom" + std::to_string(n) + ".prf");
        // Norrim keeps its Prismo settings in the remote file of the same number.
        EXPECT_EQ(profile.m_aKeys, Keys(type.m_pControls, n));
        EXPECT_EQ(Box(m_dlg, CZoktDlg::IDC_PROFILE)->currentIndex(), n - 1);
        EXPECT_EQ(g_nCustomProfileCount, n);
    }
    EXPECT_FALSE(Button(m_dlg, CZoktDlg::IDC_ADD_PROFILE)->isEnabled());
    // A driver is armed although no dialog is expected. Should one open after all, it is recorded
    // and ended, and the next check fails instead of the test waiting in a modal dialog.
    SOpening refused = TypeIntoDialog([this] { m_dlg.OnAddProfile(); }, "Bed 9");
    EXPECT_FALSE(refused.bOpened);
    ASSERT_EQ(m_dlg.m_vecBoxes.size(), 1u);
    EXPECT_EQ(m_dlg.m_vecBoxes[0].strText, kNoMoreProfiles);
    EXPECT_EQ(type.m_nProfiles, 8);
}

TEST_F(ProfileCommandsTest, TheNewProfileIsSelectedByItsPlaceSoEditsReachIt)
{
    CProfileType& type = ShowType(0, "User Defined");
    for (const char* pszName : {"First", "Alpha2", "Alpha"})
        ASSERT_TRUE(AddNamed(m_dlg, pszName).bClosed) << pszName;
    // A search by the beginning of the name would have stopped at "Alpha2".
    EXPECT_EQ(Box(m_dlg, CZoktDlg::IDC_PROFILE)->currentIndex(), 2);
    EXPECT_EQ(type.m_nCurProfile, 2);

    // An edit in the grid goes into the new profile, and no other.
    ASSERT_TRUE(ShowActive(&m_dlg));
    ClickCell(m_dlg.ParamGrid(), 0, 1);
    CInPlaceList* pList = CInPlaceList::Current();
    // The click may have opened no in-place list, in which case the pointer is null and the keys
    // below would have no target.
    ASSERT_TRUE(pList && pList->IsEditing());
    // Down moves to another choice and Return commits it. The test needs just some change of
    // value, so it does not say which choice is taken.
    QTest::keyClick(pList, Qt::Key_Down);
    QTest::keyClick(pList, Qt::Key_Return);
    std::vector<std::string> vecDefaults = Defaults(type.m_pControls);
    // The first value is the profile's name and differs between the three profiles. Leaving it out
    // makes the rest comparable with the plain defaults.
    auto valuesBesideTheLabel = [](const CProfile& profile) {
        return std::vector<std::string>(profile.m_aValues.begin() + 1, profile.m_aValues.end());
    };
    std::vector<std::string> vecUnchanged(vecDefaults.begin() + 1, vecDefaults.end());
    EXPECT_NE(valuesBesideTheLabel(*type.m_listProfiles[2]), vecUnchanged);
    EXPECT_EQ(valuesBesideTheLabel(*type.m_listProfiles[1]), vecUnchanged);
    EXPECT_EQ(valuesBesideTheLabel(*type.m_listProfiles[0]), vecUnchanged);
}

TEST_F(ProfileCommandsTest, ProposedNamesCountEveryOpeningAlsoACancelledOne)
{
    CProfileType& type = ShowType(2, "User Defined");
    // The counter lives for the whole run: earlier tests may have taken numbers.
    SOpening first;
    // TypeIntoDialog ends with Enter, so an opening that is to be cancelled with Esc needs its own
    // driver.
    auto pDriver = CModalDialogDriver::When<CAddProfileDlg>([&](CAddProfileDlg* pDialog) {
        first.strCaption = FromQString(pDialog->windowTitle());
        first.strProposed = FromQString(pDialog->NameEdit()->text());
        QTest::keyClicks(pDialog->NameEdit(), "Typed and dropped");
        QTest::keyClick(pDialog->NameEdit(), Qt::Key_Escape);
        first.bClosed = !pDialog->isVisible();
    });
    Click(m_dlg, CZoktDlg::IDC_ADD_PROFILE);
    EXPECT_TRUE(first.bClosed) << "Esc cancels";
    EXPECT_EQ(first.strCaption, "Add Profile");
    // rfind with position 0 tests the beginning of the string. The number after the four letters
    // is the base for the rest of the test: if this opening proposes "Name7", the next must
    // propose "Name8" and the last one "Name9".
    ASSERT_EQ(first.strProposed.rfind("Name", 0), 0u) << first.strProposed;
    int nFirst = std::stoi(first.strProposed.substr(4));
    EXPECT_TRUE(type.m_listProfiles.empty());
    EXPECT_TRUE(m_dlg.m_vecBoxes.empty());

    // The next opening proposes the next number; Enter takes it as it stands.
    SOpening second;
    pDriver = CModalDialogDriver::When<CAddProfileDlg>([&](CAddProfileDlg* pDialog) {
        second.strProposed = FromQString(pDialog->NameEdit()->text());
        second.bAllSelected = pDialog->NameEdit()->selectedText() == pDialog->NameEdit()->text();
        // Enter is pressed without typing anything, so the proposal itself becomes the profile's
        // name.
        QTest::keyClick(pDialog->NameEdit(), Qt::Key_Return);
    });
    Click(m_dlg, CZoktDlg::IDC_ADD_PROFILE);
    EXPECT_EQ(second.strProposed, "Name" + std::to_string(nFirst + 1));
    EXPECT_TRUE(second.bAllSelected);
    ASSERT_EQ(type.m_listProfiles.size(), 1u);
    EXPECT_EQ(type.m_listProfiles[0]->m_strName, second.strProposed);

    // Renaming does not count.
    pDriver = CModalDialogDriver::When<CAddProfileDlg>(
        [](CAddProfileDlg* pDialog) { QTest::keyClick(pDialog->NameEdit(), Qt::Key_Escape); });
    // This opening lies between the second and third add. If a rename used up a number, the third
    // proposal would be nFirst + 3 instead of nFirst + 2.
    Click(m_dlg, CZoktDlg::IDC_RENAME);
    SOpening third = AddNamed(m_dlg, "Bed 2");
    EXPECT_EQ(third.strProposed, "Name" + std::to_string(nFirst + 2));
}

TEST_F(ProfileCommandsTest, NameValidationRefusesInOrderWithThePlainBoxes)
{
    // The texts are compared letter for letter, including the double blanks between sentences and
    // the two blanks that end the next one.
    const std::string strEmpty = "Name field is empty.  Please enter a valid name.";
    const std::string strChars =
        "Please enter a valid name. ( cannot contain characters /, \\, *, :,and | )  ";
    const std::string strComma = "Please enter a valid name. ( cannot contain a comma )";
    const std::string strInUse = "Profile name already in use.  Please enter another name.";
    const std::string strReserved = "Adult, Neonatal, Neo, Pediatric, Pdt, Instrument, CCHD, "
                                    "SpotCheck and Custom are not valid names for this profile "
                                    "type.";
    // 25 characters, most of them outside ASCII (Windows-1252 text).
    const char* const kszWide25 = "Gr\xF6\xDF"
                                  "e \xC4 \xD6 \xDC \xE9 \x80 \xDF \xF1 1234x";
    struct Case
    {
        std::string strTyped;
        std::string strBox;  // "" when the name is accepted
        std::string strKept; // the name added, when accepted
    };
    // The cases run in order on one profile type, and accepted names stay in its list, so a later
    // row must not reuse one. Two comparisons differ: names in use are matched with case, so
    // "custom1" passes beside "Custom1", while reserved names are matched whole and without case,
    // so "ADULT" is refused but "Adult2" is not.
    const Case kCases[] = {
        {"", strEmpty, ""},
        {"a/b", strChars, ""},
        {"a\\b", strChars, ""},
        {"a:b", strChars, ""},
        {"a*b", strChars, ""},
        {"a|b", strChars, ""},
        {"a,b", strComma, ""},
        {"a,b|c", strChars, ""}, // the reserved characters are checked first
        {"Custom1", strInUse, ""},
        {"neo", strInUse, ""}, // a name in use is refused before the reserved names
        {"ADULT", strReserved, ""},
        {"Neo", strReserved, ""},
        {"spotcheck", strReserved, ""},
        {"Pdt", strReserved, ""},
        {"neonatal", strReserved, ""},
        {"Pediatric", strReserved, ""},
        {"instrument", strReserved, ""},
        {"cchd", strReserved, ""},
        {"custom", strReserved, ""},
        {"Adult2", "", "Adult2"},
        {"custom1", "", "custom1"}, // names are compared with case
        {"ABCDEFGHIJKLMNOPQRSTUVWXY", "", "ABCDEFGHIJKLMNOPQRSTUVWXY"},
        {"abcdefghijklmnopqrstuvwxyz", "", "abcdefghijklmnopqrstuvwxy"}, // the 26th is not typed
        // Letters beyond ASCII count one each, as the instrument's 8-bit text holds them.
        {kszWide25 + std::string("y"), "", kszWide25},
    };
    CProfileType& type = ShowType(0, "User Defined");
    // Profiles read from an instrument may carry names the dialog would not give.
    AddDefaultProfile(type, "Custom1");
    AddDefaultProfile(type, "neo");
    m_dlg.RefreshProfiles();
    for (const Case& c : kCases) {
        // Taken anew for each case because accepted names make the list grow. A refusal must leave
        // the size as it is, and an acceptance must add exactly one.
        std::size_t nBefore = type.m_listProfiles.size();
        m_dlg.m_vecBoxes.clear();
        SOpening opening = AddNamed(m_dlg, c.strTyped);
        ASSERT_TRUE(opening.bOpened) << c.strTyped;
        if (c.strBox.empty()) {
            EXPECT_TRUE(m_dlg.m_vecBoxes.empty()) << c.strTyped;
            EXPECT_TRUE(opening.bClosed) << c.strTyped;
            ASSERT_EQ(type.m_listProfiles.size(), nBefore + 1) << c.strTyped;
            EXPECT_EQ(type.m_listProfiles.back()->m_strName, c.strKept);
            EXPECT_EQ(Box(m_dlg, CZoktDlg::IDC_PROFILE)->currentText(), ToQString(c.strKept));
        } else {
            ASSERT_EQ(m_dlg.m_vecBoxes.size(), 1u) << c.strTyped;
            EXPECT_EQ(m_dlg.m_vecBoxes[0].strText, c.strBox) << c.strTyped;
            EXPECT_EQ(m_dlg.m_vecBoxes[0].strCaption, "ZOKT");
            EXPECT_EQ(m_dlg.m_vecBoxes[0].eIcon, MB_ICON_NONE);
            EXPECT_FALSE(opening.bClosed) << "a refused name keeps the dialog open: " << c.strTyped;
            EXPECT_EQ(type.m_listProfiles.size(), nBefore) << c.strTyped;
        }
        // A full type disables the add button, and a further case would fail for want of a dialog.
        // The table stays below that: two profiles added beforehand and five accepted names make
        // 7, so a new accepted row brings it to the limit.
        if (type.m_listProfiles.size() == 8)
            break;
    }
}

TEST_F(ProfileCommandsTest, TheDialogIsTheTemplatesAndTheNameFieldStopsAtTwentyFive)
{
    ShowType(0, "User Defined");
    // A fatal assertion in this callback returns before the click on Cancel at its end. The checks
    // on the driver after the command also demand that the callback ran and that the dialog was
    // not left open.
    auto pDriver = CModalDialogDriver::When<CAddProfileDlg>([](CAddProfileDlg* pDialog) {
        EXPECT_EQ(pDialog->windowTitle(), QStringLiteral("Add Profile"));
        auto* pLabel = qobject_cast<QLabel*>(pDialog->GetDlgItem(CAddProfileDlg::IDC_NAME_LABEL));
        ASSERT_NE(pLabel, nullptr);
        EXPECT_EQ(pLabel->text(), QStringLiteral("Profile Name"));
        EXPECT_EQ(pDialog->GetDlgItem(CAddProfileDlg::IDC_NAME), pDialog->NameEdit());
        auto* pOk = qobject_cast<QPushButton*>(pDialog->GetDlgItem(CTemplateDialog::IDOK));
        auto* pCancel = qobject_cast<QPushButton*>(pDialog->GetDlgItem(CTemplateDialog::IDCANCEL));
        ASSERT_TRUE(pOk && pCancel);
        EXPECT_EQ(pOk->text(), QStringLiteral("OK"));
        EXPECT_EQ(pCancel->text(), QStringLiteral("Cancel"));
        // Neither button is the default one, yet Return in the name field runs OK in the other
        // tests. The dialog therefore must not depend on a default button for that key.
        EXPECT_FALSE(pOk->isDefault());
        EXPECT_FALSE(pCancel->isDefault());
        EXPECT_EQ(pDialog->NameEdit()->maxLength(), 25);
        QLineEdit* pEdit = pDialog->NameEdit();
        EXPECT_TRUE(QTest::qWaitFor([pEdit] { return pEdit->hasFocus(); }, kFocusWaitMs));
        // The template's rectangles, in dialog units.
        CDialogUnits units(CDialogUnits::DialogFont());
        // Sizes go through the dialog font's units, so the expected pixels follow the font in use.
        // The rectangles below are left, top, width and height: OK starts at 22 and is 50 wide, so
        // it ends at 72, four units before Cancel at 76.
        EXPECT_EQ(pDialog->size(), QSize(units.X(149), units.Y(82)));
        EXPECT_EQ(pLabel->geometry(), units.ToPixels(7, 16, 41, 12));
        EXPECT_EQ(pDialog->NameEdit()->geometry(), units.ToPixels(57, 14, 70, 12));
        EXPECT_EQ(pOk->geometry(), units.ToPixels(22, 53, 50, 14));
        EXPECT_EQ(pCancel->geometry(), units.ToPixels(76, 53, 50, 14));
        QTest::mouseClick(pCancel, Qt::LeftButton);
    });
    Click(m_dlg, CZoktDlg::IDC_ADD_PROFILE);
    EXPECT_TRUE(pDriver->Ran());
    EXPECT_FALSE(pDriver->LeftOpen());
}

TEST_F(ProfileCommandsTest, RenameOnEveryFamilyKeepsTheFileAndSelectsTheProfile)
{
    for (int nFamily = 0; nFamily < kFamilyCount; ++nFamily) {
        CProfileType& type = ShowType(nFamily, "User Defined");
        for (const char* pszName : {"Bed 1", "Bed 2", "Bed 3"})
            ASSERT_TRUE(AddNamed(m_dlg, pszName).bClosed);
        // The middle profile is chosen so that a rename which hit the first or the last entry, or
        // moved the entry, would show in the checks below.
        Choose(m_dlg, CZoktDlg::IDC_PROFILE, 1);
        ASSERT_TRUE(Button(m_dlg, CZoktDlg::IDC_RENAME)->isEnabled());
        // The list still holds the refusal from the previous family, and the check below expects
        // exactly one box.
        m_dlg.m_vecBoxes.clear();

        // Its own unchanged name is in use: the list holds the profile being edited.
        SOpening same = TypeIntoDialog([this] { Click(m_dlg, CZoktDlg::IDC_RENAME); }, "Bed 2");
        EXPECT_EQ(same.strCaption, "Edit Profile");
        EXPECT_EQ(same.strProposed, "Bed 2");
        EXPECT_TRUE(same.bAllSelected);
        EXPECT_FALSE(same.bClosed);
        ASSERT_EQ(m_dlg.m_vecBoxes.size(), 1u);
        EXPECT_EQ(m_dlg.m_vecBoxes[0].strText,
                  "Profile name already in use.  Please enter another name.");

        SOpening renamed =
            TypeIntoDialog([this] { Click(m_dlg, CZoktDlg::IDC_RENAME); }, "Corridor");
        EXPECT_TRUE(renamed.bClosed);
        // The rename must change the name alone. The profile keeps its place in the list and its
        // file, so the second one is still Custom2.prf.
        const CProfile& profile = *type.m_listProfiles[1];
        EXPECT_EQ(profile.m_strName, "Corridor");
        EXPECT_EQ(profile.m_strFileName, "Custom2.prf");
        EXPECT_EQ(Items(Box(m_dlg, CZoktDlg::IDC_PROFILE)),
                  (std::vector<std::string>{"Bed 1", "Corridor", "Bed 3"}));
        EXPECT_EQ(Box(m_dlg, CZoktDlg::IDC_PROFILE)->currentIndex(), 1);

        // Cancel leaves the name.
        SOpening cancelled;
        auto pDriver = CModalDialogDriver::When<CAddProfileDlg>([&](CAddProfileDlg* pDialog) {
            QTest::keyClicks(pDialog->NameEdit(), "Elsewhere");
            QTest::mouseClick(pDialog->GetDlgItem(CTemplateDialog::IDCANCEL), Qt::LeftButton);
        });
        // The typed text replaces the selected name in the field but is dropped by Cancel, so the
        // profile must still be called "Corridor".
        Click(m_dlg, CZoktDlg::IDC_RENAME);
        EXPECT_EQ(profile.m_strName, "Corridor");
    }
    // The types with a name of their own are not renamed.
    ShowType(0, "Adult");
    // The empty name is not used, as no dialog opens, but the profile is added. The rename button
    // is then disabled because of the type and not because there is no profile to rename.
    ASSERT_FALSE(AddNamed(m_dlg, "").bOpened);
    EXPECT_FALSE(Button(m_dlg, CZoktDlg::IDC_RENAME)->isEnabled());
}

TEST_F(ProfileCommandsTest, AnAddWithNoFreeFileNameAddsNothing)
{
    // A type of the configuration's own naming may always add, up to the file names it has.
    m_fixture.WriteConfig(
        "Version 3\n"
        "Tavik,Ward=Ward%d.prf,PWR,Label,TypeSTRING,STRING,Custom,INFOTYPE_INST_PROFILE_LABEL,"
        "C0100100,SKARN_KEY_SYS,10106000\n"
        "Tavik,Ward=Ward%d.prf,PWR,Volume,TypeUINT8,ENUM,5,3,1=1,5=5,10=10,INFOTYPE_VOLUME,"
        "C0100200,SKARN_KEY_SYS,10106000\n");
    // The fixture's dialog was initialised before the configuration was written, so the new types
    // are visible only in a dialog created now.
    CRealInstrumentDlg dlg;
    ASSERT_TRUE(dlg.OnInitDialog());
    CProfileType& type = dlg.m_pInstrument->m_aProfileTypes[0];
    ASSERT_EQ(type.m_strName, "Ward");
    for (int n = 1; n <= 8; ++n)
        ASSERT_TRUE(AddNamed(dlg, "Bed " + std::to_string(n)).bClosed) << n;
    EXPECT_EQ(type.m_listProfiles.back()->m_strFileName, "Ward8.prf");
    // Unlike "User Defined", this type leaves the button enabled with eight profiles. The limit
    // comes from the file names, which run out after Ward8.prf.
    ASSERT_TRUE(Button(dlg, CZoktDlg::IDC_ADD_PROFILE)->isEnabled());

    // The name itself is valid, so the dialog closes as for a success. The failure comes
    // afterwards, when a file name is to be assigned, and at that point nothing may have been
    // added to the list, the box or the file map.
    SOpening ninth = AddNamed(dlg, "Bed 9");
    EXPECT_TRUE(ninth.bClosed);
    ASSERT_EQ(dlg.m_vecBoxes.size(), 1u);
    EXPECT_EQ(dlg.m_vecBoxes[0].strText, "Can't assign system name to profile.");
    EXPECT_EQ(type.m_nProfiles, 8);
    EXPECT_EQ(type.m_listProfiles.size(), 8u);
    EXPECT_EQ(Box(dlg, CZoktDlg::IDC_PROFILE)->count(), 8);
    EXPECT_EQ(Box(dlg, CZoktDlg::IDC_PROFILE)->currentIndex(), 7);
    EXPECT_EQ(type.m_nCurProfile, 7);
    EXPECT_EQ(type.m_mapFileToProfile.size(), 8u);
}

TEST_F(ProfileCommandsTest, ARemovedProfilesNumbersAreTakenByTheNextAdd)
{
    CProfileType& type = ShowType(1, "User Defined");
    for (const char* pszName : {"Bed 1", "Bed 2", "Bed 3"})
        ASSERT_TRUE(AddNamed(m_dlg, pszName).bClosed);
    Choose(m_dlg, CZoktDlg::IDC_PROFILE, 1);
    // The second of three profiles goes. "Bed 3" moves up to index 1 and changes its file from
    // Custom3.prf to Custom2.prf, so the numbers stay without a gap and the next add gets
    // Custom3.prf again.
    m_dlg.RemoveProfileLocally();
    ASSERT_EQ(type.m_listProfiles.size(), 2u);
    EXPECT_EQ(type.m_listProfiles[1]->m_strFileName, "Custom2.prf");
    EXPECT_EQ(Box(m_dlg, CZoktDlg::IDC_PROFILE)->currentIndex(), 0);

    ASSERT_TRUE(AddNamed(m_dlg, "Bed 4").bClosed);
    const CProfile& added = *type.m_listProfiles.back();
    EXPECT_EQ(added.m_strFileName, "Custom3.prf");
    EXPECT_EQ(added.m_aKeys, Keys(type.m_pControls, 3));
    // Three entries for three profiles: the renumbering must not leave an old file name behind in
    // the map.
    EXPECT_EQ(type.m_mapFileToProfile.size(), 3u);
    EXPECT_EQ(Box(m_dlg, CZoktDlg::IDC_PROFILE)->currentIndex(), 2);
    EXPECT_EQ(g_nCustomProfileCount, 3);
}

TEST_F(ProfileCommandsTest, OnePowerOnProfilePerInstrumentSetByTheClickOnly)
{
    for (int nFamily = 0; nFamily < kFamilyCount; ++nFamily) {
        ASSERT_TRUE(m_dlg.SelectInstrument(nFamily));
        CInstrument& instrument = *m_dlg.m_pInstrument;
        // Plain pointers to profiles that the types own. They stay valid because all adding is
        // finished before they are used and nothing is removed in this test.
        std::vector<CProfile*> vecRegular;
        for (int nType = 0; nType < instrument.m_nProfileTypes; ++nType) {
            Choose(m_dlg, CZoktDlg::IDC_PROFILE_TYPE, nType);
            for (const char* pszName : {"Bed 1", "Bed 2"}) {
                // The button decides how many profiles a type gets. A fixed-name type is full
                // after the first round and is skipped in the second, while "User Defined" gets
                // both beds.
                if (Button(m_dlg, CZoktDlg::IDC_ADD_PROFILE)->isEnabled())
                    AddNamed(m_dlg, pszName);
            }
            CProfileType& type = instrument.m_aProfileTypes[static_cast<std::size_t>(nType)];
            bool bSpecial = !HasLabel(type.m_strName);
            EXPECT_EQ(PowerOnBox(m_dlg)->isEnabled(), !bSpecial) << type.m_strName;
            if (!bSpecial) {
                for (std::unique_ptr<CProfile>& pProfile : type.m_listProfiles)
                    vecRegular.push_back(pProfile.get());
            }
        }
        // Reads the flags from the model of all the instrument's types and not from the check box,
        // which reflects just the profile on display.
        auto flagged = [&instrument] {
            std::vector<std::string> vecNames;
            for (int nType = 0; nType < instrument.m_nProfileTypes; ++nType) {
                const CProfileType& type =
                    instrument.m_aProfileTypes[static_cast<std::size_t>(nType)];
                for (const std::unique_ptr<CProfile>& pProfile : type.m_listProfiles) {
                    if (pProfile->m_bPowerOn)
                        vecNames.push_back(pProfile->m_strFileName);
                }
            }
            return vecNames;
        };
        // Each click moves the one power-on profile, across the types.
        for (CProfile* pProfile : vecRegular) {
            for (int nType = 0; nType < instrument.m_nProfileTypes; ++nType) {
                CProfileType& type = instrument.m_aProfileTypes[static_cast<std::size_t>(nType)];
                for (std::size_t i = 0; i < type.m_listProfiles.size(); ++i) {
                    // The profile is found again by its address, which gives the type and the
                    // position needed to select it in the two boxes.
                    if (type.m_listProfiles[i].get() != pProfile)
                        continue;
                    Choose(m_dlg, CZoktDlg::IDC_PROFILE_TYPE, nType);
                    Choose(m_dlg, CZoktDlg::IDC_PROFILE, static_cast<int>(i));
                }
            }
            // The profile flagged in the previous round is a different one, so the box must be
            // clear when this profile is shown. If it were ticked, the click below would take the
            // flag away instead of setting it.
            ASSERT_FALSE(PowerOnBox(m_dlg)->isChecked());
            QTest::mouseClick(PowerOnBox(m_dlg), Qt::LeftButton);
            EXPECT_TRUE(PowerOnBox(m_dlg)->isChecked());
            EXPECT_EQ(flagged(), std::vector<std::string>{pProfile->m_strFileName})
                << instrument.m_strFamily << " " << pProfile->m_strName;
        }
        // Showing profiles ticks and clears the box without touching a flag.
        Choose(m_dlg, CZoktDlg::IDC_PROFILE_TYPE, 1);
        CProfileType& user = instrument.m_aProfileTypes[1];
        ASSERT_EQ(user.m_listProfiles.size(), 2u) << instrument.m_strFamily;
        Choose(m_dlg, CZoktDlg::IDC_PROFILE, 0);
        // The loop above left the flag on the last regular profile. That is not this one, since
        // the second user profile came after it, so this click sets the flag.
        QTest::mouseClick(PowerOnBox(m_dlg), Qt::LeftButton);
        Choose(m_dlg, CZoktDlg::IDC_PROFILE, 1);
        EXPECT_FALSE(PowerOnBox(m_dlg)->isChecked());
        Choose(m_dlg, CZoktDlg::IDC_PROFILE, 0);
        EXPECT_TRUE(PowerOnBox(m_dlg)->isChecked());
        EXPECT_EQ(flagged(), std::vector<std::string>{"Custom1.prf"});
        // A click on the ticked box leaves no power-on profile.
        QTest::mouseClick(PowerOnBox(m_dlg), Qt::LeftButton);
        EXPECT_FALSE(PowerOnBox(m_dlg)->isChecked());
        EXPECT_TRUE(flagged().empty()) << instrument.m_strFamily;
        // Files from elsewhere may flag two profiles: showing them changes neither.
        user.m_listProfiles[0]->m_bPowerOn = 1;
        user.m_listProfiles[1]->m_bPowerOn = 1;
        // Leaving the type and coming back makes the dialog show it again with the flags that were
        // just written straight into the model.
        Choose(m_dlg, CZoktDlg::IDC_PROFILE_TYPE, 2);
        Choose(m_dlg, CZoktDlg::IDC_PROFILE_TYPE, 1);
        for (int nShow : {1, 0, 1})
            Choose(m_dlg, CZoktDlg::IDC_PROFILE, nShow);
        EXPECT_TRUE(PowerOnBox(m_dlg)->isChecked());
        EXPECT_EQ(flagged(), (std::vector<std::string>{"Custom1.prf", "Custom2.prf"}));
        user.m_listProfiles[0]->m_bPowerOn = 0;
        user.m_listProfiles[1]->m_bPowerOn = 0;
    }
}

TEST_F(ProfileCommandsTest, DefaultsOnEveryTypeResetTheValuesAndKeepTheSystemVariables)
{
    ForEachType([this](CProfileType& type, const std::string& strWhere) {
        AddNamed(m_dlg, "Bed 1");
        ASSERT_EQ(type.m_listProfiles.size(), 1u) << strWhere;
        CProfile& profile = *type.m_listProfiles[0];
        for (std::size_t k = 0; k < type.m_pControls.size(); ++k)
            profile.m_aValues[k] = OtherValue(*type.m_pControls[k]);
        // A marker value, so that a system variable that was reset can be told from one that was
        // left alone.
        for (std::string& strSys : profile.m_aSysValues)
            strSys = "77";
        // The values were written into the profile behind the grid's back. Showing the type again
        // brings the grid in line before the command runs.
        m_dlg.ShowProfileType(&type);

        Click(m_dlg, CZoktDlg::IDC_DEFAULTS);
        // Every value, the profile label's too, is its control's default.
        EXPECT_EQ(profile.m_aValues, Defaults(type.m_pControls)) << strWhere;
        // The system variables keep theirs; only an alarm record follows its limits.
        for (std::size_t k = 0; k < type.m_pSysVars.size(); ++k) {
            const std::string& strName = type.m_pSysVars[k]->m_strInfoType;
            // The alarm records are recognised by their names and left out here, because they may
            // change along with the limits. The next test checks three of them by value.
            bool bRecord = strName.find("_LIMIT_CONTROL") != std::string::npos ||
                           strName.find("_ALARM_CONTROL") != std::string::npos;
            if (!bRecord) {
                EXPECT_EQ(profile.m_aSysValues[k], "77") << strWhere << " " << strName;
            }
        }
        for (int nRow = 0; nRow < m_dlg.ParamGrid()->GetItemCount(); ++nRow) {
            int nPos = 0;
            // The row and the position are passed by address, so the search may change them. Fresh
            // copies for each row keep the loop counter out of its reach.
            int nFind = nRow;
            CParamControl* pControl = m_dlg.FindControlForRow(&nPos, &nFind, &type);
            ASSERT_NE(pControl, nullptr);
            EXPECT_EQ(m_dlg.ParamGrid()->GetItemText(nRow, 1), pControl->m_strDefault);
        }
    });
}

TEST_F(ProfileCommandsTest, DefaultsTellTheAlarmRecordsAndWinOverAnOpenEdit)
{
    CProfileType& type = ShowType(0, "User Defined");
    ASSERT_TRUE(AddNamed(m_dlg, "Bed 1").bClosed);
    CProfile& profile = *type.m_listProfiles[0];
    // Returns a reference, so the same helper sets a variable before the command and reads it
    // afterwards. An unknown name is reported as a failure, and the first variable is returned
    // merely because some reference is required.
    auto sysVar = [&](const char* pszName) -> std::string& {
        for (std::size_t k = 0; k < type.m_pSysVars.size(); ++k) {
            if (type.m_pSysVars[k]->m_strInfoType == pszName)
                return profile.m_aSysValues[k];
        }
        ADD_FAILURE() << pszName;
        return profile.m_aSysValues[0];
    };
    // SpO2: high Off, low 90, rapid desaturation Off; PI: both Off; RR: 30 and 6.
    sysVar("INFOTYPE_VD_SPO2_LIMIT_CONTROL") = "13";
    sysVar("INFOTYPE_VD_PI_LIMIT_CONTROL") = "7";
    sysVar("INFOTYPE_VD_RR_LIMIT_CONTROL") = "4";
    ASSERT_TRUE(ShowActive(&m_dlg));
    ClickCell(m_dlg.ParamGrid(), 0, 1);
    CInPlaceList* pList = CInPlaceList::Current();
    ASSERT_TRUE(pList && pList->IsEditing());
    // The choice is moved but not confirmed with Return, so an edit is still pending when the
    // defaults button is clicked. The pending value must not end up in the profile over the
    // default.
    QTest::keyClick(pList, Qt::Key_Down);

    Click(m_dlg, CZoktDlg::IDC_DEFAULTS);
    EXPECT_EQ(profile.m_aValues, Defaults(type.m_pControls));
    // Each record starts with a value other than the one expected, 13 against 6, 7 against 4 and 4
    // against 7, so a record that the command left alone would fail.
    EXPECT_EQ(sysVar("INFOTYPE_VD_SPO2_LIMIT_CONTROL"), "6");
    EXPECT_EQ(sysVar("INFOTYPE_VD_PI_LIMIT_CONTROL"), "4");
    EXPECT_EQ(sysVar("INFOTYPE_VD_RR_LIMIT_CONTROL"), "7");
    // The next collection of the grids puts the name back into the profile label.
    m_dlg.CollectListValues();
    EXPECT_EQ(profile.m_aValues[0], "Bed 1");
}

namespace {
// Two regular types whose controls lie in different orders, the three settings that are never
// copied, a control that differs only in its feature key, and a system variable of each.
const char kApplyConfig[] =
    "Version 3\n"
    "Tavik,User Defined=Custom%d.prf,PWR,Label,TypeSTRING,STRING,Custom,"
    "INFOTYPE_INST_PROFILE_LABEL,C0100100,SKARN_KEY_SYS,10106000\n"
    "Tavik,User Defined=Custom%d.prf,PWR,LED,TypeUINT8,ENUM,Red,2,Red=0,Blue=1,"
    "INFOTYPE_HW_PROFILE_LED_COLOR,C0100500,SKARN_KEY_SYS,10106000\n"
    "Tavik,User Defined=Custom%d.prf,PWR,Category,TypeUINT8,ENUM,Adult,2,Adult=0,Child=1,"
    "INFOTYPE_INST_PATIENTCATEGORY,C0100600,SKARN_KEY_SYS,10106000\n"
    "Tavik,User Defined=Custom%d.prf,PWR,Volume,TypeUINT8,ENUM,5,3,1=1,5=5,10=10,"
    "INFOTYPE_VOLUME,C0100200,SKARN_KEY_SYS,10106000\n"
    "Tavik,User Defined=Custom%d.prf,PWR,Tone,TypeUINT8,ENUM,5,3,1=1,5=5,10=10,"
    "INFOTYPE_TONE,C0100700,SKARN_KEY_SYS,10106000\n"
    "Tavik,User Defined=Custom%d.prf,PWR,Mask,TypeUINT8,SYSVAR,0,"
    "INFOTYPE_MASK,C0100800,SKARN_KEY_SYS,10106000\n"
    "Tavik,Ward=Ward%d.prf,PWR,Label,TypeSTRING,STRING,Ward,"
    "INFOTYPE_INST_PROFILE_LABEL,C0100100,SKARN_KEY_SYS,10106000\n"
    "Tavik,Ward=Ward%d.prf,PWR,Tone,TypeUINT8,ENUM,5,3,1=1,5=5,10=10,"
    "INFOTYPE_TONE,C0100700,SKARN_KEY_OTHER,10106000\n"
    "Tavik,Ward=Ward%d.prf,PWR,Volume,TypeUINT8,ENUM,5,3,1=1,5=5,10=10,"
    "INFOTYPE_VOLUME,C0100200,SKARN_KEY_SYS,10106000\n"
    "Tavik,Ward=Ward%d.prf,PWR,Category,TypeUINT8,ENUM,Adult,2,Adult=0,Child=1,"
    "INFOTYPE_INST_PATIENTCATEGORY,C0100600,SKARN_KEY_SYS,10106000\n"
    "Tavik,Ward=Ward%d.prf,PWR,Other,TypeUINT8,SYSVAR,0,"
    "INFOTYPE_OTHER,C0100900,SKARN_KEY_SYS,10106000\n"
    "Tavik,Ward=Ward%d.prf,PWR,Mask,TypeUINT8,SYSVAR,0,"
    "INFOTYPE_MASK,C0100800,SKARN_KEY_SYS,10106000\n";
} // namespace

TEST_F(ProfileCommandsTest, ApplyToAllCopiesByIdAndFeatureKeyWithTheSkipRules)
{
    m_fixture.WriteConfig(kApplyConfig);
    CRealInstrumentDlg dlg;
    ASSERT_TRUE(dlg.OnInitDialog());
    // With this configuration "User Defined" is at index 0 and "Ward" at index 1. In the built-in
    // families "User Defined" is at index 1.
    CProfileType& user = dlg.m_pInstrument->m_aProfileTypes[0];
    CProfileType& ward = dlg.m_pInstrument->m_aProfileTypes[1];
    ASSERT_EQ(ward.m_strName, "Ward");
    // Profile names an instrument may hold: the dialog would not give all of them.
    for (const char* pszName : {"Source", "Q1", "INSTRUMENT", "Empty", "After Empty"})
        AddDefaultProfile(user, pszName)->m_aValues[0] = pszName;
    for (const char* pszName : {"W1", "Source", "Cchd", "VitalSignsCheck", "W2"})
        AddDefaultProfile(ward, pszName)->m_aValues[0] = pszName;
    dlg.RefreshProfiles();
    CProfile& source = *user.m_listProfiles[0];
    // The order is that of the configuration: label, LED, category, volume, tone. All four
    // settings after the label differ from their defaults, so a setting copied by mistake shows up
    // in the targets.
    source.m_aValues = {"Source", "Blue", "Child", "10", "1"};
    source.m_aSysValues = {"3"};
    dlg.ShowProfileType(&user);
    ASSERT_TRUE(Button(dlg, CZoktDlg::IDC_APPLY_ALL)->isEnabled());

    Click(dlg, CZoktDlg::IDC_APPLY_ALL);
    using V = std::vector<std::string>;
    // Volume and Tone, and the mask; not the label, the LED colour or the category.
    EXPECT_EQ(user.m_listProfiles[1]->m_aValues, (V{"Q1", "Red", "Adult", "10", "1"}));
    EXPECT_EQ(user.m_listProfiles[1]->m_aSysValues, V{"3"});
    // These are "INSTRUMENT", "Empty" and "After Empty". The first shows that the reserved name is
    // matched without case. "Empty" gets nothing, and neither does the profile that follows it.
    for (std::size_t i : {2u, 3u, 4u}) {
        const CProfile& untouched = *user.m_listProfiles[i];
        EXPECT_EQ(untouched.m_aValues, (V{untouched.m_strName, "Red", "Adult", "5", "5"}))
            << untouched.m_strName;
        EXPECT_EQ(untouched.m_aSysValues, V{"0"}) << untouched.m_strName;
    }
    // Found by id and feature key wherever the other type keeps them; Ward's Tone has another
    // feature key.
    for (std::size_t i : {0u, 4u}) {
        const CProfile& copied = *ward.m_listProfiles[i];
        EXPECT_EQ(copied.m_aValues, (V{copied.m_strName, "5", "10", "Adult"})) << copied.m_strName;
        EXPECT_EQ(copied.m_aSysValues, (V{"0", "3"})) << copied.m_strName;
    }
    // These are "Source", which has the name of the source profile, "Cchd" and "VitalSignsCheck".
    // Being passed over does not end the work on the type, since "W2" after them is still filled.
    for (std::size_t i : {1u, 2u, 3u}) {
        const CProfile& untouched = *ward.m_listProfiles[i];
        EXPECT_EQ(untouched.m_aValues, (V{untouched.m_strName, "5", "5", "Adult"}))
            << untouched.m_strName;
    }
    // The source itself and the display are as they were before, refreshed.
    EXPECT_EQ(source.m_aValues, (V{"Source", "Blue", "Child", "10", "1"}));
    EXPECT_EQ(Box(dlg, CZoktDlg::IDC_PROFILE)->currentIndex(), 0);
}

TEST_F(ProfileCommandsTest, ApplyToAllOnEveryFamilyReachesEveryRegularProfile)
{
    for (int nFamily = 0; nFamily < kFamilyCount; ++nFamily) {
        ASSERT_TRUE(m_dlg.SelectInstrument(nFamily));
        CInstrument& instrument = *m_dlg.m_pInstrument;
        for (int nType = instrument.m_nProfileTypes - 1; nType >= 0; --nType) {
            Choose(m_dlg, CZoktDlg::IDC_PROFILE_TYPE, nType);
            AddNamed(m_dlg, "Bed 1");
        }
        CProfileType& user = instrument.m_aProfileTypes[1];
        ASSERT_EQ(user.m_strName, "User Defined");
        Choose(m_dlg, CZoktDlg::IDC_PROFILE_TYPE, 1);
        CProfile& source = *user.m_listProfiles[0];
        // Starts at 1 to leave the label alone. The other settings get a value that differs from
        // the default, so a copy into another type can be noticed.
        for (std::size_t k = 1; k < user.m_pControls.size(); ++k)
            source.m_aValues[k] = OtherValue(*user.m_pControls[k]);
        m_dlg.ShowProfileType(&user);
        ASSERT_TRUE(Button(m_dlg, CZoktDlg::IDC_APPLY_ALL)->isEnabled()) << instrument.m_strFamily;
        Click(m_dlg, CZoktDlg::IDC_APPLY_ALL);

        // Every other regular profile takes some of the settings; the label stays its own, and
        // the types with a name of their own are left alone.
        for (int nType = 0; nType < instrument.m_nProfileTypes; ++nType) {
            // The type at index 1 holds the source itself.
            if (nType == 1)
                continue;
            const CProfileType& type = instrument.m_aProfileTypes[static_cast<std::size_t>(nType)];
            const CProfile& target = *type.m_listProfiles[0];
            std::string strWhere = instrument.m_strFamily + "/" + type.m_strName;
            std::vector<std::string> vecDefaults = Defaults(type.m_pControls);
            if (!HasLabel(target.m_strName)) {
                EXPECT_EQ(target.m_aValues, vecDefaults) << strWhere;
                continue;
            }
            EXPECT_EQ(target.m_aValues[0], target.m_strName) << strWhere;
            // The exact number depends on which controls a type shares with the source, and a
            // copied value may happen to equal the target's own default. The test therefore asks
            // for at least one changed value; each comparison adds 0 or 1.
            int nCopied = 0;
            for (std::size_t d = 1; d < type.m_pControls.size(); ++d)
                nCopied += target.m_aValues[d] != vecDefaults[d];
            EXPECT_GT(nCopied, 0) << strWhere;
        }
    }
}
