#include "caselib/realtime/rtfile.h"

#include "platform/fs/faultfs.h"
#include "testsupport/files.h"
#include "testsupport/logwatch.h"
#include "testsupport/tool.h"
#include "transcript/txfile.h"
#include "transcript/txkey.h"
#include "transcript/txpoint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <string>
#include <thread>
#include <vector>

namespace {

// A session's file as the session manager makes it: the text file exists
// (empty) before its name is set.
class RtFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_textPath = m_dir.Path() + "/session.txt";
        qvtest::WriteText(m_textPath, "");
        m_file.SetFileName(m_textPath);
    }

    void Add(const std::string& text)
    {
        TextLineClass line;
        line.SetText(text);
        m_file.AddLine(&line, 0, nullptr);
    }
    void AddMany(int n)
    {
        for (int i = 1; i <= n; ++i)
            Add("line " + std::to_string(i));
    }
    std::vector<uint8_t> TextFile()
    {
        m_file.Flush();
        return qvtest::ReadBytes(m_textPath);
    }
    // The text file as the format describes it, built here byte by byte.
    static std::vector<uint8_t> Lines(const std::vector<std::string>& texts)
    {
        std::vector<uint8_t> bytes;
        for (const std::string& t : texts) {
            bytes.insert(bytes.end(), t.begin(), t.end());
            bytes.push_back(251);
        }
        return bytes;
    }
    // What a reader sees on page index p, line n.
    std::string Read(uint32_t p, uint32_t n)
    {
        char buffer[256];
        uint32_t start = 0;
        if (!m_file.GetRowText(p, n, buffer, sizeof buffer, 0, start))
            return "<none>";
        return buffer;
    }

    qvtest::TempDir m_dir{"qvrtfile-"};
    std::string m_textPath;
    CTranscriptFileQVRT m_file{7};
};

// With 25 lines a page, the 26th line opens page 2 as its line 1; the
// automatic change writes no form feed, NewPage does.
TEST_F(RtFileTest, TwentySixthLineStartsPageTwoWithoutFormFeed)
{
    AddMany(26);
    EXPECT_EQ(m_file.GetPageCount(), 2);
    EXPECT_EQ(m_file.GetCurrentPageNumber(), 2);
    EXPECT_EQ(m_file.GetLineInCurrentPage(), 1);
    EXPECT_EQ(m_file.GetPageNumber(1), 2u);
    EXPECT_EQ(Read(1, 1), "line 26");
    EXPECT_EQ(Read(0, 25), "line 25");
    EXPECT_EQ(m_file.GetLineCount(), 26);
    EXPECT_EQ(m_file.GetLineInPage(25), 0);
    EXPECT_EQ(m_file.GetLineInPage(24), 24);

    std::vector<std::string> texts;
    for (int i = 1; i <= 26; ++i)
        texts.push_back("line " + std::to_string(i));
    EXPECT_EQ(TextFile(), Lines(texts));

    m_file.NewPage(0);
    std::vector<uint8_t> expected = Lines(texts);
    for (char c : std::string("\f0003"))
        expected.push_back(static_cast<uint8_t>(c));
    EXPECT_EQ(TextFile(), expected);
}

// Page numbers are written as exactly four characters: 10000 gives "1000".
TEST_F(RtFileTest, PageBreakWritesFourCharacters)
{
    m_file.SetFirstPageNumber(9999);
    m_file.NewPage(0);
    const std::vector<uint8_t> bytes = TextFile();
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "\f1000");
    EXPECT_EQ(m_file.GetCurrentPageNumber(), 10000);
}

// A line taken back and sent again is in the text file twice, in memory once.
TEST_F(RtFileTest, TakenBackLineIsWrittenTwiceKeptOnce)
{
    Add("first");
    Add("secnod");
    TextLineClass buffer;
    CNumberedLineRT* last = m_file.TakeBackLastLine(&buffer);
    ASSERT_NE(last, nullptr);
    EXPECT_STREQ(buffer.GetText(), "first");  // the writer edits the line before
    EXPECT_EQ(m_file.GetLineCount(), 1);
    Add("second");
    EXPECT_EQ(TextFile(), Lines({"first", "secnod", "second"}));
    EXPECT_EQ(Read(0, 2), "second");
    EXPECT_EQ(Read(0, 3), "<none>");
    EXPECT_EQ(m_file.GetLineCount(), 2);
}

