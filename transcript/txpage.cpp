/*
 * Turns stored page records into pages of numbered lines, finds rows in them and writes them out
 * as plain text. WalkRecord checks the bytes of a record and hands each field to a reader: one
 * builds a page that owns copies of the texts, the other only collects views into the record. A
 * page holds its lines as a singly linked list, and a line holds one or more rows parted by line
 * feeds, so row lookups walk the list and add up row counts. Everything that adds a line checks
 * first that the page's total still fits its 16-bit row counter. Output goes through CSinkWriter,
 * which remembers a failed write so that the result can be asked for once at the end.
 */
#include "transcript/txpage.h"

#include "foundation/lbyteorder.h"
#include "platform/codepage/codepage.h"
#include "util/xfile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

constexpr uint32_t kMaxRows = 0xFFFF;  // wRowCount is 16 bits

using QVFC::LoadLE16;
// Lengths, counts and line classes are stored signed; the cast lets a stored 0xFFFF show up as -1,
// so callers can reject it instead of reading 65535 bytes.
int16_t LoadLE16Signed(const uint8_t* p) { return static_cast<int16_t>(LoadLE16(p)); }

// The Windows-1252 letter and upper-case tests of the system: every byte
// that has a case partner, plus the letters of the page that have none.
bool IsAnsiUpper(uint8_t c) { return codepage::AnsiLower(c) != c; }
bool IsAnsiAlpha(uint8_t c)
{
    if (codepage::AnsiLower(c) != c || codepage::AnsiUpper(c) != c)
        return true;
    return c == 0x83 || c == 0xAA || c == 0xB5 || c == 0xBA || c == 0xDF;
}

// Returns a new[] copy with a terminating zero, which the caller must free with delete[]. Empty
// text gives a one-byte buffer, never null. The text may hold zero bytes itself, so its length has
// to be kept beside the pointer.
char* CopyText(std::string_view text)
{
    char* copy = new char[text.size() + 1];
    if (!text.empty())
        std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = 0;
    return copy;
}

// Why a line entry does not fit in the available bytes, or null when it does.
const char* CheckLineEntry(const uint8_t* entry, uint32_t available)
{
    // An entry is the line number, one byte that is not read, a 16-bit text length, the text, a
    // one-byte second length and the second text. With texts of 2 and 1 bytes it takes 4 + 2 + 1 +
    // 1 = 8 bytes.
    if (available < 4)
        return "line number and text length cut short";
    const int16_t textLength = LoadLE16Signed(entry + 2);
    if (textLength < 0)
        return "negative text length";
    // The + 1 is the length byte of the second text, which is read next. Each check subtracts only
    // what an earlier one has proved to be there, so the unsigned difference cannot wrap.
    if (available - 4 < static_cast<uint32_t>(textLength) + 1)
        return "text runs past the end of the record";
    const uint32_t text2Length = entry[4 + textLength];
    if (available - 5 - static_cast<uint32_t>(textLength) < text2Length)
        return "second text runs past the end of the record";
    return nullptr;
}

// Collects the outcome of many small writes. After a failure later writes are still attempted, but
// Ok() stays false.
class CSinkWriter {
public:
    explicit CSinkWriter(ITXTextSink& sink) : m_sink(sink) {}
    void Put(std::string_view text)
    {
        if (!text.empty() && !m_sink.Write(text.data(), text.size()))
            m_ok = false;
    }
    void NewLine() { Put("\r\n"); }
    // Blank runs outside 1..79 write nothing (a negative count included).
    void Spaces(int64_t count)
    {
        if (count >= 1 && count <= 79)
            Put(std::string_view("                                                                               ", count));
    }
    bool Ok() const { return m_ok; }

private:
    ITXTextSink& m_sink;
    bool m_ok = true;
};

}  // namespace

