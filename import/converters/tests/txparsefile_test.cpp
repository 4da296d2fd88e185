// The transcript line readers: one line and a line feed per read, pages in
// order, the progress value, a transcript without pages.
#include "import/converters/txparsefile.h"

#include "testsupport/tool.h"
#include "transcript/stream/auxdata.h"
#include "transcript/txpage.h"
#include "transcript/txwriter.h"
#include "util/xerr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A transcript of pages written from their line texts.
std::string WriteTranscriptPages(const std::string& folder, const std::vector<std::vector<std::string>>& pages)
{
    // Pages go to an intermediate file first, from which WriteFinalFile makes the transcript that
    // the reader opens.
    const std::string lump = folder + "/pages.lump";
    const std::string ptx = folder + "/pages.ptx";
    CTXWriteFile writer;
    EXPECT_TRUE(writer.Create(lump));
    for (size_t p = 0; p < pages.size(); ++p) {
        // The index counts from 0 and the page number from 1. Only the second page gets the flag,
        // which is why the first test expects a count of one such page.
        CTranscriptPage page(static_cast<uint16_t>(p), static_cast<uint32_t>(p + 1));
        if (p == 1)
            page.SetPageFlags(2);  // without line numbers
        for (size_t n = 0; n < pages[p].size(); ++n)
            page.AddLine(static_cast<uint8_t>(n + 1), pages[p][n]);
        EXPECT_TRUE(writer.WritePage(page));
    }
    // The writer has to finish the intermediate file before WriteFinalFile reads it.
    EXPECT_TRUE(writer.Finish());
    CTXAuxData aux;
    EXPECT_TRUE(WriteFinalFile(lump, ptx, false, 0, aux, 0, std::string(), true));
    return ptx;
}

TEST(TXParseFile, ReadsEveryLineInOrder)
{
    qvtest::TempDir dir("qvtpf-");
    std::vector<std::vector<std::string>> pages(3);
    for (int p = 0; p < 3; ++p)
        for (int n = 1; n <= 30; ++n)
            pages[static_cast<size_t>(p)].push_back("page " + std::to_string(p) + " line " + std::to_string(n));
    const std::string ptx = WriteTranscriptPages(dir.Path(), pages);
    CTXParseFile reader;
    ASSERT_TRUE(reader.Open(ptx, 0));
    std::vector<std::string> read;
    char buffer[64];
    // Open already stands on the first line, so the loop reads before it moves on; NextLine
    // returns false after the last line.
    do {
        EXPECT_LE(reader.GetPosition(), int64_t{reader.GetPageIndex()} * 25 + 25);
        const int32_t got = reader.Read(buffer, sizeof buffer);
        // The count includes the line feed but not the closing null. It must be above zero before
        // buffer[got - 1] is looked at.
        ASSERT_GT(got, 0);
        ASSERT_EQ(buffer[got - 1], '\n');
        ASSERT_EQ(buffer[got], '\0');
        read.emplace_back(buffer, static_cast<size_t>(got - 1));
    } while (reader.NextLine());
    ASSERT_EQ(read.size(), 90u);
    EXPECT_EQ(read[0], "page 0 line 1");
    EXPECT_EQ(read[89], "page 2 line 30");
    EXPECT_EQ(reader.GetPagesWithoutLineNumbers(), 1);
    // Past the last page.
    EXPECT_EQ(reader.Read(buffer, sizeof buffer), 0);
    EXPECT_FALSE(reader.NextLine());
}

TEST(TXParseFile, LongLinesAreCut)
{
    qvtest::TempDir dir("qvtpf-");
    const std::string ptx = WriteTranscriptPages(dir.Path(), {{std::string(100, 'x')}});
    CTXParseFile reader;
    ASSERT_TRUE(reader.Open(ptx, 0));
    char buffer[16];
    // Of the 16 bytes, one goes to the null and one to the line feed, which leaves 14 for text;
    // the result is 14 + 1 = 15.
    EXPECT_EQ(reader.Read(buffer, sizeof buffer), 15);
    EXPECT_EQ(std::string(buffer), std::string(14, 'x') + "\n");
}

TEST(TXParseFile, OpenFailures)
{
    qvtest::TempDir dir("qvtpf-");
    // Cleared first, so that the code read below comes from this Open.
    XErrClear();
    CTXParseFile missing;
    EXPECT_FALSE(missing.Open(dir.Path() + "/none.ptx", 0));
    EXPECT_EQ(XErrGetCode(), "TPF_SESSIONERR");

    // A transcript without pages can be written; it is the reader that refuses it, with a code of
    // its own.
    const std::string empty = WriteTranscriptPages(dir.Path(), {});
    XErrClear();
    CTXParseFile noPages;
    EXPECT_FALSE(noPages.Open(empty, 0));
    EXPECT_EQ(XErrGetCode(), "TPF_OPENERR");
}

TEST(TXParseFileFly, ReadsThePagesItIsHanded)
{
    CTranscriptPage first(0, 1), second(1, 2);
    first.AddLine(1, "one");
    first.AddLine(2, "two");
    second.AddLine(7, "seven");
    // This reader takes its pages from SetPage, so Open gets no path. The pages are declared
    // before it and outlive it.
    CTXParseFileFly reader;
    ASSERT_TRUE(reader.Open("", 0));
    char buffer[32];
    reader.SetPage(&first);
    EXPECT_EQ(reader.Read(buffer, sizeof buffer), 4);
    EXPECT_TRUE(reader.NextLine());
    EXPECT_EQ(std::string(buffer, 3), "one");
    EXPECT_EQ(reader.Read(buffer, sizeof buffer), 4);
    EXPECT_EQ(std::string(buffer, 3), "two");
    // False means the end of the page handed over, not of the whole text; the next SetPage starts
    // again.
    EXPECT_FALSE(reader.NextLine());
    reader.SetPage(&second);
    EXPECT_EQ(reader.Read(buffer, sizeof buffer), 6);
    // Page index 1 gives 25, and the line's own number 7 is added, although it is the first line
    // on its page.
    EXPECT_EQ(reader.GetPosition(), 25 + 7);
}

}  // namespace