// ReplaceLastLine puts the buffer's text in place of the last line; the
// parsers' take-back keeps the line count.
TEST_F(RtFileTest, ReplaceAndTakeBackIntoBuffer)
{
    Add("alpha");
    Add("beta");
    TextLineClass line;
    line.SetText("gamma");
    EXPECT_TRUE(m_file.ReplaceLastLine(&line));
    EXPECT_EQ(Read(0, 2), "gamma");
    EXPECT_EQ(m_file.GetLineCount(), 2);

    TextLineClass back;
    EXPECT_EQ(m_file.TakeBackIntoBuffer(&back), 4);  // "alpha" minus one
    EXPECT_STREQ(back.GetText(), "alpha");
    EXPECT_EQ(m_file.GetLineCount(), 2);
    EXPECT_EQ(m_file.GetLineInCurrentPage(), 1);
}

TEST_F(RtFileTest, FirstPageNumberOnlyBeforeTheFirstLine)
{
    m_file.SetFirstPageNumber(5);
    Add("one");
    m_file.SetFirstPageNumber(9);
    Add("two");
    EXPECT_EQ(m_file.GetPageNumber(0), 5u);  // the page map's first page
    EXPECT_EQ(m_file.GetCurrentPageNumber(), 5);
    CNumberedLineRT* last = m_file.GetLastLine();
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->dwPageNumber, 5u);
}

// FillPage pads the page with empty lines and starts the next; it never
// goes past 32760 lines in all.
TEST_F(RtFileTest, FillPageStopsAtTheLineLimit)
{
    EXPECT_EQ(m_file.FillPage(0), 0);  // nothing written yet
    AddMany(3);
    EXPECT_EQ(m_file.FillPage(0), 22);
    EXPECT_EQ(m_file.GetLineCount(), 25);
    EXPECT_EQ(m_file.GetCurrentPageNumber(), 2);

    // The line number in a page is 8 bits and 0 marks a page break.
    m_file.SetLinesPerPage(300);
    EXPECT_EQ(m_file.GetLinesPerPage(), kRealtimeMaxLinesPerPage);
    while (m_file.GetLineCount() < kRealtimeMaxLines - 10)
        Add("x");
    const int32_t added = m_file.FillPage(0);
    EXPECT_EQ(added, 10);
    EXPECT_EQ(m_file.GetLineCount(), kRealtimeMaxLines);
}

// While held, a line with the page index and number of the queue's last
// replaces it; the last line and its removal act on the queue only.
TEST_F(RtFileTest, HoldQueueMergesAndTakesBack)
{
    Add("shown");
    m_file.SetHold(true);
    m_file.CTranscriptFileRT::AddLine(new CNumberedLineRT(0, 1, 2, "draft"));
    m_file.CTranscriptFileRT::AddLine(new CNumberedLineRT(0, 1, 2, "final"));
    CNumberedLineRT* last = m_file.GetLastLine();
    ASSERT_NE(last, nullptr);
    EXPECT_STREQ(last->szText, "final");
    EXPECT_EQ(Read(0, 2), "<none>");  // not applied yet

    uint8_t counter = 2;
    m_file.RemoveLastLine(counter);
    EXPECT_EQ(counter, 2);  // the queue's line went, nothing else
    EXPECT_EQ(Read(0, 1), "shown");

    m_file.CTranscriptFileRT::AddLine(new CNumberedLineRT(0, 1, 2, "again"));
    m_file.SetHold(false);
    EXPECT_EQ(Read(0, 2), "again");
    EXPECT_FALSE(m_file.IsHeld());
}

TEST_F(RtFileTest, FlushBeforeTheFirstLineAndFileNameKeptOnce)
{
    m_file.Flush();  // no text file open: nothing happens
    EXPECT_TRUE(m_file.SetFileName(m_dir.Path() + "/other.txt"));
    EXPECT_EQ(m_file.GetTextFileName(), m_textPath);
    Add("kept");
    EXPECT_EQ(TextFile(), Lines({"kept"}));
    EXPECT_FALSE(qvtest::Exists(m_dir.Path() + "/other.txt"));
}

