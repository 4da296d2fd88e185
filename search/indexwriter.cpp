#include "search/indexwriter.h"

#include "base/sdlogger.h"
#include "platform/fs/fs.h"
#include "search/indexfolder.h"
#include "search/wordplaces.h"
#include "search/wordchars.h"
#include "util/nativepath.h"
#include "util/pathfs.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <new>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unordered_map>

namespace {

namespace fs = platform::fs;

// The line files an older build kept beside each wheel ("n.lin", a cache
// of the wheel's rows in line order) go: nothing reads them, and each would
// stay beside a wheel replaced or gone. What cannot be removed is tried
// again by the next build.
void RemoveOldLineFiles(const pathfs::FilePath& wheel)
{
    std::vector<std::string> names;
    if (pathfs::ListFolder(wheel, names) != 0)
        return;
    for (const std::string& name : names)
        if (name.ends_with(".lin") && pathfs::Remove(wheel.Child(name)) != 0 && errno != ENOENT)
            SDLogPPDebugF("CSearchClient::CommitStagedWheel - the old line file %s stays - Error %d", name.c_str(),
                          errno);
}

// The largest file the index's 32-bit offsets and mappings can reach.
constexpr uint64_t kMaxIndexFileSize = UINT32_MAX;
constexpr size_t kAppendBuffer = size_t(1) << 16;

uint32_t LastError()
{
    return MapFileErrorFromErrno(errno);
}

// A file of the work folder written at its end through the file layer,
// buffered. It takes the exclusive lock every writing open of the index
// takes (a held lock tried again as the tables are, after 1, 5 and 30
// seconds), truncating (when asked) only once the lock is held; it refuses to
// grow past what the index can map (EFBIG). The first error sticks and is
// answered by Close.
class CAppendFile {
public:
    CAppendFile() = default;
    ~CAppendFile() { Abandon(); }
    CAppendFile(const CAppendFile&) = delete;
    CAppendFile& operator=(const CAppendFile&) = delete;

    // 0 or an errno value.
    int Open(const pathfs::FilePath& path, bool truncate) { return OpenNative(path.Native().native(), truncate); }
    // The same for a path already in the native form.
    int OpenNative(const std::string& native, bool truncate)
    {
        Abandon();
        m_error = 0;
        fs::FileSystem& files = fs::Current();
        bool locked = false;
        m_fd = OpenLockedWithRetry(native, O_WRONLY | O_CREAT, LOCK_EX, locked);
        if (m_fd < 0)
            return m_error = errno == EWOULDBLOCK ? EBUSY : errno;
        struct stat status {};
        if (files.FileStat(m_fd, &status) != 0)
            return Fail(errno);
        m_size = uint64_t(status.st_size);
        // A new or empty file needs neither the cut nor the seek.
        if (m_size == 0)
            return 0;
        if (truncate) {
            if (files.SetLength(m_fd, 0) != 0)
                return Fail(errno);
            m_size = 0;
            return 0;
        }
        if (files.Seek(m_fd, 0, SEEK_END) < 0)
            return Fail(errno);
        return 0;
    }
    bool IsOpen() const { return m_fd >= 0; }
    // The file's length with what is buffered.
    uint64_t Size() const { return m_size + m_buffer.size(); }

    bool Write(const void* data, size_t count)
    {
        if (m_error != 0 || m_fd < 0)
            return false;
        if (Size() + count > kMaxIndexFileSize) {
            m_error = EFBIG;
            return false;
        }
        const auto* bytes = static_cast<const char*>(data);
        if (m_buffer.size() + count > kAppendBuffer && !Drain())
            return false;
        if (count >= kAppendBuffer) {
            if (int e = fs::WriteAll(m_fd, bytes, count)) {
                m_error = e;
                return false;
            }
            m_size += count;
            return true;
        }
        m_buffer.append(bytes, count);
        return true;
    }

    // Writes what is buffered and closes; 0 or the first error.
    int Close()
    {
        if (m_fd < 0)
            return m_error;
        Drain();
        if (fs::Current().Close(m_fd) != 0 && m_error == 0)
            m_error = errno;
        m_fd = -1;
        return m_error;
    }

private:
    int Fail(int error)
    {
        (void)fs::Current().Close(m_fd);  // the error returned is the one answered
        m_fd = -1;
        return m_error = error;
    }
    bool Drain()
    {
        if (m_buffer.empty() || m_error != 0)
            return m_error == 0;
        if (int e = fs::WriteAll(m_fd, m_buffer.data(), m_buffer.size())) {
            m_error = e;
            return false;
        }
        m_size += m_buffer.size();
        m_buffer.clear();
        return true;
    }
    void Abandon()
    {
        if (m_fd >= 0)
            (void)fs::Current().Close(m_fd);  // abandoned: nothing of it is kept
        m_fd = -1;
        m_buffer.clear();
    }

