// The SHA-1 digest (FIPS 180-1): begin, feed pieces of any size, finish with
// the 20-byte digest, most significant byte of each chaining word first.
//
// On x86 processors with the SHA instructions the compression runs on them,
// chosen once at run time; elsewhere a portable unrolled compression runs.
// Both give the same digest.
//
// Threads: a context belongs to one computation; separate contexts may be
// used on separate threads at once.
//
// Failure: nothing here fails or throws.
#pragma once

#include <cstddef>
#include <cstdint>

namespace QVFC {

// A running digest. The block buffer holds the bytes of the unfinished block
// packed most significant byte first.
struct Sha1Context {
    uint32_t state[5];
    uint32_t lengthLow;   // message length in bits, low word
    uint32_t lengthHigh;  // and high word
    uint32_t block[16];
    uint32_t count;       // bytes in the block buffer
};

constexpr size_t kSha1DigestLength = 20;

// The initial chaining values, length 0, empty block.
void Sha1Begin(Sha1Context& context);

// Adds length bytes. Whole blocks are compressed straight from the caller's
// bytes; only the remainder goes through the block buffer. An absent pointer
// with length 0 is allowed.
void Sha1Update(Sha1Context& context, const void* bytes, size_t length);

// Appends the padding and the bit count and writes the digest to out. The
// context must be begun again before further use.
void Sha1End(Sha1Context& context, unsigned char out[kSha1DigestLength]);

// Whether this processor offers the SHA instructions (always false where
// they are not built).
bool Sha1AcceleratedAvailable();

// For tests and benchmarks: true makes every context use the portable
// compression, false restores the run-time choice. Set it while no digest is
// being computed.
void Sha1ForcePortable(bool portable);

}  // namespace QVFC
