// The plain-text converter end to end: a text becomes a lump file of pages,
// read back with the transcript library's lump reader; events answered by
// their flags, the log, failing writes and a cut source.
#include "import/converters/converters.h"

#include "testsupport/tool.h"
#include "transcript/indexlumpfile.h"
#include "transcript/txkey.h"
#include "transcript/stream/auxdata.h"
#include "transcript/txpage.h"
#include "transcript/txwriter.h"
#include "util/xerr.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// lines and stamps run in parallel: stamps[i] is the second text of lines[i], empty where the line
// has none. Each line is a pair of number and text.
struct ReadPage {
    uint32_t number = 0;
    uint32_t flags = 0;
    std::vector<std::pair<int, std::string>> lines;
    std::vector<std::string> stamps;
    std::string header, footer;
};

// The converter's working transcript, read back page by page.
std::vector<ReadPage> ReadLumpPages(const std::string& path)
{
    std::vector<ReadPage> pages;
    CIndexLumpFile file;
    uint16_t count = 0;
    // EXPECT rather than ASSERT, because gtest's fatal assertions return without a value and so
    // compile only in void functions.
    EXPECT_TRUE(file.Open(path, count, CTranscriptKey())) << file.GetLastError();
    for (uint32_t i = 0; i < count; ++i) {
        std::vector<uint8_t> data;
        uint32_t number = 0;
        EXPECT_TRUE(file.ReadLump(i, data, number));
        bool classes = false;
        std::string error;
        std::unique_ptr<CTranscriptPage> page(CTranscriptPage::Parse(
            data.data(), static_cast<uint32_t>(data.size()), static_cast<uint16_t>(i), number, nullptr, classes, error));
        EXPECT_TRUE(page) << error;
        // Stopping here returns fewer pages than the file holds, so callers compare the page count
        // before they index into the result.
        if (!page)
            break;
        ReadPage out;
        out.number = number;
        out.flags = page->GetPageFlags();
        out.header = std::string(page->GetHeaderView());
        out.footer = std::string(page->GetFooterView());
        // The page owns its lines as a linked list and dies at the end of this pass, so texts are
        // copied into strings.
        for (CNumberedLine* line = page->GetFirstLine(); line != nullptr; line = line->GetNext()) {
            out.lines.emplace_back(line->bLineNumber, std::string(line->GetTextView()));
            out.stamps.emplace_back(line->GetText2View());
        }
        pages.push_back(std::move(out));
    }
    return pages;
}

// Builds one page as CR LF rows: caption, blank row, numbered rows such as "   3  Text 3 on page
// 1.", blank row, footer and form feed. Pages can therefore be joined by plain concatenation, and
// a smaller `lines` gives a page that is short of rows.
std::string ConvPage(int32_t page, int32_t lines = 25)
{
    std::string out = "        CAPTION OF THE CASE\r\n\r\n";
    char buffer[128];
    for (int32_t n = 1; n <= lines; ++n) {
        std::snprintf(buffer, sizeof buffer, "%4d  Text %d on page %d.\r\n", n, n, page);
        out += buffer;
    }
    std::snprintf(buffer, sizeof buffer, "\r\n                    Page %d\r\n\f", page);
    return out + buffer;
}

// Copies of what the converter reports, since the converter and its temporary folder are gone by
// the time a test looks at them.
struct Converted {
    bool ok = false;
    std::string code;
    std::vector<ReadPage> pages;
    int32_t pageCount = 0, firstPage = 0, linesPerPage = 0, noLineNumbers = 0, lineOneVaries = 0;
};

