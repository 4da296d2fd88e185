// Feeds arbitrary bytes to the star-annotation XML reader, then saves what
// it read and reads that again: the second reading gives as many
// annotations with the same numbers.
#include "docviewer/starannotation.h"

#include "fuzz/scratch_file.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const int env = ::setenv("QUOVELLA_XML_DIR", "/nonexistent-quovella-xml", 1);
    (void)env;
    static const qvfuzz::ScratchFile input("fuzz_star_annotations");
    static const qvfuzz::ScratchFile output("fuzz_star_annotations_out");
    input.Write(data, size);

    CStarAnnotationXMLFile file;
    CStarAnnotationList first;
    if (!file.Load(input.Path(), first))
        return 0;
    if (!file.Save(output.Path(), first))
        std::abort();  // the file exists and the list is any list
    CStarAnnotationList second;
    if (!file.Load(output.Path(), second) || second.size() != first.size())
        std::abort();
    for (size_t i = 0; i < first.size(); ++i)
        if (first[i]->GetStartPos() != second[i]->GetStartPos() || first[i]->GetEndPos() != second[i]->GetEndPos() ||
            first[i]->GetUser() != second[i]->GetUser() || first[i]->GetData() != second[i]->GetData())
            std::abort();
    return 0;
}