bool CTXFileTextSink::Write(const void* data, size_t count)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    // m_ok outlives the call: after one failed write the loop is not entered again, and every
    // later call returns false without touching the file. The count is split into pieces of at
    // most 1 GiB because it is cast to 32 bits for the file.
    while (m_ok && count > 0) {
        const uint32_t chunk = static_cast<uint32_t>(std::min<size_t>(count, 1u << 30));
        m_ok = m_file.Write(bytes, chunk);
        bytes += chunk;
        count -= chunk;
    }
    return m_ok;
}

bool WriteSpaces(ITXTextSink& file, int32_t count)
{
    CSinkWriter out(file);
    out.Spaces(count);
    return out.Ok();
}

// ---------------------------------------------------------------------------
// CNumberedLine

CNumberedLine::CNumberedLine(const uint8_t* entry, uint32_t available, uint32_t& consumed, uint32_t& rows,
                             CNumberedLine* previous)
{
    consumed = 0;
    rows = 0;
    // An entry that does not fit still gives a usable line with an empty text, but it is not
    // linked behind previous. The caller can tell by consumed being 0, since a good entry takes at
    // least 5 bytes.
    if (entry == nullptr || CheckLineEntry(entry, available) != nullptr) {
        SetTexts({}, {});
        return;
    }
    bLineNumber = entry[0];
    const auto textLength = static_cast<uint32_t>(LoadLE16Signed(entry + 2));
    const uint32_t text2Length = entry[4 + textLength];
    SetTexts(std::string_view(reinterpret_cast<const char*>(entry + 4), textLength),
             std::string_view(reinterpret_cast<const char*>(entry + 5 + textLength), text2Length));
    consumed = 5 + textLength + text2Length;
    rows = CountRows();
    // Linking only sets the pointer of the previous line and does not update any page's row or
    // second-text counters; CTranscriptPage::AppendLine does that for lines it adds.
    if (previous != nullptr)
        previous->pNext = this;
}

CNumberedLine::CNumberedLine(uint8_t lineNumber, std::string_view text, std::string_view text2,
                             CNumberedLine* previous)
    : bLineNumber(lineNumber)
{
    SetTexts(text, text2);
    if (previous != nullptr)
        previous->pNext = this;
}

CNumberedLine::~CNumberedLine()
{
    delete[] szText;
    delete[] szText2;
}

// Frees nothing, so it is meant for a line whose texts are not set yet, as in the constructors. An
// empty second text leaves szText2 alone, and other code takes a null szText2 to mean that there
// is none.
void CNumberedLine::SetTexts(std::string_view text, std::string_view text2)
{
    szText = CopyText(text);
    nTextLength = static_cast<uint32_t>(text.size());
    if (!text2.empty()) {
        szText2 = CopyText(text2);
        nText2Length = static_cast<uint32_t>(text2.size());
    }
}

uint32_t CNumberedLine::CountRows() const
{
    // An empty text is one row and a line feed at the end opens one more, so "a\nb\n" has 3 rows.
    // WalkRecord and AddLine count the same way on the raw text; the three must agree, or
    // wRowCount would no longer match the row lookups.
    return 1 + static_cast<uint32_t>(std::count(szText, szText + nTextLength, '\n'));
}

// Finds where the row starting at first ends: at a line feed, at the end of the text or at column
// 255. Only a line feed sets more, and the next row then starts at end + 1.
void CNumberedLine::GetRowEnd(uint32_t first, uint32_t& end, bool& more) const
{
    constexpr uint32_t kLastColumn = 255;
    end = first;
    if (first >= kLastColumn) {
        more = false;
        return;
    }
    while (end < nTextLength && end != kLastColumn && szText[end] != '\n')
        ++end;
    more = end < nTextLength && end < kLastColumn;
}

uint32_t CNumberedLine::ClassifySpeech(uint32_t previousFlags) const
{
    return ClassifySpeech(GetTextView(), previousFlags);
}

