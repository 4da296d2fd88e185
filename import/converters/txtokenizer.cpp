/*
 * Cuts a byte stream into typed tokens for the pre-parser. CTXScanner slides a fixed buffer over
 * the source so that the token being read, from its first byte to one character of look-ahead,
 * stays in memory. CTXTokenizer chooses matchers by the first character and tries them in turn:
 * one that succeeds takes the text and moves the token start, one that declines leaves the scanner
 * at the token start for the next. Attach must come before GetToken. A read error or an overlong
 * token is sticky in both classes, while the end of input is delivered once as a token.
 */
#include "import/converters/txtokenizer.h"

#include "platform/codepage/codepage.h"
#include "util/xerr.h"
#include "util/xfile.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

bool IsAlpha(uint8_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsDigit(uint8_t c)
{
    return c >= '0' && c <= '9';
}
bool IsAlnum(uint8_t c)
{
    return IsAlpha(c) || IsDigit(c);
}
// Bytes from 128 up count as symbols and not as letters, so an accented letter ends a word. The
// test for 0 is needed because strchr also finds the terminator of its string.
bool IsSymbol(uint8_t c)
{
    return c >= 128 || (c != 0 && std::strchr("#$%&*+-=@^_{|}~", c) != nullptr);
}

const std::array<uint8_t, 256>& OemTable()
{
    // Built on first use; the language guarantees a single initialisation even when several
    // threads arrive together. A character with no counterpart in the target code page becomes
    // kDefaultChar.
    static const std::array<uint8_t, 256> table = [] {
        std::array<uint8_t, 256> t{};
        for (int b = 0; b < 256; ++b) {
            const char32_t cp = codepage::ToUnicode(codepage::CodePage::Oem437, static_cast<uint8_t>(b));
            const auto ansi = codepage::FromUnicode(codepage::CodePage::Ansi1252, cp);
            t[static_cast<size_t>(b)] = ansi ? *ansi : static_cast<uint8_t>(codepage::kDefaultChar);
        }
        return t;
    }();
    return table;
}

// The run of digits from the current character, when the loaded block
// decides it: its length (at most limit) and the character after it;
// -1 when the run reaches the end of the block or the limit.
int32_t LoadedDigitRun(const CTXScanner& s, int32_t limit, int32_t& after)
{
    if (!IsDigit(s.Cur()))
        return -1;
    // With limit 4, "123 " returns 3 and sets after to the blank, whereas "1234" returns -1.
    // Callers treat -1 as undecided and run their full scan, since the rest of the run may not be
    // loaded yet.
    for (int32_t n = 1; n < limit; ++n) {
        const int32_t c = s.PeekLoaded(n);
        if (c < 0)
            return -1;
        if (!IsDigit(static_cast<uint8_t>(c))) {
            after = c;
            return n;
        }
    }
    return -1;
}

}  // namespace

// Returns 0 for a character that is no punctuation, which is how Punctuation knows to decline it.
// Slashes share the dash class, and Ellipsis gives its three stops that class too.
int32_t TXPunctClass(uint8_t c)
{
    switch (c) {
    case '!': case '.': case '?': return TXPUNCT_SENTENCE;
    case '"': case '\'': case '`': return TXPUNCT_QUOTE;
    case '(': case '[': return TXPUNCT_OPEN;
    case ')': case ']': return TXPUNCT_CLOSE;
    case ',': case ':': return TXPUNCT_PAUSE;
    case '-': case '/': case '\\': return TXPUNCT_DASH;
    case ';': return TXPUNCT_SEMICOLON;
    default: return 0;
    }
}

// Converts in place, one byte for one, so lengths and stream offsets stay valid. A second pass
// over the same bytes would garble them, which is why Fill hands over just the newly read part.
void TXOemToAnsi(uint8_t* bytes, size_t count)
{
    const auto& table = OemTable();
    for (size_t i = 0; i < count; ++i)
        bytes[i] = table[bytes[i]];
}

// --- CTXTokenList

CTXTokenList::CTXTokenList(int32_t initial, int32_t growBy) : m_tokens(static_cast<size_t>(initial)), m_growBy(growBy)
{
}

