// Bitonal test pages that look like scanned text (lines of word-like blots
// of ink at a fixed pitch, with some noise), for tests and benchmarks of the
// JBIG2 kit. Rows are packed MSB first, 1 black. Deterministic by seed.
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace qvjb2 {

struct TestPage {
    uint32_t width = 0, height = 0;
    size_t stride = 0;
    std::vector<uint8_t> bits;

    int Pixel(uint32_t x, uint32_t y) const { return (bits[y * stride + x / 8] >> (7 - x % 8)) & 1; }
    void Set(uint32_t x, uint32_t y) { bits[y * stride + x / 8] |= uint8_t(0x80 >> (x % 8)); }
};

inline TestPage MakeTextPage(uint32_t width, uint32_t height, uint32_t seed, size_t stride = 0) {
    TestPage p;
    p.width = width;
    p.height = height;
    p.stride = stride ? stride : (width + 7) / 8;
    p.bits.assign(p.stride * height, 0);
    std::mt19937 rng(seed);
    const uint32_t lineHeight = std::max<uint32_t>(8, height / 60);
    const uint32_t glyph = std::max<uint32_t>(3, lineHeight * 2 / 3);
    const uint32_t margin = width / 10;
    for (uint32_t top = height / 12; top + lineHeight < height - height / 12; top += lineHeight) {
        if (rng() % 9 == 0)
            continue;  // a paragraph break
        uint32_t x = margin;
        const uint32_t end = width - margin - (rng() % 3 == 0 ? width / 3 : 0);
        while (x + glyph < end) {
            const uint32_t letters = 2 + rng() % 8;
            for (uint32_t l = 0; l < letters && x + glyph < end; ++l) {
                // a letter: a few strokes inside its box
                const uint32_t shape = rng();
                for (uint32_t dy = 0; dy < glyph; ++dy)
                    for (uint32_t dx = 0; dx < glyph * 3 / 4; ++dx) {
                        const bool stem = (shape & 1) && dx < 2;
                        const bool bar = (shape & 2) && (dy == glyph / 2 || dy == glyph / 2 + 1);
                        const bool bowl = (shape & 4) && (dy < 2 || dy + 2 >= glyph) && dx > 0;
                        const bool right = (shape & 8) && dx + 2 >= glyph * 3 / 4;
                        if (stem || bar || bowl || right)
                            p.Set(x + dx, top + dy);
                    }
                x += glyph;
            }
            x += glyph / 2 + rng() % 3;
        }
    }
    // scanner noise
    for (uint32_t i = 0; i < width * height / 5000; ++i)
        p.Set(rng() % width, rng() % height);
    return p;
}

// Every pixel drawn at random: the worst case for any bitonal coder.
inline TestPage MakeNoisePage(uint32_t width, uint32_t height, uint32_t seed) {
    TestPage p;
    p.width = width;
    p.height = height;
    p.stride = (width + 7) / 8;
    p.bits.resize(p.stride * height);
    std::mt19937 rng(seed);
    for (auto& b : p.bits)
        b = uint8_t(rng());
    // clear the bits past the width, which a comparison must not count
    if (width % 8)
        for (uint32_t y = 0; y < height; ++y)
            p.bits[y * p.stride + p.stride - 1] &= uint8_t(0xFF << (8 - width % 8));
    return p;
}

}  // namespace qvjb2
