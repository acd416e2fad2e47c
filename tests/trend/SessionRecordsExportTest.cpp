/*
 * Checks how a ring of session record slots, read from a next index and a count, becomes one CSV
 * file per record kind. The tests build slots from payload bytes, join them with TestRecordsFile,
 * run ExportSessionRecords through the fixture and compare the resulting text, so a changed space
 * or comma fails them. The fixture's context points at its own archive info, time zone and set of
 * written paths. That set outlives a single export and steers the choice of file names, so tests
 * that export once per case call Fresh before each. The last test goes through CTrendProcessor
 * instead, with a lambda in place of the trend exporter.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/Files.h"
#include "support/SessionRecordsBuilder.h"
#include "support/TempFolder.h"
#include "support/TrendExportResult.h"
#include "support/TrendZipBuilder.h"
#include "trend/LabelKey.h"
#include "trend/SessionRecordsExport.h"
#include "trend/TrendExport.h"
#include "trend/TrendProcessor.h"

namespace {

constexpr std::uint32_t kCchd = kCchdRecordCode;
constexpr std::uint32_t kVsc = kVscRecordCode;
constexpr std::uint32_t kHemx = kHemxRecordCode;
// Record times count from 2023-11-14 00:00:00 UTC; the zone is UTC + 2 hours.
constexpr std::uint32_t kTimeBase = 1699920000;
const char kSerial[] = "SN00012345";
const char kArchive[] = "Trend_2023-11-14";
// The short output names end in this suffix; the full kArchive name takes its place when a short
// name is already taken in the run.
const char kSuffix[] = "2023-11-14";

// The lines of a text, each with its line feed.
std::vector<std::string> Lines(const std::string& str)
{
    std::vector<std::string> vec;
    std::size_t nStart = 0;
    while (nStart < str.size()) {
        const std::size_t nEnd = str.find('\n', nStart);
        // A last line without a line feed is kept as it stands, and an empty text gives no lines.
        // Joining the result gives the input again.
        const std::size_t nNext = nEnd == std::string::npos ? str.size() : nEnd + 1;
        vec.push_back(str.substr(nStart, nNext - nStart));
        nStart = nNext;
    }
    return vec;
}

// The lines of one kind's file after its header.
std::vector<std::string> Rows(const std::string& strFile)
{
    std::vector<std::string> vec = Lines(strFile);
    // A file that was not created reads as the single line "<missing>", which is dropped here like
    // a header. Rows is therefore empty both for a missing file and for one with just a header.
    if (!vec.empty()) {
        vec.erase(vec.begin());
    }
    return vec;
}

// The stored form of a label scrambled with the key of kSerial, up to its terminator.
std::string Scrambled(const std::string& strPlain)
{
    LabelKey key;
    MakeLabelKey(kSerial, key);
    std::string str;
    // The bound takes in the terminator, so a short label ends in a scrambled zero rather than a
    // plain one. A label of 80 bytes fills its field and gets no terminator.
    for (std::size_t i = 0; i <= strPlain.size() && i < 80; ++i) {
        const unsigned char by = i < strPlain.size() ? static_cast<unsigned char>(strPlain[i]) : 0;
        // XOR with the 16-byte key, repeated along the label, is its own inverse: the export gets
        // the plain text back by applying the same key again.
        str += static_cast<char>(by ^ key[i % 16]);
    }
    return str;
}

// Writes the little-endian payload of a CCHD record. The fixed part is 26 bytes: the result at 0,
// four 16-bit values at 1 to 8, thresholds at 9 to 12, the EPROM id at 13 to 20, the sample count
// at 21 and four correlation bytes at 22 to 25. The sample lists follow. A test that patches a
// byte by its index depends on this layout.
std::vector<unsigned char> CchdPayload(std::uint8_t byResult, std::uint16_t wPreSpO2,
                                       std::uint16_t wPostSpO2, std::uint16_t wPrePi,
                                       std::uint16_t wPostPi, std::uint8_t byMinPi,
                                       std::uint64_t qwEprom,
                                       const std::vector<unsigned char>& vecPre,
                                       const std::vector<unsigned char>& vecPost)
{
    CLeWriter w;
    w.U8(byResult);
    w.U16(wPreSpO2);
    w.U16(wPostSpO2);
    w.U16(wPrePi);
    w.U16(wPostPi);
    w.U8(3);    // maximum difference
    w.U8(0xDF); // minimum threshold 95, bit 7 not shown
    w.U8(90);   // positive threshold
    w.U8(byMinPi);
    w.U64(qwEprom);
    // One count serves both lists and is taken from vecPre, so vecPost needs the same length for a
    // well-formed record.
    w.U8(static_cast<std::uint8_t>(vecPre.size()));
    w.U8(1);
    w.U8(2);
    w.U8(3);
    w.U8(4);
    w.Bytes(vecPre);
    w.Bytes(vecPost);
    return w.Data();
}

// A passing record whose label is its distinguishing mark. Its values print as 98.5, 99.0, 2.0,
// "--" for 0xFFFF and 0.5, with one sample in each list.
TestSlot CchdSlot(const std::string& strLabel, std::uint32_t dwTime = 100)
{
    return TestFirstSlot(kCchd, dwTime, strLabel,
                         CchdPayload(0x80, 985, 990, 20, 0xFFFF, 5, 0, {97}, {98}));
}

// What one export returned and wrote, as text. A kind whose file does not exist reads "<missing>".
struct SOutputs
{
    bool bOk = false;
    std::string strCchd;
    std::string strVsc;
    std::string strHemx;
};

// Runs the export on a records file of an archive in a fresh output folder.
class SessionRecordsTest : public ::testing::Test
{
protected:
    SessionRecordsTest()
    {
        // 4103 is the last version in these tests whose CCHD and HEMX labels are stored plain, so
        // tests that do not call Version can pass readable labels.
        m_info.m_stTrendInfo.wVersion = 4103;
        m_info.m_stTrendInfo.dwSampleCounter = 1000;
        // With 1000 samples and an end 2000 seconds after kTimeBase, a record time of 0 falls on
        // kTimeBase itself. Record time 100 is then 00:01:40 UTC.
        m_info.m_stTrendInfo.dwEndTime = kTimeBase + 2000;
        // Etc zone names carry the reversed POSIX sign: Etc/GMT-2 is two hours ahead of UTC, so
        // record time 100 prints as 02:01:40.
        m_time.m_strTimeZone = "Etc/GMT-2";
        m_ctx.strTrendDir = m_temp.Path();
        m_ctx.strExtractFolder = m_temp / kArchive;
        m_ctx.strArchiveName = kArchive;
        m_ctx.strArchiveSuffix = kSuffix;
        // The context holds plain pointers to fixture members, so a test can change m_info or
        // m_setOutputs after construction and the next export sees it.
        m_ctx.pInfo = &m_info;
        m_ctx.pTime = &m_time;
        m_ctx.pRunOutputs = &m_setOutputs;
    }

    void Version(std::uint16_t wVersion, bool bSerialKnown)
    {
        m_info.m_stTrendInfo.wVersion = wVersion;
        // The serial is filled in even when bSerialKnown is false, so such a case shows that the
        // flag decides and not an empty serial.
        m_ctx.strSerial = kSerial;
        m_ctx.bSerialKnown = bSerialKnown;
    }

    // The short name of a kind's file. pszWord has to match the exporter's spelling letter for
    // letter, as in "CCHDSesions".
    std::string Path(const char* pszWord) const
    {
        return m_temp / (std::string(pszWord) + "_" + kSuffix + ".csv");
    }

    // An empty output folder and a new run.
    void Fresh()
    {
        RemoveFolderTree(m_temp.Path());
        CreateFolder(m_temp.Path());
        // Without this the next export would find its short names taken by the previous case and
        // write under longer ones, and Export would read the wrong files.
        m_setOutputs.clear();
    }

    SOutputs Export(const std::vector<unsigned char>& vecFile)
    {
        const std::string strPath = m_temp / "SessionRecords.dat";
        // Export returns a value, and the fatal ASSERT macros of GoogleTest work only in functions
        // returning void, hence EXPECT here.
        EXPECT_TRUE(WriteFileBytes(strPath, vecFile));
        SOutputs out;
        out.bOk = ExportSessionRecords(m_ctx, strPath);
        // The short names are read whatever the export returned, so tests can look at what a
        // failed run left behind. Files written under a longer name have to be read by the test
        // itself.
        out.strCchd = ReadTextFile(Path("CCHDSesions"));
        out.strVsc = ReadTextFile(Path("VitalSignsCheckSessions"));
        out.strHemx = ReadTextFile(Path("HEMXSesions"));
        return out;
    }

    // The folder holds both the records file and the CSV files, and is emptied between cases by
    // Fresh.
    CTempFolder m_temp;
    CTrendArchiveInfo m_info;
    CInstrumentTime m_time;
    // Paths written so far in the run. The export adds to it through the context, and a path
    // already in it is not written again.
    std::set<std::string> m_setOutputs;
    STrendExportContext m_ctx;
};

// The zone name in the second column comes from m_time, so it changes with the fixture's zone. The
// header ends in a comma before its line feed, while the data rows do not.
const char kCchdHeader[] =
    "Count, Time (Etc/GMT-2),Mother Id, Newborn Id, Screen Result, Preductal SpO2, Postductal "
    "SpO2, Preductal Pi, Postductal Pi,SETTING: Maximum SpO2 Difference, SETTING: Minimum SpO2 "
    "Threshold, SETTING: Positive SpO2 Threshold, SETTING: Minimum PI Threshold, Sensor EPROM "
    "ID,Sample Count, Preductal Correlation Start offset, Preductal Correlation window size, "
    "Postductal Correlation Start offset,Postductal Correlation window size,Preductal SpO2 "
    "samples,Postductal SpO2 samples,\n";

TEST_F(SessionRecordsTest, CchdPassAndFail)
{
    // Result 0x80 has just the pass bit set. The label splits at its line feed into the two id
    // columns, its comma becomes a semicolon so that it cannot open a new column, and a sample of
    // 0xFF prints as "--".
    const TestSlot pass =
        TestFirstSlot(kCchd, 100, "Mother,1\nBaby 2",
                      CchdPayload(0x80, 985, 990, 20, 0xFFFF, 5, 0x0123456789ABCDEFull,
                                  {97, 0xFF, 98}, {99, 100, 0xFF}));
    // Result 0x05 sets bits 0 and 2 and lists both reasons, each followed by "; ". A minimum PI of
    // 0 reads "Off", and the EPROM id 0xFF is padded to 16 hex digits. Time 7300 is 02:01:40 UTC,
    // or 04:01:40 in the zone.
    const TestSlot fail =
        TestFirstSlot(kCchd, 7300, "", CchdPayload(0x05, 0xFFFF, 880, 0xFFFF, 3, 0, 0xFF, {}, {}));
    // Failure bit 0 and pass bit 7 together list both texts. The label begins with its line feed,
    // so the first id is empty and prints "--". A sample of 0 is a real value, unlike 0xFF.
    const TestSlot both = TestFirstSlot(kCchd, 7302, "\nNewborn only",
                                        CchdPayload(0x81, 1000, 1000, 1, 1, 1, 0, {0}, {0}));
    const SOutputs out = Export(TestRecordsFile(3, 3, {pass, fail, both}));
    ASSERT_TRUE(out.bOk);
    const std::vector<std::string> vecExpected = {
        kCchdHeader,
        "1,11/14/2023 02:01:40,Mother;1,Baby 2,RESULT_PASS; ,98.5,99.0,2.0,--,3%,95%,90%,0.5,"
        "0123456789ABCDEF,3,1,2,3,4,97;--;98;,99;100;--;\n",
        "2,11/14/2023 04:01:40,--,--,RESULT_FAIL_SPO2_DIFF; RESULT_FAIL_POSTDUCTAL_SPO2; ,--,"
        "88.0,--,0.3,3%,95%,90%,Off,00000000000000FF,0,1,2,3,4,,\n",
        "3,11/14/2023 04:01:42,--,Newborn only,RESULT_FAIL_SPO2_DIFF; RESULT_PASS; ,100.0,100.0,"
        "0.1,0.1,3%,95%,90%,0.1,0000000000000000,1,1,2,3,4,0;,0;\n",
    };
    EXPECT_EQ(Lines(out.strCchd), vecExpected);
    EXPECT_EQ(out.strVsc, "<missing>");
    EXPECT_EQ(out.strHemx, "<missing>");
    // Kinds without a record leave no entry here, just as they leave no file.
    EXPECT_EQ(m_setOutputs, std::set<std::string>{Path("CCHDSesions")});
}

// Runs the same label through the three kinds for several versions. CCHD and HEMX labels are
// stored scrambled from 4104 on and plain up to 4103, and a scrambled label needs the serial:
// without it the columns read "--". CCHD and Vital Signs Check split the label in two columns;
// HEMX keeps it in one, with a space for the line feed.
TEST_F(SessionRecordsTest, LabelsByVersionAndSerial)
{
    const std::string strPlain = "Mom,A\nKid";
    const struct
    {
        std::uint16_t wVersion;
        bool bSerialKnown;
        bool bStoredScrambled;
        // A null text skips the check of that kind. With version 4103 and a plain stored label,
        // for example, the Vital Signs Check label would be XORed with the key all the same, and
        // the resulting bytes are not fixed here.
        const char* pszCchd; // the label columns of each kind
        const char* pszVsc;
        const char* pszHemx;
    } kCases[] = {
        {4104, true, true, "Mom;A,Kid,", "Mom;A,Kid,", "Mom;A Kid,"},
        {4105, false, true, "--,--,", "--,--,", "--,"},
        {4103, true, false, "Mom;A,Kid,", nullptr, "Mom;A Kid,"},
        {4102, false, false, "Mom;A,Kid,", "--,--,", "Mom;A Kid,"},
        // Vital Signs Check labels are de-scrambled in every version.
        {4103, true, true, nullptr, "Mom;A,Kid,", nullptr},
    };
    for (const auto& c : kCases) {
        Fresh();
        Version(c.wVersion, c.bSerialKnown);
        const std::string strStored = c.bStoredScrambled ? Scrambled(strPlain) : strPlain;
        const SOutputs out =
            Export(TestRecordsFile(0, 3,
                                   {CchdSlot(strStored), TestFirstSlot(kVsc, 100, strStored),
                                    TestFirstSlot(kHemx, 100, strStored)}));
        ASSERT_TRUE(out.bOk) << c.wVersion;
        const std::vector<std::string> vecCchd = Rows(out.strCchd);
        const std::vector<std::string> vecVsc = Rows(out.strVsc);
        const std::vector<std::string> vecHemx = Rows(out.strHemx);
        ASSERT_EQ(vecCchd.size(), 1u);
        ASSERT_FALSE(vecVsc.empty());
        ASSERT_EQ(vecHemx.size(), 1u);
        if (c.pszCchd != nullptr) {
            // The text before the labels, "1,11/14/2023 02:01:40,", is 2 + 19 + 1 = 22 characters
            // long. This holds as long as the row number has a single digit.
            EXPECT_EQ(vecCchd[0].substr(22, std::string(c.pszCchd).size()), c.pszCchd)
                << c.wVersion;
        }
        if (c.pszVsc != nullptr) {
            // These records have no modules, so the row ends straight after the labels and can be
            // compared whole.
            EXPECT_EQ(vecVsc[0], std::string("1,11/14/2023 02:01:40,") + c.pszVsc + "\n")
                << c.wVersion;
        }
        // HEMX times are in UTC, hence 00:01:40 where the other kinds print 02:01:40. Start and
        // end agree because the duration is 0.
        const std::string strHemxStart = "1,11/14/2023 00:01:40,11/14/2023 00:01:40,0,";
        if (c.pszHemx != nullptr) {
            EXPECT_EQ(vecHemx[0].substr(0, strHemxStart.size() + std::string(c.pszHemx).size()),
                      strHemxStart + c.pszHemx)
                << c.wVersion;
        }
    }
}

const char kVscHeader[] =
    "Count,Time (Etc/GMT-2),Clinician Id, Patient Id,Channel,Parameter,Value\n";

TEST_F(SessionRecordsTest, VitalSignsCheckWithContinuations)
{
    Version(4104, true);
    // Five modules over a first slot and two continuation slots: the third module's header
    // and the fifth module's parameters cross slot boundaries.
    CLeWriter payload;
    // The payload starts with a byte of 0 and the number of modules, which has to match the
    // modules appended below.
    payload.U8(0);
    payload.U8(5);
    // Shows several rules at once. Bit 7 of the type adds "(user edited)", and type 10 gives no
    // line. 0xFFFFFF9C is -100 and prints as -10.0 with one decimal. Id 19384 has a name with unit
    // 544 but not with 2720, so the last line falls back to the number.
    TestVscModule(payload, "Prismo",
                  {{19384, 544, 97, 6},
                   {18458, 2720, 72, 6 | 0x80},
                   {1, 1, 0, 10},
                   {61447, 512, 0xFFFFFF9C, 14},
                   {19384, 2720, 0xFFFF, 20}});
    // A module that lists nothing still gets its row. The line feed that closes a module ends that
    // row, so no blank line follows it, whereas a module whose parameters ended their own lines is
    // followed by one.
    TestVscModule(payload, "Capnography", {});
    std::vector<STestVscParam> vecMystery;
    // Twelve parameters make the payload long enough for a third slot. The module name is not a
    // known one, so the ids print as numbers.
    for (std::uint16_t i = 0; i < 12; ++i) {
        vecMystery.push_back({static_cast<std::uint16_t>(1000 + i), 7, i, 3});
    }
    vecMystery[1].byType = 3 | 0x80;
    TestVscModule(payload, "Mystery", vecMystery);
    // A time stamp is converted to the zone, so kTimeBase + 3600 prints as 03:00:00, while 0
    // counts as no time and prints "--". 3712 with type 12 has two decimals: 37.12.
    TestVscModule(payload, "Temperature",
                  {{2448, 2176, kTimeBase + 3600, 2}, {2448, 2176, 0, 2}, {19272, 6048, 3712, 12}});
    // Type 4 keeps the low 16 bits, so 0x00010050 prints as 0x50 = 80. Type 8 prints the value as
    // a character.
    TestVscModule(payload, "NIBP3",
                  {{18949, 3872, 120, 4}, {18950, 3872, 0x00010050, 4}, {18951, 3872, 'M', 8}});
    // A first slot carries 157 payload bytes and a continuation slot 254. More than 411 bytes are
    // needed for a third slot, without which the crossings this test is about would not occur.
    ASSERT_GT(payload.Data().size(), 157u + 254u);
    std::vector<TestSlot> slots =
        TestVscSlots(100, Scrambled("Dr. Who\nPatient 7"), payload.Data());
    ASSERT_EQ(slots.size(), 3u);
    // A record without modules follows.
    slots.push_back(TestFirstSlot(kVsc, 102, Scrambled("Nurse")));

    const SOutputs out = Export(TestRecordsFile(0, 4, slots));
    ASSERT_TRUE(out.bOk);
    std::vector<std::string> vecExpected = {
        kVscHeader,
        "1,11/14/2023 02:01:40,Dr. Who,Patient 7,Prismo,SpO2,97\n",
        ",,,,,PR (user edited),72\n",
        ",,,,,Pi,-10.0\n",
        ",,,,,19384,-0.1\n",
        "\n",
        ",,,,Capnography,\n",
        ",,,,Mystery,1000,0\n",
        ",,,,,1001 (user edited),1\n",
    };
    for (int i = 2; i < 12; ++i) {
        // Five leading commas leave the columns up to Channel empty, so the parameter lines up
        // under its header. The first line of a later module has four, as it fills Channel itself.
        vecExpected.push_back(",,,,," + std::to_string(1000 + i) + "," + std::to_string(i) + "\n");
    }
    const std::vector<std::string> vecRest = {
        "\n",
        ",,,,Temperature,Measured Epoch Timestamp,11/14/2023 03:00:00\n",
        ",,,,,Measured Epoch Timestamp,--\n",
        ",,,,,Temperature (C),37.12\n",
        "\n",
        ",,,,NIBP3,NIBP Systolic,120\n",
        ",,,,,NIBP Diastolic,80\n",
        ",,,,,NIBP MAP,M\n",
        "\n",
        "\n",
        "2,11/14/2023 02:01:42,Nurse,--,\n",
    };
    vecExpected.insert(vecExpected.end(), vecRest.begin(), vecRest.end());
    EXPECT_EQ(Lines(out.strVsc), vecExpected);
}

// Gives each case its own record with one module and one parameter, so a failure points to one row
// of the table. Types 3, 5 and 7 read the value as signed; 14 to 16 do so with 32 bits and one to
// three decimals, 17 to 19 use the low 16 bits unsigned, and 20 to 22 use them signed. Types
// outside the known range print "--".
TEST_F(SessionRecordsTest, VitalSignsCheckValueTypes)
{
    const struct
    {
        const char* pszModule;
        std::uint16_t wId;
        std::uint16_t wUnit;
        std::uint32_t dwValue;
        std::uint8_t byType;
        const char* pszLine; // parameter column and value
    } kCases[] = {
        {"Prismo", 19384, 544, 97, 1, "SpO2,97"},
        {"Prismo", 19384, 544, 4000000000u, 2, "SpO2,4000000000"},
        {"Prismo", 19384, 544, 0xFFFFFFFF, 3, "SpO2,-1"},
        {"Prismo", 19384, 544, 0x0001FFFF, 4, "SpO2,65535"},
        {"Prismo", 19384, 544, 0x0001FFFF, 5, "SpO2,-1"},
        {"Prismo", 19384, 544, 4000000000u, 6, "SpO2,4000000000"},
        {"Prismo", 19384, 544, 0xFFFF8000, 7, "SpO2,-32768"},
        {"Prismo", 19384, 544, ',', 8, "SpO2,;"},
        {"Prismo", 19384, 544, 5, 9, "SpO2,TRUE"},
        {"Prismo", 19384, 544, 0, 9, "SpO2,FALSE"},
        {"Prismo", 19384, 544, 975, 11, "SpO2,97.5"},
        {"Prismo", 19384, 544, 9751, 12, "SpO2,97.51"},
        {"Prismo", 19384, 544, 97512, 13, "SpO2,97.512"},
        {"Prismo", 19384, 544, 0xFFFFFF9C, 14, "SpO2,-10.0"},
        {"Prismo", 19384, 544, 0xFFFFFF9C, 15, "SpO2,-1.00"},
        {"Prismo", 19384, 544, 0xFFFFFF9C, 16, "SpO2,-0.100"},
        {"Prismo", 19384, 544, 0xFFFF, 17, "SpO2,6553.5"},
        {"Prismo", 19384, 544, 0x1FFFF, 18, "SpO2,655.35"},
        {"Prismo", 19384, 544, 0xFFFF, 19, "SpO2,65.535"},
        {"Prismo", 19384, 544, 0xFFFF, 20, "SpO2,-0.1"},
        {"Prismo", 19384, 544, 0xFFFE, 21, "SpO2,-0.02"},
        {"Prismo", 19384, 544, 0x8000, 22, "SpO2,-32.768"},
        // Single precision: 16777217 has no float of its own.
        {"Prismo", 19384, 544, 16777217, 11, "SpO2,1677721.6"},
        {"Prismo", 19384, 544, 1, 0, "SpO2,--"},
        {"Prismo", 19384, 544, 1, 23, "SpO2,--"},
        {"Prismo", 19384, 544, 1, 31 | 0x80, "SpO2 (user edited),--"},
        {"Prismo", 19384, 2720, 97, 6, "19384,97"},
        {"NoSuchModule", 18458, 2720, 72, 6 | 0x80, "18458 (user edited),72"},
        {"Cerevo", 24200, 544, 3, 6, "ARTF,3"},
        {"NIBP", 18474, 2720, 60, 6, "NIBP PR,60"},
        {"NIBP5", 2448, 2176, kTimeBase + 60, 2, "Measured Epoch Timestamp,11/14/2023 02:01:00"},
        {"EWS", 61457, 512, 2, 6, "EWS Risk,2"},
        {"Capnography", 21800, 512, 12, 17, "MAC,1.2"},
        {"Temperature", 2429, 512, 1, 6 | 0x80, "Thermometer Site (user edited),1"},
    };
    std::vector<TestSlot> slots;
    for (const auto& c : kCases) {
        CLeWriter payload;
        payload.U8(0);
        payload.U8(1);
        TestVscModule(payload, c.pszModule, {{c.wId, c.wUnit, c.dwValue, c.byType}});
        slots.push_back(TestFirstSlot(kVsc, 100, "", payload.Data()));
    }
    const SOutputs out =
        Export(TestRecordsFile(0, static_cast<std::uint16_t>(slots.size()), slots));
    // The count equals the number of slots, so the ring is full and the walk starts at next index
    // 0. Row i + 1 therefore belongs to case i.
    ASSERT_TRUE(out.bOk);
    const std::vector<std::string> vecRows = Rows(out.strVsc);
    ASSERT_EQ(vecRows.size(), 3 * (sizeof kCases / sizeof kCases[0]));
    for (std::size_t i = 0; i < sizeof kCases / sizeof kCases[0]; ++i) {
        const auto& c = kCases[i];
        EXPECT_EQ(vecRows[3 * i], std::to_string(i + 1) + ",11/14/2023 02:01:40,--,--," +
                                      c.pszModule + "," + c.pszLine + "\n")
            << i;
        EXPECT_EQ(vecRows[3 * i + 1], "\n");
        EXPECT_EQ(vecRows[3 * i + 2], "\n");
    }
}

// The columns do not follow the numeric order of the entry ids: id 7 fills the first value column
// and ids 1 to 6 come after it.
const char kHemxHeader[] =
    "Count,Start DateTime,End DateTime,Duration,Label,Gender,HEMX (g dl),SpO2,PR,PI,CARBX,FERX,"
    "FSATX,HEMX (mmol L),HEMX (g L),OXCX,VARX,Acrx,HYX,QVARX,Plrx,HEMX PI Quality,HEMX Signal "
    "Stability,HEMX Interference,HEMX Sensor Placement,HEMX LOA ,HEMX Valid Range ,HEMX "
    "Scorecard Exception\n";

// Entries are given out of column order, so this also shows that the id places a value and not its
// position. Bit 0 of the format byte means no valid value, and the bits above it give the
// decimals: 0x04 turns 1234 into 12.34 and 0x06 divides by 1000. Output has two decimals in any
// case, and a value of -1 also reads "--".
TEST_F(SessionRecordsTest, HemxEveryColumn)
{
    // Times stay in UTC whatever the zone.
    const std::vector<STestHemxEntry> vecEntries = {
        {7, 0x04, 1234},              // 12.34
        {1, 0x00, 97},                // 97.00
        {2, 0x01, 60},                // no valid value
        {3, 0x06, 1225},              // 1.225 in single precision is above the tie: 1.23
        {5, 0x00, -1},                // no value
        {6, 0x02, 995},               // 99.50
        {8, 0xFF, 7},                 // no value
        {9, 0x02, 1234},              // 123.40
        {14, 0x00, 0},                // 0.00
        {15, 0x04, 5},                // 0.05
        {16, 0x06, 1005},             // 1.005 in single precision is below the tie: 1.00
        {17, 0x00, 3},                // 3.00
        {19, 0x02, 12},               // 1.20
        {20, 0x04, 250},              // 2.50
        {10, 0x00, 1},                // 1.00
        {11, 0x00, 2},                // 2.00
        {12, 0x00, 3},                // 3.00
        {13, 0x06, 4},                // 0.00
        {22, 0x02, (150 << 16) | 50}, // " -5.00 - 15.00"
        {23, 0x00, (25 << 16) | 8},   // "8.00 - 25.00"
        {21, 0x01, (1 << 26) | 1},    // flags not looked at
        {18, 0x00, (2 << 16) | 1},    // pregnant, female
        {4, 0x00, 0x7FFFFFFF},        // single precision: 2147483648.00
    };
    // The record time is the end of the measurement: 43800 is 12:10:00, and the duration of 600
    // seconds puts the start at 12:00:00.
    const TestSlot hemx =
        TestFirstSlot(kHemx, 43800, "Bed 4, left\narm", TestHemxPayload(600, vecEntries));
    // Without entries for gender and exceptions both read "--".
    const TestSlot bare =
        TestFirstSlot(kHemx, 43802, "", TestHemxPayload(2, {{18, 0xFF, 0}, {21, 0xFF, 0}}));
    // The upper half of entry 18 gives the condition and the lower half the gender: 7 with 2 reads
    // "Kidney disease;" with nothing after it, where 2 with 1 above reads "Pregnant;Female". Each
    // set flag of entry 21 adds a name and a semicolon.
    const TestSlot kidney = TestFirstSlot(
        kHemx, 43804, "", TestHemxPayload(0, {{18, 0, (7 << 16) | 2}, {21, 0, (1 << 17) | 4}}));
    const SOutputs out = Export(TestRecordsFile(0, 3, {hemx, bare, kidney}));
    ASSERT_TRUE(out.bOk);
    // The 22 value columns after Gender, each empty. The third row below cuts off the last "--,"
    // to put its exception names there.
    const std::string strAllDashes = [] {
        std::string str;
        for (int i = 0; i < 22; ++i) {
            str += "--,";
        }
        return str;
    }();
    const std::vector<std::string> vecExpected = {
        kHemxHeader,
        "1,11/14/2023 12:00:00,11/14/2023 12:10:00,600,Bed 4; left arm,Pregnant;Female,12.34,"
        "97.00,--,1.23,2147483648.00,--,99.50,--,123.40,0.00,0.05,1.00,3.00,1.20,2.50,1.00,2.00,"
        "3.00,0.00, -5.00 - 15.00,8.00 - 25.00,Low HEMX Confidence;HEMX Out of Validated "
        "Range;,\n",
        "2,11/14/2023 12:10:00,11/14/2023 12:10:02,2,--,--," + strAllDashes + "\n",
        "3,11/14/2023 12:10:04,11/14/2023 12:10:04,0,--,Kidney disease;," +
            strAllDashes.substr(0, strAllDashes.size() - 3) +
            "Low HEMX Perfusion Index;Invalid HEMX;,\n",
    };
    EXPECT_EQ(Lines(out.strHemx), vecExpected);
}

// The Mother Id column of every CCHD row, in file order.
std::vector<std::string> MotherIds(const std::string& strFile)
{
    std::vector<std::string> vec;
    for (const std::string& strLine : Rows(strFile)) {
        // Skips the Count and Time columns by finding the second comma. Commas inside a label do
        // not disturb this, because the export writes them as semicolons.
        const std::size_t nStart = strLine.find(',', strLine.find(',') + 1) + 1;
        vec.push_back(strLine.substr(nStart, strLine.find(',', nStart) - nStart));
    }
    return vec;
}

// The first argument of TestRecordsFile is the next index and the second the count. While the
// count is below the number of slots, reading starts at slot 0; once it reaches that number, the
// next index is the oldest slot and the walk wraps from there. Next index 6 in a ring of 4 gives 6
// % 4 = 2, so r2 comes first.
TEST_F(SessionRecordsTest, RingWalks)
{
    const std::vector<TestSlot> four = {CchdSlot("r0"), CchdSlot("r1"), CchdSlot("r2"),
                                        CchdSlot("r3")};
    const std::vector<TestSlot> three(four.begin(), four.begin() + 3);
    using Ids = std::vector<std::string>;
    const struct
    {
        const char* pszName;
        std::vector<unsigned char> vecFile;
        Ids vecIds;
    } kCases[] = {
        {"empty", TestRecordsFile(2, 0, four), {}},
        {"partial: the next index does not matter", TestRecordsFile(3, 2, four), {"r0", "r1"}},
        {"full: from the next index", TestRecordsFile(2, 4, four), {"r2", "r3", "r0", "r1"}},
        {"full, next index past the ring", TestRecordsFile(6, 4, four), {"r2", "r3", "r0", "r1"}},
        {"count past the slots: each slot once",
         TestRecordsFile(1, 9, four),
         {"r1", "r2", "r3", "r0"}},
        {"partial last slot ignored", TestRecordsFile(0, 4, three, 100), {"r0", "r1", "r2"}},
        {"header only", TestRecordsFile(0, 5, {}), {}},
        {"shorter than the header", std::vector<unsigned char>{0, 0, 0, 5, 0}, {}},
        {"no bytes at all", std::vector<unsigned char>{}, {}},
    };
    for (const auto& c : kCases) {
        Fresh();
        const SOutputs out = Export(c.vecFile);
        // An empty, short or cut file is no failure; the export reports success and writes what
        // whole slots there are.
        EXPECT_TRUE(out.bOk) << c.pszName;
        if (c.vecIds.empty()) {
            // Nothing to write: no file is created.
            EXPECT_EQ(out.strCchd, "<missing>") << c.pszName;
            continue;
        }
        EXPECT_EQ(MotherIds(out.strCchd), c.vecIds) << c.pszName;
        // Numbered in the order visited.
        const std::vector<std::string> vecRows = Rows(out.strCchd);
        for (std::size_t i = 0; i < vecRows.size(); ++i) {
            EXPECT_EQ(vecRows[i].substr(0, vecRows[i].find(',')), std::to_string(i + 1));
        }
    }
    // A file that does not open fails the export.
    EXPECT_FALSE(ExportSessionRecords(m_ctx, m_temp / "NoSuchFile.dat"));
}

std::vector<unsigned char>
VscPayload(const std::vector<std::pair<std::string, std::vector<STestVscParam>>>& vecModules,
           int nStoredModules = -1, int nStoredParams = -1)
{
    CLeWriter w;
    w.U8(0);
    w.U8(static_cast<std::uint8_t>(nStoredModules >= 0 ? nStoredModules
                                                       : static_cast<int>(vecModules.size())));
    for (const auto& module : vecModules) {
        TestVscModule(w, module.first, module.second, nStoredParams);
    }
    return w.Data();
}

// Feeds records with false counts, open chains and unknown codes. The export has to succeed each
// time and print what lies within the payload, without reading on into the next slot.
TEST_F(SessionRecordsTest, MalformedRecords)
{
    using Texts = std::vector<std::string>;
    const std::string strTime = "11/14/2023 02:01:40";
    const std::string strUtc = "11/14/2023 00:01:40";
    const STestVscParam spo2 = {19384, 544, 97, 6};
    const std::vector<unsigned char> vecSpO2 = VscPayload({{"Prismo", {spo2}}});
    // One parameter line, then the line feeds that close the module and the record. Several cases
    // below expect this block unchanged.
    const Texts vecSpO2Block = {"1," + strTime + ",--,--,Prismo,SpO2,97\n", "\n", "\n"};

    // A HEMX record claiming 255 entries: only the 25 in the slot are read (the last id 1
    // wins); ids outside 1 to 23 are dropped.
    std::vector<STestHemxEntry> vecMany;
    // The entries share id 1 and carry 0 to 24, so the column shows which was read last: 24.00. A
    // 26th entry taken from beyond the slot would change it.
    for (int i = 0; i < 25; ++i) {
        vecMany.push_back({1, 0, i});
    }
    std::string strHemxDashes;
    // The twenty columns that follow SpO2; the HEMX column before it is written out in the
    // expected rows.
    for (int i = 0; i < 20; ++i) {
        strHemxDashes += "--,";
    }
    // A CCHD record claiming 255 samples of each list: the preductal list is cut at the
    // slot's end and the postductal list lies wholly behind it.
    std::vector<unsigned char> vecCchd =
        CchdPayload(0x80, 985, 990, 20, 20, 5, 0, std::vector<unsigned char>(131, 50), {});
    // Byte 21 is the sample count. The row still prints the stored 255 in its Sample Count column,
    // although it lists 131 samples.
    vecCchd[21] = 255;
    std::string strSamples;
    for (int i = 0; i < 131; ++i) {
        strSamples += "50;";
    }
    // Twelve parameters fill the first module; the count of 255 reaches past the payload.
    std::vector<STestVscParam> vecTwelve(12, spo2);
    Texts vecTwelveBlock = {"1," + strTime + ",--,--,Prismo,SpO2,97\n"};
    for (int i = 1; i < 12; ++i) {
        vecTwelveBlock.push_back(",,,,,SpO2,97\n");
    }
    vecTwelveBlock.push_back("\n");
    vecTwelveBlock.push_back("\n");

    std::vector<TestSlot> vecOpenChain = TestVscSlots(100, "", vecSpO2);
    // Byte 98 set to 0xFF makes the record claim that another slot follows, although its payload
    // is complete in this one.
    vecOpenChain[0][98] = 0xFF;

    const struct
    {
        const char* pszName;
        std::vector<unsigned char> vecFile;
        Texts vecCchd;
        Texts vecVsc;
        Texts vecHemx;
    } kCases[] = {
        {"skipped records keep the numbering",
         TestRecordsFile(0, 6,
                         {CchdSlot("r0"), TestFirstSlot(kCchd, 100, "x", {}, 0),
                          TestFirstSlot(0x12345678, 100, "x"),
                          TestFirstSlot(kCchd, 100, "x", {}, 2),
                          TestFirstSlot(kHemx, 100, "x", {}, 0xFF), CchdSlot("r1")}),
         {"1," + strTime +
              ",r0,--,RESULT_PASS; ,98.5,99.0,2.0,--,3%,95%,90%,0.5,"
              "0000000000000000,1,1,2,3,4,97;,98;\n",
          "2," + strTime +
              ",r1,--,RESULT_PASS; ,98.5,99.0,2.0,--,3%,95%,90%,0.5,"
              "0000000000000000,1,1,2,3,4,97;,98;\n"},
         {},
         {}},
        {"HEMX entries past the slot",
         TestRecordsFile(0, 2,
                         {TestFirstSlot(kHemx, 100, "", TestHemxPayload(0, vecMany, 255)),
                          TestFirstSlot(kHemx, 100, "",
                                        TestHemxPayload(0, {{0, 0, 5}, {24, 0, 5}, {255, 0, 5}}))}),
         {},
         {},
         {"1," + strUtc + "," + strUtc + ",0,--,--,--,24.00," + strHemxDashes + "\n",
          "2," + strUtc + "," + strUtc + ",0,--,--,--,--," + strHemxDashes + "\n"}},
        {"CCHD samples past the slot",
         TestRecordsFile(0, 1, {TestFirstSlot(kCchd, 100, "", vecCchd)}),
         {"1," + strTime +
          ",--,--,RESULT_PASS; ,98.5,99.0,2.0,2.0,3%,95%,90%,0.5,"
          "0000000000000000,255,1,2,3,4," +
          strSamples + ",\n"},
         {},
         {}},
        {"VSC parameters past the payload",
         TestRecordsFile(
             0, 1, {TestFirstSlot(kVsc, 100, "", VscPayload({{"Prismo", vecTwelve}}, 255, 255))}),
         {},
         vecTwelveBlock,
         {}},
        {"VSC module header cut by the payload's end",
         TestRecordsFile(
             0, 1,
             {TestFirstSlot(kVsc, 100, "", VscPayload({{"Prismo", vecTwelve}, {"Cerevo", {}}}))}),
         {},
         vecTwelveBlock,
         {}},
        {"type 10 parameters are left out whole",
         TestRecordsFile(
             0, 1,
             {TestFirstSlot(kVsc, 100, "",
                            VscPayload({{"Prismo", {{1, 1, 1, 10}, spo2, {1, 1, 1, 10 | 0x80}}},
                                        {"Cerevo", {{1, 1, 1, 10}}}}))}),
         {},
         {"1," + strTime + ",--,--,Prismo,SpO2,97\n", "\n", ",,,,Cerevo,\n", "\n"},
         {}},
        {"a chain still open when the next record starts",
         TestRecordsFile(0, 5,
                         {vecOpenChain[0], TestContinuationSlot(true, {}), CchdSlot("r0"),
                          TestContinuationSlot(false, {}), TestFirstSlot(kVsc, 100, "", vecSpO2)}),
         {"1," + strTime +
          ",r0,--,RESULT_PASS; ,98.5,99.0,2.0,--,3%,95%,90%,0.5,"
          "0000000000000000,1,1,2,3,4,97;,98;\n"},
         {vecSpO2Block[0], "\n", "\n", "2," + strTime + ",--,--,Prismo,SpO2,97\n", "\n", "\n"},
         {}},
        {"a chain still open at the end",
         TestRecordsFile(0, 1, {vecOpenChain[0]}),
         {},
         vecSpO2Block,
         {}},
        {"continuation slots without a record",
         TestRecordsFile(0, 3,
                         {TestContinuationSlot(true, std::vector<unsigned char>(254, 0xAB)),
                          TestContinuationSlot(false, std::vector<unsigned char>(254, 0xAB)),
                          TestFirstSlot(kVsc, 100, "", vecSpO2)}),
         {},
         vecSpO2Block,
         {}},
        {"labels that fill their 80 bytes",
         TestRecordsFile(0, 3,
                         {CchdSlot(std::string(80, 'A')), CchdSlot(std::string(79, 'B') + "\n"),
                          CchdSlot("X\n" + std::string(78, 'C'))}),
         {}, // checked below
         {},
         {}},
    };
    for (const auto& c : kCases) {
        Fresh();
        const SOutputs out = Export(c.vecFile);
        EXPECT_TRUE(out.bOk) << c.pszName;
        // This case leaves its expected lists empty because its labels are checked here by pieces.
        // A label without a terminator has to stop after 80 bytes: the 80 letters A come out whole
        // and nothing of the following fields is added.
        if (std::string(c.pszName) == "labels that fill their 80 bytes") {
            const std::vector<std::string> vecIds = MotherIds(out.strCchd);
            EXPECT_EQ(vecIds, (Texts{std::string(80, 'A'), std::string(79, 'B'), "X"}));
            const Texts vecRows = Rows(out.strCchd);
            ASSERT_EQ(vecRows.size(), 3u);
            EXPECT_NE(vecRows[0].find(std::string(80, 'A') + ",--,"), std::string::npos);
            EXPECT_NE(vecRows[1].find(std::string(79, 'B') + ",--,"), std::string::npos);
            EXPECT_NE(vecRows[2].find(",X," + std::string(78, 'C') + ","), std::string::npos);
            continue;
        }
        EXPECT_EQ(Rows(out.strCchd), c.vecCchd) << c.pszName;
        EXPECT_EQ(Rows(out.strVsc), c.vecVsc) << c.pszName;
        EXPECT_EQ(Rows(out.strHemx), c.vecHemx) << c.pszName;
    }
}

// One kind's failure must not stop the others: the records after the first CCHD one are still
// exported, and just the return value tells of the failure. The path that could not be created
// does not enter the run's set.
TEST_F(SessionRecordsTest, FileThatCannotBeCreatedFailsTheExportOnly)
{
    // A folder stands where the CCHD file would go.
    ASSERT_TRUE(CreateFolder(Path("CCHDSesions")));
    const SOutputs out = Export(TestRecordsFile(0, 4,
                                                {CchdSlot("r0"), TestFirstSlot(kVsc, 100, ""),
                                                 CchdSlot("r1"), TestFirstSlot(kHemx, 100, "")}));
    EXPECT_FALSE(out.bOk);
    EXPECT_EQ(Lines(out.strVsc),
              (std::vector<std::string>{kVscHeader, "1,11/14/2023 02:01:40,--,--,\n"}));
    EXPECT_EQ(Lines(out.strHemx).size(), 2u);
    EXPECT_EQ(m_setOutputs,
              (std::set<std::string>{Path("VitalSignsCheckSessions"), Path("HEMXSesions")}));
}

TEST_F(SessionRecordsTest, FailedWriteFailsTheExport)
{
    // Every write to the HEMX file fails as on a full disk.
    if (::access("/dev/full", W_OK) != 0) {
        GTEST_SKIP() << "no /dev/full";
    }
    // Opening the link succeeds and the writes behind it fail, which sets this apart from a file
    // that cannot be created. It relies on the export opening the output path itself.
    ASSERT_EQ(::symlink("/dev/full", Path("HEMXSesions").c_str()), 0);
    const SOutputs out = Export(TestRecordsFile(
        0, 3, {TestFirstSlot(kHemx, 100, ""), CchdSlot("r0"), TestFirstSlot(kHemx, 1, "")}));
    EXPECT_FALSE(out.bOk);
    // The CCHD record between the two HEMX records is written in full, so a failed write ends
    // neither the walk nor the other files.
    EXPECT_EQ(MotherIds(out.strCchd), std::vector<std::string>{"r0"});
}

TEST_F(SessionRecordsTest, SecondArchiveOfTheSameNameKeepsTheFirstFile)
{
    const std::string strFirst = Path("CCHDSesions");
    ASSERT_TRUE(WriteFileBytes(strFirst, {'k', 'e', 'e', 'p'}));
    // Being in the run's set is what makes the name taken. A file merely present on disk does not,
    // as the link in the previous test shows: the export writes to it under its short name.
    m_setOutputs.insert(strFirst);
    const SOutputs out =
        Export(TestRecordsFile(0, 2, {CchdSlot("r0"), TestFirstSlot(kVsc, 1, "")}));
    EXPECT_TRUE(out.bOk);
    EXPECT_EQ(out.strCchd, "keep");
    // The second choice of name replaces the suffix with the whole archive name, which tells apart
    // two archives that share a suffix.
    const std::string strFull = m_temp / (std::string("CCHDSesions_") + kArchive + ".csv");
    EXPECT_EQ(MotherIds(ReadTextFile(strFull)), std::vector<std::string>{"r0"});
    // The kinds the earlier archive did not write keep their short names.
    EXPECT_EQ(Rows(out.strVsc).size(), 1u);
    EXPECT_EQ(m_setOutputs,
              (std::set<std::string>{strFirst, strFull, Path("VitalSignsCheckSessions")}));
    // A third archive of that full name too goes on to a numbered file.
    EXPECT_TRUE(ExportSessionRecords(m_ctx, m_temp / "SessionRecords.dat"));
    // This run reads the SessionRecords.dat that Export left in the folder. It comes after the
    // check of the set because it adds more paths to it.
    EXPECT_TRUE(FileExists(m_temp / (std::string("CCHDSesions_") + kArchive + "_2.csv")));
}

// The driver hands every archive of a run its own session-record state.
TEST(SessionRecordsRun, ArchivesOfOneRun)
{
    CTempFolder temp;
    CTrendProcessor proc;
    proc.m_strTrendDir = temp.Path();
    proc.m_strTimeZone = "GMT";
    int nTrendExports = 0;
    // Takes the place of the trend export for all three versions used here. It does what the
    // driver depends on: it notes in the context whether the extracted archive holds session
    // records and where, and the driver then exports them.
    proc.m_exporters.fnExport4102 = [&](STrendExportContext& ctx) {
        ++nTrendExports;
        const std::string strPath = JoinPath(ctx.strExtractFolder, "SessionRecords.dat");
        if (FileExists(strPath)) {
            ctx.bSessionRecords = true;
            ctx.strSessionRecordsPath = strPath;
        }
        return true;
    };
    TrendInfo info;
    info.wVersion = 4104;
    info.dwSampleCounter = 1000;
    info.dwEndTime = kTimeBase + 2000;
    info.byChannelCount = 0;
    // Wraps a one-record file as a string, the form the zip builder takes. The label is the
    // archive's name, so the output shows which archive a row came from.
    const auto Records = [](const std::string& strLabel) {
        const std::vector<unsigned char> vec = TestRecordsFile(0, 1, {CchdSlot(strLabel)});
        return std::string(vec.begin(), vec.end());
    };
    // The first and third archive share the part of the name the files are named by.
    const struct
    {
        const char* pszName;
        std::uint16_t wVersion;
        bool bRecords;
    } kArchives[] = {{"Trend1_A", 4102, true}, {"Trend2_A", 4105, false}, {"Trend3_A", 4103, true}};
    for (const auto& a : kArchives) {
        info.wVersion = a.wVersion;
        CTrendZipBuilder builder;
        builder.Header(info).InfotypeMap("");
        if (a.bRecords) {
            builder.File("SessionRecords.dat", Records(a.pszName));
        }
        builder.WriteZip(temp / (std::string(a.pszName) + ".zip"));
        // The list takes archive names without ".zip"; they are processed in this order, which
        // decides who gets the short file name.
        proc.m_vecTrendFile.push_back(a.pszName);
    }
    EXPECT_TRUE(proc.ProcessTrend(temp.Path()));
    EXPECT_EQ(nTrendExports, 3);
    // The suffix of "Trend1_A" is "_A" with its underscore, hence two underscores in the short
    // name.
    EXPECT_EQ(MotherIds(ReadTextFile(temp / "CCHDSesions__A.csv")),
              std::vector<std::string>{"Trend1_A"});
    EXPECT_EQ(MotherIds(ReadTextFile(temp / "CCHDSesions_Trend3_A.csv")),
              std::vector<std::string>{"Trend3_A"});
    // If the flag and path of the first archive were still set for the second, its records would
    // be written once more, and under this name because the short one is taken.
    EXPECT_FALSE(FileExists(temp / "CCHDSesions_Trend2_A.csv"));
}

} // namespace
