// Feeds arbitrary bytes as the link texts of a research document's star
// marks (one a line) and builds the citations of selections across them.
// Each mark parses into at most three parts, numbered upwards from 1, each
// with a report; a citation always begins with the title and ends with the
// data.
#include "docviewer/copywithreference.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    CStarAnnotationList stars;
    uint32_t at = 0;
    for (size_t from = 0; from <= text.size() && stars.size() < 64;) {
        const size_t end = std::min(text.find('\n', from), text.size());
        const std::string link = std::string(CStarAnnotation::kLinkPrefix) + text.substr(from, end - from);
        AddStarAnnotation(stars, at, at + 5, 0, 1, link);
        at += 10;
        from = end + 1;
    }
    for (const auto& star : stars) {
        CCitationParts parts;
        if (!CHSCopyWithReference::ParseCitationMark(star->GetText(), parts))
            continue;
        if (parts.size() > 3)
            std::abort();
        uint32_t last = 0;
        for (const SCitationPart& part : parts) {
            if (part.reporter.empty() || part.ordinal <= last || part.ordinal > 3)
                std::abort();
            last = part.ordinal;
        }
    }
    const std::string title = "12 A.B. 345";
    const std::string data2 = "(Ct. App. 1999)";
    CVtCopyWithReferenceImpl reference(&stars, true, title, data2);
    for (uint32_t start = 0; start <= at; start += 7) {
        std::string citation;
        if (!reference.BuildCitationText(citation, start, start + 23))
            std::abort();
        if (citation.compare(0, title.size(), title) != 0 ||
            citation.size() < data2.size() || citation.compare(citation.size() - data2.size(), data2.size(), data2) != 0)
            std::abort();
    }
    return 0;
}
