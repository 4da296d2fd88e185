// One page of a transcript (CTranscriptPage) and its numbered lines
// (CNumberedLine): built from a page record (a decompressed page lump) or
// in memory from lines, read by printed row, measured and written as plain
// text. Also the classification of a line as question, answer or colloquy.
//
// Page record, little-endian, no alignment:
//   i16 LineCount, then LineCount line entries:
//       u16 LineNumber (low byte used), i16 text length + bytes,
//       u8 second-text length (0 = none) + bytes
//   optional: u16 length + header bytes, u16 length + footer bytes,
//             u32 PageFlags, LineCount x i16 line classes
// A text's line feeds (10) separate the printed rows of one numbered line.
// Texts are Windows-1252 bytes.
//
// Damaged records: CTranscriptPage::Parse answers null with a reason for a
// record that does not hold together (a count or length that is negative or
// runs past the end, a part begun but cut short, more than 65535 rows);
// nothing outside the record is ever read. The record constructor keeps the
// record's own semantics and stops at the damage instead: the lines read
// before it stay, the rest of the page is empty.
//
// Ownership: a page owns its lines, a line its texts. Pages are reference
// counted for the file object's page cache: nRefCount is 1 when built,
// AddRef/Release count holders, and Release never deletes (the cache keeps
// a page at zero holders until the file object drops it). pNextInBucket
// links the pages of one cache bucket and is not owned.
//
// Threads: one thread at a time per page; classification is a pure function.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class XFile;

// Speech flags of a line (dwSpeechFlags).
inline constexpr uint32_t SPEECH_CLASSIFIED = 0x0001;      // set on every stored line state
inline constexpr uint32_t SPEECH_QUESTION = 0x0002;        // the line belongs to a question
inline constexpr uint32_t SPEECH_ANSWER = 0x0004;          // the line belongs to an answer
inline constexpr uint32_t SPEECH_COLLOQUY = 0x0008;        // the line belongs to colloquy
inline constexpr uint32_t SPEECH_QA_START = 0x1000;        // starts a question or an answer
inline constexpr uint32_t SPEECH_COLLOQUY_START = 0x2000;  // begins with a speaker label
inline constexpr uint32_t SPEECH_CARRIED = 0x4000;         // kept from the previous line; only through stored classes

// The shortest page record: one shorter (its line count cut short) holds
// no page, and is read as a missing page, as a lump without a record is.
inline constexpr uint32_t kMinPageRecordLength = 2;

// The longest text a line keeps: its record gives the length 15 bits.
inline constexpr size_t kTXMaxLineText = 32767;

// Page flags (dwPageFlags).
inline constexpr uint32_t TXPAGE_NO_PAGE_NUMBER = 0x0001;   // the page carries no page number
inline constexpr uint32_t TXPAGE_NO_LINE_NUMBERS = 0x0002;  // its lines carry no line numbers

// Where plain-text output goes. Writers answer false when the bytes could
// not all be written; the page's WriteText then answers false too.
class ITXTextSink {
public:
    virtual ~ITXTextSink() = default;
    [[nodiscard]] virtual bool Write(const void* data, size_t count) = 0;
};

// A sink over an open XFile (not owned). The first failed write sticks:
// later writes are skipped and answer false.
class CTXFileTextSink : public ITXTextSink {
public:
    explicit CTXFileTextSink(XFile& file) : m_file(file) {}
    [[nodiscard]] bool Write(const void* data, size_t count) override;
    bool Ok() const { return m_ok; }

private:
    XFile& m_file;
    bool m_ok = true;
};

// A sink that appends to a string.
class CTXStringTextSink : public ITXTextSink {
public:
    [[nodiscard]] bool Write(const void* data, size_t count) override
    {
        m_text.append(static_cast<const char*>(data), count);
        return true;
    }
    const std::string& Text() const { return m_text; }

private:
    std::string m_text;
};

// Writes count blanks when 1 <= count <= 79, else nothing (true then).
[[nodiscard]] bool WriteSpaces(ITXTextSink& file, int32_t count);

