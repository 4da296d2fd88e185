// The word list the word-index windows read, over word-wheel files from the
// input: the wheel pair of document 1 of a small index (fuzz_index.h)
// replaced by the input, then the document's list loaded (its first
// portion, then the rest), every entry walked in order, each word's
// references asked for (one past its count too) and its text compared with
// the word before. No crash, no read outside a table; a reference handed
// out always has its row.
//
// Input: as qvfuzz::WriteWheelPair reads it.
#include "fuzz_index.h"
#include "search/ui/simplewordlist.h"

#include <algorithm>

namespace {

// No application here: the wait cursor is left out.
class CFuzzWordList : public CSimpleWordList {
public:
    using CSimpleWordList::CSimpleWordList;

protected:
    void BeginWait() override {}
    void EndWait() override {}
};

void WalkList(CFuzzWordList& list)
{
    const char* previous = nullptr;
    // The list grows while it is read: stop at a bound, not at the count.
    for (uint32_t position = 0; position < 5000; ++position) {
        CWordListEntry* entry = list.GetEntry(position);
        if (entry == nullptr)
            break;
        if (entry->dwKind != WORDLIST_WORD || entry->pWord == nullptr)
            continue;
        CConcordedWord* word = entry->pWord;
        if (previous != nullptr)
            list.Compare(previous, word->GetText());
        previous = word->GetText();
        const uint32_t count = std::min<uint32_t>(word->GetCount(), 200);
        for (uint32_t n = 0; n <= count; ++n) {
            const SWIReference* reference = list.GetReference(word, n);
            if (reference != nullptr && !reference->IsValid())
                std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;
    static const std::string base = qvfuzz::MakeFuzzIndex("fuzz_word_list");
    qvfuzz::WriteWheelPair(base, data, size);

    auto engine = std::make_shared<CSearchClient>();
    engine->SetDocumentType(1);
    if (engine->Open(base, false, nullptr) != ESCR_OK)
        return 0;
    CFuzzWordList list(engine);
    if (list.Load(1, 1))
        WalkList(list);
    list.LoadRest();
    WalkList(list);
    return 0;
}
