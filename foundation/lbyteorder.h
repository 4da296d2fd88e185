// Little-endian loads and stores of 16-, 32- and 64-bit unsigned values: the
// byte order of every file format and record the system reads and writes
// (transcripts, zip archives, DIBs, tokens, identifiers). The pointers need
// no alignment; values are put together byte by byte, never by a cast.
//
// Header-only and built on the standard library alone, so that the platform
// layers below the foundation may include it without linking the foundation.
// Pure functions, safe from any thread; only the Append calls can throw
// (std::bad_alloc).
#pragma once

#include <cstdint>
#include <vector>

namespace QVFC {

constexpr uint16_t LoadLE16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

constexpr uint32_t LoadLE32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

constexpr uint64_t LoadLE64(const uint8_t* p)
{
    return uint64_t(LoadLE32(p)) | (uint64_t(LoadLE32(p + 4)) << 32);
}

constexpr void StoreLE16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

constexpr void StoreLE32(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

constexpr void StoreLE64(uint8_t* p, uint64_t v)
{
    StoreLE32(p, static_cast<uint32_t>(v));
    StoreLE32(p + 4, static_cast<uint32_t>(v >> 32));
}

// The value's bytes added at the end of out.
// Byte by byte: g++ 12 at -O3 takes a range insert into a vector just
// reserved for an overflow (a false -Wstringop-overflow).
inline void AppendLE16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

inline void AppendLE32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

}  // namespace QVFC
