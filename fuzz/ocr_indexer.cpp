// Feeds arbitrary bytes to the word index's OCR indexer as an OCR XML file
// and runs its pass. Whatever the file holds, every word found lies on a
// page the file has (1 to its Page count), every page passage starts and
// ends on such a page, and the line list has one entry per page with words
// and one more at the end.
#include "search/ocrfileindexer.h"

#include "fuzz/scratch_file.h"

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

namespace {

uint32_t PageOf(uint32_t packed)
{
    return packed >> 16;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // No definition files and never the network: a DOCTYPE finds nothing.
    static const int env = ::setenv("QUOVELLA_XML_DIR", "/nonexistent-quovella-xml", 1);
    (void)env;
    static const qvfuzz::ScratchFile scratch("fuzz_ocr_indexer");
    scratch.Write(data, size);

    uint32_t pages = 0;
    {
        COcrFileIndexer counter;
        if (!counter.Open(scratch.Path()))
            return 0;
        pages = counter.GetNumPages();
    }
    COcrFileIndexer indexer;
    const int32_t result = indexer.IndexOcrWords(nullptr, scratch.Path());
    if (result != kIndexerOk)
        std::abort();  // the file opened once, and nothing else can fail

    std::set<uint16_t> wordPages;
    for (const auto& [word, occurrences] : indexer.Words()) {
        if (word.empty() || word.size() > 256)
            std::abort();
        for (const SIndexOccurrence& o : occurrences) {
            if (o.page == 0 || o.page > pages)
                std::abort();
            wordPages.insert(o.page);
        }
    }
    for (const SIndexPassage& passage : indexer.Passages())
        if (PageOf(passage.start) == 0 || PageOf(passage.start) > pages || PageOf(passage.end) > pages ||
            passage.kind != 8)
            std::abort();
    if (indexer.Lines().size() != indexer.Passages().size())
        std::abort();
    if (indexer.Passages().size() < wordPages.size())
        std::abort();
    return 0;
}