uint32_t CNumberedLine::ClassifySpeech(std::string_view s, uint32_t previousFlags)
{
    const size_t n = s.size();
    // Reads past the end yield 0, so the tests below can look ahead in a short line without
    // checking its length.
    auto at = [&](size_t k) -> uint8_t { return k < n ? static_cast<uint8_t>(s[k]) : 0; };
    const uint32_t carried = previousFlags & SPEECH_CARRIED;

    size_t i = 0;
    while (i < n && s[i] == ' ')
        ++i;
    // A blank line ends whatever speech was running: nothing of previousFlags is passed on.
    if (i == n)
        return SPEECH_CLASSIFIED;

    // "Q. ", "Q: ", "Q  " and the same with "A" start a question or answer.
    const uint8_t first = at(i);
    const uint8_t second = at(i + 1);
    if ((first == 'Q' || first == 'A') && (second == ' ' || second == '.' || second == ':') && at(i + 2) == ' ')
        return carried | SPEECH_QA_START | (first == 'Q' ? SPEECH_QUESTION : SPEECH_ANSWER);

    // A speaker label: letters, blanks and periods up to a colon.
    size_t j = i;
    while (j < n && s[j] != ':' && (s[j] == ' ' || s[j] == '.' || IsAnsiAlpha(at(j))))
        ++j;
    // The label needs at least five characters before the colon, the last an upper-case letter,
    // and a blank or the end of the text after it. That minimum also keeps the s[j - 2] look-back
    // in range. A label ending in "BY" is not taken as a speaker.
    if (j < n && s[j] == ':' && j > i + 4 && IsAnsiUpper(at(j - 1)) && (j + 1 == n || s[j + 1] == ' ') &&
        !(s[j - 2] == 'B' && s[j - 1] == 'Y')) {
        bool restBlank = true;
        for (size_t k = j + 1; k < n && restBlank; ++k)
            restBlank = s[k] == ' ' || s[k] == '\n';
        // Text on the label's line must run to at least six characters after the colon, counting
        // the blank. "MR. SMITH: Yes, sir." has its colon at 9 and length 20, and 9 < 14 passes;
        // "MR. SMITH: Yes." has length 15, and 9 < 9 fails. A label with nothing but blanks or
        // line feeds after it passes too.
        if (static_cast<int64_t>(j) < static_cast<int64_t>(n) - 6 || restBlank)
            return carried | SPEECH_COLLOQUY_START | SPEECH_COLLOQUY;
    }
    return previousFlags & 0x40FF;
}

int32_t CNumberedLine::GetLongestSegment() const
{
    uint32_t longest = 0;
    uint32_t start = 0;
    // Runs one step past the last character so that the segment after the final line feed is
    // measured as well. "ab\ncdef" has segments of 2 and 4, so the result is 4.
    for (uint32_t k = 0; k <= nTextLength; ++k) {
        if (k == nTextLength || szText[k] == '\n') {
            longest = std::max(longest, k - start);
            start = k + 1;
        }
    }
    return static_cast<int32_t>(longest);
}

bool CNumberedLine::WriteText(ITXTextSink& file, bool includeText2, bool text2Left, bool doubleSpace,
                              int32_t margin, int32_t gap, bool showNumber) const
{
    CSinkWriter out(file);
    const bool hasText2 = includeText2 && szText2 != nullptr;
    if (hasText2 && text2Left) {
        out.Put(GetText2View());
        out.Put(" ");
        // Fills up to the margin after the second text and its blank: with margin 10 and 3
        // characters that is 3 + 1 + 6. If the text already reaches the margin the count is zero
        // or negative, nothing is added and the rest of the row moves right.
        out.Spaces(static_cast<int64_t>(margin) - (static_cast<int64_t>(nText2Length) + 1));
    } else {
        out.Spaces(margin);
    }
    if (showNumber) {
        char number[8];
        std::snprintf(number, sizeof number, "%2d", static_cast<int>(bLineNumber));
        out.Put(number);
    } else {
        out.Put("  ");
    }
    out.Spaces(gap);

    const std::string_view text = GetTextView();
    bool hadBreak = false;
    size_t start = 0;
    for (;;) {
        const size_t end = std::min(text.find('\n', start), text.size());
        out.Put(text.substr(start, end - start));
        if (hasText2 && !text2Left) {
            out.Spaces(std::max<int64_t>(69 - static_cast<int64_t>(end), 4));
            out.Put(GetText2View());
        }
        out.NewLine();
        if (end == text.size())
            break;
        hadBreak = true;
        // Indents a continuation row to the text column: the margin, the gap and the two columns
        // of the line number, which is not printed again.
        out.Spaces(static_cast<int64_t>(margin) + gap + 2);
        start = end + 1;
    }
    // The extra blank line is left out after a line with breaks, so only single-row lines are
    // double spaced.
    if (doubleSpace && !hadBreak)
        out.NewLine();
    return out.Ok();
}