CTXToken& CTXTokenList::At(int32_t index)
{
    if (index >= GetAllocated()) {
        // Grows by at least m_growBy so that filling a line token by token does not resize each
        // time: a list made with 40 and 40 goes to 80 entries when index 40 is asked for.
        const int32_t grown = std::max(index + 1, GetAllocated() + m_growBy);
        m_tokens.resize(static_cast<size_t>(grown));
    }
    return m_tokens[static_cast<size_t>(index)];
}

// --- CTXScanner

CTXScanner::CTXScanner(bool oem) : m_buffer(kBufferSize + 2, 0), m_oem(oem)
{
}

void CTXScanner::Reset()
{
    m_stream = nullptr;
    m_tokenStart = 0;
    m_curIndex = 0;
    // Marks the buffer as empty: with the token start at 0, Fill computes 0 pending bytes and
    // reads to the front.
    m_lastLoaded = -1;
    m_consumed = 0;
    m_cur = m_prev = m_next = 0;
    m_tabWidth = 1;
    m_bufferOffset = 0;
    m_end = false;
    m_failed = false;
}

bool CTXScanner::Attach(XFile* stream)
{
    Reset();
    m_stream = stream;
    if (!Fill()) {
        Fail();
        return false;
    }
    // A one-byte block leaves the look-ahead unloaded.
    while (m_curIndex >= m_lastLoaded && !m_end) {
        if (!Fill()) {
            Fail();
            return false;
        }
    }
    m_cur = m_buffer[static_cast<size_t>(m_curIndex)];
    m_next = m_buffer[static_cast<size_t>(m_curIndex) + 1];
    return true;
}

// Moves the unfinished token to the front of the buffer, reads behind it and shifts the indexes to
// match. Returns true without reading once the end was seen, false on a read error or an overlong
// token. A read may bring a single byte, so callers loop until the look-ahead is loaded.
bool CTXScanner::Fill()
{
    if (m_end)
        return true;
    const int32_t pending = m_lastLoaded - m_tokenStart + 1;
    // A token already at the front cannot be moved to free space, so its length is bounded here.
    if (m_tokenStart == 0 && pending > kMaxPending) {
        XErrSetError("PI_ERRTOKENTOOLONG", "Token too long.");
        return false;
    }
    uint8_t* buffer = m_buffer.data();
    if (pending > 0 && m_tokenStart != 0)
        std::memmove(buffer, buffer + m_tokenStart, static_cast<size_t>(pending));
    // Must be taken before the read moves it. At position 1000 with 20 bytes kept, the buffer's
    // first byte lies at 980 in the source, which becomes m_bufferOffset.
    const int64_t position = m_stream != nullptr ? m_stream->GetPosition() : 0;
    const int32_t room = kBufferSize - std::max(pending, 0);
    const int32_t got = m_stream != nullptr ? m_stream->Read(buffer + std::max(pending, 0), static_cast<uint32_t>(room)) : 0;
    if (got < 0)
        return false;
    const int32_t kept = std::max(pending, 0);
    m_bufferOffset = position - kept;
    if (m_oem && got > 0)
        TXOemToAnsi(buffer + kept, static_cast<size_t>(got));
    m_curIndex -= m_tokenStart;
    m_tokenStart = 0;
    // The end becomes a loaded NUL behind the last real byte, so scans stop on a character and
    // need no index test. One more NUL follows as its look-ahead, hence the two extra bytes in the
    // buffer's size.
    if (got == 0) {
        m_end = true;
        buffer[kept] = 0;
        m_lastLoaded = kept;
    } else {
        m_lastLoaded = kept + got - 1;
    }
    buffer[static_cast<size_t>(m_lastLoaded) + 1] = 0;
    return true;
}

void CTXScanner::Fail()
{
    // A sticky end: nothing more is read and no index leaves the buffer.
    m_failed = true;
    m_end = true;
    m_curIndex = std::max(m_lastLoaded, 0);
    if (m_lastLoaded < 0)
        m_lastLoaded = 0;
    m_buffer[static_cast<size_t>(m_curIndex)] = 0;
    m_buffer[static_cast<size_t>(m_curIndex) + 1] = 0;
    // Matchers mostly ignore the result of Advance. With both characters 0 their loops still stop,
    // and GetToken notices the failure afterwards.
    m_cur = m_next = 0;
    if (m_tokenStart > m_curIndex)
        m_tokenStart = m_curIndex;
}

