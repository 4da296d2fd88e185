#include "util/ripemd160.h"

#include "base/sdlogger.h"
#include "foundation/lbyteorder.h"
#include "util/xfile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {

inline uint32_t Rol(uint32_t x, int n)
{
    return (x << n) | (x >> (32 - n));
}

// The five round functions, in forms with one operation fewer than their
// textbook ones where that exists.
inline uint32_t F(uint32_t x, uint32_t y, uint32_t z)
{
    return x ^ y ^ z;
}
inline uint32_t G(uint32_t x, uint32_t y, uint32_t z)
{
    return ((y ^ z) & x) ^ z;  // (x & y) | (~x & z)
}
inline uint32_t H(uint32_t x, uint32_t y, uint32_t z)
{
    return (x | ~y) ^ z;
}
inline uint32_t I(uint32_t x, uint32_t y, uint32_t z)
{
    return ((x ^ y) & z) ^ y;  // (x & z) | (y & ~z)
}
inline uint32_t J(uint32_t x, uint32_t y, uint32_t z)
{
    return x ^ (y | ~z);
}

// Round `round`'s function on the left line; the right line runs them
// backwards. The round is a constant wherever this is called.
template <int Round>
[[gnu::always_inline]] inline uint32_t RoundFunction(uint32_t x, uint32_t y, uint32_t z)
{
    if constexpr (Round == 0)
        return F(x, y, z);
    else if constexpr (Round == 1)
        return G(x, y, z);
    else if constexpr (Round == 2)
        return H(x, y, z);
    else if constexpr (Round == 3)
        return I(x, y, z);
    else
        return J(x, y, z);
}

constexpr uint32_t kLeftConstants[5] = {0x00000000u, 0x5a827999u, 0x6ed9eba1u, 0x8f1bbcdcu, 0xa953fd4eu};
constexpr uint32_t kRightConstants[5] = {0x50a28be6u, 0x5c4dd124u, 0x6d703ef3u, 0x7a6d76e9u, 0x00000000u};

// Message word selection and rotation amounts, left and right lines.
constexpr uint8_t kLeftWords[80] = {
    0, 1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 7,  4,  13, 1,  10, 6,  15, 3,  12, 0, 9,
    5, 2,  14, 11, 8,  3,  10, 14, 4,  9,  15, 8,  1,  2,  7,  0,  6,  13, 11, 5,  12, 1,  9,  11, 10, 0, 8,
    12, 4, 13, 3,  7,  15, 14, 5,  6,  2,  4,  0,  5,  9,  7,  12, 2,  10, 14, 1,  3,  8,  11, 6,  15, 13};
constexpr uint8_t kRightWords[80] = {
    5,  14, 7,  0, 9, 2,  11, 4,  13, 6,  15, 8,  1,  10, 3,  12, 6,  11, 3,  7,  0,  13, 5,  10, 14, 15, 8,
    12, 4,  9,  1, 2, 15, 5,  1,  3,  7,  14, 6,  9,  11, 8,  12, 2,  10, 0,  4,  13, 8,  6,  4,  1,  3,  11,
    15, 0,  5,  12, 2, 13, 9,  7,  10, 14, 12, 15, 10, 4,  1,  5,  8,  7,  6,  2,  13, 14, 0,  3,  9,  11};
constexpr uint8_t kLeftShifts[80] = {
    11, 14, 15, 12, 5,  8,  7,  9,  11, 13, 14, 15, 6,  7,  9,  8,  7,  6,  8,  13, 11, 9,  7,  15, 7,  12, 15,
    9,  11, 7,  13, 12, 11, 13, 6,  7,  14, 9,  13, 15, 14, 8,  13, 6,  5,  12, 7,  5,  11, 12, 14, 15, 14, 15,
    9,  8,  9,  14, 5,  6,  8,  6,  5,  12, 9,  15, 5,  11, 6,  8,  13, 12, 5,  12, 13, 14, 11, 8,  5,  6};
constexpr uint8_t kRightShifts[80] = {
    8,  9,  9,  11, 13, 15, 15, 5,  7,  7,  8,  11, 14, 14, 12, 6,  9,  13, 15, 7,  12, 8,  9,  11, 7,  7,  12,
    7,  6,  15, 13, 11, 9,  7,  15, 11, 8,  6,  6,  14, 12, 13, 5,  14, 13, 13, 7,  5,  15, 5,  8,  11, 14, 14,
    6,  14, 6,  9,  12, 9,  12, 5,  15, 8,  8,  5,  12, 9,  12, 5,  14, 6,  8,  13, 6,  5,  15, 13, 11, 11};