// ---------------------------------------------------------------------------
// CTranscriptPage

CTranscriptPage::CTranscriptPage(uint16_t index, uint32_t pageNumber, CTranscriptPage* nextInBucket)
    : pNextInBucket(nextInBucket), wPageIndex(index), dwPageNumber(pageNumber)
{
    // Header and footer are never null, even on a page without them, so they can be freed and
    // replaced without a test.
    szHeaderText = CopyText({});
    szFooterText = CopyText({});
}

CTranscriptPage::CTranscriptPage(uint32_t length, const uint8_t* record, uint16_t index, uint32_t pageNumber,
                                 CTranscriptPage* nextInBucket, bool& hasClasses)
    : CTranscriptPage(index, pageNumber, nextInBucket)
{
    std::string error;
    // The error text is dropped here, and the lines read before any damage stay on the page. Parse
    // is the strict way in: it deletes such a page and returns null with the error.
    ReadRecord(record, record != nullptr ? length : 0, hasClasses, error);
}

CTranscriptPage* CTranscriptPage::Parse(const uint8_t* record, uint32_t length, uint16_t index,
                                        uint32_t pageNumber, CTranscriptPage* nextInBucket, bool& hasClasses,
                                        std::string& error)
{
    error.clear();
    auto* page = new CTranscriptPage(index, pageNumber, nextInBucket);
    if (!page->ReadRecord(record, record != nullptr ? length : 0, hasClasses, error)) {
        delete page;
        hasClasses = false;
        return nullptr;
    }
    return page;
}

CTranscriptPage::~CTranscriptPage()
{
    CNumberedLine* line = pFirstLine;
    while (line != nullptr) {
        // The page owns its lines, so a line added to it must not be deleted elsewhere. The link
        // is read before the delete because it goes with the line.
        CNumberedLine* next = line->pNext;
        delete line;
        line = next;
    }
    delete[] szHeaderText;
    delete[] szFooterText;
}