// A text file that is missing is not created: the failure is logged and the
// lines stay in memory.
TEST(RtFileFailureTest, MissingTextFileIsLoggedAndLinesKept)
{
    qvtest::TempDir dir("qvrtfile-");
    CTranscriptFileQVRT file(1);
    file.SetFileName(dir.Path() + "/gone.txt");
    qvtest::LogWatch log;
    TextLineClass line;
    line.SetText("still here");
    file.AddLine(&line, 0, nullptr);
    file.AddLine(&line, 0, nullptr);
    EXPECT_NE(log.Text().find("CTranscriptFileQVRT::UpdateFile - Could not open file: "), std::string::npos);
    EXPECT_NE(log.Text().find("Could not update file: "), std::string::npos);
    EXPECT_FALSE(qvtest::Exists(dir.Path() + "/gone.txt"));
    EXPECT_EQ(file.GetLineCount(), 2);
    EXPECT_EQ(file.GetPage(0)->GetLineCount(), 2u);
    file.ReleasePage(file.GetPage(0));
}

// A write that fails on the disk is reported; what was written stays.
TEST(RtFileFailureTest, FailedAppendIsLoggedAndEarlierBytesStay)
{
    qvtest::TempDir dir("qvrtfile-");
    const std::string path = dir.Path() + "/s.txt";
    qvtest::WriteText(path, "");
    CTranscriptFileQVRT file(1);
    file.SetFileName(path);
    TextLineClass line;
    line.SetText("one");
    file.AddLine(&line, 0, nullptr);
    {
        platform::fs::FaultyFileSystem fs([](const platform::fs::Call& c) {
            return c.op == platform::fs::Op::Write ? platform::fs::Fault::Error(ENOSPC)
                                                   : platform::fs::Fault::None();
        });
        qvtest::LogWatch log;
        line.SetText("two");
        file.AddLine(&line, 0, nullptr);
        EXPECT_NE(log.Text().find("Could not update file: "), std::string::npos);
    }
    file.Flush();
    const std::vector<uint8_t> bytes = qvtest::ReadBytes(path);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "one\xFB");
    char buffer[32];
    uint32_t start = 0;
    ASSERT_TRUE(file.GetRowText(0, 2, buffer, sizeof buffer, 0, start));
    EXPECT_STREQ(buffer, "two");
}

// ---- the in-memory transcript ------------------------------------------------

class RtTranscriptTest : public testing::Test {
protected:
    CTranscriptRT m_tx;
    void SetUp() override { m_tx.AppendPage(1); }
    CNumberedLineRT* Line(uint16_t pageIndex, uint32_t pageNumber, uint8_t n, const char* text)
    {
        return new CNumberedLineRT(pageIndex, pageNumber, n, text);
    }
};

// A line for page index 2 with only page 0 there appends pages 1 and 2:
// page 1 numbered after page 0, page 2 as the line says.
TEST_F(RtTranscriptTest, LineAheadAppendsMissingPages)
{
    m_tx.Apply(Line(2, 9, 1, "ahead"));
    ASSERT_EQ(m_tx.GetPageCount(), 3);
    EXPECT_EQ(m_tx.FindPage(1)->dwPageNumber, 2u);
    EXPECT_EQ(m_tx.FindPage(2)->dwPageNumber, 9u);
    EXPECT_EQ(m_tx.GetCurrentPage(), m_tx.FindPage(2));
}

// Line 5 on an empty page brings empty lines 1 to 4 first.
TEST_F(RtTranscriptTest, GapIsFilledWithEmptyLines)
{
    m_tx.Apply(Line(0, 1, 5, "five"));
    CTranscriptPageRT* page = m_tx.FindPage(0);
    ASSERT_EQ(page->GetLineCountRT(), 5);
    EXPECT_EQ(page->GetLineCount(), 5u);  // the base's list agrees
    for (uint8_t n = 1; n <= 4; ++n)
        EXPECT_EQ(page->FindLine(n)->nTextLength, 0u) << int(n);
    EXPECT_STREQ(page->FindLine(5)->szText, "five");
    EXPECT_EQ(page->wRowCount, 5);
}

