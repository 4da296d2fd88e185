#include "foundation/lident.h"

#include "foundation/lbyteorder.h"
#include "foundation/lencode.h"

#include <climits>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

namespace QVFC {

namespace {

LIdent FromVector(const std::vector<uint8_t>& bytes)
{
    LIdent id;
    // An identifier's length is 32-bit; anything longer cannot be one.
    if (bytes.size() <= static_cast<size_t>(INT32_MAX))
        id.SetBytes(bytes.data(), static_cast<int32_t>(bytes.size()));
    return id;
}

}  // namespace

LIdent::LIdent(const LIdent& other)
{
    SetBytes(other.m_bytes, other.m_length);
}

LIdent::LIdent(LIdent&& other) noexcept
    : m_bytes(std::exchange(other.m_bytes, nullptr)), m_length(std::exchange(other.m_length, 0))
{
}

LIdent& LIdent::operator=(const LIdent& other)
{
    Assign(other);
    return *this;
}

LIdent& LIdent::operator=(LIdent&& other) noexcept
{
    if (this != &other) {
        Clear();
        m_bytes = std::exchange(other.m_bytes, nullptr);
        m_length = std::exchange(other.m_length, 0);
    }
    return *this;
}

LIdent::~LIdent()
{
    Clear();
}

void LIdent::Clear()
{
    delete[] m_bytes;
    m_bytes = nullptr;
    m_length = 0;
}

bool LIdent::Allocate(int32_t n)
{
    Clear();
    if (n <= 0)
        return true;
    m_bytes = new (std::nothrow) uint8_t[static_cast<size_t>(n)];
    if (!m_bytes)
        return false;
    m_length = n;
    return true;
}

void LIdent::Assign(const LIdent& other)
{
    if (this != &other)
        SetBytes(other.m_bytes, other.m_length);
}

void LIdent::SetBytes(const void* bytes, int32_t n)
{
    if (!bytes || n <= 0) {
        Clear();
        return;
    }
    // Copy first: the source may be our own bytes.
    auto* copy = new uint8_t[static_cast<size_t>(n)];
    std::memcpy(copy, bytes, static_cast<size_t>(n));
    Clear();
    m_bytes = copy;
    m_length = n;
}

void LIdent::SetNumber(uint32_t n)
{
    if (n == 0) {
        Clear();
        return;
    }
    uint8_t bytes[4];
    StoreLE32(bytes, n);
    SetBytes(bytes, 4);
}

uint32_t LIdent::AsNumber() const
{
    if (m_length < 4)
        return 0;
    return LoadLE32(m_bytes);
}

int LIdent::Compare(const LIdent& other) const
{
    if (m_length != other.m_length)
        return m_length < other.m_length ? -1 : 1;
    const size_t n = static_cast<size_t>(m_length);
    size_t i = 0;
    // Skip equal words first; the byte loop below decides within the first
    // word that differs.
    for (; i + 4 <= n; i += 4) {
        uint32_t a;
        uint32_t b;
        std::memcpy(&a, m_bytes + i, 4);
        std::memcpy(&b, other.m_bytes + i, 4);
        if (a != b)
            break;
    }
    for (; i < n; ++i)
        if (m_bytes[i] != other.m_bytes[i])
            return m_bytes[i] < other.m_bytes[i] ? -1 : 1;
    return 0;
}

LString LIdent::ToHex() const
{
    return BytesToHex(m_bytes, m_length);
}

LString LIdent::ToCode() const
{
    return BytesToBase32(m_bytes, m_length);
}

LIdent LIdent::FromHex(const LString& text)
{
    return FromVector(HexToBytes(text.data(), text.size()));
}

LIdent LIdent::FromCode(const LString& text)
{
    return FromVector(Base32ToBytes(text.data(), text.size()));
}

LIdent LIdent::FromBase64(const LString& text)
{
    return FromVector(Base64ToBytes(text.data(), text.size()));
}

LIdent LIdent::FromHexText(const LString& text)
{
    size_t pairs = 0;
    while (2 * pairs + 1 < text.size() && HexDigitValue(text[2 * pairs]) >= 0 && HexDigitValue(text[2 * pairs + 1]) >= 0)
        ++pairs;
    return FromVector(HexToBytes(text.data(), 2 * pairs));
}

bool LIdent::IsHex(const LString& text)
{
    return IsHexText(text.data(), text.size());
}

bool LIdent::IsCode(const LString& text)
{
    return IsBase32Text(text.data(), text.size());
}

bool LIdent::SetFromHex(const LString& text)
{
    if (!IsHex(text))
        return false;
    *this = FromHex(text);
    return true;
}

bool LIdent::SetFromCode(const LString& text)
{
    if (!IsCode(text))
        return false;
    *this = FromCode(text);
    return true;
}

}  // namespace QVFC
