// The SHA-1 compression on the x86 SHA instructions. Only the functions here
// are compiled for them (target attribute), so the rest of the library keeps
// running on baseline processors; callers check CpuHasShaInstructions first.
#include "foundation/lsha1_p.h"

#if QV_SHA1_X86

#include <cpuid.h>
#include <immintrin.h>

namespace QVFC::sha1_detail {

namespace {

#define QV_SHA_TARGET __attribute__((target("sha,sse4.1")))

// Four rounds on message group g (words 4g .. 4g+3). The E input of a group
// is derived from the A of the group before (sha1nexte); the function
// selector of sha1rnds4 changes every five groups.
#define QV_SHA_ROUNDS(g, msg)                         \
    e = _mm_sha1nexte_epu32(previous, msg);           \
    previous = abcd;                                  \
    abcd = _mm_sha1rnds4_epu32(abcd, e, (g) / 5)

// Message group g from the four before it, held in w[(g) & 3].
#define QV_SHA_SCHEDULE(g)                                                                     \
    w[(g) & 3] = _mm_sha1msg2_epu32(                                                           \
        _mm_xor_si128(_mm_sha1msg1_epu32(w[(g) & 3], w[((g) + 1) & 3]), w[((g) + 2) & 3]), \
        w[((g) + 3) & 3])

#define QV_SHA_GROUP(g)   \
    QV_SHA_SCHEDULE(g);   \
    QV_SHA_ROUNDS(g, w[(g) & 3])

template <bool kFromWords>
QV_SHA_TARGET inline __m128i LoadGroup(const void* source)
{
    const __m128i raw = _mm_loadu_si128(static_cast<const __m128i*>(source));
    // The instructions want the first word of the group in the top lane.
    if constexpr (kFromWords)
        return _mm_shuffle_epi32(raw, 0x1B);
    else
        return _mm_shuffle_epi8(raw, _mm_set_epi64x(0x0001020304050607LL, 0x08090A0B0C0D0E0FLL));
}

template <bool kFromWords>
QV_SHA_TARGET void Compress(uint32_t state[5], const unsigned char* data, size_t blocks)
{
    __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0x1B);
    __m128i eSaved = _mm_set_epi32(static_cast<int>(state[4]), 0, 0, 0);

    for (; blocks; --blocks, data += 64) {
        const __m128i abcdSaved = abcd;
        __m128i w[4];
        __m128i e;
        __m128i previous;

        w[0] = LoadGroup<kFromWords>(data);
        w[1] = LoadGroup<kFromWords>(data + 16);
        w[2] = LoadGroup<kFromWords>(data + 32);
        w[3] = LoadGroup<kFromWords>(data + 48);

        e = _mm_add_epi32(eSaved, w[0]);
        previous = abcd;
        abcd = _mm_sha1rnds4_epu32(abcd, e, 0);
        QV_SHA_ROUNDS(1, w[1]);
        QV_SHA_ROUNDS(2, w[2]);
        QV_SHA_ROUNDS(3, w[3]);
        QV_SHA_GROUP(4);
        QV_SHA_GROUP(5);
        QV_SHA_GROUP(6);
        QV_SHA_GROUP(7);
        QV_SHA_GROUP(8);
        QV_SHA_GROUP(9);
        QV_SHA_GROUP(10);
        QV_SHA_GROUP(11);
        QV_SHA_GROUP(12);
        QV_SHA_GROUP(13);
        QV_SHA_GROUP(14);
        QV_SHA_GROUP(15);
        QV_SHA_GROUP(16);
        QV_SHA_GROUP(17);
        QV_SHA_GROUP(18);
        QV_SHA_GROUP(19);

        eSaved = _mm_sha1nexte_epu32(previous, eSaved);
        abcd = _mm_add_epi32(abcd, abcdSaved);
    }

    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_shuffle_epi32(abcd, 0x1B));
    state[4] = static_cast<uint32_t>(_mm_extract_epi32(eSaved, 3));
}

#undef QV_SHA_GROUP
#undef QV_SHA_SCHEDULE
#undef QV_SHA_ROUNDS

}  // namespace

bool CpuHasShaInstructions()
{
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx))
        return false;
    const bool sse41 = (ecx & bit_SSE4_1) != 0;
    const bool ssse3 = (ecx & bit_SSSE3) != 0;
    if (__get_cpuid_max(0, nullptr) < 7)
        return false;
    __cpuid_count(7, 0, eax, ebx, ecx, edx);
    const bool sha = (ebx & bit_SHA) != 0;
    return sse41 && ssse3 && sha;
}

void CompressBytesShani(uint32_t state[5], const unsigned char* data, size_t blocks)
{
    Compress<false>(state, data, blocks);
}

void CompressWordsShani(uint32_t state[5], const uint32_t block[16])
{
    Compress<true>(state, reinterpret_cast<const unsigned char*>(block), 1);
}

}  // namespace QVFC::sha1_detail

#endif  // QV_SHA1_X86
