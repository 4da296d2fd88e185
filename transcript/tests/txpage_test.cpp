#include "transcript/txpage.h"

#include "platform/fs/faultfs.h"
#include "testsupport/tool.h"
#include "util/xfile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// Page records made in the test

struct LineFields {
    uint16_t number;
    std::string text;
    std::string text2;
};

void PutU16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void PutBytes(std::vector<uint8_t>& out, const std::string& s) { out.insert(out.end(), s.begin(), s.end()); }

struct RecordFields {
    std::vector<LineFields> lines;
    std::optional<std::string> header;  // header and footer are written together
    std::string footer;
    std::optional<uint32_t> flags;
    std::vector<int16_t> classes;  // written when not empty
};

std::vector<uint8_t> BuildPageRecord(const RecordFields& fields)
{
    std::vector<uint8_t> out;
    PutU16(out, static_cast<uint16_t>(fields.lines.size()));
    for (const LineFields& line : fields.lines) {
        PutU16(out, line.number);
        PutU16(out, static_cast<uint16_t>(line.text.size()));
        PutBytes(out, line.text);
        out.push_back(static_cast<uint8_t>(line.text2.size()));
        PutBytes(out, line.text2);
    }
    if (fields.header) {
        PutU16(out, static_cast<uint16_t>(fields.header->size()));
        PutBytes(out, *fields.header);
        PutU16(out, static_cast<uint16_t>(fields.footer.size()));
        PutBytes(out, fields.footer);
        if (fields.flags) {
            PutU16(out, static_cast<uint16_t>(*fields.flags));
            PutU16(out, static_cast<uint16_t>(*fields.flags >> 16));
            for (int16_t c : fields.classes)
                PutU16(out, static_cast<uint16_t>(c));
        }
    }
    return out;
}

// A heap copy of exactly the record's size, so that the sanitizer sees any
// read past its end.
struct ExactCopy {
    explicit ExactCopy(const std::vector<uint8_t>& bytes, size_t n)
        : data(new uint8_t[n == 0 ? 1 : n]), size(static_cast<uint32_t>(n))
    {
        if (n > 0)
            std::memcpy(data.get(), bytes.data(), n);
    }
    std::unique_ptr<uint8_t[]> data;
    uint32_t size;
};

std::unique_ptr<CTranscriptPage> ParseOk(const std::vector<uint8_t>& record, bool& hasClasses)
{
    std::string error;
    ExactCopy copy(record, record.size());
    std::unique_ptr<CTranscriptPage> page(
        CTranscriptPage::Parse(copy.data.get(), copy.size, 7, 42, nullptr, hasClasses, error));
    EXPECT_TRUE(page) << error;
    return page;
}

const RecordFields kFullRecord = {
    {{3, "Q.  Where were you?", ""}, {0x1204, "A.  At home\nall day.", "09:14"}},
    "HEADER",
    "FOOTER",
    0x00010002u,
    {0x1002, -1},
};

// ---------------------------------------------------------------------------
// Reading records

// Every field lands where it belongs, line numbers keep only their low byte
// and stored classes are sign-extended and marked classified.
TEST(TranscriptPage, ParsesEveryField)
{
    bool hasClasses = false;
    auto page = ParseOk(BuildPageRecord(kFullRecord), hasClasses);
    ASSERT_TRUE(page);
    EXPECT_TRUE(hasClasses);
    EXPECT_EQ(page->wPageIndex, 7);
    EXPECT_EQ(page->dwPageNumber, 42u);
    EXPECT_EQ(page->nRefCount, 1);
    EXPECT_EQ(page->GetPageFlags(), 0x00010002u);
    EXPECT_STREQ(page->szHeaderText, "HEADER");
    EXPECT_STREQ(page->szFooterText, "FOOTER");
    EXPECT_EQ(page->wRowCount, 3);
    EXPECT_EQ(page->wText2Count, 1);

    const CNumberedLine* first = page->GetFirstLine();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->bLineNumber, 3);
    EXPECT_STREQ(first->szText, "Q.  Where were you?");
    EXPECT_EQ(first->szText2, nullptr);
    EXPECT_EQ(first->dwSpeechFlags, 0x1003u);
    const CNumberedLine* second = first->GetNext();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->bLineNumber, 4);
    EXPECT_STREQ(second->szText, "A.  At home\nall day.");
    EXPECT_STREQ(second->szText2, "09:14");
    EXPECT_EQ(second->dwSpeechFlags, 0xFFFFFFFFu);
    EXPECT_EQ(second->GetNext(), nullptr);
}

