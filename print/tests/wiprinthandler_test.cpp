// The word-index print handler: pagination into columns and pages, and
// sheets printed to PDF and read back (columns, headings, references,
// counts, page numbers).
#include "platform/print/printers.h"
#include "print/ui/pubwiprinthandler.h"
#include "print/ui/wiprinthandler.h"
#include "search/ui/wiprinthandler.h"
#include "search/ui/tests/wifixture.h"
#include "testsupport/tool.h"
#include "transcript/themes/printsetup.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QProgressDialog>
#include <QTimer>

#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>

using namespace qvprint;
using ::testing::HasSubstr;
using wifixture::CFixtureWordList;
using wifixture::DocRow;
using wifixture::TxRow;

namespace {

// Builds word lists in memory, lays them out through the print handlers and checks the recorded
// page starts, the text of a printed PDF or the pixels of a preview. The fixture replaces the
// process-wide printer system for the length of a test and puts the former one back afterwards.
// Handlers get the address of the shared setup, so a test can change a field and have the next
// sheet count use it. Printing writes the one PDF that the word reader later parses, so it has to
// come first. Layout checks mostly run ahead of the tool checks and so still count where the PDF
// tools are not installed.
class WIPrintHandler : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_before = SetPrinterSystem(std::make_shared<CPdfPrinters>(
            std::vector<CPdfPrinters::SPrinter>{{"Test Printer", {}, {}, 300}}, "Test Printer"));
        // The process id keeps test processes running side by side from overwriting each other's
        // PDF.
        m_pdf = (std::filesystem::temp_directory_path() / ("qv_wiprint_" + std::to_string(::getpid()) + ".pdf"))
                    .string();
        m_setup.nColumns = 3;
        m_setup.nPageNumPos = 2;
    }
    void TearDown() override
    {
        SetPrinterSystem(m_before);
        // Removing a file that does not exist is no error, so tests that print nothing pass
        // through here too.
        std::filesystem::remove(m_pdf);
    }

    // Words "w000".. under headings of their first letters, each with
    // references on two pages.
    static std::shared_ptr<CFixtureWordList> Words(int count)
    {
        auto list = std::make_shared<CFixtureWordList>();
        // No letter equals 0, so the first word gets a heading as well.
        char last = 0;
        for (int i = 0; i < count; ++i) {
            // The letter changes every 20 words: number 19 is a019 and number 20 is b020. After 26
            // letters, at 520 words, it starts again at a.
            const char letter = static_cast<char>('a' + (i / 20) % 26);
            if (letter != last)
                list->AddHeading(static_cast<char>(letter - 'a' + 'A'));
            last = letter;
            char text[16];
            std::snprintf(text, sizeof text, "%c%03d", letter, i);
            // Three hits on two pages, which the tests expect to print as 12:3,7 15:2 and to count
            // as (3).
            list->AddWord(text, {TxRow(12, 3), TxRow(12, 7), TxRow(15, 2)});
        }
        return list;
    }

    // Prints every sheet to the PDF file; the sheet count.
    int Print(CWIPrintHandler& handler)
    {
        auto dc = Printers().CreateDC("Test Printer", SDevMode{});
        EXPECT_TRUE(dc);
        // ASSERT macros need a function returning void, so a missing device context is reported
        // above and left by hand here.
        if (!dc)
            return 0;
        // The sheets are counted on the same device context they are drawn on, and this must
        // precede the drawing loop that depends on the count.
        const int sheets = handler.GetSheetCount(nullptr, dc.get(), dc.get(), false);
        EXPECT_TRUE(dc->StartDoc(handler.GetDocumentTitle(), m_pdf));
        for (int sheet = 0; sheet < sheets; ++sheet) {
            dc->StartPage();
            // Sheets count from 0 while PDF pages count from 1. A zoom of 2.0 is full size, as the
            // preview test gets half size from 1.0.
            EXPECT_TRUE(handler.DrawSheet(dc.get(), dc.get(), sheet, 2.0f, false, reinterpret_cast<void*>(1)));
            dc->EndPage();
        }
        dc->EndDoc();
        return sheets;
    }

    struct SWord {
        // Left and top edge in points as pdftotext reports them, with y growing down the page.
        double x, y;
        std::string text;
    };
    // The words of a page of the PDF with their positions.
    std::vector<SWord> PageWords(int page)
    {
        std::vector<SWord> words;
        const auto out = qvtest::RunToolText(
            {"pdftotext", "-bbox", "-f", std::to_string(page), "-l", std::to_string(page), m_pdf, "-"});
        // A failed tool run yields an empty list, which the callers' lookups then report.
        if (!out)
            return words;
        std::istringstream in(*out);
        std::string line;
        while (std::getline(in, line)) {
            // With -bbox each word stands on a line of its own; page and header lines lack this
            // tag and are skipped.
            const auto at = line.find("<word xMin=\"");
            if (at == std::string::npos)
                continue;
            SWord word{};
            std::sscanf(line.c_str() + at, "<word xMin=\"%lf\" yMin=\"%lf\"", &word.x, &word.y);
            // The search starts at the word tag, so this finds the end of the opening tag, and the
            // text is what lies between it and the closing tag.
            const auto open = line.find('>', at);
            const auto close = line.find("</word>", open);
            word.text = line.substr(open + 1, close - open - 1);
            words.push_back(word);
        }
        return words;
    }

    std::shared_ptr<IPrinterSystem> m_before;
    std::string m_pdf;
    // Handlers are given its address, so it has to outlive them; they are locals of the test
    // bodies and go first.
    CWordIndexPS m_setup{CHdrFtr()};
};

