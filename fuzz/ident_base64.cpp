// Base64 identifier text: decoding stops at the first character outside the
// alphabet and stays within bounds; raw bytes survive a round trip.
#include "foundation/lencode.h"
#include "foundation/lident.h"

#include <cstdint>
#include <cstdlib>

namespace {

bool IsAlphabet(uint8_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QVFC::LString text(reinterpret_cast<const char*>(data), size);
    const QVFC::LIdent decoded = QVFC::LIdent::FromBase64(text);

    // Length: whole bytes of the leading run of alphabet characters.
    size_t run = 0;
    while (run < size && IsAlphabet(data[run]))
        ++run;
    if (static_cast<size_t>(decoded.GetLength()) != run * 6 / 8)
        std::abort();
    // Re-encoding and decoding the result gives it back.
    const QVFC::LString again = QVFC::BytesToBase64(decoded.GetBytes(), decoded.GetLength());
    if (QVFC::LIdent::FromBase64(again) != decoded)
        std::abort();

    QVFC::LIdent raw;
    raw.SetBytes(data, static_cast<int32_t>(size));
    const QVFC::LString encoded = QVFC::BytesToBase64(data, static_cast<int32_t>(size));
    if (encoded.size() != (size + 2) / 3 * 4)
        std::abort();
    if (QVFC::LIdent::FromBase64(encoded) != raw)
        std::abort();
    return 0;
}
