#include "util/bindata.h"

#include "foundation/lencode.h"
#include "util/nativepath.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <string>

namespace {

constexpr int32_t kBase64LineLength = 76;
constexpr int64_t kMaxLength = std::numeric_limits<int32_t>::max();

bool IsBase64Symbol(uint8_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/';
}

uint8_t* NewArray(int64_t n)
{
    if (n <= 0 || n > kMaxLength)
        return nullptr;
    return new (std::nothrow) uint8_t[static_cast<size_t>(n)];
}

}  // namespace

CBinData::CBinData(int32_t growth) : m_growth(growth) {}

CBinData::CBinData(CBinData&& other) noexcept
    : m_data(other.m_data), m_length(other.m_length), m_capacity(other.m_capacity), m_growth(other.m_growth)
{
    other.m_data = nullptr;
    other.m_length = 0;
    other.m_capacity = 0;
}

CBinData& CBinData::operator=(CBinData&& other) noexcept
{
    if (this != &other) {
        Free();
        m_data = other.m_data;
        m_length = other.m_length;
        m_capacity = other.m_capacity;
        m_growth = other.m_growth;
        other.m_data = nullptr;
        other.m_length = 0;
        other.m_capacity = 0;
    }
    return *this;
}

CBinData::~CBinData()
{
    Free();
}

void CBinData::Free()
{
    delete[] m_data;
    m_data = nullptr;
    m_length = 0;
    m_capacity = 0;
}

void CBinData::Adopt(uint8_t* data, int32_t length, int32_t capacity)
{
    delete[] m_data;
    m_data = data;
    m_length = length;
    m_capacity = capacity;
}

bool CBinData::GrowTo(int64_t newCapacity)
{
    if (newCapacity <= m_capacity)
        return true;
    uint8_t* grown = NewArray(newCapacity);
    if (!grown)
        return false;
    if (m_length > 0)
        std::memcpy(grown, m_data, static_cast<size_t>(m_length));
    Adopt(grown, m_length, static_cast<int32_t>(newCapacity));
    return true;
}

bool CBinData::Reserve(int32_t n)
{
    if (n < 0) {
        Free();
        return false;
    }
    if (n > m_capacity) {
        // The contents are not kept: callers reserve to overwrite.
        Free();
        uint8_t* fresh = NewArray(n);
        if (!fresh)
            return false;
        m_data = fresh;
        m_capacity = n;
    }
    m_length = n;
    return true;
}

bool CBinData::SetText(const char* text)
{
    if (!text)
        text = "";
    const size_t n = std::strlen(text) + 1;
    if (n > static_cast<size_t>(kMaxLength) || !Reserve(static_cast<int32_t>(n)))
        return false;
    std::memcpy(m_data, text, n);
    return true;
}

bool CBinData::Append(const void* bytes, int32_t count)
{
    if (!bytes)
        return false;
    if (count == -1) {
        const size_t n = std::strlen(static_cast<const char*>(bytes));
        if (n > static_cast<size_t>(kMaxLength))
            return false;
        count = static_cast<int32_t>(n);
    }
    if (count < 1)
        return false;
    const int64_t needed = int64_t(m_length) + count;
    if (needed > kMaxLength)
        return false;
    if (needed > m_capacity) {
        const int64_t grown = int64_t(m_length) + std::max(m_growth, count);
        if (!GrowTo(std::min(grown, kMaxLength)))
            return false;
    }
    std::memcpy(m_data + m_length, bytes, static_cast<size_t>(count));
    m_length += count;
    return true;
}

bool CBinData::AppendData(const CBinData& other)
{
    if (other.m_length < 1 || !other.m_data)
        return false;
    if (&other == this) {
        // Appending to itself: the array may move while it grows.
        const std::string copy(reinterpret_cast<const char*>(m_data), static_cast<size_t>(m_length));
        return Append(copy.data(), static_cast<int32_t>(copy.size()));
    }
    return Append(other.m_data, other.m_length);
}

bool CBinData::AppendByte(uint8_t b)
{
    if (m_length >= m_capacity) {
        const int64_t grown = int64_t(m_capacity) + std::max(m_growth, int32_t{1});
        if (int64_t(m_length) + 1 > kMaxLength || !GrowTo(std::min(grown, kMaxLength)))
            return false;
    }
    m_data[m_length++] = b;
    return true;
}

bool CBinData::LoadFile(std::string_view path, bool keepTerminator)
{
    const std::string native = NativePath(path);
    std::FILE* file = std::fopen(native.c_str(), "rb");
    if (!file)
        return false;
    bool ok = false;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        const long size = std::ftell(file);
        if (size >= 0 && size < kMaxLength && std::fseek(file, 0, SEEK_SET) == 0 &&
            Reserve(static_cast<int32_t>(size) + 1)) {
            const size_t got = std::fread(m_data, 1, static_cast<size_t>(size), file);
            if (got == static_cast<size_t>(size)) {
                m_data[size] = 0;
                m_length = static_cast<int32_t>(size) + (keepTerminator ? 1 : 0);
                ok = true;
            }
        }
    }
    std::fclose(file);
    return ok;
}

