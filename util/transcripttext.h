// Helpers over the text of a transcript: the digest that the transcript
// signature check compares with the signed value, the whole-word phrase
// search that the exchange-package importer uses to find where a
// transcript mentions an exhibit, and the reading of "Off-Line" tags.
//
// The transcript itself comes through ITranscriptTextSource, which the
// transcript library implements over its file object; positions are the
// packed 32-bit transcript points (page << 16 | line << 8 | column), so a
// result converts to the transcript library's point and range types
// unchanged.
//
// Threads: no shared state; a source is used by one thread at a time.
// Failures: results, nothing throws but std::bad_alloc.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The pages and lines of a transcript, as the text helpers read them.
class ITranscriptTextSource {
public:
    virtual ~ITranscriptTextSource() = default;
    virtual int32_t GetPageCount() = 0;
    // Takes page (0-based) for reading; false when it cannot be had.
    virtual bool AcquirePage(int32_t page) = 0;
    // Lines of an acquired page, and the text of one (0-based index).
    virtual int32_t GetLineCount(int32_t page) = 0;
    virtual std::string GetLineText(int32_t page, int32_t line) = 0;
    // Gives an acquired page back.
    virtual void ReleasePage(int32_t page) = 0;
};

// A transcript position packed as the transcript library stores it; each
// part is cut to its width (16, 8, 8 bits).
inline constexpr uint32_t PackTranscriptPoint(uint32_t page, uint32_t line, uint32_t column)
{
    return ((page & 0xFFFFu) << 16) | ((line & 0xFFu) << 8) | (column & 0xFFu);
}

// One occurrence: packed start and end points (start not after end).
struct TranscriptTextRange {
    uint32_t start;
    uint32_t end;
    bool operator==(const TranscriptTextRange& o) const { return start == o.start && end == o.end; }
};

inline constexpr size_t kTranscriptTextDigestSize = 20;

// RIPEMD-160 over every line's text (at most 255 characters), each cut at
// line feeds into segments, each segment trimmed of spaces and followed by
// one space. False when a page cannot be had (digest unspecified).
bool ComputeTranscriptTextDigest(ITranscriptTextSource& transcript, uint8_t digest[kTranscriptTextDigestSize]);

// Finds the phrase as whole words. Runs of white space in the phrase match
// any run of white space in the text, also across the end of a line (a line
// not ending in a space is followed by one), and a match may run on to the
// next line or page. Each occurrence appends a range from its first
// character to the character just after it (page index, line number from 1,
// column). Occurrences do not overlap; the leftmost wins.
// extraWordChars: characters that count as word characters besides letters
// and digits (null for none). False when there is no transcript.
bool FindPhraseInTranscript(const char* phrase, ITranscriptTextSource* transcript,
                            std::vector<TranscriptTextRange>& ranges, bool caseInsensitive,
                            const char* extraWordChars);

// The whole-word matcher behind FindPhraseInTranscript, fed one character
// at a time; it keeps its state between lines and pages.
class CPhraseMatcher {
public:
    // phrase: white space collapsed and trimmed here; lower-cased when
    // caseInsensitive (then the text is lower-cased as it comes).
    CPhraseMatcher(std::string_view phrase, bool caseInsensitive, const char* extraWordChars = nullptr);
    virtual ~CPhraseMatcher() = default;

    // The next character at page, line, column; true when it completes a
    // match (the character after the phrase), which GetMatch then gives.
    bool Step(char c, uint32_t page, uint32_t line, uint32_t column);
    TranscriptTextRange GetMatch() const { return m_match; }
    const std::string& GetPhrase() const { return m_phrase; }

private:
    // A partial match in progress.
    struct Candidate {
        uint32_t start;      // packed start point
        size_t matched;      // phrase characters matched
        bool complete;       // waiting for the character after the phrase
    };

    bool IsWordChar(char c) const;
    char Normalise(char c) const;

    std::string m_phrase;
    bool m_caseInsensitive;
    std::string m_extraWordChars;
    std::vector<Candidate> m_candidates;
    bool m_previousWasWord = false;
    TranscriptTextRange m_match{0, 0};
};

// Reads an "Off-Line" tag ("Off-Line" + page + two-digit line + "-" +
// number): the first 8 characters are removed from tag; the number before
// the dash gives page = n / 100 and line = n % 100; the packed point with
// column 0.
uint32_t ParseOffLineTag(std::string& tag);
