// RIPEMD-160 (Dobbertin, Bosselaers and Preneel), in the three-call form of
// the algorithm's reference implementation, plus a streaming helper; and
// CCreateHash, the file and text fingerprint that the case library and the
// remote-access server compare.
//
// CCreateHash is NOT the RIPEMD-160 digest of the data: it runs the
// compression function over a fixed leading block, the data and a final
// padding block without the length, and a short last block re-uses the tail
// of the block before it. The remote-access server computes the same value,
// so its construction (and the fixed block) must never change.
//
// Threads: the functions are pure and the state is the caller's; safe from
// any thread. Nothing throws but std::bad_alloc.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The five chaining words.
struct Ripemd160State {
    uint32_t h[5];
};

inline constexpr size_t kRipemd160BlockSize = 64;
inline constexpr size_t kRipemd160DigestSize = 20;

// Sets the chaining words to the algorithm's initial values.
void Ripemd160Init(Ripemd160State& state);
// Compresses one 64-byte block given as sixteen 32-bit words (each read from
// four bytes, little-endian).
void Ripemd160Compress(Ripemd160State& state, const uint32_t words[16]);
// Pads and compresses the last partial block: tail holds lengthLow % 64
// bytes; the message length in bytes is lengthHigh:lengthLow (64 bits).
// The caller has fed every full block through Ripemd160Compress first.
void Ripemd160Finish(Ripemd160State& state, const uint8_t* tail, uint32_t lengthLow, uint32_t lengthHigh);
// The sixteen little-endian words of a 64-byte block.
void Ripemd160BlockWords(const uint8_t block[kRipemd160BlockSize], uint32_t words[16]);
// The digest: the five chaining words, each little-endian.
void Ripemd160DigestBytes(const Ripemd160State& state, uint8_t digest[kRipemd160DigestSize]);

// RIPEMD-160 of a byte stream fed in pieces of any size.
class Ripemd160Stream {
public:
    Ripemd160Stream();
    virtual ~Ripemd160Stream() = default;

    void Add(const void* bytes, size_t count);
    void Add(std::string_view text) { Add(text.data(), text.size()); }
    // Pads and gives the digest; the stream must be Reset before reuse.
    void Finish(uint8_t digest[kRipemd160DigestSize]);
    void Reset();
    uint64_t ByteCount() const { return m_count; }

private:
    Ripemd160State m_state;
    uint8_t m_block[kRipemd160BlockSize];
    size_t m_filled = 0;
    uint64_t m_count = 0;
};

// The fingerprint sent with uploads to the remote-access server and kept
// with stored queries: 40 upper-case hexadecimal digits, each chaining word
// most significant digit first.
class CCreateHash {
public:
    // The fingerprint of a file's contents (a stored path, read through
    // XFile); the empty text, an error line in the log and the file layer's
    // report in the error state when the file cannot be opened.
    static std::string CreateFileHash(std::string_view path);
    // The fingerprint of the bytes of a text (up to its first NUL).
    static std::string CreateHash(const char* text);
};
