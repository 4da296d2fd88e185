// The 32-symbol identifier text: any input must decode within bounds, and
// valid text and raw bytes must survive a round trip.
#include "foundation/lident.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QVFC::LString text(reinterpret_cast<const char*>(data), size);
    const QVFC::LIdent decoded = QVFC::LIdent::FromCode(text);

    if (QVFC::LIdent::IsCode(text)) {
        // m symbols give floor(5m/8) bytes.
        size_t symbols = 0;
        for (char c : text)
            symbols += c != '-';
        if (static_cast<size_t>(decoded.GetLength()) != symbols * 5 / 8)
            std::abort();
        const QVFC::LString code = decoded.ToCode();
        if (!decoded.IsEmpty() && !QVFC::LIdent::IsCode(code))
            std::abort();
        if (QVFC::LIdent::FromCode(code) != decoded)
            std::abort();
        QVFC::LIdent set;
        set.SetNumber(7);
        if (!set.SetFromCode(text) || set != decoded)
            std::abort();
    }

    // The input as raw bytes.
    QVFC::LIdent raw;
    raw.SetBytes(data, static_cast<int32_t>(size));
    const QVFC::LString code = raw.ToCode();
    if (size > 0 && !QVFC::LIdent::IsCode(code))
        std::abort();
    if (QVFC::LIdent::FromCode(code) != raw)
        std::abort();
    return 0;
}
