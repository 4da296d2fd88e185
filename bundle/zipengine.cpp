// The zip archive writer and reader that every package format rests on.
#include "bundle/zipengine.h"

#include "foundation/lbyteorder.h"
#include "util/nativepath.h"
#include "util/xfile.h"
#include "util/textutil.h"

#include <zlib.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <numeric>

namespace {

// The writer's chunks; reading goes through the archive source's window.
constexpr uint32_t kBufferSize = 4096;
constexpr uint32_t kLocalSignature = 0x04034B50u;
constexpr uint32_t kCentralSignature = 0x02014B50u;
constexpr uint32_t kEndSignature = 0x06054B50u;
constexpr uint32_t kLocalHeaderSize = 30;
constexpr uint32_t kCentralHeaderSize = 46;
constexpr uint32_t kEndRecordSize = 22;
constexpr int64_t kMax32 = 0xFFFFFFFFll;
constexpr uint16_t kZipUtf8NameFlag = 0x0800;
// Deflate cannot expand data by more than about 1032 to 1; a record that
// claims more is damaged, and its size must not drive an allocation.
constexpr uint64_t kMaxDeflateRatio = 1040;

std::vector<uint8_t> LocalHeader(const ZipEntryRecord& r)
{
    std::vector<uint8_t> h;
    h.reserve(kLocalHeaderSize + r.nameLength);
    QVFC::AppendLE32(h, kLocalSignature);
    QVFC::AppendLE16(h, r.versionNeeded);
    QVFC::AppendLE16(h, r.localFlags);
    QVFC::AppendLE16(h, r.method);
    QVFC::AppendLE32(h, r.dosTimeDate);
    QVFC::AppendLE32(h, r.crc32);
    QVFC::AppendLE32(h, r.compressedSize);
    QVFC::AppendLE32(h, r.uncompressedSize);
    QVFC::AppendLE16(h, r.nameLength);
    QVFC::AppendLE16(h, r.localExtraLength);
    h.insert(h.end(), r.name.begin(), r.name.end());
    return h;
}

void AppendCentralRecord(std::vector<uint8_t>& h, const ZipEntryRecord& r)
{
    QVFC::AppendLE32(h, kCentralSignature);
    QVFC::AppendLE16(h, r.versionMadeBy);
    QVFC::AppendLE16(h, r.versionNeeded);
    QVFC::AppendLE16(h, r.centralFlags);
    QVFC::AppendLE16(h, r.method);
    QVFC::AppendLE32(h, r.dosTimeDate);
    QVFC::AppendLE32(h, r.crc32);
    QVFC::AppendLE32(h, r.compressedSize);
    QVFC::AppendLE32(h, r.uncompressedSize);
    QVFC::AppendLE16(h, r.nameLength);
    QVFC::AppendLE16(h, r.centralExtraLength);
    QVFC::AppendLE16(h, r.commentLength);
    QVFC::AppendLE16(h, r.diskNumberStart);
    QVFC::AppendLE16(h, r.internalAttributes);
    QVFC::AppendLE32(h, r.externalAttributes);
    QVFC::AppendLE32(h, r.localHeaderOffset);
    h.insert(h.end(), r.name.begin(), r.name.end());
}

// Where each member's local header and data must end (see ZipArchive):
// members ordered by where their local headers lie, each bounded by the
// next one's header and by the directory. A local header that several
// records share bounds them at its own start, which no member fits in.
std::vector<uint32_t> MemberEnds(const std::vector<ZipEntryRecord>& entries, uint32_t directoryAt)
{
    std::vector<uint32_t> order(entries.size());
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        return entries[a].localHeaderOffset < entries[b].localHeaderOffset;
    });
    std::vector<uint32_t> ends(entries.size());
    for (size_t k = 0; k < order.size();) {
        const uint32_t start = entries[order[k]].localHeaderOffset;
        size_t next = k + 1;
        while (next < order.size() && entries[order[next]].localHeaderOffset == start) {
            ++next;
        }
        uint32_t end = next < order.size() ? entries[order[next]].localHeaderOffset : directoryAt;
        if (next - k > 1) {
            end = start;
        }
        end = std::min(end, directoryAt);
        for (size_t j = k; j < next; ++j) {
            ends[order[j]] = end;
        }
        k = next;
    }
    return ends;
}

}  // namespace

// The archive file read (an XFile the handle owns or a borrowed stream)
// through one read-ahead window, so that headers, small members and the
// compressed data come from a few large reads and the inflater takes its
// input in place. Positions are the archive's; the file's own position moves
// only when a system read needs it elsewhere.
class ZipArchiveSource {
public:
    virtual ~ZipArchiveSource() = default;

