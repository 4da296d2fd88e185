// What the word-index windows and the word-index print read of a word list:
// its entries in the list's order (letter headings and words, the transcript
// library's CWordListEntry), the list's own comparison of two texts, and a
// word's references on demand. The word index's list (over an engine's word
// wheel) answers it through an adapter; the tests answer it with a fixture.
//
// Ownership: the list owns its entries and words; a reference it hands out
// may be one object reused for every call, so whoever keeps a reference
// copies it before asking again.
//
// Threads: the user-interface thread.
#pragma once

#include "search/lookuptable.h"
#include "transcript/wordlist.h"

#include <cstdint>

// One reference of a word: the 18-byte word-wheel row it stands for
// (wordId, localId, position, position2, page), the transcript point of the
// occurrence and the tag that marks a valid object.
struct SWIReference {
    static constexpr uint32_t kValidTag = 0x716DF30E;

    uint32_t tag = kValidTag;
    uint32_t point = 0;
    const SWordWheelRow* row = nullptr;

    bool IsValid() const { return tag == kValidTag && row != nullptr; }
};

class IWIWordList {
public:
    virtual ~IWIWordList() = default;

    // Entries loaded so far (a list that loads in portions may grow while
    // it is read).
    virtual uint32_t GetEntryCount() = 0;
    // The entry at position; null past the end. A list may load more
    // entries before answering.
    virtual const CWordListEntry* GetEntry(uint32_t position) = 0;
    // Negative, 0 or positive: the list's order of two texts.
    virtual int Compare(const char* a, const char* b) = 0;
    // The word's reference at index (0 .. its count - 1); null when there
    // is none. Valid until the next call.
    virtual const SWIReference* GetReference(CConcordedWord* word, uint32_t index) = 0;
};
