#include "repository/firebird/dbcrypt.h"

#include "foundation/lblowfish.h"
#include "foundation/lencode.h"
#include "foundation/lident.h"
#include "foundation/lpassword.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

// The shortest enciphered text: short secrets do not show their length.
constexpr size_t kMinimumBlock = 16;
constexpr size_t kBlock = 8;

const QVFC::LBlowfish& Cipher()
{
    return QVFC::LPassword::DefaultCipher();
}

bool IsKnownMode(int mode)
{
    return mode == eDbTextHex || mode == eDbTextCode || mode == eDbTextBase64;
}

void Wipe(std::string& bytes)
{
    if (!bytes.empty())
        explicit_bzero(bytes.data(), bytes.size());
}

}  // namespace

QVFC::LString db_encrypt(const QVFC::LString& text, int mode)
{
    const QVFC::LBlowfish& cipher = Cipher();
    const size_t length = text.size();
    size_t blockLength = length < kMinimumBlock + 1 ? kMinimumBlock : length;
    blockLength = (blockLength + kBlock - 1) / kBlock * kBlock;
    std::string buffer(blockLength, ' ');
    std::memcpy(buffer.data(), text.data(), length);
    cipher.Encrypt(buffer.data(), static_cast<int64_t>(blockLength));

    QVFC::LString result;
    const auto count = static_cast<int32_t>(blockLength);
    switch (mode) {
    case eDbTextHex:
        result = QVFC::BytesToHex(buffer.data(), count);
        break;
    case eDbTextCode:
        result = QVFC::BytesToBase32(buffer.data(), count);
        break;
    case eDbTextBase64:
        result = QVFC::BytesToBase64(buffer.data(), count);
        break;
    default:
        break;
    }
    Wipe(buffer);
    return result;
}

QVFC::LString db_decrypt(const QVFC::LString& text, int mode)
{
    if (!IsKnownMode(mode))
        return QVFC::LString();
    const QVFC::LBlowfish& cipher = Cipher();
    QVFC::LIdent bytes;
    if (mode == eDbTextHex)
        bytes = QVFC::LIdent::FromHexText(text);
    else if (mode == eDbTextCode)
        bytes = QVFC::LIdent::FromCode(text);
    else
        bytes = QVFC::LIdent::FromBase64(text);
    if (bytes.GetLength() <= 0)
        return QVFC::LString();
    std::string clear(reinterpret_cast<const char*>(bytes.GetBytes()), static_cast<size_t>(bytes.GetLength()));
    cipher.Decrypt(clear.data(), static_cast<int64_t>(clear.size()));
    QVFC::LString result(clear.data(), clear.size());
    Wipe(clear);
    return result;
}