    // The file's length (asked once); -1 when it cannot be told.
    int64_t Length()
    {
        if (m_length < 0) {
            m_length = RawLength();
        }
        return m_length;
    }
    // Where the next read starts; reads past the end find nothing.
    void SeekTo(int64_t position) { m_position = position; }
    // A member is being opened: a stream the caller shares may have been
    // moved since, so the next system read seeks first.
    void MemberOpened()
    {
        if (SharedWithCaller()) {
            m_filePosition = -1;
        }
    }

    // Up to count bytes from the position, in place in the window (valid
    // until the next read), and moves past them. got 0 at the end of the
    // file; null on a read error.
    uint8_t* Next(uint32_t count, uint32_t* got)
    {
        *got = 0;
        if (!InWindow() && !Fill(kReadWindowSize)) {
            return nullptr;
        }
        uint8_t* at = m_window.get() + (m_position - m_windowAt);
        *got = std::min(count, Available());
        m_position += *got;
        return at;
    }

    // Bytes placed in buffer (at most count), 0 at the end of the file, -1
    // on a read error. What the window holds is copied; a long rest goes
    // straight into buffer, a short one through a refilled window of at
    // most fillAtMost bytes.
    int64_t Read(void* buffer, uint32_t count, uint32_t fillAtMost = kReadWindowSize)
    {
        auto* out = static_cast<uint8_t*>(buffer);
        uint32_t done = 0;
        if (InWindow()) {
            done = std::min(count, Available());
            std::memcpy(out, m_window.get() + (m_position - m_windowAt), done);
            m_position += done;
        }
        if (done == count) {
            return done;
        }
        const uint32_t rest = count - done;
        if (rest >= kDirectReadSize) {
            const int64_t got = ReadFile(out + done, std::min(rest, kLargestRead));
            return got < 0 ? (done > 0 ? int64_t(done) : -1) : int64_t(done) + got;
        }
        if (!Fill(std::max(rest, fillAtMost))) {
            return done > 0 ? int64_t(done) : -1;
        }
        const uint32_t more = std::min(rest, Available());
        std::memcpy(out + done, m_window.get(), more);
        m_position += more;
        return int64_t(done) + more;
    }

    // Reads exactly count bytes.
    bool ReadAll(void* buffer, uint32_t count, uint32_t fillAtMost = kReadWindowSize)
    {
        auto* p = static_cast<uint8_t*>(buffer);
        while (count > 0) {
            const int64_t got = Read(p, count, fillAtMost);
            if (got <= 0) {
                return false;
            }
            p += got;
            count -= static_cast<uint32_t>(got);
        }
        return true;
    }

    // Fills the window with the file's last bytes, where the end record
    // and usually the directory lie (and the whole of a small archive).
    bool LoadTail()
    {
        const int64_t length = Length();
        if (length < 0) {
            return false;
        }
        m_position = std::max<int64_t>(0, length - kReadWindowSize);
        return Fill(kReadWindowSize);
    }

    // The window: large enough that most compressed members come whole
    // (inflated in one step), small enough to stay in the cache.
    static constexpr uint32_t kReadWindowSize = 256 * 1024;
    // A rest of a read at least this long skips the window (no copy).
    static constexpr uint32_t kDirectReadSize = 64 * 1024;
    // The most one system read is asked for.
    static constexpr uint32_t kLargestRead = 64u << 20;

protected:
    // Bytes read at the file's position (0 at the end) or -1.
    virtual int64_t RawRead(void* buffer, uint32_t count) = 0;
    virtual bool RawSeek(int64_t position) = 0;
    virtual int64_t RawLength() = 0;
    virtual bool SharedWithCaller() const { return false; }

private:
    bool InWindow() const { return m_position >= m_windowAt && m_position < m_windowAt + m_windowFill; }
    uint32_t Available() const { return static_cast<uint32_t>(m_windowAt + m_windowFill - m_position); }

    // Reads at the position into buffer and moves past what came.
    int64_t ReadFile(void* buffer, uint32_t count)
    {
        if (m_position < 0 || (m_filePosition != m_position && !RawSeek(m_position))) {
            m_filePosition = -1;
            return -1;
        }
        m_filePosition = m_position;
        const int64_t got = RawRead(buffer, count);
        if (got < 0) {
            m_filePosition = -1;
            return -1;
        }
        m_filePosition += got;
        m_position += got;
        return got;
    }

