// A word block's places file from the input: "0/1.wpl" of the small index of
// fuzz_index.h (document 1's wheel without its image rows, so that the file
// places its rows), naming the block, passage tables
// and wheel there, so that what the engine takes or passes over is what the
// input makes of the rest; then read through every query and wheel. No
// crash, no read outside.
//
// Input: a first byte, then by its value modulo 3
//   0: the places file the merge makes for block 1, patched by each
//      following three bytes (a 16-bit little-endian offset, taken modulo
//      the file's size, and the byte put there);
//   1: that file cut to a 16-bit little-endian length (modulo its size + 1);
//   2: the rest of the input as the whole file, its bytes 16 to 112 (the
//      block and passage tables it names) made the files' own.
#include "fuzz_index.h"

#include "search/wordplaces.h"

namespace {

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Document 1's wheel without its image rows, and block 1's places file made
// again over it, read back.
std::string Pristine(const std::string& base)
{
    const std::string native = qvfuzz::FuzzNative(base);
    const std::string wheel = native + "wheel/";
    const std::string rows = ReadAll(wheel + "1.idx");
    std::string text;
    for (size_t at = 0; at + sizeof(SWordWheelRow) <= rows.size(); at += sizeof(SWordWheelRow)) {
        SWordWheelRow row;
        std::memcpy(&row, rows.data() + at, sizeof row);
        if (row.page != 0)
            continue;
        text.append(rows, at, sizeof row);
    }
    {
        std::ofstream out(wheel + "1.idx", std::ios::binary | std::ios::trunc);
        out.write(text.data(), std::streamsize(text.size()));
        if (!out)
            std::abort();
    }
    const std::string block = native + "0/1.wix";
    wordplaces::CBlockPlacesWriter writer({pathfs::FilePath{NativePath::FromNative(wheel)}},
                                          pathfs::FilePath{NativePath::FromNative(native + "0/")}, pathfs::Options{});
    writer.Begin(pathfs::FilePath{NativePath::FromNative(native + "0/1.wpl")});
    const std::string blockRows = ReadAll(block);
    for (size_t at = 0; at + sizeof(SWordIndexRow) <= blockRows.size(); at += sizeof(SWordIndexRow)) {
        SWordIndexRow row;
        std::memcpy(&row, blockRows.data() + at, sizeof row);
        writer.Add(row);
    }
    writer.Finish(pathfs::FilePath{NativePath::FromNative(block)});
    std::string made = ReadAll(native + "0/1.wpl");
    wordplaces::SHeader header;
    if (made.size() < sizeof header)
        std::abort();
    std::memcpy(&header, made.data(), sizeof header);
    if (header.docCount == 0)
        std::abort();  // document 1 placed, or the input reaches nothing
    return made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 65536)
        return 0;
    static const std::string base = qvfuzz::MakeFuzzIndex("fuzz_word_places");
    static const std::string pristine = Pristine(base);
    qvfuzz::ExerciseDamagedFile(base, pristine, "0/1.wpl", 16, 96, data, size);
    return 0;
}
