// CBinData's in-place decoders on any bytes: Base64 and hexadecimal text
// stay within the buffer, give at most the bytes the text can hold, and
// what the encoders write decodes back to the bytes.
#include "util/bindata.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    const int32_t n = static_cast<int32_t>(size);

    // Base64 text as it comes (possibly without a NUL at the end).
    CBinData b64;
    if (n > 0 && !b64.Append(data, n))
        std::abort();
    if (b64.FromBase64() && b64.GetLength() > n * 3 / 4 + 3)
        std::abort();

    // Hexadecimal text: (length - 1) / 2 bytes.
    CBinData hex;
    if (n > 0 && !hex.Append(data, n))
        std::abort();
    if (!hex.FromHex() || hex.GetLength() != (n > 0 ? (n - 1) / 2 : 0))
        std::abort();

    // The encoders' texts decode back to the bytes.
    CBinData round;
    if (n > 0 && !round.Append(data, n))
        std::abort();
    if (!round.ToBase64() || !round.FromBase64())
        std::abort();
    if (round.GetLength() != n || (n > 0 && std::memcmp(round.GetData(), data, size) != 0))
        std::abort();
    if (!round.ToHex() || round.GetLength() != 2 * n + 1 || !round.FromHex())
        std::abort();
    if (round.GetLength() != n || (n > 0 && std::memcmp(round.GetData(), data, size) != 0))
        std::abort();
    return 0;
}
