// The sample deposition printed to PDF by the program's own transcript
// print, read back with `pdftotext -layout` and taken through the plain-text
// converter: every page, page number and numbered line of the transcript it
// was printed from.
#include "import/converters/converters.h"
#include "import/converters/tests/txlines.h"
#include "platform/print/printers.h"
#include "print/tests/printpdf.h"
#include "print/ui/printstate.h"
#include "print/ui/txprinthandler.h"
#include "testsupport/files.h"
#include "testsupport/tool.h"
#include "transcript/sessionmgr.h"
#include "transcript/stream/auxdata.h"
#include "transcript/txfile.h"
#include "transcript/txpage.h"
#include "util/xerr.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

namespace {

using txlines::SLine;

// The words of a line's first row, one blank apart (the layout read back
// from a PDF keeps the words, not the run of blanks between them).
std::string FirstRow(std::string_view text)
{
    std::string row;
    for (char c : text.substr(0, text.find('\n'))) {
        if (c != ' ')
            row += c;
        else if (!row.empty() && row.back() != ' ')
            row += ' ';
    }
    if (!row.empty() && row.back() == ' ')
        row.pop_back();
    return row;
}

std::vector<SLine> ReadLines(CTXFile& file) { return txlines::ReadLines(file, FirstRow); }

std::vector<SLine> ReadLines(const std::string& path) { return txlines::ReadLines(path, FirstRow); }

class PrintedText : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_before = qvprint::SetPrinterSystem(std::make_shared<qvprint::CPdfPrinters>(
            std::vector<qvprint::CPdfPrinters::SPrinter>{{"Test Printer", {}, {}, 300}}, "Test Printer"));
    }
    void TearDown() override { qvprint::SetPrinterSystem(m_before); }

    std::shared_ptr<qvprint::IPrinterSystem> m_before;
};

TEST_F(PrintedText, TheSampleDepositionPrintedToPdfConvertsToItsPages)
{
    if (!qvtest::ToolAvailable("pdftotext"))
        GTEST_SKIP() << "pdftotext not installed (poppler-utils)";
    const std::string original = std::string(QV_SAMPLES_DIR) + "/sample-deposition.ptx";
    ASSERT_TRUE(qvtest::Exists(original)) << "build qvsamples_run first";
    qvtest::TempDir dir("qvprintedtext-");
    const std::string pdf = dir.Path() + "/printed.pdf";
    std::vector<SLine> expected;
    {
        CTXSessionMgr sessions;
        CTXFile* file = sessions.OpenSession(original);
        ASSERT_NE(file, nullptr);
        expected = ReadLines(*file);
        CTXAuxData aux;
        CTxPS setup{CHdrFtr()};
        setup.nDoubleSpacing = 0;
        CTXPrintHandler handler(file, &aux, 0, &setup);
        EXPECT_GT(printtest::PrintSheetsToPdf(handler, pdf, "Transcript"), 0);
        (void)sessions.CloseSession(file);
    }
    ASSERT_FALSE(expected.empty());
    const std::string text = dir.Path() + "/printed.txt";
    ASSERT_TRUE(qvtest::RunTool({"pdftotext", "-layout", pdf, text}));

    CTextToPvxConverter converter;
    STXTextLayout layout;
    layout.nPageNumsPresent = 1;
    converter.SetLayout(layout);
    converter.SetSourceFile(text);
    converter.SetOutputFile(dir.Path() + "/~txi.tmp");
    ASSERT_TRUE(converter.Convert()) << XErrGetCode();
    if (std::getenv("QV_KEEP_PDF"))
        dir.Keep();
    EXPECT_EQ(converter.GetLinesPerPage(), 25);
    const std::vector<SLine> converted = ReadLines(dir.Path() + "/~txi.tmp");
    EXPECT_EQ(converted.size(), expected.size());
    for (size_t i = 0; i < std::min(converted.size(), expected.size()); ++i)
        ASSERT_EQ(converted[i], expected[i]) << "line " << i;
}

}  // namespace
