/*
 * Reads the index of a transcript file and hands out decoded page records by page index. Open
 * takes the protect marker and lump base from the raw trailer, then reads the header and index
 * through ReadAt, and the tables it fills drive all later lookups. ReadLump bounds a lump with
 * those tables and decodes it either from the bytes kept by HoldLumps or from the file through
 * CodecRead and CodecWrite. Those two keep their progress in members, so one object runs one
 * decode at a time. Offsets in the file count from the lump base, while ReadAt takes absolute
 * positions.
 */
#include "transcript/indexlumpfile.h"

#include "base/sdlogger.h"
#include "base/lascii.h"
#include "foundation/lbyteorder.h"
#include "transcript/txcrc.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

bool EndsWithExe(const std::string& path)
{
    // Open and TranscriptNameHasEnvelope share this test so that they agree on a name: "a.EXE"
    // passes, a bare ".exe" does not.
    return path.size() > 4 && QVFC::AsciiEndsWithNoCase(path, ".exe");
}

}  // namespace

bool TranscriptNameHasEnvelope(const std::string& path)
{
    return EndsWithExe(path);
}

uint64_t MaxLumpRecordLength(uint64_t compressedBytes)
{
    // Partial blocks are dropped by the division: 13 bytes are 104 bits, so 2 blocks and a bound
    // of 33554432; 6 bytes are 48 bits, so 0.
    const uint64_t blocks = compressedBytes * 8 / 52;
    return blocks * 65536u * 256u;
}

CIndexLumpFile::CIndexLumpFile() = default;

CIndexLumpFile::~CIndexLumpFile()
{
    Close();
}

bool CIndexLumpFile::Fail(const std::string& why)
{
    m_lastError = "Transcript file " + m_path + ": " + why;
    SDLOG_WARN(m_lastError);
    return false;
}

// Leaves m_path, m_keyed and m_lastError alone: failOpen closes first and still needs the path for
// its message.
void CIndexLumpFile::Close()
{
    ReleaseLumps();
    static_cast<void>(m_file->Close());  // opened for reading only
    m_lumpOffsets.clear();
    m_pageNumbers.clear();
    m_sortedOffsets.clear();
    m_protected = false;
    m_fileSize = 0;
    m_lumpBase = 0;
    m_auxStart = 0;
    m_indexOffset = 0;
}

uint64_t CIndexLumpFile::GetAuxLimit() const
{
    // With 1000 bytes the limit is 988, or 972 when protected. The result depends on m_protected
    // and m_fileSize, so Open sets both before it asks.
    const uint64_t trailer = kTranscriptTrailerSize + (m_protected ? kTranscriptCheckBlockSize : 0);
    return m_fileSize > trailer ? m_fileSize - trailer : 0;
}

