// Stored logins as the registry holds them, on any bytes: the Base64 text
// deciphers without overrunning (at most the bytes the text can hold), the
// stored form of any text reads back as that text, and a server name from
// the data always gives a value name without a path separator.
#include "foundation/lblowfish.h"
#include "foundation/lencode.h"
#include "util/db/sqlserverpassword.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16))
        return 0;
    static const CPasswordManagementReader readers[] = {CPasswordManagementReader(0), CPasswordManagementReader(1)};
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (uint32_t mode = 0; mode < 2; ++mode) {
        std::string out;
        if (!readers[mode].DecryptText(text, out) || out.size() > size * 3 / 4 + 3)
            std::abort();

        // The stored form: whole blocks enciphered, the tail as it is.
        const std::string plain = text.c_str();
        std::string bytes = plain;
        QVFC::LBlowfish cipher;
        const std::string key = CPasswordManagementBlowfishUser::KeyForMode(mode);
        cipher.SetKey(key.data(), static_cast<int32_t>(key.size()));
        cipher.Encrypt(bytes.data(), static_cast<int64_t>(bytes.size()));
        const std::string stored = QVFC::BytesToBase64(bytes.data(), static_cast<int32_t>(bytes.size())).c_str();
        std::string back;
        readers[mode].DecryptText(stored, back);
        if (back != plain)
            std::abort();
    }
    const std::string name = CPasswordManagementBlowfishUser::MakeKeyNameFromServer("%s_User", text.c_str());
    if (name.find('\\') != std::string::npos || name.find('/') != std::string::npos)
        std::abort();
    return 0;
}
