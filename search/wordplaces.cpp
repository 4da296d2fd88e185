#include "search/wordplaces.h"

#include "base/sdlogger.h"
#include "platform/fs/fs.h"
#include "search/indexfolder.h"
#include "search/wheellines.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <unordered_map>

namespace wordplaces {

namespace fs = platform::fs;

SFileStamp StampOf(const struct stat& status)
{
    return {uint64_t(status.st_size), wheellines::ModifiedNs(status), uint64_t(status.st_ino),
            uint64_t(status.st_dev)};
}

std::string PlacesFileName(unsigned long block) { return std::to_string(block) + ".wpl"; }

void BoundsInLines(const uint32_t* starts, size_t slots, const uint8_t* columns, uint32_t firstPage,
                   uint32_t linesPerPage, uint32_t position, uint32_t& lower, uint32_t& upper)
{
    const uint32_t page = position >> 16, line = (position >> 8) & 0xFFu;
    const uint8_t column = uint8_t(position);
    const uint64_t pages = slots / linesPerPage;
    if (page < firstPage) {
        lower = upper = 0;
        return;
    }
    const uint64_t pageAt = page - firstPage;
    if (pageAt >= pages) {
        lower = upper = starts[slots];
        return;
    }
    if (line >= linesPerPage) {
        // After the page's last line, before the next page's first.
        lower = upper = starts[size_t((pageAt + 1) * linesPerPage)];
        return;
    }
    const size_t slot = size_t(pageAt * linesPerPage + line);
    uint32_t lo = starts[slot];
    const uint32_t hi = starts[slot + 1];
    while (lo < hi && columns[lo] < column)
        ++lo;
    lower = lo;
    while (lo < hi && columns[lo] == column)
        ++lo;
    upper = lo;
}

namespace {

// Documents placed at most by one merge, and the bytes their line tables
// hold at most (kept across the merge's blocks): past either, the others
// are left out and read as before.
constexpr size_t kMaxDocuments = 16384;
constexpr size_t kMaxTableBytes = size_t(512) << 20;
// Rows of a block placed at most (some 400 MB while they are): a larger
// block gets no file.
constexpr size_t kMaxBlockRows = size_t(16) << 20;

// A whole small table of the build folder, read once; false when it cannot
// be read (stamp left empty).
template <class Row>
bool ReadTable(const pathfs::FilePath& path, std::vector<Row>& rows, SFileStamp& stamp)
{
    fs::FileSystem& files = fs::Current();
    const int fd = pathfs::Open(path, O_RDONLY, 0);
    if (fd < 0)
        return false;
    struct stat st {};
    bool ok = files.FileStat(fd, &st) == 0 && S_ISREG(st.st_mode) && uint64_t(st.st_size) < (uint64_t(1) << 32);
    if (ok) {
        rows.resize(size_t(st.st_size) / sizeof(Row));
        const size_t bytes = rows.size() * sizeof(Row);
        size_t got = 0;
        while (ok && got < bytes) {
            const ssize_t n = files.ReadAt(fd, reinterpret_cast<char*>(rows.data()) + got, bytes - got, off_t(got));
            ok = n > 0;
            if (ok)
                got += size_t(n);
        }
        stamp = StampOf(st);
    }
    (void)files.Close(fd);  // the file was only read
    return ok;
}

// Keys ordered by their high 32 bits, the order of equal ones kept: three
// counting passes of 11 bits.
void SortByHighHalf(std::vector<uint64_t>& keys, std::vector<uint64_t>& other)
{
    if (std::is_sorted(keys.begin(), keys.end()))
        return;
    other.resize(keys.size());
    constexpr unsigned kBits = 11;
    constexpr size_t kBuckets = size_t(1) << kBits;
    for (unsigned shift = 32; shift < 64; shift += kBits) {
        size_t start[kBuckets + 1] = {};
        for (uint64_t k : keys)
            ++start[((k >> shift) & (kBuckets - 1)) + 1];
        for (size_t b = 1; b <= kBuckets; ++b)
            start[b] += start[b - 1];
        for (uint64_t k : keys)
            other[start[(k >> shift) & (kBuckets - 1)]++] = k;
        keys.swap(other);
    }
}

// A document's line table, kept while the merge places its rows.
class CLineTable {
public:
    explicit CLineTable(wheellines::SLines lines) : m_lines(std::move(lines)) {}
    const uint32_t* Starts() const { return m_lines.starts.data(); }
    size_t Slots() const { return m_lines.starts.size() - 1; }
    const uint8_t* Columns() const { return m_lines.columns.data(); }
    size_t Count() const { return m_lines.columns.size(); }
    uint32_t FirstPage() const { return m_lines.firstPage; }
    uint32_t LinesPerPage() const { return m_lines.linesPerPage; }

private:
    wheellines::SLines m_lines;
};
// A line's passage among a document's, as the query finds it: the first
// ending at or after the line, when it starts at or before it (kNone: none).
uint32_t PassageOfLine(const SSpeechIndexRow* speech, uint32_t count, uint32_t line)
{
    const SSpeechIndexRow* at =
        std::partition_point(speech, speech + count, [line](const SSpeechIndexRow& p) { return p.end < line; });
    return at != speech + count && at->start <= line ? uint32_t(at - speech) : kNone;
}

// A row's passage marks (the row's line at line, its passage passage).
uint32_t PassageMarks(const SSpeechIndexRow* speech, uint32_t count, uint32_t line, uint32_t passage)
{
    if (passage == kNone)
        return kNoPassage;
    if ((line & 0xFF00u) == 0)
        return kStepFar << kStepShift;  // first on its page
    const uint32_t before = PassageOfLine(speech, count, line - 0x100);
    return (before == kNone ? kStepFar : std::min(passage - before, kStepFar)) << kStepShift;
}

}  // namespace

struct CBlockPlacesWriter::SDocument {
    bool usable = false;
    std::unique_ptr<const CLineTable> lines;
    SFileStamp wheel;
    const SSpeechIndexRow* speech = nullptr;
    uint32_t speechCount = 0;
};

struct CBlockPlacesWriter::SState {
    std::vector<pathfs::FilePath> wheelFolders;
    pathfs::Options options;
    std::vector<SSpeechIndexRow> speech;
    std::vector<SLookSpeechRow> speechLook;
    SFileStamp speechStamp, speechLookStamp;
    bool passagesRead = false;
    std::unordered_map<uint32_t, std::unique_ptr<SDocument>> documents;
    size_t placed = 0;  // documents kept with their tables
    size_t tableBytes = 0;
    // The block under way.
    std::unique_ptr<fs::FileReplacement> replacement;
    std::optional<pathfs::FilePath> target;
    int error = 0;
    // The block's rows, placed when it is complete.
    std::vector<SWordIndexRow> rows;
};

CBlockPlacesWriter::CBlockPlacesWriter(std::vector<pathfs::FilePath> wheelFolders, const pathfs::FilePath& build,
                                       const pathfs::Options& options)
    : m_state(std::make_unique<SState>())
{
    m_state->wheelFolders = std::move(wheelFolders);
    m_state->options = options;
    m_state->passagesRead = ReadTable(build.Child(indexfiles::kPassages), m_state->speech, m_state->speechStamp) &&
                            ReadTable(build.Child(indexfiles::kLookPassages), m_state->speechLook,
                                      m_state->speechLookStamp);
}

CBlockPlacesWriter::~CBlockPlacesWriter() = default;

CBlockPlacesWriter::SDocument* CBlockPlacesWriter::Document(uint32_t docNumber)
{
    SState& s = *m_state;
    auto it = s.documents.find(docNumber);
    if (it != s.documents.end())
        return it->second.get();
    auto doc = std::make_unique<SDocument>();
    if (s.passagesRead && s.placed < kMaxDocuments && s.tableBytes < kMaxTableBytes) {
        wheellines::SLines lines;
        for (const pathfs::FilePath& folder : s.wheelFolders) {
            const pathfs::FilePath rows = folder.Child(indexfiles::WheelRows(docNumber));
            struct stat st {};
            if (pathfs::Stat(rows, &st) != 0)
                continue;
            // The table a query makes of the same rows; the stamp of the
            // file read, so that one replaced since is never taken.
            doc->usable = wheellines::ReadWheelLines(rows, lines, st);
            doc->wheel = StampOf(st);
            break;
        }
        doc->usable = doc->usable && s.tableBytes + lines.Bytes() <= kMaxTableBytes;
        if (doc->usable) {
            // Its passages as the engine finds them (DocumentRows), their
            // ends in order so that any search finds the one a query would.
            if (docNumber < s.speechLook.size()) {
                const SLookSpeechRow& look = s.speechLook[docNumber];
                if (uint64_t(look.lastRow) + 1 > look.firstRow && look.lastRow < s.speech.size()) {
                    doc->speech = s.speech.data() + look.firstRow;
                    doc->speechCount = look.lastRow - look.firstRow + 1;
                }
            }
            for (uint32_t k = 1; k < doc->speechCount && doc->usable; ++k)
                doc->usable = doc->speech[k - 1].end <= doc->speech[k].end;
        }
        if (doc->usable) {
            ++s.placed;
            s.tableBytes += lines.Bytes();
            doc->lines = std::make_unique<const CLineTable>(std::move(lines));
        }
    }
    SDocument* made = doc.get();
    s.documents.emplace(docNumber, std::move(doc));
    return made;
}

void CBlockPlacesWriter::Begin(const pathfs::FilePath& target)
{
    SState& s = *m_state;
    s.replacement = std::make_unique<fs::FileReplacement>();
    s.target = target;
    s.error = pathfs::Begin(*s.replacement, target, s.options);
    s.rows.clear();
    if (s.error == 0) {
        const SHeader blank{};
        s.error = fs::WriteAll(s.replacement->Descriptor(), &blank, sizeof blank);
    }
}

void CBlockPlacesWriter::Add(const SWordIndexRow& row)
{
    SState& s = *m_state;
    if (!s.replacement || s.error != 0)
        return;
    if (s.rows.size() >= kMaxBlockRows) {
        s.error = EFBIG;  // no file for a block this large
        std::vector<SWordIndexRow>().swap(s.rows);
        return;
    }
    s.rows.push_back(row);
}

void CBlockPlacesWriter::Place(SDocument& d, const SWordIndexRow& row, uint32_t& lower, uint32_t& upper)
{
    const CLineTable& l = *d.lines;
    BoundsInLines(l.Starts(), l.Slots(), l.Columns(), l.FirstPage(), l.LinesPerPage(), row.position, lower, upper);
}

void CBlockPlacesWriter::Abandon()
{
    SState& s = *m_state;
    if (s.replacement)
        s.replacement->Abandon();
    s.replacement.reset();
    if (s.target && pathfs::Remove(*s.target) != 0 && errno != ENOENT)
        SDLogPPDebugF("CSearchClient::MergeIndexFiles - the old places file %s stays - Error %d", s.target->c_str(),
                      errno);
    s.target.reset();
}

void CBlockPlacesWriter::Finish(const pathfs::FilePath& blockPath)
{
    SState& s = *m_state;
    if (!s.replacement)
        return;
    const size_t n = s.rows.size();
    std::vector<PlaceRow> out;
    std::vector<uint32_t> blockDocs;
    // Each placed document's thresholds, in the order of blockDocs.
    std::vector<std::vector<uint32_t>> docThresholds;
    std::vector<SSpanException> exceptions;
    if (s.error == 0) {
        // The rows by document (each word's in turn), so that one
        // document's line table stays near while its rows are placed: in
        // the block's order it would be sought in every document for each
        // word.
        out.assign(n, 0);
        std::unordered_map<uint32_t, uint32_t> bucketOf;
        std::vector<uint32_t> starts;
        std::vector<uint32_t> bucketRow(n);
        uint32_t lastDoc = 0, lastBucket = UINT32_MAX;
        for (size_t r = 0; r < n; ++r) {
            const uint32_t doc = s.rows[r].docNumber;
            if (lastBucket == UINT32_MAX || doc != lastDoc) {
                auto [it, made] = bucketOf.emplace(doc, uint32_t(bucketOf.size()));
                if (made) {
                    blockDocs.push_back(doc);
                    starts.push_back(0);
                }
                lastDoc = doc;
                lastBucket = it->second;
            }
            bucketRow[r] = lastBucket;
            ++starts[lastBucket];
        }
        uint32_t total = 0;
        for (uint32_t& c : starts) {
            const uint32_t count = c;
            c = total;
            total += count;
        }
        std::vector<uint32_t> order(n);
        std::vector<uint32_t> next = starts;
        for (size_t r = 0; r < n; ++r)
            order[next[bucketRow[r]]++] = uint32_t(r);
        std::vector<uint32_t>().swap(bucketRow);
        std::vector<std::pair<uint32_t, std::vector<uint32_t>>> placedDocs;
        std::vector<uint64_t> keys, other;
        std::vector<SSpanException> docExceptions;
        std::vector<uint32_t> thresholds;
        for (size_t b = 0; b < blockDocs.size(); ++b) {
            SDocument& d = *Document(blockDocs[b]);
            if (!d.usable)
                continue;
            bool fits = true;
            const uint32_t end = b + 1 < starts.size() ? starts[b + 1] : uint32_t(n);
            // In position order, so that the line table is walked forward
            // once, and so that where the lower bounds' high bits step up
            // is seen: the document's thresholds.
            keys.clear();
            for (uint32_t k = starts[b]; k < end; ++k)
                keys.push_back(uint64_t(s.rows[order[k]].position) << 32 | order[k]);
            SortByHighHalf(keys, other);
            thresholds.clear();
            docExceptions.clear();
            uint32_t high = 0;
            // The passage marks of the line last seen (rows of one line share them).
            uint32_t markedLine = kNone, marks = 0;
            for (size_t k = 0; k < keys.size() && fits; ++k) {
                const uint32_t r = uint32_t(keys[k]);
                uint32_t lower = 0, upper = 0;
                Place(d, s.rows[r], lower, upper);
                const uint32_t line = s.rows[r].position & ~0xFFu;
                if (line != markedLine) {
                    markedLine = line;
                    marks = PassageMarks(d.speech, d.speechCount, line, PassageOfLine(d.speech, d.speechCount, line));
                }
                const uint32_t span = upper - lower;
                const uint32_t rowHigh = lower >> kLowBits;
                // Bounds rise with the position; a document whose do not
                // (or with a span too wide) is left out.
                fits = rowHigh >= high && span <= kMaxSpan;
                // Copied out: push_back would bind a reference to the packed field.
                const uint32_t position = s.rows[r].position;
                for (; fits && high < rowHigh; ++high)
                    thresholds.push_back(position);
                out[r] = RowOf(lower, span, marks);
                if (span != 1)
                    docExceptions.push_back({r, span});
            }
            if (fits) {
                placedDocs.emplace_back(blockDocs[b], thresholds);
                exceptions.insert(exceptions.end(), docExceptions.begin(), docExceptions.end());
            } else {
                for (uint32_t k = starts[b]; k < end; ++k)
                    out[order[k]] = 0;
            }
        }
        std::sort(placedDocs.begin(), placedDocs.end());
        std::sort(exceptions.begin(), exceptions.end(),
                  [](const SSpanException& x, const SSpanException& y) { return x.row < y.row; });
        blockDocs.clear();
        for (auto& [doc, t] : placedDocs) {
            blockDocs.push_back(doc);
            docThresholds.push_back(std::move(t));
        }
        if (n % 2 != 0)
            out.push_back(0);  // the document table on 4 bytes
        s.error = fs::WriteAll(s.replacement->Descriptor(), out.data(), out.size() * sizeof(PlaceRow));
    }
    struct stat st {};
    if (s.error == 0 && pathfs::Stat(blockPath, &st) != 0)
        s.error = errno;
    if (s.error == 0 && (n > UINT32_MAX || uint64_t(st.st_size) != uint64_t(n) * sizeof(SWordIndexRow)))
        s.error = EINVAL;
    std::vector<SDocEntry> entries;
    entries.reserve(blockDocs.size());
    std::vector<uint32_t> allThresholds;
    for (size_t k = 0; k < blockDocs.size(); ++k) {
        const SDocument& d = *s.documents.at(blockDocs[k]);
        entries.push_back(SDocEntry{blockDocs[k], uint32_t(d.lines->Count()), d.wheel, d.speechCount,
                                    uint32_t(allThresholds.size()), uint32_t(docThresholds[k].size()), 0});
        allThresholds.insert(allThresholds.end(), docThresholds[k].begin(), docThresholds[k].end());
    }
    if (s.error == 0)
        s.error = fs::WriteAll(s.replacement->Descriptor(), entries.data(), entries.size() * sizeof(SDocEntry));
    if (s.error == 0)
        s.error = fs::WriteAll(s.replacement->Descriptor(), allThresholds.data(),
                               allThresholds.size() * sizeof(uint32_t));
    if (s.error == 0)
        s.error = fs::WriteAll(s.replacement->Descriptor(), exceptions.data(),
                               exceptions.size() * sizeof(SSpanException));
    SHeader header{};
    std::memcpy(header.magic, kMagic, sizeof kMagic);
    header.version = kVersion;
    header.headerSize = sizeof header;
    header.block = StampOf(st);
    header.passages = s.speechStamp;
    header.passageLook = s.speechLookStamp;
    header.rowCount = uint32_t(n);
    header.docCount = uint32_t(entries.size());
    header.thresholdCount = uint32_t(allThresholds.size());
    header.exceptionCount = uint32_t(exceptions.size());
    fs::FileSystem& files = fs::Current();
    if (s.error == 0 && files.Seek(s.replacement->Descriptor(), 0, SEEK_SET) != 0)
        s.error = errno;
    if (s.error == 0)
        s.error = fs::WriteAll(s.replacement->Descriptor(), &header, sizeof header);
    if (s.error == 0)
        s.error = s.replacement->Commit();
    s.rows.clear();
    if (s.rows.capacity() > (size_t(4) << 20))
        std::vector<SWordIndexRow>().swap(s.rows);
    if (s.error == 0) {
        s.replacement.reset();
        s.target.reset();
        return;
    }
    SDLogPPDebugF("CSearchClient::MergeIndexFiles - the places file %s was not written - Error %d",
                  s.target->c_str(), s.error);
    Abandon();
}

CMappedPlaces::~CMappedPlaces()
{
    if (m_address != nullptr)
        (void)fs::Current().Unmap(m_address, m_length);  // a destructor has no one to tell; the mapping was only read
}

namespace {

uint32_t EntryDocument(const uint8_t* docs, size_t k)
{
    uint32_t n;
    std::memcpy(&n, docs + k * sizeof(SDocEntry), sizeof n);
    return n;
}

}  // namespace

bool CMappedPlaces::Document(uint32_t docNumber, SDocEntry& entry) const
{
    size_t lo = 0, hi = m_docCount;
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (EntryDocument(m_docs, mid) < docNumber)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo == m_docCount || EntryDocument(m_docs, lo) != docNumber)
        return false;
    std::memcpy(&entry, m_docs + lo * sizeof(SDocEntry), sizeof entry);
    return true;
}

