#include "util/bindata.h"

#include "foundation/lbyteorder.h"
#include "foundation/lencode.h"
#include "util/pathfs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <string>

namespace {

constexpr int32_t kBase64LineLength = 76;
constexpr int64_t kMaxLength = std::numeric_limits<int32_t>::max();

constexpr char kBase64Symbols[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Bytes of input in one full line of text.
constexpr int32_t kBase64LineBytes = kBase64LineLength / 4 * 3;

// What a text byte is to the decoder: a symbol's value (0..63) or one of
// these.
constexpr uint8_t kPad = 64;   // "="
constexpr uint8_t kSkip = 65;  // outside the alphabet, skipped
constexpr uint8_t kEnd = 66;   // the NUL that ends the text

// The encoder's and decoder's tables, made at compile time.
struct Base64Tables {
    // Two symbols for each 12-bit value, first symbol in the low byte (the
    // order they are stored in).
    uint16_t pairs[4096]{};
    uint8_t value[256]{};
    // The decoder's fast path: a symbol's value already shifted into its
    // place in the 24 bits of its group, kBadSymbol for any other byte, so
    // that four lookups OR-ed together give the group or say it is not
    // plain.
    uint32_t placed[4][256]{};
    static constexpr uint32_t kBadSymbol = 0x80000000u;

    constexpr Base64Tables()
    {
        for (int v = 0; v < 4096; ++v)
            pairs[v] = static_cast<uint16_t>(static_cast<uint8_t>(kBase64Symbols[v >> 6]) |
                                             (static_cast<uint8_t>(kBase64Symbols[v & 63]) << 8));
        for (int c = 0; c < 256; ++c) {
            value[c] = kSkip;
            for (int place = 0; place < 4; ++place)
                placed[place][c] = kBadSymbol;
        }
        value[0] = kEnd;
        value[static_cast<uint8_t>('=')] = kPad;
        for (uint32_t v = 0; v < 64; ++v) {
            const auto c = static_cast<uint8_t>(kBase64Symbols[v]);
            value[c] = static_cast<uint8_t>(v);
            for (int place = 0; place < 4; ++place)
                placed[place][c] = v << (18 - 6 * place);
        }
    }
};

constexpr Base64Tables kBase64;

// Four symbols of the three bytes at in, stored at out.
inline void EncodeGroup(const uint8_t* in, uint8_t* out)
{
    const uint32_t v = (uint32_t(in[0]) << 16) | (uint32_t(in[1]) << 8) | in[2];
    QVFC::StoreLE32(out, kBase64.pairs[v >> 12] | (uint32_t{kBase64.pairs[v & 0xFFF]} << 16));
}

// 1 for a symbol of the alphabet, else 0; written without a table or a
// branch so that the check of a whole block compiles to vector compares.
constexpr uint8_t IsBase64Symbol(uint8_t c)
{
    const uint8_t letter = static_cast<uint8_t>((c | 0x20) - 'a') < 26;
    const uint8_t digit = static_cast<uint8_t>(c - '0') < 10;
    return letter | digit | (c == '+') | (c == '/');
}

// True when the Base64 text from in to end (or its first NUL) does not end
// inside a group: the decoder's one failure, found before it writes a
// byte. Only the accepted characters are counted: whole blocks of 64 bytes
// without a "=" or a NUL at once, the others one character at a time.
bool Base64EndsOnAGroup(const uint8_t* in, const uint8_t* end)
{
    constexpr ptrdiff_t kBlock = 64;
    size_t accepted = 0;
    bool padLate = false;  // a "=" third or fourth in the group at hand
    while (in < end) {
        if (end - in >= kBlock) {
            uint8_t symbols = 0;
            uint8_t stops = 0;
            for (ptrdiff_t i = 0; i < kBlock; ++i) {
                symbols += IsBase64Symbol(in[i]);
                stops |= (in[i] == 0) | (in[i] == '=');
            }
            if (!stops) {
                accepted += symbols;
                in += kBlock;
                continue;
            }
        }
        const uint8_t* const stop = in + std::min(kBlock, end - in);
        for (; in < stop; ++in) {
            const uint8_t v = kBase64.value[*in];
            if (v == kEnd)
                return accepted % 4 == 0;
            if (v == kSkip)
                continue;
            if (v == kPad && accepted % 4 >= 2)
                padLate = true;
            // A whole group with a "=" late in it ends the data.
            if (++accepted % 4 == 0 && padLate)
                return true;
        }
    }
    return accepted % 4 == 0;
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
    std::FILE* file = pathfs::OpenStream(StoredPath(path), "rb");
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
    const int64_t symbols = (int64_t(n) + 2) / 3 * 4;
    const int64_t chars = symbols + 2 * (symbols / kBase64LineLength);
    // The customary allocation, or what the text needs when that is more.
    const int64_t customary = int64_t(n) * 4 / 3 + 8;
    const int64_t capacity = std::max(customary + 2 * (customary / kBase64LineLength), chars + 1);
    uint8_t* text = NewArray(capacity);
    if (!text)
        return false;
    const uint8_t* in = m_data;
    uint8_t* out = text;
    // Whole lines: 57 bytes give 76 symbols and the line break.
    for (int32_t left = n; left >= kBase64LineBytes; left -= kBase64LineBytes) {
        for (int g = 0; g < kBase64LineBytes / 3; ++g, in += 3, out += 4)
            EncodeGroup(in, out);
        *out++ = '\r';
        *out++ = '\n';
    }
    // The last, short line: whole groups, then the padded one.
    const int32_t tail = n % kBase64LineBytes;
    const uint8_t* tailEnd = in + tail;
    for (; tailEnd - in >= 3; in += 3, out += 4)
        EncodeGroup(in, out);
    if (tailEnd - in > 0) {
        const uint8_t rest[3] = {in[0], static_cast<uint8_t>(tailEnd - in == 2 ? in[1] : 0), 0};
        EncodeGroup(rest, out);
        out[3] = '=';
        if (tailEnd - in == 1)
            out[2] = '=';
        out += 4;
    }
    // Padding counts in the line: a short line of 55 or 56 bytes is full.
    if ((int64_t(tail) + 2) / 3 * 4 == kBase64LineLength) {
        *out++ = '\r';
        *out++ = '\n';
    }
    *out++ = 0;
    Adopt(text, static_cast<int32_t>(out - text), static_cast<int32_t>(capacity));
    return true;
}

bool CBinData::FromBase64()
{
    // Groups of four accepted characters (alphabet or "="), everything else
    // skipped, a "=" in the first two places standing for the value 0. A
    // text that ends inside a group must leave the contents as they were,
    // so that is checked first; then the bytes are decoded in place (they
    // never overtake the text they come from), with no second array.
    const int32_t n = m_data ? m_length : 0;
    const uint8_t* in = m_data;
    const uint8_t* const end = m_data + n;
    if (!Base64EndsOnAGroup(in, end))
        return false;
    uint8_t* const start = m_data;
    uint8_t* out = start;
    uint8_t group[4];
    int inGroup = 0;
    while (in < end) {
        if (inGroup == 0) {
            // Plain groups of four symbols, the bulk of any text.
            while (end - in >= 4) {
                const uint32_t v = kBase64.placed[0][in[0]] | kBase64.placed[1][in[1]] |
                                   kBase64.placed[2][in[2]] | kBase64.placed[3][in[3]];
                if (v & Base64Tables::kBadSymbol)
                    break;
                // One four-byte store; the fourth byte is overwritten by
                // the next group or lies past the end, and never reaches
                // text not yet read (the output trails by a byte a group).
                out[0] = static_cast<uint8_t>(v >> 16);
                out[1] = static_cast<uint8_t>(v >> 8);
                out[2] = static_cast<uint8_t>(v);
                out[3] = 0;
                out += 3;
                in += 4;
            }
            if (in == end)
                break;
        }
        // One character at a time up to the end of a group.
        const uint8_t v = kBase64.value[*in++];
        if (v == kEnd)
            break;
        if (v == kSkip)
            continue;
        group[inGroup++] = v;
        if (inGroup < 4)
            continue;
        inGroup = 0;
        const auto bits = [](uint8_t symbol) { return symbol == kPad ? 0u : uint32_t{symbol}; };
        const uint32_t word =
            (bits(group[0]) << 18) | (bits(group[1]) << 12) | (bits(group[2]) << 6) | bits(group[3]);
        *out++ = static_cast<uint8_t>(word >> 16);
        if (group[2] == kPad)
            break;  // one byte, and the end of the data
        *out++ = static_cast<uint8_t>(word >> 8);
        if (group[3] == kPad)
            break;  // two bytes, and the end of the data
        *out++ = static_cast<uint8_t>(word);
    }
    // Not reached after the check above; kept so that a cut text can never
    // pass as whole.
    if (inGroup != 0)
        return false;
    m_length = static_cast<int32_t>(out - start);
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