// Moves one character on, refilling until the one after it is loaded or the end is reached. This
// keeps m_next valid across block borders, on which the matchers' look-ahead tests rely.
bool CTXScanner::AdvanceSlow()
{
    if (m_failed)
        return false;
    // At the final NUL the position stays put but the step is counted, so m_consumed can exceed
    // the length of the text TakeToken copies.
    if (m_cur == 0 && m_end && m_curIndex >= m_lastLoaded) {
        ++m_consumed;
        return true;
    }
    ++m_curIndex;
    m_prev = m_cur;
    m_cur = m_next;
    while (m_curIndex >= m_lastLoaded && !m_end) {
        if (!Fill()) {
            Fail();
            return false;
        }
    }
    ++m_consumed;
    m_next = m_curIndex >= m_lastLoaded ? 0 : m_buffer[static_cast<size_t>(m_curIndex) + 1];
    return true;
}

// Undoes a matcher's attempt. The bytes are still there because Fill keeps everything from the
// token start on.
void CTXScanner::Restart()
{
    if (m_failed) {
        // The sticky end stays: going back would show the token's first
        // character again to a scan that can no longer move past it.
        m_prev = 0;
        m_consumed = 0;
        return;
    }
    m_curIndex = m_tokenStart;
    m_cur = m_buffer[static_cast<size_t>(m_curIndex)];
    m_next = m_curIndex >= m_lastLoaded ? 0 : m_buffer[static_cast<size_t>(m_curIndex) + 1];
    m_prev = 0;
    m_consumed = 0;
}

// Takes the bytes up to, but not including, the current character, which then begins the next
// token.
void CTXScanner::TakeToken(std::string& text)
{
    text.assign(reinterpret_cast<const char*>(m_buffer.data()) + m_tokenStart,
                static_cast<size_t>(m_curIndex - m_tokenStart));
    SkipToken();
}

void CTXScanner::SkipToken()
{
    m_tokenStart = m_curIndex;
    m_consumed = 0;
    // Keeps the hyphen and apostrophe rules from looking back into the previous token.
    m_prev = 0;
}

// --- CTXTokenizer

CTXTokenizer::CTXTokenizer() = default;

CTXTokenizer::~CTXTokenizer()
{
    delete m_scanner;
}

// The scanner is owned and replaced on each call; the stream is borrowed and must stay open while
// tokens are read. After a failure GetToken returns false until a later Attach succeeds.
bool CTXTokenizer::Attach(XFile* stream, bool oem)
{
    delete m_scanner;
    m_scanner = new (std::nothrow) CTXScanner(oem);
    if (m_scanner == nullptr) {
        XErrReport("XERR_OUTOFMEMORY");
        return false;
    }
    m_end = false;
    m_failed = false;
    if (!m_scanner->Attach(stream)) {
        m_failed = true;
        m_end = true;
        return false;
    }
    return true;
}

int64_t CTXTokenizer::GetPosition() const
{
    return m_scanner != nullptr ? m_scanner->GetPosition() : 0;
}

bool CTXTokenizer::Fail()
{
    m_failed = true;
    m_end = true;
    return false;
}

bool CTXTokenizer::GetToken(CTXToken& out)
{
    if (m_end || m_scanner == nullptr)
        return false;
    if (m_scanner->Failed())
        return Fail();
    const bool got = Scan(out);
    // A matcher may have delivered a token cut short by the failure, so its result is discarded.
    if (m_scanner->Failed())
        return Fail();
    return got;
}

bool CTXTokenizer::Deliver(CTXToken& out, int32_t kind, int32_t value)
{
    m_scanner->TakeToken(out.strText);
    out.nKind = kind;
    out.nValue = value;
    return true;
}

