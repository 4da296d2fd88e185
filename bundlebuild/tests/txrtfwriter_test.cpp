// The transcript as RTF: the document's pieces against a transcript built in
// memory, the file write through the one replacement, and the layout as an
// outside word processor (LibreOffice) and unrtf read it.
#include "bundlebuild/txrtfwriter.h"

#include "memtxfile.h"
#include "platform/fs/faultfs.h"
#include "testsupport/files.h"
#include "testsupport/tool.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace {

using platform::fs::FaultyFileSystem;
using platform::fs::Op;
using qvtest::CMemoryTXFile;
using ::testing::HasSubstr;
using ::testing::Not;

size_t Count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

std::vector<std::string> NumberedLines(int count, const std::string& stem)
{
    std::vector<std::string> lines;
    for (int n = 1; n <= count; ++n)
        lines.push_back(stem + " " + std::to_string(n));
    return lines;
}

// The paragraphs as the templates make them.
std::string Numbered(int spacing, const std::string& text, bool closed)
{
    return "\\pard\\plain \\ql \\li0\\ri0\\sl" + std::to_string(spacing) + "\\slmult1\\linemod1\\f2\\fs22   " + text +
           (closed ? "\\par" : "") + "\r\n";
}
// A later piece of a line: a one-cell row, which takes no line number.
std::string Continuation(int spacing, const std::string& text)
{
    return "\\trowd\\trgaph0\\trleft0\\trpaddl0\\trpaddr0\\trpaddt0\\trpaddb0\\cellx10040"
           "\\pard\\plain \\intbl\\ql \\li0\\ri0\\sl" +
           std::to_string(spacing) + "\\slmult1\\noline\\linemod0\\f2\\fs22   " + text + "\\cell\\row\r\n";
}
const std::string kPageEnd = "}\\pard\\plain \\ql \\li0\\ri0\\sl480\\slmult1\\nowidctlpar\\faauto\\rin0\\lin0\\itap0";

TEST(TranscriptRtfWriter, PagesAndTheirSpacing)
{
    CMemoryTXFile transcript;
    transcript.AddPage(5, NumberedLines(25, "Line"));
    transcript.AddPage(6, NumberedLines(24, "Next"));
    const std::string rtf = CTranscriptRtfWriter().ToText(transcript);

    EXPECT_EQ(rtf.rfind("{\\rtf1\\ansi\\ansicpg1252\\uc1", 0), 0u);
    // Numbering starts at the first printed page number.
    EXPECT_THAT(rtf, HasSubstr("\\sectd \\psz1\\pgnrestart\\pgnstart5\\linemod1\\linex0"));
    EXPECT_EQ(Count(rtf, "\\page\r\n"), 1u);
    EXPECT_THAT(rtf, HasSubstr(Numbered(480, "Line 1", true)));
    EXPECT_THAT(rtf, HasSubstr(Numbered(500, "Next 1", true)));
    // The last line of a page is left open; the page end follows at once.
    EXPECT_THAT(rtf, HasSubstr(Numbered(480, "Line 25", false) + kPageEnd + "\\page\r\n"));
    EXPECT_THAT(rtf, HasSubstr(Numbered(500, "Next 24", false) + kPageEnd + "}}\r\n"));
    EXPECT_EQ(rtf.substr(rtf.size() - 4), "}}\r\n");
    EXPECT_EQ(transcript.held, 0);
}

