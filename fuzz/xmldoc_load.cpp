// Feeds arbitrary bytes to XMLDoc::LoadXML (and, for the same bytes, to
// Load from a file) and walks what comes out with the node and attribute
// operations; a document that parsed must save and load again.
#include "util/xmldoc.h"

#include "fuzz/scratch_file.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Walk(XMLDoc& doc, XMLNodePtr node, int depth)
{
    if (!node || depth > 64)
        return;
    (void)doc.GetNodeName(node);
    (void)doc.GetElementText(node);
    (void)doc.GetAttributeValue(node, "id");
    (void)doc.HasAttribute(node, "xmlns");
    for (XMLNodePtr child : doc.GetChildNodes(node))
        Walk(doc, child, depth + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Never reach outside the fixture folder (none here): the catalog finds
    // nothing and the network is never used.
    static const int env = ::setenv("QUOVELLA_XML_DIR", "/nonexistent-quovella-xml", 1);
    (void)env;

    const std::string text(reinterpret_cast<const char*>(data), size);
    XMLDoc doc;
    const bool parsed = doc.LoadXML(text);
    if (parsed != (doc.GetRootElement() != nullptr))
        std::abort();  // well-formed XML always has a root element
    if (parsed) {
        Walk(doc, doc.GetRootElement(), 0);
        (void)doc.SelectNodes(doc.GetRootElement(), "//*[@id]");
        (void)doc.NodeFromID("a");
        doc.Normalize();
    }
    (void)XMLUnescape(XMLEscape(text));

    // The same bytes from a file (where the declared encoding counts).
    static const qvfuzz::ScratchFile scratch("fuzz_xmldoc_load");
    scratch.Write(data, size);
    const std::string& path = scratch.Path();
    XMLDoc fromFile;
    if (fromFile.Load(path, true)) {
        Walk(fromFile, fromFile.GetRootElement(), 0);
        // What we save, we read again.
        if (!fromFile.SaveAs(path))
            std::abort();
        XMLDoc again;
        if (!again.Load(path, true) || !again.GetRootElement())
            std::abort();
    }
    return 0;
}