// The order of tries decides the kind: 10:30 must reach Time before Number, which would take the
// 10 alone. A matcher added to a chain has to call Restart before it declines if it has consumed
// anything. CatchAll stands last because it accepts whatever is left.
bool CTXTokenizer::Scan(CTXToken& out)
{
    for (;;) {
        const uint8_t c = m_scanner->Cur();
        switch (c) {
        case 0:
        case 26: {
            bool again = false;
            if (EndOfInput(out, again))
                return true;
            if (again && !m_scanner->Failed())
                continue;
            return false;
        }
        case ' ':
        case '\t':
            return Blank(out) || CatchAll(out);
        case '\r':
        case '\n':
            return LineEnd(out) || CatchAll(out);
        case '\f':
            return PageBreak(out) || LineEnd(out) || CatchAll(out);
        case '0': case '1': case '2': case '3': case '4':
        case '5': case '6': case '7': case '8': case '9':
            return Ordinal(out) || Time(out) || Date(out) || Number(out) || Hyphenated(out) || AlphaNumeric(out) ||
                   CatchAll(out);
        case '-':
            return Number(out) || Punctuation(out) || CatchAll(out);
        case '#':
            return NumberSign(out) || CatchAll(out);
        case '$':
            return Money(out) || CatchAll(out);
        case '[':
            return VideoMarker(out) || Ellipsis(out) || Punctuation(out) || CatchAll(out);
        case '.':
            return Ellipsis(out) || Punctuation(out) || CatchAll(out);
        case '!': case '(': case ')': case ',': case '/': case ':': case ';':
        case '?': case '\\': case ']': case '"': case '\'': case '`':
            return Punctuation(out) || CatchAll(out);
        default:
            return Abbreviation(out) || Word(out) || AlphaNumeric(out) || CatchAll(out);
        }
    }
}

// Byte 26 ends the input whatever follows it. A NUL ends it only when it is the one Fill placed at
// the end; others are skipped, and again tells Scan to choose afresh from the next character.
bool CTXTokenizer::EndOfInput(CTXToken& out, bool& again)
{
    CTXScanner& s = *m_scanner;
    if (s.Cur() == 26) {
        s.Advance();
    } else {
        while (s.Cur() == 0 && !s.AtFinalNul()) {
            if (!s.Advance())
                return false;
        }
        if (s.Cur() != 0) {
            // NUL bytes inside the text are dropped.
            s.SkipToken();
            again = true;
            return false;
        }
    }
    m_end = true;
    s.SkipToken();
    out.strText.clear();
    out.nKind = TXTOK_END;
    out.nValue = 0;
    return true;
}

bool CTXTokenizer::Blank(CTXToken& out)
{
    CTXScanner& s = *m_scanner;
    int32_t width = 0;
    while (s.Cur() == ' ' || s.Cur() == '\t') {
        if (s.Cur() == ' ') {
            const int32_t before = s.Consumed();
            s.AdvanceRun([](uint8_t c) { return c == ' '; });
            width += s.Consumed() - before;
            // The run may move nothing although a space is current; Advance below then takes that
            // space, so the loop still gets on.
            if (s.Consumed() != before)
                continue;
        }
        width += s.Cur() == '\t' ? s.GetTabWidth() : 1;
        s.Advance();
    }
    if (s.Consumed() == 0)
        return false;
    s.SkipToken();  // a blank run is delivered as its width in spaces
    out.strText.assign(static_cast<size_t>(width), ' ');
    out.nKind = TXTOK_BLANK;
    out.nValue = 0;
    return true;
}

// Return characters after the line feed are taken as well, yet the count of lines holds: two CR LF
// pairs give CR LF CR and then LF, still two tokens. A run of carriage returns alone is one line
// end.
bool CTXTokenizer::LineEnd(CTXToken& out)
{
    CTXScanner& s = *m_scanner;
    while (s.Cur() == '\r')
        s.Advance();
    if (s.Cur() == '\n')
        s.Advance();
    while (s.Cur() == '\r')
        s.Advance();
    if (s.Consumed() == 0)
        return false;
    return Deliver(out, TXTOK_LINEEND);
}

bool CTXTokenizer::PageBreak(CTXToken& out)
{
    if (m_scanner->Cur() != '\f')
        return false;
    m_scanner->Advance();
    return Deliver(out, TXTOK_PAGEBREAK);
}

// Accepts the lower-case endings d, nd, rd, st and th without checking that they suit the number,
// so 2d and 2nd both match. A letter or digit after the ending declines, as in 3days.
bool CTXTokenizer::Ordinal(CTXToken& out)
{
    CTXScanner& s = *m_scanner;
    if (!IsDigit(s.Cur()))
        return false;
    int32_t after = 0;
    // A cheap refusal before anything is consumed, so no Restart is needed. It looks at the first
    // letter of the ending only; the scan below checks the rest.
    if (LoadedDigitRun(s, 16, after) > 0 && after != 'd' && after != 'n' && after != 'r' && after != 's' &&
        after != 't')
        return false;
    while (IsDigit(s.Cur()))
        s.Advance();
    bool matched = false;
    const uint8_t c = s.Cur();
    if (c == 'd') {
        s.Advance();
        matched = true;
    } else if ((c == 'n' || c == 'r') && s.Next() == 'd') {
        s.Advance();
        s.Advance();
        matched = true;
    } else if ((c == 's' && s.Next() == 't') || (c == 't' && s.Next() == 'h')) {
        s.Advance();
        s.Advance();
        matched = true;
    }
    if (!matched || IsAlnum(s.Cur())) {
        s.Restart();
        return false;
    }
    return Deliver(out, TXTOK_ORDINAL);
}