TEST_F(WIPrintHandler, PaginatesIntoColumnsAndPages)
{
    // 300 words at 20 to a letter bring 15 headings, and headings take rows of the list as well.
    auto list = Words(300);
    CWIPrintHandler handler(list, nullptr, false, &m_setup);
    auto ic = Printers().CreateIC("Test Printer");
    ASSERT_TRUE(ic);
    const int pages = handler.GetSheetCount(nullptr, ic.get());
    ASSERT_GT(pages, 1);
    const auto& starts = handler.GetPageStarts();
    ASSERT_EQ(static_cast<int>(starts.size()), pages);
    EXPECT_EQ(starts[0], (CWIPrintHandler::SPageStart{0, 0}));
    for (size_t i = 1; i < starts.size(); ++i) {
        // Strictly greater holds because these words have short references: no word is long enough
        // to spread over a page break and start two pages with the same row.
        EXPECT_GT(starts[i].row, starts[i - 1].row);
        EXPECT_LT(starts[i].row, list->GetEntryCount());
    }
    const auto geometry = handler.GetColumnGeometry();
    // 300 is the figure given to the test printer in SetUp; the integer division makes the gap 18.
    EXPECT_EQ(geometry.gap, 300 / 16);
    // A column's pitch is made up of the separator, a gap on both sides and the text width, with
    // nothing left over.
    EXPECT_EQ(geometry.pitch - geometry.separator - 2 * geometry.gap, geometry.textWidth);

    // More columns hold more on a page.
    m_setup.nColumns = 5;
    EXPECT_LT(handler.GetSheetCount(nullptr, ic.get()), pages);
    // An empty list has no pages.
    CWIPrintHandler empty(std::make_shared<CFixtureWordList>(), nullptr, false, &m_setup);
    EXPECT_EQ(empty.GetSheetCount(nullptr, ic.get()), 0);
}

TEST_F(WIPrintHandler, CancelledProgressLeavesNoPages)
{
    auto list = Words(300);
    CWIPrintHandler handler(list, nullptr, true, &m_setup);
    auto ic = Printers().CreateIC("Test Printer");
    QString shown;
    // The timer is queued before the count and can fire only when the layout processes events with
    // its dialog up. It fires once, so the second count below runs undisturbed. Had no dialog been
    // found, the label would stay empty and fail its check.
    QTimer::singleShot(0, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* progress = qobject_cast<QProgressDialog*>(widget)) {
                shown = progress->labelText();
                progress->cancel();
            }
    });
    EXPECT_EQ(handler.GetSheetCount(nullptr, ic.get()), 0);
    EXPECT_EQ(shown, QStringLiteral("Preparing word index page layout..."));
    // Cancelling drops the pages already laid out rather than leaving a partial result.
    EXPECT_TRUE(handler.GetPageStarts().empty());
    // Not cancelled, the same handler counts its pages.
    EXPECT_GT(handler.GetSheetCount(nullptr, ic.get()), 1);
}