TEST(TranscriptRtfWriter, LinePieces)
{
    struct Row {
        const char* name;
        std::vector<std::string> lines;  // the page's lines
        std::string expected;            // a part of the page block
    };
    // The rows of a page (every piece of every line) share its height.
    const Row rows[] = {
        {"one line alone is numbered and closed", {"Only"}, Numbered(12000, "Only", true) + kPageEnd},
        {"a middle line split by a line feed", {"First", "Two\nWords", "Last"},
         Numbered(3000, "Two", true) + Continuation(3000, "Words") + Numbered(3000, "Last", false) + kPageEnd},
        {"the last line split: the row ends the page", {"First", "Last\rline"},
         Numbered(4000, "Last", true) + Continuation(4000, "line") + kPageEnd},
        {"CR LF is one break", {"First", "A\r\nB", "Last"},
         Numbered(3000, "A", true) + Continuation(3000, "B") + Numbered(3000, "Last", false)},
        {"two breaks, one at the end", {"First", "A\nB\r", "Last"},
         Numbered(2400, "A", true) + Continuation(2400, "B") + Continuation(2400, "") +
             Numbered(2400, "Last", false)},
        {"an empty line is numbered and closed, also last", {"First", ""},
         Numbered(6000, "", true) + kPageEnd},
        {"backslash and braces are escaped", {"a\\b {c}"}, Numbered(12000, "a\\\\b \\{c\\}", true)},
        {"a long line is kept whole", {std::string(300, 'x') + "END"},
         Numbered(12000, std::string(300, 'x') + "END", true)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CMemoryTXFile transcript;
        transcript.AddPage(1, row.lines);
        EXPECT_THAT(CTranscriptRtfWriter().ToText(transcript), HasSubstr(row.expected));
    }
}

// A page break right after a table is lost by LibreOffice: a page with rows
// closes its last line, and the next page's first paragraph starts the page
// itself; a page without rows is followed by the usual break.
TEST(TranscriptRtfWriter, PageAfterRowsStartsItself)
{
    CMemoryTXFile transcript;
    transcript.AddPage(1, {"One", "Two\nmore", "Three"});
    transcript.AddPage(2, {"Four", "Five"});
    transcript.AddPage(3, {"Six"});
    const std::string rtf = CTranscriptRtfWriter().ToText(transcript);
    EXPECT_THAT(rtf, HasSubstr(Numbered(3000, "Three", true) + kPageEnd + "\\pard\\plain \\ql"));
    EXPECT_THAT(rtf, HasSubstr("{\\pard\\plain \\pagebb\\ql \\li0\\ri0\\sl6000\\slmult1\\linemod1\\f2\\fs22   Four\\par"));
    EXPECT_THAT(rtf, HasSubstr(Numbered(6000, "Five", false) + kPageEnd + "\\page\r\n"));
    EXPECT_EQ(Count(rtf, "\\page\r\n"), 1u);
    EXPECT_EQ(Count(rtf, "\\pagebb"), 1u);
}

// A page without lines has no count to share the height by: the block is
// written with the usual spacing and the next page still follows.
TEST(TranscriptRtfWriter, PageWithoutLines)
{
    CMemoryTXFile transcript;
    transcript.AddPage(1);
    transcript.AddPage(2, {"After"});
    const std::string rtf = CTranscriptRtfWriter().ToText(transcript);
    EXPECT_THAT(rtf, HasSubstr("\\sl480\\slmult1\\nowidctlpar\\faauto\\rin0\\lin0\\itap0\\f2\\fs22\\lang1033"
                               "\\langfe1033\\cgrid\\langnp1033\\langfenp1033{" + kPageEnd + "\\page\r\n"));
    EXPECT_THAT(rtf, HasSubstr(Numbered(12000, "After", true)));
}

TEST(TranscriptRtfWriter, FailedWriteKeepsTheOldFile)
{
    qvtest::TempDir dir("rtfwriter-");
    const std::string path = dir.Path() + "/out.rtf";
    qvtest::WriteText(path, "keep me");
    CMemoryTXFile transcript;
    transcript.AddPage(1, NumberedLines(25, "Line"));
    {
        FaultyFileSystem fs;
        fs.FailNth(Op::Write, 1, ENOSPC, dir.Path());
        CTranscriptRtfWriter writer;
        EXPECT_FALSE(writer.Write(transcript, NativePath::FromNative(path)));
        EXPECT_EQ(writer.GetResult(), CTranscriptRtfWriter::Result::WriteFailed);
        EXPECT_EQ(writer.GetErrno(), ENOSPC);
    }
    EXPECT_EQ(qvtest::ReadText(path), "keep me");

    CTranscriptRtfWriter writer;
    EXPECT_FALSE(writer.Write(transcript, NativePath::FromNative(dir.Path() + "/missing/out.rtf")));
    EXPECT_EQ(writer.GetResult(), CTranscriptRtfWriter::Result::CreateFailed);

    ASSERT_TRUE(writer.Write(transcript, NativePath::FromNative(path)));
    EXPECT_THAT(qvtest::ReadText(path), HasSubstr("Line 25"));
}

// What a reader of the file sees: LibreOffice lays it out as one page per
// transcript page, each transcript line with its own number, starting again
// on each page, however many breaks the lines hold (the text of a line
// after a break has no number, as in the text save); unrtf reads every
// text. (LibreOffice does not read \pgnstart: it counts the header's pages
// from 1, so that is checked in the text above.)
TEST(TranscriptRtfWriter, OutsideReadersSeeThePagination)
{
    qvtest::TempDir dir("rtfwriter-");
    const std::string path = dir.Path() + "/depo.rtf";
    CMemoryTXFile transcript;
    std::vector<std::string> first = NumberedLines(25, "Question");
    first[3] = "Split here\nand continued";
    first[9] += "\r\nafter a CR LF";
    first[24] += "\nlast line broken";
    transcript.AddPage(7, first);
    // A page where every other line holds a break, two of them at times:
    // its rows must still fit one page.
    std::vector<std::string> second = NumberedLines(25, "Answer");
    for (size_t n = 0; n < second.size(); n += 2)
        second[n] += n % 4 == 0 ? "\nmore\nand more" : "\r\nmore";
    transcript.AddPage(8, second);
    transcript.AddPage(9, NumberedLines(10, "Closing"));
    ASSERT_TRUE(CTranscriptRtfWriter().Write(transcript, NativePath::FromNative(path)));

    if (qvtest::ToolOrSkip("unrtf")) {
        const auto text = qvtest::RunToolText({"unrtf", "--text", path});
        ASSERT_TRUE(text);
        for (const char* line : {"Question 1", "Split here", "and continued", "Answer 25", "Closing 10"})
            EXPECT_THAT(*text, HasSubstr(line)) << line;
    }

    if (!qvtest::ToolOrSkip("soffice") || !qvtest::ToolOrSkip("pdftotext"))
        return;
    const auto converted = qvtest::RunToolText({"soffice", "-env:UserInstallation=file://" + dir.Path() + "/lo",
                                                "--headless", "--convert-to", "pdf", "--outdir", dir.Path(), path});
    ASSERT_TRUE(converted);
    const std::string pdf = dir.Path() + "/depo.pdf";
    const auto info = qvtest::RunToolText({"pdfinfo", pdf});
    ASSERT_TRUE(info);
    EXPECT_THAT(*info, ::testing::ContainsRegex("Pages: +3"));
    struct PageRow {
        const char* stem;
        int lines;
    };
    const PageRow pages[] = {{"Question", 25}, {"Answer", 25}, {"Closing", 10}};
    for (int page = 1; page <= 3; ++page) {
        SCOPED_TRACE(page);
        const auto text = qvtest::RunToolText(
            {"pdftotext", "-layout", "-f", std::to_string(page), "-l", std::to_string(page), pdf, "-"});
        ASSERT_TRUE(text);
        const PageRow& row = pages[page - 1];
        for (int n = 1; n <= row.lines; ++n) {
            if (page == 1 && n == 4)
                continue;
            // The number LibreOffice prints is the transcript's line number.
            const std::string line = std::to_string(n) + "\\s+" + row.stem + " " + std::to_string(n) + "\\b";
            EXPECT_TRUE(std::regex_search(*text, std::regex("(^|\\n)\\s*" + line))) << line << "\n" << *text;
        }
        // Text after a break stands on a row of its own, without a number.
        const auto unnumbered = [&](const std::string& piece) {
            return std::regex_search(*text, std::regex("\\n[ \\t]+" + piece + "\\b"));
        };
        if (page == 1) {
            EXPECT_TRUE(std::regex_search(*text, std::regex("\\n\\s*4\\s+Split here")));
            for (const char* piece : {"and continued", "after a CR LF", "last line broken"})
                EXPECT_TRUE(unnumbered(piece)) << piece;
        }
        if (page == 2) {
            EXPECT_TRUE(unnumbered("and more"));
            EXPECT_FALSE(std::regex_search(*text, std::regex("\\n\\s*(2[6-9]|[3-9][0-9])\\s"))) << *text;
        }
        // Nothing of another page's lines.
        for (const PageRow& other : pages) {
            if (&other == &row)
                continue;
            EXPECT_THAT(*text, Not(HasSubstr(other.stem)));
        }
    }
}

}  // namespace