bool CIndexLumpFile::Open(const std::string& path, uint16_t& pageCount, const CTranscriptKey& password)
{
    Close();
    pageCount = 0;
    m_lastError.clear();
    m_path = path;
    m_keyed = false;
    if (!password.Empty()) {
        // The key must be in place before the first ReadAt on a protected file, which is the read
        // of the lump header below.
        SetKey(password.Upper());
        m_keyed = true;
    }

    if (!m_file->Open(path, kXFileModeRead))
        return Fail("cannot be opened");
    const int64_t length = m_file->GetLength();
    if (length < 0) {
        Close();
        return Fail("its length cannot be read");
    }
    m_fileSize = static_cast<uint64_t>(length);
    auto failOpen = [this](const std::string& why) {
        Close();
        return Fail(why);
    };
    if (m_fileSize < kTranscriptTrailerSize + 8)
        return failOpen("too short for a transcript");

    // The trailer is never enciphered.
    uint8_t trailer[kTranscriptTrailerSize];
    // Read straight from the file and not through ReadAt, because ReadAt picks its path by
    // m_protected, which is known only after this.
    if (m_file->Seek(static_cast<int64_t>(m_fileSize - kTranscriptTrailerSize), 0) < 0 ||
        m_file->Read(trailer, sizeof trailer) != static_cast<int32_t>(sizeof trailer))
        return failOpen("the trailer cannot be read");
    m_protected = QVFC::LoadLE32(trailer) == kTranscriptProtectMarker;
    if (m_protected && !m_keyed)
        return failOpen("the file is protected and no password was given");
    if (m_protected && m_fileSize < kTranscriptTrailerSize + kTranscriptCheckBlockSize + 8)
        return failOpen("too short for a protected transcript");
    m_lumpBase = EndsWithExe(path) ? QVFC::LoadLE32(trailer + 8) : 0;

    const uint64_t limit = GetAuxLimit();
    // The base is 64 bits wide, so adding 32-bit values from the file to it cannot wrap past the
    // limit.
    if (m_lumpBase + 8 > limit)
        return failOpen("the lump base lies outside the file");

    uint8_t header[8];
    if (ReadAt(m_lumpBase, header, 8) != 8)
        return failOpen("the lump header cannot be read");
    m_indexOffset = QVFC::LoadLE32(header);
    const uint32_t auxOffset = QVFC::LoadLE32(header + 4);
    const uint64_t indexStart = m_lumpBase + m_indexOffset;
    // An offset below 8 would put the index on top of the 8-byte lump header.
    if (m_indexOffset < 8 || indexStart + 4 > limit)
        return failOpen("the index offset lies outside the file");

    uint8_t countBytes[4];
    if (ReadAt(indexStart, countBytes, 4) != 4)
        return failOpen("the page count cannot be read");
    const uint32_t count = QVFC::LoadLE32(countBytes);
    // Each page takes 8 index bytes, 4 for its offset and 4 for its number. Checking this before
    // the tables are allocated keeps a wild count from asking for memory.
    if (indexStart + 4 + static_cast<uint64_t>(count) * 8 > limit)
        return failOpen("the page count does not fit the file");
    if (count > 65535)
        return failOpen("more pages than a transcript can address");

    std::vector<uint8_t> tables(static_cast<size_t>(count) * 8);
    if (count > 0 && ReadAt(indexStart + 4, tables.data(), static_cast<uint32_t>(tables.size())) != tables.size())
        return failOpen("the index cannot be read");
    m_lumpOffsets.resize(count);
    m_pageNumbers.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        m_lumpOffsets[i] = QVFC::LoadLE32(&tables[i * 4]);
        // All offsets come first, then all page numbers: with 3 pages the offsets start at bytes
        // 0, 4 and 8 and the numbers at 12, 16 and 20.
        m_pageNumbers[i] = QVFC::LoadLE32(&tables[(count + i) * 4]);
        if (m_lumpOffsets[i] != 0)
            m_sortedOffsets.push_back(m_lumpOffsets[i]);
    }
    std::sort(m_sortedOffsets.begin(), m_sortedOffsets.end());
    m_sortedOffsets.erase(std::unique(m_sortedOffsets.begin(), m_sortedOffsets.end()), m_sortedOffsets.end());

    if (auxOffset != 0) {
        if (m_lumpBase + auxOffset < limit)
            m_auxStart = m_lumpBase + auxOffset;
        else
            Fail("the auxiliary-data offset lies outside the file; the block is ignored");
    }
    pageCount = static_cast<uint16_t>(count);
    return true;
}

bool CIndexLumpFile::Reopen(uint16_t& pageCount, const CTranscriptKey& password)
{
    if (m_path.empty())
        return Fail("no file to reopen");
    // All that can fail runs on this second object, so an early return leaves the tables,
    // descriptor and key of the current one untouched.
    CIndexLumpFile fresh;
    uint16_t count = 0;
    if (!fresh.Open(m_path, count, password)) {
        m_lastError = fresh.m_lastError;
        return false;
    }
    const std::string& upper = password.Upper();
    if (fresh.m_protected) {
        // Open cannot tell a wrong key; the check block can, before any
        // page is read with it. The block is stored as enciphered.
        uint8_t block[kTranscriptCheckBlockSize];
        const uint64_t at = fresh.m_fileSize - kTranscriptTrailerSize - kTranscriptCheckBlockSize;
        if (fresh.m_file->Seek(static_cast<int64_t>(at), 0) < 0 ||
            fresh.m_file->Read(block, sizeof block) != static_cast<int32_t>(sizeof block) ||
            !TestPasswordCheckBlock(block, upper))
            return Fail("the password does not open the file now at this path; the open file is kept");
    }

    if (fresh.m_keyed)
        SetKey(upper);
    m_keyed = fresh.m_keyed;
    m_file.swap(fresh.m_file);
    std::swap(m_protected, fresh.m_protected);
    std::swap(m_fileSize, fresh.m_fileSize);
    std::swap(m_lumpBase, fresh.m_lumpBase);
    std::swap(m_auxStart, fresh.m_auxStart);
    std::swap(m_indexOffset, fresh.m_indexOffset);
    m_lumpOffsets.swap(fresh.m_lumpOffsets);
    m_pageNumbers.swap(fresh.m_pageNumbers);
    m_sortedOffsets.swap(fresh.m_sortedOffsets);
    // ReadLump prefers held bytes whenever there are any, so keeping them would pair the new
    // offsets with the old contents.
    ReleaseLumps();  // the old file's
    m_lastError = fresh.m_lastError;  // a note on an ignored block, if any
    pageCount = count;
    return true;  // fresh closes the old descriptor
}