// The same page index and number again replaces the text; only a replaced
// line is classified.
TEST_F(RtTranscriptTest, SameLineReplacesAndIsClassified)
{
    m_tx.Apply(Line(0, 1, 1, "    Q.   Where were you?"));
    CTranscriptPageRT* page = m_tx.FindPage(0);
    EXPECT_EQ(page->FindLine(1)->dwSpeechFlags, 0u);
    m_tx.Apply(Line(0, 1, 1, "    Q.   Where were you then?"));
    ASSERT_EQ(page->GetLineCountRT(), 1);
    EXPECT_STREQ(page->FindLine(1)->szText, "    Q.   Where were you then?");
    EXPECT_EQ(page->FindLine(1)->dwSpeechFlags,
              CNumberedLine::ClassifySpeech("    Q.   Where were you then?", 0));
}

// A marker numbered 3 while the cursor page is numbered 7 drops the
// marker's page and all after it and starts a page 3 there.
TEST_F(RtTranscriptTest, LowerMarkerTruncates)
{
    for (uint32_t n = 5; n <= 7; ++n)
        m_tx.Apply(Line(static_cast<uint16_t>(n - 4), n, 1, "x"));
    ASSERT_EQ(m_tx.GetPageCount(), 4);
    m_tx.FindPage(3);  // the cursor on the page numbered 7
    m_tx.Apply(Line(2, 3, 0, ""));
    ASSERT_EQ(m_tx.GetPageCount(), 3);
    EXPECT_EQ(m_tx.FindPage(2)->dwPageNumber, 3u);
    EXPECT_EQ(m_tx.FindPage(2)->GetLineCountRT(), 0);
    EXPECT_EQ(m_tx.FindPage(3), nullptr);
}

// A look-up far from the cursor on a long page still finds its line (the
// numbers' difference is not wrapped to 8 bits).
TEST_F(RtTranscriptTest, FarLookupOnALongPage)
{
    for (int n = 1; n <= 200; ++n)
        m_tx.Apply(Line(0, 1, static_cast<uint8_t>(n), std::to_string(n).c_str()));
    CTranscriptPageRT* page = m_tx.FindPage(0);
    ASSERT_NE(page->FindLine(1), nullptr);
    CNumberedLineRT* far = page->FindLine(200);
    ASSERT_NE(far, nullptr);
    EXPECT_STREQ(far->szText, "200");
    ASSERT_NE(page->FindLine(2), nullptr);
    EXPECT_STREQ(page->FindLine(2)->szText, "2");
}

TEST_F(RtTranscriptTest, MarkerWithTheLastNumberAddsNoPage)
{
    m_tx.Apply(Line(0, 1, 0, ""));
    EXPECT_EQ(m_tx.GetPageCount(), 1);
    m_tx.Apply(Line(1, 2, 0, ""));
    EXPECT_EQ(m_tx.GetPageCount(), 2);
    EXPECT_EQ(m_tx.GetCurrentPage(), m_tx.FindPage(1));
}

