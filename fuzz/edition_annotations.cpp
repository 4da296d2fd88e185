// Feeds arbitrary bytes to the edition annotation reader: it answers a list
// or throws the base kit's exception, nothing else.
#include "import/converters/converters.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "fuzz/scratch_file.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const qvfuzz::ScratchFile source("fuzz_edition_annotations");
    source.Write(data, size);
    CParseQvXmlAnnotations reader;
    std::string title;
    try {
        std::unique_ptr<CTXAnnotationList> list = reader.Parse(source.Path(), title);
        if (!list)
            std::abort();
        for (const auto& a : list->Annotations())
            if (a->text != nullptr && std::strlen(a->text) > 1024)
                std::abort();
    } catch (CSDException* caught) {
        TakeException(caught);
    }
    return 0;
}