uint32_t CIndexLumpFile::GetPageNumber(uint32_t index) const
{
    return index < m_pageNumbers.size() ? m_pageNumbers[index] : 0;
}

uint32_t CIndexLumpFile::ReadAt(uint64_t pos, void* buffer, uint32_t count)
{
    if (!m_file->IsOpen() || count == 0)
        return 0;
    if (m_protected)
        return ReadDecrypted(*m_file, pos, buffer, count);
    // Seeking on every call lets the trailer and checksum reads move the shared file position
    // between calls.
    if (m_file->Seek(static_cast<int64_t>(pos), 0) < 0)
        return 0;
    uint32_t got = 0;
    auto* out = static_cast<uint8_t*>(buffer);
    // A single Read may deliver less than asked, so it repeats until count is met. The end of the
    // file and an error both show as a short result.
    while (got < count) {
        const int32_t n = m_file->Read(out + got, count - got);
        if (n <= 0)
            break;
        got += static_cast<uint32_t>(n);
    }
    return got;
}

bool CIndexLumpFile::ReadStoredFileCrc(uint32_t& crc)
{
    uint8_t word[4];
    // The 12-byte trailer holds the protect marker at end - 12, this checksum at end - 8 and the
    // lump base at end - 4.
    if (!m_file->IsOpen() || m_fileSize < 8 || m_file->Seek(static_cast<int64_t>(m_fileSize - 8), 0) < 0 ||
        m_file->Read(word, sizeof word) != static_cast<int32_t>(sizeof word))
        return false;
    crc = QVFC::LoadLE32(word);
    return true;
}

bool CIndexLumpFile::StampFile(TXFileStamp& stamp) const
{
    return m_file->IsOpen() && StampOpenFile(m_file->GetDescriptor(), stamp);
}

bool CIndexLumpFile::ComputeStoredCrc(uint64_t start, uint64_t end, uint32_t& crc)
{
    if (!m_file->IsOpen() || end > m_fileSize)
        return false;
    return ComputeFileCrc(*m_file, static_cast<int64_t>(start), static_cast<int64_t>(end), crc);
}

uint64_t CIndexLumpFile::LumpEnd(uint32_t offset) const
{
    // With sorted offsets 8, 200 and 500 and the index at 400, the lump at 8 ends at 200, and the
    // one at 200 ends at 400 because 500 lies past the index.
    auto next = std::upper_bound(m_sortedOffsets.begin(), m_sortedOffsets.end(), offset);
    uint32_t end = m_indexOffset;
    if (next != m_sortedOffsets.end() && *next < end)
        end = *next;
    return end;
}

uint32_t CIndexLumpFile::CodecRead(void* buffer, uint32_t count, void* context)
{
    auto* self = static_cast<CIndexLumpFile*>(context);
    // Answering 0 at the lump's end tells the decoder its input is over, so it does not run on
    // into the next lump.
    if (self->m_readPos >= self->m_readEnd)
        return 0;
    const uint64_t left = self->m_readEnd - self->m_readPos;
    const uint32_t want = static_cast<uint32_t>(std::min<uint64_t>(count, left));
    const uint32_t got = self->ReadAt(self->m_readPos, buffer, want);
    // The request was already cut to the lump, so a short read here means the file failed.
    // ReadLump uses the flag to tell an unreadable lump from a damaged one.
    if (got < want)
        self->m_readFailed = true;
    self->m_readPos += got;
    return got;
}

