// The portable transcript format converter, read back through the
// converted transcript writer and the transcript library's reader.
#include "import/converters/converters.h"
#include "import/converters/ptfdata.h"
#include "import/converters/ptfstructure.h"

#include "platform/fs/faultfs.h"
#include "testsupport/env.h"
#include "testsupport/files.h"
#include "testsupport/tool.h"
#include "transcript/stream/auxdata.h"
#include "transcript/txfile.h"
#include "transcript/txpage.h"
#include "transcript/txwriter.h"
#include "util/guid.h"
#include "util/xerr.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

namespace {

// A file line as the format's writers end it.
std::string Crlf(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& l : lines)
        out += l + "\r\n";
    return out;
}

struct PtfPage {
    uint32_t number;
    std::vector<std::pair<int, std::string>> lines;  // number, text (rows joined by LF)
    std::vector<std::string> stamps;
};

// Converts text as a .ptf file, writes the result as a transcript and reads
// its pages back.
class PtfRun {
public:
    explicit PtfRun(const std::string& text) : m_dir("ptf-")
    {
        m_source = m_dir.Path() + "/source.ptf";
        m_lump = m_dir.Path() + "/~txi.tmp";
        m_final = m_dir.Path() + "/out.ptx";
        qvtest::WriteText(m_source, text);
    }
    bool Convert(CPtfToPvxConverter::ProgressHook hook = {})
    {
        converter = std::make_unique<CPtfToPvxConverter>(&aux, &data);
        converter->SetSourceFile(m_source);
        converter->SetOutputFile(m_lump);
        converter->SetLineMap(&lineMap);
        if (hook)
            converter->SetProgressHook(std::move(hook));
        if (scanner)
            converter->SetPageScanner(scanner);
        return converter->Convert();
    }
    std::vector<PtfPage> Pages()
    {
        std::vector<PtfPage> pages;
        CTXAuxData copy;
        copy.szTitle.Set(aux.szTitle);
        if (!WriteEnvelope(m_lump, m_final, 0, copy, true)) {
            ADD_FAILURE() << "WriteEnvelope: " << XErrGetCode();
            return pages;
        }
        CTXFile file;
        if (!file.Open(m_final, CTranscriptKey())) {
            ADD_FAILURE() << "open";
            return pages;
        }
        for (uint32_t i = 0; i < file.GetPageCount(); ++i) {
            CTranscriptPage* page = file.GetPage(i);
            PtfPage p{file.GetPageNumber(i), {}, {}};
            for (CNumberedLine* l = page ? page->GetFirstLine() : nullptr; l != nullptr; l = l->GetNext()) {
                p.lines.emplace_back(l->bLineNumber, std::string(l->GetTextView()));
                p.stamps.emplace_back(l->GetText2View());
            }
            file.ReleasePage(page);
            pages.push_back(std::move(p));
        }
        return pages;
    }
    const std::string& Lump() const { return m_lump; }

    CTXAuxData aux;
    CPtfData data;
    CTXLineMap lineMap;
    CPtfToPvxConverter::PageScanner scanner;
    std::unique_ptr<CPtfToPvxConverter> converter;

private:
    qvtest::TempDir m_dir;
    std::string m_source;
    std::string m_lump;
    std::string m_final;
};

std::string ExportShaped()
{
    return Crlf({
        "begin=Head", "type=ptf", "version=1.3", "end=Head",
        "begin=CaseInfo", "path=", "name=Vell v. Orrin", "end=CaseInfo",
        "begin=TranscriptInfo", "name=Deposition of Harriet Vell", "datetime=2010 5 21 3 7 9",
        "begin=comments", "=First line", "=Second line", "end=comments",
        "firstpage=12", "pagelen=25", "pagenames=,0,40", "linetimestamps=00:01,,00:03,00:04,00:05",
        "end=TranscriptInfo",
        "begin=ActiveIssues", "5=Damages", "7=Liability",
        "begin=IssueNumbering", "5=A.1", "5=B.2", "end=IssueNumbering",
        "end=ActiveIssues",
        "begin=DeletedIssues", "9=Gone", "end=DeletedIssues",
        "begin=Annotations", "quick=1 i=3", "quick=2 i=0",
        "begin=anno", "pos=3 4 4 2", "issues=5 7", "attach=exhibit.pdf",
        "begin=note", "=Check this", "=and this", "end=note", "end=anno",
        "end=Annotations",
        "begin=Text", "1=Q. Where were you?", "2=A. At home.", "fmt=pb", "1=Q. Alone?", "2=A. Yes.",
        "3=Q. Sure?", "end=Text",
    });
}

}  // namespace

