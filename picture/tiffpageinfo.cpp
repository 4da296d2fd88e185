// TIFF page information with plain file reads: the header, then the chain of
// image file directories. Every count and offset comes from the file, so
// each is checked against the file's length before anything is read or
// allocated, and a chain that comes back to a directory already read ends
// there.
#include "picture/imagelib.h"

#include "util/xfile.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

namespace {

uint16_t Load16(const uint8_t* p, bool big)
{
    return big ? uint16_t(p[0] << 8 | p[1]) : uint16_t(p[1] << 8 | p[0]);
}

uint32_t Load32(const uint8_t* p, bool big)
{
    return big ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]
               : uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

// Byte sizes of the TIFF field types 1 to 12; 0 for unknown types.
uint32_t TypeSize(uint16_t type)
{
    static const uint8_t sizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
    return type < sizeof sizes ? sizes[type] : 0;
}

constexpr uint16_t kTagBitsPerSample = 258;
constexpr uint16_t kTagCompression = 259;
constexpr uint16_t kTagPhotometric = 262;
constexpr uint16_t kTagXResolution = 282;
constexpr uint16_t kTagYResolution = 283;
constexpr uint16_t kTagResolutionUnit = 296;
constexpr uint16_t kTypeRational = 5;
constexpr uint32_t kEntrySize = 12;
constexpr int kCompressionPackBits = 32773;

bool ReadAt(XFile& file, int64_t offset, void* buffer, uint32_t count)
{
    return file.Seek(offset, 0) == offset && file.Read(buffer, count) == int32_t(count);
}

// The first RATIONAL of an entry as a float; false when it cannot be read.
bool ReadRational(XFile& file, int64_t fileLength, bool big, const uint8_t* entry, float& value)
{
    const uint16_t type = Load16(entry + 2, big);
    const uint32_t count = Load32(entry + 4, big);
    // Only the first value is used: read 8 bytes of it, never count x size.
    if (type != kTypeRational || count == 0 || TypeSize(type) == 0)
        return false;
    const uint32_t offset = Load32(entry + 8, big);
    if (int64_t(offset) + 8 > fileLength)
        return false;
    uint8_t r[8];
    if (!ReadAt(file, offset, r, sizeof r))
        return false;
    const uint32_t numerator = Load32(r, big);
    const uint32_t denominator = Load32(r + 4, big);
    value = denominator == 0 ? 0.0f : float(double(numerator) / double(denominator));
    return true;
}

}  // namespace

uint32_t ReadTiffDirectory(XFile& file, bool big, int /*page*/, uint32_t offset, float& xResolution,
                           float& yResolution, int& unit, int& bitsPerSample, int& photometric, int& compression)
{
    if (offset == 0)
        return 0;
    const int64_t fileLength = file.GetLength();
    if (fileLength < 0 || int64_t(offset) + 2 > fileLength)
        return 0;
    uint8_t countBytes[2];
    if (!ReadAt(file, offset, countBytes, sizeof countBytes))
        return 0;
    // No more entries than the file holds behind the count.
    const uint64_t room = uint64_t(fileLength) - offset - 2;
    const uint32_t count = uint32_t(std::min<uint64_t>(Load16(countBytes, big), room / kEntrySize));
    std::vector<uint8_t> entries(size_t(count) * kEntrySize);
    if (count > 0 && file.Read(entries.data(), uint32_t(entries.size())) != int32_t(entries.size()))
        return 0;
    uint32_t next = 0;
    uint8_t nextBytes[4];
    if (file.Read(nextBytes, sizeof nextBytes) == int32_t(sizeof nextBytes))
        next = Load32(nextBytes, big);

    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* e = entries.data() + size_t(i) * kEntrySize;
        const uint16_t tag = Load16(e, big);
        // A SHORT sits in the first two bytes of the value field.
        const int shortValue = Load16(e + 8, big);
        switch (tag) {
        case kTagBitsPerSample: bitsPerSample = shortValue; break;
        case kTagCompression: compression = shortValue; break;
        case kTagPhotometric: photometric = shortValue; break;
        case kTagResolutionUnit: unit = shortValue; break;
        case kTagXResolution: ReadRational(file, fileLength, big, e, xResolution); break;
        case kTagYResolution: ReadRational(file, fileLength, big, e, yResolution); break;
        default: break;
        }
    }
    return next;
}

void ReadTiffPageInfo(TiffPageInfo& info, const std::string& path, bool firstPageOnly)
{
    info = TiffPageInfo();
    XFile file;
    if (!file.Open(path, kXFileModeRead))
        return;
    uint8_t header[8];
    if (file.Read(header, sizeof header) != int32_t(sizeof header))
        return;
    const bool little = header[0] == 'I' && header[1] == 'I';
    const bool big = header[0] == 'M' && header[1] == 'M';
    if (!little && !big) {
        info.notTiff = true;
        return;
    }
    const int64_t fileLength = file.GetLength();
    uint32_t offset = Load32(header + 4, big);
    // A chain that loops, or points outside the file, ends the pages.
    std::unordered_set<uint32_t> seen;
    int unit = 2;
    while (offset != 0 && int64_t(offset) < fileLength && info.pageCount < kMaxTiffPages &&
           seen.insert(offset).second) {
        float x = 0, y = 0;
        unit = 2;  // a directory without the tag: inches, the TIFF default
        // A page's own BitsPerSample, 1 (the TIFF default) without the tag:
        // a bilevel page after a grey one often leaves it out.
        int bits = -1;
        const uint32_t next = ReadTiffDirectory(file, big, info.pageCount, offset, x, y, unit, bits,
                                                info.photometric, info.compression);
        if (bits != -1)
            info.bitsPerSample = bits;
        const bool bilevel = bits == -1 || bits == 1;
        if (unit == 3) {
            x *= 2.54f;
            y *= 2.54f;
        }
        if (unit == 1 || x <= 1.0f)
            x = 96.0f;
        info.resolutions.push_back(x);
        info.bilevel.push_back(bilevel);
        info.bilevelPackBits.push_back(bilevel && info.photometric == 0 && info.compression == kCompressionPackBits);
        ++info.pageCount;
        if (firstPageOnly) {
            info.morePages = next != 0;
            break;
        }
        offset = next;
    }
}
