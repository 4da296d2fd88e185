// The repaginate page: its settings shown when the page is made, the
// enabling rules, Next's checks and questions, the record and settings it
// fills, and the repaginated transcript written, replaced, deleted on the
// way back, and never left half-written.
#include "textpages_fixture.h"

#include "platform/fs/faultfs.h"

#include <cerrno>

namespace textpages {
namespace {

class RepaginatePageTest : public TextPagesTest {
protected:
    // On to the repaginate page; newYork: the wizard's header variant.
    TextWizard& OpenRepaginate(int32_t newYork = 0, const char* layoutLines = "25")
    {
        TextWizard& w = Open();
        w.m_nNewYorkHeader = newYork;
        Type(*w.layout, kIdLayoutLines, layoutLines);
        EXPECT_TRUE(w.Next());
        Check(*w.confirm, kIdConfirmRepaginate, true);
        EXPECT_TRUE(w.Next());
        EXPECT_EQ(w.GetCurrentIndex(), TextWizard::kRepaginate);
        shown.clear();
        styles.clear();
        return w;
    }
    // The working files in the temporary folder besides the converted
    // transcript (the temporary names keep three characters of a prefix).
    size_t RepaginatedFiles() const
    {
        size_t count = 0;
        const std::string converted = wizard->m_strConvertedPath;
        for (const std::string& name : TempFiles("~tx"))
            if (converted.size() < name.size() || converted.compare(converted.size() - name.size(), name.size(), name) != 0)
                ++count;
        return count;
    }
};

// The page made from the defaults and from stored choices.
TEST_F(RepaginatePageTest, InitialStateFromTheSettings)
{
    {
        SCOPED_TRACE("defaults");
        TextWizard& w = OpenRepaginate();
        const CWizPage& p = *w.repaginate;
        EXPECT_FALSE(Checked(p, kIdRepReformat));
        EXPECT_EQ(Text(p, kIdRepLines), QString("25"));
        EXPECT_EQ(Text(p, kIdRepChars), QString("60"));
        EXPECT_FALSE(Checked(p, kIdRepPreserve));
        EXPECT_TRUE(Checked(p, kIdRepPreserveUnnumbered));
        EXPECT_EQ(Text(p, kIdRepStartIgnore), QString("0"));
        EXPECT_EQ(Text(p, kIdRepEndIgnore), QString("0"));
        for (int id : {kIdRepLines, kIdRepLinesLabel, kIdRepRewrap, kIdRepChars, kIdRepCharsLabel, kIdRepPreserve,
                       kIdRepPreserveFirst, kIdRepPreserveUnnumbered, kIdRepStartIgnore, kIdRepFirstPage})
            EXPECT_FALSE(Enabled(p, id)) << id;
        EXPECT_EQ(Text(p, kIdRepNewYork).toStdString(), kRepDiscardNewYork);
        EXPECT_EQ(w.repaginate->GetSavedLines(), 25);
        EXPECT_EQ(p.GetDlgItem(kIdRepNewYork)->geometry(), p.MapDialogRect(QRect(12, 68, 252, 19)));
        EXPECT_EQ(qobject_cast<QLineEdit*>(p.GetDlgItem(kIdRepFirstPage))->maxLength(), 6);
        EXPECT_EQ(qobject_cast<QLineEdit*>(p.GetDlgItem(kIdRepEndIgnore))->maxLength(), 5);
        wizard.reset();
    }
    {
        SCOPED_TRACE("stored");
        Store("Repaginate", 1);
        Store("RepaginateLines", 30);
        Store("Rewrap", 1);
        Store("RewrapChars", 52);
        Store("DiscardLineOne", 1);
        Store("PreserveMode", 1);
        RootSettings settings;
        ASSERT_TRUE(settings.WriteString("StartIgnore", "2"));
        ASSERT_TRUE(settings.WriteString("EndIgnore", "3"));
        TextWizard& w = OpenRepaginate(1);
        const CWizPage& p = *w.repaginate;
        EXPECT_TRUE(Checked(p, kIdRepReformat));
        EXPECT_EQ(Text(p, kIdRepLines), QString("30"));
        EXPECT_EQ(w.m_nLinesPerPage, 30);
        EXPECT_TRUE(Checked(p, kIdRepRewrap));
        EXPECT_EQ(Text(p, kIdRepChars), QString("52"));
        EXPECT_TRUE(Checked(p, kIdRepNewYork));
        EXPECT_EQ(Text(p, kIdRepNewYork).toStdString(), kRepInsertNewYork);
        EXPECT_TRUE(Checked(p, kIdRepPreserve));
        EXPECT_TRUE(Checked(p, kIdRepPreserveFirst));
        EXPECT_EQ(Text(p, kIdRepStartIgnore), QString("2"));
        EXPECT_EQ(Text(p, kIdRepEndIgnore), QString("3"));
        for (int id : {kIdRepLines, kIdRepChars, kIdRepPreserve, kIdRepPreserveFirst, kIdRepStartIgnore,
                       kIdRepEndIgnore, kIdRepAndLast, kIdRepPagesLabel})
            EXPECT_TRUE(Enabled(p, id)) << id;
    }
}

// The rules of the enabled states, and the lines list back at the value
// the wizard had when the page was first shown once reformatting is off.
TEST_F(RepaginatePageTest, ClickRules)
{
    Store("RepaginateLines", 33);
    TextWizard& w = OpenRepaginate(0, "27");
    const CWizPage& p = *w.repaginate;
    EXPECT_EQ(w.repaginate->GetSavedLines(), 27);
    EXPECT_EQ(w.m_nLinesPerPage, 27);  // reformat off: back to the saved lines
    Click(p, kIdRepReformat);
    EXPECT_TRUE(Enabled(p, kIdRepLines));
    EXPECT_TRUE(Enabled(p, kIdRepRewrap));
    EXPECT_FALSE(Enabled(p, kIdRepChars));
    EXPECT_TRUE(Enabled(p, kIdRepPreserve));
    Click(p, kIdRepRewrap);
    EXPECT_TRUE(Enabled(p, kIdRepChars));
    EXPECT_TRUE(Enabled(p, kIdRepCharsLabel));
    Click(p, kIdRepPreserve);
    EXPECT_TRUE(Enabled(p, kIdRepPreserveFirst));
    EXPECT_FALSE(Enabled(p, kIdRepStartIgnore));  // 1184 is the choice
    Click(p, kIdRepPreserveFirst);
    for (int id : {kIdRepStartIgnore, kIdRepAndLast, kIdRepEndIgnore, kIdRepPagesLabel})
        EXPECT_TRUE(Enabled(p, id)) << id;
    Click(p, kIdRepPreserveUnnumbered);
    EXPECT_FALSE(Enabled(p, kIdRepEndIgnore));
    Click(p, kIdRepSetFirstPage);
    EXPECT_TRUE(Enabled(p, kIdRepFirstPage));

    Type(p, kIdRepLines, "44");
    Click(p, kIdRepReformat);
    EXPECT_EQ(Text(p, kIdRepLines), QString("27"));
    EXPECT_EQ(w.m_nLinesPerPage, 27);
    EXPECT_FALSE(Enabled(p, kIdRepLines));
    EXPECT_FALSE(Enabled(p, kIdRepPreserve));  // neither reformat nor New York
}

// Next's checks, each keeping the page with its message.
TEST_F(RepaginatePageTest, NextRefusesIncompleteChoices)
{
    struct Row {
        const char* name;
        std::function<void(const CWizPage&)> set;
        const char* message;
        unsigned style;
    };
    const Row rows[] = {
        {"nothing checked", [](const CWizPage&) {}, kRepNoOptions, kMbOk | kMbIconAsterisk},
        {"first page 0",
         [](const CWizPage& p) {
             Check(p, kIdRepSetFirstPage, true);
             Type(p, kIdRepFirstPage, "0");
         },
         kRepNonZeroStart, kMbOk},
        {"first page not a number",
         [](const CWizPage& p) {
             Check(p, kIdRepSetFirstPage, true);
             Type(p, kIdRepFirstPage, "x1");
         },
         kRepNonZeroStart, kMbOk},
        {"no characters chosen",
         [](const CWizPage& p) {
             Check(p, kIdRepReformat, true);
             qobject_cast<QComboBox*>(p.GetDlgItem(kIdRepChars))->setCurrentIndex(-1);
         },
         kRepBadChars, kMbOk},
        {"0 pages at the end",
         [](const CWizPage& p) {
             Check(p, kIdRepReformat, true);
             Check(p, kIdRepPreserve, true);
             Check(p, kIdRepPreserveFirst, true);
             Type(p, kIdRepStartIgnore, "2");
             Type(p, kIdRepEndIgnore, "0");
         },
         kRepBadEndPages, kMbOk},
        {"pages at the start not a number",
         [](const CWizPage& p) {
             Check(p, kIdRepReformat, true);
             Check(p, kIdRepPreserve, true);
             Check(p, kIdRepPreserveFirst, true);
             Type(p, kIdRepStartIgnore, "2a");
         },
         kRepBadStartPages, kMbOk},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TextWizard& w = OpenRepaginate();
        row.set(*w.repaginate);
        EXPECT_FALSE(w.Next());
        EXPECT_EQ(w.GetCurrentIndex(), TextWizard::kRepaginate);
        EXPECT_EQ(shown, std::vector<std::string>{row.message});
        EXPECT_EQ(styles, std::vector<unsigned>{row.style});
        EXPECT_TRUE(factory.runs.empty());
        EXPECT_EQ(RepaginatedFiles(), 0u);
        wizard.reset();
    }
}

// The New York line without reformatting: the question names the page
// lengths; OK goes on with one line more or less, Cancel stays.
TEST_F(RepaginatePageTest, NewYorkLineWithoutReformatAsksFirst)
{
    struct Row {
        const char* name;
        int32_t variant;
        int answer;
        const char* question;
        int target;  // 0: refused
    };
    const Row rows[] = {
        {"discard, OK", 0, kIdOk,
         "Removing line one without reformatting will shorten each transcript page from 25 to 24 lines.", 24},
        {"insert, OK", 1, kIdOk,
         "Inserting a blank line one without reformatting will lengthen each transcript page from 25 to 26 lines.",
         26},
        {"discard, Cancel", 0, kIdCancel,
         "Removing line one without reformatting will shorten each transcript page from 25 to 24 lines.", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        factory.runs.clear();
        TextWizard& w = OpenRepaginate(row.variant);
        Check(*w.repaginate, kIdRepNewYork, true);
        answers = {row.answer};
        const bool moved = w.Next();
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown[0], row.question);
        EXPECT_EQ(styles[0], kMbOkCancel | kMbIconAsterisk);
        if (row.target == 0) {
            EXPECT_FALSE(moved);
            EXPECT_TRUE(factory.runs.empty());
        } else {
            ASSERT_TRUE(moved);
            ASSERT_EQ(factory.runs.size(), 1u);
            EXPECT_EQ(factory.runs[0].record.nTargetLinesPerPage, row.target);
            EXPECT_EQ(factory.runs[0].record.bNewYorkHeader, 1);
            EXPECT_EQ(factory.runs[0].record.nNewYorkVariant, row.variant);
            EXPECT_EQ(factory.runs[0].record.bReformat, 0);
        }
        wizard.reset();
    }
}

// A page length the record cannot hold (the layout box takes four
// digits) is refused rather than wrapped round.
TEST_F(RepaginatePageTest, PageLengthBeyondTheRecordIsRefused)
{
    TextWizard& w = OpenRepaginate(0, "1234");
    Type(*w.repaginate, kIdRepLines, "30");
    Check(*w.repaginate, kIdRepNewYork, true);
    answers = {kIdOk};
    EXPECT_FALSE(w.Next());
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1], kRepBadLines);
    EXPECT_TRUE(factory.runs.empty());
}