// A file as the case export writes it: pages, numbers, time stamps, aux
// data, issues and annotations.
TEST(PtfToPvx, ExportShapedFileBecomesTranscript)
{
    PtfRun run(ExportShaped());
    ASSERT_TRUE(run.Convert()) << XErrGetCode();
    EXPECT_EQ(run.converter->GetFirstPage(), 12);
    EXPECT_EQ(run.converter->GetLinesPerPage(), 25);
    EXPECT_EQ(run.converter->GetPageCount(), 2);
    EXPECT_STREQ(run.aux.szTitle.c_str(), "Deposition of Harriet Vell");
    EXPECT_STREQ(run.aux.szFreeText.c_str(), "First line\r\nSecond line\r\n");
    EXPECT_EQ(run.aux.TxDate.Year, 2010);
    EXPECT_EQ(run.aux.TxDate.Month, 5);
    EXPECT_EQ(run.aux.TxDate.Day, 21);
    EXPECT_EQ(run.aux.TxTime, 3 * 256 + 7);

    // Page names: empty and 0 give the default (first page + index).
    const auto pages = run.Pages();
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].number, 12u);
    EXPECT_EQ(pages[1].number, 13u);
    ASSERT_EQ(pages[0].lines.size(), 2u);
    EXPECT_EQ(pages[0].lines[0], (std::pair<int, std::string>(1, "Q. Where were you?")));
    EXPECT_EQ(pages[0].lines[1], (std::pair<int, std::string>(2, "A. At home.")));
    EXPECT_EQ(pages[0].stamps[0], "00:01");
    EXPECT_EQ(pages[0].stamps[1], "");
    ASSERT_EQ(pages[1].lines.size(), 3u);
    EXPECT_EQ(pages[1].lines[2].second, "Q. Sure?");
    EXPECT_EQ(pages[1].stamps[0], "00:03");

    // Absolute lines 0..4 -> page * 256 + position.
    EXPECT_EQ(run.lineMap, (CTXLineMap{{0, 1}, {1, 2}, {2, 257}, {3, 258}, {4, 259}}));

    const auto& issues = run.data.Issues();
    ASSERT_EQ(issues.size(), 2u);
    EXPECT_EQ(issues[0].nNumber, 5);
    EXPECT_STREQ(issues[0].pszText1, "Damages");
    EXPECT_EQ(issues[0].pszText2, nullptr);
    EXPECT_STREQ(issues[0].pszText3, "A.1");  // the second label for 5 is ignored
    EXPECT_EQ(issues[1].pszText3, nullptr);

    const auto& annos = run.data.Annotations();
    ASSERT_EQ(annos.size(), 3u);
    EXPECT_TRUE(annos[0]->quickMark);
    EXPECT_EQ(annos[0]->issueIds, std::vector<uint32_t>{3});
    EXPECT_EQ(annos[0]->startPage, 0);
    EXPECT_EQ(annos[0]->startLine, 2);
    EXPECT_TRUE(annos[1]->issueIds.empty());
    EXPECT_EQ(annos[1]->dateTime.GetStatus(), COleDateTime::invalid);
    EXPECT_STREQ(annos[2]->text, "Check this\r\nand this\r\n");
    EXPECT_STREQ(annos[2]->attachment, "exhibit.pdf");
    EXPECT_EQ(annos[2]->issueIds, (std::vector<uint32_t>{5, 7}));
    EXPECT_EQ(annos[2]->startColumn, 4);
    EXPECT_EQ(annos[2]->startPage, 1);
    EXPECT_EQ(annos[2]->startLine, 2);
    EXPECT_EQ(annos[2]->endPage, 1);
    EXPECT_EQ(annos[2]->endLine, 3);
}