    // The window holds up to `most` bytes from the position afterwards
    // (fewer at the end of the file); the position stays.
    bool Fill(uint32_t most)
    {
        if (!m_window) {
            // No bigger than the file: small archives are opened often.
            const int64_t length = Length();
            m_windowSize = static_cast<uint32_t>(
                std::clamp<int64_t>(length, int64_t(kLocalHeaderSize), int64_t(kReadWindowSize)));
            m_window.reset(new uint8_t[m_windowSize]);
        }
        const int64_t at = m_position;
        m_windowFill = 0;
        const int64_t got = ReadFile(m_window.get(), std::min(most, m_windowSize));
        m_position = at;
        m_windowAt = at;
        if (got < 0) {
            return false;
        }
        m_windowFill = static_cast<uint32_t>(got);
        return true;
    }

    std::unique_ptr<uint8_t[]> m_window;
    uint32_t m_windowSize = 0;
    int64_t m_windowAt = 0;  // the file offset of the window's first byte
    uint32_t m_windowFill = 0;
    int64_t m_position = 0;
    int64_t m_filePosition = -1;  // where the file is; -1 unknown
    int64_t m_length = -1;
};

namespace {

class OwnedFileSource : public ZipArchiveSource {
public:
    bool Open(const char* path) { return m_file.Open(path, kXFileModeRead); }

protected:
    int64_t RawRead(void* buffer, uint32_t count) override { return m_file.Read(buffer, count); }
    bool RawSeek(int64_t position) override { return m_file.Seek(position, 0) == position; }
    int64_t RawLength() override { return m_file.GetLength(); }

private:
    XFile m_file;
};

class BorrowedStreamSource : public ZipArchiveSource {
public:
    explicit BorrowedStreamSource(FILE* stream) : m_stream(stream) {}

protected:
    int64_t RawRead(void* buffer, uint32_t count) override
    {
        const size_t got = std::fread(buffer, 1, count, m_stream);
        if (got == 0 && std::ferror(m_stream)) {
            return -1;
        }
        return static_cast<int64_t>(got);
    }
    bool RawSeek(int64_t position) override
    {
        return fseeko(m_stream, static_cast<off_t>(position), SEEK_SET) == 0;
    }
    int64_t RawLength() override
    {
        const off_t here = ftello(m_stream);
        if (here < 0 || fseeko(m_stream, 0, SEEK_END) != 0) {
            return -1;
        }
        const off_t end = ftello(m_stream);
        fseeko(m_stream, here, SEEK_SET);
        return end;
    }
    bool SharedWithCaller() const override { return true; }

private:
    FILE* m_stream;
};

}  // namespace

ZipArchive::ZipArchive() = default;
ZipArchive::~ZipArchive() = default;

struct ZlibEngineEx::Stream {
    z_stream z{};  // writing
    // Reading: set up once and reset for each member, so that its state and
    // window are not allocated again for every member.
    z_stream inflater{};
    bool inflaterReady = false;
    ZipArchive* openArchive = nullptr;  // the archive whose member is open
};

ZlibEngineEx::ZlibEngineEx()
    : m_stream(std::make_unique<Stream>()), m_inBuffer(kBufferSize), m_outBuffer(kBufferSize)
{
}

ZlibEngineEx::~ZlibEngineEx()
{
    if (m_stream->inflaterReady) {
        inflateEnd(&m_stream->inflater);
    }
}

// ---- writing ------------------------------------------------------------------

