// The bundle's transcript printed as one job: its cover, its pages and its
// word index behind them, made from the transcript's word list, printed to
// PDF and read back (sheets by pdfinfo, texts and page numbers by
// pdftotext); and the word index's header and footer with the transcript's
// own texts.
#include "platform/print/printers.h"
#include "print/tests/printpdf.h"
#include "print/ui/fenbrooktxprinthandler.h"
#include "print/ui/wiprinthandler.h"
#include "search/ui/tests/wifixture.h"
#include "testsupport/tool.h"
#include "transcript/tests/memtxfile.h"
#include "transcript/themes/printsetup.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

using namespace qvprint;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

constexpr char kCover[] = "{\\rtf1\\ansi\\fs28 Deposition of the witness\\par}";

std::shared_ptr<wifixture::CFixtureWordList> Words()
{
    auto list = std::make_shared<wifixture::CFixtureWordList>();
    list->AddHeading('A');
    list->AddWord("apple", {wifixture::TxRow(2, 3), wifixture::TxRow(2, 7), wifixture::TxRow(3, 2)});
    list->AddWord("answer", {wifixture::TxRow(1, 4)});
    return list;
}

class BundlePrint : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_before = SetPrinterSystem(std::make_shared<CPdfPrinters>(
            std::vector<CPdfPrinters::SPrinter>{{"Test Printer", {}, {}, 300}}, "Test Printer"));
        for (uint32_t number = 1; number <= 3; ++number) {
            CTranscriptPage& page = m_file.AddPage(number);
            for (uint8_t line = 1; line <= 5; ++line)
                page.AddLine(line, "Q.  Line " + std::to_string(number) + "-" + std::to_string(line) + "?");
        }
        m_setup.nDoubleSpacing = 0;
    }
    void TearDown() override { SetPrinterSystem(m_before); }

    std::string PageText(const std::string& pdf, int page)
    {
        const auto text = qvtest::RunToolText(
            {"pdftotext", "-layout", "-f", std::to_string(page), "-l", std::to_string(page), pdf, "-"});
        EXPECT_TRUE(text);
        return text ? *text : std::string();
    }

    qvtest::CMemoryTXFile m_file;
    CTxPS m_setup{CHdrFtr()};
    qvtest::TempDir m_dir{"bundleprint-"};
    std::shared_ptr<IPrinterSystem> m_before;
};

bool HasNumber(const std::string& text, int number)
{
    return std::regex_search(text, std::regex("(^|[^0-9:,])" + std::to_string(number) + "([^0-9:,]|$)"));
}

