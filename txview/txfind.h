// Text search over the rows of a transcript: the matcher behind the
// transcript view's Find and the word-search stand-in.
//
// A row is one line-feed segment of a numbered line, as the view shows it:
// it never reaches past column 255 (text beyond is never shown, and a point
// cannot name it). Rows are searched in order, across lines and pages; two
// neighbouring rows are joined by one blank (none when the first already
// ends with one), so a phrase broken over a line end is found and its match
// starts in one row and ends in another. Patterns of any length are searched
// whole: as many following (or preceding) rows are joined as the pattern
// needs.
//
// Case folding is Windows-1252's (platform/codepage); "whole word" asks that
// the characters either side of a match are not letters or digits of that
// code page.
//
// Qt-free. One thread at a time per row source; nothing throws except
// std::bad_alloc.
#pragma once

#include "transcript/txpoint.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CTXFile;
class CTranscriptPage;

// One row as the matcher reads it.
struct TxFindRow {
    uint32_t line = 0;         // the line number of its numbered line
    uint32_t firstColumn = 0;  // where the row starts in its line's text
    std::string_view text;     // the row's bytes; valid until the next call on the source
};

// Where the rows come from. Page indexes run from 0 to PageCount() - 1; a
// page that cannot be read has no rows.
class ITxFindRows {
public:
    virtual ~ITxFindRows() = default;
    virtual uint32_t PageCount() = 0;
    // The rows on page; 0 when it cannot be read.
    virtual uint32_t RowCount(uint32_t page) = 0;
    // Row row of page; false when there is none.
    virtual bool Row(uint32_t page, uint32_t row, TxFindRow& out) = 0;
    // The row of page that holds column of line: the line's row whose
    // columns reach column (its last row when column lies past them). A
    // line the page lacks gives the first row of a later line, or
    // RowCount(page) when there is none.
    virtual uint32_t RowOf(uint32_t page, uint32_t line, uint32_t column);
};

// The rows of a page (its lines cut at line feeds and at column 255).
void SplitPageRows(const CTranscriptPage& page, std::vector<TxFindRow>& rows);

// The rows of an open transcript, read page by page; one page is held at a
// time and given back when another is read or the source is destroyed.
class CTXFileFindRows : public ITxFindRows {
public:
    explicit CTXFileFindRows(CTXFile& transcript) : m_file(transcript) {}
    ~CTXFileFindRows() override;
    CTXFileFindRows(const CTXFileFindRows&) = delete;
    CTXFileFindRows& operator=(const CTXFileFindRows&) = delete;

    uint32_t PageCount() override;
    uint32_t RowCount(uint32_t page) override;
    bool Row(uint32_t page, uint32_t row, TxFindRow& out) override;

private:
    bool Load(uint32_t page);

    CTXFile& m_file;
    CTranscriptPage* m_page = nullptr;
    uint32_t m_pageIndex = 0;
    bool m_loaded = false;
    std::vector<TxFindRow> m_rows;
};

struct TxFindOptions {
    bool backwards = false;
    bool matchCase = false;
    bool wholeWord = false;
};

struct TxFindMatch {
    // The matched text: start column up to, not including, the end column
    // (points hold page indexes).
    CTranscriptRange range;
    // The row the match was accepted in (where it starts going forwards,
    // where it ends going backwards): the view brings its line into sight.
    uint32_t page = 0;
    uint32_t line = 0;
};

// Finds pattern from a point: forwards, the first match that starts at or
// after it; backwards, the last match that ends at or before it. Without a
// point the search starts at the transcript's first row (forwards) or after
// its last row (backwards). None for an empty pattern or no match.
std::optional<TxFindMatch> FindInRows(ITxFindRows& rows, std::string_view pattern,
                                      const std::optional<CTranscriptPoint>& from, const TxFindOptions& options);

// Every match forwards from the transcript's start, each search going on
// after the previous match's end; at most maxMatches (0: no limit).
std::vector<TxFindMatch> FindAllInRows(ITxFindRows& rows, std::string_view pattern, bool matchCase,
                                       bool wholeWord, size_t maxMatches = 0);

// A Windows-1252 letter or digit: what whole-word matching treats as part
// of a word.
bool IsAnsiWordChar(unsigned char c);
