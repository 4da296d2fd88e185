/*
 * Loads a file into one zero-terminated block and hands its bytes out in order through a cursor.
 * Load fills the block, Read copies from the cursor onwards, and ReadSideFileRecords uses both to
 * split a side file into its version text and equal records. Load clears the old state first and
 * sets the members last, so a Load that gives up leaves an empty buffer.
 */
#include "import/importwizard/core/importfilebuffer.h"

#include "foundation/lexception.h"

#include <cstring>

void CImportFileBuffer::Load(QVFC::LFile& file) {
    m_pStart.reset();
    m_pCursor = nullptr;
    m_nSize = 0;
    if (!file.IsOpen())
        return;
    // 2 GiB and more (the failure value among them) reads as negative.
    const auto size = static_cast<int32_t>(file.GetSize());
    if (size < 1)
        return;
    // Zero-filled, and the size is what the file gave: a short or failed
    // read must not hand out bytes that were never read.
    std::unique_ptr<char[]> block(new char[static_cast<size_t>(size) + 1]());
    const int64_t got = file.Read(block.get(), static_cast<uint32_t>(size));
    if (got < 1)
        return;
    m_nSize = static_cast<int32_t>(got);
    block[static_cast<size_t>(m_nSize)] = '\0';
    m_pStart = std::move(block);
    m_pCursor = m_pStart.get();
}

bool CImportFileBuffer::Read(void* destination, int32_t count) {
    if (!destination)
        return count == 0;
    if (count < 0)
        return false;
    if (count == 0)
        return true;
    if (!m_pStart || m_nSize <= 0)
        return false;
    int64_t used = m_pCursor - m_pStart.get();
    if (used > m_nSize)
        used = m_nSize;
    // The sum is made in 64 bits, so a count near INT32_MAX cannot overflow it. With 10 bytes
    // loaded and 8 used, a count of 2 passes and 3 fails.
    if (used + count > m_nSize)
        return false;
    std::memcpy(destination, m_pCursor, static_cast<size_t>(count));
    m_pCursor += count;
    return true;
}

void CImportFileBuffer::Release() {
    m_pStart.reset();
    m_pCursor = nullptr;
}

std::vector<std::string> ReadSideFileRecords(QVFC::LFile& file, size_t recordSize) {
    CImportFileBuffer buffer;
    buffer.Load(file);
    char version[3];
    if (!buffer.Read(version, 3) || std::memcmp(version, "1.0", 3) != 0)
        throw QVFC::LFileException("Incorrect LPX file format");
    std::vector<std::string> records;
    // The upper bound keeps the cast to int32_t below from changing the value.
    if (recordSize == 0 || recordSize > static_cast<size_t>(INT32_MAX))
        return records;
    std::string record(recordSize, '\0');
    while (buffer.Read(record.data(), static_cast<int32_t>(recordSize)))
        records.push_back(record);
    return records;
}
