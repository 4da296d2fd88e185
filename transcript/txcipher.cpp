#include "transcript/txcipher.h"

#include "platform/codepage/codepage.h"

#include <algorithm>
#include <cstring>
#include <exception>

std::string UpperCaseTranscriptPassword(const std::string& password) {
    return codepage::AnsiUpper(password);
}

CTranscriptKey::CTranscriptKey(const std::string& text) : m_upper(UpperCaseTranscriptPassword(text)) {}

// ---------------------------------------------------------------------------
// CBlowfishClient

CBlowfishClient::CBlowfishClient() : m_cipher(std::make_unique<QVFC::LBlowfish>()) {}

CBlowfishClient::~CBlowfishClient() = default;

void CBlowfishClient::SetKey(const std::string& upperCasedPassword) {
    m_cipher->SetKey(upperCasedPassword.data(), static_cast<int32_t>(std::min<size_t>(upperCasedPassword.size(),
                                                                                        QVFC::LBlowfish::kMaxKeyBytes)));
    m_keyed = !upperCasedPassword.empty();
}

// The foundation cipher takes left as the first word of the block; the
// halves are already the little-endian words of bytes 0-3 and 4-7.
void CBlowfishClient::EncryptBlock(uint32_t& left, uint32_t& right) const {
    m_cipher->EncryptBlock(left, right);
}

void CBlowfishClient::DecryptBlock(uint32_t& left, uint32_t& right) const {
    m_cipher->DecryptBlock(left, right);
}

// The foundation's buffer mode reads each half least significant byte
// first, which is this file format's convention.
void CBlowfishClient::EncryptBuffer(void* buffer, size_t multipleOf8) const {
    m_cipher->Encrypt(buffer, static_cast<int64_t>(multipleOf8 & ~size_t{7}));
}

void CBlowfishClient::DecryptBuffer(void* buffer, size_t multipleOf8) const {
    m_cipher->Decrypt(buffer, static_cast<int64_t>(multipleOf8 & ~size_t{7}));
}

namespace {

// Reads up to count bytes at pos; the count delivered (0 on a failed seek).
uint32_t ReadFully(XFile& file, uint64_t pos, void* buffer, uint32_t count) {
    if (file.Seek(static_cast<int64_t>(pos), 0) != static_cast<int64_t>(pos))
        return 0;
    auto* out = static_cast<uint8_t*>(buffer);
    uint32_t done = 0;
    while (done < count) {
        const int32_t got = file.Read(out + done, count - done);
        if (got <= 0)
            break;
        done += static_cast<uint32_t>(got);
    }
    return done;
}

}  // namespace

uint32_t CBlowfishClient::ReadDecrypted(XFile& file, uint64_t pos, void* buffer, uint32_t count) const {
    auto* out = static_cast<uint8_t*>(buffer);
    uint32_t delivered = 0;
    uint8_t block[8];
    // The head: part of the block that holds pos.
    if (count > 0 && pos % 8 != 0) {
        const uint64_t blockStart = pos & ~uint64_t{7};
        if (ReadFully(file, blockStart, block, 8) != 8)
            return 0;
        DecryptBuffer(block, 8);
        const uint32_t offset = static_cast<uint32_t>(pos - blockStart);
        const uint32_t n = std::min<uint32_t>(8 - offset, count);
        std::memcpy(out, block + offset, n);
        delivered += n;
        pos += n;
        count -= n;
    }
    // The whole blocks, straight into the caller's buffer.
    if (count >= 8) {
        const uint32_t whole = count & ~uint32_t{7};
        const uint32_t got = ReadFully(file, pos, out + delivered, whole);
        const uint32_t gotWhole = got & ~uint32_t{7};
        DecryptBuffer(out + delivered, gotWhole);
        delivered += gotWhole;
        if (got < whole)
            return delivered;
        pos += whole;
        count -= whole;
    }
    // The tail: the front of one more block.
    if (count > 0) {
        if (ReadFully(file, pos, block, 8) != 8)
            return delivered;
        DecryptBuffer(block, 8);
        std::memcpy(out + delivered, block, count);
        delivered += count;
    }
    return delivered;
}

// ---------------------------------------------------------------------------
// The check cipher