// Next fills the record and the settings and writes a new working transcript
// from the converted one.
TEST_F(RepaginatePageTest, NextFillsTheRecordAndRepaginates)
{
    TextWizard& w = OpenRepaginate(1);
    const CWizPage& p = *w.repaginate;
    Check(p, kIdRepReformat, true);
    Type(p, kIdRepLines, "30");
    Check(p, kIdRepRewrap, true);
    Type(p, kIdRepChars, "50");
    Check(p, kIdRepPreserve, true);
    Check(p, kIdRepPreserveFirst, true);
    Type(p, kIdRepStartIgnore, "2");
    Type(p, kIdRepEndIgnore, "3");
    Check(p, kIdRepSetFirstPage, true);
    Type(p, kIdRepFirstPage, "105");
    Check(p, kIdRepNewYork, true);
    ASSERT_TRUE(w.Next()) << (shown.empty() ? "" : shown.back());
    EXPECT_TRUE(shown.empty());
    ASSERT_EQ(factory.runs.size(), 1u);
    const STXRepaginateRecord& r = factory.runs[0].record;
    EXPECT_EQ(r.bReformat, 1);
    EXPECT_EQ(r.nTargetLinesPerPage, 30);
    EXPECT_EQ(r.bRewrap, 1);
    EXPECT_EQ(r.nCharsPerLine, 50);
    EXPECT_EQ(r.nPreserveMode, 1);
    EXPECT_EQ(r.nFirstPagesKept, 2);
    EXPECT_EQ(r.nLastPagesKept, 3);
    EXPECT_EQ(r.bSetFirstPage, 1);
    EXPECT_EQ(r.nFirstPage, 105);
    EXPECT_EQ(r.bNewYorkHeader, 1);
    EXPECT_EQ(r.nNewYorkVariant, 1);
    EXPECT_EQ(factory.runs[0].source, w.m_strConvertedPath);
    EXPECT_EQ(factory.runs[0].output, w.m_strRepaginatedPath);
    EXPECT_EQ(RepaginatedFiles(), 1u);
    EXPECT_EQ(qvtest::ReadText(w.m_strRepaginatedPath), "PTX repaginated transcript");
    EXPECT_EQ(w.GetCurrentIndex(), TextWizard::kConfirm2);

    EXPECT_EQ(StoredInt("Repaginate"), 1);
    EXPECT_EQ(StoredInt("RepaginateLines"), 30);
    EXPECT_EQ(StoredInt("Rewrap"), 1);
    EXPECT_EQ(StoredInt("RewrapChars"), 50);
    EXPECT_EQ(StoredInt("PreserveMode"), 1);
    EXPECT_EQ(StoredInt("DiscardLineOne"), 1);
    EXPECT_EQ(StoredText("StartIgnore"), "2");
    EXPECT_EQ(StoredText("EndIgnore"), "3");
}

