// Feeds arbitrary bytes as the text form of a content location (a case's
// annotation and source places): a text that parses gives a location whose
// own text form parses back to the same six numbers.
#include "binderdb/contentlocation.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    CContentLocation location;
    if (!location.FromText(text))
        return 0;
    const std::string canonical = location.ToText();
    if (canonical.size() != 44 && canonical.size() != 53)
        std::abort();
    CContentLocation again;
    if (!again.FromText(canonical) || again.ToText() != canonical)
        std::abort();
    return 0;
}
