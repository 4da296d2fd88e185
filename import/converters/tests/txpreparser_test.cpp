// The pre-parser over small transcript layouts: numbered lines, headers and
// footers, page numbers and their events, pages without line numbers, and
// the layouts pr prints.
#include "import/converters/txpreparser.h"

#include "testsupport/tool.h"
#include "util/xerr.h"
#include "util/xfile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// One answer of GetLine, with its output arguments kept together.
struct PreItem {
    std::string text;
    std::string stamp;
    int32_t page = 0;
    int32_t line = 0;
    int32_t flags = 0;
};

struct PreEvent {
    int32_t code, flags, first, second;
};

// All that one run gave back, in order. When ok is false, the items up to the failure are still
// there and code holds the pending error.
struct PreRun {
    std::vector<PreItem> items;
    std::vector<PreEvent> events;
    bool ok = true;
    std::string code;

    std::vector<PreItem> Numbered(int32_t page) const
    {
        std::vector<PreItem> out;
        for (const PreItem& i : items)
            if ((i.flags & TXPRE_NUMBERED) && i.page == page)
                out.push_back(i);
        return out;
    }
    // A page is counted by the item that closes it, so each page appears once, in reading order.
    // The end item carries the same flag without being a page and is left out.
    std::vector<int32_t> Pages() const
    {
        std::vector<int32_t> out;
        for (const PreItem& i : items)
            if ((i.flags & TXPRE_LASTONPAGE) && !(i.flags & TXPRE_END))
                out.push_back(i.page);
        return out;
    }
    bool Saw(int32_t code) const
    {
        for (const PreEvent& e : events)
            if (e.code == code)
                return true;
        return false;
    }
};

// The settings PreParse hands to the parser, with defaults for 25 numbered lines a page from page
// 1 on. The tests set firstNumbered to -1 for texts that have no line numbers at all.
struct PreOptions {
    int32_t linesPerPage = 25;
    int32_t firstPage = 1;
    int32_t firstNumbered = 0;
    int32_t numberUnnumbered = 0;
    int32_t footerIsText = 0;
    int32_t pageNumbersPresent = 1;
    // Answers per event code (none: the default).
    std::vector<std::pair<int32_t, int32_t>> answers;
    bool oem = false;
};

// Notes every event and answers from the options. An event without an entry leaves answer as the
// parser set it, which is how the tests see the default decisions.
bool RecordEvent(int32_t code, int32_t flags, int32_t first, int32_t second, void* context, int32_t& answer)
{
    auto* pair = static_cast<std::pair<PreRun*, const PreOptions*>*>(context);
    pair->first->events.push_back({code, flags, first, second});
    for (auto& [c, a] : pair->second->answers)
        if (c == code)
            answer = a;
    return true;
}

// Runs the parser over the text as a real file and gathers items until the end item or a failure.
// The file, the source and the context are locals of this function, so they last as long as the
// parser uses them.
PreRun PreParse(const std::string& text, const PreOptions& options = {})
{
    qvtest::TempFile file("qvpre-");
    EXPECT_TRUE(file.Write(text));
    XFile source;
    EXPECT_TRUE(source.Open(file.Path(), kXFileModeRead));
    // Clears older errors, so that run.code can only come from this run.
    XErrClear();
    CTXPreParser parser(options.oem);
    PreRun run;
    // The callback gets one untyped pointer, so the run to fill and the options to answer from
    // travel as a pair. RecordEvent must cast back to exactly this type.
    std::pair<PreRun*, const PreOptions*> context(&run, &options);
    parser.SetLinesPerPage(options.linesPerPage);
    parser.SetFirstPageNumber(options.firstPage);
    parser.SetFirstNumberedPage(options.firstNumbered);
    parser.SetNumberPagesWithoutNumbers(options.numberUnnumbered);
    parser.SetPageNumbersPresent(options.pageNumbersPresent);
    parser.SetFooterLineIsText(options.footerIsText);
    parser.SetCallback(RecordEvent, &context);
    EXPECT_TRUE(parser.Attach(&source));
    // The bound keeps a parser that never gives the end item from hanging the test.
    for (int guard = 0; guard < 100000; ++guard) {
        PreItem item;
        if (!parser.GetLine(item.text, item.stamp, item.page, item.line, item.flags)) {
            run.ok = false;
            run.code = XErrGetCode();
            break;
        }
        // The end item is stored too, so even an empty file leaves one item.
        run.items.push_back(item);
        if (item.flags & TXPRE_END)
            break;
    }
    return run;
}

