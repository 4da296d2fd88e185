// Feeds arbitrary bytes to the media-synchronised transcript reader as an
// XML file and walks what it read: every entry, the media files and line
// look-ups inside and outside the document.
#include "caselib/realtime/mediasync.h"

#include "fuzz/scratch_file.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const qvfuzz::ScratchFile scratch("fuzz_media_sync_xml");
    scratch.Write(data, size);
    CMediaSyncTxFile doc;
    SMediaFileList media;
    if (!doc.LoadFile(scratch.Path(), &media))
        return 0;
    const int32_t count = doc.GetCount();
    for (int32_t i = 0; i < count; ++i) {
        const CMediaSyncLineEntry e = doc.GetEntry(i);
        if (e.text.empty() || e.text.back() != '\n')
            std::abort();  // every line's text ends in a line feed
        const int32_t found = doc.FindLine(e.pageIndex, e.lineIndex, true);
        if (found < 0 || found >= count)
            std::abort();
        (void)doc.FindLine(e.pageIndex, e.lineIndex + 1, false);
    }
    (void)doc.FindLine(-1, -1, false);
    for (const auto& m : media)
        if (!m)
            std::abort();
    return 0;
}
