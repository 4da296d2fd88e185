// A word block's places ("n.wpl" beside the block "n.wix" in a build
// folder): for each row of the block its place among its document's wheel
// words (the lower and upper bound of its position there). The merge writes
// it as each block's rows go out, so that the first proximity or phrase
// query after an open pairs two words from their rows alone, reading no
// wheel file of the documents it pairs. A transcript row's passage
// is kept only as marks: whether its line lies in one, and the step from
// the line before's, which tell the passage gap of partners on one line or
// adjacent lines; the query looks up the few others in "para.idx" itself.
//
// It is a cache and never a source of truth. Its header names the block it
// was made from and the "para.idx" / "lookpara.idx" of the build (size,
// modification time in ns, inode, device); its table of documents names
// each document's wheel rows file ("n.idx") the places came from. A reader
// takes a document's places only while all of those are the files there
// now and every count and offset holds together; a document re-indexed
// later has a new wheel file, so its old places are never taken. Other
// readers of the folder may ignore it.
//
// Layout (little-endian), each part starting on 4 bytes:
//   - a 128-byte header (SHeader);
//   - rowCount rows of 2 bytes, one a block row in the block's order:
//       bits 0-11   the low 12 bits of the lower bound;
//       bit 12      1: the span (upper less lower) is an exception's, else 1;
//       bit 13      1: the row's line lies in no passage of its document;
//       bits 14-15  its line's passage less that of the line before it on
//                   its page: 0, 1, or 2 for 2 or more, for a line first on
//                   its page or one after a line in no passage (0 when the
//                   row's line lies in none). A line's passage is the first
//                   of its document's in "para.idx" ending at or after the
//                   line (position & ~0xFF), when it starts at or before it;
//   - docCount entries of 56 bytes (SDocEntry, by ascending document);
//   - thresholdCount positions (uint32): each document's run of them
//     ascending, named by its entry. A row's lower bound is a non-decreasing
//     function of its position within its document, so its bits above the
//     low 12 are the count of its document's thresholds at or below the
//     row's position (the block row's);
//   - exceptionCount exceptions (SSpanException): a row whose span is not
//     1, by ascending row.
// The file ends there. A row of a document not in the table means nothing
// (0 where the document was never placed).
#pragma once

#include "search/lookuptable.h"
#include "util/pathfs.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace wordplaces {

inline constexpr char kMagic[8] = {'Q', 'V', 'W', 'P', 'L', 'A', 'C', 'E'};
inline constexpr uint32_t kVersion = 2;
inline constexpr uint32_t kNone = UINT32_MAX;

// Which file a thing was made from.
struct SFileStamp {
    uint64_t size = 0;
    int64_t modifiedNs = 0;
    uint64_t inode = 0;
    uint64_t device = 0;
    bool operator==(const SFileStamp&) const = default;
};
static_assert(sizeof(SFileStamp) == 32);
SFileStamp StampOf(const struct stat& status);

struct SHeader {
    char magic[8];
    uint32_t version;
    uint32_t headerSize;
    SFileStamp block;
    SFileStamp passages;     // "para.idx"
    SFileStamp passageLook;  // "lookpara.idx"
    uint32_t rowCount;
    uint32_t docCount;
    uint32_t thresholdCount;
    uint32_t exceptionCount;
};
static_assert(sizeof(SHeader) == 128);

// A row: the low bits of its lower bound, whether its span is an
// exception's, and its line's passage as a step from the line before.
inline constexpr unsigned kLowBits = 12;
inline constexpr uint32_t kLowMask = (uint32_t(1) << kLowBits) - 1;
inline constexpr uint32_t kSpanInExceptions = uint32_t(1) << kLowBits;
// The bits above those: a row's passage marks (kNoPassage, the step).
inline constexpr unsigned kMarkShift = kLowBits + 1;
inline constexpr uint32_t kNoPassage = 1;
inline constexpr unsigned kStepShift = 1;
inline constexpr uint32_t kStepFar = 2;  // 2 or more, or not known from the line before
// Spans at most this: a document with a wider one is not placed.
inline constexpr uint32_t kMaxSpan = 0xFFFF;
using PlaceRow = uint16_t;
// A row of a lower bound and span, and marks kNoPassage or a step << kStepShift.
inline constexpr PlaceRow RowOf(uint32_t lower, uint32_t span, uint32_t marks)
{
    return PlaceRow((lower & kLowMask) | (span != 1 ? kSpanInExceptions : 0) | marks << kMarkShift);
}
inline constexpr uint32_t MarksOf(PlaceRow row) { return uint32_t(row) >> kMarkShift; }

