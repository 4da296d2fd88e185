#include "foundation/lpassword.h"

#include "base/sdlogger.h"
#include "foundation/lencode.h"
#include "foundation/lexception.h"
#include "foundation/lident.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/random.h>

namespace QVFC {

namespace {

// The built-in default of the key setting. Every deliverable reads what
// another stored, so this never changes.
constexpr unsigned char kBuiltInKey[LPassword::kKeyLength] = {0x5C, 0xA3, 0x17, 0xE9, 0x62, 0x0B, 0xD4, 0x8F};

constexpr const char* kKeySetting = "QUOVELLA_PASSWORD_KEY";

// Clear text must not outlive its use in memory we release.
void Wipe(void* bytes, size_t length)
{
    if (bytes && length)
        explicit_bzero(bytes, length);
}

void Wipe(std::string& text)
{
    Wipe(text.data(), text.size());
    text.clear();
}

void FillRandom(unsigned char* bytes, size_t length)
{
    while (length) {
        const ssize_t got = getrandom(bytes, length, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw LWin32Exception("getrandom");
        }
        bytes += got;
        length -= static_cast<size_t>(got);
    }
}

}  // namespace

LPassword::LPassword() = default;

LPassword::LPassword(const char* text, bool alreadyEnciphered)
{
    if (alreadyEnciphered)
        SetText(text);
    else
        SetPlainText(text);
}

LPassword::LPassword(const LString& text, bool alreadyEnciphered)
{
    if (alreadyEnciphered)
        SetText(text);
    else
        SetPlainText(text);
}

LPassword::LPassword(const LPassword& other)
    : m_text(other.m_text), m_cipher(other.m_cipher ? std::make_unique<LBlowfish>(*other.m_cipher) : nullptr)
{
}

LPassword& LPassword::operator=(const LPassword& other)
{
    if (this != &other) {
        m_text = other.m_text;
        m_cipher = other.m_cipher ? std::make_unique<LBlowfish>(*other.m_cipher) : nullptr;
    }
    return *this;
}

LPassword::~LPassword() = default;

void LPassword::Clear()
{
    m_text.clear();
}

void LPassword::SetText(const LString& text)
{
    m_text = text;
    m_text.TrimLeft();
    m_text.TrimRight();
}

void LPassword::SetText(const char* text)
{
    if (!text) {
        Clear();
        return;
    }
    SetText(LString(text));
}

void LPassword::SetText(const LPassword& other)
{
    if (this != &other)
        SetText(other.m_text);
}

void LPassword::SetPlainText(const char* text)
{
    if (!text) {
        Clear();
        return;
    }
    // Through a string of our own so that the copy can be wiped.
    LString clear(text);
    SetPlainText(clear);
    Wipe(clear);
}

void LPassword::SetPlainText(const LString& text)
{
    const size_t length = text.size();
    const size_t blockLength = length <= 16 ? 16 : (length + 7) & ~size_t(7);
    std::string buffer(blockLength, ' ');
    std::memcpy(buffer.data(), text.data(), length);
    Cipher().Encrypt(buffer.data(), static_cast<int64_t>(blockLength));
    m_text = BytesToBase64(buffer.data(), static_cast<int32_t>(blockLength));
    m_text.TrimLeft();
    m_text.TrimRight();
    Wipe(buffer);
}

LString LPassword::GetPlainText() const
{
    const LIdent bytes = LIdent::FromBase64(m_text);
    if (bytes.GetLength() <= 0)
        return LString();
    std::string clear(reinterpret_cast<const char*>(bytes.GetBytes()), static_cast<size_t>(bytes.GetLength()));
    Cipher().Decrypt(clear.data(), static_cast<int64_t>(clear.size()));
    // Trim by index so that no shorter copy leaves clear bytes behind.
    size_t begin = 0;
    size_t end = clear.size();
    auto blank = [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x80 && std::isspace(u);
    };
    while (begin < end && blank(clear[begin]))
        ++begin;
    while (end > begin && blank(clear[end - 1]))
        --end;
    LString result(clear.data() + begin, end - begin);
    Wipe(clear);
    return result;
}

void LPassword::Pad()
{
    LString clear = GetPlainText();
    if (clear.find(kPadMarker) == LString::npos) {
        clear += kPadMarker;
        const int64_t length = static_cast<int64_t>(clear.size());
        const int64_t random = 17 - length > 6 ? 17 - length : 6;
        clear += RandomPrintableText(static_cast<int32_t>(random));
        SetPlainText(clear);
    }
    Wipe(clear);
}

void LPassword::Unpad()
{
    LString clear = GetPlainText();
    const size_t marker = clear.find(kPadMarker);
    if (marker != LString::npos) {
        Wipe(clear.data() + marker, clear.size() - marker);
        clear.resize(marker);
    }
    SetPlainText(clear);
    Wipe(clear);
}

void LPassword::UseOwnKey(const void* key, int32_t length)
{
    auto cipher = std::make_unique<LBlowfish>();
    cipher->SetKey(key, length);
    m_cipher = std::move(cipher);
}

const LBlowfish& LPassword::Cipher() const
{
    return m_cipher ? *m_cipher : DefaultCipher();
}

const LBlowfish& LPassword::DefaultCipher()
{
    // Made and keyed once, thread-safely, then only read.
    static const LBlowfish cipher = [] {
        LBlowfish keyed;
        unsigned char key[kKeyLength];
        DefaultKey(key);
        keyed.SetKey(key, kKeyLength);
        Wipe(key, sizeof key);
        return keyed;
    }();
    return cipher;
}

void LPassword::DefaultKey(unsigned char key[kKeyLength])
{
    const char* setting = std::getenv(kKeySetting);
    if (setting && *setting) {
        if (ParseKeyText(setting, key))
            return;
        // Name the setting, never its value.
        SDLOG_WARN(std::string(kKeySetting) + " is not 16 hexadecimal digits; the built-in key is used");
    }
    std::memcpy(key, kBuiltInKey, kKeyLength);
}

bool LPassword::ParseKeyText(const char* text, unsigned char key[kKeyLength])
{
    if (!text || std::strlen(text) != 2 * kKeyLength)
        return false;
    unsigned char parsed[kKeyLength];
    for (int i = 0; i < kKeyLength; ++i) {
        const int high = HexDigitValue(text[2 * i]);
        const int low = HexDigitValue(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        parsed[i] = static_cast<unsigned char>(high * 16 + low);
    }
    std::memcpy(key, parsed, kKeyLength);
    Wipe(parsed, sizeof parsed);
    return true;
}

LString RandomPrintableText(int32_t count)
{
    LString text;
    if (count <= 0)
        return text;
    text.reserve(static_cast<size_t>(count));
    // 186 is the largest multiple of 93 in a byte: rejecting the bytes above
    // it keeps every character equally likely.
    constexpr unsigned kSpan = 93;
    constexpr unsigned kLimit = 256 / kSpan * kSpan;
    unsigned char pool[256];
    while (text.size() < static_cast<size_t>(count)) {
        const size_t wanted = static_cast<size_t>(count) - text.size();
        // About 27% of bytes are rejected; ask for a little more than needed.
        const size_t draw = std::min(sizeof pool, wanted + wanted / 2 + 8);
        FillRandom(pool, draw);
        for (size_t i = 0; i < draw && text.size() < static_cast<size_t>(count); ++i) {
            if (pool[i] < kLimit)
                text += static_cast<char>(33 + pool[i] % kSpan);
        }
    }
    Wipe(pool, sizeof pool);
    return text;
}

}  // namespace QVFC
