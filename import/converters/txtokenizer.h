// The line tokenizer of the plain-text converters: a buffered character
// source (CTXScanner) and the tokenizer over it (CTXTokenizer), which cuts
// a transcript text into classified tokens: words, numbers, times, dates,
// sums, punctuation with its class, blank runs, line ends, page breaks and
// the end of input. Character classes are the C locale's: only ASCII
// letters and digits count; bytes 128-255 are neither.
//
// Threads: one tokenizer per thread. Nothing throws but std::bad_alloc.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class XFile;

// Token kinds (10 and 18 are never produced).
enum ETXTokenKind : int32_t {
    TXTOK_NUMBERWORD = 0,  // a number run on into letters: 10mm, 5-year
    TXTOK_INTEGER = 1,
    TXTOK_DECIMAL = 2,
    TXTOK_HYPHENATED = 3,  // 555-1212
    TXTOK_ORDINAL = 4,
    TXTOK_TIME = 5,
    TXTOK_DATE = 6,
    TXTOK_MONEY = 7,
    TXTOK_NUMBERSIGN = 8,  // #12
    TXTOK_ABBREVIATION = 9,
    TXTOK_WORD = 11,
    TXTOK_ALPHANUM = 12,
    TXTOK_PUNCT = 13,
    TXTOK_BLANK = 14,
    TXTOK_SYMBOLS = 15,
    TXTOK_OTHER = 16,
    TXTOK_VIDEO = 17,
    TXTOK_LINEEND = 19,
    TXTOK_PAGEBREAK = 20,
    TXTOK_END = 21,
};

// Punctuation classes (the value of a kind 13 token).
enum ETXPunctClass : int32_t {
    TXPUNCT_PAUSE = 4,
    TXPUNCT_SENTENCE = 8,
    TXPUNCT_OPEN = 16,
    TXPUNCT_CLOSE = 32,
    TXPUNCT_QUOTE = 64,
    TXPUNCT_DASH = 128,
    TXPUNCT_SEMICOLON = 4100,
};

struct CTXToken {
    std::string strText;
    int32_t nValue = 0;  // the punctuation class for kind 13
    int32_t nKind = TXTOK_END;
};

// A growable token array whose entries (and their strings) stay allocated
// when the used count is reset.
class CTXTokenList {
public:
    explicit CTXTokenList(int32_t initial = 40, int32_t growBy = 40);
    // The entry at index, growing to hold it.
    CTXToken& At(int32_t index);
    const CTXToken& operator[](int32_t index) const { return m_tokens[static_cast<size_t>(index)]; }
    CTXToken& operator[](int32_t index) { return m_tokens[static_cast<size_t>(index)]; }
    int32_t GetUsed() const { return m_used; }
    void SetUsed(int32_t used) { m_used = used; }
    int32_t GetAllocated() const { return static_cast<int32_t>(m_tokens.size()); }
    const CTXToken* Data() const { return m_tokens.data(); }

private:
    std::vector<CTXToken> m_tokens;
    int32_t m_used = 0;
    int32_t m_growBy;
};

// One video file of a Timaro transcript and its start time.
struct CTXVideoSegment {
    std::string strFileName;
    std::string strFullPath;  // the name parsed as a path and rebuilt
    bool bFlag1 = false;
    bool bFlag2 = false;
    bool bFlag3 = false;
    std::string strStartTime;
    int32_t nHours = 0;
    int32_t nMinutes = 0;
    int32_t nSeconds = 0;
};
using CTXVideoSegmentMap = std::map<std::string, CTXVideoSegment>;

// A buffered character source with one character of look-behind and one of
// look-ahead, which can go back to the start of the token being scanned
// (the unfinished token always stays in the buffer).
class CTXScanner {
public:
    static constexpr int32_t kBufferSize = 16384;
    static constexpr int32_t kMaxPending = 8192;

    explicit CTXScanner(bool oem);
    CTXScanner(const CTXScanner&) = delete;
    CTXScanner& operator=(const CTXScanner&) = delete;