// Back from the second confirmation page deletes the repaginated file;
// Next again writes a new one.
TEST_F(RepaginatePageTest, EachRunReplacesTheRepaginatedTranscript)
{
    TextWizard& w = OpenRepaginate();
    Check(*w.repaginate, kIdRepReformat, true);
    ASSERT_TRUE(w.Next());
    const std::string first = w.m_strRepaginatedPath;
    ASSERT_TRUE(qvtest::Exists(first));
    ASSERT_TRUE(w.Back());
    EXPECT_EQ(w.GetCurrentIndex(), TextWizard::kRepaginate);
    EXPECT_FALSE(qvtest::Exists(first));
    EXPECT_TRUE(w.m_strRepaginatedPath.empty());
    EXPECT_EQ(RepaginatedFiles(), 0u);
    ASSERT_TRUE(w.Next());
    EXPECT_TRUE(qvtest::Exists(w.m_strRepaginatedPath));
    EXPECT_EQ(RepaginatedFiles(), 1u);
    // A second run straight from the page replaces the file too.
    const std::string second = w.m_strRepaginatedPath;
    ASSERT_TRUE(w.repaginate->OnNext());
    EXPECT_FALSE(qvtest::Exists(second));
    EXPECT_EQ(RepaginatedFiles(), 1u);
}

