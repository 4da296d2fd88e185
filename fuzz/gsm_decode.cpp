// The audio packet decoder on any bytes: the first byte picks the codec
// mode (bit 0) and, per packet, which packets count as missing (the other
// bits, cycled); the rest is cut into packets of the mode's size, the tail
// fed whole so that a packet of the wrong size is refused. Every decoded
// sample keeps only its 13 most significant bits.
#include "players/audio/gsmcodec.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > (1u << 16))
        return 0;
    const int mode = (data[0] & 1) ? 2 : 1;
    const unsigned lost = data[0] >> 1;
    auto codec = sonwell::CreateCodec(mode);
    if (!codec)
        std::abort();
    const std::size_t packetSize = static_cast<std::size_t>(codec->PacketSize());
    int16_t samples[320];
    std::size_t at = 1;
    for (unsigned n = 0; size - at >= packetSize; ++n, at += packetSize) {
        const bool missing = (lost >> (n % 7)) & 1;
        if (codec->Decode(data + at, packetSize, samples, missing) != static_cast<int>(packetSize))
            std::abort();
        for (int16_t s : samples)
            if (s & 7)
                std::abort();
        codec->ShouldSend(data + at, packetSize);
    }
    if (size - at > 0 && codec->Decode(data + at, size - at, samples, false) != 0)
        std::abort();
    return 0;
}
