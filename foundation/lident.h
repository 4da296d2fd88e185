// QVFC::LIdent: an identifier made of bytes (repository keys, file digests),
// with three text forms: lower-case hexadecimal, the 32-symbol form and
// Base64 (decoding only).
//
// Ownership: the identifier owns its bytes; copies duplicate them. Empty means
// no bytes at all (GetBytes() is null, GetLength() is 0).
// Threads: a value type; distinct objects may be used on distinct threads.
// Failure: nothing throws except std::bad_alloc from the copying calls; the
// Set... calls that check their text report whether they changed anything.
#pragma once

#include "foundation/lstring.h"

#include <cstdint>

namespace QVFC {

class LIdent {
public:
    LIdent() = default;
    LIdent(const LIdent& other);
    LIdent(LIdent&& other) noexcept;
    LIdent& operator=(const LIdent& other);
    LIdent& operator=(LIdent&& other) noexcept;
    virtual ~LIdent();

    // Frees the bytes: the identifier becomes empty.
    void Clear();
    // Clears, then for n above 0 takes n bytes whose content is not set.
    // False (and empty) when memory runs out.
    bool Allocate(int32_t n);
    void Assign(const LIdent& other);
    // Copies n bytes; n of 0 or less (or no bytes) gives the empty identifier.
    void SetBytes(const void* bytes, int32_t n);
    // 0 gives the empty identifier, any other value four bytes holding n
    // least significant byte first.
    void SetNumber(uint32_t n);
    // The first four bytes, least significant first; 0 when shorter.
    uint32_t AsNumber() const;

    const uint8_t* GetBytes() const { return m_bytes; }
    int32_t GetLength() const { return m_length; }
    bool IsEmpty() const { return m_length == 0; }

    // Shorter orders first whatever the bytes; equal lengths order by the
    // first differing byte (unsigned). Returns -1, 0 or +1.
    int Compare(const LIdent& other) const;
    bool operator==(const LIdent& other) const { return Compare(other) == 0; }
    bool operator!=(const LIdent& other) const { return Compare(other) != 0; }
    bool operator<(const LIdent& other) const { return Compare(other) < 0; }

    LString ToHex() const;
    LString ToCode() const;

    // New identifiers decoded from a text. FromHex and FromCode expect text
    // that IsHex / IsCode accept; on other text they still return a bounded
    // result (see lencode.h) and never read out of bounds.
    static LIdent FromHex(const LString& text);
    static LIdent FromCode(const LString& text);
    static LIdent FromBase64(const LString& text);
    // Any text: one byte per pair of hexadecimal digits (either case), up to
    // the first pair that is not two digits; a trailing odd digit is dropped.
    static LIdent FromHexText(const LString& text);

    // Non-empty, even length, every character a hexadecimal digit.
    static bool IsHex(const LString& text);
    // Non-empty, every character a hyphen or one of the 32 symbols (any case).
    static bool IsCode(const LString& text);

    // Decode the text when it is valid, else leave the identifier unchanged;
    // true when it was valid.
    bool SetFromHex(const LString& text);
    bool SetFromCode(const LString& text);

private:
    uint8_t* m_bytes = nullptr;
    int32_t m_length = 0;
};

}  // namespace QVFC
