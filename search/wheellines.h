// A document's wheel points in line order: the table of where each page and
// line's points start and each point's low byte, as the proximity queries
// read them and the merge places a block's rows by them. Made in memory
// from the wheel's rows ("n.idx"), never kept in a file of its own.
#pragma once

#include "util/pathfs.h"

#include <cstddef>
#include <cstdint>
#include <sys/stat.h>
#include <vector>

namespace wheellines {

// Table slots allowed beyond two per point: a transcript's lines hold a
// few words each, while points spread wider (boxes, offsets) get no table.
inline constexpr uint64_t kSpareSlots = 4096;

// A wheel's points in line order and its table of lines: starts has
// slots + 1 entries, ascending from 0 to the point count (slot
// (page - firstPage) * linesPerPage + line); columns, one a point,
// ascend within each line.
struct SLines {
    std::vector<uint32_t> starts;
    std::vector<uint8_t> columns;
    uint32_t firstPage = 0, linesPerPage = 0;
    // What the table holds in memory.
    size_t Bytes() const { return starts.size() * sizeof(uint32_t) + columns.size(); }
};

// The line table of positions (packed points: page << 16 | line << 8 |
// column), by counting, by column then by line. False, with lines left
// empty, when the points spread too wide for a table.
bool OrderByLines(const std::vector<uint32_t>& positions, SLines& lines);

// The line table of a wheel rows file (rows of SWordWheelRow), read through
// the file layer, and the status of the file read (status names the file
// the table came from). False, lines left empty, when the file cannot be
// read, is not whole rows, holds an image row (those are counted by their
// boxes) or no table is made (OrderByLines); nothing logged above debug.
bool ReadWheelLines(const pathfs::FilePath& rows, SLines& lines, struct stat& status);

// The modification time of a status in ns.
int64_t ModifiedNs(const struct stat& status);

}  // namespace wheellines
