/*
 * Turns packed points into a table of lines by counting sort, from a vector or from a rows file
 * read in pieces. The file reader checks the size, collects the positions and hands them to the
 * sorter, which decides last whether a table is made. Both empty the result first, so a false
 * return leaves no old data in it.
 */
#include "search/wheellines.h"

#include "base/sdlogger.h"
#include "platform/fs/fs.h"
#include "search/lookuptable.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace wheellines {

namespace fs = platform::fs;

bool OrderByLines(const std::vector<uint32_t>& positions, SLines& lines)
{
    lines = {};
    if (positions.empty())
        return false;
    uint32_t first = UINT32_MAX, lastPage = 0, maxLine = 0;
    for (uint32_t p : positions) {
        first = std::min(first, p >> 16);
        lastPage = std::max(lastPage, p >> 16);
        maxLine = std::max(maxLine, (p >> 8) & 0xFFu);
    }
    const uint64_t slots = uint64_t(lastPage - first + 1) * (maxLine + 1);
    if (slots > 2 * uint64_t(positions.size()) + kSpareSlots)
        return false;
    const uint32_t perPage = maxLine + 1;
    auto slotOf = [&](uint32_t p) { return size_t((p >> 16) - first) * perPage + ((p >> 8) & 0xFFu); };
    std::vector<uint32_t>& starts = lines.starts;
    starts.assign(size_t(slots) + 1, 0);
    // Each point is counted one entry past its slot, so the running sum leaves in starts[k] the
    // number of points before slot k. Two points in slot 0 and one in slot 2 count as 0, 2, 0, 1
    // and sum to 0, 2, 2, 3.
    for (uint32_t p : positions)
        ++starts[slotOf(p) + 1];
    for (size_t k = 1; k < starts.size(); ++k)
        starts[k] += starts[k - 1];
    // Two stable passes: by column, then by line.
    std::vector<uint32_t> byColumn(positions.size());
    {
        size_t at[257] = {};
        for (uint32_t p : positions)
            ++at[(p & 0xFFu) + 1];
        for (size_t c = 1; c <= 256; ++c)
            at[c] += at[c - 1];
        for (uint32_t p : positions)
            byColumn[at[p & 0xFFu]++] = p;
    }
    lines.columns.resize(positions.size());
    {
        // The write cursors are a copy, since starts itself is the result. Taking byColumn in
        // order keeps columns ascending within a line.
        std::vector<uint32_t> next(starts.begin(), starts.end() - 1);
        for (uint32_t p : byColumn)
            lines.columns[next[slotOf(p)]++] = uint8_t(p);
    }
    lines.firstPage = first;
    lines.linesPerPage = perPage;
    return true;
}

int64_t ModifiedNs(const struct stat& status)
{
    return int64_t(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
}

bool ReadWheelLines(const pathfs::FilePath& rows, SLines& lines, struct stat& status)
{
    lines = {};
    status = {};
    fs::FileSystem& files = fs::Current();
    const int fd = pathfs::Open(rows, O_RDONLY, 0);
    if (fd < 0)
        return false;  // none there: nothing to say
    const bool whole = files.FileStat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0 &&
                       uint64_t(status.st_size) % sizeof(SWordWheelRow) == 0 &&
                       uint64_t(status.st_size) < (uint64_t(1) << 32);
    // A file that fails the checks counts as 0 bytes, so the loop is skipped and the descriptor
    // still closed.
    const uint64_t total = whole ? uint64_t(status.st_size) : 0;
    std::vector<uint32_t> positions;
    positions.reserve(size_t(total / sizeof(SWordWheelRow)));
    // A piece at a time: a row is 18 bytes, the table some 1.2 a word.
    constexpr size_t kPieceRows = 4096;
    std::vector<SWordWheelRow> piece(std::min<size_t>(kPieceRows, positions.capacity()));
    int error = 0;
    bool paged = false;
    for (uint64_t at = 0; at < total && error == 0 && !paged;) {
        const size_t want = size_t(std::min<uint64_t>(total - at, piece.size() * sizeof(SWordWheelRow)));
        for (size_t got = 0; got < want && error == 0;) {
            // A read may return less than asked, so it resumes at got; rows are used only once the
            // piece is full.
            const ssize_t n = files.ReadAt(fd, reinterpret_cast<char*>(piece.data()) + got, want - got, off_t(at + got));
            if (n > 0)
                got += size_t(n);
            else
                error = n < 0 ? errno : EIO;  // cut short under us
        }
        for (size_t k = 0; k < want / sizeof(SWordWheelRow) && error == 0 && !paged; ++k) {
            const uint32_t position = piece[k].position;  // packed rows: copied out
            paged = piece[k].page != 0;
            positions.push_back(position);
        }
        at += want;
    }
    (void)files.Close(fd);  // the wheel was only read
    if (error != 0)
        SDLogPPDebugF("CSearchClient - the wheel %s was not read - Error %d", rows.c_str(), error);
    return whole && error == 0 && !paged && OrderByLines(positions, lines);
}

}  // namespace wheellines