// Taking back the only line of a page leaves the page empty and makes the
// previous page's last line the last one; each take-back removes one line.
TEST(RtTakeBackTest, OnlyLineOfAPageThenPreviousPage)
{
    CTranscriptFileQVRT file(1);
    file.SetLinesPerPage(2);
    TextLineClass line;
    for (const char* t : {"a", "b", "c"}) {
        line.SetText(t);
        file.AddLine(&line, 0, nullptr);
    }
    TextLineClass buffer;
    CNumberedLineRT* last = file.TakeBackLastLine(&buffer);  // "c", alone on page 2
    ASSERT_NE(last, nullptr);
    EXPECT_STREQ(last->szText, "b");
    EXPECT_STREQ(buffer.GetText(), "b");
    EXPECT_EQ(file.GetLineCount(), 2);
    EXPECT_EQ(file.GetPageCount(), 2);
    EXPECT_EQ(file.GetPage(1)->GetLineCount(), 0u);
    file.ReleasePage(file.GetPage(1));
    EXPECT_EQ(file.GetCurrentPageNumber(), 1);
    EXPECT_EQ(file.GetLineInCurrentPage(), 2);

    TextLineClass again;
    last = file.TakeBackLastLine(&again);
    ASSERT_NE(last, nullptr);
    EXPECT_STREQ(last->szText, "a");
    EXPECT_EQ(file.GetLineCount(), 1);
    EXPECT_EQ(file.GetLineInCurrentPage(), 1);
    EXPECT_EQ(file.GetPage(0)->GetLineCount(), 1u);
    file.ReleasePage(file.GetPage(0));

    // The next line goes on page 1 again.
    line.SetText("B");
    file.AddLine(&line, 0, nullptr);
    EXPECT_EQ(file.GetPage(0)->GetLineCount(), 2u);
    file.ReleasePage(file.GetPage(0));
    EXPECT_EQ(file.GetCurrentPageNumber(), 1);
}

// ---- the transcript-file face ------------------------------------------------

// Readers use the transcript library's own operations on the realtime file.
TEST(RtFileFaceTest, ReadersSeeTheInMemoryPages)
{
    CTranscriptFileQVRT file(3);
    file.SetSessionPath("C:\\case\\Transcripts\\abc.rtx");
    TextLineClass line;
    for (const char* t : {"Q. Good morning.", "A. Morning.", "two\nrows"}) {
        line.SetText(t);
        file.AddLine(&line, 0, nullptr);
    }
    EXPECT_EQ(file.GetFileType(), kTXFileTypeRealtime);
    EXPECT_EQ(file.GetPath(), "C:\\case\\Transcripts\\abc.rtx");
    EXPECT_EQ(file.GetMaxTextWidth(), 88);
    EXPECT_EQ(file.GetMaxText2Width(), 0);
    EXPECT_EQ(file.CountRowsBefore(0, 3), 2u);

    std::string text;
    file.GetRangeText(text, CTranscriptPoint(0, 1, 0), CTranscriptPoint(0, 2, 255), false);
    EXPECT_EQ(text, "Q. Good morning. A. Morning.");

    char buffer[32];
    uint32_t start = 99;
    ASSERT_TRUE(file.GetRowText(0, 3, buffer, sizeof buffer, 5, start));
    EXPECT_EQ(start, 4u);
    EXPECT_STREQ(buffer, "rows");
    EXPECT_FALSE(file.GetRowText(4, 1, buffer, sizeof buffer, 0, start));

    CTranscriptPage* page = file.GetPage(0);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->nRefCount, 1);
    file.ReleasePage(page);
    EXPECT_EQ(page->nRefCount, 0);
    EXPECT_EQ(file.GetPage(1), nullptr);

    // The text digest's source over the same face, as the word index reads.
    {
        CTXFileTextSource source(file);
        EXPECT_EQ(source.GetPageCount(), 1);
        ASSERT_TRUE(source.AcquirePage(0));
        EXPECT_EQ(source.GetLineCount(0), 3);
        EXPECT_EQ(source.GetLineText(0, 1), "A. Morning.");
    }
    EXPECT_EQ(page->nRefCount, 0);  // the source gave its page back

    int32_t row = -1;
    EXPECT_TRUE(file.GetRowIndex(0, 3, 0, row));
    EXPECT_EQ(row, 3);
    EXPECT_FALSE(file.GetRowIndex(0, 4, 0, row));
}

