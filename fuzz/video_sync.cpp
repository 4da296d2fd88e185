// Feeds arbitrary bytes to the video synchronisation reader and walks what
// it read as the XML export does: every entry of every record, located on
// its page.
#include "transcript/videosync.h"

#include "fuzz/scratch_file.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const qvfuzz::ScratchFile scratch("fuzz_video_sync");
    scratch.Write(data, size);
    pqvc::CVidFile vid;
    if (!vid.Open(scratch.Path()))
        return 0;
    for (uint32_t r = 0; r < vid.GetRecordCount(); ++r) {
        const int i = static_cast<int>(r);
        (void)vid.GetLabel(i);
        (void)vid.GetSource(i);
        const uint32_t first = vid.GetFirstLine(i);
        const uint32_t n = vid.SeekEntries(i);
        for (uint32_t k = 0; k < n; ++k) {
            uint32_t value = 0;
            if (!vid.ReadValue(value))
                std::abort();  // Open checked that the entries are there
            uint32_t page = 0, offset = 0;
            if (vid.LocateLine(first + k, page, offset) && page >= vid.GetPageCount())
                std::abort();
        }
    }
    return 0;
}
