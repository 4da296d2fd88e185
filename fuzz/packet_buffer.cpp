// The player's jitter buffer under any run of puts and gets, as packets from
// the network arrive: each step's first byte says put or get; a put takes a
// sequence number (two bytes) and a length (one byte, any value, refused
// above 66) and its bytes. The count of packets held never passes the
// slots, and a get never delivers more than the packet size.
#include "players/audio/packetbuffer.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > (1u << 16))
        return 0;
    sonwell::LSimpleBuffer buffer;
    const int packetSize = 65 + (data[0] & 1);
    if (!buffer.Init(8, 16, packetSize))
        std::abort();
    uint8_t packet[256] = {};
    for (size_t at = 1; at < size;) {
        const uint8_t op = data[at++];
        if (op & 1) {
            uint8_t out[sonwell::LSimpleBuffer::kSlotBytes + 8];
            std::memset(out, 0xEE, sizeof out);
            buffer.Get(out);
            for (size_t i = size_t(packetSize); i < sizeof out; ++i)
                if (out[i] != 0xEE)
                    std::abort();
        } else {
            if (size - at < 3)
                break;
            const int sequence = data[at] | data[at + 1] << 8;
            const int length = int(int8_t(data[at + 2]));
            at += 3;
            const size_t take = length > 0 ? std::min<size_t>(size_t(length), size - at) : 0;
            std::memcpy(packet, data + at, take);
            at += take;
            const bool put = buffer.Put(sequence, length, packet);
            if (put != (length >= 0 && length <= sonwell::LSimpleBuffer::kSlotBytes))
                std::abort();
        }
        if (buffer.Count() < 0 || buffer.Count() > sonwell::LSimpleBuffer::kSlots)
            std::abort();
    }
    return 0;
}
