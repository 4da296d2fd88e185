// The fixed-row tables of a word index: every index file and every
// temporary table of a search or a build is an array of packed rows in one
// memory-mapped file. TLookupTable<Row> is that array with a row cursor;
// the row types below are the files' byte layouts (little-endian, no
// padding), and the comparison functions are the orders the engine's binary
// searches and sorts use on them.
//
// Rows are returned as pointers into the mapped view, valid until the table
// is closed or reopened. Every operation that takes an index checks it
// against the count (null or false past the end). Threads: as
// CMemoryMapFile, one at a time per table; the sort-position context of
// CompareOccurrencesBySortPosition is per thread.
#pragma once

#include "search/memmapfile.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

static_assert(std::endian::native == std::endian::little,
              "index rows are read in place and are little-endian on disk");

#pragma pack(push, 1)

struct SLookTextRow {
    uint32_t wordId;
    uint32_t textOffset;  // in "text.idx"
};
struct SLookWordRow {
    uint32_t firstRow;
    uint32_t lastRow;  // firstRow - 1 for a word without occurrences
};
struct SWordIndexRow {
    uint32_t docNumber;
    uint32_t position;
    uint32_t position2;
    uint16_t page;
};
struct SWordIndexRawRow {
    uint32_t wordId;
    uint32_t docNumber;
    uint32_t position;
    uint32_t position2;
    uint16_t page;
};
struct SWordWheelRow {
    uint32_t wordId;
    uint32_t localId;
    uint32_t position;
    uint32_t position2;
    uint16_t page;
};
struct SLookDocIdRow {
    uint32_t localId;
    uint16_t docType;
};
struct SSpeechIndexRow {
    uint32_t start;
    uint32_t end;
    uint16_t kind;  // 2 question, 4 answer, 8 colloquy (one per page for documents)
};
struct SLookSpeechRow {
    uint32_t firstRow;
    uint32_t lastRow;
};
struct SPageIndexRow {
    uint32_t lineStart;
};
struct SVTPageIndexRow {
    uint32_t offset;
    uint32_t pageLine;  // (page << 16) + line within the page
};
struct SLookPageRow {
    uint32_t firstRow;
    uint32_t lastRow;
};
struct SHitRangeRow {
    uint32_t wordId;
    uint32_t firstRow;
    uint32_t lastRow;
};
// One hit. The windows read it as it lies: a transcript hit's packed point
// in position (page 0); an image hit's page in bytes 10-11 and its box in
// bytes 12-19 (left, top, right, bottom, 16 bits each); a native hit's
// character offset in position. nField covers the same 28 bytes.
struct SResultSetRow {
    union {
        struct {
            uint32_t score;
            uint32_t localId;  // the document number until the context is computed
            uint16_t docType;
            uint16_t page;
            uint32_t position;
            uint32_t position2;
            uint32_t contextStart;
            uint32_t contextEnd;
        };
        int32_t nField[7] = {};
    };
};
struct SLookSortWordIndexRow {
    uint32_t sortPosition;
};
struct SSortWordIndexRow {
    uint32_t sortPosition;
    uint32_t localId;
    uint16_t docType;
};
struct SConflateSetRow {
    uint32_t firstRow;
    uint32_t rowCount;
};
struct SLookGroupIdRow {
    uint32_t groupId;
};

#pragma pack(pop)

static_assert(sizeof(SLookTextRow) == 8);
static_assert(sizeof(SLookWordRow) == 8);
static_assert(sizeof(SWordIndexRow) == 14);
static_assert(sizeof(SWordIndexRawRow) == 18);
static_assert(sizeof(SWordWheelRow) == 18);
static_assert(sizeof(SLookDocIdRow) == 6);
static_assert(sizeof(SSpeechIndexRow) == 10);
static_assert(sizeof(SLookSpeechRow) == 8);
static_assert(sizeof(SPageIndexRow) == 4);
static_assert(sizeof(SVTPageIndexRow) == 8);
static_assert(sizeof(SLookPageRow) == 8);
static_assert(sizeof(SHitRangeRow) == 12);
static_assert(sizeof(SResultSetRow) == 28);
static_assert(sizeof(SLookSortWordIndexRow) == 4);
static_assert(sizeof(SSortWordIndexRow) == 10);
static_assert(sizeof(SConflateSetRow) == 8);
static_assert(sizeof(SLookGroupIdRow) == 4);
// Rows are addressed at any byte of the view.
static_assert(alignof(SWordIndexRow) == 1 && alignof(SResultSetRow) == 1);

