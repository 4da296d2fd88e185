// A document's wheel points in line order ("n.lin" beside the wheel pair
// "n.idx" / "n.wrd"): the table of where each page and line's points start
// and each point's low byte, as the proximity queries read them. The build
// writes it after the wheel's own files, so that the first query of a
// session maps it and reads only the lines it touches, where it would
// otherwise read every row of the wheel and order them.
//
// It is a cache and never a source of truth: it names the "n.idx" it was
// made from (size, modification time in ns, inode, device), and a reader
// takes it only when that file is the one in the folder now and every
// count and offset in it holds together; otherwise the wheel's rows are
// read as before. Other readers of the wheel folder may ignore it.
//
// Layout (little-endian): a 64-byte header (SLineFileHeader), then
// slots + 1 line starts (uint32, ascending from 0 to count: slot
// (page - firstPage) * linesPerPage + line), then count column bytes,
// ascending within each line. The file ends there.
#pragma once

#include "util/pathfs.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <sys/stat.h>
#include <vector>

namespace wheellines {

inline constexpr char kMagic[8] = {'Q', 'V', 'W', 'L', 'I', 'N', 'E', 'S'};
inline constexpr uint32_t kVersion = 1;
// Table slots allowed beyond two per point: a transcript's lines hold a
// few words each, while points spread wider (boxes, offsets) get no table.
inline constexpr uint64_t kSpareSlots = 4096;

struct SLineFileHeader {
    char magic[8];
    uint32_t version;
    uint32_t headerSize;
    // The "n.idx" it was made from.
    uint64_t wheelSize;
    int64_t wheelModifiedNs;
    uint64_t wheelInode;
    uint64_t wheelDevice;
    uint32_t count;  // points (the wheel's rows)
    uint32_t slotCount;  // line starts less one: pages * linesPerPage
    uint32_t firstPage;
    uint32_t linesPerPage;
};
static_assert(sizeof(SLineFileHeader) == 64);

// A wheel's points in line order and its table of lines.
struct SLines {
    std::vector<uint32_t> starts;
    std::vector<uint8_t> columns;
    uint32_t firstPage = 0, linesPerPage = 0;
};

// The line table of positions (packed points: page << 16 | line << 8 |
// column), by counting, by column then by line. False, with lines left
// empty, when the points spread too wide for a table.
bool OrderByLines(const std::vector<uint32_t>& positions, SLines& lines);

// The line file beside a wheel's rows file ("n.idx" -> "n.lin").
pathfs::FilePath LineFileOf(const pathfs::FilePath& wheelRows);

// The modification time of a status in ns.
int64_t ModifiedNs(const struct stat& status);

// Writes the line file of a wheel whose rows file has status wheel through
// the file layer's replacement; 0 or the errno of the step that failed.
[[nodiscard]] int WriteLineFile(const pathfs::FilePath& target, const struct stat& wheel, const SLines& lines,
                                const pathfs::Options& options);

// Whether each line of slots [first, last) of a table has its columns in
// ascending order (starts already found ascending and bounded).
bool ColumnsAscend(const uint32_t* starts, size_t first, size_t last, const uint8_t* columns);

// A line file mapped for reading and found sound; unmapped when it goes.
class CMappedLines {
public:
    ~CMappedLines();
    CMappedLines(const CMappedLines&) = delete;
    CMappedLines& operator=(const CMappedLines&) = delete;

    const uint32_t* Starts() const { return m_starts; }
    size_t Slots() const { return m_slots; }
    const uint8_t* Columns() const { return m_columns; }
    size_t Count() const { return m_count; }
    uint32_t FirstPage() const { return m_firstPage; }
    uint32_t LinesPerPage() const { return m_linesPerPage; }

    // The line file at path when it was made from the rows file of status
    // wheel (rows of rowSize bytes) and its counts and line starts hold
    // together; null otherwise (missing, stale, cut short, damaged), with
    // nothing logged above debug. Whether each line's columns ascend is
    // the reader's to check as it reads them.
    static std::unique_ptr<const CMappedLines> Open(const pathfs::FilePath& path, const struct stat& wheel,
                                                    size_t rowSize);

private:
    CMappedLines() = default;
    void* m_address = nullptr;
    size_t m_length = 0;
    const uint32_t* m_starts = nullptr;
    size_t m_slots = 0;
    const uint8_t* m_columns = nullptr;
    size_t m_count = 0;
    uint32_t m_firstPage = 0, m_linesPerPage = 0;
};

}  // namespace wheellines