// A page of numbered lines "   n  Line n of page p." with a footer.
std::string NumberedPage(int32_t page, int32_t lines = 25, const std::string& footer = "Page %d")
{
    // The number is right-aligned in four places with two blanks after it. An empty line parts the
    // body from the footer, which is the only place the page number is printed on its own.
    std::string out;
    char buffer[128];
    for (int32_t n = 1; n <= lines; ++n) {
        std::snprintf(buffer, sizeof buffer, "%4d  Line %d of page %d.\r\n", n, n, page);
        out += buffer;
    }
    out += "\r\n";
    // footer is itself a format and must hold exactly one %d, which takes the page number.
    std::snprintf(buffer, sizeof buffer, ("                    " + footer + "\r\n").c_str(), page);
    out += buffer;
    return out;
}

TEST(TXPreParser, EmptyFileGivesTheEndItem)
{
    PreRun run = PreParse("");
    ASSERT_TRUE(run.ok);
    ASSERT_EQ(run.items.size(), 1u);
    EXPECT_EQ(run.items[0].flags, TXPRE_END | TXPRE_LASTONPAGE | TXPRE_LASTPAGE);
    EXPECT_EQ(run.items[0].page, 0);
    EXPECT_EQ(run.items[0].line, 0);
}

TEST(TXPreParser, NumberedPagesWithFootersAndFormFeeds)
{
    // Three ways to print the number, one after a word, one between dashes and one after other
    // letters, must all give the same pages.
    for (const char* footer : {"Page %d", "-%d-", "ii %d"}) {
        std::string text;
        for (int32_t p = 12; p <= 14; ++p)
            text += NumberedPage(p, 25, footer) + "\f";
        PreOptions options;
        // Has to agree with the first number printed, or the parser would start from page 1 and
        // meet 12.
        options.firstPage = 12;
        PreRun run = PreParse(text, options);
        ASSERT_TRUE(run.ok) << footer << " " << run.code;
        EXPECT_EQ(run.Pages(), (std::vector<int32_t>{12, 13, 14})) << footer;
        for (int32_t p = 12; p <= 14; ++p) {
            auto lines = run.Numbered(p);
            ASSERT_EQ(lines.size(), 25u) << footer;
            for (int32_t n = 1; n <= 25; ++n) {
                EXPECT_EQ(lines[n - 1].line, n);
                EXPECT_EQ(lines[n - 1].text, "Line " + std::to_string(n) + " of page " + std::to_string(p) + ".");
            }
        }
        // The page number is cut from the footer, which leaves nothing.
        for (const PreItem& i : run.items)
            EXPECT_FALSE((i.flags & TXPRE_FOOTER) && !i.text.empty()) << footer << ": " << i.text;
        // Event 9 reports a jump in the page numbers; 12, 13, 14 follow on, so none may come.
        EXPECT_FALSE(run.Saw(9));
        EXPECT_FALSE(run.Saw(7));
        EXPECT_TRUE(run.items.back().flags & TXPRE_END);
    }
}

TEST(TXPreParser, HeaderLinesAreOneItem)
{
    std::string text = "    IN THE COURT\r\n    OF APPEALS\r\n    DEPOSITION\r\n" + NumberedPage(1);
    PreRun run = PreParse(text);
    ASSERT_TRUE(run.ok);
    ASSERT_FALSE(run.items.empty());
    EXPECT_EQ(run.items[0].flags & TXPRE_HEADER, TXPRE_HEADER);
    // The indentation is dropped and the three lines are joined by line feeds into one text.
    EXPECT_EQ(run.items[0].text, "IN THE COURT\nOF APPEALS\nDEPOSITION");
    EXPECT_EQ(run.Numbered(1).size(), 25u);
}

