// Feeds arbitrary bytes as an XML document whose root holds a content
// location (<Location> with <Hilite> children) to CContentLocation::Load; a
// bad hilite throws the library's exception. A location that loads is saved
// and loaded again, and must come back with the same text and hilites.
#include "binderdb/contentlocation.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "util/xmldoc.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

std::string Describe(const CContentLocation& location)
{
    std::string text = location.ToText();
    for (const CContentLocationPtr& hilite : location.GetHilites())
        text += "|" + hilite->ToText();
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    XMLDoc doc;
    if (!doc.LoadXML(std::string(reinterpret_cast<const char*>(data), size)))
        return 0;
    CContentLocation location;
    try {
        location.Load(doc, doc.GetRootElement());
    } catch (CSDException* caught) {
        TakeException(caught);
        return 0;
    }
    XMLDoc saved;
    if (!saved.LoadXML("<Item>" + location.Save() + "</Item>"))
        std::abort();
    CContentLocation again;
    try {
        again.Load(saved, saved.GetRootElement());
    } catch (CSDException* caught) {
        TakeException(caught);
        std::abort();
    }
    if (Describe(again) != Describe(location))
        std::abort();
    return 0;
}
