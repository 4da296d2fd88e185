// Loads arbitrary bytes as the video-folder memory ("VideoLocations.xml"),
// writes what was read to a file of its own and reads that again: entries
// of plain printable text must come back as they were.
#include "video/videolocations.h"

#include "fuzz/scratch_file.h"
#include "fuzz/xml_environment.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

bool Plain(const std::string& text)
{
    for (unsigned char c : text)
        if (c <= 0x20 || c >= 0x7F)
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qvfuzz::UseProgramXmlFilesOnly();

    static const qvfuzz::ScratchFile input("fuzz_video_locations");
    static const qvfuzz::ScratchFile output("fuzz_video_locations_out");
    input.Write(data, size);

    CVideoLocationDoc doc(input.Path());
    for (const auto& [id, folder] : doc.GetEntries())
        if (doc.GetLocation(id) != folder)
            std::abort();
    // Written elsewhere; the input stays as it is.
    CVideoLocationDoc copy(output.Path() + ".missing");
    for (const auto& [id, folder] : doc.GetEntries())
        copy.SetLocation(id, folder);
    copy.SetLocation("{fuzz}", "R&D <\"'>");
    const std::string text = CVideoLocationDoc::BuildText(copy.GetEntries());
    output.Write(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    copy.SetDirty(false);

    const CVideoLocationDoc back(output.Path());
    if (back.GetLocation("{fuzz}") != "R&D <\"'>")
        std::abort();
    for (const auto& [id, folder] : doc.GetEntries())
        if (id != "{fuzz}" && Plain(id) && Plain(folder) && back.GetLocation(id) != folder)
            std::abort();
    return 0;
}
