// The internet feed's payload cipher: Blowfish in electronic-codebook mode
// over the whole 8-byte blocks of a buffer (the bytes after the last whole
// block stay as they are), as the realtime service expects.
//
// The feed's cipher has tables of its own: the published initial words with
// the four bytes of each reversed (the first P word is 886A3F24), which is
// what the service understands. The foundation's QVFC::LBlowfish keeps the
// published tables for the data it stores; the two never mix.
//
// The feed's 5-byte key is a setting of the deployment (it must equal the
// service's): QUOVELLA_REALTIME_FEED_KEY, 10 hexadecimal digits, read when
// the CAT feed manager starts; none is built in. Without a valid one the
// cipher is unkeyed and the feed does not connect.
//
// Threads: key once, then encipher from the user-interface thread. Nothing
// here throws; a cipher whose tables could not be allocated is not ready and
// leaves buffers as they are.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class EncryptorClass {
public:
    virtual ~EncryptorClass() = default;
    virtual void SetKey(const uint8_t* key, int32_t length) = 0;
    virtual void Encrypt(uint8_t* buffer, int32_t length) = 0;
    virtual void Decrypt(uint8_t* buffer, int32_t length) = 0;
    bool IsReady() const { return m_ready != 0; }
    // Whether a key of at least one byte was set.
    bool HasKey() const { return m_keyed != 0; }

protected:
    uint8_t m_ready = 0;
    uint8_t m_keyed = 0;
};

class BlowFishEncryptorClass : public EncryptorClass {
public:
    // The tables hold the initial words until SetKey.
    BlowFishEncryptorClass();
    ~BlowFishEncryptorClass() override;
    BlowFishEncryptorClass(const BlowFishEncryptorClass&) = delete;
    BlowFishEncryptorClass& operator=(const BlowFishEncryptorClass&) = delete;

    // Loads the initial tables and runs the key schedule (at most 72 key
    // bytes take part).
    void SetKey(const uint8_t* key, int32_t length) override;
    void Encrypt(uint8_t* buffer, int32_t length) override;
    void Decrypt(uint8_t* buffer, int32_t length) override;

private:
    void Encipher(uint32_t& left, uint32_t& right) const;
    void Decipher(uint32_t& left, uint32_t& right) const;
    uint32_t Round(uint32_t x) const;
    void LoadInitialTables();

    std::unique_ptr<uint32_t[]> m_p;
    std::unique_ptr<uint32_t[]> m_s[4];
};

// The name of the deployment's feed key setting.
inline constexpr const char* kInternetFeedKeySetting = "QUOVELLA_REALTIME_FEED_KEY";
inline constexpr int kInternetFeedKeyLength = 5;

// The configured feed key: its 5 bytes, or empty when the setting is unset
// or not 10 hexadecimal digits (a malformed one is logged by name, never
// by value).
std::string GetInternetFeedKey();

class InternetCatEncryptorClass : public BlowFishEncryptorClass {
public:
    // Keys the cipher with the configured feed key; unkeyed without one.
    InternetCatEncryptorClass();
};
