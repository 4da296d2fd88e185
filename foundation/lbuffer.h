// QVFC::LBuffer: a growable byte buffer with a capacity, a size in use and a
// third count, the position where Write puts the next bytes (zero at
// construction; Append and Reserve never read it).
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

    // The write position (the third count).
    uint32_t GetPosition() const { return m_third; }
    // Size and position 0; the capacity and the bytes stay.
    void Clear();
    // A negative n counts as 0; the position becomes the smaller of n and
    // the size. Always true.
    bool SetPosition(int64_t n);
    // True when the capacity is at least n; otherwise doubles the capacity
    // (from 256 when it is 0) until it is at least n and reserves that.
    bool EnsureCapacity(uint32_t n);
    // Copies n bytes at the position, advances it by n and raises the size
    // to it when smaller. n, or 0 when the room cannot be made (nothing
    // written then).
    uint32_t Write(const void* bytes, uint32_t n);
    // Takes the other's bytes: size and position become its size. An empty
    // other leaves size 0 and the position as it was; when the room cannot
    // be made nothing changes.
    LBuffer& Assign(const LBuffer& other);

private:
    uint32_t m_capacity = 0;
    uint32_t m_size = 0;
    uint32_t m_third = 0;
    uint8_t* m_bytes = nullptr;
};

}  // namespace QVFC