// The rows of one table: the mapped file plus a cursor. The row count is
// the mapped size divided by the row size; a trailing partial row is not
// a row. Only First, Next, Prev and Seek move the cursor; closing or
// reopening keeps it, so callers call First or Seek after every open.
template <class Row>
class TRowTable : public CMemoryMapFile {
public:
    using CMemoryMapFile::Append;

    // Row 0 (cursor 0), or null when the table is empty (cursor 0 still).
    virtual Row* First()
    {
        m_nCursor = 0;
        return Count() ? At(0) : nullptr;
    }
    // The row after the cursor; null on the last row (cursor kept).
    virtual Row* Next()
    {
        if (uint64_t(m_nCursor) + 1 >= Count())
            return nullptr;
        return At(++m_nCursor);
    }
    // The row before the cursor; null at row 0 or when empty.
    virtual Row* Prev()
    {
        if (m_nCursor == 0 || Count() == 0)
            return nullptr;
        return At(--m_nCursor);
    }
    // The row at index (the cursor moves there), or null past the end
    // (cursor kept).
    virtual Row* Seek(uint32_t index)
    {
        if (index >= Count())
            return nullptr;
        m_nCursor = index;
        return At(index);
    }
    // The row at the cursor, or null when the cursor is not below the count.
    virtual Row* Current() { return m_nCursor < Count() ? At(m_nCursor) : nullptr; }
    virtual uint32_t Count() const { return GetData() ? GetSize() / uint32_t(sizeof(Row)) : 0; }
    virtual uint32_t CurrentOffset() const { return m_nCursor * uint32_t(sizeof(Row)); }
    // The index of a row pointer returned by this table.
    virtual uint32_t IndexOf(const Row* row) const
    {
        return uint32_t((reinterpret_cast<const uint8_t*>(row) - GetData()) / sizeof(Row));
    }
    // Copies the row into the view at index; false at or past the count.
    virtual bool SetRow(uint32_t index, const Row& row)
    {
        if (index >= Count())
            return false;
        std::memcpy(At(index), &row, sizeof(Row));
        return true;
    }
    virtual bool IsConflated() const { return false; }
    virtual bool IsComposite() const { return false; }
    // Writes the row at the end of the file (after OpenAppend); true when all
    // its bytes were written. Visible after ReopenReadOnly / ReopenReadWrite.
    virtual bool Append(const Row& row) { return Append(&row, uint32_t(sizeof(Row))) == sizeof(Row); }

    uint32_t CursorIndex() const { return m_nCursor; }

private:
    Row* At(uint32_t index) const { return reinterpret_cast<Row*>(GetData() + uint64_t(index) * sizeof(Row)); }

    uint32_t m_nCursor = 0;
};

// The table of each row type.
template <class Row>
class TLookupTable : public TRowTable<Row> {};

// The result table of the transcript word search keeps the form its present
// callers (the transcript views) use: rows appended are readable at once,
// Current answers a row, and a copy is a table of its own. The rows lie in a
// temporary file of its own ("~MF....tmp", deleted when the table goes).
// Rows() reaches the table's mapped-file form.
template <>
class TLookupTable<SResultSetRow> {
public:
    TLookupTable() = default;
    TLookupTable(const TLookupTable& other);
    TLookupTable& operator=(const TLookupTable& other);
    ~TLookupTable() = default;

    size_t GetRowCount() const;
    // False past the last row (the current row stays).
    bool Seek(size_t row);
    // The current row; a zero row when there is none.
    const SResultSetRow& Current() const;
    // False when the row could not be written (no temporary file, a full
    // disk); the rows written before stay.
    bool Append(const SResultSetRow& row);
    // Appends count rows, a block of rows per write; false when any block
    // was not wholly written (the rows written before stay).
    bool AppendRows(const SResultSetRow* rows, size_t count);
    // No rows (and no groups); the temporary file is deleted.
    void Clear();

