// Feeds arbitrary bytes as a source to the edition transcript XML
// converter with its containers and the text copy; every line-map value
// must name a page written (or the page in progress) and a line below 256.
#include "import/converters/converters.h"
#include "transcript/stream/auxdata.h"

#include "fuzz/scratch_file.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const qvfuzz::ScratchFile source("fuzz_edition_xml_convert");
    static const qvfuzz::ScratchFile output("fuzz_edition_xml_convert_out");
    static const std::string copy = source.Path() + ".txt";
    source.Write(data, size);
    CTXAuxData aux;
    CTXAnnotationList notes;
    CTXLineMap lineMap;
    CTXVideoRefList videos;
    CTXExhibitMap exhibits;
    exhibits["ex 1"].strPath = "ex 1.pdf";
    CQvXMLToPvxConverter converter(&aux, &notes);
    converter.SetMaps(&lineMap, &videos, &exhibits);
    (void)converter.OpenLog(copy);
    converter.SetSourceFile(source.Path());
    converter.SetOutputFile(output.Path());
    (void)converter.Convert();
    for (const auto& [absolute, value] : lineMap)
        if (LineMapPage(value) > converter.GetPageCount() || value < 0)
            std::abort();
    ::unlink(copy.c_str());
    return 0;
}