class CNumberedLine {
public:
    // Parses one line entry at entry, of which available bytes belong to
    // the record. consumed = the entry's size (2 + 2 + text length + 1 +
    // second-text length), rows = 1 + the text's line feeds; dwSpeechFlags
    // is 0, pNext null, and when previous is given this line becomes its
    // pNext. When the entry does not fit in available bytes (or its text
    // length is negative) consumed and rows are 0, the line is empty and
    // not linked: the caller must delete it.
    CNumberedLine(const uint8_t* entry, uint32_t available, uint32_t& consumed, uint32_t& rows,
                  CNumberedLine* previous);
    // A line built in memory. An empty second text means none (as in the
    // record, where length 0 means none). For a record, text must stay
    // within kTXMaxLineText bytes and text2 within 255.
    CNumberedLine(uint8_t lineNumber, std::string_view text, std::string_view text2 = {},
                  CNumberedLine* previous = nullptr);
    CNumberedLine(const CNumberedLine&) = delete;
    CNumberedLine& operator=(const CNumberedLine&) = delete;

    // Frees the texts (not the following lines: the page deletes those).
    virtual ~CNumberedLine();
    virtual CNumberedLine* GetNext() const { return pNext; }

    // dwSpeechFlags = flags | SPEECH_CLASSIFIED.
    void SetFlags(uint32_t flags) { dwSpeechFlags = flags | SPEECH_CLASSIFIED; }
    // The flags this line gets after a line with previousFlags; stores
    // nothing.
    uint32_t ClassifySpeech(uint32_t previousFlags) const;
    // The same over any text (what the line's operation applies to szText).
    static uint32_t ClassifySpeech(std::string_view text, uint32_t previousFlags);

    // Length of the longest line-feed-separated row of the text.
    int32_t GetLongestSegment() const;
    // Writes the line as plain text (rows end in CR LF); see the page's
    // WriteText. False when the sink failed.
    [[nodiscard]] bool WriteText(ITXTextSink& file, bool includeText2, bool text2Left, bool doubleSpace, int32_t margin,
                   int32_t gap, bool showNumber) const;

    // Text lengths in bytes (the texts may hold zero bytes).
    uint32_t GetTextLength() const { return nTextLength; }
    uint32_t GetText2Length() const { return nText2Length; }
    std::string_view GetTextView() const { return {szText, nTextLength}; }
    std::string_view GetText2View() const { return szText2 ? std::string_view(szText2, nText2Length) : std::string_view(); }
    // 1 + the number of line feeds in the text.
    uint32_t CountRows() const;
    // The printed row that starts at column first: end is the column after
    // its last character (a line feed, the end of the text, or column 255);
    // more is set when another row follows, starting at end + 1. A row that
    // starts on a line feed is empty; text from column 255 on is never in a
    // row. Columns are byte positions.
    void GetRowEnd(uint32_t first, uint32_t& end, bool& more) const;

    uint8_t bLineNumber = 0;
    uint32_t dwSpeechFlags = 0;
    char* szText = nullptr;    // heap, terminated; never null
    char* szText2 = nullptr;   // heap, terminated, or null when the line has none
    CNumberedLine* pNext = nullptr;
    uint32_t nTextLength = 0;
    uint32_t nText2Length = 0;

private:
    void SetTexts(std::string_view text, std::string_view text2);
};

class CTranscriptPage {
public:
    // Builds the page from a record of length bytes. hasClasses is set when
    // the record carried line classes (the lines' flags are then set from
    // them), else cleared (the caller classifies the lines). A damaged
    // record gives the page as far as it could be read (see above); a
    // record shorter than 2 bytes gives an empty page.
    CTranscriptPage(uint32_t length, const uint8_t* record, uint16_t index, uint32_t pageNumber,
                    CTranscriptPage* nextInBucket, bool& hasClasses);
    // An empty page built in memory; add lines with AddLine.
    CTranscriptPage(uint16_t index, uint32_t pageNumber, CTranscriptPage* nextInBucket = nullptr);
    CTranscriptPage(const CTranscriptPage&) = delete;
    CTranscriptPage& operator=(const CTranscriptPage&) = delete;

    // The checked way to build a page from a record: null, with error
    // saying why, for a malformed record or one shorter than 2 bytes. Never
    // reads outside [record, record + length).
    static CTranscriptPage* Parse(const uint8_t* record, uint32_t length, uint16_t index, uint32_t pageNumber,
                                  CTranscriptPage* nextInBucket, bool& hasClasses, std::string& error);
    // The line texts of a record, in order, as views into it, checked as
    // Parse checks them: false, texts empty and error saying why, where
    // Parse answers null.
    static bool ReadLineTexts(const uint8_t* record, uint32_t length, std::vector<std::string_view>& texts,
                              std::string& error);