// Saved as a transcript, the pages read back through the transcript
// library's reader with their numbers and texts.
TEST(RtFileFaceTest, SaveAsTranscriptReadsBack)
{
    qvtest::TempDir dir("qvrtsave-");
    CTranscriptFileQVRT file(3);
    file.SetLinesPerPage(2);
    file.SetFirstPageNumber(4);
    TextLineClass line;
    for (const char* t : {"one", "two", "three"}) {
        line.SetText(t);
        file.AddLine(&line, 0, nullptr);
    }
    const std::string out = dir.Path() + "/saved.ptx";
    ASSERT_TRUE(file.SaveAsTranscript(out));

    CTXFile reader;
    ASSERT_TRUE(reader.Open(out, CTranscriptKey()));
    ASSERT_EQ(reader.GetPageCount(), 2);
    EXPECT_EQ(reader.GetPageNumber(0), 4u);
    EXPECT_EQ(reader.GetPageNumber(1), 5u);
    std::string text;
    reader.GetRangeText(text, CTranscriptPoint(0, 1, 0), CTranscriptPoint(1, 1, 255), false);
    EXPECT_EQ(text, "one two three");
    EXPECT_FALSE(reader.IsDamaged());
}

TEST(RtFileFaceTest, SaveAsTranscriptReportsAFailedWrite)
{
    qvtest::TempDir dir("qvrtsave-");
    const std::string out = dir.Path() + "/saved.ptx";
    qvtest::WriteText(out, "old");
    CTranscriptFileQVRT file(3);
    TextLineClass line;
    line.SetText("text");
    file.AddLine(&line, 0, nullptr);
    {
        platform::fs::FaultyFileSystem fs([&](const platform::fs::Call& c) {
            return c.op == platform::fs::Op::Rename ? platform::fs::Fault::Error(EIO)
                                                    : platform::fs::Fault::None();
        });
        EXPECT_FALSE(file.SaveAsTranscript(out));
    }
    EXPECT_EQ(qvtest::ReadText(out), "old");
}

// A reader holding the realtime mutex keeps a replacement out until it lets
// go; the waiting writer runs its pump meanwhile.
TEST(RtFileMutexTest, ReplacementWaitsForAReader)
{
    CTranscriptFileQVRT file(3);
    TextLineClass line;
    line.SetText("before");
    file.AddLine(&line, 0, nullptr);

    CTranscriptFileRT reader;
    std::atomic<bool> held{false};
    std::atomic<bool> release{false};
    std::thread readerThread([&] {
        ASSERT_TRUE(reader.LockForReading());
        held = true;
        while (!release)
            std::this_thread::yield();
        reader.UnlockForReading();
    });
    while (!held)
        std::this_thread::yield();

    std::atomic<int> pumps{0};
    file.SetWaitPump([&] {
        if (++pumps == 1)
            release = true;  // let the reader go after the first slice
    });
    line.SetText("after");
    EXPECT_TRUE(file.ReplaceLastLine(&line));
    readerThread.join();
    EXPECT_GE(pumps, 1);
    char buffer[16];
    uint32_t start = 0;
    ASSERT_TRUE(file.GetRowText(0, 1, buffer, sizeof buffer, 0, start));
    EXPECT_STREQ(buffer, "after");
    // Given back: a reader gets it at once.
    EXPECT_TRUE(reader.LockForReading(0));
    reader.UnlockForReading();
}

}  // namespace

namespace {

// The line position as the walk over the pages gives it: each page's line
// count subtracted while the index is not below it.
int32_t WalkLineInPage(CTranscriptFileQVRT& file, int32_t index)
{
    for (CTranscriptPageRT* page = file.GetTranscript().GetFirstPage(); page; page = page->GetNextPage()) {
        if (index < page->GetLineCountRT())
            break;
        index -= page->GetLineCountRT();
    }
    return index;
}

// Lines and pages as a reader of the transcript-file face counts them.
int32_t ReaderLineCount(CTranscriptFileQVRT& file)
{
    CTXFileTextSource source(file);
    int32_t lines = 0;
    for (int32_t p = 0; p < source.GetPageCount(); ++p) {
        EXPECT_TRUE(source.AcquirePage(p)) << "page " << p;
        lines += source.GetLineCount(p);
        source.ReleasePage(p);
    }
    return lines;
}

size_t CountByte(const std::vector<uint8_t>& bytes, uint8_t b)
{
    return static_cast<size_t>(std::count(bytes.begin(), bytes.end(), b));
}

}  // namespace

