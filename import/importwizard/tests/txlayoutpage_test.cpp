// The layout page and the confirmation pages: the analysis of the source,
// the values taken on Next, the settings read on the first entry, the
// re-import question on Back, and the preview of the converted and the
// repaginated transcript.
#include "textpages_fixture.h"

#include <QLabel>

namespace textpages {
namespace {

// Numbers read from edit texts: leading digits with a sign, anything else 0,
// and no wrap-round past the 32-bit range.
TEST(TextPagesNumbers, ReadAsTheDialogManagerReadsThem)
{
    const struct {
        const char* text;
        int32_t value;
    } rows[] = {
        {"25", 25}, {"  7", 7}, {"-3", -3}, {"+4", 4}, {"12abc", 12}, {"", 0}, {"abc", 0}, {"-", 0},
        {"99999999999", 2147483647}, {"-99999999999", -2147483647 - 1},
    };
    for (const auto& row : rows)
        EXPECT_EQ(txtextpages::ReadNumber(row.text), row.value) << row.text;
}

// What the analysis shows for the pre-parser's findings.
TEST_F(TextPagesTest, LayoutAnalysisProposesTheValues)
{
    struct Row {
        const char* name;
        CTXPreParser::Result analysis;
        const char* start;
        const char* second;
        const char* lines;
        bool advanced;
    };
    const Row rows[] = {
        {"a plain transcript", {5, 6, 28, 0, 0, 1}, "5", "6", "28", false},
        {"62 lines per page becomes 25", {1, 2, 62, 0, 0, 1}, "1", "2", "25", false},
        {"20 lines per page becomes 25", {1, 2, 20, 0, 0, 1}, "1", "2", "25", false},
        {"the edges of the list", {1, 2, 21, 0, 0, 1}, "1", "2", "21", false},
        {"pages without line numbers", {3, 4, 60, 2, 1, 0}, "3", "4", "60", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        factory.analysis = row.analysis;
        TextWizard& w = Open();
        EXPECT_EQ(w.GetCurrentIndex(), TextWizard::kLayout);
        EXPECT_TRUE(shown.empty());
        EXPECT_EQ(Text(*w.layout, kIdLayoutStartPage).toStdString(), row.start);
        EXPECT_EQ(Text(*w.layout, kIdLayoutSecondPage).toStdString(), row.second);
        EXPECT_EQ(Text(*w.layout, kIdLayoutLines).toStdString(), row.lines);
        EXPECT_EQ(Checked(*w.layout, kIdLayoutAdvanced), row.advanced);
        EXPECT_EQ(w.m_nInitialPagesNoLineNums, row.analysis.nInitialPagesNoLineNums);
        EXPECT_EQ(w.m_nApplyFromFirstNumbered, row.analysis.nApplyFromFirstNumbered);
        EXPECT_EQ(w.m_nPageNumsPresent, row.analysis.nPageNumsPresent);
        EXPECT_EQ(w.m_nLastPageWithLineNums, 2147483647);
        EXPECT_EQ(w.m_nApplyLineNumsToUnnumbered, 0);
        const QString note = Text(*w.layout, kIdLayoutNote);
        if (row.advanced)
            EXPECT_EQ(note, QString("Some pages do not have line numbers. Please make the necessary selections\n"
                                    "on the subsequent wizard page."));
        else
            EXPECT_TRUE(note.startsWith("Use advanced options"));
        EXPECT_TRUE(w.GetViewAsciiButton()->isVisibleTo(&w));
        // The second page number is shown only.
        EXPECT_FALSE(Enabled(*w.layout, kIdLayoutSecondPage));
        wizard.reset();
    }
}

// The template: ids, texts and places in dialog units, in its order.
TEST_F(TextPagesTest, LayoutTemplate)
{
    TextWizard& w = Open();
    const CWizPage& page = *w.layout;
    EXPECT_EQ(page.GetDlgItem(kIdLayoutStartPage)->geometry(), page.MapDialogRect(QRect(67, 15, 27, 12)));
    // A text the template's place cuts short in this font may be wider,
    // from the same place.
    const QRect advanced = page.GetDlgItem(kIdLayoutAdvanced)->geometry();
    EXPECT_EQ(advanced.topLeft(), page.MapDialogRect(QRect(12, 95, 73, 10)).topLeft());
    EXPECT_GE(advanced.width(), page.MapDialogRect(QRect(12, 95, 73, 10)).width());
    EXPECT_GE(advanced.width(), page.GetDlgItem(kIdLayoutAdvanced)->sizeHint().width());
    EXPECT_EQ(page.GetDlgItem(kIdLayoutNote)->geometry(), page.MapDialogRect(QRect(12, 110, 253, 19)));
    EXPECT_EQ(Text(page, kIdLayoutAdvanced), QString("&Advanced options"));
    auto* lines = qobject_cast<QComboBox*>(page.GetDlgItem(kIdLayoutLines));
    ASSERT_NE(lines, nullptr);
    EXPECT_TRUE(lines->isEditable());
    ASSERT_EQ(lines->count(), 40);
    EXPECT_EQ(lines->itemText(0), QString("21"));
    EXPECT_EQ(lines->itemText(39), QString("60"));
    auto* second = qobject_cast<QLineEdit*>(page.GetDlgItem(kIdLayoutSecondPage));
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->isReadOnly());
}

// A source that cannot be read, or whose text cannot be measured, is said
// so and the wizard stays where it was.
TEST_F(TextPagesTest, LayoutAnalysisFailuresAreShown)
{
    {
        SCOPED_TRACE("missing file");
        source = m_dir.Path() + "/gone.txt";
        wizard = std::make_unique<TextWizard>();
        STXImportSource record;
        record.strSourcePath = source;
        wizard->m_sources.push_back(record);
        wizard->Create();
        EXPECT_FALSE(wizard->layout->OnNextEntry());
        ASSERT_FALSE(shown.empty());
        EXPECT_NE(shown.back().find("XERR_FILENOTFOUND"), std::string::npos) << shown.back();
        wizard.reset();
    }
    {
        SCOPED_TRACE("analysis fails");
        source = m_dir.Path() + "/deposition.txt";
        factory.analysisFails = true;
        shown.clear();
        TextWizard& w = Open();
        EXPECT_FALSE(w.layout->OnNextEntry());
        ASSERT_FALSE(shown.empty());
        EXPECT_NE(shown.back().find("could not be measured"), std::string::npos) << shown.back();
    }
}

// "AssumeDosASCII" goes to the pre-parser; the three layout values come
// from the settings on the first entry (their defaults without them).
TEST_F(TextPagesTest, LayoutReadsItsSettings)
{
    {
        SCOPED_TRACE("defaults");
        TextWizard& w = Open();
        EXPECT_EQ(w.m_nKeepHdrFtr, 1);
        EXPECT_EQ(w.m_nExcludeUnnumberedPages, 0);
        EXPECT_EQ(w.m_nIncludeFooters, 1);
        EXPECT_EQ(factory.dosSeen, std::vector<bool>{false});
        wizard.reset();
    }
    {
        SCOPED_TRACE("stored");
        Store("KeepHdrFtr", 0);
        Store("CountNonLineNumPages", 0);
        Store("IncludeFooters", 0);
        Store("AssumeDosASCII", 1);
        TextWizard& w = Open();
        EXPECT_EQ(w.m_nKeepHdrFtr, 0);
        EXPECT_EQ(w.m_nExcludeUnnumberedPages, 1);
        EXPECT_EQ(w.m_nIncludeFooters, 0);
        EXPECT_EQ(factory.dosSeen.back(), true);
    }
}

// Next takes the values (only four characters of the lines box) and
// converts the file unless the advanced pages come first.
TEST_F(TextPagesTest, LayoutNextTakesTheValuesAndConverts)
{
    TextWizard& w = Open();
    Type(*w.layout, kIdLayoutLines, "123456");
    Type(*w.layout, kIdLayoutStartPage, "17");
    ASSERT_TRUE(w.Next());
    EXPECT_EQ(w.m_nLinesPerPage, 1234);
    EXPECT_EQ(w.m_nStartPage, 17);
    ASSERT_EQ(w.imports.size(), 1u);
    EXPECT_EQ(w.imports[0].source, source);
    EXPECT_TRUE(w.imports[0].notify);
    EXPECT_FALSE(w.imports[0].write);
    EXPECT_EQ(w.imports[0].lines, 1234);
    EXPECT_EQ(w.GetCurrentIndex(), TextWizard::kConfirm);
    wizard.reset();

    TextWizard& advanced = Open();
    Check(*advanced.layout, kIdLayoutAdvanced, true);
    Type(*advanced.layout, kIdLayoutStartPage, "abc");
    ASSERT_TRUE(advanced.Next());
    EXPECT_TRUE(advanced.m_bAdvanced);
    EXPECT_EQ(advanced.m_nStartPage, 0);  // not a number reads as 0
    EXPECT_TRUE(advanced.imports.empty());
    EXPECT_EQ(advanced.GetCurrentIndex(), TextWizard::kAdv1);
}

// A conversion that fails keeps the layout page.
TEST_F(TextPagesTest, LayoutStaysWhenTheConversionFails)
{
    TextWizard& w = Open();
    w.importFails = true;
    EXPECT_FALSE(w.Next());
    EXPECT_EQ(w.GetCurrentIndex(), TextWizard::kLayout);
    EXPECT_EQ(shown, std::vector<std::string>{"The conversion failed."});
}

// Back from the confirmation page asks first. No: the page stays and
// shows its preview again. Yes: the converted file and its summary record
// go, and Next converts again, leaving one record.
TEST_F(TextPagesTest, BackFromTheConfirmationAsksBeforeReimporting)
{
    TextWizard& w = Open();
    ASSERT_TRUE(w.Next());
    const std::string converted = w.m_strConvertedPath;
    ASSERT_TRUE(qvtest::Exists(converted));
    ASSERT_EQ(w.GetSummary().size(), 1u);
    EXPECT_NE(w.confirm->GetPreview()->GetTranscript(), nullptr);

    answers = {kIdNo};
    EXPECT_FALSE(w.Back());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "Going back will require the transcript to be re-imported.\r\nAre you sure you want to go back?");
    EXPECT_EQ(styles[0], kMbYesNo | kMbIconQuestion);
    EXPECT_EQ(w.GetCurrentIndex(), TextWizard::kConfirm);
    EXPECT_NE(w.confirm->GetPreview()->GetTranscript(), nullptr);
    EXPECT_TRUE(qvtest::Exists(converted));
    // Each open of the preview was given back before the next.
    EXPECT_EQ(sessions.opens, sessions.closes + 1);