struct SDocEntry {
    uint32_t docNumber;
    uint32_t wheelCount;  // the wheel's words: every bound at most this
    SFileStamp wheel;     // its "n.idx"
    uint32_t speechCount;  // its passages in "para.idx"
    uint32_t firstThreshold;  // its thresholds in the file's
    uint32_t thresholdCount;  // at most wheelCount >> kLowBits
    uint32_t reserved;  // 0
};
static_assert(sizeof(SDocEntry) == 56);

struct SSpanException {
    uint32_t row;
    uint32_t span;
};
static_assert(sizeof(SSpanException) == 8);

// Where each part of a file of these counts starts, and its length.
struct SLayout {
    uint64_t docs, thresholds, exceptions, length;
};
SLayout LayoutOf(const SHeader& header);

// The places file beside a block ("n.wix" -> "n.wpl").
std::string PlacesFileName(unsigned long block);

// Makes the places file of each block as the merge writes the block's rows:
// Begin, Add for every row in order, then Finish once the block is closed.
// Documents are placed by the line table of their wheel's rows, ordered as
// a query orders them (a wheel that cannot be read, holds image rows or
// spreads too wide for a table: the document is left out), and their
// passages in the build folder's tables (ends in order; otherwise the
// document is left out). A failed write fails nothing: logged at debug, no
// file left.
class CBlockPlacesWriter {
public:
    // wheelFolders: where a document's wheel files are looked for, first
    // first (a staging folder before the wheel folder); build: the build
    // folder whose "para.idx" and "lookpara.idx" the passages come from.
    CBlockPlacesWriter(std::vector<pathfs::FilePath> wheelFolders, const pathfs::FilePath& build,
                       const pathfs::Options& options);
    ~CBlockPlacesWriter();
    CBlockPlacesWriter(const CBlockPlacesWriter&) = delete;
    CBlockPlacesWriter& operator=(const CBlockPlacesWriter&) = delete;

    void Begin(const pathfs::FilePath& target);
    void Add(const SWordIndexRow& row);
    // The block file is complete at blockPath: the file goes in place, or
    // none is left.
    void Finish(const pathfs::FilePath& blockPath);
    // No file for this block (and an older one removed).
    void Abandon();

private:
    struct SDocument;
    struct SState;
    SDocument* Document(uint32_t docNumber);
    // A row's place among its document's (usable) wheel words.
    static void Place(SDocument& d, const SWordIndexRow& row, uint32_t& lower, uint32_t& upper);
    std::unique_ptr<SState> m_state;
};

// A places file mapped for reading, its header, document table,
// thresholds and exceptions found sound; unmapped when it goes. Rows are
// the reader's to check as it reads them (bounds at most the document's
// wheel count, in order with the rows' positions).
class CMappedPlaces {
public:
    ~CMappedPlaces();
    CMappedPlaces(const CMappedPlaces&) = delete;
    CMappedPlaces& operator=(const CMappedPlaces&) = delete;

    const PlaceRow* Rows() const { return m_rows; }
    size_t RowCount() const { return m_rowCount; }
    // The entry of a document (copied out: entries lie 4 bytes apart from
    // their alignment); false when the file does not place it.
    bool Document(uint32_t docNumber, SDocEntry& entry) const;
    // A document's thresholds (entry from Document).
    const uint32_t* Thresholds(const SDocEntry& entry) const { return m_thresholds + entry.firstThreshold; }
    // The exceptions, by ascending row, and the first at or after a row.
    const SSpanException* Exceptions() const { return m_exceptions; }
    size_t ExceptionCount() const { return m_exceptionCount; }
    size_t FirstExceptionFrom(size_t row) const;

    // The file at path when it was made from the block of status block
    // (rows of SWordIndexRow) and the passage tables of the given statuses;
    // null otherwise (missing, stale, cut short, damaged), nothing logged
    // above debug.
    static std::unique_ptr<const CMappedPlaces> Open(const pathfs::FilePath& path, const SFileStamp& block,
                                                     const SFileStamp& passages, const SFileStamp& passageLook);

private:
    CMappedPlaces() = default;
    void* m_address = nullptr;
    size_t m_length = 0;
    const PlaceRow* m_rows = nullptr;
    size_t m_rowCount = 0;
    const uint8_t* m_docs = nullptr;
    size_t m_docCount = 0;
    const uint32_t* m_thresholds = nullptr;
    const SSpanException* m_exceptions = nullptr;
    size_t m_exceptionCount = 0;
};

// The lower and upper bound of a position among a line table's (starts of
// slots + 1 entries, columns ascending within each line).
void BoundsInLines(const uint32_t* starts, size_t slots, const uint8_t* columns, uint32_t firstPage,
                   uint32_t linesPerPage, uint32_t position, uint32_t& lower, uint32_t& upper);

}  // namespace wordplaces