TEST(TXPreParser, PagesWithoutFormFeedsAreCarried)
{
    // No form feed parts the pages here, so what is read beyond one page's end must be kept for
    // the next; otherwise a page would come out with fewer than 25 lines.
    std::string text = NumberedPage(1) + NumberedPage(2) + NumberedPage(3);
    PreRun run = PreParse(text);
    ASSERT_TRUE(run.ok) << run.code;
    EXPECT_EQ(run.Pages(), (std::vector<int32_t>{1, 2, 3}));
    for (int32_t p = 1; p <= 3; ++p)
        EXPECT_EQ(run.Numbered(p).size(), 25u) << p;
}

TEST(TXPreParser, ShortAndLongPagesRaiseEvents)
{
    // 24 lines when 25 are expected: event 4, and the length follows.
    PreRun short24 = PreParse(NumberedPage(1) + "\f" + NumberedPage(2, 24) + "\f" + NumberedPage(3, 24) + "\f");
    ASSERT_TRUE(short24.ok);
    EXPECT_TRUE(short24.Saw(4));
    // The event alone drops nothing: with the default answer the short pages stay.
    EXPECT_EQ(short24.Pages(), (std::vector<int32_t>{1, 2, 3}));

    // 22 lines: event 3; answering 2 drops the page.
    PreOptions drop;
    // Each pair is an event code and the answer to give: here 2 to event 3.
    drop.answers = {{3, 2}};
    PreRun short22 = PreParse(NumberedPage(1) + "\f" + NumberedPage(2, 22) + "\f" + NumberedPage(3) + "\f", drop);
    ASSERT_TRUE(short22.ok);
    EXPECT_TRUE(short22.Saw(3));
    // The page after the dropped one keeps its printed number 3 and does not move up to 2.
    EXPECT_EQ(short22.Pages(), (std::vector<int32_t>{1, 3}));
}

TEST(TXPreParser, PageNumberJumps)
{
    // 3 then 9: event 9. 3 then 40: event 10, keeping 40 by default.
    PreRun nine = PreParse(NumberedPage(1) + "\f" + NumberedPage(2) + "\f" + NumberedPage(3) + "\f" + NumberedPage(9));
    ASSERT_TRUE(nine.ok);
    EXPECT_TRUE(nine.Saw(9));
    PreRun forty =
        PreParse(NumberedPage(1) + "\f" + NumberedPage(2) + "\f" + NumberedPage(3) + "\f" + NumberedPage(40));
    ASSERT_TRUE(forty.ok);
    ASSERT_TRUE(forty.Saw(10));
    EXPECT_EQ(forty.Pages(), (std::vector<int32_t>{1, 2, 3, 40}));
    // 1999 defaults to the expected 4.
    PreRun year =
        PreParse(NumberedPage(1) + "\f" + NumberedPage(2) + "\f" + NumberedPage(3) + "\f" + NumberedPage(1999));
    ASSERT_TRUE(year.ok);
    // The default depends on the number found: 40 was kept as printed, whereas 1999 gives way to
    // 4, the page after 3.
    EXPECT_EQ(year.Pages(), (std::vector<int32_t>{1, 2, 3, 4}));
}

TEST(TXPreParser, TextWithoutLineNumbers)
{
    // Sixty lines at 25 a page make pages of 25, 25 and 10 lines, hence the three pages expected.
    std::string text;
    for (int32_t n = 1; n <= 60; ++n)
        text += "Some text of line " + std::to_string(n) + " here.\r\n";
    PreOptions options;
    options.firstNumbered = -1;
    PreRun run = PreParse(text, options);
    ASSERT_TRUE(run.ok) << run.code;
    EXPECT_EQ(run.Pages(), (std::vector<int32_t>{1, 2, 3}));
    size_t numbered = 0;
    for (const PreItem& i : run.items) {
        // The end item holds no line of text, so the flag is not asked of it.
        if (i.flags & TXPRE_END)
            continue;
        EXPECT_TRUE(i.flags & TXPRE_NOLINENUMBERS);
        // These lines count as numbered even though the source prints no numbers: the parser
        // counts them itself, and the flag tells that they were counted.
        numbered += (i.flags & TXPRE_NUMBERED) ? 1 : 0;
    }
    EXPECT_EQ(numbered, 60u);
    EXPECT_EQ(run.Numbered(1).front().text, "Some text of line 1 here.");
    EXPECT_EQ(run.Numbered(3).back().text, "Some text of line 60 here.");
}