    int m_fd = -1;
    int m_error = 0;
    uint64_t m_size = 0;
    std::string m_buffer;
};

template <class T>
void AppendBytes(std::string& out, const T& value)
{
    out.append(reinterpret_cast<const char*>(&value), sizeof(T));
}

bool Exists(const std::string& stored, off_t* size = nullptr)
{
    struct stat status {};
    if (pathfs::Stat(StoredPath(stored), &status) != 0)
        return false;
    if (size)
        *size = status.st_size;
    return true;
}

// Opens a table of the index for reading or writing. A missing or empty
// file is an empty table; an open that fails on a file that holds bytes
// is a failure as much as one that records an error, since reading it as
// empty would renumber its words. status: the table's status, or 3.
bool OpenTable(CMemoryMapFile& table, const std::string& name, bool writable, int32_t& status)
{
    status = kMapStatusOk;
    if (writable ? table.OpenReadWrite(name) : table.OpenReadOnly(name))
        return true;
    status = table.GetStatus();
    if (status != kMapStatusOk)
        return false;
    off_t size = 0;
    if (Exists(name, &size) && size > 0) {
        status = kMapStatusFileError;
        return false;
    }
    return true;
}

// The text a look-text row names in a text table.
struct CTextAt {
    const char* data;
    uint32_t size;
    std::string_view operator()(const SLookTextRow& row) const { return WordTextAt(data, size, row.textOffset); }
};

CTextAt TextOf(const CMemoryMapFile& text)
{
    return {reinterpret_cast<const char*>(text.GetData()), text.GetData() ? text.GetSize() : 0};
}

// Orders the look-text rows by word text; the first sortedRows of them are
// in order already.
void SortLookText(TLookupTable<SLookTextRow>& lookText, const CMemoryMapFile& text, uint32_t sortedRows)
{
    const uint32_t count = lookText.Count();
    if (count == 0)
        return;
    auto* rows = reinterpret_cast<SLookTextRow*>(lookText.GetData());
    const CTextAt at = TextOf(text);
    auto less = [&at](const SLookTextRow& a, const SLookTextRow& b) { return CompareWordText(at(a), at(b)) < 0; };
    sortedRows = std::min(sortedRows, count);
    if (!std::is_sorted(rows, rows + sortedRows, less))
        sortedRows = 0;
    // A document's new words come in two ordered runs (letter words, then
    // the others): two runs are merged rather than sorted.
    SLookTextRow* const rest = rows + sortedRows;
    SLookTextRow* const end = rows + count;
    SLookTextRow* const descent = std::is_sorted_until(rest, end, less);
    if (descent != end) {
        if (std::is_sorted(descent, end, less))
            std::inplace_merge(rest, descent, end, less);
        else
            std::sort(rest, end, less);
    }
    std::inplace_merge(rows, rest, end, less);
}

// A block's raw rows by wordId, docNumber, page, position. A block holds
// 256 ids, so the rows are grouped by word into byWord in one counting
// pass that keeps their order; each word's rows, stored a document at a
// time in position order, mostly stand in order then. Rows of an id
// outside the block (a damaged file), or a block too large for the copy,
// are sorted where they are. The sorted rows: byWord's or rows.
const SWordIndexRawRow* SortRawRows(SWordIndexRawRow* rows, uint32_t count, uint32_t block,
                                    std::vector<SWordIndexRawRow>& byWord)
{
    auto less = [](const SWordIndexRawRow& a, const SWordIndexRawRow& b) { return CompareRawOccurrences(a, b) < 0; };
    // One document's block, stored word by word in reading order, is in
    // order already: no copy.
    if (std::is_sorted(rows, rows + count, less))
        return rows;
    constexpr uint64_t kMaxCopyBytes = uint64_t(512) << 20;
    const uint64_t base = uint64_t(block - 1) * 256;
    std::vector<uint32_t> start(257, 0);
    bool grouped = uint64_t(count) * sizeof(SWordIndexRawRow) <= kMaxCopyBytes;
    for (uint32_t k = 0; k < count && grouped; ++k) {
        const uint64_t id = rows[k].wordId;
        grouped = id >= base && id < base + 256;
        if (grouped)
            ++start[size_t(id - base) + 1];
    }
    if (!grouped) {
        std::sort(rows, rows + count, less);
        return rows;
    }
    for (size_t b = 1; b < start.size(); ++b)
        start[b] += start[b - 1];
    byWord.resize(count);
    std::vector<uint32_t> next(start.begin(), start.end() - 1);
    for (uint32_t k = 0; k < count; ++k)
        byWord[next[size_t(rows[k].wordId - base)]++] = rows[k];
    for (size_t w = 0; w + 1 < start.size(); ++w) {
        SWordIndexRawRow* first = byWord.data() + start[w];
        SWordIndexRawRow* last = byWord.data() + start[w + 1];
        if (!std::is_sorted(first, last, less))
            std::sort(first, last, less);
    }
    return byWord.data();
}

// A raw block's rows (the file's native path) read whole into rows (a
// buffer kept from block to block, so a merge touches no fresh memory per
// block): a missing file has none. The same shared lock a read-only table takes, tried again after 1,
// 5 and 30 seconds. A table status: 0; 2 when the buffer cannot be had; 3
// for a file that cannot be read or would not map (4 GiB or more).
int32_t ReadRawBlock(const std::string& native, std::vector<SWordIndexRawRow>& rows, uint32_t& count)
{
    count = 0;
    fs::FileSystem& files = fs::Current();
    bool locked = false;
    const int fd = OpenLockedWithRetry(native, O_RDONLY, LOCK_SH, locked);
    if (fd < 0)
        return errno == ENOENT ? kMapStatusOk : kMapStatusFileError;
    if (!locked) {
        (void)files.Close(fd);  // the failure above is the one answered
        return kMapStatusFileError;
    }
    struct stat status {};
    if (files.FileStat(fd, &status) != 0 || uint64_t(status.st_size) >= kMaxIndexFileSize + 1) {
        (void)files.Close(fd);  // the failure above is the one answered
        return kMapStatusFileError;
    }
    const size_t bytes = size_t(status.st_size) / sizeof(SWordIndexRawRow) * sizeof(SWordIndexRawRow);
    try {
        if (rows.size() < bytes / sizeof(SWordIndexRawRow))
            rows.resize(bytes / sizeof(SWordIndexRawRow));
    } catch (const std::bad_alloc&) {
        (void)files.Close(fd);  // the failure above is the one answered
        return kMapStatusOutOfMemory;
    }
    auto* to = reinterpret_cast<char*>(rows.data());
    size_t done = 0;
    while (done < bytes) {
        const ssize_t n = files.ReadAt(fd, to + done, bytes - done, off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            (void)files.Close(fd);  // the failure above is the one answered
            return kMapStatusFileError;
        }
        if (n == 0)
            break;
        done += size_t(n);
    }
    (void)files.Close(fd);  // nothing was written through it
    count = uint32_t(done / sizeof(SWordIndexRawRow));
    return kMapStatusOk;
}

bool FirstIsLetter(const std::string& word)
{
    return !word.empty() && IsWordLetter(uint8_t(word[0]));
}

}  // namespace

uint32_t NativeDocumentTag(uint16_t docType)
{
    switch (docType) {
    case 3: return 0xFFFF0000u;
    case 4: return 0xFFFE0000u;
    case 5: return 0xFFFD0000u;
    default: return 0;
    }
}

void CIndexFileWriter::SetFolders(const std::string& baseFolder, const std::string& activeFolder,
                                  const std::string& workFolder)
{
    m_strBaseFolder = baseFolder;
    m_strActiveFolder = activeFolder;
    m_strWorkFolder = workFolder;
    m_strWheelFolder = baseFolder + indexfiles::kWheelFolder;
}

