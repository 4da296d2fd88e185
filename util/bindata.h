// CBinData: a growable byte buffer that turns its contents, in place, into
// one of two text forms and back: Base64 broken into lines of 76 characters
// (CR LF after every 76th character) and upper-case hexadecimal. The stored
// server logins keep their secrets in the Base64 form, the exporters write
// the hexadecimal form and GUID texts are read with the hexadecimal rule.
//
// The text forms are NUL-terminated and the NUL counts in the length, so a
// buffer holding text can be handed to C string code as it stands.
//
// Ownership: the buffer owns its array; copying is not allowed, moving is.
// Threads: one buffer belongs to one thread at a time; no shared state.
// Failures: the calls return false (memory could not be had, a file could
// not be read, a Base64 text was cut short); nothing throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class CBinData {
public:
    static constexpr int32_t kDefaultGrowth = 64;

    // growth: the least step by which an append enlarges the array (values
    // below 1 count as 1 when a single byte is appended).
    explicit CBinData(int32_t growth = kDefaultGrowth);
    CBinData(const CBinData&) = delete;
    CBinData& operator=(const CBinData&) = delete;
    CBinData(CBinData&& other) noexcept;
    CBinData& operator=(CBinData&& other) noexcept;
    virtual ~CBinData();

    // Bytes in use; none when the buffer never had an array.
    uint8_t* GetData() { return m_data; }
    const uint8_t* GetData() const { return m_data; }
    // The contents as a C string; valid only when they end with a NUL
    // (after SetText, LoadFile, ToBase64, ToHex). Null when empty.
    const char* GetText() const { return reinterpret_cast<const char*>(m_data); }
    int32_t GetLength() const { return m_length; }
    int32_t GetCapacity() const { return m_capacity; }
    int32_t GetGrowth() const { return m_growth; }
    void SetGrowth(int32_t growth) { m_growth = growth; }
    // The bytes in use, for comparisons and hand-over.
    std::string_view View() const
    {
        return {reinterpret_cast<const char*>(m_data), static_cast<size_t>(m_length)};
    }

    // Makes the length exactly n. A larger n than the capacity replaces the
    // array by one of exactly n bytes WITHOUT keeping the contents; a smaller
    // one keeps the array and only sets the length. False, with length and
    // capacity 0, when memory cannot be had (or n is negative).
    bool Reserve(int32_t n);
    // The text and its NUL (length = text length + 1). Null counts as "".
    bool SetText(const char* text);
    // Appends count bytes (-1: the NUL-terminated length of bytes, the NUL
    // not included). Nothing is appended and the result is false for a count
    // below 1. A full array grows to length + max(growth, count), keeping
    // its contents.
    bool Append(const void* bytes, int32_t count);
    // The same under the name the export code uses.
    bool SetData(const void* bytes, int32_t count) { return Append(bytes, count); }
    // Appends the other buffer's bytes; false (nothing done) when it is empty.
    bool AppendData(const CBinData& other);
    // Appends one byte, growing by the growth step (at least 1) when full.
    bool AppendByte(uint8_t b);

    // Reads the whole file (a stored path) followed by a NUL; the length is
    // the file size, plus 1 when keepTerminator. False when the file cannot
    // be opened or read whole (the contents are then unspecified).
    bool LoadFile(std::string_view path, bool keepTerminator);
    bool ReadFile(std::string_view path, bool keepTerminator) { return LoadFile(path, keepTerminator); }

    // For contents ending with a NUL: the bytes between the end of the first
    // occurrence of startTag and the first occurrence of endTag (at least
    // one byte) go to out, followed by a NUL. False when the contents are
    // not NUL-terminated, a tag is missing or empty, or nothing (or less
    // than nothing) stands between them.
    bool ExtractBetween(CBinData& out, const char* startTag, const char* endTag) const;

    // Bytes -> Base64 text with CR LF after every 76th character (padding
    // included; a text of a multiple of 76 characters ends with CR LF),
    // NUL-terminated. An empty buffer becomes "" (length 1).
    bool ToBase64();
    // Base64 text (up to the first NUL or the end of the contents) -> bytes.
    // Characters outside the alphabet and "=" are skipped; a "=" third or
    // fourth in a group ends the data after one or two bytes of that group.
    // False when the text ends inside a group (the contents are then
    // unchanged).
    bool FromBase64();
    // Bytes -> upper-case hexadecimal, NUL-terminated (length 2n + 1).
    bool ToHex();
    // Hexadecimal text including its NUL -> (length - 1) / 2 bytes, high
    // digit first. Digits of either case; other characters are not
    // checked (they give unspecified bytes).
    bool FromHex();

private:
    void Free();
    // Grows the array to at least newCapacity bytes, keeping the contents.
    bool GrowTo(int64_t newCapacity);
    // Takes over a new array holding length bytes.
    void Adopt(uint8_t* data, int32_t length, int32_t capacity);

    uint8_t* m_data = nullptr;
    int32_t m_length = 0;
    int32_t m_capacity = 0;
    int32_t m_growth = kDefaultGrowth;
};