TEST_F(WIPrintHandler, ListThatFillsItsLastColumnHasNoEmptyPage)
{
    auto ic = Printers().CreateIC("Test Printer");
    ASSERT_TRUE(ic);
    // Grow the list one word at a time: a page is added only when a word
    // needs it, so the count never jumps by two and each last page starts
    // at a row of the list.
    int previous = 0;
    // A step adds four words, and a fifth row when a new letter begins: going from 180 to 184
    // words adds the heading J.
    for (int count = 180; count <= 260; count += 4) {
        auto list = Words(count);
        CWIPrintHandler handler(list, nullptr, false, &m_setup);
        const int pages = handler.GetSheetCount(nullptr, ic.get());
        // Zero marks the first round, which has no earlier count to compare with.
        if (previous) {
            EXPECT_LE(pages, previous + 1) << count;
        }
        EXPECT_LT(handler.GetPageStarts().back().row, list->GetEntryCount()) << count;
        previous = pages;
    }
}

TEST_F(WIPrintHandler, WordContinuedOnTheNextPageFromItsReference)
{
    auto list = std::make_shared<CFixtureWordList>();
    list->AddHeading('A');
    std::vector<std::optional<SWordWheelRow>> rows;
    // Each reference has a page of its own, so none can be joined to the one before by a comma,
    // and the single word is far too long for one page.
    for (uint32_t page = 1; page <= 3000; ++page)
        rows.push_back(TxRow(page, 1 + page % 25));
    list->AddWord("always", rows);
    m_setup.nColumns = 2;
    CWIPrintHandler handler(list, nullptr, false, &m_setup);
    auto ic = Printers().CreateIC("Test Printer");
    const int pages = handler.GetSheetCount(nullptr, ic.get());
    ASSERT_GE(pages, 2);
    const auto& starts = handler.GetPageStarts();
    // Row 0 is the heading and row 1 the word, so the second page starts inside the same word, at
    // a reference other than its first.
    EXPECT_EQ(starts[1].row, 1u);
    EXPECT_GT(starts[1].value, 0);
    ASSERT_EQ(Print(handler), pages);
    if (!qvtest::ToolOrSkip("pdftotext"))
        return;
    // The second page takes the word up at the reference it recorded.
    const auto second = PageWords(2);
    // References are numbered from 0 and their pages from 1, so a recorded value of 1200 must
    // appear as 1201:. The colon stops a shorter number from matching the start of a longer one.
    const std::string expected = std::to_string(starts[1].value + 1) + ":";
    bool found = false;
    for (const SWord& word : second)
        found = found || word.text.rfind(expected, 0) == 0;
    EXPECT_TRUE(found) << expected;
}

