// The whole-file buffer of the converters' side-file readers: the input
// after its first byte is the file, loaded and taken apart in records
// whose sizes the first byte chooses (its low 6 bits plus 1, every fourth
// record of the low 2 bits' size more). Seeds: corpus/import_file_buffer.
#include "import/importwizard/core/importfilebuffer.h"

#include "fuzz/scratch_file.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    static qvfuzz::ScratchFile file("fuzz_import_file_buffer");
    file.Write(data + 1, size - 1);
    QVFC::LFile input(file.Path().c_str(), 0);
    CImportFileBuffer buffer;
    buffer.Load(input);
    if (buffer.HasData() && buffer.GetData()[buffer.GetSize()] != '\0')
        std::abort();
    const int32_t record = (data[0] & 0x3F) + 1;
    const int32_t extra = data[0] >> 6;
    std::vector<char> target(static_cast<size_t>(record + extra));
    int64_t taken = 0;
    for (int32_t n = 0;; ++n) {
        const int32_t count = n % 4 == 3 ? record + extra : record;
        if (!buffer.Read(target.data(), count))
            break;
        taken += count;
    }
    // Never more than the file held.
    if (taken > static_cast<int64_t>(size - 1))
        std::abort();
    (void)buffer.Read(nullptr, 0);
    buffer.Release();
    return 0;
}
