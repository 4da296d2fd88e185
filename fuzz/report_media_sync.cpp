// Loads arbitrary bytes as a transcript's media synchronisation file, as the
// report's transcript data handler reads it: a load that succeeds gives
// video sources and line offsets, and every line question stays inside the
// lines.
#include "caselib/reports/reportdatahandlers.h"

#include "fuzz/scratch_file.h"
#include "fuzz/xml_environment.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qvfuzz::UseProgramXmlFilesOnly();
    static const qvfuzz::ScratchFile file("fuzz_report_media_sync");
    file.Write(data, size);

    CReportMediaSync sync;
    if (!sync.Load(file.Path()))
        return 0;
    for (uint32_t page : {0u, 1u, 12u, 65535u}) {
        for (uint32_t line : {0u, 1u, 24u, 255u}) {
            for (bool any : {false, true}) {
                const size_t at = sync.FindLine(page, line, any);
                if (sync.HasLineIndex() && at >= sync.LineCount())
                    std::abort();
                (void)sync.OffsetAt(at);
                (void)sync.OffsetAt(at + 1);
            }
        }
    }
    for (const SReportVideoSource& source : sync.Sources())
        (void)source.strFileName.size();
    return 0;
}