TEST(TranscriptPage, OptionalPartsMayBeAbsent)
{
    RecordFields bare = kFullRecord;
    bare.header.reset();
    bool hasClasses = true;
    auto page = ParseOk(BuildPageRecord(bare), hasClasses);
    ASSERT_TRUE(page);
    EXPECT_FALSE(hasClasses);
    EXPECT_STREQ(page->szHeaderText, "");
    EXPECT_STREQ(page->szFooterText, "");
    EXPECT_EQ(page->GetPageFlags(), 0u);
    EXPECT_EQ(page->GetFirstLine()->dwSpeechFlags, 0u);

    RecordFields noClasses = kFullRecord;
    noClasses.classes.clear();
    page = ParseOk(BuildPageRecord(noClasses), hasClasses);
    ASSERT_TRUE(page);
    EXPECT_FALSE(hasClasses);
    EXPECT_EQ(page->GetPageFlags(), 0x00010002u);
    EXPECT_EQ(page->GetFirstLine()->dwSpeechFlags, 0u);

    // An empty page, and bytes after the classes, which belong to no field.
    page = ParseOk(BuildPageRecord({}), hasClasses);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->GetFirstLine(), nullptr);
    EXPECT_EQ(page->wRowCount, 0);
    std::vector<uint8_t> padded = BuildPageRecord(kFullRecord);
    padded.push_back(0xEE);
    page = ParseOk(padded, hasClasses);
    ASSERT_TRUE(page);
    EXPECT_TRUE(hasClasses);
}

// Every prefix of a record is read without touching a byte past its end;
// only the prefixes that end on a part boundary are whole records.
TEST(TranscriptPage, EveryCutRecordIsBoundedAndOnlyBoundariesParse)
{
    const std::vector<uint8_t> record = BuildPageRecord(kFullRecord);
    const size_t entriesEnd = 2 + (2 + 2 + 19 + 1) + (2 + 2 + 20 + 1 + 5);
    const size_t footerEnd = entriesEnd + 2 + 6 + 2 + 6;
    const size_t flagsEnd = footerEnd + 4;
    ASSERT_EQ(record.size(), flagsEnd + 4);
    for (size_t n = 0; n <= record.size(); ++n) {
        SCOPED_TRACE(n);
        ExactCopy copy(record, n);
        bool hasClasses = false;
        std::string error;
        std::unique_ptr<CTranscriptPage> parsed(
            CTranscriptPage::Parse(copy.data.get(), copy.size, 0, 1, nullptr, hasClasses, error));
        const bool whole = n == entriesEnd || n == footerEnd || n == flagsEnd || n == record.size();
        EXPECT_EQ(parsed != nullptr, whole) << error;
        EXPECT_EQ(error.empty(), whole);
        // The texts alone are read and refused as the page is.
        std::vector<std::string_view> texts;
        std::string why;
        EXPECT_EQ(CTranscriptPage::ReadLineTexts(copy.data.get(), copy.size, texts, why), whole);
        EXPECT_EQ(why, error);
        std::vector<std::string_view> lines;
        for (CNumberedLine* line = parsed ? parsed->GetFirstLine() : nullptr; line; line = line->GetNext())
            lines.push_back(line->GetTextView());
        EXPECT_EQ(texts, lines);

        // The record constructor keeps what it could read before the cut.
        CTranscriptPage cut(copy.size, copy.data.get(), 0, 1, nullptr, hasClasses);
        EXPECT_EQ(cut.GetLineCount(), n < 26 ? 0u : n < entriesEnd ? 1u : 2u);
        EXPECT_EQ(hasClasses, n == record.size());
    }
}