int32_t ZlibEngineEx::CreateArchive(int32_t count, const char* const* sourcePaths, const char* const* memberNames,
                                    const char* archivePath, int32_t level, const uint8_t* storedFlags)
{
    m_lastResult = kZipOk;
    if (count < 1 || sourcePaths == nullptr || memberNames == nullptr || archivePath == nullptr) {
        m_lastResult = kZipNoSource;
        return m_lastResult;
    }
    // The end record counts members in 16 bits.
    if (count > 0xFFFF) {
        m_lastResult = kZipTooLarge;
        return m_lastResult;
    }
    std::vector<ZipEntryRecord> records(static_cast<size_t>(count));

    // The archive appears, or replaces an old one, only when whole.
    XFile out;
    if (!out.Open(archivePath, kXFileModeWrite)) {
        m_lastResult = kZipCannotCreate;
        return m_lastResult;
    }

    auto write = [&](const void* data, size_t size) {
        if (size == 0) {
            return true;
        }
        if (!out.Write(data, static_cast<uint32_t>(size))) {
            m_lastResult = kZipWriteFailed;
            return false;
        }
        return true;
    };
    auto position = [&]() { return out.GetPosition(); };

    bool ok = true;
    for (int32_t i = 0; ok && i < count; ++i) {
        ZipEntryRecord& r = records[static_cast<size_t>(i)];
        m_crc = 0;
        XFile in;
        if (sourcePaths[i] == nullptr || memberNames[i] == nullptr || !in.Open(sourcePaths[i], kXFileModeRead)) {
            m_lastResult = kZipNoSource;
            ok = false;
            break;
        }
        const int64_t length = in.GetLength();
        const size_t nameLength = std::strlen(memberNames[i]);
        const int64_t headerAt = position();
        if (length < 0 || headerAt < 0) {
            m_lastResult = length < 0 ? kZipNoSource : kZipWriteFailed;
            ok = false;
            break;
        }
        if (length > kMax32 || nameLength > 0xFFFF || headerAt > kMax32) {
            m_lastResult = kZipTooLarge;
            ok = false;
            break;
        }
        m_byteCount = static_cast<uint32_t>(length);
        r.versionNeeded = kZipVersionNeeded;
        r.dosTimeDate = kZipFixedStamp;
        r.crc32 = 0;
        r.compressedSize = m_byteCount;
        r.uncompressedSize = m_byteCount;
        r.method = 8;
        r.localFlags = r.centralFlags = m_utf8Names ? kZipUtf8NameFlag : 0;
        r.nameLength = static_cast<uint32_t>(nameLength);
        r.name.assign(memberNames[i], nameLength);
        r.versionMadeBy = kZipVersionMadeBy;
        r.internalAttributes = 1;
        r.externalAttributes = kZipExternalAttributes;
        r.localHeaderOffset = static_cast<uint32_t>(headerAt);
        const std::vector<uint8_t> provisional = LocalHeader(r);
        if (!write(provisional.data(), provisional.size())) {
            ok = false;
            break;
        }
        const int64_t dataStart = position();
        uint64_t readTotal = 0;

        // Reads the next chunk of the source into the input buffer; -1 on a
        // read error (which must not pass for the end of the file).
        auto readChunk = [&]() -> int32_t {
            const int32_t got = in.Read(m_inBuffer.data(), kBufferSize);
            if (got < 0) {
                m_lastResult = kZipNoSource;
                return -1;
            }
            m_crc = static_cast<uint32_t>(crc32(m_crc, m_inBuffer.data(), static_cast<uInt>(got)));
            readTotal += static_cast<uint64_t>(got);
            return got;
        };

        if (storedFlags != nullptr && storedFlags[i] != 0) {
            r.method = 0;
            for (;;) {
                const int32_t got = readChunk();
                if (got < 0 || !write(m_inBuffer.data(), static_cast<size_t>(got))) {
                    ok = false;
                    break;
                }
                if (got == 0) {
                    break;
                }
            }
        } else {
            z_stream& z = m_stream->z;
            z = z_stream{};
            int rc = deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
            if (rc != Z_OK) {
                m_lastResult = rc;
                ok = false;
                break;
            }
            int flush = Z_NO_FLUSH;
            do {
                const int32_t got = readChunk();
                if (got < 0) {
                    ok = false;
                    break;
                }
                z.next_in = m_inBuffer.data();
                z.avail_in = static_cast<uInt>(got);
                flush = got == 0 ? Z_FINISH : Z_NO_FLUSH;
                do {
                    z.next_out = m_outBuffer.data();
                    z.avail_out = kBufferSize;
                    rc = deflate(&z, flush);
                    if (rc == Z_STREAM_ERROR) {
                        m_lastResult = rc;
                        ok = false;
                        break;
                    }
                    if (!write(m_outBuffer.data(), kBufferSize - z.avail_out)) {
                        ok = false;
                        break;
                    }
                } while (z.avail_out == 0);
            } while (ok && flush != Z_FINISH);
            if (ok && rc != Z_STREAM_END) {
                m_lastResult = rc == Z_OK ? Z_BUF_ERROR : rc;
                ok = false;
            }
            deflateEnd(&z);
        }
        if (!ok) {
            break;
        }
        const int64_t dataEnd = position();
        if (dataEnd < 0) {
            m_lastResult = kZipWriteFailed;
            ok = false;
            break;
        }
        // The sizes are what was read and written, not what the source
        // claimed before: a file that changed meanwhile stays consistent.
        if (readTotal > static_cast<uint64_t>(kMax32) || dataEnd - dataStart > kMax32 || dataEnd > kMax32) {
            m_lastResult = kZipTooLarge;
            ok = false;
            break;
        }
        r.uncompressedSize = static_cast<uint32_t>(readTotal);
        r.compressedSize = static_cast<uint32_t>(dataEnd - dataStart);
        r.crc32 = m_crc;
        (void)in.Close();  // read only
    }

    if (ok) {
        const int64_t directoryAt = position();
        std::vector<uint8_t> directory;
        for (const ZipEntryRecord& r : records) {
            AppendCentralRecord(directory, r);
        }
        if (directoryAt < 0 || directoryAt > kMax32 || directoryAt + int64_t(directory.size()) > kMax32) {
            m_lastResult = directoryAt < 0 ? kZipWriteFailed : kZipTooLarge;
            ok = false;
        } else {
            std::vector<uint8_t> end;
            QVFC::AppendLE32(end, kEndSignature);
            QVFC::AppendLE16(end, 0);
            QVFC::AppendLE16(end, 0);
            QVFC::AppendLE16(end, static_cast<uint32_t>(count));
            QVFC::AppendLE16(end, static_cast<uint32_t>(count));
            QVFC::AppendLE32(end, static_cast<uint32_t>(directory.size()));
            QVFC::AppendLE32(end, static_cast<uint32_t>(directoryAt));
            QVFC::AppendLE16(end, 0);
            ok = write(directory.data(), directory.size()) && write(end.data(), end.size());
        }
    }
    // The final sizes and CRCs go into the local headers in place.
    for (size_t i = 0; ok && i < records.size(); ++i) {
        const std::vector<uint8_t> header = LocalHeader(records[i]);
        if (out.Seek(records[i].localHeaderOffset, 0) != int64_t(records[i].localHeaderOffset)) {
            m_lastResult = kZipWriteFailed;
            ok = false;
            break;
        }
        ok = write(header.data(), header.size());
    }

    if (ok) {
        if (!out.Close()) {
            m_lastResult = kZipWriteFailed;
            ok = false;
        }
    } else {
        out.Abandon();
    }
    return m_lastResult;
}