namespace {

// Reads a page record, checking every field before use, and hands what it
// finds to the reader: Line(number, text, text2, rows) for each line entry
// (false: more rows than a page holds), Header and Footer with their
// texts, Flags, and Classes with the place of the line classes (two bytes a
// line). False with error at the first damage, after handing over what
// came before it.
template <typename Reader>
bool WalkRecord(const uint8_t* record, uint32_t length, Reader& reader, bool& hasClasses, std::string& error)
{
    // Set to true only once the class bytes are known to be there, so it is false after any
    // failure.
    hasClasses = false;
    auto fail = [&](uint32_t offset, const std::string& why) {
        error = "page record at offset " + std::to_string(offset) + ": " + why;
        return false;
    };
    if (length < kMinPageRecordLength)
        return fail(0, "record shorter than 2 bytes");
    const int16_t lineCount = LoadLE16Signed(record);
    if (lineCount < 0)
        return fail(0, "negative line count");

    // pos never passes length: it moves on only over bytes already checked. That keeps every
    // length - pos below from wrapping.
    uint32_t pos = 2;
    for (int32_t k = 0; k < lineCount; ++k) {
        const uint8_t* entry = record + pos;
        if (const char* why = CheckLineEntry(entry, length - pos))
            return fail(pos, "line entry " + std::to_string(k) + ": " + why);
        const auto textLength = static_cast<uint32_t>(LoadLE16Signed(entry + 2));
        const uint32_t text2Length = entry[4 + textLength];
        const std::string_view text(reinterpret_cast<const char*>(entry + 4), textLength);
        const std::string_view text2(reinterpret_cast<const char*>(entry + 5 + textLength), text2Length);
        const uint32_t rows = 1 + static_cast<uint32_t>(std::count(text.begin(), text.end(), '\n'));
        if (!reader.Line(entry[0], text, text2, rows))
            return fail(pos, "more than 65535 rows");
        pos += 5 + textLength + text2Length;
    }
    // A record may end here, after the footer or after the flags; the reader is then not called
    // for the fields that are absent. A header without a footer is an error, though, since the two
    // are read as a pair.
    if (pos == length)
        return true;

    // Header and footer: a u16 length and the bytes each.
    auto readText = [&](const char* what, auto take) {
        if (length - pos < 2)
            return fail(pos, std::string(what) + " length cut short");
        const uint32_t n = LoadLE16(record + pos);
        if (length - pos - 2 < n)
            return fail(pos, std::string(what) + " runs past the end of the record");
        take(std::string_view(reinterpret_cast<const char*>(record + pos + 2), n));
        pos += 2 + n;
        return true;
    };
    if (!readText("header text", [&](std::string_view text) { reader.Header(text); }) ||
        !readText("footer text", [&](std::string_view text) { reader.Footer(text); }))
        return false;

    if (pos < length) {
        if (length - pos < 4)
            return fail(pos, "page flags cut short");
        reader.Flags(LoadLE16(record + pos) | static_cast<uint32_t>(LoadLE16(record + pos + 2)) << 16);
        pos += 4;
    }
    if (pos < length) {
        // Two bytes for each line, so 25 lines need 50 bytes. The reader gets only a pointer, and
        // this check is what lets it step through one class per line.
        if (length - pos < 2u * static_cast<uint32_t>(lineCount))
            return fail(pos, "line classes cut short");
        reader.Classes(record + pos);
        hasClasses = true;
    }
    // Bytes after the classes belong to no field and are ignored.
    return true;
}

// The texts alone, as views into the record.
struct TextReader {
    // The views point into the record, so they are valid only as long as its bytes are.
    std::vector<std::string_view>& texts;
    uint32_t rows = 0;
    bool Line(uint8_t, std::string_view text, std::string_view, uint32_t lineRows)
    {
        // The same limit as the page-building reader applies, so both accept the same records.
        if (rows + lineRows > kMaxRows)
            return false;
        rows += lineRows;
        texts.push_back(text);
        return true;
    }
    void Header(std::string_view) {}
    void Footer(std::string_view) {}
    void Flags(uint32_t) {}
    void Classes(const uint8_t*) {}
};

}  // namespace

bool CTranscriptPage::ReadRecord(const uint8_t* record, uint32_t length, bool& hasClasses, std::string& error)
{
    struct PageReader {
        CTranscriptPage& page;
        bool Line(uint8_t number, std::string_view text, std::string_view text2, uint32_t rows)
        {
            if (page.wRowCount + rows > kMaxRows)
                return false;
            // The row limit is tested before the line is created, so a refused line leaves nothing
            // to free.
            page.AppendLine(new CNumberedLine(number, text, text2), rows);
            return true;
        }
        void Header(std::string_view text)
        {
            delete[] page.szHeaderText;
            page.szHeaderText = CopyText(text);
            page.nHeaderLength = static_cast<uint32_t>(text.size());
        }
        void Footer(std::string_view text)
        {
            delete[] page.szFooterText;
            page.szFooterText = CopyText(text);
            page.nFooterLength = static_cast<uint32_t>(text.size());
        }
        void Flags(uint32_t flags) { page.dwPageFlags = flags; }
        void Classes(const uint8_t* at)
        {
            // Walks the lines in record order beside the class bytes, which works because the list
            // holds just the lines this record supplied. The value is sign-extended: 0x8001
            // becomes 0xFFFF8001.
            for (CNumberedLine* line = page.pFirstLine; line != nullptr; line = line->pNext, at += 2)
                line->SetFlags(static_cast<uint32_t>(static_cast<int32_t>(LoadLE16Signed(at))));
        }
    } reader{*this};
    return WalkRecord(record, length, reader, hasClasses, error);
}

