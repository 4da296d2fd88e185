// The auxiliary-data block of a transcript file: the input is the file from
// the block's start to its end (trailer included). The block is read, with
// its print setups read into a theme that is never registered, then written
// again and read back: what was read must survive the round trip. Seeds:
// corpus/aux_block (version-16 blocks written by the writer, full and
// empty, and older versions).
#include "transcript/auxblock.h"
#include "transcript/stream/auxdata.h"
#include "transcript/stream/auxstream.h"
#include "transcript/themes/printsetup.h"
#include "fuzz/fuzzthemes.h"
#include "util/xfile.h"

#include "scratch_file.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using qvfuzz::FuzzThemes;

std::vector<uint8_t> ReadAll(const std::string& path)
{
    std::vector<uint8_t> bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        std::abort();
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(f);
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static qvfuzz::ScratchFile scratch("fuzz_aux_block");
    FuzzThemes themes;

    CTXMemorySource source(data, size);
    CTXAuxReader reader(source, 0, size);
    CTXAuxData aux;
    uint16_t option = 0;
    if (!ReadAuxDataBlock(reader, aux, option, false, &themes))
        return 0;
    aux.CopyTo(aux);  // expansion over whatever the block held

    // Written again (with a trailer's room after it) and read back.
    aux.AppliedTheme.Name = aux.StoredTheme.Name;
    aux.AppliedTheme.Guid = aux.StoredTheme.Guid;
    aux.AppliedTheme.Version = aux.StoredTheme.Version;
    {
        XFile out;
        if (!out.Open(scratch.Path(), kXFileModeWrite))
            std::abort();
        CTXAuxWriter w(out);
        if (!WriteAuxDataBlock(w, aux, option, &themes) || !w.WriteBytes("\0\0\0\0\0\0\0\0\0\0\0\0", 12))
            std::abort();
        if (!out.Close())
            std::abort();
    }
    const std::vector<uint8_t> again = ReadAll(scratch.Path());
    CTXMemorySource source2(again.data(), again.size());
    CTXAuxReader reader2(source2, 0, again.size());
    CTXAuxData back;
    uint16_t option2 = 0;
    if (!ReadAuxDataBlock(reader2, back, option2, false, &themes) || reader2.Failed())
        std::abort();
    if (option2 != option || std::strcmp(back.szTitle, aux.szTitle) != 0 ||
        std::strcmp(back.szCaseNumber, aux.szCaseNumber) != 0 || back.dwExtra4 != aux.dwExtra4 ||
        back.SignatureCount != aux.SignatureCount || back.SigPictureCount != aux.SigPictureCount ||
        back.StationeryPicture->StorageKind != aux.StationeryPicture->StorageKind)
        std::abort();
    return 0;
}