// Two Text lines with one number make one line: the columns of an
// annotation on the second shift by the first text and its line feed, and
// only the second's absolute line enters the map. A line name of 0 (or an
// empty one) continues the pending line too.
TEST(PtfToPvx, ContinuationLinesJoin)
{
    PtfRun run(Crlf({"begin=TranscriptInfo", "firstpage=1", "pagelen=25", "linenames=1,1,0,,2",
                     "linetimestamps=t0,t1,t2,t3,t4", "end=TranscriptInfo", "begin=Annotations", "begin=anno",
                     "pos=1 2 3 1", "end=anno", "end=Annotations", "begin=Text", "1=abc", "1=de", "9=f", "9=g",
                     "9=h", "end=Text"}));
    ASSERT_TRUE(run.Convert()) << XErrGetCode();
    const auto pages = run.Pages();
    ASSERT_EQ(pages.size(), 1u);
    ASSERT_EQ(pages[0].lines.size(), 2u);
    EXPECT_EQ(pages[0].lines[0], (std::pair<int, std::string>(1, "abc\nde\nf\ng")));
    EXPECT_EQ(pages[0].stamps[0], "t0");
    EXPECT_EQ(pages[0].lines[1], (std::pair<int, std::string>(2, "h")));
    EXPECT_EQ(pages[0].stamps[1], "t4");
    EXPECT_EQ(run.lineMap, (CTXLineMap{{3, 1}, {4, 2}}));
    const auto& a = *run.data.Annotations()[0];
    EXPECT_EQ(a.startColumn, 2 + 4);
    EXPECT_EQ(a.startLine, 1);
    EXPECT_EQ(a.endColumn, 1 + 9);
    EXPECT_EQ(a.endLine, 1);
}

// Before version 1.3 a page also ends when it is full: it is cut at the
// page length, the next line opens the next page, and an annotation on
// that line lands there.
TEST(PtfToPvx, OldVersionPagesCutAtPageLength)
{
    PtfRun run(Crlf({"begin=Head", "type=ptf", "version=1.2", "end=Head", "begin=TranscriptInfo", "firstpage=5",
                     "pagelen=3", "end=TranscriptInfo", "begin=Annotations", "quick=3", "end=Annotations",
                     "begin=Text", "1=a", "2=b", "3=c", "4=d", "5=e", "6=f", "7=g", "end=Text"}));
    ASSERT_TRUE(run.Convert()) << XErrGetCode();
    const auto pages = run.Pages();
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0].lines.size(), 3u);
    EXPECT_EQ(pages[1].lines.size(), 3u);
    EXPECT_EQ(pages[2].lines.size(), 1u);
    EXPECT_EQ(pages[1].lines[0].second, "d");
    EXPECT_EQ(pages[1].number, 6u);
    EXPECT_EQ(run.lineMap.at(3), 256 + 1);
    EXPECT_EQ(run.lineMap.at(6), 512 + 1);
    EXPECT_EQ(run.data.Annotations()[0]->startPage, 1);
    EXPECT_EQ(run.data.Annotations()[0]->startLine, 1);
}

// With 1.3 pages end only at a page break and at the section's end; a page
// break right before the end writes no empty page. An unknown section is
// passed over to its own end line, and what follows it is still read.
TEST(PtfToPvx, PageBreaksAndUnknownSections)
{
    PtfRun run(Crlf({"begin=Head", "version=1.3", "end=Head", "begin=Extra", "1=not text", "end=Head", "end=Extra",
                     "begin=TranscriptInfo", "firstpage=1", "pagelen=2", "end=TranscriptInfo", "begin=Text",
                     "1=a", "2=b", "3=c", "fmt=pb", "end=Text", "unknown=ignored", "begin=end"}));
    ASSERT_TRUE(run.Convert()) << XErrGetCode();
    const auto pages = run.Pages();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].lines.size(), 3u);
}

