#include "caselib/realtime/catcipher.h"

#include "base/sdlogger.h"

#include <new>

BlowFishEncryptorClass::BlowFishEncryptorClass() : m_cipher(new (std::nothrow) QVFC::LBlowfish())
{
    m_ready = m_cipher && m_cipher->IsAllocated() ? 1 : 0;
}

void BlowFishEncryptorClass::SetKey(const uint8_t* key, int32_t length)
{
    if (m_ready)
        m_cipher->SetKey(key, length);
}

void BlowFishEncryptorClass::Encrypt(uint8_t* buffer, int32_t length)
{
    if (m_ready)
        m_cipher->Encrypt(buffer, length);
}

void BlowFishEncryptorClass::Decrypt(uint8_t* buffer, int32_t length)
{
    if (m_ready)
        m_cipher->Decrypt(buffer, length);
}

namespace {

std::string& FeedKey()
{
    static std::string key;
    return key;
}

}  // namespace

void SetInternetFeedKey(const std::string& key)
{
    FeedKey() = key;
}

const std::string& GetInternetFeedKey()
{
    return FeedKey();
}

InternetCatEncryptorClass::InternetCatEncryptorClass()
{
    if (!IsReady())
        return;
    const std::string& key = GetInternetFeedKey();
    if (key.empty())
        SDLOG_WARN("No internet feed key is configured; the realtime service will not understand this feed");
    SetKey(reinterpret_cast<const uint8_t*>(key.data()), static_cast<int32_t>(key.size()));
}