bool CTranscriptPage::ReadLineTexts(const uint8_t* record, uint32_t length, std::vector<std::string_view>& texts,
                                    std::string& error)
{
    texts.clear();
    error.clear();
    TextReader reader{texts};
    bool hasClasses = false;
    if (!WalkRecord(record, record != nullptr ? length : 0, reader, hasClasses, error)) {
        // A damaged record yields no texts at all, not the ones collected before the damage.
        texts.clear();
        return false;
    }
    return true;
}

void CTranscriptPage::AppendLine(CNumberedLine* line, uint32_t rows)
{
    // m_pLastLine spares a walk through the list for every added line. It is searched again when
    // it is unset or when a line was linked behind it through pNext, since appending to a stale
    // tail would cut that line off.
    if (m_pLastLine == nullptr || m_pLastLine->pNext != nullptr) {
        m_pLastLine = pFirstLine;
        while (m_pLastLine != nullptr && m_pLastLine->pNext != nullptr)
            m_pLastLine = m_pLastLine->pNext;
    }
    if (m_pLastLine == nullptr)
        pFirstLine = line;
    else
        m_pLastLine->pNext = line;
    m_pLastLine = line;
    // The cast loses nothing only if the caller has already checked the new total against
    // kMaxRows.
    wRowCount = static_cast<uint16_t>(wRowCount + rows);
    if (line->szText2 != nullptr)
        ++wText2Count;
}

// Returns null and leaves the page unchanged if the rows would pass 65535. Otherwise the page owns
// the new line, and the pointer is only lent.
CNumberedLine* CTranscriptPage::AddLine(uint8_t lineNumber, std::string_view text, std::string_view text2)
{
    const uint32_t rows = 1 + static_cast<uint32_t>(std::count(text.begin(), text.end(), '\n'));
    if (wRowCount + rows > kMaxRows)
        return nullptr;
    auto* line = new CNumberedLine(lineNumber, text, text2);
    AppendLine(line, rows);
    return line;
}

void CTranscriptPage::SetHeaderText(std::string_view text)
{
    // The old text is freed before the new one is copied, so text must not be a view of the page's
    // current header.
    delete[] szHeaderText;
    szHeaderText = CopyText(text);
    nHeaderLength = static_cast<uint32_t>(text.size());
}

void CTranscriptPage::SetFooterText(std::string_view text)
{
    delete[] szFooterText;
    szFooterText = CopyText(text);
    nFooterLength = static_cast<uint32_t>(text.size());
}

uint32_t CTranscriptPage::GetLineCount() const
{
    uint32_t count = 0;
    for (const CNumberedLine* line = pFirstLine; line != nullptr; line = line->pNext)
        ++count;
    return count;
}

CNumberedLine* CTranscriptPage::GetLine(uint32_t position) const
{
    CNumberedLine* line = pFirstLine;
    // Positions count from 0 in list order, whatever the line numbers say; one past the end gives
    // null.
    while (line != nullptr && position-- > 0)
        line = line->pNext;
    return line;
}