TEST(TXPreParser, TimeStampsAreTakenOut)
{
    std::string text;
    char buffer[128];
    for (int32_t n = 1; n <= 25; ++n) {
        // The minutes follow the line number, so each line has a stamp of its own and a stamp
        // given to the wrong line would show.
        std::snprintf(buffer, sizeof buffer, "10:%02d:45 %4d  Line %d.\r\n", n, n, n);
        text += buffer;
    }
    text += "\r\n                  Page 1\r\n";
    PreRun run = PreParse(text);
    ASSERT_TRUE(run.ok);
    auto lines = run.Numbered(1);
    ASSERT_EQ(lines.size(), 25u);
    EXPECT_EQ(lines[0].stamp, "10:01:45");
    // Neither the stamp nor the line number is left in the text.
    EXPECT_EQ(lines[0].text, "Line 1.");
    EXPECT_EQ(lines[24].stamp, "10:25:45");
}

// Drives the parser directly instead of through PreParse, because the segment map is read from the
// parser after the last line and PreParse does not hand its parser back.
TEST(TXPreParser, VideoMarkersFillTheSegmentMap)
{
    std::string text = "[clip01.mpg]\r\n" ;
    char buffer[128];
    for (int32_t n = 1; n <= 25; ++n) {
        // The minutes start at 11, so the first stamp is 10:11:45 and its minutes differ from the
        // line number 1.
        std::snprintf(buffer, sizeof buffer, "10:%02d:45 %4d  Line %d.\r\n", n + 10, n, n);
        text += buffer;
    }
    text += "\r\n                  Page 1\r\n";
    qvtest::TempFile file("qvpre-");
    ASSERT_TRUE(file.Write(text));
    XFile source;
    ASSERT_TRUE(source.Open(file.Path(), kXFileModeRead));
    CTXPreParser parser(false);
    ASSERT_TRUE(parser.Attach(&source));
    std::string t, s;
    int32_t page = 0, line = 0, flags = 0;
    int32_t numbered = 0;
    // Stops at the end item or at a failure; a failure part way would show as a count below 25.
    while (parser.GetLine(t, s, page, line, flags) && !(flags & TXPRE_END))
        numbered += (flags & TXPRE_NUMBERED) ? 1 : 0;
    EXPECT_EQ(numbered, 25);
    const auto& map = parser.GetTokenizer().m_videoSegments;
    ASSERT_EQ(map.size(), 1u);
    // The key is the name without its brackets, and the segment starts at the first stamp after
    // the marker.
    EXPECT_EQ(map.begin()->first, "clip01.mpg");
    EXPECT_EQ(map.begin()->second.strStartTime, "10:11:45");
    EXPECT_EQ(map.begin()->second.nMinutes, 11);
    EXPECT_TRUE(parser.HasVideoSegments());
}

// A read failure past page one is no success: the items stop and the
// error stays pending.
TEST(TXPreParser, ATokenTooLongAfterPageOneFails)
{
    // The good first page comes before a single unbroken word of 16384 characters on the second.
    std::string text = NumberedPage(1) + "\f" + "   1  " + std::string(16384, 'x') + "\r\n";
    PreRun run = PreParse(text);
    EXPECT_FALSE(run.ok);
    EXPECT_EQ(run.code, "PI_ERRTOKENTOOLONG");
    // What was given out before the failure stays complete.
    EXPECT_EQ(run.Numbered(1).size(), 25u);
}

// The footer's first line goes with the last numbered line once.
TEST(TXPreParser, FooterLineIsTextOnce)
{
    std::string text;
    char buffer[128];
    for (int32_t n = 1; n <= 25; ++n) {
        std::snprintf(buffer, sizeof buffer, "%4d  Line %d.\r\n", n, n);
        text += buffer;
    }
    text += "      continued text\r\n\r\n                  Page 1\r\n\f";
    PreOptions options;
    options.footerIsText = 1;
    PreRun run = PreParse(text, options);
    ASSERT_TRUE(run.ok);
    auto lines = run.Numbered(1);
    ASSERT_EQ(lines.size(), 25u);
    const std::string& last = lines.back().text;
    // The first and the last match are the same place, so the words do not occur twice. This also
    // holds when they are missing altogether, which is why the next check is needed.
    EXPECT_EQ(last.find("continued text"), last.rfind("continued text")) << last;
    EXPECT_NE(last.find("continued text"), std::string::npos) << last;
}