namespace {

QVFC::LBlowfish& CheckCipher() {
    static QVFC::LBlowfish cipher;
    return cipher;
}

}  // namespace

void SetCheckKey(const std::string& password) {
    CheckCipher().SetKey(password.data(),
                         static_cast<int32_t>(std::min<size_t>(password.size(), QVFC::LBlowfish::kMaxKeyBytes)));
}

void EncryptCheckBlock(uint32_t& left, uint32_t& right) {
    CheckCipher().EncryptBlock(left, right);
}

void DecryptCheckBlock(uint32_t& left, uint32_t& right) {
    CheckCipher().DecryptBlock(left, right);
}

void MakePasswordCheckBlock(const std::string& upperPassword, uint8_t block[16]) {
    std::memset(block, 0, 16);
    std::memcpy(block, upperPassword.data(), std::min<size_t>(upperPassword.size(), 16));
    SetCheckKey(upperPassword);
    CheckCipher().Encrypt(block, 16);
}

bool TestPasswordCheckBlock(const uint8_t block[16], const std::string& password) {
    uint8_t plain[16];
    std::memcpy(plain, block, 16);
    SetCheckKey(password);
    CheckCipher().Decrypt(plain, 16);
    const auto* text = reinterpret_cast<const char*>(plain);
    const std::string stored(text, strnlen(text, 16));
    return codepage::AnsiUpper(stored) == codepage::AnsiUpper(password);
}

// ---------------------------------------------------------------------------
// CEncryptFile

CEncryptFile::CEncryptFile(const std::string& upperCasedPassword) {
    SetKey(upperCasedPassword);
}

CEncryptFile::~CEncryptFile() {
    // Past an unwinding exception the base abandons the replacement; a
    // pending block is of no use then.
    if (IsOpen() && std::uncaught_exceptions() <= m_uncaughtAtOpen)
        (void)Close();  // a failure is in the error state already
}

bool CEncryptFile::Open(const std::string& name, uint32_t mode) {
    if (IsOpen())
        static_cast<void>(Close());  // a caller that wrote checks its Close itself
    m_pending = 0;
    m_work = std::make_unique<uint8_t[]>(kWorkBufferSize);
    return XFile::Open(name, mode);
}

int64_t CEncryptFile::Seek(int64_t offset, int origin) {
    if (!Flush())
        return -1;
    return XFile::Seek(offset, origin);
}

bool CEncryptFile::Write(const void* buffer, uint32_t count) {
    if (count == 0)
        return true;
    if (!IsOpen() || !m_work)
        return XFile::Write(buffer, count);  // reports the bad handle
    const auto* in = static_cast<const uint8_t*>(buffer);
    uint32_t left = count;
    while (left > 0) {
        uint32_t take;
        if (m_pending > 0)
            take = std::min<uint32_t>(8 - m_pending, left);
        else if (left >= 8)
            take = std::min<uint32_t>(left & ~uint32_t{7}, kWorkBufferSize);
        else
            take = left;
        std::memcpy(m_work.get() + m_pending, in, take);
        m_pending += take;
        in += take;
        left -= take;
        if (m_pending >= 8) {
            // Whole blocks only: the pending count is 8 or a multiple of 8 here.
            const uint32_t whole = m_pending;
            m_pending = 0;
            EncryptBuffer(m_work.get(), whole);
            if (!XFile::Write(m_work.get(), whole))
                return false;
        }
    }
    return true;
}

bool CEncryptFile::CompletePending() {
    if (m_pending == 0)
        return true;
    static const uint8_t kFiller[8] = {'X', 'X', 'X', 'X', 'X', 'X', 'X', 'X'};
    return Write(kFiller, 8 - m_pending);
}

bool CEncryptFile::Flush() {
    if (!IsOpen())
        return XFile::Flush();  // reports the bad handle
    if (!CompletePending())
        return false;
    return XFile::Flush();
}

bool CEncryptFile::Close() {
    if (!IsOpen())
        return XFile::Close();
    const bool flushed = Flush();
    m_work.reset();
    m_pending = 0;
    if (!flushed) {
        // What reached the file is incomplete: never put it over an original.
        Abandon();
        return false;
    }
    return XFile::Close();
}
