// QVFC::LBuffer: a growable byte buffer with a capacity, a size in use and a
// third count that callers may keep beside them (zero at construction; the
// buffer itself never reads it).
//
// Ownership: the buffer owns its array; copies duplicate it.
// Threads: a value type; distinct objects may be used on distinct threads.
// Failure: Reserve and the growing calls return false when memory runs out and
// leave the buffer unchanged; nothing throws except std::bad_alloc from a copy.
#pragma once

#include <cstdint>

namespace QVFC {

class LBuffer {
public:
    LBuffer() = default;
    LBuffer(const LBuffer& other);
    LBuffer(LBuffer&& other) noexcept;
    LBuffer& operator=(const LBuffer& other);
    LBuffer& operator=(LBuffer&& other) noexcept;
    virtual ~LBuffer();

    // When n exceeds the capacity: a zero-filled array of n bytes takes the
    // bytes in use and replaces the old one. Nothing happens otherwise.
    bool Reserve(uint32_t n);

    uint32_t GetCapacity() const { return m_capacity; }
    uint32_t GetSize() const { return m_size; }
    // The size may not exceed the capacity: false and unchanged when it would.
    bool SetSize(uint32_t size);
    uint32_t GetThirdCount() const { return m_third; }
    void SetThirdCount(uint32_t count) { m_third = count; }

    // Null while nothing was reserved.
    uint8_t* GetBytes() { return m_bytes; }
    const uint8_t* GetBytes() const { return m_bytes; }

    // Appends n bytes, growing the capacity (at least doubling) as needed.
    // False when memory runs out or the size would pass 4 GiB.
    bool Append(const void* bytes, uint32_t n);

private:
    uint32_t m_capacity = 0;
    uint32_t m_size = 0;
    uint32_t m_third = 0;
    uint8_t* m_bytes = nullptr;
};

}  // namespace QVFC