bool CIndexFileWriter::StoreFileIndex(const CIndexWordMap& words, const std::vector<SIndexPassage>& passages,
                                      TLookupTable<SLookSpeechRow>& lookPassages, const std::vector<uint32_t>& lines,
                                      const std::vector<SIndexLineOffset>& lineOffsets,
                                      TLookupTable<SLookPageRow>& lookPages,
                                      TLookupTable<SLookPageRow>& lookNativePages, uint32_t docNumber,
                                      uint32_t localId, uint16_t docType, const CIndexNoiseWords* noiseWords)
{
    SDLogPPInfoF("CSearchClient::StoreFileIndex - dwDocID = %d, dwLocalID = %d", int(docNumber), int(localId));
    if (!WriteIndexFiles(words, docNumber, localId, docType, noiseWords))
        return false;
    SDLogPPInfo("CSearchClient::StoreFileIndex - MergeTextWordFiles");
    if (!MergeTextWordFiles())
        return false;
    SDLogPPInfo("CSearchClient::StoreFileIndex - WriteSpeechIndexFiles");
    if (!WriteSpeechIndexFiles(passages, lookPassages, docNumber))
        return false;
    SDLogPPInfo("CSearchClient::StoreFileIndex - WritePageIndexFiles");
    if (!WritePageIndexFiles(lines, lookPages, docNumber))
        return false;
    SDLogPPInfo("CSearchClient::StoreFileIndex - WriteVTPageIndexFiles");
    return WriteVTPageIndexFiles(lineOffsets, lookNativePages, docNumber);
}

bool CIndexFileWriter::WriteIndexFiles(const CIndexWordMap& words, uint32_t docNumber, uint32_t localId,
                                       uint16_t docType, const CIndexNoiseWords* noiseWords)
{
    const std::string& work = m_strWorkFolder;
    SDLogPPInfoF("CSearchClient::WriteIndexFiles - Opening %s and %s", indexfiles::kLookText, indexfiles::kText);
    TLookupTable<SLookTextRow> lookText;
    CMemoryMapFile text;
    int32_t status = 0;
    for (auto [table, name] : {std::pair<CMemoryMapFile*, const char*>{&lookText, indexfiles::kLookText},
                               std::pair<CMemoryMapFile*, const char*>{&text, indexfiles::kText}}) {
        if (!OpenTable(*table, work + name, false, status)) {
            SDLogPPErrorF("CSearchClient::WriteIndexFiles - Failed to open/read file: %s%s - Error = %d", work.c_str(),
                          name, int(LastError()));
            return false;
        }
    }
    uint32_t nextId = lookText.Count() + 1;
    uint64_t nextOffset = text.GetData() ? text.GetSize() : 0;

    SDLogPPInfo("CSearchClient::WriteIndexFiles - Opening other files");
    CAppendFile rawText;
    CAppendFile rawLookText;
    if (rawText.Open(StoredPath(work + indexfiles::kRawText), true) != 0) {
        SDLogPPErrorF("CSearchClient::WriteIndexFiles - Failed to open Raw Text - Error %d", int(LastError()));
        return false;
    }
    if (rawLookText.Open(StoredPath(work + indexfiles::kRawLookText), true) != 0) {
        SDLogPPErrorF("CSearchClient::WriteIndexFiles - Failed to open Raw Text Look - Error %d", int(LastError()));
        return false;
    }

    SDLogPPInfo("CSearchClient::WriteIndexFiles - Looping through words");
    const uint32_t tag = NativeDocumentTag(docType);
    // First every word's id, in processing order, with the rows each raw
    // block and the wheel will get; then the rows, straight into buffers of
    // their final size: each block's in the order the words were
    // processed, and each block appended once.
    struct SWordEntry {
        const std::vector<SIndexOccurrence>* occurrences;
        uint32_t id;
        bool noise;
    };
    std::vector<SWordEntry> entries;
    entries.reserve(words.size());
    std::vector<size_t> blockRows;
    size_t wheelCount = 0;
    std::string wheelWords;
    for (const bool letters : {true, false}) {
        for (const auto& [word, occurrences] : words) {
            if (FirstIsLetter(word) != letters)
                continue;
            const bool noise = letters && noiseWords != nullptr && noiseWords->count(word) != 0;
            uint32_t id = 0;
            if (!FindWordId(word, lookText, text, id)) {
                if (nextOffset + word.size() + 1 > kMaxIndexFileSize) {
                    SDLogPPError("CSearchClient::WriteIndexFiles - the word texts would reach 4 GiB");
                    return false;
                }
                const SLookTextRow row{nextId, uint32_t(nextOffset)};
                if (!rawLookText.Write(&row, sizeof row) || !rawText.Write(word.c_str(), word.size() + 1)) {
                    SDLogPPErrorF("CSearchClient::WriteIndexFiles - Failed to write Raw Text - Error %d",
                                  int(LastError()));
                    return false;
                }
                id = nextId++;
                nextOffset += word.size() + 1;
            }
            if (!noise) {
                wheelWords.append(word.c_str(), word.size() + 1);
                wheelCount += occurrences.size();
            }
            const uint32_t block = WordIndexBlockOf(id);
            if (block >= blockRows.size())
                blockRows.resize(size_t(block) + 1, 0);
            blockRows[block] += occurrences.size();
            entries.push_back({&occurrences, id, noise});
        }
    }
    if (uint64_t(wheelCount) * sizeof(SWordWheelRow) > kMaxIndexFileSize) {
        SDLogPPError("CSearchClient::WriteIndexFiles - the wheel file would reach 4 GiB");
        return false;
    }
    // The raw rows a block at a time, through one buffer of the largest
    // block's size; each block's rows in the order its words were
    // processed. The entries of each block, in that order:
    std::vector<size_t> blockEntries(blockRows.size() + 1, 0);
    for (const SWordEntry& e : entries)
        ++blockEntries[WordIndexBlockOf(e.id) + 1];
    for (size_t b = 1; b < blockEntries.size(); ++b)
        blockEntries[b] += blockEntries[b - 1];
    std::vector<uint32_t> byBlock(entries.size());
    {
        std::vector<size_t> next(blockEntries.begin(), blockEntries.end() - 1);
        for (size_t k = 0; k < entries.size(); ++k)
            byBlock[next[WordIndexBlockOf(entries[k].id)]++] = uint32_t(k);
    }
    const size_t largestBlock = blockRows.empty() ? 0 : *std::max_element(blockRows.begin(), blockRows.end());
    SWordIndexRawRow* rawRows = m_bRawInMemory ? nullptr : m_rawRows.Reserve(largestBlock);
    if (m_bRawInMemory && m_memoryRawBlocks.size() < blockRows.size())
        m_memoryRawBlocks.resize(blockRows.size());
    for (size_t block = 0; block < blockRows.size(); ++block) {
        if (blockRows[block] == 0)
            continue;
        if (m_bRawInMemory) {
            // Held to what the block's file could take.
            SMemoryRawBlock& kept = m_memoryRawBlocks[block];
            if ((kept.rows + blockRows[block]) * sizeof(SWordIndexRawRow) > kMaxIndexFileSize) {
                SDLogPPErrorF("CSearchClient::WriteIndexFiles - raw block %u would reach 4 GiB", unsigned(block));
                return false;
            }
            kept.rows += blockRows[block];
            for (size_t k = blockEntries[block]; k < blockEntries[block + 1]; ++k) {
                const SWordEntry& e = entries[byBlock[k]];
                kept.runs.push_back({e.occurrences, e.id, docNumber, tag});
            }
            continue;
        }
        SWordIndexRawRow* raw = rawRows;
        for (size_t k = blockEntries[block]; k < blockEntries[block + 1]; ++k) {
            const SWordEntry& e = entries[byBlock[k]];
            for (const SIndexOccurrence& o : *e.occurrences) {
                const uint32_t position2 = tag ? (tag | (o.position2 & 0xFFFF)) : o.position2;
                *raw++ = SWordIndexRawRow{e.id, docNumber, o.position, position2, o.page};
            }
        }
        CAppendFile file;
        if (file.Open(StoredPath(work + indexfiles::RawWordIndexBlock(block)), false) != 0) {
            SDLogPPErrorF("CSearchClient::WriteIndexFiles - Error opening Raw File Name %d", int(LastError()));
            return false;
        }
        if (!file.Write(rawRows, blockRows[block] * sizeof(SWordIndexRawRow)) || file.Close() != 0) {
            SDLogPPErrorF("CSearchClient::WriteIndexFiles - Error writing Raw File Name %d", int(LastError()));
            return false;
        }
    }
    SDLogPPInfo("CSearchClient::WriteIndexFiles - Finished Looping through words");
    wheelWords.append(2, '\0');
    if (rawText.Close() != 0 || rawLookText.Close() != 0) {
        SDLogPPErrorF("CSearchClient::WriteIndexFiles - Failed to write Raw Text - Error %d", int(LastError()));
        return false;
    }
    const std::string& wheel = m_strWheelStaging.empty() ? m_strWheelFolder : m_strWheelStaging;
    // Put in place whole but not flushed one by one: a database build
    // flushes them all before its commit (FlushWrittenWheel), when the
    // first flush takes the others' data along.
    fs::FileReplacement::Options unflushed;
    unflushed.scratch = true;
    const pathfs::FilePath wheelRowsPath{StoredPath(wheel + indexfiles::WheelRows(docNumber))};
    // The wheel rows go out in pieces of one small buffer, which stays in
    // the cache, in the order the words were processed.
    auto writeWheelRows = [&]() -> int {
        fs::FileReplacement replacement;
        if (int e = pathfs::Begin(replacement, wheelRowsPath, unflushed))
            return e;
        constexpr size_t kPiece = 4096;
        SWordWheelRow* piece = m_wheelRows.Reserve(kPiece);
        size_t filled = 0;
        for (const SWordEntry& e : entries) {
            if (e.noise)
                continue;
            for (const SIndexOccurrence& o : *e.occurrences) {
                piece[filled++] = SWordWheelRow{e.id, localId, o.position, tag ? tag : o.position2, o.page};
                if (filled == kPiece) {
                    if (int err = fs::WriteAll(replacement.Descriptor(), piece, filled * sizeof(SWordWheelRow)))
                        return err;
                    filled = 0;
                }
            }
        }
        if (int err = fs::WriteAll(replacement.Descriptor(), piece, filled * sizeof(SWordWheelRow)))
            return err;
        return replacement.Commit();
    };
    if (int e = writeWheelRows()) {
        errno = e;
        SDLogPPErrorF("CSearchClient::WriteIndexFiles - Failed to open Wheel File - Error %d", int(LastError()));
        return false;
    }
    m_wheelWritten.push_back(wheelRowsPath.Native().native());
    const pathfs::FilePath wheelWordsPath{StoredPath(wheel + indexfiles::WheelWords(docNumber))};
    if (int e = pathfs::ReplaceFileContents(wheelWordsPath, wheelWords.data(), wheelWords.size(), unflushed)) {
        errno = e;
        SDLogPPErrorF("CSearchClient::WriteIndexFiles - Failed to open Wheel Word File - Error %d", int(LastError()));
        return false;
    }
    m_wheelWritten.push_back(wheelWordsPath.Native().native());
    SDLogPPInfo("CSearchClient::WriteIndexFiles - Exiting");
    return true;
}

