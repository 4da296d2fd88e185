#include "foundation/lencode.h"

#include "base/lascii.h"

#include <algorithm>
#include <array>

namespace QVFC {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";
constexpr char kBase32Symbols[] = "ABCDEFGHJKMNPQRSTUWXYZ0123456789";
constexpr char kBase64Symbols[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr int8_t kNone = -1;

// Byte -> value tables; kNone for bytes outside the form.
struct DecodeTables {
    std::array<int8_t, 256> hex{};
    std::array<int8_t, 256> base32{};
    std::array<int8_t, 256> base64{};

    constexpr DecodeTables()
    {
        hex.fill(kNone);
        base32.fill(kNone);
        base64.fill(kNone);
        for (int i = 0; i < 16; ++i) {
            const char c = kHexDigits[i];
            hex[static_cast<unsigned char>(c)] = static_cast<int8_t>(i);
            hex[static_cast<unsigned char>(AsciiUpper(c))] = static_cast<int8_t>(i);
        }
        for (int i = 0; i < 32; ++i) {
            const char c = kBase32Symbols[i];
            base32[static_cast<unsigned char>(c)] = static_cast<int8_t>(i);
            base32[static_cast<unsigned char>(AsciiLower(c))] = static_cast<int8_t>(i);
        }
        for (int i = 0; i < 64; ++i)
            base64[static_cast<unsigned char>(kBase64Symbols[i])] = static_cast<int8_t>(i);
    }
};

constexpr DecodeTables kTables;

// Symbols of Width bits each, most significant first, packed into bytes; the
// bits left over at the end are dropped. A byte outside the table ends the
// text (StopAtUnknown) or is skipped.
template <int Width, bool StopAtUnknown>
std::vector<uint8_t> SymbolsToBytes(const char* text, size_t length, const std::array<int8_t, 256>& table,
                                    size_t expected)
{
    std::vector<uint8_t> out;
    if (!text)
        return out;
    out.reserve(expected);
    uint32_t bits = 0;
    int pending = 0;
    for (size_t i = 0; i < length; ++i) {
        const int8_t v = table[static_cast<unsigned char>(text[i])];
        if (v == kNone) {
            if constexpr (StopAtUnknown)
                break;
            continue;
        }
        bits = (bits << Width) | static_cast<uint32_t>(v);
        pending += Width;
        if (pending >= 8) {
            pending -= 8;
            out.push_back(static_cast<uint8_t>(bits >> pending));
            bits &= (1u << pending) - 1;
        }
    }
    return out;
}

size_t Base32Length(size_t n)
{
    const size_t whole = n * 8 / 5;
    const bool partial = (n * 8) % 5 != 0;
    return whole + whole / 4 + (partial ? 1 : 0);
}

}  // namespace

int HexDigitValue(char c)
{
    return kTables.hex[static_cast<unsigned char>(c)];
}

char HexDigitChar(unsigned value)
{
    return "0123456789ABCDEF"[value & 0x0F];
}

void ByteToHex(char out[3], uint8_t byte)
{
    out[0] = HexDigitChar(byte >> 4u);
    out[1] = HexDigitChar(byte);
    out[2] = 0;
}

LString BytesToHex(const void* bytes, int32_t count)
{
    LString out;
    if (!bytes || count <= 0)
        return out;
    const auto* p = static_cast<const uint8_t*>(bytes);
    const size_t n = static_cast<size_t>(count);
    out.reserve(2 * n);
    for (size_t i = 0; i < n; ++i) {
        out += kHexDigits[p[i] >> 4];
        out += kHexDigits[p[i] & 0x0F];
    }
    return out;
}

LString BytesToBase32(const void* bytes, int32_t count)
{
    LString out;
    if (!bytes || count <= 0)
        return out;
    const auto* p = static_cast<const uint8_t*>(bytes);
    const size_t n = static_cast<size_t>(count);
    // The customary figure 8n/5 + n/4 + 3 falls short of the hyphens from
    // about 40 bytes on; take whichever is larger so one allocation serves.
    out.reserve(std::max(n * 8 / 5 + n / 4 + 3, Base32Length(n)));
    uint32_t bits = 0;  // pending bits, right-aligned
    int pending = 0;
    int whole = 0;
    for (size_t i = 0; i < n; ++i) {
        bits = (bits << 8) | p[i];
        pending += 8;
        while (pending >= 5) {
            pending -= 5;
            out += kBase32Symbols[(bits >> pending) & 0x1F];
            if (++whole % 4 == 0)
                out += '-';
        }
        bits &= (1u << pending) - 1;
    }
    if (pending > 0)
        out += kBase32Symbols[(bits << (5 - pending)) & 0x1F];
    return out;
}

LString BytesToBase64(const void* bytes, int32_t count)
{
    LString out;
    if (!bytes || count <= 0)
        return out;
    const auto* p = static_cast<const uint8_t*>(bytes);
    const size_t n = static_cast<size_t>(count);
    // The customary figure 8n/6 + 2 is short of the padded length for most n.
    out.reserve(std::max(n * 8 / 6 + 2, (n + 2) / 3 * 4));
    size_t i = 0;
    for (; i + 3 <= n; i += 3) {
        const uint32_t v = (uint32_t(p[i]) << 16) | (uint32_t(p[i + 1]) << 8) | p[i + 2];
        out += kBase64Symbols[(v >> 18) & 0x3F];
        out += kBase64Symbols[(v >> 12) & 0x3F];
        out += kBase64Symbols[(v >> 6) & 0x3F];
        out += kBase64Symbols[v & 0x3F];
    }
    if (n - i == 1) {
        const uint32_t v = uint32_t(p[i]) << 16;
        out += kBase64Symbols[(v >> 18) & 0x3F];
        out += kBase64Symbols[(v >> 12) & 0x3F];
        out += "==";
    } else if (n - i == 2) {
        const uint32_t v = (uint32_t(p[i]) << 16) | (uint32_t(p[i + 1]) << 8);
        out += kBase64Symbols[(v >> 18) & 0x3F];
        out += kBase64Symbols[(v >> 12) & 0x3F];
        out += kBase64Symbols[(v >> 6) & 0x3F];
        out += '=';
    }
    return out;
}

bool IsHexText(const char* text, size_t length)
{
    if (!text || length == 0 || length % 2 != 0)
        return false;
    for (size_t i = 0; i < length; ++i)
        if (kTables.hex[static_cast<unsigned char>(text[i])] == kNone)
            return false;
    return true;
}

bool IsBase32Text(const char* text, size_t length)
{
    if (!text || length == 0)
        return false;
    for (size_t i = 0; i < length; ++i)
        if (text[i] != '-' && kTables.base32[static_cast<unsigned char>(text[i])] == kNone)
            return false;
    return true;
}

std::vector<uint8_t> HexToBytes(const char* text, size_t length)
{
    std::vector<uint8_t> out;
    if (!text)
        return out;
    out.resize(length / 2);
    for (size_t i = 0; i < out.size(); ++i) {
        const int8_t hi = kTables.hex[static_cast<unsigned char>(text[2 * i])];
        const int8_t lo = kTables.hex[static_cast<unsigned char>(text[2 * i + 1])];
        out[i] = static_cast<uint8_t>(((hi < 0 ? 0 : hi) << 4) | (lo < 0 ? 0 : lo));
    }
    return out;
}

std::vector<uint8_t> Base32ToBytes(const char* text, size_t length)
{
    return SymbolsToBytes<5, false>(text, length, kTables.base32, length * 5 / 8);
}

std::vector<uint8_t> Base64ToBytes(const char* text, size_t length)
{
    return SymbolsToBytes<6, true>(text, length, kTables.base64, length / 4 * 3 + 3);
}

}  // namespace QVFC