// Step j of one line. The five working words are not moved along after a
// step: the roles a..e rotate over the five slots instead, so that step j
// finds a in slot (-j mod 5); after 80 steps every word is back in its
// slot. Everything is a constant of the template, so the 160 steps
// unroll into straight code over registers.
template <int Step, bool Left, class Words>
[[gnu::always_inline]] inline void LineStep(uint32_t (&v)[5], const Words& x)
{
    constexpr int kRound = Step / 16;
    constexpr int a = (5 - Step % 5) % 5;
    constexpr int b = (a + 1) % 5, c = (a + 2) % 5, d = (a + 3) % 5, e = (a + 4) % 5;
    if constexpr (Left) {
        const uint32_t t = v[a] + RoundFunction<kRound>(v[b], v[c], v[d]) + x[kLeftWords[Step]] +
                           kLeftConstants[kRound];
        v[a] = Rol(t, kLeftShifts[Step]) + v[e];
    } else {
        const uint32_t t = v[a] + RoundFunction<4 - kRound>(v[b], v[c], v[d]) + x[kRightWords[Step]] +
                           kRightConstants[kRound];
        v[a] = Rol(t, kRightShifts[Step]) + v[e];
    }
    v[c] = Rol(v[c], 10);
}

// The two lines side by side, so that their independent steps overlap.
template <class Words, int... Steps>
[[gnu::always_inline]] inline void BothLines(uint32_t (&left)[5], uint32_t (&right)[5], const Words& x,
                                             std::integer_sequence<int, Steps...>)
{
    ((LineStep<Steps, true>(left, x), LineStep<Steps, false>(right, x)), ...);
}

// The message words of a block: given as words, or read little-endian
// straight from the block's bytes each time a step needs one (no copy).
struct GivenWords {
    const uint32_t* words;
    uint32_t operator[](size_t i) const { return words[i]; }
};
struct BlockBytes {
    const uint8_t* bytes;
    uint32_t operator[](size_t i) const { return QVFC::LoadLE32(bytes + 4 * i); }
};

template <class Words>
[[gnu::always_inline]] inline void CompressWords(Ripemd160State& state, const Words& x)
{
    uint32_t left[5] = {state.h[0], state.h[1], state.h[2], state.h[3], state.h[4]};
    uint32_t right[5] = {state.h[0], state.h[1], state.h[2], state.h[3], state.h[4]};
    BothLines(left, right, x, std::make_integer_sequence<int, 80>{});
    const uint32_t t = state.h[1] + left[2] + right[3];
    state.h[1] = state.h[2] + left[3] + right[4];
    state.h[2] = state.h[3] + left[4] + right[0];
    state.h[3] = state.h[4] + left[0] + right[1];
    state.h[4] = state.h[0] + left[1] + right[2];
    state.h[0] = t;
}

// Compresses `count` whole blocks read straight from the bytes.
void CompressBlocks(Ripemd160State& state, const uint8_t* bytes, size_t count)
{
    for (; count > 0; --count, bytes += kRipemd160BlockSize)
        CompressWords(state, BlockBytes{bytes});
}

// The fingerprint's leading block. The remote-access server compresses the
// same sixteen words first; changing them changes every fingerprint.
constexpr uint32_t kFingerprintBlock[16] = {
    0x51564631u, 0x2d524d44u, 0x2d464950u, 0x52494e54u, 0x9e3779b9u, 0x7f4a7c15u, 0xf39cc060u, 0x5cedc834u,
    0x1082276bu, 0xf3a27251u, 0xf86c6a11u, 0xd0c18e95u, 0x2767f0b1u, 0x53d27b3fu, 0x3c6ef372u, 0xa54ff53au};

constexpr size_t kFileChunk = 4096;

// The running fingerprint: whole blocks compressed as they come, a short
// block copied over the start of the block buffer, which keeps the rest of
// the block before it.
class Fingerprint {
public:
    Fingerprint()
    {
        Ripemd160Init(m_state);
        for (size_t i = 0; i < 16; ++i)
            for (size_t b = 0; b < 4; ++b)
                m_block[4 * i + b] = static_cast<uint8_t>(kFingerprintBlock[i] >> (8 * b));
        CompressBlock();
    }

    void AddPiece(const uint8_t* bytes, size_t count)
    {
        while (count > 0) {
            const size_t n = count < kRipemd160BlockSize ? count : kRipemd160BlockSize;
            std::memcpy(m_block, bytes, n);
            CompressBlock();
            bytes += n;
            count -= n;
        }
    }

    std::string Text()
    {
        // The last block is the 0x80 marker and zeros: no length goes in.
        Ripemd160Finish(m_state, nullptr, 0, 0);
        char text[41];
        for (int i = 0; i < 5; ++i)
            std::snprintf(text + 8 * i, 9, "%8.8X", static_cast<unsigned>(m_state.h[i]));
        return std::string(text, 40);
    }

private:
    void CompressBlock() { CompressBlocks(m_state, m_block, 1); }