TEST(TXPreParser, LongPageIsCutAt255Lines)
{
    std::string text;
    // 300 lines at 255 a page leave 45 for a second page.
    for (int32_t n = 1; n <= 300; ++n)
        text += "line " + std::to_string(n) + "\r\n";
    PreOptions options;
    options.firstNumbered = -1;
    options.linesPerPage = 255;
    PreRun run = PreParse(text, options);
    ASSERT_TRUE(run.ok);
    size_t total = 0;
    for (const PreItem& i : run.items)
        total += (i.flags & TXPRE_NUMBERED) ? 1 : 0;
    // Counted over all pages, to show that the cut loses no line and repeats none.
    EXPECT_EQ(total, 300u);
    EXPECT_EQ(run.Numbered(1).size(), 255u);
}

// pr's pages: a header with the page number, 25 numbered lines, and a
// form feed (-f) or a trailer of blank lines.
TEST(TXPreParser, PrLayouts)
{
    if (!qvtest::ToolAvailable("pr"))
        GTEST_SKIP() << "pr not installed";
    // 30 pages: pages without form feeds run through the 255-line ring
    // several times.
    constexpr int32_t kPrPages = 30;
    // The source is one run of lines without any page break or page number; both come from pr.
    std::string source;
    for (int32_t p = 1; p <= kPrPages; ++p)
        for (int32_t n = 1; n <= 25; ++n)
            source += std::to_string(n) + "  Words of line " + std::to_string(n) + " on page " + std::to_string(p) + "\n";
    for (bool formFeeds : {true, false}) {
        // Of the 35 lines on a page, pr takes five for its header and five for its trailer, which
        // leaves the 25 that carry one page of the source.
        std::vector<std::string> args = {"pr", "-l", "35", "-h", "TITLE"};
        // Inserted at place 1 because place 0 is the name of the tool.
        if (formFeeds)
            args.insert(args.begin() + 1, "-f");
        auto printed = qvtest::RunToolText(args, qvtest::Bytes(source.begin(), source.end()));
        ASSERT_TRUE(printed);
        PreRun run = PreParse(*printed);
        ASSERT_TRUE(run.ok) << run.code;
        std::vector<int32_t> pages;
        for (int32_t p = 1; p <= kPrPages; ++p)
            pages.push_back(p);
        // The numbers come from pr's header here, not from a footer as in the other tests.
        EXPECT_EQ(run.Pages(), pages) << "form feeds " << formFeeds;
        EXPECT_FALSE(run.Saw(9) || run.Saw(10) || run.Saw(7)) << "form feeds " << formFeeds;
        for (int32_t p = 1; p <= kPrPages; ++p) {
            auto lines = run.Numbered(p);
            ASSERT_EQ(lines.size(), 25u) << p;
            for (int32_t n = 1; n <= 25; ++n) {
                // Number and text are both checked, since lines carried over from a neighbouring
                // page could still add up to 25.
                EXPECT_EQ(lines[n - 1].line, n);
                EXPECT_EQ(lines[n - 1].text,
                          "Words of line " + std::to_string(n) + " on page " + std::to_string(p));
            }
        }
    }
}

TEST(TXPreParser, AnalyzeLayoutProposesTheLayout)
{
    // The pages start at 7, so a first page of 7 must come from the text and cannot be a default
    // of 1.
    std::string text;
    for (int32_t p = 7; p <= 10; ++p)
        text += NumberedPage(p) + "\f";
    qvtest::TempFile file("qvpre-");
    ASSERT_TRUE(file.Write(text));
    // The analysis works on a file read with ReadFile; it needs no Attach, no callback and no loop
    // over GetLine.
    CTXPreParser parser(false);
    ASSERT_TRUE(parser.ReadFile(file.Path()));
    CTXPreParser::Result result;
    ASSERT_TRUE(parser.Analyze(result));
    EXPECT_EQ(result.nFirstPage, 7);
    EXPECT_EQ(result.nSecondPage, 8);
    EXPECT_EQ(result.nLinesPerPage, 25);
    // The very first page has line numbers, so no page stands before the numbered ones.
    EXPECT_EQ(result.nInitialPagesNoLineNums, 0);
    EXPECT_EQ(result.nPageNumsPresent, 1);
}

}  // namespace