// ---- reading the directory ----------------------------------------------------

ZipArchive* ZlibEngineEx::OpenArchive(const char* path, const char* mode)
{
    m_lastResult = kZipOk;
    if (path == nullptr || mode == nullptr || std::strcmp(mode, "r") != 0) {
        return nullptr;
    }
    auto file = std::make_unique<OwnedFileSource>();
    if (!file->Open(path)) {
        return nullptr;
    }
    m_borrowedStream = false;
    return ReadDirectory(std::move(file));
}

ZipArchive* ZlibEngineEx::OpenArchiveStream(FILE* stream)
{
    m_lastResult = kZipOk;
    if (stream == nullptr) {
        return nullptr;
    }
    m_borrowedStream = true;
    return ReadDirectory(std::make_unique<BorrowedStreamSource>(stream));
}

ZipArchive* ZlibEngineEx::ReadDirectory(std::unique_ptr<ZipArchiveSource> file)
{
    const int64_t length = file->Length();
    if (length < kEndRecordSize || length > kMax32 + kEndRecordSize) {
        return nullptr;
    }
    uint8_t end[kEndRecordSize];
    if (!file->LoadTail()) {
        return nullptr;
    }
    file->SeekTo(length - kEndRecordSize);
    if (!file->ReadAll(end, kEndRecordSize) || QVFC::LoadLE32(end) != kEndSignature) {
        return nullptr;
    }
    const uint32_t count = QVFC::LoadLE16(end + 10);
    const uint32_t directoryAt = QVFC::LoadLE32(end + 16);
    const int64_t directoryEnd = length - kEndRecordSize;
    // The directory lies between its offset and the end record, and each
    // record needs at least its fixed part.
    if (directoryAt > directoryEnd || uint64_t(count) * kCentralHeaderSize > uint64_t(directoryEnd - directoryAt)) {
        return nullptr;
    }
    const uint64_t most = uint64_t(count) * (kCentralHeaderSize + 3 * kZipMaxFieldLength);
    const uint32_t span = static_cast<uint32_t>(std::min<uint64_t>(uint64_t(directoryEnd - directoryAt), most));
    std::vector<uint8_t> bytes(span);
    file->SeekTo(directoryAt);
    if (!file->ReadAll(bytes.data(), span)) {
        return nullptr;
    }

    auto archive = std::make_unique<ZipArchive>();
    archive->entries.resize(count);
    size_t at = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (span - at < kCentralHeaderSize) {
            return nullptr;
        }
        const uint8_t* p = bytes.data() + at;
        if (QVFC::LoadLE32(p) != kCentralSignature) {
            return nullptr;
        }
        ZipEntryRecord& r = archive->entries[i];
        r.versionMadeBy = QVFC::LoadLE16(p + 4);
        r.versionNeeded = QVFC::LoadLE16(p + 6);
        r.centralFlags = QVFC::LoadLE16(p + 8);
        r.method = QVFC::LoadLE16(p + 10);
        r.dosTimeDate = QVFC::LoadLE32(p + 12);
        r.crc32 = QVFC::LoadLE32(p + 16);
        r.compressedSize = QVFC::LoadLE32(p + 20);
        r.uncompressedSize = QVFC::LoadLE32(p + 24);
        r.nameLength = QVFC::LoadLE16(p + 28);
        r.centralExtraLength = QVFC::LoadLE16(p + 30);
        r.commentLength = QVFC::LoadLE16(p + 32);
        r.diskNumberStart = QVFC::LoadLE16(p + 34);
        r.internalAttributes = QVFC::LoadLE16(p + 36);
        r.externalAttributes = QVFC::LoadLE32(p + 38);
        r.localHeaderOffset = QVFC::LoadLE32(p + 42);
        if (r.nameLength > kZipMaxFieldLength || r.centralExtraLength > kZipMaxFieldLength ||
            r.commentLength > kZipMaxFieldLength) {
            return nullptr;
        }
        const size_t recordSize = kCentralHeaderSize + r.nameLength + r.centralExtraLength + r.commentLength;
        if (span - at < recordSize) {
            return nullptr;
        }
        const char* q = reinterpret_cast<const char*>(p + kCentralHeaderSize);
        r.name.assign(q, r.nameLength);
        // A zero inside a name would make the name callers see (a C string)
        // differ from the stored one.
        if (r.name.find('\0') != std::string::npos) {
            return nullptr;
        }
        r.centralExtra.assign(p + kCentralHeaderSize + r.nameLength,
                              p + kCentralHeaderSize + r.nameLength + r.centralExtraLength);
        r.comment.assign(q + r.nameLength + r.centralExtraLength, r.commentLength);
        at += recordSize;
    }
    archive->entryCount = count;
    archive->fileLength = length;
    archive->directoryOffset = directoryAt;
    archive->memberEnds = MemberEnds(archive->entries, directoryAt);
    archive->file = std::move(file);
    return archive.release();
}