TEST(PtfToPvx, NoTextSectionWritesNoPage)
{
    PtfRun run(Crlf({"begin=Head", "type=ptf", "end=Head"}));
    ASSERT_TRUE(run.Convert());
    EXPECT_EQ(run.converter->GetPageCount(), 0);
}

// Each shape is a format error: false with XERR_PTFPARSE pending.
TEST(PtfToPvx, FormatErrors)
{
    const std::vector<std::pair<const char*, std::vector<std::string>>> rows = {
        {"type in upper case", {"begin=Head", "type=PTF", "end=Head"}},
        {"begin names begin", {"begin=begin"}},
        {"section ended by another name", {"begin=CaseInfo", "end=Head"}},
        {"end of file inside a section", {"begin=Text", "1=a"}},
        {"misplaced top-level key", {"name=x"}},
        {"comments ended under another name",
         {"begin=TranscriptInfo", "begin=comments", "=x", "end=note", "end=TranscriptInfo"}},
        {"anno never ended", {"begin=Annotations", "begin=anno", "pos=1 2 3 4"}},
        {"fmt other than pb", {"begin=Text", "1=a", "fmt=xx", "end=Text"}},
    };
    for (const auto& [name, lines] : rows) {
        SCOPED_TRACE(name);
        XErrClear();
        PtfRun run(Crlf(lines));
        EXPECT_FALSE(run.Convert());
        EXPECT_EQ(XErrGetCode(), "XERR_PTFPARSE");
        EXPECT_FALSE(run.converter->WasCancelled());
    }
}

// Values cut to the aux data's fields.
TEST(PtfToPvx, TitleAndCommentsAreCut)
{
    const std::string title255(255, 't');
    const std::string title256(256, 'u');
    std::vector<std::string> comment(1024, "=");
    comment.insert(comment.begin(), "begin=comments");
    comment.push_back("end=comments");
    for (const std::string& title : {title255, title256}) {
        std::vector<std::string> lines = {"begin=TranscriptInfo", "name=" + title};
        lines.insert(lines.end(), comment.begin(), comment.end());
        lines.push_back("end=TranscriptInfo");
        PtfRun run(Crlf(lines));
        ASSERT_TRUE(run.Convert());
        EXPECT_EQ(std::string(run.aux.szTitle.c_str()).size(), title.size() == 255 ? 255u : 254u);
        EXPECT_EQ(std::string(run.aux.szFreeText.c_str()).size(), 1022u);
    }
}

// The date packs as (year * 256 + month) * 256 + day and the time as
// hour * 256 + minute, the bits stored files carry: a month past 255
// carries into the year as it always did, and numbers so large that the
// packing passes 32 bits wrap (under the sanitizers they stopped the
// conversion as signed overflow).
TEST(PtfToPvx, DateAndTimePackToTheStoredBits)
{
    struct Row {
        const char* datetime;
        uint32_t date;
        uint16_t time;
    };
    const Row rows[] = {
        {"2010 5 21 3 7 9", 2010u << 16 | 5u << 8 | 21u, 3 * 256 + 7},
        {"2010 300 21 23 300 0", 2010u * 65536u + 300u * 256u + 21u, 23 * 256 + 300},
        {"2147483647 255 255 2147483647 255 0", 0xFFFFFFFFu, 0xFFFF},
        {"-2147483648 0 0 -2147483648 0 0", 0, 0},
        {"65536 -1 0 -1 -1 0", 0xFFFFFF00u, 0xFEFF},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.datetime);
        PtfRun run(Crlf({"begin=TranscriptInfo", std::string("datetime=") + row.datetime, "end=TranscriptInfo"}));
        ASSERT_TRUE(run.Convert()) << XErrGetCode();
        EXPECT_EQ(row.date, run.aux.TxDate.ToU32());
        EXPECT_EQ(row.time, run.aux.TxTime);
    }
}