namespace {

TEST(TXPreParser, DoubleFormFeedsMakeNoEmptyPage)
{
    // Two and then three form feeds in a row each count as one page break; an empty page between
    // them would show up as an extra number.
    PreRun run = PreParse(NumberedPage(1) + "\f\f" + NumberedPage(2) + "\f\f\f" + NumberedPage(3));
    ASSERT_TRUE(run.ok);
    EXPECT_EQ(run.Pages(), (std::vector<int32_t>{1, 2, 3}));
}

// A number at the start of a footer line is text, never a line number.
TEST(TXPreParser, NumbersAfterTheBodyAreFooterText)
{
    std::string page = NumberedPage(1);
    page.insert(page.rfind("\r\n\r\n") + 2, "   310  copies were made\r\n");
    PreRun run = PreParse(page + "\f" + NumberedPage(2) + "\f");
    ASSERT_TRUE(run.ok);
    // Taken for a line number, 310 would show up here as a line above 25.
    for (const PreItem& i : run.items)
        EXPECT_LE(i.line, 25) << i.text;
    EXPECT_EQ(run.Numbered(1).size(), 25u);
}

}  // namespace

namespace {

// Two cover pages without line numbers before pages numbered 3 and on.
TEST(TXPreParser, AnalyzeLayoutCountsCoverPages)
{
    // Neither cover page has line numbers or a page number, and each ends with a form feed, so the
    // first printed page number is 3.
    std::string text = "\r\n\r\n          IN THE SUPERIOR COURT\r\n\r\n          DEPOSITION OF A WITNESS\r\n\f"
                       "\r\n          APPEARANCES\r\n\r\n          For the plaintiff: a lawyer\r\n\f";
    for (int32_t p = 3; p <= 6; ++p)
        text += NumberedPage(p) + "\f";
    qvtest::TempFile file("qvpre-");
    ASSERT_TRUE(file.Write(text));
    CTXPreParser parser(false);
    ASSERT_TRUE(parser.ReadFile(file.Path()));
    CTXPreParser::Result result;
    ASSERT_TRUE(parser.Analyze(result));
    EXPECT_EQ(result.nInitialPagesNoLineNums, 2);
    EXPECT_EQ(result.nLinesPerPage, 25);
    // Counted back from the first printed number: 3 less the two cover pages gives page 1 for the
    // first cover and 2 for the second.
    EXPECT_EQ(result.nFirstPage, 1);
    EXPECT_EQ(result.nSecondPage, 2);
    EXPECT_EQ(result.nPageNumsPresent, 1);
}

}  // namespace

namespace {

// A line longer than 87 characters wraps; the rest goes with its numbered
// line as a continuation and the numbering goes on.
TEST(TXPreParser, LongLinesWrapIntoTheirNumberedLine)
{
    std::string page = NumberedPage(1);
    // 18 + 60 + 1 + 40 + 5 makes 124 characters, well beyond the 87 at which a line wraps, with
    // blanks between the words to break at.
    const std::string longText = "Line 5 of page 1. " + std::string(60, 'a') + " " + std::string(40, 'b') + " end.";
    page.replace(page.find("Line 5 of page 1."), std::string("Line 5 of page 1.").size(), longText);
    PreRun run = PreParse(page + "\f" + NumberedPage(2) + "\f");
    ASSERT_TRUE(run.ok);
    auto lines = run.Numbered(1);
    ASSERT_EQ(lines.size(), 25u);
    EXPECT_EQ(lines[4].line, 5);
    EXPECT_NE(lines[4].text.find('\n'), std::string::npos) << lines[4].text;
    EXPECT_NE(lines[4].text.find("end."), std::string::npos) << lines[4].text;
    // The line after the wrapped one keeps its own number and text, so the continuation did not
    // use up a number.
    EXPECT_EQ(lines[5].text, "Line 6 of page 1.");
    EXPECT_EQ(run.Numbered(2).size(), 25u);
}

}  // namespace