TEST(TranscriptPage, MalformedRecordsAreRefused)
{
    auto withU16At = [](std::vector<uint8_t> r, size_t at, uint16_t v) {
        r[at] = static_cast<uint8_t>(v);
        r[at + 1] = static_cast<uint8_t>(v >> 8);
        return r;
    };
    const std::vector<uint8_t> good = BuildPageRecord(kFullRecord);
    // A line whose second text runs past the end.
    RecordFields oneLine;
    oneLine.lines = {{1, "x", ""}};
    std::vector<uint8_t> longText2 = BuildPageRecord(oneLine);
    longText2[2 + 2 + 2 + 1] = 200;
    // Two lines of 32767 line feeds and one more: 65536 rows do not fit.
    RecordFields tall;
    tall.lines = {{1, std::string(32767, '\n'), ""}, {2, std::string(32767, '\n'), ""}, {3, "x", ""}};
    struct Case {
        const char* name;
        std::vector<uint8_t> record;
        const char* why;
    };
    const Case cases[] = {
        {"one byte", {0x01}, "shorter than 2 bytes"},
        {"negative line count", withU16At(good, 0, 0xFFFF), "negative line count"},
        {"negative text length", withU16At(good, 4, 0x8000), "negative text length"},
        {"text past the end", withU16At(good, 4, 0x7FFF), "text runs past"},
        {"second text past the end", longText2, "second text runs past"},
        {"line count past the entries", withU16At(good, 0, 3), "line entry 2"},
        {"too many rows", BuildPageRecord(tall), "65535 rows"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExactCopy copy(c.record, c.record.size());
        bool hasClasses = true;
        std::string error;
        std::unique_ptr<CTranscriptPage> page(
            CTranscriptPage::Parse(copy.data.get(), copy.size, 0, 1, nullptr, hasClasses, error));
        EXPECT_EQ(page, nullptr);
        EXPECT_FALSE(hasClasses);
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
        std::vector<std::string_view> texts;
        std::string why;
        EXPECT_FALSE(CTranscriptPage::ReadLineTexts(copy.data.get(), copy.size, texts, why));
        EXPECT_TRUE(texts.empty());
        EXPECT_EQ(why, error);
        CTranscriptPage cut(copy.size, copy.data.get(), 0, 1, nullptr, hasClasses);
        EXPECT_LE(cut.wRowCount, 65535);
    }
    bool hasClasses = false;
    std::string error;
    EXPECT_EQ(CTranscriptPage::Parse(nullptr, 10, 0, 1, nullptr, hasClasses, error), nullptr);
}

// ---------------------------------------------------------------------------
// Rows

// Rows: 0 "first", 1 "one", 2 "two", 3 "three", 4 "last"
std::unique_ptr<CTranscriptPage> MakeRowPage()
{
    auto page = std::make_unique<CTranscriptPage>(0, 1);
    page->AddLine(1, "first")->SetFlags(0x1002);
    page->AddLine(2, "one\ntwo\nthree")->SetFlags(0x1004);
    page->AddLine(3, "last", "T2")->SetFlags(0x2008);
    return page;
}

TEST(TranscriptPage, LineFeedsAreRowsEverywhere)
{
    const std::unique_ptr<CTranscriptPage> built = MakeRowPage();
    const CTranscriptPage& page = *built;
    EXPECT_EQ(page.wRowCount, 5);
    EXPECT_EQ(page.wText2Count, 1);

    struct Row {
        int32_t index;
        const char* text;
        int32_t start, line;
        uint32_t flags;
    };
    const Row rows[] = {
        {0, "first", 0, 1, 0x1003}, {1, "one", 0, 2, 0x1005},  {2, "two", 4, 2, 0x1005},
        {3, "three", 8, 2, 0x1005}, {4, "last", 0, 3, 0x2009},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.index);
        char buffer[32];
        int32_t start = -1, line = -1;
        uint32_t flags = 0;
        ASSERT_TRUE(page.GetRowText(r.index, buffer, sizeof buffer, &start, &line, &flags));
        EXPECT_STREQ(buffer, r.text);
        EXPECT_EQ(start, r.start);
        EXPECT_EQ(line, r.line);
        EXPECT_EQ(flags, r.flags);
    }

    // Past the end (or before the start): empty buffer, row start 0, the
    // last line's number and flags.
    for (int32_t index : {5, 1000, -1}) {
        char buffer[8] = "junk";
        int32_t start = -1, line = -1;
        uint32_t flags = 0;
        EXPECT_FALSE(page.GetRowText(index, buffer, sizeof buffer, &start, &line, &flags));
        EXPECT_STREQ(buffer, "");
        EXPECT_EQ(start, 0);
        EXPECT_EQ(line, 3);
        EXPECT_EQ(flags, 0x2009u);
    }

    // A small buffer takes bufferSize - 1 bytes; no buffer at all is fine.
    char small[3];
    EXPECT_TRUE(page.GetRowText(3, small, sizeof small));
    EXPECT_STREQ(small, "th");
    EXPECT_TRUE(page.GetRowText(3, nullptr, 0));

    struct Index {
        int32_t line, column, row, lastBreak;
    };
    const Index indexes[] = {
        {1, 0, 0, 0},    {1, 200, 0, 0},  {2, 0, 1, 0},   {2, 3, 1, 0},     {2, 4, 2, 3},
        {2, 8, 3, 7},    {2, 255, 3, 7},  {3, 0, 4, 0},   {9, 0, 5, 0},     {2, -5, 1, 0},
    };
    for (const Index& x : indexes) {
        SCOPED_TRACE(testing::Message() << "line " << x.line << " column " << x.column);
        int32_t row = -1, lastBreak = -1;
        EXPECT_TRUE(page.GetRowIndex(x.line, x.column, &row, &lastBreak));
        EXPECT_EQ(row, x.row);
        EXPECT_EQ(lastBreak, x.lastBreak);
    }
}