bool CTranscriptPage::GetRowText(int32_t rowIndex, char* buffer, int32_t bufferSize, int32_t* rowStart,
                                 int32_t* lineNumber, uint32_t* flags) const
{
    if (buffer != nullptr && bufferSize > 0)
        buffer[0] = 0;
    if (rowStart != nullptr)
        *rowStart = 0;
    if (lineNumber != nullptr)
        *lineNumber = 0;
    if (flags != nullptr)
        *flags = 0;

    // Rows count from 0 across the whole page. With the lines "a\nb" and "c", row 1 is "b" with
    // rowStart 2, and row 2 is "c" with rowStart 0.
    int64_t remaining = rowIndex;
    for (const CNumberedLine* line = pFirstLine; line != nullptr; line = line->pNext) {
        if (lineNumber != nullptr)
            *lineNumber = line->bLineNumber;
        if (flags != nullptr)
            *flags = line->dwSpeechFlags;
        if (remaining < 0)
            continue;  // keep walking: a failure reports the last line
        const int64_t rows = line->CountRows();
        if (remaining >= rows) {
            remaining -= rows;
            continue;
        }
        const std::string_view text = line->GetTextView();
        size_t start = 0;
        // remaining is below this line's row count, so each search finds a line feed and never
        // adds 1 to npos.
        for (int64_t k = 0; k < remaining; ++k)
            start = text.find('\n', start) + 1;
        const size_t end = std::min(text.find('\n', start), text.size());
        if (buffer != nullptr && bufferSize > 0) {
            // A row longer than the buffer is cut to bufferSize - 1 characters, which leaves room
            // for the zero; the call still succeeds.
            const size_t n = std::min<size_t>(end - start, static_cast<size_t>(bufferSize) - 1);
            if (n > 0)
                std::memcpy(buffer, text.data() + start, n);
            buffer[n] = 0;
        }
        if (rowStart != nullptr)
            *rowStart = static_cast<int32_t>(start);
        return true;
    }
    return false;
}

bool CTranscriptPage::GetRowIndex(int32_t lineNumber, int32_t column, int32_t* rowIndex, int32_t* lastBreak) const
{
    int32_t rows = 0;
    int32_t lastLf = 0;
    const CNumberedLine* line = pFirstLine;
    // Stops at the first line with this number if several share it, having added the rows of the
    // lines before it.
    while (line != nullptr && line->bLineNumber != lineNumber) {
        rows += static_cast<int32_t>(line->CountRows());
        line = line->pNext;
    }
    if (line == nullptr) {
        // An unknown line number gives the page's row total, one past the last row index, and the
        // method still returns true.
        rows = wRowCount;
    } else {
        const int64_t limit = std::min<int64_t>(column, line->nTextLength);
        for (int64_t k = 0; k < limit; ++k) {
            // Counts the breaks before column. With 2 rows ahead, text "ab\ncd" and column 4, the
            // break at 2 gives row 3 and lastBreak 2. Without a break lastBreak is 0.
            if (line->szText[k] == '\n') {
                ++rows;
                lastLf = static_cast<int32_t>(k);
            }
        }
    }
    if (rowIndex != nullptr)
        *rowIndex = rows;
    if (lastBreak != nullptr)
        *lastBreak = lastLf;
    return true;
}

int32_t CTranscriptPage::GetMaxTextWidth() const
{
    int32_t widest = 0;
    for (const CNumberedLine* line = pFirstLine; line != nullptr; line = line->pNext) {
        const std::string_view text = line->GetTextView();
        const size_t lf = text.find('\n');
        const int64_t p = lf == std::string_view::npos ? 0 : static_cast<int64_t>(lf);
        const int64_t length = static_cast<int64_t>(text.size());
        // Parts the text at its first break only and counts the rest with its line feed, so the
        // result can exceed the longest row but never falls below it: "ab\ncdef" gives max(2, 5) =
        // 5.
        widest = std::max<int32_t>(widest, static_cast<int32_t>(std::max(p, length - p)));
    }
    return widest;
}