int32_t ZlibEngineEx::GetEntryCount(const ZipArchive* archive) const
{
    return archive == nullptr ? 0 : static_cast<int32_t>(archive->entryCount);
}

int32_t ZlibEngineEx::FindEntry(const ZipArchive* archive, const char* name) const
{
    if (archive == nullptr || name == nullptr) {
        return -1;
    }
    // A few members are looked through; more get an index, made once.
    constexpr uint32_t kIndexFrom = 64;
    if (archive->entryCount < kIndexFrom) {
        for (uint32_t i = 0; i < archive->entryCount; ++i) {
            if (AsciiEqualNoCase(archive->entries[i].name, name)) {
                return static_cast<int32_t>(i);
            }
        }
        return -1;
    }
    if (archive->nameIndex.empty()) {
        archive->nameIndex.reserve(archive->entryCount);
        for (uint32_t i = 0; i < archive->entryCount; ++i) {
            archive->nameIndex.emplace(QVFC::ToAsciiUpper(archive->entries[i].name), static_cast<int32_t>(i));
        }
    }
    const auto found = archive->nameIndex.find(QVFC::ToAsciiUpper(name));
    return found == archive->nameIndex.end() ? -1 : found->second;
}

const char* ZlibEngineEx::GetEntryName(const ZipArchive* archive, int32_t index) const
{
    if (archive == nullptr || index < 0 || uint32_t(index) >= archive->entryCount) {
        return nullptr;
    }
    return archive->entries[size_t(index)].name.c_str();
}

uint32_t ZlibEngineEx::GetEntrySize(const ZipArchive* archive, int32_t index) const
{
    if (archive == nullptr || index < 0 || uint32_t(index) >= archive->entryCount) {
        return 0;
    }
    return archive->entries[size_t(index)].uncompressedSize;
}

// ---- reading a member -----------------------------------------------------------

