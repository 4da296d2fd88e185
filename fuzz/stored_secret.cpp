// A repository's stored secrets (db_decrypt): the first byte picks the text
// form (16, 32, 64 or one outside them), the rest is the stored text. Any
// text must decipher within the bounds its form allows, and what db_encrypt
// writes must come back as the text and its blank padding.
#include "repository/firebird/dbcrypt.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static const int kModes[] = {eDbTextHex, eDbTextCode, eDbTextBase64, 8};
    const int mode = kModes[data[0] % 4];
    const QVFC::LString text(reinterpret_cast<const char*>(data + 1), size - 1);

    const QVFC::LString plain = db_decrypt(text, mode);
    const size_t limit = mode == eDbTextHex ? text.size() / 2
                         : mode == eDbTextCode ? text.size() * 5 / 8
                         : mode == eDbTextBase64 ? text.size() * 3 / 4
                                                 : 0;
    if (plain.size() > limit)
        std::abort();

    const QVFC::LString stored = db_encrypt(text, mode);
    if (mode == 8) {
        if (!stored.empty())
            std::abort();
        return 0;
    }
    const QVFC::LString back = db_decrypt(stored, mode);
    const size_t block = text.size() < 17 ? 16 : (text.size() + 7) / 8 * 8;
    if (back.size() != block || back.compare(0, text.size(), text) != 0 ||
        back.find_first_not_of(' ', text.size()) != QVFC::LString::npos)
        std::abort();
    return 0;
}
