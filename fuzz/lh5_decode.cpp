// The lump decoder on any bytes: the first four bytes (little-endian) are
// the length to produce, bounded to 1 MB, the rest is the stream. Both
// decoders (memory and streamed) stay inside their buffers and agree; on
// the side, the input itself survives a round trip through the encoder.
#include "transcript/lh5.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

struct Io {
    const uint8_t* in;
    size_t size;
    size_t pos = 0;
    std::vector<uint8_t> out;
};

uint32_t Read(void* buffer, uint32_t count, void* context) {
    auto* io = static_cast<Io*>(context);
    // Odd piece sizes exercise the input buffer's refills.
    const size_t n = std::min<size_t>({count, io->size - io->pos, 1 + io->pos % 97});
    std::memcpy(buffer, io->in + io->pos, n);
    io->pos += n;
    return static_cast<uint32_t>(n);
}

uint32_t Write(const void* buffer, uint32_t count, void* context) {
    auto* io = static_cast<Io*>(context);
    const auto* b = static_cast<const uint8_t*>(buffer);
    io->out.insert(io->out.end(), b, b + count);
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4 || size > (1u << 20))
        return 0;
    uint32_t length = 0;
    std::memcpy(&length, data, 4);
    length %= (1u << 20) + 1;
    const uint8_t* stream = data + 4;
    const size_t streamSize = size - 4;

    // Not zero-filled: the decoder must never read what it did not write.
    std::unique_ptr<uint8_t[]> out(new uint8_t[length + 1]);
    CDecompressionEngine memory;
    const int a = memory.DecompressMemory(stream, streamSize, out.get(), length);

    Io io{stream, streamSize, 0, {}};
    CDecompressionEngine streamed;
    const int b = streamed.Decompress(length, Read, Write, &io);
    if (a != b)
        std::abort();
    if (a == 1 && (io.out.size() != length || (length > 0 && std::memcmp(io.out.data(), out.get(), length) != 0)))
        std::abort();

    if (size <= 8192) {
        CMemoryCompressor compressor(data, static_cast<uint32_t>(size));
        const uint32_t n = compressor.Compress();
        std::vector<uint8_t> back(size);
        CMemoryDecompressor decompressor(compressor.GetData(), n, back.data(), static_cast<uint32_t>(size));
        if (n == 0 || decompressor.Decompress() != size || std::memcmp(back.data(), data, size) != 0)
            std::abort();
    }
    return 0;
}