uint32_t CIndexLumpFile::CodecWrite(const void* buffer, uint32_t count, void* context)
{
    auto* self = static_cast<CIndexLumpFile*>(context);
    // Taking less than count makes Decompress give up, so output cannot run past the record
    // buffer.
    const uint32_t take = std::min(count, self->m_outRoom);
    std::memcpy(self->m_out, buffer, take);
    self->m_out += take;
    self->m_outRoom -= take;
    return take;
}

bool CIndexLumpFile::HoldLumps()
{
    ReleaseLumps();
    if (!m_file->IsOpen() || m_indexOffset == 0)
        return false;
    // The copy starts at the lump base and includes the header, so a lump offset indexes it
    // directly. Open requires m_indexOffset to be at least 8, so an empty m_held can stand for
    // nothing held.
    m_held.resize(m_indexOffset);
    if (ReadAt(m_lumpBase, m_held.data(), m_indexOffset) != m_indexOffset) {
        ReleaseLumps();
        return false;
    }
    return true;
}

void CIndexLumpFile::ReleaseLumps()
{
    // Swapping with a temporary gives the memory back, where clear() would keep the capacity.
    std::vector<uint8_t>().swap(m_held);
}

bool CIndexLumpFile::ReadLump(uint32_t index, std::vector<uint8_t>& data, uint32_t& pageNumber)
{
    data.clear();
    pageNumber = GetPageNumber(index);
    if (index >= m_lumpOffsets.size() || m_lumpOffsets[index] == 0)
        return true;
    const uint32_t offset = m_lumpOffsets[index];
    auto page = [index] { return "page index " + std::to_string(index); };
    if (offset < 8 || static_cast<uint64_t>(offset) + 4 > m_indexOffset)
        return Fail(page() + ": the lump offset lies outside the lump region");

    // The region was bounded on open, so a held one has every lump whole.
    const bool held = !m_held.empty();
    uint8_t lengthBytes[4];
    if (held)
        std::memcpy(lengthBytes, m_held.data() + offset, 4);
    else if (ReadAt(m_lumpBase + offset, lengthBytes, 4) != 4)
        return Fail(page() + ": the lump length cannot be read");
    const uint32_t length = QVFC::LoadLE32(lengthBytes);
    if (length == 0)
        return true;
    const uint64_t streamStart = static_cast<uint64_t>(offset) + 4;
    const uint64_t streamEnd = LumpEnd(offset);
    // If the next lump starts inside this length word, say at 102 for a lump at 100, the stream
    // would begin at 104 and end at 102. It counts as 0 bytes, and the check against
    // MaxLumpRecordLength then refuses it.
    const uint64_t streamBytes = streamEnd > streamStart ? streamEnd - streamStart : 0;
    if (length > kMaxPageRecordLength)
        return Fail(page() + ": the record length " + std::to_string(length) + " is above the bound of " +
                    std::to_string(kMaxPageRecordLength) + " bytes");
    // One block can already yield 16 MiB, the bound checked above, so this only turns away streams
    // under 7 bytes, too short for a block. Both checks come before the resize, so a damaged
    // length allocates nothing.
    if (length > MaxLumpRecordLength(streamBytes))
        return Fail(page() + ": the record length " + std::to_string(length) + " cannot come from its lump");

    data.resize(length);
    if (held) {
        if (!DecompressMemory(m_held.data() + streamStart, static_cast<size_t>(streamBytes), data.data(), length)) {
            data.clear();
            return Fail(page() + ": the lump is damaged");
        }
        return true;
    }
    // CodecRead passes these to ReadAt, so the lump base is added here; the held path above
    // indexes from the base and does not need it.
    m_readPos = m_lumpBase + streamStart;
    m_readEnd = m_lumpBase + streamEnd;
    m_out = data.data();
    m_outRoom = length;
    m_readFailed = false;
    const int ok = Decompress(length, CodecRead, CodecWrite, this);
    // The buffer belongs to the caller, so the pointer into it is dropped as soon as the decode
    // ends.
    m_out = nullptr;
    if (!ok || m_outRoom != 0) {
        data.clear();
        return Fail(page() + (m_readFailed ? ": the lump cannot be read" : ": the lump is damaged"));
    }
    return true;
}