ZipArchive* ZlibEngineEx::OpenEntry(ZipArchive* archive, int32_t index)
{
    m_lastResult = kZipOk;
    if (archive == nullptr || index < 0 || uint32_t(index) >= archive->entryCount || archive->openCount != 0 ||
        m_stream->openArchive != nullptr) {
        return nullptr;
    }
    const ZipEntryRecord& r = archive->entries[size_t(index)];
    // Only what this reader can inflate and check, lying before the directory.
    const bool stored = r.method == 0;
    if ((!stored && r.method != 8) || (stored && r.compressedSize != r.uncompressedSize) ||
        (!stored && uint64_t(r.uncompressedSize) > uint64_t(r.compressedSize) * kMaxDeflateRatio + 1024) ||
        uint64_t(r.localHeaderOffset) + kLocalHeaderSize > archive->memberEnds[size_t(index)]) {
        m_lastResult = kZipBadData;
        return nullptr;
    }
    ZipArchiveSource& file = *archive->file;
    file.MemberOpened();
    // A large stored member goes from the file straight to the caller:
    // only its header (with the name and extra field the directory
    // announces) comes through the window then. Any other member is read
    // ahead with the members after it.
    const uint32_t headerFill = stored && r.compressedSize >= ZipArchiveSource::kDirectReadSize
                                    ? kLocalHeaderSize + r.nameLength + r.centralExtraLength
                                    : ZipArchiveSource::kReadWindowSize;
    uint8_t local[kLocalHeaderSize];
    file.SeekTo(r.localHeaderOffset);
    if (!file.ReadAll(local, kLocalHeaderSize, headerFill) || QVFC::LoadLE32(local) != kLocalSignature) {
        m_lastResult = kZipBadData;
        return nullptr;
    }
    // The data follows the local header's own name and extra field, which
    // other tools may make differ from the central record. It must end
    // before the next member begins: members that overlap would let a small
    // archive expand far beyond deflate's ratio, as unzip refuses them too.
    const uint64_t dataAt = uint64_t(r.localHeaderOffset) + kLocalHeaderSize + QVFC::LoadLE16(local + 26) + QVFC::LoadLE16(local + 28);
    if (dataAt + r.compressedSize > archive->memberEnds[size_t(index)]) {
        m_lastResult = kZipBadData;
        return nullptr;
    }
    file.SeekTo(int64_t(dataAt));
    archive->entries[size_t(index)].localExtraLength = QVFC::LoadLE16(local + 28);
    if (!stored) {
        z_stream& z = m_stream->inflater;
        int rc = Z_OK;
        if (m_stream->inflaterReady) {
            rc = inflateReset(&z);
        } else {
            z = z_stream{};
            rc = inflateInit2(&z, -15);
            m_stream->inflaterReady = rc == Z_OK;
        }
        if (rc != Z_OK) {
            m_lastResult = rc;
            return nullptr;
        }
        z.next_in = nullptr;
        z.avail_in = 0;
    }
    archive->inflating = !stored;
    archive->openCount = 1;
    archive->openIndex = index;
    archive->compressedLeft = r.compressedSize;
    archive->crc = 0;
    archive->produced = 0;
    archive->damaged = false;
    archive->verified = false;
    m_byteCount = r.uncompressedSize;
    m_stream->openArchive = archive;
    return archive;
}

void ZlibEngineEx::MarkDamaged(ZipArchive* archive, int32_t result)
{
    archive->damaged = true;
    archive->verified = true;
    m_lastResult = result;
}

void ZlibEngineEx::FinishMember(ZipArchive* archive)
{
    if (archive->verified) {
        return;
    }
    archive->verified = true;
    const ZipEntryRecord& r = archive->entries[size_t(archive->openIndex)];
    if (archive->produced != r.uncompressedSize || archive->crc != r.crc32) {
        MarkDamaged(archive, kZipBadData);
    }
}

uint32_t ZlibEngineEx::ReadEntry(void* buffer, uint32_t size, ZipArchive* archive)
{
    if (buffer == nullptr || size == 0 || archive == nullptr || archive->openCount == 0 ||
        m_stream->openArchive != archive || archive->verified) {
        return 0;
    }
    auto* out = static_cast<uint8_t*>(buffer);
    return archive->inflating ? ReadDeflated(out, size, archive) : ReadStored(out, size, archive);
}

uint32_t ZlibEngineEx::ReadStored(uint8_t* out, uint32_t size, ZipArchive* archive)
{
    const uint32_t want = std::min(size, m_byteCount);
    if (want == 0) {
        FinishMember(archive);
        return 0;
    }
    const int64_t got = archive->file->Read(out, want);
    if (got <= 0) {
        MarkDamaged(archive, kZipBadData);
        return 0;
    }
    const auto n = static_cast<uint32_t>(got);
    archive->crc = static_cast<uint32_t>(crc32(archive->crc, out, n));
    archive->produced += n;
    archive->compressedLeft -= n;
    m_byteCount -= n;
    if (m_byteCount == 0) {
        FinishMember(archive);
    }
    return n;
}

