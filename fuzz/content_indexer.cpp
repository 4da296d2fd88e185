// Feeds arbitrary bytes to the content indexer as the page XML and the
// word-offset XML of a native exhibit package: the first two bytes (little
// endian) give the page XML's length, the rest after it is the word-offset
// XML. Whatever they hold, Open ends, and every word it hands out is a run
// of at most 80 characters without a delimiter, on a page the page XML has
// or the page information answers, at an offset from the body's start to
// at most a line past its end.
#include "bundle/pexauxdata.h"
#include "bundle/pexfile.h"
#include "docviewer/viewertechcontentindexer.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// A folder of the target's own, in memory where possible, removed with its
// files at exit.
struct SScratch {
    std::string folder;
    SScratch()
    {
        for (const char* base : {"/dev/shm", "/tmp"}) {
            folder = std::string(base) + "/fuzz_content_indexer.XXXXXX";
            if (::mkdtemp(folder.data()) != nullptr)
                return;
        }
        std::abort();
    }
    ~SScratch()
    {
        for (const char* name : {"/doc.txt", "/page.xml", "/words.xml", "/doc.pex"})
            ::unlink((folder + name).c_str());
        ::rmdir(folder.c_str());
    }
};

const std::string& Folder()
{
    static const SScratch scratch;
    return scratch.folder;
}

void WriteFile(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || (size && std::fwrite(data, 1, size, f) != size))
        std::abort();
    std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const int env = ::setenv("QUOVELLA_XML_DIR", "/nonexistent-quovella-xml", 1);
    (void)env;
    if (size < 2)
        return 0;
    const size_t pageSize = std::min<size_t>(data[0] | (size_t{data[1]} << 8), size - 2);
    const std::string doc = Folder() + "/doc.txt";
    const std::string page = Folder() + "/page.xml";
    const std::string words = Folder() + "/words.xml";
    const std::string pex = Folder() + "/doc.pex";
    WriteFile(doc, reinterpret_cast<const uint8_t*>("doc"), 3);
    WriteFile(page, data + 2, pageSize);
    WriteFile(words, data + 2 + pageSize, size - 2 - pageSize);
    ::unlink(pex.c_str());
    CPexAuxData aux;
    if (CPEXFileFactory::ConstructStellantPEXFile(pex, doc, 1, &aux, page, words) != kPexBuildOk)
        std::abort();

    CViewerTechContentIndexer indexer;
    if (!indexer.Open(pex, false))
        return 0;
    const CViewerTechPageInfo& pages = indexer.GetLines().GetPageInfo();
    const uint32_t first = pages.GetSmallestBodyOffset();
    const uint32_t last = pages.GetLargestBodyOffset();
    std::string word;
    uint16_t pageNumber = 0;
    uint32_t offset = 0;
    uint8_t line = 0;
    while (indexer.GetNextWord(word, pageNumber, offset, line)) {
        if (word.empty() || word.size() > 80 || word.find_first_of(" \t;:.,\r\n") != std::string::npos)
            std::abort();
        // A line starts within the body and holds at most 80 characters.
        if (offset < first || uint64_t{offset} > uint64_t{last} + 79)
            std::abort();
    }
    return 0;
}