int32_t CTranscriptPage::GetMaxText2Width() const
{
    uint32_t widest = 0;
    for (const CNumberedLine* line = pFirstLine; line != nullptr; line = line->pNext)
        widest = std::max(widest, line->nText2Length);
    return static_cast<int32_t>(widest);
}

bool CTranscriptPage::WriteText(ITXTextSink& file, bool withPrecision, int32_t precision, int32_t numberPosition,
                                bool includeText2, bool text2Left, bool doubleSpace, bool formFeed, int32_t margin,
                                int32_t gap, bool forceNumbers, bool includeHeaderFooter) const
{
    CSinkWriter out(file);

    // The page number, right-aligned in a field reaching to the end of the
    // text column for positions 1 and 3. A negative width left-aligns, as
    // a minus in the field width would.
    auto writePageNumber = [&]() {
        int64_t width = 0;
        if (numberPosition == 1 || numberPosition == 3)
            width = std::clamp<int64_t>(static_cast<int64_t>(margin) + gap + 61, -65535, 65535);
        // A precision of -1 counts as not given. Otherwise the number is filled with zeros to that
        // many digits, so precision 4 prints page 12 as 0012.
        const int prec = withPrecision && precision >= 0 ? std::min(precision, 65535) : -1;
        // The number is a 32-bit long, as the page-number field always was.
        const long value = static_cast<int32_t>(dwPageNumber);
        // The first call only measures. Page 0 with precision 0 and no width prints no characters,
        // and then the line end is left out too.
        const int needed = std::snprintf(nullptr, 0, "%*.*ld", static_cast<int>(width), prec, value);
        if (needed <= 0)
            return;
        std::string text(static_cast<size_t>(needed) + 1, '\0');
        std::snprintf(text.data(), text.size(), "%*.*ld", static_cast<int>(width), prec, value);
        text.resize(static_cast<size_t>(needed));
        out.Put(text);
        out.NewLine();
    };
    const int64_t w = static_cast<int64_t>(margin) + gap + 2;
    auto writeCentred = [&](std::string_view text) {
        // With margin 10 and gap 5, w is 17, and a text of 20 characters is indented (47 - 20) / 2
        // + 17 = 30. The indent is capped at 32, and a text with line breaks gets none.
        if (text.find('\n') == std::string_view::npos)
            out.Spaces(std::min<int64_t>(((64 - w) - static_cast<int64_t>(text.size())) / 2 + w, 32));
        out.Put(text);
        out.NewLine();
    };

    const bool showPageNumber = forceNumbers || (dwPageFlags & TXPAGE_NO_PAGE_NUMBER) == 0;
    // Positions 0 and 1 put the number above the text, 2 and 3 below it; any other value prints
    // none.
    if (showPageNumber && (numberPosition == 0 || numberPosition == 1))
        writePageNumber();
    if (doubleSpace) {
        out.NewLine();
        out.NewLine();
        out.NewLine();
    }
    if (includeHeaderFooter && nHeaderLength > 0) {
        writeCentred(GetHeaderView());
        if (doubleSpace)
            out.NewLine();
    }
    const bool showNumber = forceNumbers || (dwPageFlags & TXPAGE_NO_LINE_NUMBERS) == 0;
    bool ok = true;
    for (const CNumberedLine* line = pFirstLine; line != nullptr; line = line->pNext)
        ok = line->WriteText(file, includeText2, text2Left, doubleSpace, margin, gap, showNumber) && ok;
    if (includeHeaderFooter && nFooterLength > 0) {
        if (doubleSpace)
            out.NewLine();
        writeCentred(GetFooterView());
    }
    if (doubleSpace)
        out.NewLine();
    if (showPageNumber && (numberPosition == 2 || numberPosition == 3))
        writePageNumber();
    if (doubleSpace)
        out.NewLine();
    if (formFeed)
        out.Put("\f\r\n");
    return ok && out.Ok();
}
