// QVFC::LBlowfish: the Blowfish block cipher (64-bit blocks, keys of 1 to 72
// bytes) with an electronic-codebook buffer mode.
//
// Ownership: the context owns its P-array and S-boxes; they live inside the
// object, so a constructed context always has its tables (IsAllocated is
// true). Copying a context copies its key schedule.
//
// Threads: keying writes the tables; enciphering only reads them. Key a
// context once before sharing it, then any number of threads may encipher
// with it at the same time.
//
// Failure: nothing here fails or throws.
#pragma once

#include <cstddef>
#include <cstdint>

namespace QVFC {

class LBlowfish {
public:
    // The tables are loaded with the initial constants; call SetKey before use.
    LBlowfish();
    LBlowfish(const LBlowfish&) = default;
    LBlowfish& operator=(const LBlowfish&) = default;
    virtual ~LBlowfish();

    // True once the tables exist, which is always the case for a constructed
    // context.
    bool IsAllocated() const { return m_allocated; }

    // Loads the initial tables and runs the key schedule. Only the first 72
    // bytes of a longer key take part. A key of no bytes (or absent) leaves the
    // initial tables unmixed with any key.
    void SetKey(const void* key, int32_t length);

    // One 64-bit block in place: left is the more significant half.
    void EncryptBlock(uint32_t& left, uint32_t& right) const;
    void DecryptBlock(uint32_t& left, uint32_t& right) const;

    // Electronic-codebook mode in place over the whole 8-byte blocks of the
    // buffer; each block is two 32-bit words read least significant byte
    // first, the first four bytes being the left half. A trailing part of
    // fewer than 8 bytes is left unchanged, and so is everything when length
    // is negative or the buffer absent.
    void Encrypt(void* buffer, int64_t length) const;
    void Decrypt(void* buffer, int64_t length) const;

    static constexpr int kRounds = 16;
    static constexpr int kMaxKeyBytes = 72;

    // The published initial tables: the P-array (kRounds + 2 words) and the
    // four S-boxes, the hexadecimal digits of the fraction of pi in order.
    static const uint32_t* InitialP();
    static const uint32_t (*InitialS())[256];

private:
    void Allocate();

    bool m_allocated = false;
    uint32_t m_p[kRounds + 2];
    uint32_t m_s[4][256];
};

}  // namespace QVFC
