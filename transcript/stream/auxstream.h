// Bounded little-endian readers and writers for the records of a transcript
// file: the auxiliary-data block, the print setups stored in it and the
// embedded objects. Numbers are little-endian; a text is a u16 length and
// that many Windows-1252 bytes without a terminating zero; a blob is a u32
// length and that many bytes.
//
// CTXAuxReader never reads outside [start, end) of its source: every length
// read from the file is checked against what is left before it is used, and
// the first failure sticks (later reads fail at once) with a message that
// names the field. Texts longer than the caller's room are cut and the rest
// of their bytes skipped, never rejected.
//
// CTXAuxWriter writes through an XFile (plain or enciphering); the first
// failed write sticks. A text longer than 65535 bytes is written cut to
// 65535.
//
// One thread at a time; neither object owns its source or file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class XFile;

// Where a reader takes its bytes: a file (through the cipher when the
// transcript is protected) or memory.
class ITXByteSource {
public:
    virtual ~ITXByteSource() = default;
    // Copies up to count bytes from absolute position pos into buffer and
    // answers how many it delivered (fewer only at the end or on an error).
    virtual uint32_t ReadAt(uint64_t pos, void* buffer, uint32_t count) = 0;
};

// A source over a block of memory (not owned).
class CTXMemorySource : public ITXByteSource {
public:
    CTXMemorySource(const void* data, size_t length) : m_data(static_cast<const uint8_t*>(data)), m_length(length) {}
    uint32_t ReadAt(uint64_t pos, void* buffer, uint32_t count) override;

private:
    const uint8_t* m_data;
    size_t m_length;
};

class CTXAuxReader {
public:
    // Reads [start, end) of source.
    CTXAuxReader(ITXByteSource& source, uint64_t start, uint64_t end);
    virtual ~CTXAuxReader() = default;

    bool ReadBytes(void* buffer, uint32_t count);
    bool Skip(uint64_t count);
    bool ReadU8(uint8_t& value);
    bool ReadU16(uint16_t& value);
    bool ReadI16(int16_t& value);
    bool ReadU32(uint32_t& value);
    bool ReadI32(int32_t& value);
    bool ReadDouble(double& value);
    // 16 bytes in the in-memory GUID order: u32, u16, u16, 8 bytes.
    bool ReadGuid(uint8_t guid[16]);
    // A u16-length text into a buffer of room bytes (room - 1 characters
    // kept and a terminating zero); the rest of the text is skipped.
    bool ReadText(char* buffer, size_t room);
    // A u16-length text, at most maxKeep characters kept.
    bool ReadText(std::string& text, size_t maxKeep = 65535);
    // A u32 length and that many bytes. A length beyond what is left fails.
    bool ReadBlob(std::vector<uint8_t>& data);
    // A counted list: the count is accepted only when count * minEntrySize
    // bytes are left, so a damaged count cannot make the caller allocate.
    bool CheckCount(uint64_t count, uint64_t minEntrySize);

    uint64_t Position() const { return m_pos; }
    uint64_t Remaining() const { return m_end > m_pos ? m_end - m_pos : 0; }
    bool Failed() const { return !m_error.empty(); }
    // The first failure: "<what> at offset <n>: <why>"; empty when none.
    const std::string& Error() const { return m_error; }
    // Marks the reader failed with a message of the caller's (for a value
    // that was read whole but is out of range).
    bool Fail(const std::string& what);
    // Names the field that the next reads belong to, for the error message.
    void SetField(const char* field) { m_field = field; }

private:
    ITXByteSource& m_source;
    uint64_t m_pos;
    uint64_t m_end;
    const char* m_field = "record";
    std::string m_error;
};

class CTXAuxWriter {
public:
    explicit CTXAuxWriter(XFile& out) : m_out(out) {}
    virtual ~CTXAuxWriter() = default;

    bool WriteBytes(const void* data, size_t count);
    bool WriteU8(uint8_t value);
    bool WriteU16(uint16_t value);
    bool WriteI16(int16_t value);
    bool WriteU32(uint32_t value);
    bool WriteI32(int32_t value);
    bool WriteDouble(double value);
    bool WriteGuid(const uint8_t guid[16]);
    // u16 length (cut to maxLength, at most 65535) and the bytes.
    bool WriteText(const char* text, size_t maxLength = 65535);
    bool WriteText(const std::string& text, size_t maxLength = 65535);
    // u32 length and the bytes.
    bool WriteBlob(const void* data, uint32_t length);

    bool Ok() const { return m_ok; }
    // Bytes written so far.
    uint64_t Written() const { return m_written; }

private:
    XFile& m_out;
    bool m_ok = true;
    uint64_t m_written = 0;
};