    // Deletes every line and both texts.
    virtual ~CTranscriptPage();
    virtual uint32_t GetPageFlags() const { return dwPageFlags; }
    virtual CNumberedLine* GetFirstLine() const { return pFirstLine; }
    // Finds printed row rowIndex (counted from 0 over all lines) and copies
    // it, up to its line feed and at most bufferSize - 1 bytes, terminated,
    // into buffer when one is given. *rowStart = the column where the row
    // starts in its line, *lineNumber and *flags those of its line. False
    // when the page has fewer rows (or rowIndex < 0): buffer empty,
    // *rowStart 0, line number and flags of the last line (0 without
    // lines). Any out pointer may be null.
    virtual bool GetRowText(int32_t rowIndex, char* buffer, int32_t bufferSize, int32_t* rowStart = nullptr,
                            int32_t* lineNumber = nullptr, uint32_t* flags = nullptr) const;
    // The row of column in the first line numbered lineNumber: the rows of
    // the lines before it plus its line feeds below column; *lastBreak =
    // position of the last of those line feeds (0 when none). Without such
    // a line: the page's row count (lastBreak 0). Always true.
    virtual bool GetRowIndex(int32_t lineNumber, int32_t column, int32_t* rowIndex,
                             int32_t* lastBreak = nullptr) const;
    // The largest over the lines of max(p, length - p), p being the
    // position of the line's first line feed (0 when none).
    virtual int32_t GetMaxTextWidth() const;
    // The longest second text.
    virtual int32_t GetMaxText2Width() const;
    // Writes the page as plain text (lines end in CR LF):
    //   withPrecision/precision  minimum digits of the page number
    //   numberPosition           0 above left, 1 above right, 2 below left, 3 below right
    //   includeText2/text2Left   second texts, after the rows or in the left margin
    //   doubleSpace, formFeed    spacing, and a form feed after the page
    //   margin, gap              blanks before the line number and after it
    //   forceNumbers             page and line numbers even where the flags drop them
    //   includeHeaderFooter      the centred header and footer texts
    // False when the sink failed.
    [[nodiscard]] virtual bool WriteText(ITXTextSink& file, bool withPrecision, int32_t precision, int32_t numberPosition,
                           bool includeText2, bool text2Left, bool doubleSpace, bool formFeed, int32_t margin,
                           int32_t gap, bool forceNumbers, bool includeHeaderFooter) const;
    virtual CTranscriptPage* GetNextInBucket() const { return pNextInBucket; }

    // Building in memory. AddLine appends a line (see CNumberedLine's
    // in-memory constructor) and keeps the row and second-text counts;
    // null when the page would exceed 65535 rows.
    CNumberedLine* AddLine(uint8_t lineNumber, std::string_view text, std::string_view text2 = {});
    void SetHeaderText(std::string_view text);
    void SetFooterText(std::string_view text);
    void SetPageFlags(uint32_t flags) { dwPageFlags = flags; }

    // Holders for the page cache; answer the new count. Release never
    // deletes the page.
    int32_t AddRef() { return ++nRefCount; }
    int32_t Release() { return --nRefCount; }

    // Number of lines, and the line at a zero-based position (null past the
    // end).
    uint32_t GetLineCount() const;
    CNumberedLine* GetLine(uint32_t position) const;
    std::string_view GetHeaderView() const { return {szHeaderText, nHeaderLength}; }
    std::string_view GetFooterView() const { return {szFooterText, nFooterLength}; }

    CTranscriptPage* pNextInBucket = nullptr;
    int32_t nRefCount = 1;
    uint16_t wPageIndex = 0;
    uint32_t dwPageNumber = 0;
    uint32_t dwPageFlags = 0;
    uint16_t wRowCount = 0;
    uint16_t wText2Count = 0;
    CNumberedLine* pFirstLine = nullptr;
    char* szHeaderText = nullptr;  // heap, terminated, empty when absent; never null
    char* szFooterText = nullptr;  // the same
    uint32_t nHeaderLength = 0;
    uint32_t nFooterLength = 0;

private:
    // Reads the record into this (empty) page; false with error at the
    // first damage, leaving what was read before it.
    bool ReadRecord(const uint8_t* record, uint32_t length, bool& hasClasses, std::string& error);
    void AppendLine(CNumberedLine* line, uint32_t rows);

    CNumberedLine* m_pLastLine = nullptr;
};
