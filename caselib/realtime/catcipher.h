// The internet feed's payload cipher: Blowfish in electronic-codebook mode
// over the whole 8-byte blocks of a buffer (the bytes after the last whole
// block stay as they are), as the realtime service expects.
//
// The feed's 5-byte key is a setting of the deployment (it must equal the
// service's); none is built in. Threads: key once, then encipher from the
// user-interface thread.
#pragma once

#include "foundation/lblowfish.h"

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

protected:
    uint8_t m_ready = 0;
};

class BlowFishEncryptorClass : public EncryptorClass {
public:
    BlowFishEncryptorClass();
    void SetKey(const uint8_t* key, int32_t length) override;
    void Encrypt(uint8_t* buffer, int32_t length) override;
    void Decrypt(uint8_t* buffer, int32_t length) override;

private:
    std::unique_ptr<QVFC::LBlowfish> m_cipher;
};

// The feed's key, as configured: set before the CAT feed manager starts.
void SetInternetFeedKey(const std::string& key);
const std::string& GetInternetFeedKey();

class InternetCatEncryptorClass : public BlowFishEncryptorClass {
public:
    // Keys the cipher with the configured feed key.
    InternetCatEncryptorClass();
};
