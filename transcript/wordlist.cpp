/*
 * Builds a flat entry table of words with letter headings out of the words a source hands over one
 * by one. Build resets the table and passes AddWord to the source's Enumerate; each callback lands
 * in Add, which reserves room and appends the word, preceded by a heading when its first letter
 * changes. Entries only point at the words, which live in the source's hash chains. The block pool
 * at the end is separate process-wide state that ClearSource releases together with those chains.
 */
#include "transcript/wordlist.h"

#include "platform/codepage/codepage.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

// ---------------------------------------------------------------------------
// CConcordedWord

CConcordedWord::CConcordedWord(CConcordedWord* next, const char* text, uint32_t count)
    : pNext(next), nCount(count)
{
    const size_t length = text != nullptr ? std::strlen(text) : 0;
    szText = new char[length + 1];
    if (length > 0)
        std::memcpy(szText, text, length);
    szText[length] = 0;
}

CConcordedWord::~CConcordedWord()
{
    delete[] szText;
}

CWordOccurrence* CConcordedWord::GetOccurrence(uint32_t i) const
{
    // The bound comes from the virtual GetCount, so a subclass that overrides it also moves this
    // limit.
    if (pOccurrences == nullptr || i >= GetCount())
        return nullptr;
    return pOccurrences + i;
}

// ---------------------------------------------------------------------------
// CWordSource

CWordSource::CWordSource()
{
    ppHashTable = new CConcordedWord*[kHashChains]();
    for (size_t b = 0; b < 256; ++b)
        wCollation[b] = static_cast<uint16_t>(b);
}

CWordSource::~CWordSource()
{
    FreeHashTable();
}

void CWordSource::FreeHashTable()
{
    // A null table marks one already freed, so the destructor can follow an earlier ClearSource
    // without deleting twice.
    if (ppHashTable == nullptr)
        return;
    for (size_t chain = 0; chain < kHashChains; ++chain) {
        CConcordedWord* word = ppHashTable[chain];
        while (word != nullptr) {
            // The link is read before the delete, because it is stored inside the word.
            CConcordedWord* next = word->pNext;
            delete word;
            word = next;
        }
    }
    delete[] ppHashTable;
    ppHashTable = nullptr;
}

// ---------------------------------------------------------------------------
// CWordList

CWordList::CWordList(CWordSource* source, uint32_t capacity, bool notOwner)
    : bNotOwner(notOwner), pSource(source), nCapacity(capacity)
{
}

CWordList::~CWordList()
{
    if (!bNotOwner)
        delete pSource;
    std::free(pEntries);
}

int CWordList::Build(void* argument)
{
    std::free(pEntries);
    pEntries = nullptr;
    // The capacity is not reset: a rebuild starts with the size the previous build grew to.
    nCount = 0;
    bNoHeadingYet = true;
    dwLastLetter = 0;
    if (nCapacity > 0) {
        pEntries = static_cast<CWordListEntry*>(std::calloc(nCapacity, sizeof(CWordListEntry)));
        if (pEntries == nullptr)
            return 0;
    }
    if (pSource == nullptr)
        return 0;
    return pSource->Enumerate(&CWordList::AddWord, this, argument);
}

CWordListEntry* CWordList::GetEntry(uint32_t i)
{
    return i < nCount ? pEntries + i : nullptr;
}

void CWordList::ClearSource()
{
    if (pSource != nullptr)
        pSource->FreeHashTable();
    CWordPool::Free();
}

int CWordList::Compare(const char* a, const char* b)
{
    static const char kEmpty[1] = {0};
    const auto* pa = reinterpret_cast<const uint8_t*>(a != nullptr ? a : kEmpty);
    const auto* pb = reinterpret_cast<const uint8_t*>(b != nullptr ? b : kEmpty);
    for (;;) {
        const uint8_t ca = *pa;
        const uint8_t cb = *pb;
        // The loop ends only when both texts are at their terminators, so with zero-weight bytes
        // texts of different lengths can be equal: if '-' weighs 0 like the terminator, "a" and
        // "a-" give 0.
        if (ca == 0 && cb == 0)
            return 0;
        const uint16_t wa = pSource != nullptr ? pSource->wCollation[ca] : ca;
        const uint16_t wb = pSource != nullptr ? pSource->wCollation[cb] : cb;
        if (wa < wb)
            return -1;
        if (wa > wb)
            return 1;
        // Equal weights: on to the next bytes; a text that ended stays at
        // its terminator.
        if (ca != 0)
            ++pa;
        if (cb != 0)
            ++pb;
    }
}

int CWordList::AddWord(void* context, CConcordedWord* word)
{
    return static_cast<CWordList*>(context)->Add(word) ? 1 : 0;
}