    // A conflating set: a query also groups its rows whose contexts
    // overlap, each group's rows then sharing the group's context. The
    // groups lie in a conflate table of their own, a temporary file deleted
    // with the set.
    void SetConflated(bool conflated) { m_bConflated = conflated; }
    bool IsConflated() const { return m_bConflated; }
    // Appends groups (first row, row count) to the conflate table, made on
    // the first; false when it cannot be made or a group not written (the
    // groups written before stay).
    bool AppendGroups(const std::vector<SConflateSetRow>& groups);
    // The groups written since the set was last cleared, in row order.
    std::vector<SConflateSetRow> Groups() const;
    size_t GetGroupCount() const;
    TRowTable<SConflateSetRow>& GroupRows();

    TRowTable<SResultSetRow>& Rows();

private:
    // Makes appended rows and groups visible.
    void Sync() const;
    // Opens the temporary for appending on the first row.
    bool BeginAppend();
    void CopyFrom(const TLookupTable& other);

    mutable TRowTable<SResultSetRow> m_rows;
    mutable bool m_bPending = false;
    bool m_bConflated = false;
    mutable TRowTable<SConflateSetRow> m_groups;
    mutable bool m_bGroupsPending = false;
};

// --- the rows of one document ---

// The run of a document's rows in a per-document table, as its look-up row
// ("lookpara.idx", "lookpage.idx", "vtlkpage.idx") gives it: firstRow and
// the number of rows. A document without rows (lastRow = firstRow - 1), a
// document number past the look-up table, or a run that does not lie inside
// the rows table gives no rows: a damaged look-up row never reaches past
// the mapping.
struct SRowRun {
    uint32_t first = 0;
    uint32_t count = 0;
};

template <class Look>
SRowRun DocumentRows(TRowTable<Look>& look, uint32_t docNumber, uint32_t rowCount)
{
    const Look* entry = look.Seek(docNumber);
    if (entry == nullptr)
        return {};
    const uint32_t first = entry->firstRow;
    const uint32_t last = entry->lastRow;
    if (uint64_t(last) + 1 <= first || last >= rowCount)
        return {};
    return {first, last - first + 1};
}

// Some row i of count where compare(i) is 0, the rows in the order compare
// follows (negative: the sought one stands before i); false without one.
template <class Compare>
bool FindAnyRow(uint32_t count, Compare compare, uint32_t& found)
{
    uint32_t low = 0, high = count;
    while (low < high) {
        const uint32_t mid = low + (high - low) / 2;
        const int c = compare(mid);
        if (c == 0) {
            found = mid;
            return true;
        }
        if (c < 0)
            high = mid;
        else
            low = mid + 1;
    }
    return false;
}

// The index of a row of the document that the key matches (compare: key
// against row, negative when the key comes first), by binary search over
// the document's run; none when no row matches.
template <class Row, class Look, class Key>
bool FindDocumentRow(TRowTable<Row>& rows, TRowTable<Look>& look, uint32_t docNumber, const Key& key,
                     int (*compare)(Key, const Row&), uint32_t& index)
{
    const SRowRun run = DocumentRows(look, docNumber, rows.Count());
    if (run.count == 0)
        return false;
    const Row* base = rows.Seek(run.first);
    uint32_t found = 0;
    if (!FindAnyRow(run.count, [&](uint32_t i) { return compare(key, base[i]); }, found))
        return false;
    index = rows.IndexOf(base + found);
    return true;
}

// As FindDocumentRow, starting from the row found for the key before
// (hint, an index as found; any value): keys sought in ascending order find
// their rows by a few steps forward, not a search of the whole run. The
// hint becomes the row found.
template <class Row, class Look, class Key>
bool FindDocumentRowFrom(TRowTable<Row>& rows, TRowTable<Look>& look, uint32_t docNumber, const Key& key,
                         int (*compare)(Key, const Row&), uint32_t& hint, uint32_t& index)
{
    const SRowRun run = DocumentRows(look, docNumber, rows.Count());
    if (run.count == 0)
        return false;
    const Row* base = rows.Seek(run.first);
    uint32_t low = 0;
    uint32_t high = run.count;
    if (hint >= run.first && hint - run.first < run.count) {
        const uint32_t at = hint - run.first;
        const int c = compare(key, base[at]);
        if (c == 0) {
            index = hint;
            return true;
        }
        if (c < 0) {
            high = at;
        } else {
            low = at + 1;
            // The next rows one by one: the sought row is mostly near.
            for (uint32_t k = 0; k < 8 && low < high; ++k) {
                const int d = compare(key, base[low]);
                if (d < 0) {
                    high = low;
                    break;
                }
                if (d == 0) {
                    index = hint = rows.IndexOf(base + low);
                    return true;
                }
                ++low;
            }
        }
    }
    while (low < high) {
        const uint32_t mid = low + (high - low) / 2;
        const int c = compare(key, base[mid]);
        if (c == 0) {
            index = hint = rows.IndexOf(base + mid);
            return true;
        }
        if (c < 0)
            high = mid;
        else
            low = mid + 1;
    }
    return false;
}

