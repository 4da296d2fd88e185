// Feeds arbitrary bytes as query text to the parser and to the engine over
// a fixed small index (one transcript, written once at start): the parse
// keeps to its codes and builds a tree over all its terms, a search never
// reads outside the index and never finds more rows than its count.
#include "search/indexfolder.h"
#include "search/indexwriter.h"
#include "search/queryparser.h"
#include "search/searchclient.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

class CHost : public IIndexWriterHost {
public:
    uint32_t GetMaxDocumentNumber() override { return 1; }
    bool GetIndexedDocumentsByType(std::vector<SIndexedDocument>& out) override
    {
        out.clear();
        return true;
    }
};

CSearchClient* MakeEngine()
{
    static char folder[] = "/tmp/fuzz_query_text.XXXXXX";
    if (::mkdtemp(folder) == nullptr)
        std::abort();
    const std::string base = std::string(folder) + "\\ix\\";
    if (!CCreateSearchFiles::PrepareIndexFolder(base))
        std::abort();
    CIndexWordMap words;
    const char* text[] = {"the", "cat", "sat", "on", "the", "mat", "colour", "color", "educated", "dog"};
    uint32_t line = 1;
    std::vector<uint32_t> lines;
    std::vector<SIndexPassage> passages;
    for (size_t i = 0; i < std::size(text); ++i) {
        if (i % 3 == 0) {
            lines.push_back((1u << 16) | (line << 8));
            passages.push_back({(1u << 16) | (line << 8), (1u << 16) | (line << 8) | 0xFF, uint16_t(line % 2 ? 2 : 4)});
            ++line;
        }
        words[text[i]].push_back({lines.back() | uint32_t(i), 0, 0});
    }
    static CHost host;
    CIndexFileWriter writer(&host);
    writer.SetFolders(base, base + "0\\", base + "0\\");
    TLookupTable<SLookSpeechRow> lookPassages;
    TLookupTable<SLookPageRow> lookPages, lookNative;
    TLookupTable<SLookDocIdRow> lookDocs;
    if (!writer.ResizeDocLookups(lookPassages, lookPages, lookNative, lookDocs) ||
        !writer.StoreFileIndex(words, passages, lookPassages, lines, {}, lookPages, lookNative, 1, 1, 1, nullptr))
        std::abort();
    TLookupTable<SLookWordRow> lookWord;
    if (!writer.ResizeWordLookup(lookWord) || writer.MergeIndexFiles(lookWord, nullptr, true, nullptr) != 0)
        std::abort();
    auto* engine = new CSearchClient();
    NoiseWordList noise;
    noise.Insert("on");
    engine->GetNoiseWords().CopyFrom(noise);
    if (engine->Open(base, false, nullptr) != ESCR_OK)
        std::abort();
    return engine;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    const std::string query(reinterpret_cast<const char*>(data), size);

    CSearchTermList terms;
    const int32_t parsed = ParseQueryTerms(NormaliseQuery(query), nullptr, terms);
    if (parsed != 0 && parsed != 23 && parsed != 24)
        std::abort();
    if ((parsed == 0) == terms.empty())
        std::abort();
    if (parsed == 0 && BuildQueryTree(terms) == nullptr)
        std::abort();

    static CSearchClient* engine = MakeEngine();
    CSearchResultSet results;
    const int32_t searched = engine->Search(query, results, 0, 0);
    uint32_t count = 0;
    const int32_t counted = engine->SearchCount(query, count, 0, 0);
    if (searched != counted || results.GetRowCount() > count || count > 10)
        std::abort();
    return 0;
}