// A repaginator that fails midway leaves no file behind, and the page
// stays with the reason shown.
TEST_F(RepaginatePageTest, FailedRepaginationLeavesNoFile)
{
    TextWizard& w = OpenRepaginate();
    Check(*w.repaginate, kIdRepReformat, true);
    factory.repaginateFails = true;
    EXPECT_FALSE(w.Next());
    EXPECT_EQ(w.GetCurrentIndex(), TextWizard::kRepaginate);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("Unable to write"), std::string::npos) << shown[0];
    EXPECT_EQ(RepaginatedFiles(), 0u);
    EXPECT_TRUE(w.m_strRepaginatedPath.empty());
    EXPECT_TRUE(qvtest::Exists(w.m_strConvertedPath));
}

// No room for the repaginated file in the temporary folder: the page
// stays, says why, and runs no repaginator.
TEST_F(RepaginatePageTest, NoTemporaryFileKeepsThePage)
{
    TextWizard& w = OpenRepaginate();
    Check(*w.repaginate, kIdRepReformat, true);
    {
        platform::fs::FaultyFileSystem fs([](const platform::fs::Call& c) {
            return c.op == platform::fs::Op::Create ? platform::fs::Fault::Error(ENOSPC)
                                                     : platform::fs::Fault::None();
        });
        EXPECT_FALSE(w.Next());
    }
    EXPECT_EQ(w.GetCurrentIndex(), TextWizard::kRepaginate);
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_TRUE(factory.runs.empty());
    EXPECT_TRUE(w.m_strRepaginatedPath.empty());
    EXPECT_EQ(RepaginatedFiles(), 0u);
}

// Choices that cannot be stored are not half-stored, and nothing is
// repaginated.
TEST_F(RepaginatePageTest, FailedStoreKeepsThePage)
{
    TextWizard& w = OpenRepaginate();
    Check(*w.repaginate, kIdRepReformat, true);
    Type(*w.repaginate, kIdRepLines, "31");
    platform::registry::testing::FailWriteStatementAfter(3);
    EXPECT_FALSE(w.Next());
    platform::registry::testing::FailWriteStatementAfter(-1);
    EXPECT_EQ(shown, std::vector<std::string>{txtextpages::kTxtSettingsNotSaved});
    EXPECT_EQ(w.GetCurrentIndex(), TextWizard::kRepaginate);
    EXPECT_TRUE(factory.runs.empty());
    for (const char* name : {"Repaginate", "RepaginateLines", "Rewrap", "RewrapChars"})
        EXPECT_EQ(StoredInt(name), -99) << name;
}

}  // namespace
}  // namespace textpages
