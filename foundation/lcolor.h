// LColor: a colour held as a Windows colour reference: red in the low byte,
// then green, then blue, the high byte 0. A plain value type.
#pragma once

#include <cstdint>

class LColor {
public:
    LColor() = default;
    // The reference taken as it stands.
    explicit LColor(uint32_t colorRef) : m_value(colorRef) {}
    explicit LColor(const uint32_t* colorRef) : m_value(colorRef ? *colorRef : 0) {}
    // Each part taken modulo 256.
    LColor(int32_t red, int32_t green, int32_t blue)
        : m_value(static_cast<uint32_t>(red & 0xFF) | (static_cast<uint32_t>(green & 0xFF) << 8) |
                  (static_cast<uint32_t>(blue & 0xFF) << 16))
    {
    }

    uint32_t GetValue() const { return m_value; }
    operator uint32_t() const { return m_value; }
    uint8_t Red() const { return static_cast<uint8_t>(m_value); }
    uint8_t Green() const { return static_cast<uint8_t>(m_value >> 8); }
    uint8_t Blue() const { return static_cast<uint8_t>(m_value >> 16); }

    bool operator==(const LColor& other) const { return m_value == other.m_value; }
    bool operator!=(const LColor& other) const { return m_value != other.m_value; }

private:
    uint32_t m_value = 0;
};