// Cancel at any Text line ends the conversion with false and no message.
TEST(PtfToPvx, CancelEndsWithoutMessage)
{
    for (int at = 1; at <= 3; ++at) {
        SCOPED_TRACE(at);
        XErrClear();
        PtfRun run(ExportShaped());
        int calls = 0;
        EXPECT_FALSE(run.Convert([&](int64_t, int32_t, int32_t) { return ++calls < at; }));
        EXPECT_TRUE(run.converter->WasCancelled());
        EXPECT_EQ(XErrGetCode(), "");
    }
}

// A write that fails, in the page writer's lump file or in the working
// transcript put in place, fails the conversion and leaves no transcript.
TEST(PtfToPvx, FailingWritesFail)
{
    for (const char* part : {"pages.lump", "~txi"}) {
        SCOPED_TRACE(part);
        PtfRun run(ExportShaped());
        {
            platform::fs::FaultyFileSystem faults([&](const platform::fs::Call& c) {
                return c.op == platform::fs::Op::Write && c.path.find(part) != std::string::npos
                           ? platform::fs::Fault::Error(ENOSPC)
                           : platform::fs::Fault::None();
            });
            EXPECT_FALSE(run.Convert());
        }
        EXPECT_EQ(XErrGetCode(), "XERR_PTFPARSE");
        EXPECT_FALSE(qvtest::Exists(run.Lump()));
    }
}

// The converted transcript writer: the password is upper-cased in place
// and protects the file; an existing output is replaced whole, and a write
// that fails leaves it as it was.
TEST(WriteEnvelopeTest, PasswordUpperCasedAndOutputReplacedWhole)
{
    PtfRun run(ExportShaped());
    ASSERT_TRUE(run.Convert());
    qvtest::TempDir dir("env-");
    const std::string out = dir.Path() + "/final.ptx";
    qvtest::WriteText(out, "old contents");

    CTXAuxData aux;
    aux.szTitle.Set("T");
    aux.bHasPassword = 1;
    aux.szPassword.Set("secret");
    {
        platform::fs::FaultyFileSystem faults;
        faults.FailNth(platform::fs::Op::Write, 3, ENOSPC);
        EXPECT_FALSE(WriteEnvelope(run.Lump(), out, 0, aux, true));
    }
    EXPECT_EQ(qvtest::ReadText(out), "old contents");
    EXPECT_EQ(qvtest::FolderNames(dir.Path()).size(), 1u);

    ASSERT_TRUE(WriteEnvelope(run.Lump(), out, 0, aux, true)) << XErrGetCode();
    EXPECT_STREQ(aux.szPassword.c_str(), "SECRET");
    EXPECT_NE(aux.TxGuid, kNullGuid);
    CTXFile wrong;
    EXPECT_FALSE(wrong.Open(out, CTranscriptKey("secret-not")));
    CTXFile file;
    ASSERT_TRUE(file.Open(out, CTranscriptKey("SECRET")));
    EXPECT_EQ(file.GetPageCount(), 2);
}