// Takes one or two digits, then colon groups of exactly two digits, then an optional A, P, am, pm,
// a.m. or p.m.; a colon group or a suffix must be present. 10:30:15 and 10A match. 10:5 does not,
// nor does 10AM, where a letter follows the A.
bool CTXTokenizer::Time(CTXToken& out)
{
    CTXScanner& s = *m_scanner;
    int32_t after = 0;
    const int32_t run = LoadedDigitRun(s, 4, after);
    if (run == 3 || (run > 0 && after != ':' && after != 'A' && after != 'P' && after != 'a' && after != 'p'))
        return false;
    int32_t digits = 0;
    while (IsDigit(s.Cur()) && digits < 3) {
        s.Advance();
        ++digits;
    }
    if (digits == 0 || digits > 2) {
        s.Restart();
        return false;
    }
    bool colon = false;
    while (s.Cur() == ':' && IsDigit(s.Next())) {
        s.Advance();
        s.Advance();
        if (!IsDigit(s.Cur())) {
            s.Restart();
            return false;
        }
        s.Advance();
        colon = true;
    }
    bool suffix = false;
    const uint8_t c = s.Cur();
    if (c == 'A' || c == 'P') {
        s.Advance();
        suffix = true;
    } else if ((c == 'a' || c == 'p') && s.Next() == 'm') {
        s.Advance();
        s.Advance();
        suffix = true;
    } else if ((c == 'a' || c == 'p') && s.Next() == '.') {
        s.Advance();
        s.Advance();
        if (s.Cur() == 'm' && s.Next() == '.') {
            s.Advance();
            s.Advance();
            suffix = true;
        } else {
            s.Restart();
            return false;
        }
    }
    if ((!colon && !suffix) || IsAlnum(s.Cur())) {
        s.Restart();
        return false;
    }
    Deliver(out, TXTOK_TIME);
    int hour = 0, minute = 0;
    // Remembers the time with the hour in the high byte and the minute in the low one. Hours 1 to
    // 5 are taken as afternoon: 2:30 becomes 14:30, stored as 14 * 256 + 30 = 3614.
    if (colon && std::sscanf(out.strText.c_str(), "%d:%d", &hour, &minute) == 2) {
        if (hour >= 1 && hour <= 5)
            hour += 12;
        m_wLastTime = static_cast<uint16_t>(((hour & 255) << 8) + (minute & 255));
    }
    return true;
}

bool CTXTokenizer::Date(CTXToken& out)
{
    CTXScanner& s = *m_scanner;
    // Reads up to one digit more than most, so that an overlong group shows: in 1/23456 the second
    // group counts 5 and the date is declined.
    auto digitsRun = [&s](int32_t most) {
        int32_t n = 0;
        while (IsDigit(s.Cur()) && n <= most) {
            s.Advance();
            ++n;
        }
        return n;
    };
    int32_t after = 0;
    const int32_t run = LoadedDigitRun(s, 4, after);
    if (run == 3 || (run > 0 && after != '/'))
        return false;
    const int32_t first = digitsRun(2);
    if (first < 1 || first > 2 || s.Cur() != '/') {
        s.Restart();
        return false;
    }
    s.Advance();
    const int32_t second = digitsRun(4);
    bool ok = false;
    // A second group of one or two digits may stand alone, as in 1/2, or be followed by groups of
    // two to four, as in 3/14/99. One of three or four digits closes the date, as in 6/1998.
    if (second == 1 || second == 2) {
        ok = true;
        while (ok && s.Cur() == '/') {
            s.Advance();
            const int32_t group = digitsRun(4);
            ok = group >= 2 && group <= 4;
        }
    } else if (second == 3 || second == 4) {
        ok = true;
    }
    if (!ok || IsAlnum(s.Cur())) {
        s.Restart();
        return false;
    }
    return Deliver(out, TXTOK_DATE);
}