    answers = {kIdYes};
    ASSERT_TRUE(w.Back());
    EXPECT_EQ(w.GetCurrentIndex(), TextWizard::kLayout);
    EXPECT_FALSE(qvtest::Exists(converted));
    EXPECT_TRUE(w.m_strConvertedPath.empty());
    EXPECT_TRUE(w.GetSummary().empty());
    EXPECT_EQ(sessions.opens, sessions.closes);

    ASSERT_TRUE(w.Next());
    EXPECT_EQ(w.imports.size(), 2u);
    EXPECT_EQ(w.GetSummary().size(), 1u);
    EXPECT_TRUE(qvtest::Exists(w.m_strConvertedPath));
}

// With the advanced options the layout page converts nothing, so going
// back to it asks nothing (the second advanced page asks instead).
TEST_F(TextPagesTest, BackToTheLayoutWithAdvancedOptionsAsksNothing)
{
    TextWizard& w = Open();
    Check(*w.layout, kIdLayoutAdvanced, true);
    ASSERT_TRUE(w.Next());
    ASSERT_TRUE(w.Back());
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(w.GetCurrentIndex(), TextWizard::kLayout);
}

// The confirmation page previews the converted transcript with the
// layout's numbers; Next takes the repaginate choice and lets the file go.
TEST_F(TextPagesTest, ConfirmationPreviewsTheConvertedTranscript)
{
    TextWizard& w = Open();
    Type(*w.layout, kIdLayoutStartPage, "31");
    Type(*w.layout, kIdLayoutLines, "28");
    ASSERT_TRUE(w.Next());
    CTXLengthPage& page = *w.confirm;
    EXPECT_TRUE(page.IsFirstConfirmationPage());
    ASSERT_NE(page.GetPreview()->GetTranscript(), nullptr);
    EXPECT_EQ(page.GetPreview()->GetTranscript(), sessions.files[w.m_strConvertedPath].get());
    EXPECT_EQ(page.GetPreviewFrame()->GetFirstPageNumber(), 31);
    EXPECT_EQ(page.GetPreviewFrame()->GetLinesPerPage(), 28);
    page.GetPreview()->GetClientWidget()->grab();  // the pages in view are known once painted
    EXPECT_EQ(page.GetPreviewFrame()->GetFirstVisiblePage(), 31);
    EXPECT_EQ(page.GetDlgItem(kIdConfirmPreview), page.GetPreviewFrame());
    EXPECT_EQ(page.GetPreviewFrame()->geometry(), page.MapDialogRect(QRect(8, 2, 314, 136)));
    // The control sits below the frame's header strip.
    QWidget* client = page.GetPreview()->GetHwnd();
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->parentWidget(), page.GetPreviewFrame());
    EXPECT_EQ(client->geometry().top(), page.GetPreviewFrame()->GetClientRect().top() + kPreviewHeaderHeight);
    EXPECT_TRUE(page.GetDlgItem(kIdConfirmRepaginate)->isVisibleTo(&page));
    EXPECT_EQ(Text(page, kIdConfirmRepaginate), QString("&Repaginate the transcript including New York header options"));