TEST_F(WIPrintHandler, PrintsColumnsHeadingsAndReferences)
{
    auto list = Words(150);
    CWIPrintHandler handler(list, nullptr, false, &m_setup);
    const int sheets = Print(handler);
    ASSERT_GE(sheets, 1);
    if (qvtest::ToolOrSkip("pdfinfo")) {
        const auto info = qvtest::RunToolText({"pdfinfo", m_pdf});
        ASSERT_TRUE(info);
        // The closing line break pins the number, so that 1 does not match 10.
        EXPECT_THAT(*info, ::testing::ContainsRegex("Pages: +" + std::to_string(sheets) + "\n"));
    }
    if (!qvtest::ToolOrSkip("pdftotext"))
        return;
    const auto words = PageWords(1);
    std::set<int> columns;
    std::map<std::string, SWord> byText;
    for (const SWord& word : words) {
        // Four characters with a small first letter pick out words such as a000 and pass over
        // headings and references. Dividing x by 20 points gathers the words of one column under
        // one number.
        if (word.text.size() == 4 && word.text[0] >= 'a' && word.text[0] <= 'z')
            columns.insert(static_cast<int>(word.x / 20));
        // emplace keeps the first entry for a text. The same references repeat after every word,
        // so the one kept for 12:3,7 is the one beside a000.
        byText.emplace(word.text, word);
    }
    EXPECT_EQ(columns.size(), 3u);
    // The heading letter stands above its first word.
    ASSERT_TRUE(byText.count("A"));
    ASSERT_TRUE(byText.count("a000"));
    EXPECT_LT(byText["A"].y, byText["a000"].y);
    // The heading is set in from the left edge of the words below it.
    EXPECT_GT(byText["A"].x, byText["a000"].x);
    // References follow the word on its line: page:line, lines of the same
    // page after a comma, a blank between pages.
    ASSERT_TRUE(byText.count("12:3,7"));
    ASSERT_TRUE(byText.count("15:2"));
    EXPECT_NEAR(byText["12:3,7"].y, byText["a000"].y, 3.0);
    const auto text = qvtest::RunToolText({"pdftotext", "-layout", "-f", "1", "-l", "1", m_pdf, "-"});
    ASSERT_TRUE(text);
    EXPECT_THAT(*text, HasSubstr("a000 12:3,7 15:2"));
    EXPECT_THAT(*text, HasSubstr("Page 1"));
}

TEST_F(WIPrintHandler, CountsAndPageNumberingAndSeparateWords)
{
    m_setup.bIncludeHits = true;
    m_setup.nPageNumbering = 40;
    auto list = Words(10);
    CWIPrintHandler handler(list, nullptr, false, &m_setup);
    // Entry 0 is the heading A, so entry 1 is the first word.
    EXPECT_EQ(handler.WordText(list->GetEntry(1)->pWord), "a000 (3)");
    ASSERT_EQ(Print(handler), 1);
    if (!qvtest::ToolOrSkip("pdftotext"))
        return;
    auto text = qvtest::RunToolText({"pdftotext", "-layout", m_pdf, "-"});
    ASSERT_TRUE(text);
    // The count is measured with the word: the references follow it.
    EXPECT_THAT(*text, HasSubstr("a000 (3) 12:3,7 15:2"));
    EXPECT_THAT(*text, HasSubstr("Page 40"));

    // Words on their own lines: the references go below.
    m_setup.bIncludeHits = false;
    m_setup.bWordsSeparate = true;
    // The same handler prints again with the changed setup and overwrites the earlier PDF.
    ASSERT_EQ(Print(handler), 1);
    const auto words = PageWords(1);
    double wordY = -1, referenceY = -1;
    for (const SWord& word : words) {
        if (word.text == "a000")
            wordY = word.y;
        // The negative start value lets only the first reference through, which is the one
        // belonging to a000.
        if (word.text == "12:3,7" && referenceY < 0)
            referenceY = word.y;
    }
    EXPECT_GT(referenceY, wordY + 5);
}

