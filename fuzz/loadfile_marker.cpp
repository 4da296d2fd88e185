// Marker texts on any bytes: the value is the named marker's, one or two
// bracket bytes, or the text itself; a text a delimiter box accepts is a
// name, one character or a bracket number. Seeds: corpus/loadfile_marker.
#include "contentwizard/core/loadfilemarker.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    CLoadFileMarker marker;
    marker.SetDisplayText(text);
    CLoadFileMarker named;
    const bool isNamed = CKnownLoadFileMarkers::Lookup(text, named);
    if (marker.GetDisplayText() != text)
        std::abort();
    if (isNamed) {
        if (!(marker == named))
            std::abort();
    } else if (marker.GetValue() != text) {
        // Only a bracket text stands for other bytes, one or two of them.
        if (text.empty() || text[0] != '[' || marker.GetValue().empty() || marker.GetValue().size() > 2)
            std::abort();
    }
    if (CLoadFileMarker::IsValid(text) && !isNamed && text.size() != 1 && (text.size() < 3 || text.size() > 5))
        std::abort();
    return 0;
}
