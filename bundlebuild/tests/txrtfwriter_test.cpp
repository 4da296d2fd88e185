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
std::string Continuation(int spacing, const std::string& text, bool closed)
{
    return "\\pard\\plain \\ql \\li0\\ri0\\sl" + std::to_string(spacing) +
           "\\slmult1\\noline\\linemod0\\f2\\fs22   " + text + (closed ? "\\par" : "") + "\r\n";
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
    const int s3 = CTranscriptRtfWriter::LineSpacing(3);
    const Row rows[] = {
        {"one line alone is numbered and closed", {"Only"}, Numbered(12000, "Only", true) + kPageEnd},
        {"a middle line split by a line feed", {"First", "Two\nWords", "Last"},
         Numbered(s3, "Two", true) + Continuation(s3, "Words", true) + Numbered(s3, "Last", false)},
        {"the last line split: its pieces stay open", {"First", "Last\rline"},
         Numbered(6000, "Last", false) + Continuation(6000, "line", false) + kPageEnd},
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
        EXPECT_FALSE(writer.Write(transcript, path));
        EXPECT_EQ(writer.GetResult(), CTranscriptRtfWriter::Result::WriteFailed);
        EXPECT_EQ(writer.GetErrno(), ENOSPC);
    }
    EXPECT_EQ(qvtest::ReadText(path), "keep me");

    CTranscriptRtfWriter writer;
    EXPECT_FALSE(writer.Write(transcript, dir.Path() + "/missing/out.rtf"));
    EXPECT_EQ(writer.GetResult(), CTranscriptRtfWriter::Result::CreateFailed);

    ASSERT_TRUE(writer.Write(transcript, path));
    EXPECT_THAT(qvtest::ReadText(path), HasSubstr("Line 25"));
}

// What a reader of the file sees: LibreOffice lays it out as one page per
// transcript page, each line with a line number that starts again on each
// page; unrtf reads every text. (LibreOffice reads neither \noline nor
// \pgnstart: it numbers the continuation paragraph too and counts the
// header's pages from 1, so those two are checked in the text above.)
TEST(TranscriptRtfWriter, OutsideReadersSeeThePagination)
{
    qvtest::TempDir dir("rtfwriter-");
    const std::string path = dir.Path() + "/depo.rtf";
    CMemoryTXFile transcript;
    std::vector<std::string> first = NumberedLines(25, "Question");
    first[3] = "Split here\nand continued";
    transcript.AddPage(7, first);
    transcript.AddPage(8, NumberedLines(25, "Answer"));
    transcript.AddPage(9, NumberedLines(10, "Closing"));
    ASSERT_TRUE(CTranscriptRtfWriter().Write(transcript, path));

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
        EXPECT_TRUE(std::regex_search(*text, std::regex("\\n\\s*1\\s+" + std::string(row.stem) + " 1\\b"))) << *text;
        for (int n = 1; n <= row.lines; ++n) {
            if (page == 1 && n == 4)
                continue;
            const std::string line = std::string(row.stem) + " " + std::to_string(n);
            EXPECT_TRUE(std::regex_search(*text, std::regex("\\n\\s*[0-9]+\\s+" + line + "\\b"))) << line;
        }
        if (page == 1) {
            EXPECT_TRUE(std::regex_search(*text, std::regex("\\n\\s*4\\s+Split here")));
            EXPECT_THAT(*text, HasSubstr("and continued"));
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