TEST(TranscriptPage, Widths)
{
    CTranscriptPage page(0, 1);
    CNumberedLine* a = page.AddLine(1, "abc\ndefgh");   // p 3, length 9: 6
    CNumberedLine* b = page.AddLine(2, "12345", "ab");  // no line feed: p 0, 5
    page.AddLine(3, "x\nyyyyyyy\nzz", "abcd");
    EXPECT_EQ(a->GetLongestSegment(), 5);
    EXPECT_EQ(b->GetLongestSegment(), 5);
    EXPECT_EQ(page.GetLine(2)->GetLongestSegment(), 7);
    EXPECT_EQ(page.GetMaxTextWidth(), 11);  // third line: p 1, length 12
    EXPECT_EQ(page.GetMaxText2Width(), 4);
    EXPECT_EQ(CTranscriptPage(0, 1).GetMaxTextWidth(), 0);
}

// Building in memory keeps the counts the record reader keeps and refuses a
// line that would overflow the 16-bit row count.
TEST(TranscriptPage, BuiltInMemory)
{
    CTranscriptPage page(3, 99);
    page.SetHeaderText("H");
    page.SetFooterText("F");
    page.SetPageFlags(TXPAGE_NO_LINE_NUMBERS);
    EXPECT_NE(page.AddLine(1, std::string(32767, '\n')), nullptr);
    EXPECT_NE(page.AddLine(2, std::string(32766, '\n')), nullptr);
    EXPECT_EQ(page.wRowCount, 65535);
    EXPECT_EQ(page.AddLine(3, "x"), nullptr);
    EXPECT_EQ(page.GetLineCount(), 2u);
    EXPECT_STREQ(page.szHeaderText, "H");
    EXPECT_EQ(page.GetPageFlags(), TXPAGE_NO_LINE_NUMBERS);
    EXPECT_EQ(page.AddRef(), 2);
    EXPECT_EQ(page.Release(), 1);
    EXPECT_EQ(page.Release(), 0);  // the cache, not Release, deletes pages
}

// ---------------------------------------------------------------------------
// Speech classification

