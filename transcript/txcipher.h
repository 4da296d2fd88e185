// The transcript cipher: Blowfish (16 rounds, ECB, no chaining) keyed
// directly by the upper-cased transcript password. An 8-byte block is two
// 32-bit words stored least significant byte first, the left half in bytes
// 0-3 and the right half in bytes 4-7 (not the big-endian presentation of
// the usual test vectors).
//
// CBlowfishClient holds one key schedule; the transcript reader derives it.
// CEncryptFile is an output file that enciphers every byte written. The
// check cipher is one process-wide key schedule used only for the 16-byte
// password check block of a protected file; it has no lock (password
// checks run on the user-interface thread).
//
// Nothing here throws except std::bad_alloc; a wrong key never fails a
// cipher operation, it gives wrong bytes.
#pragma once

#include "foundation/lblowfish.h"
#include "transcript/txkey.h"
#include "util/xfile.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// Upper-cases a password the way every path does before it keys a cipher
// or is compared: the Windows-1252 upper-casing, byte by byte.
std::string UpperCaseTranscriptPassword(const std::string& password);

class CBlowfishClient {
public:
    CBlowfishClient();
    virtual ~CBlowfishClient();
    CBlowfishClient(const CBlowfishClient&) = delete;
    CBlowfishClient& operator=(const CBlowfishClient&) = delete;

    // Runs the key schedule with the text's bytes (no terminating zero).
    // Callers pass the password already upper-cased.
    void SetKey(const std::string& upperCasedPassword);
    bool IsKeyed() const { return m_keyed; }

    // One block in place; left and right are the halves as read from bytes
    // 0-3 and 4-7, least significant byte first.
    void EncryptBlock(uint32_t& left, uint32_t& right) const;
    void DecryptBlock(uint32_t& left, uint32_t& right) const;
    // Every whole 8-byte block of the buffer in place (length a multiple of
    // 8; a trailing part is left unchanged).
    void EncryptBuffer(void* buffer, size_t multipleOf8) const;
    void DecryptBuffer(void* buffer, size_t multipleOf8) const;

    // The decrypting positioned read of a protected file: count bytes at
    // absolute position pos, the cipher blocks lying at absolute multiples
    // of 8. Answers the bytes really delivered: fewer when the file ends
    // (a final block that is not whole cannot be deciphered and delivers
    // nothing) or a read fails.
    uint32_t ReadDecrypted(XFile& file, uint64_t pos, void* buffer, uint32_t count) const;

private:
    std::unique_ptr<QVFC::LBlowfish> m_cipher;  // the P-array and S-boxes
    bool m_keyed = false;
};

// The process-wide check cipher.
void SetCheckKey(const std::string& password);
void EncryptCheckBlock(uint32_t& left, uint32_t& right);
void DecryptCheckBlock(uint32_t& left, uint32_t& right);

// The 16-byte password check block: the upper-cased password (its first 16
// characters) then zero bytes, enciphered as two blocks with the password
// as key.
void MakePasswordCheckBlock(const std::string& upperPassword, uint8_t block[16]);
// Keys the check cipher with password as given, deciphers the block, cuts
// the text at 16 characters and compares it with password without regard to
// case. A password the block was not made from (a lower-case one included,
// since the key differs) tests false, and so does one of 17 or more
// characters.
bool TestPasswordCheckBlock(const uint8_t block[16], const std::string& password);

// An output file whose every byte is enciphered. Bytes are collected into
// 8-byte blocks; a partial block stays pending between writes and is
// completed with 'X' bytes by Flush, Seek and Close only. The cipher blocks
// therefore start where the first byte was written: writers start at a
// file position that is a multiple of 8.
class CEncryptFile : public XFile, private CBlowfishClient {
public:
    // Keys the cipher with the (upper-cased) password at once.
    explicit CEncryptFile(const std::string& upperCasedPassword);
    // Completes and closes an open file (as Close), unless an exception is
    // unwinding: the file layer then abandons its replacement.
    ~CEncryptFile() override;

    // Starts with nothing pending, then opens as XFile.
    bool Open(const std::string& name, uint32_t mode) override;
    // Flushes first; -1 when the flush fails.
    int64_t Seek(int64_t offset, int origin) override;
    // True when every enciphered block reached the file. On a failed write
    // the blocks of that write are dropped and nothing stays pending.
    [[nodiscard]] bool Write(const void* buffer, uint32_t count) override;
    // Completes a pending block with 'X' bytes, writes it, then flushes the
    // file. False (reported) on a failure.
    [[nodiscard]] bool Flush() override;
    // Flushes, frees the work buffer and closes; false when either failed.
    [[nodiscard]] bool Close() override;

    // Bytes written but not yet enciphered (0 to 7).
    uint32_t GetPendingCount() const { return m_pending; }

    static constexpr uint32_t kWorkBufferSize = 16384;

private:
    bool CompletePending();

    std::unique_ptr<uint8_t[]> m_work;
    uint32_t m_pending = 0;
};