    ASSERT_TRUE(w.Next());  // no repagination: on to the end
    EXPECT_FALSE(w.m_bRepaginate);
    EXPECT_EQ(w.GetCurrentIndex(), TextWizard::kEnd);
    EXPECT_EQ(page.GetPreview()->GetTranscript(), nullptr);
    EXPECT_EQ(sessions.opens, sessions.closes);
}

// The second confirmation page: no repaginate option, the repaginated file
// in the preview with the record's numbers.
TEST_F(TextPagesTest, SecondConfirmationPreviewsTheRepaginatedTranscript)
{
    TextWizard& w = Open();
    ASSERT_TRUE(w.Next());
    Check(*w.confirm, kIdConfirmRepaginate, true);
    ASSERT_TRUE(w.Next());
    ASSERT_EQ(w.GetCurrentIndex(), TextWizard::kRepaginate);
    Check(*w.repaginate, kIdRepReformat, true);
    Type(*w.repaginate, kIdRepLines, "30");
    ASSERT_TRUE(w.Next()) << (shown.empty() ? "" : shown.back());
    ASSERT_EQ(w.GetCurrentIndex(), TextWizard::kConfirm2);
    CTXLengthPage& page = *w.confirm2;
    EXPECT_FALSE(page.IsFirstConfirmationPage());
    EXPECT_FALSE(page.GetDlgItem(kIdConfirmRepaginate)->isVisibleTo(&page));
    ASSERT_NE(page.GetPreview()->GetTranscript(), nullptr);
    EXPECT_EQ(page.GetPreview()->GetTranscript(), sessions.files[w.m_strRepaginatedPath].get());
    // The repaginator gave the transcript's own first page (0 asked).
    EXPECT_EQ(page.GetPreviewFrame()->GetFirstPageNumber(), 7);
    EXPECT_EQ(page.GetPreviewFrame()->GetLinesPerPage(), 30);
}

}  // namespace
}  // namespace textpages
