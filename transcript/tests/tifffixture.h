// A minimal uncompressed RGB TIFF (little-endian, one strip), built in code
// so that picture tests need no binary fixture.
#pragma once

#include <cstdint>
#include <vector>

namespace txtest {

// rgb: width * height pixels of 3 bytes, top row first.
inline std::vector<uint8_t> MakeRgbTiff(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgb)
{
    std::vector<uint8_t> t;
    t.reserve(256 + rgb.size());
    auto u16 = [&t](uint32_t v) {
        t.push_back(uint8_t(v));
        t.push_back(uint8_t(v >> 8));
    };
    auto u32 = [&](uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    const uint32_t pixelBytes = width * height * 3;
    const uint32_t bitsAt = 8 + pixelBytes;
    const uint32_t ifdAt = bitsAt + 6 + ((bitsAt + 6) & 1);
    t.push_back('I');
    t.push_back('I');
    u16(42);
    u32(ifdAt);
    for (uint8_t b : rgb)
        t.push_back(b);
    u16(8), u16(8), u16(8);
    while (t.size() < ifdAt)
        t.push_back(0);
    struct Entry {
        uint16_t tag, type;
        uint32_t count, value;
    };
    const Entry entries[] = {
        {256, 4, 1, width}, {257, 4, 1, height}, {258, 3, 3, bitsAt}, {259, 3, 1, 1},
        {262, 3, 1, 2},     {273, 4, 1, 8},      {277, 3, 1, 3},      {278, 4, 1, height},
        {279, 4, 1, pixelBytes}, {284, 3, 1, 1},
    };
    u16(sizeof entries / sizeof entries[0]);
    for (const Entry& e : entries) {
        u16(e.tag);
        u16(e.type);
        u32(e.count);
        u32(e.value);
    }
    u32(0);
    return t;
}

}  // namespace txtest