// --- word index blocks ---

// The block file ("%lu.wix") that holds the occurrences of a word id: 256
// ids a block, counted from 1.
inline uint32_t WordIndexBlockOf(uint32_t wordId)
{
    return wordId / 256 + 1;
}

// The one open word-index block of an engine: reaching a word of the block
// already open does nothing; another block closes it and opens that one.
class CWordIndexBlock {
public:
    // folder: the index folder, ending with its separator.
    explicit CWordIndexBlock(std::string folder) : m_strFolder(std::move(folder)) {}
    // Opens the block of wordId (read/write when asked). True when it is
    // open, or when it is an empty or missing block (no rows, GetStatus 0
    // for empty); false after a recorded failure.
    bool OpenFor(uint32_t wordId, bool readWrite = false);
    TLookupTable<SWordIndexRow>& Table() { return m_table; }
    // 0 when none is open.
    uint32_t OpenBlock() const { return m_nBlock; }
    // How many times a block file was opened (each block change is one).
    unsigned Opens() const { return m_nOpens; }

private:
    std::string m_strFolder;
    TLookupTable<SWordIndexRow> m_table;
    uint32_t m_nBlock = 0;
    unsigned m_nOpens = 0;
};

// --- comparisons (negative, zero or positive, as the C runtime's sort) ---

// Word texts (Windows-1252, as UTF-16 code units): by code unit, a prefix
// first.
int CompareWordText(std::string_view a, std::string_view b);
// The first n UTF-16 units of a sought text and a word. With wildcard on, a
// sought text holding "_" and n its whole length: where the word is as long
// as the sought text, its first "_" takes the word's character at that
// place, and the whole texts are compared.
int CompareWordPrefix(std::string_view sought, std::string_view word, size_t n, bool wildcard);
// The text at offset in a "text.idx" view (up to its zero byte, or the end).
std::string_view WordTextAt(const char* text, uint32_t textSize, uint32_t offset);

// A position against a passage: before it below start, after it above end.
int ComparePositionToPassage(uint32_t position, const SSpeechIndexRow& row);
// A line row against a sought point, the point's column set to 0.
int ComparePointToLine(uint32_t point, const SPageIndexRow& row);
int ComparePageLine(uint32_t pageLine, const SVTPageIndexRow& row);

// Raw occurrences: wordId, docNumber, page, position.
int CompareRawOccurrences(const SWordIndexRawRow& a, const SWordIndexRawRow& b);
// Occurrences of one word: the sortPosition of each row's document in the
// thread's sort-position table, then page, then position. Documents without
// a sort-position row (all of them when the thread has no table) come after
// the others, by page and position: a strict order, safe for any sort.
int CompareOccurrencesBySortPosition(const SWordIndexRow& a, const SWordIndexRow& b);
// The sort-position table the comparison above reads on this thread (null:
// none); answers the one before.
TLookupTable<SLookSortWordIndexRow>* SetThreadSortPositions(TLookupTable<SLookSortWordIndexRow>* table);
// Sort rows: docType, then localId.
int CompareSortRows(const SSortWordIndexRow& a, const SSortWordIndexRow& b);
// Hit ranges: wordId, then firstRow.
int CompareHitRanges(const SHitRangeRow& a, const SHitRangeRow& b);
// The rank of a document type in a scored result set.
int DocTypeRank(uint16_t docType);
// A scored result set: rank of docType, score descending, then localId,
// page and position.
int CompareScoredResults(const SResultSetRow& a, const SResultSetRow& b);
