// Feeds arbitrary bytes to the case exporters' reader of a transcript's
// video synchronisation document, then writes its ".vid" bytes: whatever
// loads makes a file that the exchange package's reader opens with the
// same number of videos.
#include "base/caughtexception.h"
#include "bundlebuild/exports/caseexport.h"
#include "bundlebuild/exports/casevideo.h"
#include "transcript/videosync.h"
#include "util/xmldoc.h"

#include "fuzz/scratch_file.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // No definition files and never the network: a DOCTYPE finds nothing.
    static const int env = ::setenv("QUOVELLA_XML_DIR", "/nonexistent-quovella-xml", 1);
    (void)env;
    static const qvfuzz::ScratchFile scratch("fuzz_case_video");
    static const qvfuzz::ScratchFile vid("fuzz_case_video_vid");
    scratch.Write(data, size);

    XMLDoc doc;
    if (!doc.Load(scratch.Path(), false))
        return 0;
    CCaseVideoData video;
    try {
        if (!video.Load(doc, nullptr))
            return 0;
    } catch (CCaseExportException* caught) {
        TakeException(caught);
        return 0;
    }
    const std::vector<uint8_t> bytes = CCaseExportVID::Build(video, "");
    vid.Write(bytes.data(), bytes.size());
    pqvc::CVidFile reader;
    if (!reader.Open(vid.Path()) || reader.GetRecordCount() != video.GetVideos().size())
        std::abort();
    return 0;
}
