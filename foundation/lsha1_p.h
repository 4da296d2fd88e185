// Private to the SHA-1 sources: the compressions built with the x86 SHA
// instructions, in a source file of their own so that only it needs them.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#define QV_SHA1_X86 1
#else
#define QV_SHA1_X86 0
#endif

namespace QVFC::sha1_detail {

#if QV_SHA1_X86
// Whether the processor has the SHA extensions and SSE4.1 (cpuid).
bool CpuHasShaInstructions();
// Compresses blocks of 64 caller bytes each.
void CompressBytesShani(uint32_t state[5], const unsigned char* data, size_t blocks);
// Compresses one block held as 16 words (most significant byte first).
void CompressWordsShani(uint32_t state[5], const uint32_t block[16]);
#endif

}  // namespace QVFC::sha1_detail