// Before 1.3, pages of continued lines: each page keeps its page length of
// lines, every line with its pieces.
TEST(PtfToPvx, OldVersionContinuedLines)
{
    std::vector<std::string> lines = {"begin=Head", "type=ptf", "version=1.2", "end=Head", "begin=TranscriptInfo",
                                      "firstpage=1", "pagelen=3"};
    std::string names = "linenames=";
    std::vector<std::string> text;
    int counter = 0;
    for (int p = 0; p < 3; ++p)
        for (int l = 1; l <= 3; ++l)
            for (int k = 0; k < 3; ++k) {
                names += (k == 0 ? std::to_string(l) : std::string()) + ",";
                text.push_back(std::to_string(counter++) + "=p" + std::to_string(p) + "l" + std::to_string(l) + "k" +
                               std::to_string(k));
            }
    lines.push_back(names);
    lines.push_back("end=TranscriptInfo");
    lines.push_back("begin=Text");
    lines.insert(lines.end(), text.begin(), text.end());
    lines.push_back("end=Text");
    PtfRun run(Crlf(lines));
    ASSERT_TRUE(run.Convert()) << XErrGetCode();
    const auto pages = run.Pages();
    ASSERT_EQ(pages.size(), 3u);
    for (const auto& page : pages)
        ASSERT_EQ(page.lines.size(), 3u);
    EXPECT_EQ(pages[2].lines[2].second, "p2l3k0\np2l3k1\np2l3k2");
    EXPECT_EQ(run.lineMap.at(26), 2 * 256 + 3);
}

// A line-name list longer than one read block is still one line: every
// Text line keeps its name.
TEST(PtfToPvx, LongLineNamesStayWhole)
{
    const int pages = 9000;
    std::string names = "linenames=";
    std::vector<std::string> lines = {"begin=Head", "type=ptf", "version=1.3", "end=Head"};
    std::vector<std::string> text = {"begin=Text"};
    int counter = 0;
    for (int p = 0; p < pages; ++p) {
        for (int l = 1; l <= 25; ++l) {
            names += std::to_string(l) + ",";
            text.push_back(std::to_string(counter++) + "=x");
        }
        text.push_back("fmt=pb");
    }
    text.push_back("end=Text");
    ASSERT_GT(names.size(), 425896u);
    lines.push_back("begin=TranscriptInfo");
    lines.push_back("firstpage=1");
    lines.push_back("pagelen=25");
    lines.push_back(names);
    lines.push_back("end=TranscriptInfo");
    lines.insert(lines.end(), text.begin(), text.end());
    PtfRun run(Crlf(lines));
    ASSERT_TRUE(run.Convert()) << XErrGetCode();
    EXPECT_EQ(run.converter->GetPageCount(), pages);
    EXPECT_EQ(run.lineMap.at(counter - 1), (pages - 1) * 256 + 25);
}

// A bare lump file (what the page writer alone leaves) is written as a
// transcript too; a record with a GUID keeps it.
TEST(WriteEnvelopeTest, BareLumpFileAndKeptGuid)
{
    qvtest::TempDir dir("envlump-");
    const std::string lump = dir.Path() + "/pages.lump";
    {
        CTXWriteFile writer;
        ASSERT_TRUE(writer.Create(lump));
        CTranscriptPage page(0, 7);
        page.AddLine(1, "Q. Odd length?");
        ASSERT_TRUE(writer.WritePage(page));
        ASSERT_TRUE(writer.Finish());
    }
    CTXAuxData aux;
    aux.szTitle.Set("T");
    aux.TxGuid = CreateGuid();
    const GUID kept = aux.TxGuid;
    const std::string out = dir.Path() + "/final.ptx";
    ASSERT_TRUE(WriteEnvelope(lump, out, 0, aux, false)) << XErrGetCode();
    EXPECT_EQ(aux.TxGuid, kept);
    CTXFile file;
    ASSERT_TRUE(file.Open(out, CTranscriptKey()));
    EXPECT_EQ(file.GetPageCount(), 1);
    EXPECT_EQ(file.GetPageNumber(0), 7u);
}

