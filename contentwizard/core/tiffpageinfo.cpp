#include "contentwizard/core/tiffpageinfo.h"

#include "util/nativepath.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

namespace {

constexpr uint16_t kTagBitsPerSample = 258;
constexpr uint16_t kTagCompression = 259;
constexpr uint16_t kTagPhotometric = 262;
constexpr uint16_t kTagXResolution = 282;
constexpr uint16_t kTagYResolution = 283;
constexpr uint16_t kTagResolutionUnit = 296;
constexpr int32_t kCompressionPackBits = 32773;
constexpr uint32_t kEntrySize = 12;

// The file read through a small window: a directory, its entries and the
// values they point at usually lie close together, so most reads cost no
// call at all.
class TiffFile {
public:
    explicit TiffFile(int fd) : m_fd(fd) {}

    // count bytes at offset into out; false when fewer are there.
    bool ReadAt(uint64_t offset, void* out, size_t count)
    {
        auto* dest = static_cast<uint8_t*>(out);
        while (count > 0) {
            if (offset < m_windowStart || offset >= m_windowStart + m_windowLength) {
                if (!Fill(offset))
                    return false;
            }
            const size_t inWindow = size_t(m_windowStart + m_windowLength - offset);
            const size_t n = count < inWindow ? count : inWindow;
            std::memcpy(dest, m_window + (offset - m_windowStart), n);
            dest += n;
            offset += n;
            count -= n;
        }
        return true;
    }

private:
    bool Fill(uint64_t offset)
    {
        m_windowStart = offset;
        m_windowLength = 0;
        for (;;) {
            const ssize_t got = ::pread(m_fd, m_window, sizeof m_window, off_t(offset));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return false;
            m_windowLength = size_t(got);
            return true;
        }
    }

    int m_fd;
    uint8_t m_window[8192];
    uint64_t m_windowStart = 0;
    size_t m_windowLength = 0;
};

struct ByteOrder {
    bool big = false;
    uint16_t U16(const uint8_t* p) const { return big ? uint16_t(p[0] << 8 | p[1]) : uint16_t(p[1] << 8 | p[0]); }
    uint32_t U32(const uint8_t* p) const
    {
        return big ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]
                   : uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
};

// The values one directory gives; what it lacks stays as it was.
struct PageValues {
    float x = 0;
    float y = 0;
    int32_t unit = 0;  // 0: no unit tag
};

// The first RATIONAL at the entry's offset: 8 bytes, whatever the count
// says, so a count from the file never sizes a read.
void ReadRational(TiffFile& file, const ByteOrder& order, const uint8_t* entry, float& value)
{
    uint8_t r[8];
    if (!file.ReadAt(order.U32(entry + 8), r, sizeof r))
        return;
    const uint32_t numerator = order.U32(r);
    const uint32_t denominator = order.U32(r + 4);
    value = denominator == 0 ? 0.0f : float(double(numerator) / double(denominator));
}

// Reads the directory at offset; result the offset of the next one, 0 when
// the chain ends.
uint32_t ReadDirectory(TiffFile& file, const ByteOrder& order, uint32_t offset, PageValues& page,
                       CTiffPageInfo& info)
{
    uint8_t countBytes[2];
    if (!file.ReadAt(offset, countBytes, sizeof countBytes))
        return 0;
    const uint32_t count = order.U16(countBytes);
    // Entries and the next offset in one read; a short file gives its whole
    // entries and no next directory.
    std::vector<uint8_t> entries;
    entries.resize(size_t(count) * kEntrySize + 4);
    uint32_t whole = count;
    uint32_t next = 0;
    if (file.ReadAt(uint64_t(offset) + 2, entries.data(), entries.size())) {
        next = order.U32(entries.data() + size_t(count) * kEntrySize);
    } else {
        // Find how many entries are there, halving the span.
        uint32_t lo = 0, hi = count;
        while (lo < hi) {
            const uint32_t mid = lo + (hi - lo + 1) / 2;
            if (file.ReadAt(uint64_t(offset) + 2, entries.data(), size_t(mid) * kEntrySize))
                lo = mid;
            else
                hi = mid - 1;
        }
        whole = lo;
    }
    for (uint32_t i = 0; i < whole; ++i) {
        const uint8_t* e = entries.data() + size_t(i) * kEntrySize;
        switch (order.U16(e)) {
        case kTagBitsPerSample: info.m_bitsPerSample = order.U16(e + 8); break;
        case kTagCompression: info.m_compression = order.U16(e + 8); break;
        case kTagPhotometric: info.m_photometric = order.U16(e + 8); break;
        case kTagResolutionUnit: page.unit = order.U16(e + 8); break;
        case kTagXResolution: ReadRational(file, order, e, page.x); break;
        case kTagYResolution: ReadRational(file, order, e, page.y); break;
        default: break;
        }
    }
    return next;
}

}  // namespace

void CTiffPageInfo::Read(const char* path, bool firstPageOnly)
{
    m_resolutions.clear();
    m_packBitsWhiteIsZero.clear();
    m_oneBit.clear();
    m_pageCount = 0;
    // A file's pages never take another file's values.
    m_photometric = -1;
    m_compression = 1;
    m_bitsPerSample = 1;
    m_morePages = false;
    m_notTiff = false;
    if (path == nullptr)
        return;

    std::string text(path);
    // X:\\dir is X:\dir.
    if (text.size() >= 4 && text[1] == ':' && text[2] == '\\' && text[3] == '\\')
        text.erase(2, 1);
    const NativePath native{StoredPath(text)};
    const int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return;
    }
    TiffFile file(fd);
    uint8_t header[8];
    if (!file.ReadAt(0, header, sizeof header)) {
        ::close(fd);
        return;
    }
    const bool little = header[0] == 'I' && header[1] == 'I';
    if (!little && !(header[0] == 'M' && header[1] == 'M')) {
        m_notTiff = true;
        ::close(fd);
        return;
    }
    ByteOrder order;
    order.big = !little;

    // Each directory needs an offset of its own, so a chain that loops ends
    // at the first offset seen again.
    std::unordered_set<uint32_t> seen;
    uint32_t offset = order.U32(header + 4);
    while (offset != 0 && seen.insert(offset).second) {
        PageValues page;
        const uint32_t next = ReadDirectory(file, order, offset, page, *this);
        float x = page.x;
        float y = page.y;
        if (page.unit == 3) {
            x *= 2.54f;
            y *= 2.54f;
        } else if (page.unit == 1) {
            x = 96.0f;
        }
        if (page.unit != 1 && x <= 1.0f)
            x = 96.0f;
        m_resolutions.emplace_back(x, y);
        const bool oneBit = m_bitsPerSample == 1;
        m_oneBit.push_back(oneBit);
        m_packBitsWhiteIsZero.push_back(oneBit && m_photometric == 0 && m_compression == kCompressionPackBits);
        ++m_pageCount;
        if (firstPageOnly) {
            m_morePages = next != 0;
            break;
        }
        offset = next;
    }
    ::close(fd);
}
