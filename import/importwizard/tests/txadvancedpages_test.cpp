// The two advanced pages: the first page shown from the wizard's findings,
// its enabling rules and checks, the second page's choices and its
// conversion, the settings they store (and a store that fails), and the
// question on the way back.
#include "textpages_fixture.h"

namespace textpages {
namespace {

class AdvancedPagesTest : public TextPagesTest {
protected:
    // On to the first advanced page with the analysis given.
    TextWizard& OpenAdvanced(const CTXPreParser::Result& analysis)
    {
        factory.analysis = analysis;
        TextWizard& w = Open();
        Check(*w.layout, kIdLayoutAdvanced, true);
        EXPECT_TRUE(w.Next());
        EXPECT_EQ(w.GetCurrentIndex(), TextWizard::kAdv1);
        return w;
    }
};

// What the first page shows of the wizard's fields when it is made.
TEST_F(AdvancedPagesTest, FirstPageShowsTheFindings)
{
    struct Row {
        const char* name;
        int32_t initial;
        int32_t lastPage;
        bool none, first, last;
        const char* firstText;
        const char* lastText;
        bool firstCountEnabled, lastEnabled;
    };
    const Row rows[] = {
        {"all numbered", 0, 2147483647, false, false, false, "0", "0", false, false},
        {"two pages without numbers", 2, 2147483647, false, true, false, "2", "0", true, false},
        {"a last numbered page", 2, 40, false, true, true, "2", "40", true, true},
        {"no line numbers at all", -1, 2147483647, true, false, false, "0", "0", false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        factory.analysis = {1, 2, 25, row.initial, 0, 1};
        TextWizard& w = Open();
        Check(*w.layout, kIdLayoutAdvanced, true);
        // The layout's analysis sets the last page; the test's stands for
        // a value the wizard came with.
        ASSERT_TRUE(w.layout->OnNext());
        w.m_nLastPageWithLineNums = row.lastPage;
        w.m_nApplyLineNumsToUnnumbered = 1;
        w.m_nExcludeUnnumberedPages = 1;
        ASSERT_TRUE(w.CreatePage(TextWizard::kAdv1));
        const CWizPage& p = *w.adv1;
        EXPECT_EQ(Checked(p, kIdAdvNoLineNumbers), row.none);
        EXPECT_EQ(Checked(p, kIdAdvFirstPages), row.first);
        EXPECT_EQ(Checked(p, kIdAdvLastPage), row.last);
        EXPECT_EQ(Text(p, kIdAdvFirstPagesCount).toStdString(), row.firstText);
        EXPECT_EQ(Text(p, kIdAdvLastPageNumber).toStdString(), row.lastText);
        EXPECT_TRUE(Checked(p, kIdAdvApplyLineNumbers));
        EXPECT_TRUE(Checked(p, kIdAdvExclude));
        EXPECT_EQ(Enabled(p, kIdAdvFirstPagesCount), row.firstCountEnabled);
        EXPECT_EQ(Enabled(p, kIdAdvLastPageNumber), row.lastEnabled);
        for (int id : {kIdAdvFirstPages, kIdAdvFirstPagesLabel, kIdAdvExclude, kIdAdvLastPage})
            EXPECT_EQ(Enabled(p, id), !row.none) << id;
        EXPECT_TRUE(Enabled(p, kIdAdvApplyLineNumbers));
        wizard.reset();
    }
}

// The click rules: "no line numbers" clears and disables the rest but
// the apply box; the first and last boxes enable their edits.
TEST_F(AdvancedPagesTest, FirstPageClickRules)
{
    TextWizard& w = OpenAdvanced({1, 2, 25, 0, 0, 1});
    const CWizPage& p = *w.adv1;
    Click(p, kIdAdvFirstPages);
    EXPECT_TRUE(Enabled(p, kIdAdvFirstPagesCount));
    EXPECT_TRUE(Enabled(p, kIdAdvFirstPagesLabel));
    Click(p, kIdAdvLastPage);
    EXPECT_TRUE(Enabled(p, kIdAdvLastPageNumber));
    Click(p, kIdAdvNoLineNumbers);
    EXPECT_FALSE(Checked(p, kIdAdvFirstPages));
    EXPECT_TRUE(Checked(p, kIdAdvLastPage));  // kept, only disabled
    for (int id : {kIdAdvFirstPages, kIdAdvFirstPagesCount, kIdAdvFirstPagesLabel, kIdAdvExclude, kIdAdvLastPage,
                   kIdAdvLastPageNumber})
        EXPECT_FALSE(Enabled(p, id)) << id;
    EXPECT_TRUE(Enabled(p, kIdAdvApplyLineNumbers));
    Click(p, kIdAdvNoLineNumbers);
    EXPECT_TRUE(Enabled(p, kIdAdvLastPageNumber));
    EXPECT_FALSE(Enabled(p, kIdAdvFirstPagesCount));
}

// Next's checks and what it gives the wizard.
TEST_F(AdvancedPagesTest, FirstPageNextChecksAndTakesTheChoices)
{
    struct Row {
        const char* name;
        bool none, first;
        const char* firstText;
        bool last;
        const char* lastText;
        const char* message;  // null: accepted
        int32_t initial, lastPage;
    };
    const Row rows[] = {
        {"first with 0", false, true, "0", false, "0", kAdvNeedInitialPages, 0, 0},
        {"first empty", false, true, "", false, "0", kAdvNeedInitialPages, 0, 0},
        {"last with text", false, false, "0", true, "x", kAdvNeedLastPage, 0, 0},
        {"first and last", false, true, "3", true, "40", nullptr, 3, 40},
        {"neither", false, false, "9", false, "9", nullptr, 0, 2147483647},
        {"none whatever the edits", true, false, "5", false, "12", nullptr, -1, 2147483647},
        // The last page box is tested even when "none" disabled it.
        {"none with a bad last page", true, false, "5", true, "0", kAdvNeedLastPage, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TextWizard& w = OpenAdvanced({1, 2, 25, 0, 0, 1});
        const CWizPage& p = *w.adv1;
        Check(p, kIdAdvApplyLineNumbers, true);
        Check(p, kIdAdvExclude, true);
        Check(p, kIdAdvLastPage, row.last);
        Type(p, kIdAdvLastPageNumber, row.lastText);
        Check(p, kIdAdvFirstPages, row.first);
        Type(p, kIdAdvFirstPagesCount, row.firstText);
        Check(p, kIdAdvNoLineNumbers, row.none);
        shown.clear();
        const bool moved = w.Next();
        if (row.message != nullptr) {
            EXPECT_FALSE(moved);
            EXPECT_EQ(shown, std::vector<std::string>{row.message});
            EXPECT_EQ(w.GetCurrentIndex(), TextWizard::kAdv1);
            EXPECT_EQ(StoredInt("CountNonLineNumPages"), -99);
        } else {
            EXPECT_TRUE(moved);
            EXPECT_TRUE(shown.empty());
            EXPECT_EQ(w.m_nInitialPagesNoLineNums, row.initial);
            EXPECT_EQ(w.m_nLastPageWithLineNums, row.lastPage);
            EXPECT_EQ(w.m_nApplyLineNumsToUnnumbered, 1);
            EXPECT_EQ(w.m_nExcludeUnnumberedPages, 1);
            EXPECT_EQ(StoredInt("CountNonLineNumPages"), 0);
        }
        wizard.reset();
        RootSettings settings;
        (void)settings.WriteString("CountNonLineNumPages", nullptr);
    }
}

// The first page keeps the user's choices when the user goes back to the
// layout page, which analyses again, and returns.
TEST_F(AdvancedPagesTest, FirstPageKeepsTheChoicesAcrossAReturn)
{
    TextWizard& w = OpenAdvanced({1, 2, 25, 0, 0, 1});
    Check(*w.adv1, kIdAdvLastPage, true);
    Type(*w.adv1, kIdAdvLastPageNumber, "33");
    ASSERT_TRUE(w.Back());
    factory.analysis = {1, 2, 25, 4, 0, 1};
    ASSERT_TRUE(w.layout->OnNextEntry());
    ASSERT_TRUE(w.Next());
    EXPECT_TRUE(Checked(*w.adv1, kIdAdvLastPage));
    EXPECT_EQ(Text(*w.adv1, kIdAdvLastPageNumber), QString("33"));
    EXPECT_FALSE(Checked(*w.adv1, kIdAdvFirstPages));
}

// A store that fails keeps the page, says so, and leaves the wizard's
// fields as they were.
TEST_F(AdvancedPagesTest, FirstPageKeepsThePageWhenTheStoreFails)
{
    TextWizard& w = OpenAdvanced({1, 2, 25, 0, 0, 1});
    Check(*w.adv1, kIdAdvNoLineNumbers, true);
    platform::registry::testing::FailWriteStatementAfter(0);
    EXPECT_FALSE(w.Next());
    platform::registry::testing::FailWriteStatementAfter(-1);
    EXPECT_EQ(w.GetCurrentIndex(), TextWizard::kAdv1);
    EXPECT_EQ(shown, std::vector<std::string>{txtextpages::kTxtSettingsNotSaved});
    EXPECT_EQ(w.m_nInitialPagesNoLineNums, 0);
    EXPECT_EQ(StoredInt("CountNonLineNumPages"), -99);
    ASSERT_TRUE(w.Next());
    EXPECT_EQ(w.m_nInitialPagesNoLineNums, -1);
}

// The second page: the radio choice from the findings, the third choice
// off without line numbers, Next storing two values and converting.
TEST_F(AdvancedPagesTest, SecondPageChoicesAndConversion)
{
    struct Row {
        const char* name;
        int32_t initial, applyFromFirst, present;
        int radio;  // the id checked
        bool fromFirstEnabled;
    };
    const Row rows[] = {
        {"present", 0, 0, 1, kIdAdvPageNumbersPresent, true},
        {"from the first numbered page", 2, 1, 1, kIdAdvPageNumbersFromFirst, true},
        {"not present", 2, 1, 0, kIdAdvPageNumbersAbsent, true},
        {"no line numbers at all", -1, 0, 1, kIdAdvPageNumbersPresent, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TextWizard& w = OpenAdvanced({1, 2, 25, row.initial == -1 ? 0 : row.initial, row.applyFromFirst, row.present});
        if (row.initial == -1)
            Check(*w.adv1, kIdAdvNoLineNumbers, true);
        ASSERT_TRUE(w.Next());
        const CWizPage& p = *w.adv2;
        EXPECT_TRUE(Checked(p, row.radio));
        EXPECT_EQ(Enabled(p, kIdAdvPageNumbersFromFirst), row.fromFirstEnabled);
        EXPECT_TRUE(Checked(p, kIdAdvKeepHeaders));
        EXPECT_TRUE(Checked(p, kIdAdvFooterIsText));
        wizard.reset();
    }

    TextWizard& w = OpenAdvanced({1, 2, 25, 0, 0, 1});
    ASSERT_TRUE(w.Next());
    const CWizPage& p = *w.adv2;
    Click(p, kIdAdvPageNumbersAbsent);
    Check(p, kIdAdvKeepHeaders, false);
    ASSERT_TRUE(w.Next());
    EXPECT_EQ(w.GetCurrentIndex(), TextWizard::kConfirm);
    ASSERT_EQ(w.imports.size(), 1u);
    EXPECT_TRUE(w.imports[0].notify);
    EXPECT_FALSE(w.imports[0].write);
    EXPECT_EQ(w.m_nPageNumsPresent, 0);
    EXPECT_EQ(w.m_nApplyFromFirstNumbered, 0);
    EXPECT_EQ(w.m_nKeepHdrFtr, 0);
    EXPECT_EQ(w.m_nIncludeFooters, 1);
    EXPECT_EQ(StoredInt("KeepHdrFtr"), 0);
    EXPECT_EQ(StoredInt("IncludeFooters"), 1);

    // What the advanced pages stored comes back through the layout page.
    wizard.reset();
    TextWizard& again = Open();
    EXPECT_EQ(again.m_nKeepHdrFtr, 0);
    EXPECT_EQ(again.m_nIncludeFooters, 1);
}

// A failing store on the second page: neither value is kept, nothing is
// converted, the page stays and says so.
TEST_F(AdvancedPagesTest, SecondPageStoresBothOrNeither)
{
    TextWizard& w = OpenAdvanced({1, 2, 25, 0, 0, 1});
    ASSERT_TRUE(w.Next());
    Check(*w.adv2, kIdAdvKeepHeaders, false);
    Check(*w.adv2, kIdAdvFooterIsText, false);
    platform::registry::testing::FailWriteStatementAfter(1);
    EXPECT_FALSE(w.Next());
    platform::registry::testing::FailWriteStatementAfter(-1);
    EXPECT_EQ(w.GetCurrentIndex(), TextWizard::kAdv2);
    EXPECT_EQ(shown, std::vector<std::string>{txtextpages::kTxtSettingsNotSaved});
    EXPECT_TRUE(w.imports.empty());
    EXPECT_EQ(StoredInt("KeepHdrFtr"), -99);
    EXPECT_EQ(StoredInt("IncludeFooters"), -99);
    EXPECT_EQ(w.m_nKeepHdrFtr, 1);
}

// A failed conversion keeps the second page.
TEST_F(AdvancedPagesTest, SecondPageStaysWhenTheConversionFails)
{
    TextWizard& w = OpenAdvanced({1, 2, 25, 0, 0, 1});
    ASSERT_TRUE(w.Next());
    w.importFails = true;
    EXPECT_FALSE(w.Next());
    EXPECT_EQ(w.GetCurrentIndex(), TextWizard::kAdv2);
}

// Back from the confirmation page to the second advanced page asks; Yes
// throws the conversion away.
TEST_F(AdvancedPagesTest, BackToTheSecondPageAsksBeforeReimporting)
{
    TextWizard& w = OpenAdvanced({1, 2, 25, 0, 0, 1});
    ASSERT_TRUE(w.Next());
    ASSERT_TRUE(w.Next());
    const std::string converted = w.m_strConvertedPath;
    answers = {kIdNo, kIdYes};
    EXPECT_FALSE(w.Back());
    EXPECT_EQ(w.GetCurrentIndex(), TextWizard::kConfirm);
    EXPECT_NE(w.confirm->GetPreview()->GetTranscript(), nullptr);
    ASSERT_TRUE(w.Back());
    EXPECT_EQ(w.GetCurrentIndex(), TextWizard::kAdv2);
    EXPECT_FALSE(qvtest::Exists(converted));
    EXPECT_TRUE(w.GetSummary().empty());
    EXPECT_EQ(shown.size(), 2u);
}

}  // namespace
}  // namespace textpages
