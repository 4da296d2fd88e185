// Word-wheel files from the input: the wheel pair of document 1 of a small
// index (written once at start, fuzz_index.h) replaced by the input, then
// read through the wheel, its result rows and contexts, and the proximity
// queries that count the wheel's words between two hits (transcript and
// image boxes). No crash, no read outside.
//
// Input: a 16-bit little-endian length n, then n bytes of "1.idx" (fewer
// when the input is shorter) and the rest as "1.wrd".
#include "fuzz_index.h"

#include <algorithm>

#include <fstream>

namespace {

void WriteAll(const std::string& path, const uint8_t* data, size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    if (!out)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;
    static const std::string base = qvfuzz::MakeFuzzIndex("fuzz_wheel_files");
    static const std::string wheel = qvfuzz::FuzzNative(base) + "wheel/";
    const size_t n = size >= 2 ? std::min<size_t>(size_t(data[0]) | size_t(data[1]) << 8, size - 2) : 0;
    const uint8_t* rows = data + std::min<size_t>(size, 2);
    WriteAll(wheel + "1.idx", rows, n);
    WriteAll(wheel + "1.wrd", rows + n, size - std::min<size_t>(size, 2) - n);
    qvfuzz::ExerciseIndex(base);
    return 0;
}