TEST(NumberedLine, ClassifySpeech)
{
    struct Case {
        const char* text;
        uint32_t previous;
        uint32_t expected;
    };
    // 0x500B: a carried bit and some low bits, to show what each rule keeps.
    const Case cases[] = {
        {"Q.  Where were you?", 0x500B, 0x5002},
        {"Q.  Where were you?", 0x100B, 0x1002},
        {"A:  At home.", 0x500B, 0x5004},
        {"   A   Yes.", 0x0000, 0x1004},
        {"Q Where", 0x500B, 0x400B},  // the third character must be a blank
        {"Q", 0x500B, 0x400B},
        {"Q:", 0x0003, 0x0003},
        {"MR. SMITH:  I object to that.", 0x500B, 0x6008},
        {"THE WITNESS: I do not know.", 0x0000, 0x2008},
        {"  MR. DUPR\xC9: Objection, your honour.", 0x0000, 0x2008},  // E acute is upper case
        {"  MR. DUPR\xE9: Objection, your honour.", 0x0005, 0x0005},  // e acute is not
        {"Mr. Smith: I object to that.", 0x0005, 0x0005},
        {"DIRECT EXAMINATION BY: Mr. Smith", 0x0005, 0x0005},
        {"BY MR. SMITH:", 0x0005, 0x2008},  // heading with nothing after the colon
        {"BY MR. SMITH:    ", 0x0005, 0x2008},
        {"EXAMINATION BY:", 0x0005, 0x0005},
        {"ABCD: four characters before it", 0x0005, 0x0005},
        {"ABCDE: five characters before it", 0x0005, 0x2008},
        {"  ABCD: four after the indent", 0x0005, 0x0005},
        {"MR. SMITH:Objection", 0x0005, 0x0005},  // no blank after the colon
        {"MR. 2ND: something long", 0x0005, 0x0005},  // a digit ends the label
        {"THE COURT: No.", 0x0005, 0x0005},  // too little after the colon
        {"THE COURT: No, sir", 0x0005, 0x2008},
        {"", 0x500B, 0x0001},
        {"     ", 0x500B, 0x0001},
        {"and then he left.", 0x0001, 0x0001},  // continues "no speech kind"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CNumberedLine::ClassifySpeech(c.text, c.previous), c.expected);
        CNumberedLine line(1, c.text);
        EXPECT_EQ(line.ClassifySpeech(c.previous), c.expected);
        EXPECT_EQ(line.dwSpeechFlags, 0u);  // classification stores nothing
    }
}

// ---------------------------------------------------------------------------
// Plain-text output

std::string LineText(const CNumberedLine& line, bool includeText2, bool text2Left, bool doubleSpace,
                     int32_t margin, int32_t gap, bool showNumber)
{
    CTXStringTextSink sink;
    EXPECT_TRUE(line.WriteText(sink, includeText2, text2Left, doubleSpace, margin, gap, showNumber));
    return sink.Text();
}

std::string Blanks(size_t n) { return std::string(n, ' '); }

TEST(NumberedLine, WriteText)
{
    const CNumberedLine plain(5, "Q.  Hello");
    const CNumberedLine rows(12, "ab\ncd", "T2");
    EXPECT_EQ(LineText(plain, false, false, false, 3, 2, true), "    5  Q.  Hello\r\n");
    EXPECT_EQ(LineText(plain, false, false, false, 0, 0, false), "  Q.  Hello\r\n");
    EXPECT_EQ(LineText(plain, false, false, true, 0, 0, true), " 5Q.  Hello\r\n\r\n");
    // Rows after the first are indented past margin, number and gap; a
    // line with rows gets no double spacing.
    EXPECT_EQ(LineText(rows, false, false, true, 1, 1, true), " 12 ab\r\n    cd\r\n");
    // The second text after each row, at column 69 of the whole text.
    EXPECT_EQ(LineText(rows, true, false, false, 0, 0, true),
              "12ab" + Blanks(67) + "T2\r\n  cd" + Blanks(64) + "T2\r\n");
    // The second text in the margin; a margin too small for it adds nothing.
    EXPECT_EQ(LineText(rows, true, true, false, 6, 0, true), "T2    12ab\r\n        cd\r\n");
    EXPECT_EQ(LineText(rows, true, true, false, 1, 0, true), "T2 12ab\r\n   cd\r\n");
    // Runs of more than 79 blanks are dropped.
    EXPECT_EQ(LineText(plain, false, false, false, 80, 0, true), " 5Q.  Hello\r\n");
    // A text far right of column 69 still gets four blanks before the
    // second text.
    const CNumberedLine wide(1, std::string(70, 'x'), "S");
    EXPECT_EQ(LineText(wide, true, false, false, 0, 0, true), " 1" + std::string(70, 'x') + "    S\r\n");
}