bool CTXTokenizer::Number(CTXToken& out)
{
    CTXScanner& s = *m_scanner;
    if (s.Cur() == '-')
        s.Advance();
    if (!IsDigit(s.Cur())) {
        s.Restart();
        return false;
    }
    for (;;) {
        s.AdvanceRun(IsDigit);
        // A comma belongs to the number only before a digit, so 1,234 is one token but the comma
        // after 12 in "12, 13" is not taken. The digit test covers a run that stopped early.
        if (!(IsDigit(s.Cur()) || (s.Cur() == ',' && IsDigit(s.Next()))))
            break;
        s.Advance();
    }
    bool decimal = false;
    if (s.Cur() == '.' && IsDigit(s.Next())) {
        decimal = true;
        s.Advance();
        while (IsDigit(s.Cur()))
            s.Advance();
    }
    bool runOn = false;
    // Letters and inner hyphens carry the number on, making 20-year-old a single TXTOK_NUMBERWORD.
    // A digit after them declines, which leaves 555-1234 to Hyphenated and 12a3 to AlphaNumeric.
    while (IsAlpha(s.Cur()) || (s.Cur() == '-' && IsAlnum(s.Prev()) && IsAlnum(s.Next()))) {
        runOn = true;
        s.Advance();
    }
    if (IsAlnum(s.Cur())) {
        s.Restart();
        return false;
    }
    return Deliver(out, runOn ? TXTOK_NUMBERWORD : (decimal ? TXTOK_DECIMAL : TXTOK_INTEGER));
}

bool CTXTokenizer::Hyphenated(CTXToken& out)
{
    CTXScanner& s = *m_scanner;
    if (!IsDigit(s.Cur()))
        return false;
    while (IsDigit(s.Cur()))
        s.Advance();
    int32_t groups = 0;
    while (s.Cur() == '-' && IsDigit(s.Next())) {
        s.Advance();
        while (IsDigit(s.Cur()))
            s.Advance();
        ++groups;
    }
    if (groups == 0 || IsAlnum(s.Cur())) {
        s.Restart();
        return false;
    }
    return Deliver(out, TXTOK_HYPHENATED);
}

bool CTXTokenizer::NumberSign(CTXToken& out)
{
    CTXScanner& s = *m_scanner;
    if (s.Cur() != '#' || !IsDigit(s.Next()))
        return false;
    s.Advance();
    while (IsDigit(s.Cur()))
        s.Advance();
    // #12a is given up whole: CatchAll then takes the # alone and 12a is read as the next token.
    if (IsAlnum(s.Cur())) {
        s.Restart();
        return false;
    }
    return Deliver(out, TXTOK_NUMBERSIGN);
}

bool CTXTokenizer::Money(CTXToken& out)
{
    CTXScanner& s = *m_scanner;
    if (s.Cur() != '$' || !IsDigit(s.Next()))
        return false;
    s.Advance();
    while (IsDigit(s.Cur()))
        s.Advance();
    if ((s.Cur() == '.' || s.Cur() == ',') && IsDigit(s.Next())) {
        s.Advance();
        while (IsDigit(s.Cur()))
            s.Advance();
    }
    if (IsAlnum(s.Cur())) {
        s.Restart();
        return false;
    }
    return Deliver(out, TXTOK_MONEY);
}

bool CTXTokenizer::VideoMarker(CTXToken& out)
{
    CTXScanner& s = *m_scanner;
    if (s.Cur() != '[')
        return false;
    s.Advance();
    while (IsAlnum(s.Cur()) || (s.Cur() == '-' && IsAlnum(s.Prev()) && IsAlnum(s.Next())))
        s.Advance();
    static const char tail[] = {'.', 'M', 'P', 'G', ']'};
    for (char want : tail) {
        const uint8_t c = s.Cur();
        // Adding 32 gives the ASCII lower-case letter, so [DEPO-1.mpg] matches as well as
        // [DEPO-1.MPG]. On a mismatch the bracket is read again as plain punctuation.
        const bool match = want == '.' || want == ']' ? c == static_cast<uint8_t>(want)
                                                      : (c == static_cast<uint8_t>(want) || c == static_cast<uint8_t>(want + 32));
        if (!match) {
            s.Restart();
            return false;
        }
        s.Advance();
    }
    return Deliver(out, TXTOK_VIDEO);
}

