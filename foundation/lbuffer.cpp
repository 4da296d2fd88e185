#include "foundation/lbuffer.h"

#include <cstring>
#include <new>
#include <utility>

namespace QVFC {

LBuffer::LBuffer(const LBuffer& other)
    : m_capacity(other.m_capacity), m_size(other.m_size), m_third(other.m_third)
{
    if (other.m_bytes) {
        m_bytes = new uint8_t[m_capacity];
        std::memcpy(m_bytes, other.m_bytes, m_capacity);
    }
}

LBuffer::LBuffer(LBuffer&& other) noexcept
    : m_capacity(std::exchange(other.m_capacity, 0)),
      m_size(std::exchange(other.m_size, 0)),
      m_third(std::exchange(other.m_third, 0)),
      m_bytes(std::exchange(other.m_bytes, nullptr))
{
}

LBuffer& LBuffer::operator=(const LBuffer& other)
{
    if (this != &other) {
        LBuffer copy(other);
        *this = std::move(copy);
    }
    return *this;
}

LBuffer& LBuffer::operator=(LBuffer&& other) noexcept
{
    if (this != &other) {
        delete[] m_bytes;
        m_capacity = std::exchange(other.m_capacity, 0);
        m_size = std::exchange(other.m_size, 0);
        m_third = std::exchange(other.m_third, 0);
        m_bytes = std::exchange(other.m_bytes, nullptr);
    }
    return *this;
}

LBuffer::~LBuffer()
{
    delete[] m_bytes;
}

bool LBuffer::Reserve(uint32_t n)
{
    if (n <= m_capacity)
        return true;
    auto* bytes = new (std::nothrow) uint8_t[n]();
    if (!bytes)
        return false;
    if (m_size > 0)
        std::memcpy(bytes, m_bytes, m_size);
    delete[] m_bytes;
    m_bytes = bytes;
    m_capacity = n;
    return true;
}

bool LBuffer::SetSize(uint32_t size)
{
    if (size > m_capacity)
        return false;
    m_size = size;
    return true;
}

bool LBuffer::Append(const void* bytes, uint32_t n)
{
    if (n == 0)
        return true;
    if (!bytes || n > UINT32_MAX - m_size)
        return false;
    const uint32_t needed = m_size + n;
    const auto* source = static_cast<const uint8_t*>(bytes);
    if (needed > m_capacity) {
        // Growing frees the old array, which may hold the source itself.
        const auto at = reinterpret_cast<uintptr_t>(source);
        const auto base = reinterpret_cast<uintptr_t>(m_bytes);
        const bool inside = m_bytes && at >= base && at < base + m_capacity;
        const uintptr_t offset = at - base;
        uint32_t grown = m_capacity > UINT32_MAX / 2 ? UINT32_MAX : m_capacity * 2;
        if (grown < needed)
            grown = needed;
        if (!Reserve(grown) && !Reserve(needed))
            return false;
        if (inside)
            source = m_bytes + offset;
    }
    std::memmove(m_bytes + m_size, source, n);
    m_size = needed;
    return true;
}

void LBuffer::Clear()
{
    m_size = 0;
    m_third = 0;
}

bool LBuffer::SetPosition(int64_t n)
{
    if (n < 0)
        n = 0;
    m_third = n < static_cast<int64_t>(m_size) ? static_cast<uint32_t>(n) : m_size;
    return true;
}

bool LBuffer::EnsureCapacity(uint32_t n)
{
    if (m_capacity >= n)
        return true;
    uint64_t grown = m_capacity == 0 ? 256 : m_capacity;
    while (grown < n)
        grown *= 2;
    // Doubling past 4 GiB: the exact size still fits the 32-bit capacity.
    return Reserve(grown > UINT32_MAX ? n : static_cast<uint32_t>(grown));
}

uint32_t LBuffer::Write(const void* bytes, uint32_t n)
{
    if (n == 0)
        return 0;
    if (!bytes || n > UINT32_MAX - m_third)
        return 0;
    const uint32_t end = m_third + n;
    const auto* source = static_cast<const uint8_t*>(bytes);
    if (end > m_capacity) {
        // Growing frees the old array, which may hold the source itself.
        const auto at = reinterpret_cast<uintptr_t>(source);
        const auto base = reinterpret_cast<uintptr_t>(m_bytes);
        const bool inside = m_bytes && at >= base && at < base + m_capacity;
        const uintptr_t offset = at - base;
        if (!EnsureCapacity(end))
            return 0;
        if (inside)
            source = m_bytes + offset;
    }
    std::memmove(m_bytes + m_third, source, n);
    m_third = end;
    if (m_size < end)
        m_size = end;
    return n;
}

LBuffer& LBuffer::Assign(const LBuffer& other)
{
    if (this == &other)
        return *this;
    if (other.m_size == 0) {
        m_size = 0;
        return *this;
    }
    if (!EnsureCapacity(other.m_size))
        return *this;
    std::memcpy(m_bytes, other.m_bytes, other.m_size);
    m_size = other.m_size;
    m_third = other.m_size;
    return *this;
}

}  // namespace QVFC
