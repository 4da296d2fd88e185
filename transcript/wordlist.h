// Word lists: the alphabetical list of a transcript's distinct words with
// letter headings, the input of a printed word index. CWordList and
// CConcordedWord are the bases the word index derives from; CWordSource is
// what enumerates the words and keeps them (a hash table of 1024 chains and
// a collation table); CWordPool is the process-wide block allocator the word
// index keeps its word texts in.
//
// Threads: none of this is locked. The word pool is process-wide, so lists
// are built and cleared on one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>

// One 8-byte occurrence of a word; what the two values mean is the word
// index's business.
struct CWordOccurrence {
    uint32_t dwFirst = 0;
    uint32_t dwSecond = 0;
};

// One word: its text (an own heap copy), its occurrence count and table,
// and the next word of its hash chain.
class CConcordedWord {
public:
    // text may be null (an empty word). The occurrence table is none until
    // a subclass provides one.
    CConcordedWord(CConcordedWord* next, const char* text, uint32_t count);
    CConcordedWord(const CConcordedWord&) = delete;
    CConcordedWord& operator=(const CConcordedWord&) = delete;

    // Frees the text.
    virtual ~CConcordedWord();
    virtual uint32_t GetCount() const { return nCount; }
    // The i-th occurrence entry; null without a table or when i >= the count.
    virtual CWordOccurrence* GetOccurrence(uint32_t i) const;

    const char* GetText() const { return szText; }

    CConcordedWord* pNext = nullptr;
    uint32_t dwValue1 = 0;
    uint32_t dwValue2 = 0;
    char* szText = nullptr;  // heap, terminated; never null
    CWordOccurrence* pOccurrences = nullptr;  // not owned by the base class
    uint32_t nCount = 0;
};

// The build callback: the list's add routine. Answers 1 when the word was
// added, 0 when it was dropped (the table could not grow).
typedef int (*WordListAddFn)(void* context, CConcordedWord* word);

// Where a list takes its words. Owns the words in its hash table (ClearSource
// deletes them through the list).
class CWordSource {
public:
    static constexpr size_t kHashChains = 1024;

    // An empty hash table of 1024 chains and the identity collation (each
    // byte weighs its own value).
    CWordSource();
    CWordSource(const CWordSource&) = delete;
    CWordSource& operator=(const CWordSource&) = delete;
    // Deletes the words still in the hash table and the table.
    virtual ~CWordSource();
    // Calls add(context, word) for each word, in the source's order, and
    // answers the build's result.
    virtual int Enumerate(WordListAddFn add, void* context, void* argument) = 0;

    // Heads of the chains (linked through CConcordedWord::pNext); null once
    // the table is freed.
    CConcordedWord** ppHashTable = nullptr;
    uint16_t wCollation[256];

    // Deletes every word of every chain and frees the table.
    void FreeHashTable();
};

// A list entry: a letter heading (kind 0, dwLetter the upper-cased letter)
// or a word (kind 1, pWord).
struct CWordListEntry {
    uint32_t dwKind = 0;
    uint32_t dwLetter = 0;
    CConcordedWord* pWord = nullptr;
};

inline constexpr uint32_t WORDLIST_HEADING = 0;
inline constexpr uint32_t WORDLIST_WORD = 1;

class CWordList {
public:
    // The table grows by this many entries when full.
    static constexpr uint32_t kGrowth = 8000;

    // source may be null (a subclass supplies the words its own way); the
    // list deletes it at the end unless notOwner is set.
    CWordList(CWordSource* source, uint32_t capacity, bool notOwner = false);
    CWordList(const CWordList&) = delete;
    CWordList& operator=(const CWordList&) = delete;

    // Deletes the source when the list owns it, and the entry table.
    virtual ~CWordList();
    // Frees any old table, allocates a zero-filled table of the capacity and
    // has the source enumerate its words into it; answers the source's
    // result (0 when the table cannot be allocated or there is no source).
    virtual int Build(void* argument);
    // Entry i; null when i >= the count.
    virtual CWordListEntry* GetEntry(uint32_t i);
    virtual CWordSource* GetSource() { return pSource; }
    virtual uint32_t GetCount() { return nCount; }
    // Empties the source's hash table and frees the word pool.
    virtual void ClearSource();
    // -1, 0 or 1 by the source's collation weights (identity without a
    // source); a text that ends first weighs as byte 0.
    virtual int Compare(const char* a, const char* b);

    // The add routine (context is the list).
    static int AddWord(void* context, CConcordedWord* word);

    uint32_t GetCapacity() const { return nCapacity; }

    bool bNotOwner = false;
    uint32_t nCount = 0;
    CWordListEntry* pEntries = nullptr;
    CWordSource* pSource = nullptr;
    uint32_t dwLastLetter = 0;
    bool bNoHeadingYet = true;
    uint32_t nCapacity = 0;

protected:
    bool Add(CConcordedWord* word);
    bool Reserve(uint32_t needed);
};

// The process-wide word pool: a chain of blocks, the newest at the head.
// Not locked.
class CWordPool {
public:
    static constexpr size_t kBlockSize = 64000;

    // n bytes from the head block when it has them, else from a new block
    // of max(n, 64000) bytes pushed at the head; null when the block
    // cannot be allocated (the pool keeps its blocks).
    static void* Allocate(size_t n);
    // Deletes every block.
    static void Free();

    // For tests and diagnostics.
    static size_t GetBlockCount();
    static size_t GetHeadBlockSize();
    static size_t GetHeadBytesLeft();
};
