// Word-wheel files from the input: the wheel pair of document 1 of a small
// index (written once at start, fuzz_index.h) replaced by the input, then
// read through the wheel, its result rows and contexts, and the proximity
// queries that count the wheel's words between two hits (transcript and
// image boxes). No crash, no read outside.
//
// Input: as qvfuzz::WriteWheelPair reads it.
#include "fuzz_index.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;
    static const std::string base = qvfuzz::MakeFuzzIndex("fuzz_wheel_files");
    qvfuzz::WriteWheelPair(base, data, size);
    qvfuzz::ExerciseIndex(base);
    return 0;
}
