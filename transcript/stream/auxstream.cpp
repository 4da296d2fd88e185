/*
 * Turns the numbers, texts and blobs of a transcript record into bytes and back, one field at a
 * time and in the order the caller asks. On the reading side ReadBytes and Skip alone move the
 * position, and both check the bytes left first, so the typed reads built on them inherit the
 * bounds and the sticky failure. On the writing side everything passes through WriteBytes, which
 * holds the matching sticky flag. Callers may therefore chain many calls and test the outcome once
 * at the end.
 */
#include "transcript/stream/auxstream.h"

#include "foundation/lbyteorder.h"
#include "util/xfile.h"

#include <algorithm>
#include <cstring>

uint32_t CTXMemorySource::ReadAt(uint64_t pos, void* buffer, uint32_t count)
{
    // Must come before the subtraction below, which would wrap to a huge count for a position past
    // the end.
    if (pos >= m_length)
        return 0;
    const size_t n = std::min<size_t>(count, m_length - pos);
    std::memcpy(buffer, m_data + pos, n);
    return static_cast<uint32_t>(n);
}

// An end before start becomes an empty range, so the first read of a byte fails instead of running
// backwards.
CTXAuxReader::CTXAuxReader(ITXByteSource& source, uint64_t start, uint64_t end)
    : m_source(source), m_pos(start), m_end(std::max(start, end))
{
}

bool CTXAuxReader::Fail(const std::string& what)
{
    // Later failures keep the first message. The offset is where the failing read began, because
    // the position moves only after a success.
    if (m_error.empty())
        m_error = std::string(m_field) + " at offset " + std::to_string(m_pos) + ": " + what;
    return false;
}

bool CTXAuxReader::ReadBytes(void* buffer, uint32_t count)
{
    if (Failed())
        return false;
    if (count > Remaining())
        return Fail("the record ends " + std::to_string(count - Remaining()) + " bytes early");
    // A zero count never reaches the source, so buffer may be null here, as for a text read with
    // room 0 or an empty vector.
    if (count == 0)
        return true;
    if (m_source.ReadAt(m_pos, buffer, count) != count)
        return Fail("the file could not be read");
    m_pos += count;
    return true;
}

bool CTXAuxReader::Skip(uint64_t count)
{
    if (Failed())
        return false;
    if (count > Remaining())
        return Fail("the record ends " + std::to_string(count - Remaining()) + " bytes early");
    m_pos += count;
    return true;
}

namespace {
// A little-endian value of T's width, taken as T.
template <typename T>
bool ReadLE(CTXAuxReader& r, T& value)
{
    // On failure value keeps what it held, so a caller's preset survives a record that ends early.
    static_assert(sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8);
    uint8_t b[sizeof(T)];
    if (!r.ReadBytes(b, sizeof(T)))
        return false;
    if constexpr (sizeof(T) == 2)
        value = static_cast<T>(QVFC::LoadLE16(b));
    else if constexpr (sizeof(T) == 4)
        value = static_cast<T>(QVFC::LoadLE32(b));
    else
        value = static_cast<T>(QVFC::LoadLE64(b));
    return true;
}
}  // namespace

bool CTXAuxReader::ReadU8(uint8_t& value) { return ReadBytes(&value, 1); }
bool CTXAuxReader::ReadU16(uint16_t& value) { return ReadLE(*this, value); }
bool CTXAuxReader::ReadI16(int16_t& value) { return ReadLE(*this, value); }
bool CTXAuxReader::ReadU32(uint32_t& value) { return ReadLE(*this, value); }
bool CTXAuxReader::ReadI32(int32_t& value) { return ReadLE(*this, value); }

bool CTXAuxReader::ReadDouble(double& value)
{
    uint64_t bits = 0;
    if (!ReadLE(*this, bits))
        return false;
    std::memcpy(&value, &bits, 8);
    return true;
}

bool CTXAuxReader::ReadGuid(uint8_t guid[16]) { return ReadBytes(guid, 16); }

bool CTXAuxReader::ReadText(char* buffer, size_t room)
{
    if (room > 0)
        buffer[0] = '\0';
    uint16_t length = 0;
    if (!ReadU16(length))
        return false;
    // With room 33 and a stored length of 40, keep is 32 and the last 8 bytes are skipped, leaving
    // the position at the next field.
    const size_t keep = room > 0 ? std::min<size_t>(length, room - 1) : 0;
    if (!ReadBytes(buffer, static_cast<uint32_t>(keep)))
        return false;
    if (room > 0)
        buffer[keep] = '\0';
    return Skip(length - keep);
}

