// Loads arbitrary bytes as a transcript's synchronisation file: an open that
// succeeds leaves a well-formed point list (each point's index its place,
// the closing point last), and every question the player asks, for any
// page and line, stays inside the lists.
#include "video/historicalvideodoc.h"

#include "fuzz/scratch_file.h"
#include "fuzz/xml_environment.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qvfuzz::UseProgramXmlFilesOnly();
    static const qvfuzz::ScratchFile file("fuzz_historical_video");
    file.Write(data, size);

    CHistoricalVideoDocument doc;
    const bool read = doc.Open(file.Path());
    const auto& locations = doc.GetVideoLocations();
    if (read) {
        if (locations.empty() || !locations.back().bIsLast || !locations.front().bIsFirst)
            std::abort();
        for (size_t i = 0; i < locations.size(); ++i)
            if (locations[i].nIndex != static_cast<int32_t>(i))
                std::abort();
    }
    for (int32_t page : {-1, 0, 1, 12, 99999}) {
        for (int32_t line : {0, 1, 25, 100}) {
            const int32_t index = doc.FindLocationIndex(page, line);
            if (read && (index < 0 || static_cast<size_t>(index) >= locations.size()))
                std::abort();
            const CVideoLocation& at = doc.GetVideoLocation(page, line, -1);
            (void)doc.GetNextVideoLocation(at);
            (void)doc.GetVideoSource(at);
        }
    }
    for (const CVideoSource& source : doc.GetVideoSources())
        (void)doc.GetVideoSourceEndLocation(source);
    (void)doc.GetSyncSources();
    return 0;
}
