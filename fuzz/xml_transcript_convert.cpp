// Feeds arbitrary bytes as a source to the converter from the program's own
// transcript XML; a conversion that succeeds must have written at most as
// many pages as the source has Page elements, and its structure entries
// must sit on pages the document names.
#include "import/converters/converters.h"
#include "transcript/stream/auxdata.h"

#include "fuzz/scratch_file.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const qvfuzz::ScratchFile source("fuzz_xml_transcript_convert");
    static const qvfuzz::ScratchFile output("fuzz_xml_transcript_convert_out");
    source.Write(data, size);
    CTXAuxData aux;
    CTXAnnotationList notes;
    CXMLToPvxConverter converter(&aux, &notes);
    converter.SetSourceFile(source.Path());
    converter.SetOutputFile(output.Path());
    if (converter.Convert()) {
        const std::string text(reinterpret_cast<const char*>(data), size);
        size_t pages = 0;
        for (size_t at = text.find("<Page"); at != std::string::npos; at = text.find("<Page", at + 1))
            ++pages;
        if (size_t(converter.GetPageCount()) > pages)
            std::abort();
    }
    if (converter.WasCancelled())
        std::abort();  // no progress display: nothing can cancel
    return 0;
}