TEST_F(WIPrintHandler, TranscriptHandlerPrintsItsCoverInFront)
{
    const std::string cover = "{\\rtf1\\ansi\\fs28 Deposition of the witness\\par}";
    CPVXWIPrintHandler handler(nullptr, Words(10), false, &m_setup);
    EXPECT_EQ(handler.GetDocumentTitle(), "Word Index");
    EXPECT_EQ(handler.GetStoredPrintType(), 7);
    EXPECT_EQ(handler.GetPrintType(), 3);
    auto ic = Printers().CreateIC("Test Printer");
    // Ten words fit on one sheet, so whatever is added to the count below comes from the cover.
    EXPECT_EQ(handler.GetSheetCount(nullptr, ic.get()), 1);
    EXPECT_EQ(handler.GetCoverPageCount(), 0);

    handler.SetCoverPage(cover.data(), static_cast<uint32_t>(cover.size()));
    EXPECT_EQ(handler.GetSheetCount(nullptr, ic.get()), 2);
    EXPECT_EQ(handler.GetCoverPageCount(), 1);
    // Number 1 is the cover; word-index page numbers count from 1 behind it.
    EXPECT_EQ(handler.PageNumberToSheet(1, 0), 0);
    // One cover sheet plus the zero-based index 1 of page 2 gives sheet 2. The mapping is not
    // capped at the two sheets that exist.
    EXPECT_EQ(handler.PageNumberToSheet(2, 0), 2);
    ASSERT_EQ(Print(handler), 2);
    if (qvtest::ToolOrSkip("pdftotext")) {
        const auto first = qvtest::RunToolText({"pdftotext", "-f", "1", "-l", "1", m_pdf, "-"});
        const auto second = qvtest::RunToolText({"pdftotext", "-layout", "-f", "2", "-l", "2", m_pdf, "-"});
        ASSERT_TRUE(first && second);
        EXPECT_THAT(*first, HasSubstr("Deposition of the witness"));
        EXPECT_THAT(*first, ::testing::Not(HasSubstr("a000")));
        EXPECT_THAT(*second, HasSubstr("a000 12:3,7 15:2"));
    }

    // A word-index setup applied on its sheet lays the sheets out again.
    EXPECT_FALSE(handler.IsLayoutDirty());
    struct CSheet : CEventProducer {
        std::string ProducerName() const override { return "sheet"; }
    } sheet;
    // The handler is never handed this producer, so the change has to reach it through the event
    // system.
    sheet.FireSimple(DrxEventType::kPageSetupWordIndex, 13);
    EXPECT_TRUE(handler.IsLayoutDirty());

    // Not printed when the setup says so, though the transcript has one.
    m_setup.nNoCoverPagePrint = 1;
    // The cover is still set in the handler; the setup alone takes it out of the count, and page
    // number 1 falls back to the first index sheet.
    EXPECT_EQ(handler.GetSheetCount(nullptr, ic.get()), 1);
    EXPECT_EQ(handler.PageNumberToSheet(1, 0), 0);
}

TEST_F(WIPrintHandler, PreviewDrawsTheSheetScaledInsideThePaper)
{
    auto list = Words(40);
    CWIPrintHandler handler(list, nullptr, false, &m_setup);
    auto ic = Printers().CreateIC("Test Printer");
    ASSERT_EQ(handler.GetSheetCount(nullptr, ic.get()), 1);
    // Half size on a 96 dpi screen: a letter sheet is 408 by 528.
    QImage image(420, 540, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The block ends the drawing context before the pixels are read. The screen is drawn on
        // while the printer context serves as the reference device.
        auto screen = CDC::ForImage(image, SDeviceCaps::ForSheet(96, 96, 8.5, 11, 0, 0));
        EXPECT_TRUE(handler.DrawSheet(screen.get(), ic.get(), 0, 1.0f, false, reinterpret_cast<void*>(1)));
    }
    int inked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                ++inked;
                EXPECT_TRUE(x < 408 && y < 528) << x << "," << y;
            }
    // Without a minimum of ink a blank preview would pass the bounds check above.
    EXPECT_GT(inked, 500);
    // A sheet the index does not have draws nothing.
    auto screen = CDC::ForImage(image, SDeviceCaps::ForSheet(96, 96, 8.5, 11, 0, 0));
    // The list has one sheet, number 0, so 1 is the first number out of range.
    EXPECT_FALSE(handler.DrawSheet(screen.get(), ic.get(), 1, 1.0f, false, nullptr));
}

