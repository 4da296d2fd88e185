// Loads arbitrary bytes as a transcript-link document (the way the bundle
// opens a transcript's Links file, old documents converted on load) and
// walks every link of every transcript: the values read must lie within
// their fields, the copies handed out must agree with the document, and
// removing a transcript's links to one exhibit must leave none of them.
#include "bundle/translinks.h"

#include "fuzz/scratch_file.h"
#include "fuzz/xml_environment.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void CheckLink(const CTranscriptLink& link)
{
    int32_t page = 0, line = 0, pos = 0;
    link.GetStartValues(page, line, pos);
    if (page < 0 || page > 0xFFFF || line < 0 || line > 0xFF || pos < 0 || pos > 0xFF)
        std::abort();
    const CTranscriptPoint start = link.GetStartPoint();
    if (int32_t(start.GetPage()) != page || int32_t(start.GetLine()) != line || int32_t(start.GetColumn()) != pos)
        std::abort();
    link.GetEndValues(page, line, pos);
    if (page < 0 || page > 0xFFFF || line < 0 || line > 0xFF || pos < 0 || pos > 0xFF)
        std::abort();
    (void)link.GetAction();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qvfuzz::UseProgramXmlFilesOnly();
    static const qvfuzz::ScratchFile scratch("fuzz_transcript_links");

    scratch.Write(data, size);
    CTranscriptLinkList list(scratch.Path());
    if (!list.IsValid())
        return 0;
    XMLNodePtr root = list.GetRootElement();
    for (int t = 0; t < 64; ++t) {
        XMLNodePtr transcript = list.FindChildElement(root, "Transcript", t);
        if (!transcript)
            break;
        const std::string guid = list.GetAttributeValue(transcript, "GUID");
        std::unique_ptr<CTranscriptLinks> set = list.GetTranscriptLinks(guid);
        if (!set)
            std::abort();  // the element is there
        const int32_t count = set->GetLinkCount();
        std::string exhibit;
        for (int32_t i = 0; i < count && i < 256; ++i) {
            std::unique_ptr<CTranscriptLink> link = set->GetLink(i);
            if (!link)
                std::abort();
            CheckLink(*link);
            // The same element read in place gives the same values.
            CTranscriptLink inPlace(list, list.FindChildElement(transcript, "TranscriptLink", i));
            if (t == 0 && inPlace.GetStartPoint() != link->GetStartPoint())
                std::abort();
            if (i == 0)
                exhibit = link->GetExhibitId();
        }
        if (t == 0 && count > 0) {
            const CContentId tx(0, guid);
            const CContentId ex(0, exhibit);
            (void)list.RemoveLinks(tx, ex);
            // Only this transcript's element counts for the removal; another
            // element with the same GUID may keep links.
            std::unique_ptr<CTranscriptLinks> after = list.GetTranscriptLinks(guid);
            for (int32_t i = 0; after && i < after->GetLinkCount() && i < 256; ++i)
                if (after->GetLink(i)->GetExhibitId() == exhibit)
                    std::abort();
        }
    }
    return 0;
}