uint32_t ZlibEngineEx::ReadDeflated(uint8_t* out, uint32_t size, ZipArchive* archive)
{
    z_stream& z = m_stream->inflater;
    // Never more than the record declares: the rest is checked below.
    const uint32_t room = std::min(size, m_byteCount);
    uint8_t probe;
    // Once every declared byte has come, one byte of room shows whether the
    // stream really ends there.
    const bool probing = room == 0;
    z.next_out = probing ? &probe : out;
    z.avail_out = probing ? 1 : room;
    const uInt before = z.avail_out;
    int rc = Z_OK;
    while (z.avail_out == before) {
        if (z.avail_in == 0 && archive->compressedLeft > 0) {
            // Inflated in place from the window: the member's rest, or as
            // much of it as the window holds.
            uint32_t got = 0;
            uint8_t* in = archive->file->Next(archive->compressedLeft, &got);
            if (in == nullptr || got == 0) {
                MarkDamaged(archive, kZipBadData);
                return 0;
            }
            archive->compressedLeft -= got;
            z.next_in = in;
            z.avail_in = static_cast<uInt>(got);
        }
        // With all of the input here and room for all of the output, the
        // member inflates in one step and zlib keeps no window copy of it.
        const bool whole = !probing && archive->compressedLeft == 0 && room == m_byteCount;
        rc = inflate(&z, whole ? Z_FINISH : Z_NO_FLUSH);
        if (rc == Z_STREAM_END) {
            break;
        }
        if (rc == Z_BUF_ERROR && z.avail_out != before) {
            // Z_FINISH with output made but the stream not ended: what came
            // is returned, and the next call settles the rest as ever.
            break;
        }
        if (rc == Z_BUF_ERROR && z.avail_in == 0 && archive->compressedLeft == 0) {
            // The member's data ended inside the deflate stream.
            MarkDamaged(archive, kZipBadData);
            return 0;
        }
        if (rc != Z_OK && rc != Z_BUF_ERROR) {
            MarkDamaged(archive, rc == Z_NEED_DICT ? Z_DATA_ERROR : rc);
            return 0;
        }
    }
    const uint32_t n = before - z.avail_out;
    if (probing) {
        // More data than declared is as wrong as less.
        if (n != 0) {
            MarkDamaged(archive, kZipBadData);
        } else {
            FinishMember(archive);
        }
        return 0;
    }
    archive->crc = static_cast<uint32_t>(crc32(archive->crc, out, n));
    archive->produced += n;
    m_byteCount -= n;
    if (rc == Z_STREAM_END) {
        FinishMember(archive);
    } else if (m_byteCount == 0) {
        // The last declared byte: settle the check now, so that a caller
        // closing without one more read still learns of damage.
        ReadDeflated(out + n, 0, archive);
    }
    return n;
}

int32_t ZlibEngineEx::CloseEntry(ZipArchive* archive)
{
    if (archive == nullptr || archive->openCount == 0) {
        return kZipBadHandle;
    }
    // The inflater stays set up for the next member.
    archive->inflating = false;
    archive->openCount = 0;
    archive->openIndex = -1;
    if (m_stream->openArchive == archive) {
        m_stream->openArchive = nullptr;
    }
    return archive->damaged ? kZipBadData : kZipOk;
}

bool ZlibEngineEx::ReadEntryToBuffer(ZipArchive* archive, int32_t index, void** buffer, uint32_t* size)
{
    if (buffer == nullptr || size == nullptr) {
        return false;
    }
    *buffer = nullptr;
    if (OpenEntry(archive, index) == nullptr) {
        return false;
    }
    const uint32_t total = GetEntrySize(archive, index);
    *size = total;
    auto* block = total == 0 ? nullptr : static_cast<uint8_t*>(std::malloc(total));
    if (block == nullptr) {
        (void)CloseEntry(archive);  // out of memory already; the entry was only read
        return false;
    }
    uint32_t filled = 0;
    while (filled < total) {
        const uint32_t got = ReadEntry(block + filled, total - filled, archive);
        if (got == 0) {
            break;
        }
        filled += got;
    }
    if (filled == total) {
        FinishMember(archive);
    }
    if (CloseEntry(archive) != 0 || filled != total) {
        std::free(block);
        return false;
    }
    *buffer = block;
    return true;
}

int32_t ZlibEngineEx::CloseArchive(ZipArchive* archive)
{
    if (archive == nullptr || archive->openCount != 0) {
        return kZipBadHandle;
    }
    delete archive;
    return kZipOk;
}
