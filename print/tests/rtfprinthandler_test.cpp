// The rich-text print handler: sheet counts (single page, duplex padding,
// documents of several pages), the preview's scale, and pages printed to
// PDF and read back.
#include "platform/print/printers.h"
#include "print/ui/printstate.h"
#include "print/ui/rtfprinthandler.h"
#include "testsupport/tool.h"
#include "transcript/themes/printsetup.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

using namespace qvprint;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Numbers the paragraphs from 1, so a test picks the document's length by count and can look for
// each paragraph by its number. Lines(2) holds "Line1 of the cover" and "Line2 of the cover";
// Lines(0) is still a well-formed document, with no paragraph.
std::string Lines(int count)
{
    // \fs24 counts in half points, so the text is 12 points high.
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}\\f0\\fs24 ";
    for (int i = 1; i <= count; ++i)
        rtf += "Line" + std::to_string(i) + " of the cover\\par ";
    return rtf + "}";
}

class RTFPrintHandler : public ::testing::Test {
protected:
    void SetUp() override
    {
        // SetPrinterSystem replaces the system that Printers() works with for the whole process
        // and hands back the one before, which TearDown needs.
        m_before = SetPrinterSystem(std::make_shared<CPdfPrinters>(
            std::vector<CPdfPrinters::SPrinter>{{"Test Printer", {}, {}, 300}}, "Test Printer"));
        // The process id keeps test programs running at the same time from writing to one file.
        m_pdf = (std::filesystem::temp_directory_path() / ("qv_rtfprint_" + std::to_string(::getpid()) + ".pdf"))
                    .string();
        // The rich-text setup is shared state outside the fixture, so a value changed by one test
        // would carry over into the next.
        m_blank = printstate::GetRichTextSetup()->nBlankDuplexAfterCover;
    }
    void TearDown() override
    {
        printstate::GetRichTextSetup()->nBlankDuplexAfterCover = m_blank;
        SetPrinterSystem(m_before);
        // Removing a file that was not written is no error, so tests that print nothing may end
        // here too.
        std::filesystem::remove(m_pdf);
    }

    std::shared_ptr<IPrinterSystem> m_before;
    std::string m_pdf;
    int32_t m_blank = 0;
};

TEST_F(RTFPrintHandler, SheetCounts)
{
    auto ic = Printers().CreateIC("Test Printer");
    ASSERT_TRUE(ic);
    CRTFPrintHandler handler;
    EXPECT_EQ(handler.GetSheetCount(nullptr, ic.get()), 0);
    EXPECT_EQ(handler.GetDocumentTitle(), "Rich Text Document");
    const std::string cover = Lines(3);
    // A valid pointer with length 0 counts as no document: no sheets, as before SetRTF was called.
    handler.SetRTF(cover.data(), 0);
    EXPECT_EQ(handler.GetSheetCount(nullptr, ic.get()), 0);

    handler.SetRTF(cover.data(), static_cast<uint32_t>(cover.size()));
    EXPECT_EQ(handler.GetSheetCount(nullptr, ic.get()), 1);
    // A blank back after a one-page cover on a duplex job only.
    printstate::GetRichTextSetup()->nBlankDuplexAfterCover = 1;
    // One page plus its blank back makes 2. The setting alone adds nothing: the same call without
    // duplex gives 1.
    EXPECT_EQ(handler.GetSheetCount(nullptr, ic.get(), ic.get(), true), 2);
    EXPECT_EQ(handler.GetSheetCount(nullptr, ic.get(), ic.get(), false), 1);
    printstate::GetRichTextSetup()->nBlankDuplexAfterCover = 0;
    EXPECT_EQ(handler.GetSheetCount(nullptr, ic.get(), ic.get(), true), 1);

    // A document of several pages counts every page.
    const std::string longer = Lines(150);
    handler.SetRTF(longer.data(), static_cast<uint32_t>(longer.size()));
    // A lower bound, because the exact breaks depend on font metrics. At 12 points a line, 150
    // lines take 1800 points, more than two 11-inch sheets (1584).
    EXPECT_GE(handler.GetSheetCount(nullptr, ic.get()), 3);
    // A single-page document is one sheet without a layout.
    handler.SetSinglePage(true);
    EXPECT_EQ(handler.GetSheetCount(nullptr, ic.get()), 1);
}