bool CTXAuxReader::ReadText(std::string& text, size_t maxKeep)
{
    text.clear();
    uint16_t length = 0;
    if (!ReadU16(length))
        return false;
    const size_t keep = std::min<size_t>(length, maxKeep);
    text.resize(keep);
    if (!ReadBytes(text.data(), static_cast<uint32_t>(keep))) {
        text.clear();
        return false;
    }
    return Skip(length - keep);
}

bool CTXAuxReader::ReadBlob(std::vector<uint8_t>& data)
{
    data.clear();
    uint32_t length = 0;
    if (!ReadU32(length))
        return false;
    // Checked before the resize, so a damaged length cannot cause a huge allocation.
    if (length > Remaining())
        return Fail("a block of " + std::to_string(length) + " bytes runs past the end of the record");
    data.resize(length);
    if (!ReadBytes(data.data(), length)) {
        data.clear();
        return false;
    }
    return true;
}

bool CTXAuxReader::CheckCount(uint64_t count, uint64_t minEntrySize)
{
    if (Failed())
        return false;
    // Dividing avoids the overflow that count * minEntrySize could have. With 100 bytes left and
    // entries of at least 16, 6 are accepted and 7 refused. A minimum of 0 accepts any count.
    if (minEntrySize > 0 && count > Remaining() / minEntrySize)
        return Fail("a count of " + std::to_string(count) + " entries does not fit in the record");
    return true;
}

bool CTXAuxWriter::WriteBytes(const void* data, size_t count)
{
    if (!m_ok)
        return false;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    while (count > 0) {
        // Pieces of at most 1 GiB keep the cast to 32 bits exact; 2.5 GiB goes out as three
        // writes.
        const uint32_t n = static_cast<uint32_t>(std::min<size_t>(count, 1u << 30));
        if (!m_out.Write(p, n))
            return m_ok = false;
        p += n;
        count -= n;
        m_written += n;
    }
    return true;
}

namespace {
// T's bytes, little-endian.
template <typename T>
bool WriteLE(CTXAuxWriter& w, T value)
{
    static_assert(sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8);
    uint8_t b[sizeof(T)];
    if constexpr (sizeof(T) == 2)
        QVFC::StoreLE16(b, static_cast<uint16_t>(value));
    else if constexpr (sizeof(T) == 4)
        QVFC::StoreLE32(b, static_cast<uint32_t>(value));
    else
        QVFC::StoreLE64(b, static_cast<uint64_t>(value));
    return w.WriteBytes(b, sizeof(T));
}
}  // namespace

bool CTXAuxWriter::WriteU8(uint8_t value) { return WriteBytes(&value, 1); }
bool CTXAuxWriter::WriteU16(uint16_t value) { return WriteLE(*this, value); }
bool CTXAuxWriter::WriteI16(int16_t value) { return WriteLE(*this, value); }
bool CTXAuxWriter::WriteU32(uint32_t value) { return WriteLE(*this, value); }
bool CTXAuxWriter::WriteI32(int32_t value) { return WriteLE(*this, value); }

bool CTXAuxWriter::WriteDouble(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    return WriteLE(*this, bits);
}

bool CTXAuxWriter::WriteGuid(const uint8_t guid[16]) { return WriteBytes(guid, 16); }

bool CTXAuxWriter::WriteText(const char* text, size_t maxLength)
{
    // The cap at 65535 keeps the u16 length equal to the bytes that follow. Null is written as an
    // empty text. Unlike the std::string form, this one stops at the first zero byte.
    const size_t length = text ? std::min(std::strlen(text), std::min<size_t>(maxLength, 65535)) : 0;
    return WriteU16(static_cast<uint16_t>(length)) && WriteBytes(text, length);
}

bool CTXAuxWriter::WriteText(const std::string& text, size_t maxLength)
{
    const size_t length = std::min(text.size(), std::min<size_t>(maxLength, 65535));
    return WriteU16(static_cast<uint16_t>(length)) && WriteBytes(text.data(), length);
}

bool CTXAuxWriter::WriteBlob(const void* data, uint32_t length)
{
    return WriteU32(length) && WriteBytes(data, length);
}