// The line lookup answers as the walk does after every kind of change: lines
// added over page ends, taken back across them, replaced, held and released,
// pages started and the numbering started again by a marker.
TEST_F(RtFileTest, LineInPageAnswersAsTheWalkAfterEveryChange)
{
    int step = 0;
    auto check = [&] {
        ++step;
        const int32_t count = m_file.GetLineCount();
        for (int32_t i = -2; i <= count + 30; ++i)
            ASSERT_EQ(m_file.GetLineInPage(i), WalkLineInPage(m_file, i)) << "step " << step << " index " << i;
    };
    m_file.SetLinesPerPage(4);
    check();
    for (int i = 0; i < 10; ++i) {
        Add("a" + std::to_string(i));
        check();
    }
    TextLineClass buffer;
    for (int i = 0; i < 5; ++i) {
        (void)m_file.TakeBackLastLine(&buffer);
        check();
    }
    buffer.SetText("replaced");
    ASSERT_TRUE(m_file.ReplaceLastLine(&buffer));
    check();
    m_file.NewPage(0);
    Add("after a page break");
    check();
    m_file.SetHold(true);
    for (int i = 0; i < 6; ++i) {
        Add("held" + std::to_string(i));
        check();
    }
    m_file.SetHold(false);
    check();
    m_file.SetLinesPerPage(2);
    for (int i = 0; i < 5; ++i) {
        Add("b" + std::to_string(i));
        check();
    }
    // A marker with a lower number drops its page and those after it.
    m_file.CTranscriptFileRT::NewPage(2, 1);
    check();
    m_file.CTranscriptFileRT::AddLine(new CNumberedLineRT(2, 1, 1, "renumbered"));
    check();
    uint8_t counter = 1;
    for (int i = 0; i < 4; ++i) {
        m_file.RemoveLastLine(counter);
        check();
    }
}

// Page indexes are 16 bits: the file takes 65,535 pages and refuses lines
// past them, so none takes page index 0 again and overwrites line 1. The
// reader's count, the sink's count and the text file's lines agree.
TEST_F(RtFileTest, LinesPastTheLastPageAreRefused)
{
    struct Row {
        int32_t linesPerPage;
        int32_t lines;
    };
    for (const Row row : {Row{1, 65535}, Row{1, 65536}, Row{1, 70000}, Row{25, 65535}, Row{25, 65536},
                          Row{25, 70000}}) {
        SCOPED_TRACE("lines per page " + std::to_string(row.linesPerPage) + ", lines " + std::to_string(row.lines));
        const std::string path = m_dir.Path() + "/bound" + std::to_string(row.linesPerPage) + "-" +
                                 std::to_string(row.lines) + ".txt";
        qvtest::WriteText(path, "");
        CTranscriptFileQVRT file(1);
        file.SetFileName(path);
        file.SetLinesPerPage(row.linesPerPage);
        const int32_t room = kRealtimeMaxPages * row.linesPerPage;
        const int32_t taken = std::min(row.lines, room);
        TextLineClass line;
        int32_t refused = 0;
        for (int32_t i = 1; i <= row.lines; ++i) {
            line.SetText("line " + std::to_string(i));
            if (!file.AddLine(&line, 0, nullptr))
                ++refused;
        }
        EXPECT_EQ(refused, row.lines - taken);
        EXPECT_EQ(file.IsFull(), refused > 0);
        EXPECT_EQ(file.GetLineCount(), taken);
        EXPECT_EQ(ReaderLineCount(file), taken);
        EXPECT_EQ(file.GetPageCount(), (taken + row.linesPerPage - 1) / row.linesPerPage);
        char text[64];
        uint32_t start = 0;
        ASSERT_TRUE(file.GetRowText(0, 1, text, sizeof text, 0, start));
        EXPECT_STREQ(text, "line 1");
        if (refused > 0) {
            // A page break asked for at the end is refused too, and writes nothing.
            EXPECT_FALSE(file.NewPage(0));
            EXPECT_EQ(file.GetPageCount(), kRealtimeMaxPages);
        }
        file.Flush();
        const std::vector<uint8_t> bytes = qvtest::ReadBytes(path);
        EXPECT_EQ(CountByte(bytes, 251), static_cast<size_t>(taken));
        EXPECT_EQ(CountByte(bytes, 12), 0u);
    }
}