TEST_F(BundlePrint, WordIndexFollowsTheTranscriptInOneJob)
{
    CTXAuxData aux;
    aux.CoverPageRtf.Assign(kCover, sizeof kCover - 1);
    m_file.fillAux = [](CTXAuxData& read) { read.CoverPageRtf.Assign(kCover, sizeof kCover - 1); };
    m_setup.nAppendWordIndex = 1;
    cui::CFenbrookTXPrintHandler handler(&m_file, &aux, 0, &m_setup, false, Words(), false);
    ASSERT_NE(handler.GetWordIndexPart(), nullptr);

    // Cover and three pages (even: no padding), then one index page.
    const std::string pdf = m_dir.Path() + "/bundle.pdf";
    ASSERT_EQ(printtest::PrintSheetsToPdf(handler, pdf, "Transcript"), 5);
    EXPECT_EQ(handler.GetTranscriptPageCount(), 4);
    EXPECT_EQ(handler.GetAppendedIndexPageCount(), 1);
    const auto info = qvtest::RunToolText({"pdfinfo", pdf});
    ASSERT_TRUE(info);
    EXPECT_THAT(*info, ::testing::ContainsRegex("Pages: +5"));

    EXPECT_THAT(PageText(pdf, 1), HasSubstr("Deposition of the witness"));
    EXPECT_THAT(PageText(pdf, 2), HasSubstr("Line 1-1?"));
    EXPECT_THAT(PageText(pdf, 4), HasSubstr("Line 3-5?"));
    const std::string index = PageText(pdf, 5);
    EXPECT_THAT(index, HasSubstr("apple 2:3,7 3:2"));
    EXPECT_THAT(index, HasSubstr("answer 1:4"));
    // The cover comes once, in front; the index goes on from page 3.
    EXPECT_THAT(index, Not(HasSubstr("Deposition")));
    EXPECT_TRUE(HasNumber(index, 4)) << index;
    EXPECT_EQ(handler.GetLastPageNumber(0), 4);

    // A duplex job starts the index on a sheet of its own.
    m_setup.nAppendWordIndex = 1;
    CTXAuxData plain;
    cui::CFenbrookTXPrintHandler odd(&m_file, &plain, 0, &m_setup, false, Words(), false);
    auto ic = Printers().CreateIC("Test Printer");
    EXPECT_EQ(odd.GetSheetCount(nullptr, nullptr, ic.get(), true), 4 + 1);
    EXPECT_EQ(odd.GetSheetCount(nullptr, nullptr, ic.get(), false), 3 + 1);

    // Without AppendWordIndex the job ends with the transcript.
    m_setup.nAppendWordIndex = 0;
    cui::CFenbrookTXPrintHandler none(&m_file, &aux, 0, &m_setup, false, Words(), false);
    EXPECT_EQ(none.GetSheetCount(nullptr, ic.get()), 4);
    EXPECT_EQ(none.GetAppendedIndexPageCount(), 0);
    // No word list: nothing to append.
    m_setup.nAppendWordIndex = 1;
    cui::CFenbrookTXPrintHandler noList(&m_file, &aux, 0, &m_setup, false, std::shared_ptr<IWIWordList>(), false);
    EXPECT_EQ(noList.GetWordIndexPart(), nullptr);
    EXPECT_EQ(noList.GetSheetCount(nullptr, ic.get()), 4);
}

// The word index's header and footer carry the transcript's own texts when
// its auxiliary data has them in use, else the theme's.
TEST_F(BundlePrint, WordIndexHeaderHasTheTranscriptsOwnTexts)
{
    CWordIndexPS setup{CHdrFtr()};
    struct Case {
        const char* name;
        uint8_t inUse;
        bool shown;
    } const cases[] = {{"texts in use", 1, true}, {"texts not in use", 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_file.fillAux = [&c](CTXAuxData& read) {
            read.HdrFtrTexts.SetLine(0, "Smith v. Jones", nullptr, "Vol. 2");
            read.HdrFtrTexts.SetLine(2, "Acme Reporting", nullptr, nullptr);
            read.bHasHdrFtr = c.inUse;
        };
        CPVXWIPrintHandler handler(&m_file, Words(), false, &setup);
        const std::string pdf = m_dir.Path() + "/index" + std::to_string(c.inUse) + ".pdf";
        auto dc = Printers().CreateDC("Test Printer", SDevMode{});
        ASSERT_TRUE(dc);
        ASSERT_EQ(handler.GetSheetCount(nullptr, dc.get(), dc.get(), false), 1);
        ASSERT_TRUE(dc->StartDoc("Index", pdf));
        ASSERT_TRUE(dc->StartPage());
        ASSERT_TRUE(handler.DrawSheet(dc.get(), dc.get(), 0, 2.0f, false, reinterpret_cast<void*>(1)));
        ASSERT_TRUE(dc->EndPage());
        ASSERT_TRUE(dc->EndDoc());
        const std::string text = PageText(pdf, 1);
        EXPECT_THAT(text, HasSubstr("apple"));
        for (const char* own : {"Smith v. Jones", "Vol. 2", "Acme Reporting"}) {
            if (c.shown) {
                EXPECT_THAT(text, HasSubstr(own));
            } else {
                EXPECT_THAT(text, Not(HasSubstr(own)));
            }
        }
        if (c.shown) {
            // Header above the words, footer below them.
            const size_t header = text.find("Smith v. Jones");
            EXPECT_LT(header, text.find("apple"));
            EXPECT_GT(text.find("Acme Reporting"), text.find("answer"));
        }
    }
}

}  // namespace