    Ripemd160State m_state;
    uint8_t m_block[kRipemd160BlockSize];
};

}  // namespace

void Ripemd160Init(Ripemd160State& state)
{
    state.h[0] = 0x67452301u;
    state.h[1] = 0xefcdab89u;
    state.h[2] = 0x98badcfeu;
    state.h[3] = 0x10325476u;
    state.h[4] = 0xc3d2e1f0u;
}

void Ripemd160Compress(Ripemd160State& state, const uint32_t words[16])
{
    CompressWords(state, GivenWords{words});
}

void Ripemd160Finish(Ripemd160State& state, const uint8_t* tail, uint32_t lengthLow, uint32_t lengthHigh)
{
    uint32_t x[16] = {};
    const uint32_t tailLength = lengthLow & 63;
    for (uint32_t i = 0; i < tailLength; ++i)
        x[i >> 2] ^= static_cast<uint32_t>(tail[i]) << (8 * (i & 3));
    x[(lengthLow >> 2) & 15] ^= uint32_t{1} << (8 * (lengthLow & 3) + 7);
    if (tailLength > 55) {
        // No room for the length: it goes into one more block.
        Ripemd160Compress(state, x);
        std::memset(x, 0, sizeof x);
    }
    x[14] = lengthLow << 3;
    x[15] = (lengthLow >> 29) | (lengthHigh << 3);
    Ripemd160Compress(state, x);
}

void Ripemd160BlockWords(const uint8_t block[kRipemd160BlockSize], uint32_t words[16])
{
    for (size_t i = 0; i < 16; ++i)
        words[i] = QVFC::LoadLE32(block + 4 * i);
}

void Ripemd160DigestBytes(const Ripemd160State& state, uint8_t digest[kRipemd160DigestSize])
{
    for (size_t i = 0; i < 5; ++i)
        for (size_t b = 0; b < 4; ++b)
            digest[4 * i + b] = static_cast<uint8_t>(state.h[i] >> (8 * b));
}

Ripemd160Stream::Ripemd160Stream()
{
    Reset();
}

void Ripemd160Stream::Reset()
{
    Ripemd160Init(m_state);
    std::memset(m_block, 0, sizeof m_block);
    m_filled = 0;
    m_count = 0;
}

void Ripemd160Stream::Add(const void* bytes, size_t count)
{
    const auto* p = static_cast<const uint8_t*>(bytes);
    m_count += count;
    if (m_filled > 0) {
        const size_t n = std::min(count, kRipemd160BlockSize - m_filled);
        std::memcpy(m_block + m_filled, p, n);
        m_filled += n;
        p += n;
        count -= n;
        if (m_filled < kRipemd160BlockSize)
            return;
        CompressBlocks(m_state, m_block, 1);
        m_filled = 0;
    }
    // Whole blocks straight from the caller's bytes; only a tail is kept.
    const size_t whole = count / kRipemd160BlockSize;
    CompressBlocks(m_state, p, whole);
    p += whole * kRipemd160BlockSize;
    count -= whole * kRipemd160BlockSize;
    if (count > 0) {
        std::memcpy(m_block, p, count);
        m_filled = count;
    }
}

void Ripemd160Stream::Finish(uint8_t digest[kRipemd160DigestSize])
{
    Ripemd160Finish(m_state, m_block, static_cast<uint32_t>(m_count), static_cast<uint32_t>(m_count >> 32));
    Ripemd160DigestBytes(m_state, digest);
}

std::string CCreateHash::CreateFileHash(std::string_view path)
{
    // Read with no sharing restriction: others may go on reading and writing.
    XFile file;
    if (!file.Open(std::string(path), 0)) {
        if (SDLoggingAtLevel(3))
            SDLogPP(3, SDLocatedText("Unable to open hash file in CCreateHash::CreateFileHash", ".\\CreateHash",
                                     __LINE__, __PRETTY_FUNCTION__));
        return {};
    }
    Fingerprint fingerprint;
    uint8_t chunk[kFileChunk];
    for (;;) {
        const int32_t got = file.Read(chunk, sizeof chunk);
        if (got < 0) {
            // A fingerprint of part of the file would name another file.
            SDLogPP(3, SDLocatedText("Unable to read hash file in CCreateHash::CreateFileHash", ".\\CreateHash",
                                     __LINE__, __PRETTY_FUNCTION__));
            return {};
        }
        if (got == 0)
            break;
        fingerprint.AddPiece(chunk, static_cast<size_t>(got));
    }
    return fingerprint.Text();
}

std::string CCreateHash::CreateHash(const char* text)
{
    Fingerprint fingerprint;
    if (text)
        fingerprint.AddPiece(reinterpret_cast<const uint8_t*>(text), std::strlen(text));
    return fingerprint.Text();
}
