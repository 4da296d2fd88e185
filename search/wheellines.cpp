#include "search/wheellines.h"

#include "base/sdlogger.h"
#include "platform/fs/fs.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif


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
        std::vector<uint32_t> next(starts.begin(), starts.end() - 1);
        for (uint32_t p : byColumn)
            lines.columns[next[slotOf(p)]++] = uint8_t(p);
    }
    lines.firstPage = first;
    lines.linesPerPage = perPage;
    return true;
}

pathfs::FilePath LineFileOf(const pathfs::FilePath& wheelRows)
{
    std::string native = wheelRows.Native().native();
    constexpr std::string_view kRows = ".idx";
    if (native.size() >= kRows.size() && native.compare(native.size() - kRows.size(), kRows.size(), kRows) == 0)
        native.resize(native.size() - kRows.size());
    return pathfs::FilePath(NativePath::FromNative(native + ".lin"));
}

int64_t ModifiedNs(const struct stat& status)
{
    return int64_t(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
}

int WriteLineFile(const pathfs::FilePath& target, const struct stat& wheel, const SLines& lines,
                  const pathfs::Options& options)
{
    if (lines.starts.size() < 2 || lines.columns.size() != lines.starts.back() || lines.linesPerPage == 0)
        return EINVAL;
    SLineFileHeader header{};
    std::memcpy(header.magic, kMagic, sizeof kMagic);
    header.version = kVersion;
    header.headerSize = sizeof header;
    header.wheelSize = uint64_t(wheel.st_size);
    header.wheelModifiedNs = ModifiedNs(wheel);
    header.wheelInode = uint64_t(wheel.st_ino);
    header.wheelDevice = uint64_t(wheel.st_dev);
    header.count = uint32_t(lines.columns.size());
    header.slotCount = uint32_t(lines.starts.size() - 1);
    header.firstPage = lines.firstPage;
    header.linesPerPage = lines.linesPerPage;
    fs::FileReplacement replacement;
    if (int e = pathfs::Begin(replacement, target, options))
        return e;
    if (int e = fs::WriteAll(replacement.Descriptor(), &header, sizeof header))
        return e;
    if (int e = fs::WriteAll(replacement.Descriptor(), lines.starts.data(), lines.starts.size() * sizeof(uint32_t)))
        return e;
    if (int e = fs::WriteAll(replacement.Descriptor(), lines.columns.data(), lines.columns.size()))
        return e;
    return replacement.Commit();
}

namespace {

// The points among [from, from + 64) below end (from > 0) whose column is
// below the one before: bit k for from + k.
uint64_t Falls(const uint8_t* columns, size_t end, size_t from)
{
    uint64_t falls = 0;
    size_t i = from;
    end = std::min(end, from + 64);
#if defined(__SSE2__)
    // Sixteen neighbours at a time: each byte against the one before.
    for (; i + 16 <= end; i += 16) {
        const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(columns + i - 1));
        const __m128i now = _mm_loadu_si128(reinterpret_cast<const __m128i*>(columns + i));
        const uint32_t notBelow = uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(before, now), now)));
        falls |= uint64_t(~notBelow & 0xFFFFu) << (i - from);
    }
#endif
    for (; i < end; ++i)
        if (columns[i] < columns[i - 1])
            falls |= uint64_t(1) << (i - from);
    return falls;
}

// Whether starts ascend from 0 to count. Each line's columns are checked
// by the reader as it first reads them.
bool StartsHold(const uint32_t* starts, size_t slots, size_t count)
{
    if (starts[0] != 0 || starts[slots] != count)
        return false;
    uint32_t back = 0;
    for (size_t s = 0; s < slots; ++s)
        back |= uint32_t(starts[s + 1] < starts[s]);
    return back == 0;
}

}  // namespace