// Source and output live in a folder that goes away on return, so the pages are read back inside.
// The log path comes from the caller and outlives the call, which lets two conversions share one
// log.
Converted ConvertText(const std::string& text, STXTextLayout layout = {}, const std::string& log = {})
{
    qvtest::TempDir dir("qvconv-");
    const std::string source = dir.Path() + "/source.txt";
    const std::string output = dir.Path() + "/~txi0001.tmp";
    {
        // Binary mode keeps the CR LF pairs as they are on platforms that translate line ends.
        FILE* f = std::fopen(source.c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    CTextToPvxStructure converter;
    converter.SetLayout(layout);
    converter.SetSourceFile(source);
    converter.SetOutputFile(output);
    converter.SetLog(!log.empty(), log);
    // Drops an error left by an earlier test, so that the code read after Convert belongs to this
    // conversion.
    XErrClear();
    Converted result;
    result.ok = converter.Convert();
    result.code = XErrGetCode();
    result.pageCount = converter.GetPageCount();
    result.firstPage = converter.GetFirstPage();
    result.linesPerPage = converter.GetLinesPerPage();
    result.noLineNumbers = converter.GetPagesWithoutLineNumbers();
    result.lineOneVaries = converter.GetFurtherCount();
    // After a failed conversion there may be no output to read, so pages stays empty and only the
    // code and counts tell what happened.
    if (result.ok)
        result.pages = ReadLumpPages(output);
    return result;
}

TEST(TextToPvx, PagesLinesAndHeaders)
{
    std::string text;
    for (int32_t p = 3; p <= 5; ++p)
        text += ConvPage(p);
    STXTextLayout layout;
    // Matches the first printed footer, Page 3; the loop below then expects 3, 4 and 5 for indexes
    // 0, 1 and 2.
    layout.nFirstPage = 3;
    layout.nPageNumsPresent = 1;
    Converted c = ConvertText(text, layout);
    ASSERT_TRUE(c.ok) << c.code;
    EXPECT_EQ(c.pageCount, 3);
    EXPECT_EQ(c.firstPage, 3);
    EXPECT_EQ(c.linesPerPage, 25);
    EXPECT_EQ(c.lineOneVaries, 1);  // "Text 1 on page 3" differs from page to page
    ASSERT_EQ(c.pages.size(), 3u);
    for (int32_t p = 0; p < 3; ++p) {
        const ReadPage& page = c.pages[static_cast<size_t>(p)];
        EXPECT_EQ(page.number, static_cast<uint32_t>(p + 3));
        EXPECT_EQ(page.flags, 0u);
        // ConvPage indents the caption by several blanks; the stored header is expected without
        // them.
        EXPECT_EQ(page.header, "CAPTION OF THE CASE");
        ASSERT_EQ(page.lines.size(), 25u);
        for (int32_t n = 1; n <= 25; ++n) {
            EXPECT_EQ(page.lines[static_cast<size_t>(n - 1)].first, n);
            EXPECT_EQ(page.lines[static_cast<size_t>(n - 1)].second,
                      "Text " + std::to_string(n) + " on page " + std::to_string(p + 3) + ".");
        }
    }
}

TEST(TextToPvx, HeadersKeptOnlyWhenAsked)
{
    STXTextLayout layout;
    // Keeping headers is the default, as PagesLinesAndHeaders shows by leaving this field alone,
    // so it has to be cleared here.
    layout.nKeepHdrFtr = 0;
    Converted c = ConvertText(ConvPage(1) + ConvPage(2), layout);
    ASSERT_TRUE(c.ok);
    ASSERT_EQ(c.pages.size(), 2u);
    EXPECT_EQ(c.pages[0].header, "");
}

TEST(TextToPvx, TextWithoutLineNumbersCountsEveryPage)
{
    std::string text;
    for (int32_t n = 1; n <= 50; ++n)
        text += "Plain words " + std::to_string(n) + "\r\n";
    STXTextLayout layout;
    // With -1 both pages count as lacking line numbers, which noLineNumbers == 2 confirms. The 50
    // rows carry no form feed either, so the break after row 25 comes from the line count alone.
    layout.nInitialPagesNoLineNums = -1;
    Converted c = ConvertText(text, layout);
    ASSERT_TRUE(c.ok) << c.code;
    EXPECT_EQ(c.pageCount, 2);
    EXPECT_EQ(c.noLineNumbers, 2);
    ASSERT_EQ(c.pages.size(), 2u);
    EXPECT_EQ(c.pages[0].lines.size(), 25u);
    EXPECT_EQ(c.pages[1].lines.back().second, "Plain words 50");
    // Without line numbers (the layout says there are no page numbers).
    EXPECT_EQ(c.pages[0].flags, 2u);
}

TEST(TextToPvx, TimeStampsAreSecondTexts)
{
    std::string text;
    char buffer[128];
    for (int32_t n = 1; n <= 25; ++n) {
        // The stamp stands before the line number: n = 1 prints "09:01:10    1  Said 1.". The
        // converter has to take the stamp off first, then the number, and keep only "Said 1." as
        // the text.
        std::snprintf(buffer, sizeof buffer, "09:%02d:10 %4d  Said %d.\r\n", n, n, n);
        text += buffer;
    }
    text += "\r\n                  Page 1\r\n";
    Converted c = ConvertText(text);
    ASSERT_TRUE(c.ok);
    ASSERT_EQ(c.pages.size(), 1u);
    ASSERT_EQ(c.pages[0].stamps.size(), 25u);
    EXPECT_EQ(c.pages[0].stamps[0], "09:01:10");
    EXPECT_EQ(c.pages[0].lines[0].second, "Said 1.");
}

// A pre-parser failure past page one fails the conversion with its error.
TEST(TextToPvx, ACutSourceFails)
{
    // Two whole pages come first, so the failure happens after page one has been accepted. The
    // 16384 letters form a single unbroken token, which is refused for its length.
    Converted tooLong = ConvertText(ConvPage(1) + ConvPage(2) + "   1  " + std::string(16384, 'q') + "\r\n");
    EXPECT_FALSE(tooLong.ok);
    EXPECT_EQ(tooLong.code, "PI_ERRTOKENTOOLONG");
}

// Without a layout Convert returns false and leaves no error pending, so a caller can't rely on an
// error code alone. A missing source, tested next, does set one.
TEST(TextToPvx, NoLayoutFailsSilently)
{
    CTextToPvxConverter converter;
    XErrClear();
    EXPECT_FALSE(converter.Convert());
    EXPECT_FALSE(XErrGetHandler()->IsErrorSet());
}

TEST(TextToPvx, MissingSourceFails)
{
    CTextToPvxConverter converter;
    converter.SetLayout(STXTextLayout{});
    converter.SetSourceFile("/nonexistent/qv/source.txt");
    converter.SetOutputFile(qvtest::TempRoot() + "/qv-never-written.tmp");
    XErrClear();
    EXPECT_FALSE(converter.Convert());
    EXPECT_TRUE(XErrGetHandler()->IsErrorSet());
}

TEST(TextToPvx, TheLogIsAppended)
{
    qvtest::TempDir dir("qvconvlog-");
    const std::string log = dir.Path() + "/import.log";
    // Page 2 missing a line: event 4 is logged with the previous page.
    const std::string text = ConvPage(1) + ConvPage(2, 24) + ConvPage(3, 24);
    // The log lies in this test's own folder, outside the one ConvertText removes, so the second
    // conversion finds it again.
    ASSERT_TRUE(ConvertText(text, {}, log).ok);
    std::string first;
    {
        FILE* f = std::fopen(log.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        char buffer[4096];
        size_t got = std::fread(buffer, 1, sizeof buffer, f);
        first.assign(buffer, got);
        std::fclose(f);
    }
    EXPECT_NE(first.find("Processing transcript file: "), std::string::npos) << first;
    // Page 1 sets the measure of 25 lines and page 2 has 24, so the row names page 1 as the
    // previous page.
    EXPECT_NE(first.find("4: Previous page was number 1. Page has 24 numbered lines.  At least 25 numbered lines were "
                         "expected.\r\n"),
              std::string::npos)
        << first;
    ASSERT_TRUE(ConvertText(text, {}, log).ok);
    FILE* f = std::fopen(log.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::fseek(f, 0, SEEK_END);
    // Exactly twice the size means that the second run appended and wrote as much as the first.
    // This holds only while the logged text has the same length in both runs, and while the first
    // log fits the 4096-byte buffer above.
    EXPECT_EQ(static_cast<size_t>(std::ftell(f)), first.size() * 2);
    std::fclose(f);
}

TEST(TextToPvx, EventAnswersFollowTheFlags)
{
    CTextToPvxConverter converter;
    int32_t answer = 0;
    // Pairs of flags and expected answer. 0x31 gives 1 like 0x21, whereas 0x11 gives 2, so bit
    // 0x20 wins over bit 0x10. 0x41 gives 4, and 0x01 alone falls back to 1.
    const std::vector<std::pair<int32_t, int32_t>> cases = {{0x21, 1}, {0x31, 1}, {0x11, 2}, {0x41, 4}, {0x01, 1}};
    for (auto [flags, want] : cases) {
        // Reset before each call, so an answer left by the previous case can't pass for this one.
        answer = 0;
        EXPECT_TRUE(converter.OnParserEvent(9, flags, 5, 4, answer));
        EXPECT_EQ(answer, want) << flags;
    }
    // Code 3 with nothing found answers at once.
    answer = 7;
    EXPECT_TRUE(converter.OnParserEvent(3, 0x22, 0, 25, answer));
    // The call succeeds but leaves the answer as it was; 7 is none of the answers in the table
    // above, so an overwrite would show.
    EXPECT_EQ(answer, 7);
}

}  // namespace

namespace {

TEST(PhasedProgressRange, PhasesAddUp)
{
    CPhasedProgressRange range;
    range.SetPhase(0, 100);
    range.SetPhase(2, 50);  // phase 1 stays 0
    // 100 for phase 0, 0 for the phase never set and 50 for phase 2.
    EXPECT_EQ(range.GetTotal(), 150);
    range.SetPosition(250);
    EXPECT_EQ(range.GetPosition(), 100);  // capped at the phase
    range.NextPhase();
    // Entering phase 1 counts phase 0 in full, 100, and starts the new phase at 0.
    EXPECT_EQ(range.GetPosition(), 100);
    range.NextPhase();
    range.SetPosition(20);
    // Phase 1 adds nothing, so the position is 100 from phase 0 plus 20 within phase 2.
    EXPECT_EQ(range.GetPosition(), 120);
    range.Reset();
    EXPECT_EQ(range.GetPosition(), 0);
    EXPECT_EQ(range.GetCurrentPhase(), 0);
}

// The conversion under a wizard drives the installed user interface: the
// bar ends full, and Cancel at any page stops it as cancelled.
struct ScriptedUI : ITXConversionUI {
    // The zero-based number of the update that answers with a cancel. Counting starts at 0, so -1
    // matches no update.
    int32_t cancelAtUpdate = -1;
    int32_t updates = 0;
    int32_t lastPercent = -1;
    bool ended = false;
    int32_t queries = 0;
    int32_t shown = 0;
    bool BeginProgress(void*, const std::string&, int32_t, int32_t) override { return true; }
    bool UpdateProgress(int32_t percent, int32_t, int32_t, int32_t, int32_t) override
    {
        lastPercent = percent;
        // Returning false asks for the cancel. The comparison uses the count before this call, so
        // cancelAtUpdate = 27 refuses the 28th update, and `updates` still includes the refused
        // one.
        return updates++ != cancelAtUpdate;
    }
    void EndProgress(int32_t, int32_t) override { ended = true; }
    // Accepts the query without touching the answer, which keeps whatever value the converter
    // passed in.
    bool Query(void*, int32_t, const std::string&, int32_t, int32_t&) override
    {
        ++queries;
        return true;
    }
    void ShowError() override { ++shown; }
};

TEST(TextToPvx, CancelAtEachPage)
{
    qvtest::TempDir dir("qvconvui-");
    const std::string source = dir.Path() + "/source.txt";
    std::string text;
    for (int32_t p = 1; p <= 4; ++p)
        text += ConvPage(p);
    FILE* f = std::fopen(source.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    // Only its address is used, as a non-null wizard handle.
    int wizard = 0;
    // Each page has 27 items (header, 25 lines, footer joined or not): try
    // a cancel at the start of each page and once more past the end.
    for (int32_t at : {-1, 0, 27, 54, 81, 1000}) {
        ScriptedUI ui;
        ui.cancelAtUpdate = at;
        // The user interface is a global pointer to a local object. It has to be set before
        // Convert and taken back before ui goes out of scope, or a later conversion would call
        // into a dead object.
        SetTextConversionUI(&ui);
        CTextToPvxConverter converter;
        converter.SetWizard(&wizard, 1);
        STXTextLayout layout;
        layout.nPageNumsPresent = 1;
        converter.SetLayout(layout);
        converter.SetSourceFile(source);
        converter.SetOutputFile(dir.Path() + "/~txi.tmp");
        XErrClear();
        const bool ok = converter.Convert();
        SetTextConversionUI(nullptr);
        // Worked out from the number of updates that really came, so the test doesn't assume that
        // 1000 lies past the end. With -1, or a number never reached, the conversion has to
        // succeed.
        const bool cancelled = at >= 0 && at < ui.updates;
        EXPECT_EQ(ok, !cancelled) << at;
        EXPECT_EQ(converter.WasCancelled(), cancelled) << at;
        // Holds for both outcomes: a cancelled conversion has to close its progress display as
        // well.
        EXPECT_TRUE(ui.ended);
        EXPECT_EQ(ui.shown, 0) << at;  // a cancel shows nothing
        if (ok) {
            // The bar has to arrive at exactly 100 on success, whatever rounding happens on the
            // way.
            EXPECT_EQ(ui.lastPercent, 100);
            EXPECT_EQ(converter.GetPageCount(), 4);
        }
    }
}

}  // namespace

namespace {

// Two pages of testimony, the first with an examination heading.
std::string ExaminedText()
{
    std::string text;
    char buffer[160];
    for (int32_t p = 1; p <= 2; ++p) {
        for (int32_t n = 1; n <= 25; ++n) {
            const char* body = n % 2 == 0 ? "Q   And where were you on the evening of that day, sir?"
                                          : "A   I was at home with my family the whole evening long.";
            if (p == 1 && n == 10)
                body = "                   DIRECT EXAMINATION";
            if (p == 1 && n == 11)
                body = "BY MR. SMITH:";
            std::snprintf(buffer, sizeof buffer, "%4d  %s\r\n", n, body);
            text += buffer;
        }
        std::snprintf(buffer, sizeof buffer, "\r\n                    Page %d\r\n\f", p);
        text += buffer;
    }
    return text;
}

// Counts the calls and can refuse them; a refusal is how a recipient ends a scan early.
struct CountingRecipient : CStructureRecipient {
    int32_t confirms = 0;
    bool refuse = false;
    bool Confirm(int32_t, int32_t, int32_t, int32_t) override
    {
        ++confirms;
        return !refuse;
    }
};

TEST(TextToPvx, StructureWhileConvertingAndByScan)
{
    qvtest::TempDir dir("qvconvsf-");
    const std::string source = dir.Path() + "/source.txt";
    const std::string lump = dir.Path() + "/~txi.tmp";
    const std::string text = ExaminedText();
    FILE* f = std::fopen(source.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);

    CTextToPvxStructure converter;
    converter.bDetectStructure = true;
    CTXAuxData target;
    // A leftover entry: if the converter appended to the target instead of replacing its contents,
    // the size check below would find two.
    target.IndexEntries.push_back(std::make_unique<CTXIndexEntry>());  // emptied first
    // A plain pointer that the converter doesn't own here, so target must live until Convert has
    // returned.
    converter.pTargetAux = &target;
    STXTextLayout layout;
    layout.nPageNumsPresent = 1;
    converter.SetLayout(layout);
    converter.SetSourceFile(source);
    converter.SetOutputFile(lump);
    ASSERT_TRUE(converter.Convert());
    ASSERT_EQ(converter.GetStructure().size(), 1u);
    const STXStructureEntry& entry = converter.GetStructure()[0];
    EXPECT_EQ(entry.wColumn, 2);
    // The page is a zero-based index, although its footer prints Page 1. The line is the printed
    // number, 10, where the heading stands.
    EXPECT_EQ(entry.wPage, 0);
    EXPECT_EQ(entry.bLine, 10);
    EXPECT_EQ(entry.strText, "Direct Examination by Mr. Smith");
    ASSERT_EQ(target.IndexEntries.size(), 1u);
    EXPECT_STREQ(target.IndexEntries[0]->szText1.c_str(), "Direct Examination by Mr. Smith");
    EXPECT_EQ(target.IndexEntries[0]->wValue4, 0);  // directly after no heading: level 0 at the start

    // The scan of the written transcript finds the same entry.
    const std::string& ptx = lump;  // a whole transcript already
    CountingRecipient recipient;
    CTXAuxData aux;
    ASSERT_TRUE(recipient.ScanTranscript(ptx, &aux, false, true));
    ASSERT_EQ(recipient.m_entries.size(), 1u);
    EXPECT_EQ(recipient.m_entries[0].strText, "Direct Examination by Mr. Smith");
    EXPECT_EQ(recipient.m_entries[0].bLine, 10);
    ASSERT_EQ(aux.IndexEntries.size(), 1u);
    // The same 2 that the converter's own entry holds in wColumn, so both roads agree on the kind
    // of entry.
    EXPECT_EQ(aux.IndexEntries[0]->wValue3, 2);
    EXPECT_STREQ(aux.IndexEntries[0]->szText2.c_str(), "Mr. Smith");
    // The two pages hold 50 lines, so more than 40 calls shows that the recipient is asked far
    // more often than once a page.
    EXPECT_GT(recipient.confirms, 40);

    // A refusing recipient stops the scan.
    CountingRecipient refusing;
    refusing.refuse = true;
    EXPECT_FALSE(refusing.ScanTranscript(ptx, nullptr, false, true));
    // One call exactly: the scan stops at the first refusal and doesn't ask again.
    EXPECT_EQ(refusing.confirms, 1);

    XErrClear();
    CountingRecipient missing;
    EXPECT_FALSE(missing.ScanTranscript(dir.Path() + "/none.ptx", nullptr, false, true));
    EXPECT_EQ(XErrGetCode(), "TPF_SESSIONERR");
}

}  // namespace

#include "platform/fs/faultfs.h"
#include "testsupport/files.h"

namespace {

std::string WriteSource(const std::string& folder, const std::string& text)
{
    const std::string source = folder + "/source.txt";
    FILE* f = std::fopen(source.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    return source;
}

// Every write, flush and close of the lump file fails in turn: the
// conversion fails with the error pending and leaves no transcript.
TEST(TextToPvx, FailingWritesOfThePageWriter)
{
    using platform::fs::Op;
    qvtest::TempDir dir("qvconvfault-");
    std::string text;
    for (int32_t p = 1; p <= 6; ++p)
        text += ConvPage(p);
    const std::string source = WriteSource(dir.Path(), text);
    // The faults below are matched by file name, so the "~txi0007" in this path has to agree with
    // the name given in the last checks.
    const std::string output = dir.Path() + "/~txi0007.tmp";
    // Runs one whole conversion in which the nth operation of the given kind on the named file
    // fails, and returns whether it still succeeded. The fault object ends with the call, so
    // reading the output back afterwards is undisturbed.
    auto convert = [&](Op op, int n, const char* name) {
        // Removes the result of an earlier run; otherwise the check that a failure leaves no
        // output would find that old file.
        std::remove(output.c_str());
        platform::fs::FaultyFileSystem faults;
        faults.FailNth(op, n, ENOSPC, name);
        CTextToPvxConverter converter;
        STXTextLayout layout;
        layout.nPageNumsPresent = 1;
        converter.SetLayout(layout);
        converter.SetSourceFile(source);
        converter.SetOutputFile(output);
        XErrClear();
        const bool ok = converter.Convert();
        if (!ok) {
            EXPECT_TRUE(XErrGetHandler()->IsErrorSet()) << name << " " << static_cast<int>(op) << " " << n;
            EXPECT_FALSE(qvtest::Exists(output)) << name << " " << static_cast<int>(op) << " " << n;
        }
        return ok;
    };
    // The page writer's file: each failure up to the first run that
    // succeeds.
    for (Op op : {Op::Write, Op::Flush, Op::Close, Op::Rename}) {
        bool reachedSuccess = false;
        // n grows until it exceeds the number of such operations the conversion performs; then the
        // fault no longer fires and the run succeeds. Each smaller n has made one particular
        // operation fail. The cap of 40 only keeps a conversion that never succeeds from looping
        // for ever.
        for (int n = 1; n <= 40 && !reachedSuccess; ++n)
            reachedSuccess = convert(op, n, "pages.lump");
        EXPECT_TRUE(reachedSuccess) << static_cast<int>(op);
        if (reachedSuccess) {
            // The last run was the one that succeeded, so its output is still in place and must
            // hold all six pages.
            EXPECT_EQ(ReadLumpPages(output).size(), 6u);
        }
    }
    // The transcript put in place from it: nothing there after a failure.
    for (int n : {1, 2, 3})
        EXPECT_FALSE(convert(Op::Write, n, "~txi0007")) << n;
    // The step that puts the finished transcript under its final name: if it fails, the conversion
    // must fail too.
    EXPECT_FALSE(convert(Op::Rename, 1, "~txi0007"));
}

// A log that cannot be written ends the logging; the conversion goes on and
// the log stays as it was.
TEST(TextToPvx, FailingLogWritesEndTheLogOnly)
{
    using platform::fs::Op;
    qvtest::TempDir dir("qvconvlogfault-");
    // Pages 2 and 3 are a line short of page 1, so the converter has something to report in the
    // log.
    const std::string source = WriteSource(dir.Path(), ConvPage(1) + ConvPage(2, 24) + ConvPage(3, 24));
    const std::string log = dir.Path() + "/import.log";
    {
        FILE* f = std::fopen(log.c_str(), "wb");
        std::fputs("earlier\r\n", f);
        std::fclose(f);
    }
    platform::fs::FaultyFileSystem faults;
    // The very first write to the log fails, and nothing else does.
    faults.FailNth(Op::Write, 1, EIO, "import.log");
    CTextToPvxConverter converter;
    converter.SetLayout(STXTextLayout{});
    converter.SetSourceFile(source);
    converter.SetOutputFile(dir.Path() + "/~txi.tmp");
    converter.SetLog(true, log);
    EXPECT_TRUE(converter.Convert());
    // All pages are converted although the log was lost on its first write.
    EXPECT_EQ(converter.GetPageCount(), 3);
    FILE* f = std::fopen(log.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char buffer[64] = {};
    // The buffer has room for far more than the nine bytes written before, so even a partly
    // written log row would show up in the comparison.
    const size_t got = std::fread(buffer, 1, sizeof buffer - 1, f);
    std::fclose(f);
    EXPECT_EQ(std::string(buffer, got), "earlier\r\n");
}

// A page of 255 lines without line numbers is one page; the 256th line
// starts the next.
TEST(TextToPvx, A255LinePage)
{
    qvtest::TempDir dir("qvconv255-");
    std::string text;
    for (int32_t n = 1; n <= 256; ++n)
        text += "line " + std::to_string(n) + "\r\n";
    const std::string source = WriteSource(dir.Path(), text + "\f");
    CTextToPvxConverter converter;
    STXTextLayout layout;
    layout.nInitialPagesNoLineNums = -1;
    // Raises the limit so that all the rows but the last fit on one page.
    layout.nLinesPerPage = 255;
    converter.SetLayout(layout);
    converter.SetSourceFile(source);
    converter.SetOutputFile(dir.Path() + "/~txi.tmp");
    ASSERT_TRUE(converter.Convert());
    auto pages = ReadLumpPages(dir.Path() + "/~txi.tmp");
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].lines.size(), 255u);
    // The rows carry no printed numbers, so this is the number the converter counted itself.
    EXPECT_EQ(pages[0].lines.back().first, 255);
    EXPECT_EQ(pages[1].lines.size(), 1u);
    EXPECT_EQ(pages[1].lines[0].second, "line 256");
}

}  // namespace

namespace {

// A read error past page one fails the conversion with the file's error.
TEST(TextToPvx, AReadErrorPastPageOneFails)
{
    using platform::fs::Op;
    qvtest::TempDir dir("qvconvread-");
    std::string text;
    for (int32_t p = 1; p <= 30; ++p)
        text += ConvPage(p);  // about 40 KiB: three blocks
    const std::string source = WriteSource(dir.Path(), text);
    const std::string output = dir.Path() + "/~txi.tmp";
    platform::fs::FaultyFileSystem faults;
    // The first read has to go through, so that some pages are complete before the second one
    // fails.
    faults.FailNth(Op::Read, 2, EIO, "source.txt");
    CTextToPvxConverter converter;
    STXTextLayout layout;
    layout.nPageNumsPresent = 1;
    converter.SetLayout(layout);
    converter.SetSourceFile(source);
    converter.SetOutputFile(output);
    XErrClear();
    EXPECT_FALSE(converter.Convert());
    EXPECT_TRUE(XErrGetHandler()->IsErrorSet());
    EXPECT_GT(converter.GetPageCount(), 0);  // pages before the error were read
    // A failed read and a cancel both make Convert return false; this flag keeps them apart.
    EXPECT_FALSE(converter.WasCancelled());
}

}  // namespace

#include "util/settings.h"

namespace {

struct ImportWizKey : CDrxSettings {
    std::string GetKeyName() const override { return "ImportWiz"; }
};

// Like ConvertText, but the caller picks the file name, because the converter treats a source by
// its extension. Only ok and pages are filled; the other fields keep their defaults.
Converted ConvertNamed(const std::string& name, const std::string& text)
{
    qvtest::TempDir dir("qvconvnamed-");
    const std::string source = dir.Path() + "/" + name;
    FILE* f = std::fopen(source.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    const std::string output = dir.Path() + "/~txi.tmp";
    CTextToPvxConverter converter;
    STXTextLayout layout;
    layout.nPageNumsPresent = 1;
    converter.SetLayout(layout);
    converter.SetSourceFile(source);
    converter.SetOutputFile(output);
    Converted result;
    result.ok = converter.Convert();
    if (result.ok)
        result.pages = ReadLumpPages(output);
    return result;
}

// A Timaro page file's block of video start points is skipped.
TEST(TextToPvx, VideoStartPointsAreSkipped)
{
    const std::string block = "MPEGSTARTPOINTS:clip01.mpg: 1 2^3^4;\r\nclip02.mpg: 5 6^7^8;\r\n";
    Converted c = ConvertNamed("deposition.pts", block + ConvPage(1) + ConvPage(2));
    ASSERT_TRUE(c.ok);
    ASSERT_EQ(c.pages.size(), 2u);
    // Nothing of the block may reach the header: as text it would be joined to the caption, which
    // is what happens under the .txt name below.
    EXPECT_EQ(c.pages[0].header, "CAPTION OF THE CASE");
    EXPECT_EQ(c.pages[0].lines.size(), 25u);
    // Another name keeps the block as text.
    Converted txt = ConvertNamed("deposition.txt", block + ConvPage(1) + ConvPage(2));
    ASSERT_TRUE(txt.ok);
    ASSERT_FALSE(txt.pages.empty());
    EXPECT_NE(txt.pages[0].header.find("MPEGSTARTPOINTS"), std::string::npos);
}

// "AssumeDosAscii" turns the OEM road on; the key is written back.
TEST(TextToPvx, AssumeDosAsciiSetting)
{
    // Moves the settings under a test key before anything is read or written, so the user's own
    // settings stay untouched.
    SetSettingsRootKeyPath(std::string("Software\\Quovella\\TextToPvxTest"));
    std::string page = ConvPage(1);
    page.replace(page.find("Text 3 on"), 4, "Caf\x82");  // CP437 e acute
    // 0 comes first and 1 last, because the check after the loop expects 1 to be left in the
    // settings.
    for (int32_t dos : {0, 1}) {
        ImportWizKey key;
        ASSERT_TRUE(key.WriteInt("AssumeDosAscii", dos));
        Converted c = ConvertNamed("source.txt", page);
        ASSERT_TRUE(c.ok);
        ASSERT_EQ(c.pages.size(), 1u);
        // With the setting on, CP437 byte 0x82 becomes 0xE9, the same letter in the Windows
        // Western code page; with it off the byte passes through unchanged.
        EXPECT_EQ(c.pages[0].lines[2].second, dos ? "Caf\xE9 3 on page 1." : "Caf\x82 3 on page 1.");
    }
    ImportWizKey key;
    // -1 is both the start value and the default, so a missing setting would show as -1 and not as
    // a plausible 0 or 1.
    int32_t stored = -1;
    key.GetInt("AssumeDosAscii", stored, -1);
    EXPECT_EQ(stored, 1);
    // Has to come before the root path is reset, or the key would be looked up under the normal
    // root instead of the test one.
    EXPECT_TRUE(key.DeleteSettingsKey());
    SetSettingsRootKeyPath(std::nullopt);
}

}  // namespace

namespace {

// A Timaro page file: its video markers and time stamps come back as the
// converter's video sources.
TEST(TextToPvx, TimaroVideoSources)
{
    std::string text = "MPEGSTARTPOINTS:clip01.mpg: 0 0^0^0;\r\n[clip01.mpg]\r\n";
    char buffer[96];
    for (int32_t n = 1; n <= 25; ++n) {
        std::snprintf(buffer, sizeof buffer, "01:%02d:07 %4d  Line %d.\r\n", n + 2, n, n);
        text += buffer;
    }
    text += "\r\n                  Page 1\r\n\f";
    Converted c = ConvertNamed("deposition.pts", text);
    ASSERT_TRUE(c.ok);
    ASSERT_EQ(c.pages.size(), 1u);
    EXPECT_EQ(c.pages[0].stamps[0], "01:03:07");
    qvtest::TempDir dir("qvtimaro-");
    const std::string source = dir.Path() + "/deposition.pts";
    FILE* f = std::fopen(source.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    // Converted carries no video sources, so the same text is converted again with a converter
    // that stays alive for the checks.
    CTextToPvxConverter converter;
    converter.SetLayout(STXTextLayout{});
    converter.SetSourceFile(source);
    converter.SetOutputFile(dir.Path() + "/~txi.tmp");
    ASSERT_TRUE(converter.Convert());
    ASSERT_EQ(converter.GetVideoSources().size(), 1u);
    const STXVideoSourceEntry& video = converter.GetVideoSources().begin()->second;
    EXPECT_EQ(video.strName, "clip01.mpg");
    // The marker row has no time of its own; the source takes the stamp of the first line after
    // it.
    EXPECT_EQ(video.strTime, "01:03:07");
    EXPECT_EQ(video.nHours, 1);
    EXPECT_EQ(video.nMinutes, 3);
    EXPECT_EQ(video.nSeconds, 7);
    // 1:03 reads as 13:03 (afternoon hours below 6).
    EXPECT_EQ(converter.GetTimeValue(), (13 << 8) + 27);
}

}  // namespace
