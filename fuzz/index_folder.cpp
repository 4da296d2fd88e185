// An index folder made from the input: a small index written once at start
// (fuzz_index.h), and per input its tables patched, cut or replaced as the
// input's records say, then opened and read through every query, context,
// word wheel and the whole-index wheel. No crash, no read outside a table;
// a search never writes more rows than its count.
//
// Input: records of a selector byte (file = selector % file count; what is
// done = selector / file count % 3: 0 write the record's bytes at its
// offset, 1 cut the file at its offset, 2 replace the file by its bytes), a
// 16-bit little-endian offset (taken modulo the file's length + 1), a
// length byte and that many bytes.
#include "fuzz_index.h"

#include <algorithm>

#include <fstream>
#include <iterator>
#include <vector>

namespace {

const char* const kBuildFiles[] = {
    "text.idx",     "para.idx",     "page.idx",    "vtpage.idx", "lookword.idx", "looktext.idx", "lookpara.idx",
    "lookpage.idx", "vtlkpage.idx", "lookdoc.idx", "1.wix",      "2.wix",
};
const char* const kWheelFiles[] = {"1.idx", "1.wrd", "2.idx", "2.wrd"};
constexpr size_t kFileCount = std::size(kBuildFiles) + std::size(kWheelFiles);

struct SIndexFiles {
    std::string base;
    std::vector<std::string> paths;
    std::vector<std::string> pristine;
};

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (!out)
        std::abort();
}

SIndexFiles& Files()
{
    static SIndexFiles files = [] {
        SIndexFiles f;
        f.base = qvfuzz::MakeFuzzIndex("fuzz_index_folder");
        const std::string native = qvfuzz::FuzzNative(f.base);
        for (const char* name : kBuildFiles)
            f.paths.push_back(native + "0/" + name);
        for (const char* name : kWheelFiles)
            f.paths.push_back(native + "wheel/" + name);
        for (const std::string& path : f.paths)
            f.pristine.push_back(ReadAll(path));
        return f;
    }();
    return files;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;
    SIndexFiles& files = Files();
    std::vector<std::string> bytes = files.pristine;
    for (size_t at = 0; at + 4 <= size;) {
        const uint8_t selector = data[at];
        const size_t file = selector % kFileCount;
        const int what = selector / kFileCount % 3;
        const size_t offset = (size_t(data[at + 1]) | size_t(data[at + 2]) << 8) % (bytes[file].size() + 1);
        const size_t length = std::min<size_t>(data[at + 3], size - at - 4);
        const std::string payload(reinterpret_cast<const char*>(data + at + 4), length);
        at += 4 + length;
        std::string& target = bytes[file];
        if (what == 0)
            target.replace(offset, std::min(length, target.size() - offset), payload);
        else if (what == 1)
            target.resize(offset);
        else
            target = payload;
    }
    for (size_t k = 0; k < kFileCount; ++k)
        WriteAll(files.paths[k], bytes[k]);
    qvfuzz::ExerciseIndex(files.base);
    return 0;
}