TEST(WriteSpacesTest, WritesOneToSeventyNine)
{
    for (int32_t n : {-1, 0, 1, 79, 80}) {
        CTXStringTextSink sink;
        EXPECT_TRUE(WriteSpaces(sink, n));
        EXPECT_EQ(sink.Text(), n >= 1 && n <= 79 ? Blanks(n) : "") << n;
    }
}

struct PageOptions {
    bool withPrecision = false;
    int32_t precision = 0;
    int32_t numberPosition = 0;
    bool includeText2 = false, text2Left = false, doubleSpace = false, formFeed = false;
    int32_t margin = 0, gap = 0;
    bool forceNumbers = false, includeHeaderFooter = false;
};

std::string PageText(const CTranscriptPage& page, const PageOptions& o)
{
    CTXStringTextSink sink;
    EXPECT_TRUE(page.WriteText(sink, o.withPrecision, o.precision, o.numberPosition, o.includeText2, o.text2Left,
                               o.doubleSpace, o.formFeed, o.margin, o.gap, o.forceNumbers, o.includeHeaderFooter));
    return sink.Text();
}

TEST(TranscriptPage, WriteTextWholePage)
{
    CTranscriptPage page(0, 7);
    page.SetHeaderText("HEAD");
    page.SetFooterText("FOOT");
    page.AddLine(1, "A.  x");
    page.AddLine(2, "y\nz");
    PageOptions o;
    o.numberPosition = 3;
    o.doubleSpace = true;
    o.formFeed = true;
    o.includeHeaderFooter = true;
    // W = 2: the header is indented ((64 - 2) - 4) / 2 + 2 = 31.
    const std::string expected = "\r\n\r\n\r\n" + Blanks(31) + "HEAD\r\n\r\n" +
                                 " 1A.  x\r\n\r\n" + " 2y\r\n  z\r\n" + "\r\n" + Blanks(31) + "FOOT\r\n" + "\r\n" +
                                 Blanks(60) + "7\r\n" + "\r\n" + "\f\r\n";
    EXPECT_EQ(PageText(page, o), expected);
}