    void Reset();
    // Reset, keep the stream and load the first block; false when that
    // failed.
    bool Attach(XFile* stream);
    // Moves to the next character; false when a refill failed (the scanner
    // then stands at a sticky end of input).
    bool Advance()
    {
        // Most steps stay inside the loaded block: no refill, no end.
        if (!m_failed && m_curIndex + 1 < m_lastLoaded) {
            ++m_curIndex;
            m_prev = m_cur;
            m_cur = m_next;
            ++m_consumed;
            m_next = m_buffer[static_cast<size_t>(m_curIndex) + 1];
            return true;
        }
        return AdvanceSlow();
    }
    // The character offset places ahead of the current one when it is
    // loaded and no step up to it needs a refill; -1 otherwise.
    int32_t PeekLoaded(int32_t offset) const
    {
        if (m_failed || m_curIndex + offset >= m_lastLoaded)
            return -1;
        return m_buffer[static_cast<size_t>(m_curIndex + offset)];
    }
    // Advance while pred holds for the current character, as far as the
    // loaded block goes without a refill (the caller goes on with Advance).
    template <class Pred>
    void AdvanceRun(Pred pred)
    {
        const int32_t last = m_lastLoaded - 1;
        if (m_failed || m_curIndex >= last || !pred(m_cur))
            return;
        const uint8_t* bytes = m_buffer.data();
        const int32_t start = m_curIndex;
        int32_t i = start + 1;
        while (i < last && pred(bytes[i]))
            ++i;
        m_prev = i - 1 == start ? m_cur : bytes[i - 1];
        m_cur = bytes[i];
        m_next = bytes[i + 1];
        m_consumed += i - start;
        m_curIndex = i;
    }
    void Restart();
    // The characters from the token start to the current one, into text.
    void TakeToken(std::string& text);
    // Drops the characters from the token start to the current one.
    void SkipToken();

    uint8_t Cur() const { return m_cur; }
    uint8_t Prev() const { return m_prev; }
    uint8_t Next() const { return m_next; }
    int32_t Consumed() const { return m_consumed; }
    bool AtEnd() const { return m_end; }
    // At the NUL stored behind the last byte of the file.
    bool AtFinalNul() const { return m_end && m_curIndex >= m_lastLoaded; }
    bool Failed() const { return m_failed; }
    int32_t GetTabWidth() const { return m_tabWidth; }
    int64_t GetPosition() const { return m_bufferOffset + m_curIndex; }

private:
    bool AdvanceSlow();
    bool Fill();
    void Fail();

    XFile* m_stream = nullptr;
    std::vector<uint8_t> m_buffer;  // kBufferSize + 2: a NUL always follows the last loaded byte
    int32_t m_tokenStart = 0;
    int32_t m_curIndex = 0;
    int32_t m_lastLoaded = -1;
    int32_t m_consumed = 0;
    uint8_t m_cur = 0;
    uint8_t m_prev = 0;
    uint8_t m_next = 0;
    int32_t m_tabWidth = 1;
    int64_t m_bufferOffset = 0;
    bool m_end = false;
    bool m_oem;
    bool m_failed = false;
};

class CTXTokenizer {
public:
    CTXTokenizer();
    ~CTXTokenizer();
    CTXTokenizer(const CTXTokenizer&) = delete;
    CTXTokenizer& operator=(const CTXTokenizer&) = delete;

    // Creates the scanner (OEM: convert each block from code page 437 to
    // Windows-1252) and loads the first block of stream (not owned).
    bool Attach(XFile* stream, bool oem);
    // The next token; false once the end-of-input token was delivered, and
    // when reading failed (the error is then pending, and the stream ends).
    bool GetToken(CTXToken& out);
    int64_t GetPosition() const;
    // A refill failed (read error or a token too long): what GetToken
    // delivered last was cut short.
    bool Failed() const { return m_failed; }

    // Hour in the high byte, minute in the low byte; 0 until a time is met.
    uint16_t m_wLastTime = 0;
    CTXVideoSegmentMap m_videoSegments;

private:
    bool Scan(CTXToken& out);
    bool Deliver(CTXToken& out, int32_t kind, int32_t value = 0);
    bool Fail();

    bool EndOfInput(CTXToken& out, bool& again);
    bool Blank(CTXToken& out);
    bool LineEnd(CTXToken& out);
    bool PageBreak(CTXToken& out);
    bool Ordinal(CTXToken& out);
    bool Time(CTXToken& out);
    bool Date(CTXToken& out);
    bool Number(CTXToken& out);
    bool Hyphenated(CTXToken& out);
    bool NumberSign(CTXToken& out);
    bool Money(CTXToken& out);
    bool VideoMarker(CTXToken& out);
    bool Ellipsis(CTXToken& out);
    bool Punctuation(CTXToken& out);
    bool Abbreviation(CTXToken& out);
    bool Word(CTXToken& out);
    bool AlphaNumeric(CTXToken& out);
    bool CatchAll(CTXToken& out);

    CTXScanner* m_scanner = nullptr;
    bool m_end = false;
    bool m_failed = false;
};

// The punctuation class of c, 0 when it is none.
int32_t TXPunctClass(uint8_t c);
// Code page 437 bytes to Windows-1252 in place ('?' where 1252 lacks the
// character).
void TXOemToAnsi(uint8_t* bytes, size_t count);