bool ColumnsAscend(const uint32_t* starts, size_t first, size_t last, const uint8_t* columns)
{
    // A column may fall only where a line starts: the first point of the
    // lines is one, so only those after it are compared.
    const size_t lo = starts[first], hi = starts[last];
    size_t s = first;
    for (size_t from = lo + 1; from < hi; from += 64) {
        uint64_t falls = Falls(columns, hi, from);
        for (; s < last && starts[s] < from + 64; ++s)
            if (starts[s] >= from)
                falls &= ~(uint64_t(1) << (starts[s] - from));
        if (falls != 0)
            return false;
    }
    return true;
}

CMappedLines::~CMappedLines()
{
    if (m_address != nullptr)
        (void)fs::Current().Unmap(m_address, m_length);
}

std::unique_ptr<const CMappedLines> CMappedLines::Open(const pathfs::FilePath& path, const struct stat& wheel,
                                                       size_t rowSize)
{
    fs::FileSystem& files = fs::Current();
    const int fd = pathfs::Open(path, O_RDONLY, 0);
    if (fd < 0)
        return nullptr;  // none made, or gone: nothing to say
    struct stat st {};
    const bool sized = files.FileStat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                       uint64_t(st.st_size) >= sizeof(SLineFileHeader) && uint64_t(st.st_size) < (uint64_t(1) << 32);
    void* address = sized ? files.Map(fd, size_t(st.st_size), PROT_READ) : MAP_FAILED;
    (void)files.Close(fd);  // the mapping stays
    if (address == MAP_FAILED) {
        if (sized)
            SDLogPPDebugF("CSearchClient - line file %s not mapped - Error %d", path.c_str(), errno);
        return nullptr;
    }
    std::unique_ptr<CMappedLines> lines(new CMappedLines);
    lines->m_address = address;
    lines->m_length = size_t(st.st_size);
    SLineFileHeader h;
    std::memcpy(&h, address, sizeof h);
    if (std::memcmp(h.magic, kMagic, sizeof kMagic) != 0 || h.version != kVersion || h.headerSize != sizeof h) {
        SDLogPPDebugF("CSearchClient - line file %s is of another kind", path.c_str());
        return nullptr;
    }
    // Made from another wheel file: the one there now was written since.
    if (h.wheelSize != uint64_t(wheel.st_size) || h.wheelModifiedNs != ModifiedNs(wheel) ||
        h.wheelInode != uint64_t(wheel.st_ino) || h.wheelDevice != uint64_t(wheel.st_dev))
        return nullptr;
    const uint64_t pages = h.linesPerPage == 0 ? 0 : h.slotCount / h.linesPerPage;
    const bool counted = rowSize != 0 && h.count != 0 && uint64_t(h.count) * rowSize == h.wheelSize &&
                         h.linesPerPage >= 1 && h.linesPerPage <= 256 && h.slotCount != 0 &&
                         uint64_t(h.slotCount) % h.linesPerPage == 0 && h.firstPage <= 0xFFFFu &&
                         uint64_t(h.firstPage) + pages <= 0x10000u &&
                         uint64_t(h.slotCount) <= 2 * uint64_t(h.count) + kSpareSlots &&
                         lines->m_length == sizeof h + (uint64_t(h.slotCount) + 1) * sizeof(uint32_t) + h.count;
    if (!counted) {
        SDLogPPDebugF("CSearchClient - line file %s does not hold together", path.c_str());
        return nullptr;
    }
    const auto* bytes = static_cast<const uint8_t*>(address);
    lines->m_starts = reinterpret_cast<const uint32_t*>(bytes + sizeof h);
    lines->m_slots = h.slotCount;
    lines->m_columns = bytes + sizeof h + (size_t(h.slotCount) + 1) * sizeof(uint32_t);
    lines->m_count = h.count;
    lines->m_firstPage = h.firstPage;
    lines->m_linesPerPage = h.linesPerPage;
    if (!StartsHold(lines->m_starts, lines->m_slots, lines->m_count)) {
        SDLogPPDebugF("CSearchClient - line file %s is out of order", path.c_str());
        return nullptr;
    }
    return lines;
}

}  // namespace wheellines
