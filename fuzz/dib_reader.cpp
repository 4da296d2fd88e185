// Bitmap files on any bytes: a DIB that ReadDIBFile hands out is no larger
// than the file allows, its header reads back, its bits lie inside it, and
// it saves and reads back to the same bytes.
#include "picture/imagelib.h"

#include "fuzz/scratch_file.h"
#include "util/xfile.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    static qvfuzz::ScratchFile file("fuzz_dib_reader");
    static qvfuzz::ScratchFile saved("fuzz_dib_saved");
    file.Write(data, size);

    {
        XFile f;
        if (!f.Open(file.Path(), kXFileModeRead))
            std::abort();
        TXGlobalHandle header = ReadDIBHeader(f);
        TXDibHeader h;
        if (header && (!GetDIBHeaderInfo(header.get(), h) || f.GetPosition() > int64_t(size)))
            std::abort();
    }

    TXGlobalHandle dib = ReadDIBFile(file.Path());
    if (!dib)
        return 0;
    TXDibHeader h;
    if (!GetDIBHeaderInfo(dib.get(), h))
        std::abort();
    // A core header's table widens by a third; nothing else grows.
    if (dib->Size() > size * 4 / 3 + 40)
        std::abort();
    const uint8_t* bits = DIBBitsAddress(*dib);
    if (bits && (bits < dib->Data() || bits > dib->Data() + dib->Size()))
        std::abort();
    if (!SaveDIBFile(dib.get(), saved.Path()))
        std::abort();
    TXGlobalHandle back = ReadDIBFile(saved.Path());
    if (!back || back->Size() != dib->Size() || std::memcmp(back->Data(), dib->Data(), dib->Size()) != 0)
        std::abort();
    return 0;
}
