/*
 * Reads a binary video index: a header and version, a table of line counts per page, then records
 * with a label, a source and a run of 32-bit entries. Open validates the layout and keeps the
 * tables in memory, but only notes where each record's entries lie. To read them, call SeekEntries
 * and then ReadValue as many times as it returned, since both share the one file position.
 */
#include "transcript/videosync.h"

#include "foundation/lbyteorder.h"
#include "util/nativepath.h"
#include "util/pathfs.h"

#include <cstring>
#include <stdexcept>

namespace pqvc {

namespace {

// Size of a record with no entries: the two text fields, then first line, entry count and trailing
// word.
constexpr int64_t kRecordFixedSize = CVidFile::kLabelSize + CVidFile::kSourceSize + 4 + 4 + 4;

std::string FieldText(const char* field, size_t width)
{
    // A field filled to its full width has no terminator, so the width bounds the text.
    const void* zero = std::memchr(field, '\0', width);
    return std::string(field, zero ? static_cast<const char*>(zero) - field : width);
}

}  // namespace

CVidFile::~CVidFile()
{
    Close();
}

// Only the stream and its size are reset; records and page table stay readable until the next
// Open.
void CVidFile::Close()
{
    if (m_pFile)
        std::fclose(m_pFile);
    m_pFile = nullptr;
    m_fileSize = 0;
}

int64_t CVidFile::Remaining() const
{
    const long pos = std::ftell(m_pFile);
    // A failed position query counts as nothing left, so a nonzero count is refused.
    return pos < 0 ? 0 : m_fileSize - pos;
}

bool CVidFile::ReadBytes(void* buffer, size_t count)
{
    return std::fread(buffer, 1, count, m_pFile) == count;
}

bool CVidFile::ReadU32(uint32_t& value)
{
    uint8_t b[4];
    if (!ReadBytes(b, sizeof b))
        return false;
    value = QVFC::LoadLE32(b);
    return true;
}

bool CVidFile::Open(const std::string& path)
{
    Close();
    m_pageTable.clear();
    m_records.clear();
    m_pageCount = 0;
    m_recordCount = 0;
    m_afterVersion = 0;

    m_pFile = pathfs::OpenStream(StoredPath(path), "rb");
    if (!m_pFile)
        return false;
    if (std::fseek(m_pFile, 0, SEEK_END) != 0 || (m_fileSize = std::ftell(m_pFile)) < 0 ||
        std::fseek(m_pFile, 0, SEEK_SET) != 0)
        return false;

    char header[kHeaderSize];
    uint32_t version = 0;
    if (!ReadBytes(header, sizeof header) || !ReadU32(version) || version != kVersion)
        return false;
    m_afterVersion = std::ftell(m_pFile);

    // Each page takes one byte, so a count above the bytes left is refused before anything is
    // allocated for it.
    if (!ReadU32(m_pageCount) || int64_t(m_pageCount) > Remaining())
        return false;
    std::vector<uint8_t> lines(m_pageCount);
    if (m_pageCount && !ReadBytes(lines.data(), lines.size()))
        return false;
    m_pageTable.reserve(m_pageCount);
    // Holds the lines before the current page: counts 25, 25, 30 give the table 0, 25, 50.
    uint64_t before = 0;
    for (uint8_t n : lines) {
        // A sum past 32 bits needs a file of more than 16 million pages;
        // hold it at the top rather than wrap.
        m_pageTable.push_back(before > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(before));
        before += n;
    }

    if (!ReadU32(m_recordCount) || int64_t(m_recordCount) > Remaining() / kRecordFixedSize)
        return false;
    m_records.reserve(m_recordCount);
    for (uint32_t r = 0; r < m_recordCount; ++r) {
        char label[kLabelSize];
        char source[kSourceSize];
        VID_REC rec;
        if (!ReadBytes(label, sizeof label) || !ReadBytes(source, sizeof source) ||
            !ReadU32(rec.firstLine) || !ReadU32(rec.entryCount))
            return false;
        rec.label = FieldText(label, sizeof label);
        rec.source = FieldText(source, sizeof source);
        rec.entryPosition = std::ftell(m_pFile);
        // Widened to 64 bits so a huge count cannot wrap past the check, which also leaves room
        // for the trailing word.
        const int64_t entryBytes = int64_t(rec.entryCount) * 4;
        if (entryBytes + 4 > Remaining() ||
            std::fseek(m_pFile, static_cast<long>(entryBytes), SEEK_CUR) != 0 ||
            !ReadU32(rec.trailing))
            return false;
        m_records.push_back(std::move(rec));
    }
    return true;
}

const CVidFile::VID_REC& CVidFile::GetRecord(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_records.size())
        throw std::invalid_argument("video record index out of range");
    return m_records[static_cast<size_t>(index)];
}

std::string CVidFile::GetLabel(int index) const
{
    return GetRecord(index).label;
}

std::string CVidFile::GetSource(int index) const
{
    return GetRecord(index).source;
}

uint32_t CVidFile::GetFirstLine(int index) const
{
    return GetRecord(index).firstLine;
}

// Returns 0 both for a record without entries and when the file is closed or the seek fails; a bad
// index throws.
uint32_t CVidFile::SeekEntries(int index)
{
    const VID_REC& rec = GetRecord(index);
    if (!m_pFile || std::fseek(m_pFile, static_cast<long>(rec.entryPosition), SEEK_SET) != 0)
        return 0;
    return rec.entryCount;
}

bool CVidFile::ReadValue(uint32_t& value)
{
    value = 0;
    return m_pFile && ReadU32(value);
}

uint32_t CVidFile::ReadValue()
{
    uint32_t value = 0;
    // A failed read gives 0, the same as a stored zero; use the bool overload to tell them apart.
    ReadValue(value);
    return value;
}

bool CVidFile::LocateLine(uint32_t line, uint32_t& page, uint32_t& offset) const
{
    for (size_t i = m_pageTable.size(); i-- > 0;) {
        if (m_pageTable[i] <= line) {
            page = static_cast<uint32_t>(i);
            offset = line - m_pageTable[i];
            return true;
        }
    }
    return false;
}

}  // namespace pqvc
