// CImportFileBuffer: a whole file in memory, from which the converters'
// side-file readers take fixed-size records. The block is one byte longer
// than the file and ends in 0, so a text file reads as a terminated string.
//
// A file that is not open, empty, unreadable or of 2 GiB or more leaves the
// buffer without data (the size is a signed 32-bit count); every later Read
// of a count above 0 then fails, which the readers report as their own
// error. The buffer owns its block. One thread.
#pragma once

#include "foundation/lfile.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CImportFileBuffer {
public:
    CImportFileBuffer() = default;
    ~CImportFileBuffer() = default;
    CImportFileBuffer(const CImportFileBuffer&) = delete;
    CImportFileBuffer& operator=(const CImportFileBuffer&) = delete;

    // Reads the file from its current position into a new block; the size
    // is what was read. Raises std::bad_alloc when the block cannot be had.
    void Load(QVFC::LFile& file);
    // Copies the next count bytes into destination and moves on. False
    // (nothing copied, cursor kept) when fewer remain, for a negative count,
    // and without a destination unless count is 0.
    bool Read(void* destination, int32_t count);
    // Frees the block; the size keeps its value.
    void Release();

    const char* GetData() const { return m_pStart.get(); }
    int32_t GetSize() const { return m_nSize; }
    bool HasData() const { return m_pStart != nullptr && m_nSize > 0; }

private:
    std::unique_ptr<char[]> m_pStart;
    const char* m_pCursor = nullptr;
    int32_t m_nSize = 0;
};

// The plain-text converter's side file, read from the open file's current
// position through a CImportFileBuffer: the version text "1.0", then
// fixed-size records until one is short (that one is dropped). Any other
// version, and an empty or unopened file, throws QVFC::LFileException
// "Incorrect LPX file format". recordSize 0 gives no records.
std::vector<std::string> ReadSideFileRecords(QVFC::LFile& file, size_t recordSize);