namespace {

// A right-aligned number column as `pdftotext -layout` gives it back from a
// printed transcript: after an earlier page whose numbers stand one blank
// from their text, the column drifts a place or two inwards for a run of
// lines. The one-digit numbers count one place less, as in the margin.
TEST(TXPreParser, ARightAlignedColumnThatDriftsKeepsItsNumbers)
{
    std::string text;
    char buffer[128];
    for (int32_t n = 1; n <= 25; ++n) {
        // On page one every number ends in column 11 and a single blank parts it from its text.
        std::snprintf(buffer, sizeof buffer, "%11d Line %d of page 1.\r\n", n, n);
        text += buffer;
    }
    text += "\r\n                    Page 1\r\n\f";
    for (int32_t n = 1; n <= 25; ++n) {
        const int width = n <= 6 ? 12 : n <= 10 ? 13 : 11;
        // %*d takes the width from the arguments, ahead of the number itself.
        std::snprintf(buffer, sizeof buffer, "%*d   Line %d of page 2.\r\n", width, n, n);
        text += buffer;
    }
    text += "\r\n                    Page 2\r\n\f";
    PreRun run = PreParse(text);
    ASSERT_TRUE(run.ok) << run.code;
    EXPECT_EQ(run.Pages(), (std::vector<int32_t>{1, 2}));
    for (int32_t p = 1; p <= 2; ++p) {
        const auto lines = run.Numbered(p);
        ASSERT_EQ(lines.size(), 25u) << "page " << p;
        for (int32_t n = 1; n <= 25; ++n) {
            // The text keeps what it stands in beyond the gap.
            const std::string& t = lines[n - 1].text;
            // Leading blanks are cut before comparing, as the wider gap on page two may leave some
            // of them in the text.
            EXPECT_EQ(t.substr(t.find_first_not_of(' ')),
                      "Line " + std::to_string(n) + " of page " + std::to_string(p) + ".");
        }
    }
    EXPECT_FALSE(run.Saw(8));
}

}  // namespace

namespace {

// An exhibit page printed before the transcript, its clauses numbered like
// lines, and its second page numbered on: the layout analysis passes over
// both and finds the transcript's own numbered pages. Without the word the
// exhibit's pages pass for the first numbered pages (six lines a page, as
// its second has).
TEST(TXPreParser, AnalyzeLayoutPassesOverAnExhibit)
{
    // Writes numbered clauses in the same layout as NumberedPage, four places and two blanks, so
    // that only the heading tells an exhibit from a transcript page.
    const auto clauses = [](int32_t from, int32_t to) {
        std::string out;
        char buffer[128];
        for (int32_t n = from; n <= to; ++n) {
            std::snprintf(buffer, sizeof buffer, "%4d  The carrier shall keep clause %d.\r\n", n, n);
            out += buffer;
        }
        return out;
    };
    // The first two headings show that the case of the word does not matter; the third is the
    // counter-check with the same pages under another word.
    for (const char* heading : {"          EXHIBIT 4", "          Exhibit 4", "          SCHEDULE 4"}) {
        // The first page holds clauses 1 to 8, and the second goes on with 9 to 14, which is six
        // lines.
        std::string text = std::string(heading) + "\r\n\r\n" + clauses(1, 8) + "\f" + clauses(9, 14) + "\f";
        for (int32_t p = 3; p <= 6; ++p)
            text += NumberedPage(p) + "\f";
        qvtest::TempFile file("qvpre-");
        ASSERT_TRUE(file.Write(text));
        CTXPreParser parser(false);
        ASSERT_TRUE(parser.ReadFile(file.Path()));
        CTXPreParser::Result result;
        ASSERT_TRUE(parser.Analyze(result));
        // Under this heading the clauses do pass for transcript lines: no page is skipped, and the
        // six lines of the second page set the length.
        if (std::string(heading).find("SCHEDULE") != std::string::npos) {
            EXPECT_EQ(result.nInitialPagesNoLineNums, 0) << heading;
            EXPECT_EQ(result.nLinesPerPage, 6) << heading;
            continue;
        }
        // Both exhibit pages count as pages without line numbers although clauses are numbered on
        // them, and the length comes from the 25-line pages that follow.
        EXPECT_EQ(result.nInitialPagesNoLineNums, 2) << heading;
        EXPECT_EQ(result.nLinesPerPage, 25) << heading;
        EXPECT_EQ(result.nPageNumsPresent, 1) << heading;
    }
}

}  // namespace