// Each page is handed to the structure scan before it is written, with
// ingrel.ini's [ParseInput] AssumeDOSASCII (default 1; keys in any case);
// a scan that fails fails the conversion.
TEST(PtfToPvx, PagesGoThroughTheStructureScan)
{
    qvtest::TempDir config("ptfcfg-");
    qvtest::ScopedEnv env("XDG_CONFIG_HOME", config.Path().c_str());
    for (const char* ini : {"", "[parseinput]\nassumedosascii=0\n"}) {
        SCOPED_TRACE(ini);
        std::filesystem::create_directories(config.Path() + "/quovella");
        qvtest::WriteText(config.Path() + "/quovella/ingrel.ini", ini);
        PtfRun run(ExportShaped());
        run.aux.IndexEntries.push_back(std::make_unique<CTXIndexEntry>());
        std::vector<std::pair<uint32_t, bool>> seen;
        run.scanner = [&](CTranscriptPage& page, bool dos) {
            seen.emplace_back(page.GetLineCount(), dos);
            return true;
        };
        ASSERT_TRUE(run.Convert());
        const bool dos = *ini == '\0';
        EXPECT_EQ(seen, (std::vector<std::pair<uint32_t, bool>>{{2, dos}, {3, dos}}));
        EXPECT_TRUE(run.aux.IndexEntries.empty());
    }
    PtfRun failing(ExportShaped());
    failing.scanner = [](CTranscriptPage&, bool) { return false; };
    EXPECT_FALSE(failing.Convert());
}

// The structure scan over the converted pages: a witness heading and an
// examination become entries of the aux data and of the caller's list once
// the scan is flushed (the finder works one page late).
TEST(PtfStructureScanTest, WitnessAndExaminationFromWrittenPages)
{
    std::vector<std::string> lines = {"begin=Head", "type=ptf", "version=1.3", "end=Head", "begin=TranscriptInfo",
                                      "firstpage=1", "pagelen=25", "end=TranscriptInfo", "begin=Text"};
    for (int n = 1; n <= 25; ++n) {
        std::string text = n % 2 ? "     Q   And where were you on the evening of that day, sir?"
                                 : "     A   I was at home with my family the whole evening long.";
        if (n == 5)
            text = std::string(27, ' ') + "JOHN SMITH,";
        if (n == 6)
            text = "     having been first duly sworn, was examined and testified as follows:";
        if (n == 8)
            text = "                    DIRECT EXAMINATION";
        if (n == 9)
            text = "  BY MR. ORRIN:";
        lines.push_back(std::to_string(n) + "=" + text);
    }
    lines.push_back("end=Text");
    PtfRun run(Crlf(lines));
    std::vector<STXStructureEntry> found;
    CPtfStructureScan scan(&run.aux, &found);
    run.scanner = scan.Scanner();
    ASSERT_TRUE(run.Convert());
    EXPECT_TRUE(found.empty());  // held until the next page or the flush
    scan.Flush();
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].wColumn, 1);
    EXPECT_EQ(found[0].strText, "John Smith");
    EXPECT_EQ(found[0].bLine, 5);
    EXPECT_EQ(found[1].wColumn, 2);
    EXPECT_EQ(found[1].strText, "Direct Examination by Mr. Orrin");
    EXPECT_EQ(found[1].wLevel, 1);  // under the witness
    ASSERT_EQ(run.aux.IndexEntries.size(), 2u);
    EXPECT_EQ(run.aux.IndexEntries[1]->wValue3, 2);
    EXPECT_EQ(run.aux.IndexEntries[1]->wValue2, 8);
}

namespace {

// The converter is a settings object under the import wizard's key: what it
// writes is what the plain-text converter reads there.
TEST(PtfToPvx, SettingsLiveUnderTheImportWizardsKey)
{
    SetSettingsRootKeyPath(std::string("Software\\Quovella\\PtfToPvxSettingsTest"));
    CTXAuxData aux;
    CPtfToPvxConverter converter(&aux, static_cast<CPtfData*>(nullptr));
    CDrxSettings& settings = converter;
    EXPECT_EQ(settings.GetKeyName(), "ImportWiz");
    for (int32_t value : {1, 0}) {
        ASSERT_TRUE(settings.WriteInt("AssumeDosAscii", value));
        CTextToPvxConverter text;
        int32_t read = -1;
        text.GetInt("AssumeDosAscii", read, -1);
        EXPECT_EQ(read, value);
    }
    EXPECT_TRUE(settings.DeleteSettingsKey());
    SetSettingsRootKeyPath(std::nullopt);
}

}  // namespace