size_t CMappedPlaces::FirstExceptionFrom(size_t row) const
{
    return size_t(std::partition_point(m_exceptions, m_exceptions + m_exceptionCount,
                                       [row](const SSpanException& e) { return e.row < row; }) -
                  m_exceptions);
}

SLayout LayoutOf(const SHeader& h)
{
    SLayout l{};
    l.docs = (sizeof(SHeader) + uint64_t(h.rowCount) * sizeof(PlaceRow) + 3) & ~uint64_t(3);
    l.thresholds = l.docs + uint64_t(h.docCount) * sizeof(SDocEntry);
    l.exceptions = l.thresholds + uint64_t(h.thresholdCount) * sizeof(uint32_t);
    l.length = l.exceptions + uint64_t(h.exceptionCount) * sizeof(SSpanException);
    return l;
}

std::unique_ptr<const CMappedPlaces> CMappedPlaces::Open(const pathfs::FilePath& path, const SFileStamp& block,
                                                         const SFileStamp& passages, const SFileStamp& passageLook)
{
    fs::FileSystem& files = fs::Current();
    const int fd = pathfs::Open(path, O_RDONLY, 0);
    if (fd < 0)
        return nullptr;  // none made: nothing to say
    struct stat st {};
    const bool sized = files.FileStat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                       uint64_t(st.st_size) >= sizeof(SHeader) && uint64_t(st.st_size) < (uint64_t(1) << 32);
    void* address = sized ? files.Map(fd, size_t(st.st_size), PROT_READ) : MAP_FAILED;
    (void)files.Close(fd);  // the mapping holds the file; the descriptor was only read
    if (address == MAP_FAILED) {
        if (sized)
            SDLogPPDebugF("CSearchClient - places file %s not mapped - Error %d", path.c_str(), errno);
        return nullptr;
    }
    std::unique_ptr<CMappedPlaces> placed(new CMappedPlaces);
    placed->m_address = address;
    placed->m_length = size_t(st.st_size);
    SHeader h;
    std::memcpy(&h, address, sizeof h);
    if (std::memcmp(h.magic, kMagic, sizeof kMagic) != 0 || h.version != kVersion || h.headerSize != sizeof h) {
        SDLogPPDebugF("CSearchClient - places file %s is of another kind", path.c_str());
        return nullptr;
    }
    // Made from other files: those there now were written since.
    if (!(h.block == block) || !(h.passages == passages) || !(h.passageLook == passageLook))
        return nullptr;
    const SLayout l = LayoutOf(h);
    if (h.block.size != uint64_t(h.rowCount) * sizeof(SWordIndexRow) || placed->m_length != l.length) {
        SDLogPPDebugF("CSearchClient - places file %s does not hold together", path.c_str());
        return nullptr;
    }
    const auto* bytes = static_cast<const uint8_t*>(address);
    placed->m_rows = reinterpret_cast<const PlaceRow*>(bytes + sizeof h);
    placed->m_rowCount = h.rowCount;
    placed->m_docs = bytes + l.docs;
    placed->m_docCount = h.docCount;
    placed->m_thresholds = reinterpret_cast<const uint32_t*>(bytes + l.thresholds);
    placed->m_exceptions = reinterpret_cast<const SSpanException*>(bytes + l.exceptions);
    placed->m_exceptionCount = h.exceptionCount;
    // The table, each document's thresholds and the exceptions in order and
    // within the file, so that a reader need check only the rows it reads.
    bool sound = true;
    uint64_t thresholdsEnd = 0;
    for (size_t k = 0; k < placed->m_docCount && sound; ++k) {
        SDocEntry e;
        std::memcpy(&e, placed->m_docs + k * sizeof e, sizeof e);
        sound = (k == 0 || EntryDocument(placed->m_docs, k - 1) < e.docNumber) && e.firstThreshold == thresholdsEnd &&
                e.thresholdCount <= (e.wheelCount >> kLowBits);
        thresholdsEnd += e.thresholdCount;
        const uint32_t* t = placed->m_thresholds + e.firstThreshold;
        for (uint32_t j = 1; j < e.thresholdCount && sound && thresholdsEnd <= h.thresholdCount; ++j)
            sound = t[j - 1] <= t[j];
    }
    sound = sound && thresholdsEnd == h.thresholdCount;
    for (size_t k = 0; k < placed->m_exceptionCount && sound; ++k) {
        const SSpanException& e = placed->m_exceptions[k];
        sound = e.row < h.rowCount && (k == 0 || placed->m_exceptions[k - 1].row < e.row) &&
                e.span != 1 && e.span <= kMaxSpan;
    }
    if (!sound) {
        SDLogPPDebugF("CSearchClient - places file %s is out of order", path.c_str());
        return nullptr;
    }
    return placed;
}

}  // namespace wordplaces
