#include "foundation/lsha1.h"

#include "foundation/lsha1_p.h"

#include <atomic>
#include <cstring>

namespace QVFC {

namespace {

inline uint32_t Rotl(uint32_t x, int n)
{
    return (x << n) | (x >> (32 - n));
}

inline uint32_t LoadBig(const unsigned char* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// The step functions of the four stages.
#define QV_SHA_CH(x, y, z) ((((y) ^ (z)) & (x)) ^ (z))
#define QV_SHA_PARITY(x, y, z) ((x) ^ (y) ^ (z))
#define QV_SHA_MAJ(x, y, z) (((x) & (y)) | (((x) | (y)) & (z)))

// Schedule word i (from 16 on) in a rolling buffer of 16.
#define QV_SHA_W(i) (w[(i) & 15] = Rotl(w[((i) + 13) & 15] ^ w[((i) + 8) & 15] ^ w[((i) + 2) & 15] ^ w[(i) & 15], 1))

// One step with the variables renamed instead of moved: z takes the new A and
// x is rotated in place to become the new C.
#define QV_SHA_STEP(f, k, word, v, x, y, u, z)                \
    z += f(x, y, u) + (k) + (word) + Rotl(v, 5);              \
    x = Rotl(x, 30)

#define QV_SHA_FIVE(f, k, WORD, i)                     \
    QV_SHA_STEP(f, k, WORD(i), a, b, c, d, e);         \
    QV_SHA_STEP(f, k, WORD((i) + 1), e, a, b, c, d);   \
    QV_SHA_STEP(f, k, WORD((i) + 2), d, e, a, b, c);   \
    QV_SHA_STEP(f, k, WORD((i) + 3), c, d, e, a, b);   \
    QV_SHA_STEP(f, k, WORD((i) + 4), b, c, d, e, a)

#define QV_SHA_INPUT(i) w[i]

// The 80 steps over a schedule buffer already holding the 16 block words.
inline void CompressSchedule(uint32_t state[5], uint32_t w[16])
{
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];

    QV_SHA_FIVE(QV_SHA_CH, 0x5A827999u, QV_SHA_INPUT, 0);
    QV_SHA_FIVE(QV_SHA_CH, 0x5A827999u, QV_SHA_INPUT, 5);
    QV_SHA_FIVE(QV_SHA_CH, 0x5A827999u, QV_SHA_INPUT, 10);
    QV_SHA_STEP(QV_SHA_CH, 0x5A827999u, w[15], a, b, c, d, e);
    QV_SHA_STEP(QV_SHA_CH, 0x5A827999u, QV_SHA_W(16), e, a, b, c, d);
    QV_SHA_STEP(QV_SHA_CH, 0x5A827999u, QV_SHA_W(17), d, e, a, b, c);
    QV_SHA_STEP(QV_SHA_CH, 0x5A827999u, QV_SHA_W(18), c, d, e, a, b);
    QV_SHA_STEP(QV_SHA_CH, 0x5A827999u, QV_SHA_W(19), b, c, d, e, a);

    QV_SHA_FIVE(QV_SHA_PARITY, 0x6ED9EBA1u, QV_SHA_W, 20);
    QV_SHA_FIVE(QV_SHA_PARITY, 0x6ED9EBA1u, QV_SHA_W, 25);
    QV_SHA_FIVE(QV_SHA_PARITY, 0x6ED9EBA1u, QV_SHA_W, 30);
    QV_SHA_FIVE(QV_SHA_PARITY, 0x6ED9EBA1u, QV_SHA_W, 35);

    QV_SHA_FIVE(QV_SHA_MAJ, 0x8F1BBCDCu, QV_SHA_W, 40);
    QV_SHA_FIVE(QV_SHA_MAJ, 0x8F1BBCDCu, QV_SHA_W, 45);
    QV_SHA_FIVE(QV_SHA_MAJ, 0x8F1BBCDCu, QV_SHA_W, 50);
    QV_SHA_FIVE(QV_SHA_MAJ, 0x8F1BBCDCu, QV_SHA_W, 55);

    QV_SHA_FIVE(QV_SHA_PARITY, 0xCA62C1D6u, QV_SHA_W, 60);
    QV_SHA_FIVE(QV_SHA_PARITY, 0xCA62C1D6u, QV_SHA_W, 65);
    QV_SHA_FIVE(QV_SHA_PARITY, 0xCA62C1D6u, QV_SHA_W, 70);
    QV_SHA_FIVE(QV_SHA_PARITY, 0xCA62C1D6u, QV_SHA_W, 75);

    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
}

#undef QV_SHA_INPUT
#undef QV_SHA_FIVE
#undef QV_SHA_STEP
#undef QV_SHA_W
#undef QV_SHA_MAJ
#undef QV_SHA_PARITY
#undef QV_SHA_CH

void CompressBytesPortable(uint32_t state[5], const unsigned char* data, size_t blocks)
{
    for (; blocks; --blocks, data += 64) {
        uint32_t w[16];
        for (int i = 0; i < 16; ++i)
            w[i] = LoadBig(data + 4 * i);
        CompressSchedule(state, w);
    }
}

void CompressWordsPortable(uint32_t state[5], const uint32_t block[16])
{
    uint32_t w[16];
    std::memcpy(w, block, sizeof w);
    CompressSchedule(state, w);
}

std::atomic<bool> g_forcePortable{false};

bool Accelerated()
{
#if QV_SHA1_X86
    static const bool available = sha1_detail::CpuHasShaInstructions();
    return available && !g_forcePortable.load(std::memory_order_relaxed);
#else
    return false;
#endif
}

// The two compressions: from the caller's bytes and from the block buffer.
void CompressBytes(uint32_t state[5], const unsigned char* data, size_t blocks)
{
#if QV_SHA1_X86
    if (Accelerated()) {
        sha1_detail::CompressBytesShani(state, data, blocks);
        return;
    }
#endif
    CompressBytesPortable(state, data, blocks);
}

void CompressWords(uint32_t state[5], const uint32_t block[16])
{
#if QV_SHA1_X86
    if (Accelerated()) {
        sha1_detail::CompressWordsShani(state, block);
        return;
    }
#endif
    CompressWordsPortable(state, block);
}

// Adds one byte to the block buffer at the current count.
inline void PutByte(Sha1Context& context, unsigned char byte)
{
    const uint32_t index = context.count >> 2;
    const int shift = 24 - 8 * int(context.count & 3);
    if (shift == 24)
        context.block[index] = 0;
    context.block[index] |= uint32_t(byte) << shift;
    ++context.count;
}

}  // namespace

void Sha1Begin(Sha1Context& context)
{
    context.state[0] = 0x67452301u;
    context.state[1] = 0xEFCDAB89u;
    context.state[2] = 0x98BADCFEu;
    context.state[3] = 0x10325476u;
    context.state[4] = 0xC3D2E1F0u;
    context.lengthLow = 0;
    context.lengthHigh = 0;
    std::memset(context.block, 0, sizeof context.block);
    context.count = 0;
}

void Sha1Update(Sha1Context& context, const void* bytes, size_t length)
{
    if (!length)
        return;
    const auto* data = static_cast<const unsigned char*>(bytes);

    const uint32_t bitsLow = static_cast<uint32_t>(length << 3);
    context.lengthLow += bitsLow;
    context.lengthHigh += static_cast<uint32_t>(length >> 29) + (context.lengthLow < bitsLow ? 1u : 0u);

    if (context.count) {
        while (length && context.count < 64) {
            PutByte(context, *data++);
            --length;
        }
        if (context.count < 64)
            return;
        CompressWords(context.state, context.block);
        context.count = 0;
    }

    if (length >= 64) {
        const size_t blocks = length / 64;
        CompressBytes(context.state, data, blocks);
        data += blocks * 64;
        length -= blocks * 64;
    }

    while (length--)
        PutByte(context, *data++);
}

void Sha1End(Sha1Context& context, unsigned char out[kSha1DigestLength])
{
    const uint32_t low = context.lengthLow;
    const uint32_t high = context.lengthHigh;

    PutByte(context, 0x80);
    if (context.count > 56) {
        while (context.count < 64)
            PutByte(context, 0);
        CompressWords(context.state, context.block);
        context.count = 0;
    }
    while (context.count < 56)
        PutByte(context, 0);
    context.block[14] = high;
    context.block[15] = low;
    CompressWords(context.state, context.block);
    context.count = 0;

    for (int i = 0; i < 5; ++i) {
        out[4 * i] = static_cast<unsigned char>(context.state[i] >> 24);
        out[4 * i + 1] = static_cast<unsigned char>(context.state[i] >> 16);
        out[4 * i + 2] = static_cast<unsigned char>(context.state[i] >> 8);
        out[4 * i + 3] = static_cast<unsigned char>(context.state[i]);
    }
}

bool Sha1AcceleratedAvailable()
{
#if QV_SHA1_X86
    static const bool available = sha1_detail::CpuHasShaInstructions();
    return available;
#else
    return false;
#endif
}

void Sha1ForcePortable(bool portable)
{
    g_forcePortable.store(portable, std::memory_order_relaxed);
}

}  // namespace QVFC