bool CTXTokenizer::Ellipsis(CTXToken& out)
{
    CTXScanner& s = *m_scanner;
    if (s.Cur() != '.' || s.Next() != '.')
        return false;
    s.Advance();
    s.Advance();
    // Two stops alone are given back and come out as two sentence marks; a fourth stop is left for
    // the next token.
    if (s.Cur() != '.') {
        s.Restart();
        return false;
    }
    s.Advance();
    return Deliver(out, TXTOK_PUNCT, TXPUNCT_DASH);
}

bool CTXTokenizer::Punctuation(CTXToken& out)
{
    const int32_t cls = TXPunctClass(m_scanner->Cur());
    if (cls == 0)
        return false;
    m_scanner->Advance();
    return Deliver(out, TXTOK_PUNCT, cls);
}

bool CTXTokenizer::Abbreviation(CTXToken& out)
{
    CTXScanner& s = *m_scanner;
    if (!IsAlpha(s.Cur()))
        return false;
    // Most words fail at their first letters: one or two letters then a
    // stop. Decided from the loaded block when it holds them.
    const int32_t second = s.PeekLoaded(1);
    if (second >= 0 && second != '.') {
        if (!IsAlpha(static_cast<uint8_t>(second)))
            return false;
        const int32_t third = s.PeekLoaded(2);
        if (third >= 0 && third != '.')
            return false;
    }
    while (IsAlpha(s.Cur())) {
        s.Advance();
        if (IsAlpha(s.Cur()))
            s.Advance();
        if (s.Cur() != '.') {
            s.Restart();
            return false;
        }
        s.Advance();
    }
    // Four characters are the least that two initials with their stops need. U.S. passes; Dr. has
    // three and goes to Word, its stop becoming a token of its own.
    if (s.Consumed() < 4 || IsAlnum(s.Cur())) {
        s.Restart();
        return false;
    }
    return Deliver(out, TXTOK_ABBREVIATION);
}

bool CTXTokenizer::Word(CTXToken& out)
{
    CTXScanner& s = *m_scanner;
    if (!IsAlpha(s.Cur()))
        return false;
    s.Advance();
    for (;;) {
        s.AdvanceRun(IsAlpha);
        const uint8_t c = s.Cur();
        // An apostrophe stays in the word before a letter, as in don't, or after an s that no
        // letter or digit follows, as in witness'. A hyphen needs a letter or digit on both sides.
        if (IsAlpha(c) || (c == '-' && IsAlnum(s.Prev()) && IsAlnum(s.Next())) ||
            (c == '\'' && IsAlpha(s.Next())) || (c == '\'' && s.Prev() == 's' && !IsAlnum(s.Next())))
            s.Advance();
        else
            break;
    }
    // A word that runs into a digit, such as A1 or twenty-5, is handed whole to AlphaNumeric
    // instead of being split.
    if (IsDigit(s.Cur())) {
        s.Restart();
        return false;
    }
    return Deliver(out, TXTOK_WORD);
}

bool CTXTokenizer::AlphaNumeric(CTXToken& out)
{
    CTXScanner& s = *m_scanner;
    for (;;) {
        const uint8_t c = s.Cur();
        if (IsAlnum(c) || (c == '-' && IsAlnum(s.Prev()) && IsAlnum(s.Next())) || (c == '\'' && IsAlnum(s.Next())))
            s.Advance();
        else
            break;
    }
    // Nothing was consumed, as with a leading &, so there is nothing to restart.
    if (s.Consumed() == 0)
        return false;
    return Deliver(out, TXTOK_ALPHANUM);
}

// Does not decline, so each chain in Scan ends here with progress made. Symbols are taken as a
// run, including signs that would otherwise open a token: *$5 gives *$ and then the number 5. Any
// other character comes alone.
bool CTXTokenizer::CatchAll(CTXToken& out)
{
    CTXScanner& s = *m_scanner;
    if (!IsSymbol(s.Cur())) {
        s.Advance();
        return Deliver(out, TXTOK_OTHER);
    }
    while (IsSymbol(s.Cur()))
        s.Advance();
    return Deliver(out, TXTOK_SYMBOLS);
}