bool CBinData::ExtractBetween(CBinData& out, const char* startTag, const char* endTag) const
{
    if (!startTag || !endTag || !*startTag || !*endTag || m_length < 1 || m_data[m_length - 1] != 0)
        return false;
    const char* text = GetText();
    const char* start = std::strstr(text, startTag);
    const char* end = std::strstr(text, endTag);
    if (!start || !end)
        return false;
    const char* from = start + std::strlen(startTag);
    if (end <= from)
        return false;
    const int32_t n = static_cast<int32_t>(end - from);
    if (&out == this) {
        const std::string copy(from, static_cast<size_t>(n));
        return out.SetText(copy.c_str());
    }
    if (!out.Reserve(n + 1))
        return false;
    std::memcpy(out.m_data, from, static_cast<size_t>(n));
    out.m_data[n] = 0;
    return true;
}

bool CBinData::ToBase64()
{
    const int32_t n = m_data ? m_length : 0;
    const QVFC::LString plain = QVFC::BytesToBase64(m_data, n);
    const int64_t chars = int64_t(plain.size()) + 2 * (int64_t(plain.size()) / kBase64LineLength);
    // The customary allocation, or what the text needs when that is more.
    const int64_t customary = int64_t(n) * 4 / 3 + 8;
    const int64_t capacity = std::max(customary + 2 * (customary / kBase64LineLength), chars + 1);
    uint8_t* text = NewArray(capacity);
    if (!text)
        return false;
    int64_t out = 0;
    for (size_t at = 0; at < plain.size(); at += kBase64LineLength) {
        const size_t n = std::min(plain.size() - at, size_t{kBase64LineLength});
        std::memcpy(text + out, plain.data() + at, n);
        out += static_cast<int64_t>(n);
        if (n == size_t{kBase64LineLength}) {
            text[out++] = '\r';
            text[out++] = '\n';
        }
    }
    text[out++] = 0;
    Adopt(text, static_cast<int32_t>(out), static_cast<int32_t>(capacity));
    return true;
}

bool CBinData::FromBase64()
{
    // Groups of four accepted characters (alphabet or "="), everything else
    // skipped; the accepted characters are gathered into plain Base64 that
    // the foundation decoder reads, a "=" in the first two places standing
    // for the value 0.
    std::string plain(static_cast<size_t>(m_length), '\0');
    size_t used = 0;
    char group[4];
    int inGroup = 0;
    for (int32_t i = 0; i < m_length && m_data[i] != 0; ++i) {
        const uint8_t c = m_data[i];
        if (!IsBase64Symbol(c) && c != '=')
            continue;
        group[inGroup++] = static_cast<char>(c);
        if (inGroup < 4)
            continue;
        inGroup = 0;
        plain[used++] = group[0] == '=' ? 'A' : group[0];
        plain[used++] = group[1] == '=' ? 'A' : group[1];
        if (group[2] == '=')
            break;  // one byte, and the end of the data
        plain[used++] = group[2];
        if (group[3] == '=')
            break;  // two bytes, and the end of the data
        plain[used++] = group[3];
    }
    if (inGroup != 0)
        return false;
    const std::vector<uint8_t> bytes = QVFC::Base64ToBytes(plain.data(), used);
    // The decoded bytes are never more than the text, so they fit in place.
    if (!bytes.empty())
        std::memcpy(m_data, bytes.data(), bytes.size());
    m_length = static_cast<int32_t>(bytes.size());
    return true;
}

bool CBinData::ToHex()
{
    const int32_t n = m_data ? m_length : 0;
    if (int64_t(n) * 2 + 1 > kMaxLength)
        return false;
    QVFC::LString hex = QVFC::BytesToHex(m_data, n);
    hex.MakeUpper();
    const int32_t length = static_cast<int32_t>(hex.size()) + 1;
    uint8_t* text = NewArray(length);
    if (!text)
        return false;
    std::memcpy(text, hex.c_str(), static_cast<size_t>(length));
    Adopt(text, length, length);
    return true;
}

bool CBinData::FromHex()
{
    const int32_t n = m_length > 0 ? (m_length - 1) / 2 : 0;
    if (n > 0) {
        const std::vector<uint8_t> bytes =
            QVFC::HexToBytes(reinterpret_cast<const char*>(m_data), static_cast<size_t>(n) * 2);
        std::memcpy(m_data, bytes.data(), bytes.size());
    }
    m_length = n;
    return true;
}
