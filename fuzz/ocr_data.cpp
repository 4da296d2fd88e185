// Feeds arbitrary bytes to bundle building's OCR XML reader as an exhibit's
// OCR file. Whatever loads writes out as a document that loads again to the
// same pages and items (words, marks, line breaks), and writes out the same
// again.
#include "bundlebuild/ocr/ocrxmldoc.h"

#include "fuzz/scratch_file.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // No definition files and never the network: a DOCTYPE finds nothing.
    static const int env = ::setenv("QUOVELLA_XML_DIR", "/nonexistent-quovella-xml", 1);
    (void)env;
    static const qvfuzz::ScratchFile scratch("fuzz_ocr_data");
    static const qvfuzz::ScratchFile again("fuzz_ocr_data_again");
    scratch.Write(data, size);

    COCRXMLDoc doc;
    if (!doc.LoadOCRFile(scratch.Path()))
        return 0;
    const std::string text = doc.ToText(2.0);
    again.Write(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    COCRXMLDoc back;
    if (!back.LoadOCRFile(again.Path()) || back.pages.size() != doc.pages.size())
        std::abort();
    for (size_t i = 0; i < doc.pages.size(); ++i)
        if (back.pages[i].words.size() != doc.pages[i].words.size())
            std::abort();
        else
            for (size_t k = 0; k < doc.pages[i].words.size(); ++k)
                if (back.pages[i].words[k].kind != doc.pages[i].words[k].kind)
                    std::abort();
    if (back.ToText(1.0) != text)
        std::abort();
    return 0;
}
