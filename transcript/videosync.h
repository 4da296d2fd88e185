// Reader of the video synchronisation file that another transcript
// product's exchange package carries ("transcript.vid"): for each video
// source, the video position of every transcript line from a first line on.
//
// Layout (little-endian): an 11-byte header (not compared), version (u32,
// must be 1), page count P (u32), P bytes of lines per page, record count R
// (u32), then R records: label (80 bytes) and source (200 bytes), each
// zero-terminated inside its field or taken whole, first line (u32, counted
// over the whole transcript from 0), entry count N (u32), N u32 entries,
// one trailing u32.
//
// Every count is checked against what the file holds before it is used: a
// count that would run past the end fails the open.
//
// Threads: one object, one thread. Failures: Open answers false; the
// record accessors throw std::invalid_argument for an index out of range.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace pqvc {

class CVidFile {
public:
    struct VID_REC {
        std::string label;
        std::string source;
        uint32_t firstLine = 0;
        uint32_t entryCount = 0;
        int64_t entryPosition = 0;  // file offset of the first entry
        uint32_t trailing = 0;
    };

    static constexpr size_t kHeaderSize = 11;
    static constexpr size_t kLabelSize = 80;
    static constexpr size_t kSourceSize = 200;
    static constexpr uint32_t kVersion = 1;

    CVidFile() = default;
    CVidFile(const CVidFile&) = delete;
    CVidFile& operator=(const CVidFile&) = delete;
    virtual ~CVidFile();

    // Frees what was open and reads the file's tables. False for a file
    // that cannot be opened, a short header, another version or a table
    // that runs past the end; what was read before the failure is kept.
    bool Open(const std::string& path);
    void Close();

    uint32_t GetRecordCount() const { return static_cast<uint32_t>(m_records.size()); }
    uint32_t GetPageCount() const { return m_pageCount; }
    std::string GetLabel(int index) const;
    std::string GetSource(int index) const;
    uint32_t GetFirstLine(int index) const;
    const VID_REC& GetRecord(int index) const;

    // Places the file at the record's first entry; answers its entry count.
    uint32_t SeekEntries(int index);
    // The next 32-bit entry; false (value 0) when the file gives no more.
    bool ReadValue(uint32_t& value);
    uint32_t ReadValue();

    // The page index and the offset within it of a line counted over the
    // whole transcript; the last page takes every line beyond its start.
    // False when the page table is empty.
    bool LocateLine(uint32_t line, uint32_t& page, uint32_t& offset) const;

    // Entry i: the number of lines before page i.
    const std::vector<uint32_t>& GetPageTable() const { return m_pageTable; }

private:
    bool ReadBytes(void* buffer, size_t count);
    bool ReadU32(uint32_t& value);
    int64_t Remaining() const;

    std::FILE* m_pFile = nullptr;
    int64_t m_fileSize = 0;
    int64_t m_afterVersion = 0;
    std::vector<uint32_t> m_pageTable;
    uint32_t m_pageCount = 0;
    uint32_t m_recordCount = 0;  // as read from the file
    std::vector<VID_REC> m_records;
};

}  // namespace pqvc
