// Feeds arbitrary bytes to the kit's text stream: a PDF read through the
// PDF kit with its marked content followed (headers, footers), made into
// the one stream of offsets and written as both exports. Nothing may crash,
// and every offset of the stream must have its character.
#include "adapters/docview/kit.h"
#include "adapters/pdf/pdfkit.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto doc = platform::pdf::Document::OpenMemory(data, size);
    if (!doc)
        return 0;
    if (doc->PageCount() > 8)
        return 0;  // the stream's work grows with the pages, not its checks
    docview::TextStream stream;
    if (docview::BuildTextStream(*doc, &stream) != kKitOk)
        return 0;
    if (stream.chars.size() != stream.text.size())
        std::abort();
    uint32_t next = docview::TextStream::kFirstOffset;
    for (const docview::StreamPage& page : stream.pages) {
        if (page.first != next || page.end < page.first)
            std::abort();
        next = page.end;
    }
    if (next != stream.EndOffset())
        std::abort();
    (void)docview::PageXmlOf(stream);
    (void)docview::WordOffsetXmlOf(stream);
    return 0;
}