TEST_F(RTFPrintHandler, PreviewDrawsSmallerThanTheZoomAlone)
{
    auto printer = CDC::ForInformation(SDeviceCaps::ForSheet(300, 300, 8.5, 11, 0.25, 0.25));
    auto screen = CDC::ForInformation(SDeviceCaps::ForSheet(96, 96, 8.5, 11, 0, 0));
    // With one context as both output and attribute the zoom drops out: 300 dpi over 96 is 3.125,
    // although 2.0 is passed.
    EXPECT_DOUBLE_EQ(CRTFPrintHandler::DocumentScale(printer.get(), printer.get(), 2.0f), 300 / 96.0);
    // Zoom 2.0 stands for 100 %, so a 96-dpi screen gives 96 / 96 * 2.0 / 2, then divided by 1.04:
    // about 0.96. Zoom 1.0 gives half of that.
    EXPECT_DOUBLE_EQ(CRTFPrintHandler::DocumentScale(screen.get(), printer.get(), 2.0f), 1.0 / 1.04);
    EXPECT_DOUBLE_EQ(CRTFPrintHandler::DocumentScale(screen.get(), printer.get(), 1.0f), 0.5 / 1.04);
}

TEST_F(RTFPrintHandler, PrintsEveryPageOnce)
{
    const std::string rtf = Lines(150);
    CRTFPrintHandler handler(true);
    handler.SetRTF(rtf.data(), static_cast<uint32_t>(rtf.size()));
    handler.SetTitle("Cover");
    EXPECT_EQ(handler.GetDocumentTitle(), "Cover");
    auto dc = Printers().CreateDC("Test Printer", SDevMode{});
    ASSERT_TRUE(dc);
    // Counted on the context that is drawn on, so the page breaks belong to that printer's
    // resolution.
    const int sheets = handler.GetSheetCount(nullptr, dc.get(), dc.get(), false);
    ASSERT_GE(sheets, 3);
    ASSERT_TRUE(dc->StartDoc(handler.GetDocumentTitle(), m_pdf));
    for (int sheet = 0; sheet < sheets; ++sheet) {
        dc->StartPage();
        EXPECT_TRUE(handler.DrawSheet(dc.get(), dc.get(), sheet, 2.0f, false, nullptr));
        dc->EndPage();
    }
    // Past the last page: nothing, and no failure.
    EXPECT_TRUE(handler.DrawSheet(dc.get(), dc.get(), sheets, 2.0f, false, nullptr));
    dc->EndDoc();
    if (!qvtest::ToolOrSkip("pdftotext"))
        return;
    const auto text = qvtest::RunToolText({"pdftotext", "-layout", m_pdf, "-"});
    ASSERT_TRUE(text);
    // Every line once: none lost and none repeated at a page break.
    for (int i = 1; i <= 150; ++i) {
        // The closing " of" keeps "Line1" from being found inside "Line10" or "Line150".
        const std::string line = "Line" + std::to_string(i) + " of";
        const auto at = text->find(line);
        ASSERT_NE(at, std::string::npos) << line;
        // The second search starts one character after the first hit, so a line repeated on the
        // next page is found.
        EXPECT_EQ(text->find(line, at + 1), std::string::npos) << line;
    }
    const auto first = qvtest::RunToolText({"pdftotext", "-f", "1", "-l", "1", m_pdf, "-"});
    ASSERT_TRUE(first);
    EXPECT_THAT(*first, HasSubstr("Line1 of"));
    // The last line must be missing here; otherwise the whole document could have landed on one
    // sheet and still passed the search above.
    EXPECT_THAT(*first, Not(HasSubstr("Line150 of")));
}

}  // namespace