TEST(TranscriptPage, WriteTextPageNumberAndHeader)
{
    CTranscriptPage page(0, 12);
    page.AddLine(4, "text");
    PageOptions o;
    EXPECT_EQ(PageText(page, o), "12\r\n 4text\r\n");
    o.withPrecision = true;
    o.precision = 3;
    EXPECT_EQ(PageText(page, o), "012\r\n 4text\r\n");
    o.numberPosition = 1;
    o.margin = 5;
    o.gap = 3;
    EXPECT_EQ(PageText(page, o), Blanks(66) + "012\r\n" + Blanks(5) + " 4   text\r\n");
    o = PageOptions();
    o.numberPosition = 2;
    EXPECT_EQ(PageText(page, o), " 4text\r\n12\r\n");

    // Flags drop the page and line numbers unless numbers are forced.
    page.SetPageFlags(TXPAGE_NO_PAGE_NUMBER | TXPAGE_NO_LINE_NUMBERS);
    EXPECT_EQ(PageText(page, o), "  text\r\n");
    o.forceNumbers = true;
    EXPECT_EQ(PageText(page, o), " 4text\r\n12\r\n");

    // Header indent: capped at 32, truncated toward zero, none for a text
    // with line feeds, none when it would be negative.
    struct Case {
        std::string header;
        int32_t margin;
        size_t indent;
    };
    const Case cases[] = {
        {"HEAD", 0, 31},
        {"HEAD", 20, 32},
        {std::string(63, 'h'), 0, 2},  // (62 - 63) / 2 is 0, not -1
        {std::string(70, 'h'), 0, 0},  // -4 + 2 is negative: no blanks
        {"TWO\nROWS", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        CTranscriptPage headed(0, 1);
        headed.SetHeaderText(c.header);
        headed.SetPageFlags(TXPAGE_NO_PAGE_NUMBER);
        PageOptions h;
        h.includeHeaderFooter = true;
        h.margin = c.margin;
        EXPECT_EQ(PageText(headed, h), Blanks(c.indent) + c.header + "\r\n");
        h.includeHeaderFooter = false;
        EXPECT_EQ(PageText(headed, h), "");
    }
}

// A sink that fails part of the way through: the failure reaches the caller
// instead of the page answering success.
TEST(TranscriptPage, WriteTextReportsASinkFailure)
{
    struct FailingSink : ITXTextSink {
        size_t left;
        explicit FailingSink(size_t n) : left(n) {}
        bool Write(const void*, size_t count) override
        {
            if (count > left)
                return false;
            left -= count;
            return true;
        }
    };
    const std::unique_ptr<CTranscriptPage> page = MakeRowPage();
    for (size_t n : {size_t(0), size_t(3), size_t(20)}) {
        FailingSink sink(n);
        EXPECT_FALSE(page->WriteText(sink, false, 0, 0, true, false, false, true, 0, 0, false, true)) << n;
    }
    FailingSink roomy(100000);
    EXPECT_TRUE(page->WriteText(roomy, false, 0, 0, true, false, false, true, 0, 0, false, true));
}

TEST(TranscriptPage, WriteTextThroughAFile)
{
    qvtest::TempDir dir;
    const std::string path = dir.Path() + "/page.txt";
    CTranscriptPage page(0, 3);
    page.AddLine(1, "one");
    {
        XFile file;
        ASSERT_TRUE(file.Open(path, kXFileModeWrite));
        CTXFileTextSink sink(file);
        EXPECT_TRUE(page.WriteText(sink, false, 0, 0, false, false, false, false, 0, 0, false, false));
        EXPECT_TRUE(file.Close());
    }
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "3\r\n 1one\r\n");

    platform::fs::FaultScope fault([](platform::fs::Op op, const std::string&, int64_t, size_t) { return op == platform::fs::Op::Write ? ENOSPC : 0; });
    XFile file;
    ASSERT_TRUE(file.Open(dir.Path() + "/full.txt", kXFileModeWrite));
    CTXFileTextSink sink(file);
    EXPECT_FALSE(page.WriteText(sink, false, 0, 0, false, false, false, false, 0, 0, false, false));
    EXPECT_FALSE(sink.Ok());
    file.Abandon();
}

}  // namespace

TEST(NumberedLine, RowEndTable)
{
    const std::string wide(300, 'x');
    const std::string feedAt254 = std::string(254, 'y') + "\nz";
    struct Case {
        std::string text;
        uint32_t first;
        uint32_t end;
        bool more;
    } cases[] = {
        {"abc", 0, 3, false},
        {"ab\ncd", 0, 2, true},
        {"ab\ncd", 3, 5, false},
        {"ab\n\ncd", 3, 3, true},  // a row that starts on a line feed is empty
        {"ab\n", 3, 3, false},     // nothing after the last line feed
        {"", 0, 0, false},
        {"abc", 7, 7, false},      // past the text
        {wide, 0, 255, false},     // cut at column 255, no further row
        {feedAt254, 0, 254, true},
        {feedAt254, 255, 255, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 12) + " from " + std::to_string(c.first));
        CNumberedLine line(1, c.text);
        uint32_t end = 99;
        bool more = true;
        line.GetRowEnd(c.first, end, more);
        EXPECT_EQ(end, c.end);
        EXPECT_EQ(more, c.more);
    }
}
