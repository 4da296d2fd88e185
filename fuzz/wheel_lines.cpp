// A document's line file from the input: "wheel/1.lin" of the small index of
// fuzz_index.h (document 1's wheel without its image rows), naming the
// wheel file there, so that what the engine takes or passes over is what
// the input makes of the rest; then read through every query and wheel.
// No crash, no read outside.
//
// Input: a first byte, then by its value modulo 3
//   0: the line file the build makes for document 1's wheel, patched by
//      each following three bytes (a 16-bit little-endian offset, taken
//      modulo the file's size, and the byte put there);
//   1: that file cut to a 16-bit little-endian length (modulo its size + 1);
//   2: the rest of the input as the whole file, its bytes 16 to 48 (the
//      wheel file it names) made the wheel file's own.
#include "fuzz_index.h"

#include "search/wheellines.h"

#include <sys/stat.h>

namespace {

// Document 1's wheel without its image rows (whose boxes leave no line
// table), and the line file the build makes for it, put in place and read
// back.
std::string Pristine(const std::string& base)
{
    const std::string wheel = qvfuzz::FuzzNative(base) + "wheel/";
    std::string rows;
    {
        std::ifstream in(wheel + "1.idx", std::ios::binary);
        rows.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::vector<uint32_t> points;
    std::string text;
    for (size_t at = 0; at + sizeof(SWordWheelRow) <= rows.size(); at += sizeof(SWordWheelRow)) {
        SWordWheelRow row;
        std::memcpy(&row, rows.data() + at, sizeof row);
        if (row.page != 0)
            continue;
        points.push_back(row.position);
        text.append(rows, at, sizeof row);
    }
    {
        std::ofstream out(wheel + "1.idx", std::ios::binary | std::ios::trunc);
        out.write(text.data(), std::streamsize(text.size()));
        if (!out)
            std::abort();
    }
    wheellines::SLines lines;
    struct stat st {};
    const pathfs::FilePath target{NativePath::FromNative(wheel + "1.lin")};
    if (!wheellines::OrderByLines(points, lines) || ::stat((wheel + "1.idx").c_str(), &st) != 0 ||
        wheellines::WriteLineFile(target, st, lines, pathfs::Options{}) != 0)
        std::abort();
    std::ifstream made(wheel + "1.lin", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(made)), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 65536)
        return 0;
    static const std::string base = qvfuzz::MakeFuzzIndex("fuzz_wheel_lines");
    static const std::string pristine = Pristine(base);
    qvfuzz::ExerciseDamagedFile(base, pristine, "wheel/1.lin", 16, 32, data, size);
    return 0;
}