bool CIndexFileWriter::CommitStagedWheel()
{
    if (m_strWheelStaging.empty())
        return true;
    std::vector<std::string> names;
    const pathfs::FilePath staging{StoredPath(m_strWheelStaging)};
    if (pathfs::ListFolder(staging, names) != 0)
        return errno == ENOENT;
    // The wheel folder converted once: its names are the staging folder's.
    const pathfs::FilePath wheel{StoredPath(m_strWheelFolder)};
    for (const std::string& name : names) {
        if (int e = pathfs::MoveFile(staging.Child(name), wheel.Child(name))) {
            SDLogPPErrorF("CSearchClient::CommitStagedWheel - Failed to move %s - Error = %d", name.c_str(),
                          int(MapFileErrorFromErrno(e)));
            return false;
        }
    }
    RemoveOldLineFiles(wheel);
    return true;
}

void CIndexFileWriter::DropStagedWheel()
{
    if (m_strWheelStaging.empty())
        return;
    std::vector<std::string> names;
    const pathfs::FilePath staging{StoredPath(m_strWheelStaging)};
    if (pathfs::ListFolder(staging, names) != 0)
        return;
    for (const std::string& name : names)
        pathfs::Remove(staging.Child(name));
}

bool CIndexFileWriter::MergeTextWordFiles()
{
    const std::string& work = m_strWorkFolder;
    fs::FileSystem& files = fs::Current();
    CAppendFile text;
    CAppendFile lookText;
    if (text.Open(StoredPath(work + indexfiles::kText), false) != 0) {
        SDLogPPErrorF("CSearchClient::MergeTextWordFiles - Failed to open Text - Error = %d", int(LastError()));
        return false;
    }
    if (lookText.Open(StoredPath(work + indexfiles::kLookText), false) != 0) {
        SDLogPPErrorF("CSearchClient::MergeTextWordFiles - Failed to open Text Look - Error = %d", int(LastError()));
        return false;
    }
    const uint64_t sortedBytes = lookText.Size();
    // Copies a staging file to the end of its table; false on any failed
    // step.
    auto copy = [&](const char* name, CAppendFile& to, const char* openFailure) {
        const int fd = pathfs::Open(StoredPath(work + name), O_RDONLY, 0);
        if (fd < 0) {
            SDLogPPErrorF(openFailure, int(LastError()));
            return false;
        }
        std::string chunk(kAppendBuffer, '\0');
        bool ok = true;
        for (;;) {
            const ssize_t n = files.Read(fd, chunk.data(), chunk.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                ok = false;
            if (n <= 0)
                break;
            if (!to.Write(chunk.data(), size_t(n))) {
                ok = false;
                break;
            }
        }
        (void)files.Close(fd);  // nothing was written through it
        return ok;
    };
    SDLogPPInfo("CSearchClient::MergeTextWordFiles - Merging TextRaw");
    if (!copy(indexfiles::kRawText, text, "CSearchClient::MergeTextWordFiles - Failed to open Raw Text - Error = %d"))
        return false;
    SDLogPPInfo("CSearchClient::MergeTextWordFiles - Merging TextLookRaw");
    if (!copy(indexfiles::kRawLookText, lookText,
              "CSearchClient::MergeTextWordFiles - Failed to open Raw Look Text - Error = %d"))
        return false;
    if (text.Close() != 0 || lookText.Close() != 0) {
        SDLogPPErrorF("CSearchClient::MergeTextWordFiles - Failed to write Text - Error = %d", int(LastError()));
        return false;
    }
    pathfs::Remove(StoredPath(work + indexfiles::kRawText));
    pathfs::Remove(StoredPath(work + indexfiles::kRawLookText));

    SDLogPPInfo("CSearchClient::MergeTextWordFiles - Sorting");
    TLookupTable<SLookTextRow> lookTable;
    CMemoryMapFile textTable;
    int32_t status = 0;
    if (!OpenTable(lookTable, work + indexfiles::kLookText, true, status)) {
        SDLogPPErrorF("CSearchClient::MergeTextWordFiles - Failed to open/read file: %s%s - Error = %d", work.c_str(),
                      indexfiles::kLookText, int(LastError()));
        return false;
    }
    if (!OpenTable(textTable, work + indexfiles::kText, false, status)) {
        SDLogPPErrorF("CSearchClient::MergeTextWordFiles - Failed to open/read file: %s%s - Error = %d", work.c_str(),
                      indexfiles::kText, int(LastError()));
        return false;
    }
    SortLookText(lookTable, textTable, uint32_t(sortedBytes / sizeof(SLookTextRow)));
    SDLogPPInfo("CSearchClient::MergeTextWordFiles - Exiting");
    return true;
}

namespace {

// The family of per-document row files: the rows appended, the document's
// look-up row set to their run. A failed look-up row fails the store: the
// rows would be there but unreachable.
template <class Look, class Element, class Encode>
bool WriteDocumentRows(const std::string& path, size_t rowSize, const std::vector<Element>& elements,
                       TLookupTable<Look>& look, uint32_t docNumber, const char* operation, Encode encode)
{
    CAppendFile file;
    if (file.Open(StoredPath(path), false) != 0) {
        SDLogPPErrorF("CSearchClient::%s - Error opening - %s - Error num = %d", operation, path.c_str(),
                      int(LastError()));
        return false;
    }
    const uint64_t first = file.Size() / rowSize;
    if (first + elements.size() > uint64_t(UINT32_MAX) + 1) {
        SDLogPPErrorF("CSearchClient::%s - %s would reach 4 GiB", operation, path.c_str());
        return false;
    }
    const Look row{uint32_t(first), uint32_t(first + elements.size() - 1)};
    if (!look.SetRow(docNumber, row)) {
        SDLogPPErrorF("CSearchClient::%s - no look-up row for document %u", operation, unsigned(docNumber));
        return false;
    }
    std::string rows;
    rows.reserve(elements.size() * rowSize);
    for (const Element& e : elements)
        encode(rows, e);
    if (!file.Write(rows.data(), rows.size()) || file.Close() != 0) {
        SDLogPPErrorF("CSearchClient::%s - Error writing - %s - Error num = %d", operation, path.c_str(),
                      int(LastError()));
        return false;
    }
    SDLogPPInfoF("CSearchClient::%s - Exiting", operation);
    return true;
}

}  // namespace

bool CIndexFileWriter::WriteSpeechIndexFiles(const std::vector<SIndexPassage>& passages,
                                             TLookupTable<SLookSpeechRow>& look, uint32_t docNumber)
{
    return WriteDocumentRows(m_strWorkFolder + indexfiles::kPassages, sizeof(SSpeechIndexRow), passages, look,
                             docNumber, "WriteSpeechIndexFiles", [](std::string& out, const SIndexPassage& p) {
                                 AppendBytes(out, SSpeechIndexRow{p.start, p.end, p.kind});
                             });
}

bool CIndexFileWriter::WritePageIndexFiles(const std::vector<uint32_t>& lines, TLookupTable<SLookPageRow>& look,
                                           uint32_t docNumber)
{
    return WriteDocumentRows(m_strWorkFolder + indexfiles::kPages, sizeof(SPageIndexRow), lines, look, docNumber,
                             "WritePageIndexFiles",
                             [](std::string& out, uint32_t line) { AppendBytes(out, SPageIndexRow{line}); });
}

bool CIndexFileWriter::WriteVTPageIndexFiles(const std::vector<SIndexLineOffset>& lineOffsets,
                                             TLookupTable<SLookPageRow>& look, uint32_t docNumber)
{
    return WriteDocumentRows(m_strWorkFolder + indexfiles::kNativePages, sizeof(SVTPageIndexRow), lineOffsets, look,
                             docNumber, "WriteVTPageIndexFiles", [](std::string& out, const SIndexLineOffset& o) {
                                 AppendBytes(out, SVTPageIndexRow{o.offset, o.pageLine});
                             });
}

int32_t CIndexFileWriter::MergeIndexFiles(TLookupTable<SLookWordRow>& lookWord, const std::set<uint32_t>* removed,
                                          bool rebuildAll, TLookupTable<SSortWordIndexRow>* sortKeys)
{
    const std::string& work = m_strWorkFolder;
    // Rows kept in memory serve this merge only, whatever its end.
    struct CDropMemoryRaw {
        std::vector<SMemoryRawBlock>& blocks;
        ~CDropMemoryRaw() { std::vector<SMemoryRawBlock>().swap(blocks); }
    } dropMemoryRaw{m_memoryRawBlocks};
    const bool removal = removed != nullptr && !removed->empty();
    const uint32_t n = lookWord.Count();
    if (m_pProgress && !m_pProgress->BeginMerge(n))
        return kWriterCancelled;
    if (!rebuildAll && work == m_strActiveFolder) {
        // The new blocks would be written over the ones being read.
        SDLogPPError("CSearchClient::MergeIndexFiles - the work folder is the active folder");
        return kWriterMergeFailed;
    }
    auto failedOpen = [](const std::string& folder, const std::string& name, int32_t status) {
        SDLogPPErrorF("CSearchClient::MergeIndexFiles - Failed to open/read file %s%s - Error = %d", folder.c_str(),
                      name.c_str(), int(LastError()));
        return status;
    };

    TLookupTable<SLookWordRow> oldLookWord;
    int32_t status = 0;
    if (!rebuildAll && !OpenTable(oldLookWord, m_strActiveFolder + indexfiles::kLookWord, false, status))
        return failedOpen(m_strActiveFolder, indexfiles::kLookWord, status);

    TLookupTable<SWordIndexRow> oldBlock;
    CAppendFile output;
    uint32_t block = 0;
    uint32_t rowCounter = 0;
    uint32_t rawCursor = 0;
    // The open block's raw rows, read into rawBuffer, in order, and the
    // copy they may lie in.
    std::vector<SWordIndexRawRow> rawBuffer;
    uint32_t rawCount = 0;
    const SWordIndexRawRow* rawRows = nullptr;
    std::vector<SWordIndexRawRow> byWord;
    // The block's rows go out through a piece that stays in the cache.
    constexpr size_t kPieceRows = 4096;
    std::vector<SWordIndexRow> piece;
    piece.reserve(kPieceRows);
    // Each block's places beside it, a cache the first proximity queries
    // read; rows ordered by sort keys afterwards would not match them.
    std::unique_ptr<wordplaces::CBlockPlacesWriter> places;
    if (sortKeys == nullptr && m_bWritePlaces) {
        std::vector<pathfs::FilePath> wheels;
        if (!m_strWheelStaging.empty())
            wheels.emplace_back(StoredPath(m_strWheelStaging));
        wheels.emplace_back(StoredPath(m_strWheelFolder));
        fs::FileReplacement::Options unflushed;
        unflushed.scratch = true;
        places = std::make_unique<wordplaces::CBlockPlacesWriter>(std::move(wheels),
                                                                  pathfs::FilePath{StoredPath(work)}, unflushed);
    }
    std::string blockPath;
    auto put = [&](const SWordIndexRow& row) {
        if (places)
            places->Add(row);
        piece.push_back(row);
        if (piece.size() < kPieceRows)
            return true;
        const bool written = output.Write(piece.data(), piece.size() * sizeof(SWordIndexRow));
        piece.clear();
        return written;
    };
    // Every block's name is new to the folder: NativePath would read the
    // whole folder for each, to match it without case.
    NativePathListingCache workNames(StoredPath(work), false);
    std::vector<uint32_t> emptied;
    auto closeBlock = [&]() -> bool {
        const bool written = output.Write(piece.data(), piece.size() * sizeof(SWordIndexRow));
        piece.clear();
        const bool closed = output.Close() == 0;
        if (places && written && closed)
            places->Finish(pathfs::FilePath(NativePath::FromNative(blockPath)));
        else if (places)
            places->Abandon();
        oldBlock.Close();
        if (block != 0 && !m_bRawInMemory) {
            const std::string raw = workNames.Resolve(indexfiles::RawWordIndexBlock(block));
            if (fs::Current().Remove(raw.c_str()) == 0)
                workNames.NoteRemoved(raw);
        }
        return written && closed;
    };
    for (uint32_t id = 1; id < n; ++id) {
        if (WordIndexBlockOf(id) != block) {
            if (output.IsOpen() && !closeBlock()) {
                SDLogPPErrorF("CSearchClient::MergeIndexFiles - Failed to write block %u", unsigned(block));
                return kWriterMergeFailed;
            }
            block = WordIndexBlockOf(id);
            if (m_bRawInMemory) {
                // The block's rows made in the buffer a file's would be
                // read into, as the file would hold them.
                rawCount = 0;
                if (block < m_memoryRawBlocks.size() && m_memoryRawBlocks[block].rows != 0) {
                    const SMemoryRawBlock& kept = m_memoryRawBlocks[block];
                    try {
                        if (rawBuffer.size() < kept.rows)
                            rawBuffer.resize(size_t(kept.rows));
                    } catch (const std::bad_alloc&) {
                        return failedOpen(work, indexfiles::RawWordIndexBlock(block), kMapStatusOutOfMemory);
                    }
                    SWordIndexRawRow* raw = rawBuffer.data();
                    // Never past the rows counted at the store.
                    SWordIndexRawRow* const end = raw + kept.rows;
                    for (const SMemoryRawRun& run : kept.runs)
                        for (const SIndexOccurrence& o : *run.occurrences) {
                            if (raw == end)
                                break;
                            const uint32_t position2 = run.tag ? (run.tag | (o.position2 & 0xFFFF)) : o.position2;
                            *raw++ = SWordIndexRawRow{run.wordId, run.docNumber, o.position, position2, o.page};
                        }
                    rawCount = uint32_t(raw - rawBuffer.data());
                }
            } else {
                const std::string rawName = indexfiles::RawWordIndexBlock(block);
                status = ReadRawBlock(workNames.Resolve(rawName), rawBuffer, rawCount);
                if (status != kMapStatusOk)
                    return failedOpen(work, rawName, status);
            }
            rawRows = rawCount != 0 ? SortRawRows(rawBuffer.data(), rawCount, block, byWord) : nullptr;
            const std::string blockName = indexfiles::WordIndexBlock(block);
            if (!rebuildAll && !OpenTable(oldBlock, m_strActiveFolder + blockName, false, status))
                return failedOpen(m_strActiveFolder, blockName, status);
            blockPath = workNames.Resolve(blockName);
            if (!places) {
                // A block rewritten takes its old places with it.
                const std::string placesPath = workNames.Resolve(wordplaces::PlacesFileName(block));
                if (fs::Current().Remove(placesPath.c_str()) == 0)
                    workNames.NoteRemoved(placesPath);
            } else {
                const std::string placesPath = workNames.Resolve(wordplaces::PlacesFileName(block));
                places->Begin(pathfs::FilePath(NativePath::FromNative(placesPath)));
                workNames.NoteAdded(placesPath);
            }
            if (output.OpenNative(blockPath, true) != 0) {
                SDLogPPErrorF("CSearchClient::MergeIndexFiles - Failed to create %s%s - Error = %d", work.c_str(),
                              blockName.c_str(), int(LastError()));
                return kWriterMergeFailed;
            }
            workNames.NoteAdded(blockPath);
            rowCounter = 0;
            rawCursor = 0;
        }
        const uint32_t start = rowCounter;
        bool written = true;
        if (!rebuildAll) {
            const SLookWordRow* old = oldLookWord.Seek(id);
            // A run that does not lie inside the old block is not read.
            if (old && old->firstRow <= old->lastRow && old->lastRow < oldBlock.Count()) {
                const auto* rows = reinterpret_cast<const SWordIndexRow*>(oldBlock.GetData());
                for (uint32_t r = old->firstRow; r <= old->lastRow && written; ++r) {
                    if (removal && removed->count(uint32_t(rows[r].docNumber)))
                        continue;
                    written = put(rows[r]);
                    ++rowCounter;
                }
            }
        }
        const uint32_t count = rawRows != nullptr ? rawCount : 0;
        // Rows of an id no word has (0) would hold the cursor for good.
        while (rawCursor < count && rawRows[rawCursor].wordId < id)
            ++rawCursor;
        while (written && rawCursor < count && rawRows[rawCursor].wordId == id) {
            const SWordIndexRawRow& r = rawRows[rawCursor];
            written = put(SWordIndexRow{r.docNumber, r.position, r.position2, r.page});
            ++rowCounter;
            ++rawCursor;
        }
        if (!written || !lookWord.SetRow(id, SLookWordRow{start, rowCounter - 1})) {
            SDLogPPErrorF("CSearchClient::MergeIndexFiles - Failed to write the rows of word %u", unsigned(id));
            closeBlock();
            return kWriterMergeFailed;
        }
        if (removal && rowCounter == start)
            emptied.push_back(id);
        if (m_pProgress && !m_pProgress->MergeRow()) {
            closeBlock();
            return kWriterCancelled;
        }
    }
    if (output.IsOpen() && !closeBlock()) {
        SDLogPPErrorF("CSearchClient::MergeIndexFiles - Failed to write block %u", unsigned(block));
        return kWriterMergeFailed;
    }
    if (!emptied.empty() && !MarkWordsAsDeleted(emptied))
        return kWriterMergeFailed;
    if (sortKeys != nullptr)
        SortWordRowsByDocumentOrder(lookWord, sortKeys);
    if (m_pProgress && !m_pProgress->BeginOptimize())
        return kWriterCancelled;
    return kWriterOk;
}

bool CIndexFileWriter::SortWordRowsByDocumentOrder(TLookupTable<SLookWordRow>& lookWord,
                                                   TLookupTable<SSortWordIndexRow>* sortKeys)
{
    if (sortKeys == nullptr || !sortKeys->ReopenReadWrite() || sortKeys->Count() == 0)
        return false;
    TLookupTable<SLookSortWordIndexRow> positions;
    const uint64_t bytes = (uint64_t(GetMaxDocumentNumber()) + 1) * sizeof(SLookSortWordIndexRow);
    const std::string name = positions.MakeTempFileName();
    if (bytes > UINT32_MAX || name.empty() || !positions.Create(name, uint32_t(bytes), false, true))
        return false;

    auto* keys = reinterpret_cast<SSortWordIndexRow*>(sortKeys->GetData());
    const uint32_t keyCount = sortKeys->Count();
    std::sort(keys, keys + keyCount,
              [](const SSortWordIndexRow& a, const SSortWordIndexRow& b) { return CompareSortRows(a, b) < 0; });

    std::vector<SIndexedDocument> documents;
    if (m_pHost == nullptr || !m_pHost->GetIndexedDocumentsByType(documents) || documents.empty())
        return true;
    // Both lists run in (type, local id) order: a document without a sort
    // row stops the cursor at the next greater row, so the documents after
    // it still find theirs.
    uint32_t cursor = 0;
    for (const SIndexedDocument& d : documents) {
        const SSortWordIndexRow sought{0, d.localId, d.docType};
        while (cursor < keyCount && CompareSortRows(keys[cursor], sought) < 0)
            ++cursor;
        if (cursor < keyCount && CompareSortRows(keys[cursor], sought) == 0) {
            positions.SetRow(d.docNumber, SLookSortWordIndexRow{keys[cursor].sortPosition});
            ++cursor;
        }
    }

    TLookupTable<SLookSortWordIndexRow>* previous = SetThreadSortPositions(&positions);
    CWordIndexBlock block(m_strWorkFolder);
    bool ok = true;
    for (uint32_t id = 1; id < lookWord.Count() && ok; ++id) {
        const SLookWordRow* run = lookWord.Seek(id);
        if (run == nullptr || run->firstRow > run->lastRow)
            continue;
        if (!block.OpenFor(id, true)) {
            ok = false;
            break;
        }
        TLookupTable<SWordIndexRow>& rows = block.Table();
        if (run->lastRow >= rows.Count())
            continue;
        auto* first = reinterpret_cast<SWordIndexRow*>(rows.GetData()) + run->firstRow;
        auto* last = reinterpret_cast<SWordIndexRow*>(rows.GetData()) + run->lastRow + 1;
        std::sort(first, last, [](const SWordIndexRow& a, const SWordIndexRow& b) {
            return CompareOccurrencesBySortPosition(a, b) < 0;
        });
    }
    SetThreadSortPositions(previous);
    return ok;
}

bool CIndexFileWriter::FlushWrittenWheel()
{
    fs::FileSystem& files = fs::Current();
    std::set<std::string> folders;
    for (const std::string& path : m_wheelWritten) {
        const int fd = files.Open(path.c_str(), O_RDONLY, 0);
        const bool flushed = fd >= 0 && files.Flush(fd) == 0;
        if (fd >= 0)
            (void)files.Close(fd);  // opened only to flush; the flush answered
        if (!flushed) {
            SDLogPPErrorF("CSearchClient::FlushWrittenWheel - Failed to flush %s - Error = %d", path.c_str(),
                          int(LastError()));
            return false;
        }
        folders.insert(path.substr(0, path.rfind('/') + 1));
    }
    for (const std::string& folder : folders) {
        const int fd = files.Open(folder.c_str(), O_RDONLY | O_DIRECTORY, 0);
        const bool flushed = fd >= 0 && files.Flush(fd) == 0;
        if (fd >= 0)
            (void)files.Close(fd);  // opened only to flush; the flush answered
        if (!flushed) {
            SDLogPPErrorF("CSearchClient::FlushWrittenWheel - Failed to flush %s - Error = %d", folder.c_str(),
                          int(LastError()));
            return false;
        }
    }
    m_wheelWritten.clear();
    return true;
}

bool CIndexFileWriter::FlushWorkFolder()
{
    fs::FileSystem& files = fs::Current();
    const pathfs::FilePath folder{StoredPath(m_strWorkFolder)};
    std::vector<std::string> names;
    if (pathfs::ListFolder(folder, names) != 0) {
        SDLogPPErrorF("CSearchClient::FlushWorkFolder - Failed to list %s - Error = %d", folder.c_str(),
                      int(LastError()));
        return false;
    }
    for (const std::string& name : names) {
        // The blocks' places are a cache, never a source of truth: not flushed.
        if (name.ends_with(".wpl"))
            continue;
        const pathfs::FilePath path = folder.Child(name);
        struct stat status {};
        if (pathfs::LinkStat(path, &status) != 0 || !S_ISREG(status.st_mode))
            continue;
        const int fd = pathfs::Open(path, O_RDONLY, 0);
        const bool flushed = fd >= 0 && files.Flush(fd) == 0;
        if (fd >= 0)
            (void)files.Close(fd);  // opened only to flush; the flush answered
        if (!flushed) {
            SDLogPPErrorF("CSearchClient::FlushWorkFolder - Failed to flush %s - Error = %d", path.c_str(),
                          int(LastError()));
            return false;
        }
    }
    const int fd = pathfs::Open(folder, O_RDONLY | O_DIRECTORY, 0);
    const bool flushed = fd >= 0 && files.Flush(fd) == 0;
    if (fd >= 0)
        (void)files.Close(fd);  // opened only to flush; the flush answered
    return flushed;
}

bool CIndexFileWriter::FindWordId(const std::string& word, TLookupTable<SLookTextRow>& lookText, CMemoryMapFile& text,
                                  uint32_t& wordId)
{
    const uint32_t count = lookText.Count();
    if (count == 0)
        return false;
    const auto* rows = reinterpret_cast<const SLookTextRow*>(lookText.GetData());
    const CTextAt at = TextOf(text);
    uint32_t row = 0;
    if (!FindAnyRow(count, [&](uint32_t i) { return CompareWordText(word, at(rows[i])); }, row))
        return false;
    wordId = rows[row].wordId;
    return true;
}

bool CIndexFileWriter::FindMatchingWordIds(const SWordPattern& pattern, TLookupTable<SLookTextRow>& lookText,
                                           CMemoryMapFile& text, std::vector<uint32_t>& wordIds)
{
    const uint32_t count = lookText.Count();
    if (count == 0)
        return false;
    const auto* rows = reinterpret_cast<const SLookTextRow*>(lookText.GetData());
    const CTextAt at = TextOf(text);
    auto compare = [&](uint32_t i) { return CompareWordPrefix(pattern.text, at(rows[i]), pattern.length, pattern.wildcard); };
    uint32_t match = 0;
    if (!FindAnyRow(count, compare, match))
        return false;
    while (match > 0 && compare(match - 1) == 0)
        --match;
    for (uint32_t i = match; i < count && compare(i) == 0; ++i) {
        if (pattern.wildcard &&
            CompareWordPrefix(pattern.text, at(rows[i]), pattern.text.size(), pattern.wildcard) != 0)
            continue;
        wordIds.push_back(rows[i].wordId);
    }
    return true;
}

bool CIndexFileWriter::ResizeWordLookup(TLookupTable<SLookWordRow>& lookWord)
{
    TLookupTable<SLookTextRow> lookText;
    int32_t status = 0;
    if (!OpenTable(lookText, m_strWorkFolder + indexfiles::kLookText, false, status)) {
        SDLogPPErrorF("CSearchClient::ResizeWordLookup - Failed to open/read file: %s%s - Error = %d",
                      m_strWorkFolder.c_str(), indexfiles::kLookText, int(LastError()));
        return false;
    }
    const uint64_t rows = uint64_t(lookText.Count()) + 1;
    lookText.Close();
    if (rows * sizeof(SLookWordRow) > UINT32_MAX)
        return false;
    return lookWord.OpenResize(m_strWorkFolder + indexfiles::kLookWord, uint32_t(rows * sizeof(SLookWordRow)));
}

bool CIndexFileWriter::ResizeDocLookups(TLookupTable<SLookSpeechRow>& lookPassages,
                                        TLookupTable<SLookPageRow>& lookPages,
                                        TLookupTable<SLookPageRow>& lookNativePages,
                                        TLookupTable<SLookDocIdRow>& lookDocs)
{
    const uint64_t rows = uint64_t(GetMaxDocumentNumber()) + 1;
    struct SStep {
        CMemoryMapFile& table;
        const char* name;
        size_t rowSize;
        const char* failure;
    };
    const SStep steps[] = {
        {lookPassages, indexfiles::kLookPassages, sizeof(SLookSpeechRow),
         "ResizeDocLookups - Resize error for SpeechRowLookup - Check for read-only files"},
        {lookPages, indexfiles::kLookPages, sizeof(SLookPageRow),
         "ResizeDocLookups - Resize error for PageOffsetLookup - Check for read-only files"},
        {lookNativePages, indexfiles::kLookNativePages, sizeof(SLookPageRow),
         "ResizeDocLookups - Resize error for VT PageLookup - Check for read-only files"},
        {lookDocs, indexfiles::kLookDoc, sizeof(SLookDocIdRow),
         "ResizeDocLookups - Resize error for DocIDLookup - Check for read-only files"},
    };
    for (const SStep& step : steps) {
        const uint64_t bytes = rows * step.rowSize;
        if (bytes > UINT32_MAX || !step.table.OpenResize(m_strWorkFolder + step.name, uint32_t(bytes))) {
            SDLOG_ERROR(step.failure);
            return false;
        }
    }
    return true;
}

uint32_t CIndexFileWriter::GetMaxDocumentNumber()
{
    return m_pHost ? m_pHost->GetMaxDocumentNumber() : 1;
}

bool CIndexFileWriter::MarkWordsAsDeleted(const std::vector<uint32_t>& wordIds)
{
    const std::string& work = m_strWorkFolder;
    TLookupTable<SLookTextRow> lookText;
    CMemoryMapFile text;
    int32_t status = 0;
    for (auto [table, name] : {std::pair<CMemoryMapFile*, const char*>{&lookText, indexfiles::kLookText},
                               std::pair<CMemoryMapFile*, const char*>{&text, indexfiles::kText}}) {
        if (!OpenTable(*table, work + name, true, status)) {
            SDLogPPErrorF("CSearchClient::MarkWordsAsDeleted - Failed to open/read file: %s%s - Error = %d",
                          work.c_str(), name, int(LastError()));
            return false;
        }
    }
    const uint32_t count = lookText.Count();
    if (count == 0)
        return true;
    const auto* rows = reinterpret_cast<const SLookTextRow*>(lookText.GetData());
    // One pass over the table instead of one per word.
    std::unordered_map<uint32_t, uint32_t> offsets;
    offsets.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
        offsets.emplace(uint32_t(rows[i].wordId), uint32_t(rows[i].textOffset));
    char* chars = reinterpret_cast<char*>(text.GetData());
    const uint32_t size = chars ? text.GetSize() : 0;
    for (uint32_t id : wordIds) {
        const auto found = offsets.find(id);
        if (found == offsets.end())
            continue;
        for (uint32_t at = found->second; at < size && chars[at] != '\0'; ++at)
            chars[at] = '#';
    }
    SortLookText(lookText, text, 0);
    return true;
}
