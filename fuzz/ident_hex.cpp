// The hexadecimal identifier text: any input must decode within bounds, and
// valid text and raw bytes must survive a round trip.
#include "foundation/lident.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QVFC::LString text(reinterpret_cast<const char*>(data), size);
    const QVFC::LIdent decoded = QVFC::LIdent::FromHex(text);
    if (static_cast<size_t>(decoded.GetLength()) != size / 2)
        std::abort();

    if (QVFC::LIdent::IsHex(text)) {
        QVFC::LString lower = text;
        lower.MakeLower();
        if (decoded.ToHex() != lower)
            std::abort();
        QVFC::LIdent set;
        if (!set.SetFromHex(text) || set != decoded)
            std::abort();
    }

    QVFC::LIdent raw;
    raw.SetBytes(data, static_cast<int32_t>(size));
    const QVFC::LString hex = raw.ToHex();
    if (hex.size() != 2 * size || (size > 0 && !QVFC::LIdent::IsHex(hex)))
        std::abort();
    if (QVFC::LIdent::FromHex(hex) != raw)
        std::abort();
    return 0;
}
