/*
 * Turns the deployment's key setting into Blowfish tables and enciphers or deciphers buffers in
 * place with them. Construction allocates the tables and sets the ready flag; SetKey then rewrites
 * them, and after that Encrypt and Decrypt only read them, block by block. Set the key before the
 * first block: both directions also run on the initial words without complaint, and a keyed peer
 * could not read the result.
 */
#include "caselib/realtime/catcipher.h"

#include "base/sdlogger.h"
#include "caselib/realtime/catcipher_p.h"
#include "foundation/lblowfish.h"
#include "foundation/lencode.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

using namespace feedcipher;

constexpr int kMaxKeyBytes = 72;

// Each block is two words read least significant byte first, left first.
uint32_t LoadLittle(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

void StoreLittle(uint8_t* bytes, uint32_t word)
{
    bytes[0] = static_cast<uint8_t>(word);
    bytes[1] = static_cast<uint8_t>(word >> 8);
    bytes[2] = static_cast<uint8_t>(word >> 16);
    bytes[3] = static_cast<uint8_t>(word >> 24);
}

void Wipe(uint32_t* words, size_t count)
{
    // Stores through a volatile pointer have to be carried out, so the compiler cannot drop them
    // although the memory is freed right after.
    volatile uint32_t* w = words;
    for (size_t i = 0; i < count; ++i)
        w[i] = 0;
}

}  // namespace

// The service was built on the published tables with the four bytes of
// every word in reverse order (its first P word 886A3F24), so the feed turns
// the foundation's tables, whose stored data needs the published order.
void BlowFishEncryptorClass::LoadInitialTables()
{
    const uint32_t* p = QVFC::LBlowfish::InitialP();
    for (int i = 0; i < kPWords; ++i)
        m_p[i] = __builtin_bswap32(p[i]);
    const uint32_t (*s)[256] = QVFC::LBlowfish::InitialS();
    for (int b = 0; b < kBoxes; ++b)
        for (int i = 0; i < kBoxWords; ++i)
            m_s[b][i] = __builtin_bswap32(s[b][i]);
}

BlowFishEncryptorClass::BlowFishEncryptorClass() : m_p(new (std::nothrow) uint32_t[kPWords])
{
    // A failed allocation gives null instead of an exception; m_ready then stays 0 and what was
    // allocated is freed with the object.
    bool all = m_p != nullptr;
    for (auto& box : m_s) {
        box.reset(new (std::nothrow) uint32_t[kBoxWords]);
        all = all && box != nullptr;
    }
    if (!all)
        return;
    LoadInitialTables();
    m_ready = 1;
}

BlowFishEncryptorClass::~BlowFishEncryptorClass()
{
    // The schedule is derived from the key: leave none of it behind.
    if (m_p)
        Wipe(m_p.get(), kPWords);
    for (auto& box : m_s)
        if (box)
            Wipe(box.get(), kBoxWords);
}

uint32_t BlowFishEncryptorClass::Round(uint32_t x) const
{
    // The bytes of x, highest first, index the four boxes: 01020304 picks entries 1, 2, 3 and 4.
    // The sums wrap at 32 bits, and the order add, xor, add matters.
    return ((m_s[0][x >> 24] + m_s[1][(x >> 16) & 0xFF]) ^ m_s[2][(x >> 8) & 0xFF]) + m_s[3][x & 0xFF];
}

void BlowFishEncryptorClass::Encipher(uint32_t& left, uint32_t& right) const
{
    uint32_t l = left;
    uint32_t r = right;
    for (int i = 0; i < kRounds; ++i) {
        l ^= m_p[i];
        r ^= Round(l);
        std::swap(l, r);
    }
    // The loop also swaps after the last round; this undoes that swap before the last two P words
    // go in.
    std::swap(l, r);
    right = r ^ m_p[kRounds];
    left = l ^ m_p[kRounds + 1];
}