TEST_F(WIPrintHandler, BundleHandlerWritesItsOwnReferences)
{
    auto list = std::make_shared<CFixtureWordList>();
    list->AddHeading('P');
    list->AddWord("plaintiff", {TxRow(12, 3), TxRow(12, 7), TxRow(15, 2)});
    std::vector<std::optional<SWordWheelRow>> many;
    // Integer division puts up to three lines on a page: 1 and 2 on page 100, 3 to 5 on 101, and
    // so on to 24 and 25 on 108.
    for (uint32_t line = 1; line <= 25; ++line)
        many.push_back(TxRow(100 + line / 3, line));
    list->AddWord("pursuant", many);
    // Four columns are narrow enough that the 25 references need more than one line.
    m_setup.nColumns = 4;
    cui::CPubWIPrintHandler handler(nullptr, list, false, &m_setup);
    ASSERT_EQ(Print(handler), 1);
    if (!qvtest::ToolOrSkip("pdftotext"))
        return;
    const auto words = PageWords(1);
    std::map<std::string, SWord> byText;
    std::vector<SWord> lineStarts;
    double left = 1e9;
    for (const SWord& word : words) {
        byText.emplace(word.text, word);
        left = std::min(left, word.x);
    }
    // One blank between pages, a comma before a further line of a page.
    ASSERT_TRUE(byText.count("12:3,7"));
    ASSERT_TRUE(byText.count("15:2"));
    EXPECT_NEAR(byText["12:3,7"].y, byText["plaintiff"].y, 3.0);
    // The long word wraps: continuation lines are indented and start with
    // a reference written in full.
    std::map<int, SWord> firstOfLine;
    for (const SWord& word : words)
        if (word.y > byText["pursuant"].y + 3 && word.text.find(':') != std::string::npos) {
            // Dropping the fraction of y puts the words of one line under one key, and the
            // leftmost of them is kept as the start of the line.
            const int row = static_cast<int>(word.y);
            if (!firstOfLine.count(row) || word.x < firstOfLine[row].x)
                firstOfLine[row] = word;
        }
    ASSERT_FALSE(firstOfLine.empty());
    for (const auto& [row, word] : firstOfLine) {
        EXPECT_NE(word.text[0], ',') << word.text;
        EXPECT_GT(word.x, byText["pursuant"].x + 5) << word.text;
    }
}

// Exhibits and native documents have pages without lines: each page is
// printed once for all its hits, beside transcript references as before.
TEST_F(WIPrintHandler, BundleHandlerPrintsAPageWithoutLinesOnce)
{
    auto list = std::make_shared<CFixtureWordList>();
    list->AddHeading('E');
    // Six hits on three pages, to be printed as 3 5 9.
    list->AddWord("exhibit", {DocRow(3), DocRow(3), DocRow(3), DocRow(5), DocRow(5), DocRow(9)});
    // The two hits on page 4 shrink to one number, while the transcript hits around them keep page
    // and line, joined by a comma on page 14.
    list->AddWord("evidence", {TxRow(12, 3), DocRow(4), DocRow(4), TxRow(14, 1), TxRow(14, 2)});
    cui::CPubWIPrintHandler handler(nullptr, list, false, &m_setup);
    ASSERT_EQ(Print(handler), 1);
    if (!qvtest::ToolOrSkip("pdftotext"))
        return;
    const auto text = qvtest::RunToolText({"pdftotext", "-layout", m_pdf, "-"});
    ASSERT_TRUE(text);
    // The line break shows that nothing follows the last page, such as a repeat of it.
    EXPECT_THAT(*text, HasSubstr("exhibit 3 5 9\n"));
    EXPECT_THAT(*text, HasSubstr("evidence 12:3 4 14:1,2\n"));
}

TEST_F(WIPrintHandler, WordIndexMakesTheBundleHandlerOnceInstalled)
{
    auto list = Words(3);
    // With no factory installed there is no handler to make, and the result is null.
    EXPECT_EQ(wiprint::CreatePrintHandler(nullptr, list), nullptr);
    cui::InstallPubWIPrintHandler();
    // The caller owns the returned handler, so it goes straight into a unique_ptr.
    std::unique_ptr<cui::CPubWIPrintHandler> handler(wiprint::CreatePrintHandler(&m_setup, list));
    // The factory is process-wide. It is cleared before the assertions, so a failure cannot leave
    // it installed for later tests.
    wiprint::SetPrintHandlerFactory({});
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(handler->GetWordList(), list);
    EXPECT_EQ(handler->GetPrintSetup(), &m_setup);
    EXPECT_EQ(handler->GetDocumentTitle(), "Word Index");
}

}  // namespace