// Room for needed more entries, growing by kGrowth at a time. A heading
// and its first word are two entries, so the room is checked for both
// before either is written.
bool CWordList::Reserve(uint32_t needed)
{
    // Without a table nothing is available whatever nCapacity says; realloc then acts as malloc
    // and the whole block is zeroed below.
    const uint64_t have = pEntries != nullptr ? nCapacity : 0;
    if (nCount + static_cast<uint64_t>(needed) <= have)
        return true;
    uint64_t capacity = nCapacity;
    // With 9 of 10 entries used and 2 needed, 11 exceeds 10 and the capacity becomes 8010. The
    // sums are 64-bit so they cannot wrap before the limit check.
    while (capacity < nCount + static_cast<uint64_t>(needed))
        capacity += kGrowth;
    if (capacity > std::numeric_limits<uint32_t>::max() ||
        capacity > std::numeric_limits<size_t>::max() / sizeof(CWordListEntry))
        return false;
    // On failure the old table and its count stay valid. On success the table may have moved, so
    // pointers from GetEntry must not be kept across an add.
    auto* grown = static_cast<CWordListEntry*>(std::realloc(pEntries, capacity * sizeof(CWordListEntry)));
    if (grown == nullptr)
        return false;
    std::memset(static_cast<void*>(grown + have), 0, (capacity - have) * sizeof(CWordListEntry));
    pEntries = grown;
    nCapacity = static_cast<uint32_t>(capacity);
    return true;
}

bool CWordList::Add(CConcordedWord* word)
{
    if (word == nullptr)
        return false;
    const uint32_t letter = codepage::AnsiUpper(static_cast<uint8_t>(word->szText[0]));
    // Only the previous letter is compared, so words must arrive grouped by first letter: "apple",
    // "axe", "bee" give five entries, two of them headings, while a letter that comes back later
    // gets a second heading. The flag covers a first word that is empty, whose letter 0 would
    // match the initial dwLastLetter.
    const bool needHeading = bNoHeadingYet || letter != dwLastLetter;
    if (!Reserve(needHeading ? 2 : 1))
        return false;
    if (needHeading) {
        CWordListEntry& heading = pEntries[nCount++];
        heading.dwKind = WORDLIST_HEADING;
        heading.dwLetter = letter;
        heading.pWord = nullptr;
        dwLastLetter = letter;
        bNoHeadingYet = false;
    }
    CWordListEntry& entry = pEntries[nCount++];
    entry.dwKind = WORDLIST_WORD;
    entry.dwLetter = 0;
    entry.pWord = word;
    return true;
}

// ---------------------------------------------------------------------------
// CWordPool

namespace {

struct PoolBlock {
    PoolBlock* next;
    uint8_t* buffer;
    size_t size;
    size_t used;
};

PoolBlock* g_poolHead = nullptr;

}  // namespace

void* CWordPool::Allocate(size_t n)
{
    // Used never exceeds size, so the subtraction cannot wrap. Only the head is tried: if it has
    // 100 bytes left and 200 are asked for, a new block is pushed and those 100 stay unused. Sizes
    // are not rounded, so a result has no particular alignment.
    if (g_poolHead != nullptr && g_poolHead->size - g_poolHead->used >= n) {
        void* bytes = g_poolHead->buffer + g_poolHead->used;
        g_poolHead->used += n;
        return bytes;
    }
    const size_t size = std::max(n, kBlockSize);
    auto* buffer = new (std::nothrow) uint8_t[size];
    if (buffer == nullptr)
        return nullptr;
    // The block starts with n bytes already used; a request of 70000 gets a block of exactly that
    // size, full from the start.
    auto* block = new (std::nothrow) PoolBlock{g_poolHead, buffer, size, n};
    if (block == nullptr) {
        delete[] buffer;
        return nullptr;
    }
    g_poolHead = block;
    return buffer;
}

void CWordPool::Free()
{
    // Every pointer Allocate has handed out becomes invalid here; the head ends null, so the pool
    // can be used again at once.
    while (g_poolHead != nullptr) {
        PoolBlock* next = g_poolHead->next;
        delete[] g_poolHead->buffer;
        delete g_poolHead;
        g_poolHead = next;
    }
}

size_t CWordPool::GetBlockCount()
{
    size_t count = 0;
    for (const PoolBlock* block = g_poolHead; block != nullptr; block = block->next)
        ++count;
    return count;
}

size_t CWordPool::GetHeadBlockSize()
{
    return g_poolHead != nullptr ? g_poolHead->size : 0;
}

size_t CWordPool::GetHeadBytesLeft()
{
    return g_poolHead != nullptr ? g_poolHead->size - g_poolHead->used : 0;
}
