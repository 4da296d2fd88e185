// Loads arbitrary bytes as a bundle document (bundle.xml) and reads what a
// bundle reads of it: the root's values, the publisher, the case and the
// client, every transcript and portable exhibit with its locators; the
// first records are written back and read again.
#include "bundle/bundlerecords.h"
#include "bundle/bundlexmldoc.h"

#include "fuzz/scratch_file.h"
#include "fuzz/xml_environment.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {


void ReadRecords(CPubBundleRootDoc& doc)
{
    XMLNodePtr root = doc.GetRootElement();
    (void)doc.GetVersion();
    (void)doc.GetShowCoverPage();
    (void)doc.GetDateTime();
    (void)doc.GetTranscriptCount();
    (void)doc.GetPortableExhibitCount();
    (void)doc.NextLocatorId();
    XMLNodePtr element = nullptr;
    (void)doc.FindElementByID("L-1", element);

    XMLNodePtr publisherNode = doc.FindChildElement(root, "Rariduvuv", 0);
    const CPubBundlePublisher publisher(doc, publisherNode);
    (void)CPubBundleClient(doc, doc.FindChildElement(publisherNode, "Client", 0));

    XMLNodePtr caseNode = doc.FindChildElement(root, "Case", 0);
    XMLNodePtr set = doc.FindChildElement(caseNode, "BundleSet", 0);
    bool wroteTranscript = false;
    bool wroteExhibit = false;
    for (int i = 0; i < 4096; ++i) {
        XMLNodePtr node = doc.FindChildElement(set, "BundleTranscript", i);
        if (!node)
            break;
        const CPubBundleTranscript transcript(doc, node);
        if (!wroteTranscript) {
            wroteTranscript = true;
            // Values the document cannot hold (control characters of an
            // XML 1.1 text) are changed on the way, so only the reading
            // back is exercised, not compared.
            if (CBundleXMLElementPtr written = transcript.ToXMLNode())
                (void)CPubBundleTranscript(written->GetDocument(), written->GetNode());
        }
    }
    for (int i = 0; i < 4096; ++i) {
        XMLNodePtr node = doc.FindChildElement(set, "BundlePortableExhibit", i);
        if (!node)
            break;
        const CPubBundleExhibit exhibit(doc, node);
        (void)exhibit.GetDisplayName();
        if (!wroteExhibit) {
            wroteExhibit = true;
            if (CBundleXMLElementPtr written = exhibit.ToXMLNode())
                (void)CPubBundleExhibit(written->GetDocument(), written->GetNode());
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qvfuzz::UseProgramXmlFilesOnly();

    static const qvfuzz::ScratchFile scratch("fuzz_bundle_xml");
    scratch.Write(data, size);
    CPubBundleRootDoc doc;
    if (doc.Load(scratch.Path(), true) && doc.GetRootElement())
        ReadRecords(doc);
    return 0;
}