void BlowFishEncryptorClass::Decipher(uint32_t& left, uint32_t& right) const
{
    uint32_t l = left;
    uint32_t r = right;
    // The P words run backwards, 17 down to 2 and then 1 and 0, which is all it takes to undo
    // Encipher.
    for (int i = kRounds + 1; i > 1; --i) {
        l ^= m_p[i];
        r ^= Round(l);
        std::swap(l, r);
    }
    std::swap(l, r);
    right = r ^ m_p[1];
    left = l ^ m_p[0];
}

void BlowFishEncryptorClass::SetKey(const uint8_t* key, int32_t length)
{
    if (!m_ready)
        return;
    // Starting from the initial words again keeps an earlier key out of the new schedule.
    LoadInitialTables();
    if (length > kMaxKeyBytes)
        length = kMaxKeyBytes;
    // A null key or a length of zero or less skips the mixing, but the schedule below still runs.
    m_keyed = key && length > 0 ? 1 : 0;
    if (m_keyed) {
        int32_t next = 0;
        for (int i = 0; i < kPWords; ++i) {
            uint32_t mix = 0;
            for (int k = 0; k < 4; ++k) {
                // The key repeats across words without a break: five bytes a b c d e give abcd,
                // then eabc, then deab.
                mix = mix << 8 | key[next];
                if (++next == length)
                    next = 0;
            }
            m_p[i] ^= mix;
        }
    }
    // Each output is the next input, and words already replaced take part in the next call, so the
    // order is fixed: 9 calls for the P words, then 512 for the boxes.
    uint32_t left = 0;
    uint32_t right = 0;
    for (int i = 0; i < kPWords; i += 2) {
        Encipher(left, right);
        m_p[i] = left;
        m_p[i + 1] = right;
    }
    for (auto& box : m_s) {
        for (int i = 0; i < kBoxWords; i += 2) {
            Encipher(left, right);
            box[i] = left;
            box[i + 1] = right;
        }
    }
}

void BlowFishEncryptorClass::Encrypt(uint8_t* buffer, int32_t length)
{
    if (!m_ready || !buffer)
        return;
    for (int32_t at = 0; at + 8 <= length; at += 8) {
        uint32_t left = LoadLittle(buffer + at);
        uint32_t right = LoadLittle(buffer + at + 4);
        Encipher(left, right);
        StoreLittle(buffer + at, left);
        StoreLittle(buffer + at + 4, right);
    }
}

void BlowFishEncryptorClass::Decrypt(uint8_t* buffer, int32_t length)
{
    if (!m_ready || !buffer)
        return;
    for (int32_t at = 0; at + 8 <= length; at += 8) {
        uint32_t left = LoadLittle(buffer + at);
        uint32_t right = LoadLittle(buffer + at + 4);
        Decipher(left, right);
        StoreLittle(buffer + at, left);
        StoreLittle(buffer + at + 4, right);
    }
}

std::string GetInternetFeedKey()
{
    const char* setting = std::getenv(kInternetFeedKeySetting);
    if (!setting || !*setting)
        return {};
    std::string key;
    if (std::strlen(setting) == 2 * kInternetFeedKeyLength) {
        for (int i = 0; i < kInternetFeedKeyLength; ++i) {
            const int high = QVFC::HexDigitValue(setting[2 * i]);
            const int low = QVFC::HexDigitValue(setting[2 * i + 1]);
            if (high < 0 || low < 0)
                break;
            // The digits 4 and F give 4 << 4 | 15 = 4F. A bad digit ends the loop with a short
            // key, which the size test below turns down.
            key.push_back(static_cast<char>(high << 4 | low));
        }
    }
    if (key.size() == static_cast<size_t>(kInternetFeedKeyLength))
        return key;
    // Name the setting, never its value.
    SDLOG_WARN(std::string(kInternetFeedKeySetting) + " is not 10 hexadecimal digits; the internet feed has no key");
    return {};
}

InternetCatEncryptorClass::InternetCatEncryptorClass()
{
    if (!IsReady())
        return;
    const std::string key = GetInternetFeedKey();
    if (key.empty())
        SDLOG_WARN(std::string("No internet feed key is configured (") + kInternetFeedKeySetting +
                   "); the internet feed will not connect");
    SetKey(reinterpret_cast<const uint8_t*>(key.data()), static_cast<int32_t>(key.size()));
}
