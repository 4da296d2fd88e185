/*
 * Turns the lines or words that a source delivers into word occurrences, passages and line
 * positions. A pass calls Open and GetNumPages, then pulls one line or word at a time through a
 * virtual call until a null text or false ends it. Words gather in a hash table of pending words,
 * those of lines by way of a batch, and FlushPendingWords merges that table into the sorted map.
 * The derived indexers supply the delivery: a transcript file, read ahead by a thread into a ring
 * of chunks, or a text in memory.
 */
#include "search/fileindexer.h"

#include "base/sdlogger.h"
#include "base/lascii.h"
#include "search/wordchars.h"
#include "transcript/txfile.h"
#include "transcript/txpage.h"
#include "transcript/txpoint.h"
#include "transcript/txreader.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>

namespace {

// Characters of a delivered text that are scanned; the rest is ignored.
constexpr size_t kScanLimit = 256;
constexpr uint16_t kPagePassageKind = 8;
// Either of the two bits starts a speech. The kind is bits 1 to 3 left in place, so kinds are even
// numbers from 0 to 14: flags 0x1006 give a start and kind 6.
constexpr uint32_t kSpeechStartFlags = 0x3000;
constexpr uint32_t kSpeechKindMask = 0x0E;
constexpr uint32_t kMaxLinesOnPage = 0xFF;

uint32_t Point(uint32_t page, uint32_t line, uint32_t column)
{
    return CTranscriptPoint(page, line, column).GetPacked();
}

// The bytes index words are made of, one look-up per byte.
const std::array<bool, 256>& WordByteTable()
{
    // Filled once, at the first call. Look it up by uint8_t: a plain char may be negative.
    static const std::array<bool, 256> table = [] {
        std::array<bool, 256> t{};
        for (size_t b = 0; b < t.size(); ++b)
            t[b] = IsWordLetterOrDigit(uint8_t(b));
        return t;
    }();
    return table;
}

// A word's 64-bit hash, computed inline: a library hash is a call per
// word, and most words are a few bytes long.
uint64_t WordHash(std::string_view word)
{
    // Must give the same value as WordHashPadded for the same bytes: AddWord hashes here,
    // AddBatchedWords there, and both look in one table. This one reads no byte past the view, so
    // it takes a string without slack.
    const char* p = word.data();
    size_t n = word.size();
    uint64_t h = 0x9E3779B97F4A7C15ull ^ n;
    for (; n >= 8; p += 8, n -= 8) {
        uint64_t v;
        std::memcpy(&v, p, 8);
        h = (h ^ v) * 0xBF58476D1CE4E5B9ull;
        h ^= h >> 31;
    }
    // The 0 to 7 bytes left over are put together lowest byte first, the value a little-endian
    // load gives. A word of 11 bytes takes one round above and leaves 3 bytes here.
    uint64_t v = 0;
    for (size_t i = 0; i < n; ++i)
        v |= uint64_t(uint8_t(p[i])) << (8 * i);
    h = (h ^ v) * 0x94D049BB133111EBull;
    h ^= h >> 29;
    h *= 0xFF51AFD7ED558CCDull;
    return h ^ (h >> 32);
}

// The n (at most 8) bytes at p as a little-endian number, the others zero;
// 8 bytes at p may be read.
inline uint64_t LoadPartial(const char* p, size_t n)
{
    uint64_t v;
    std::memcpy(&v, p, 8);
    // An n of 0 is answered apart, since a shift by 64 bits is undefined. For an n of 3 the shift
    // is 40 and the mask 0xFFFFFF keeps the three lowest bytes.
    return n >= 8 ? v : n == 0 ? 0 : v & (~uint64_t(0) >> (64 - 8 * n));
}

// WordHash of the n bytes at p, where the 8 bytes after them may be read.
inline uint64_t WordHashPadded(const char* p, size_t n)
{
    uint64_t h = 0x9E3779B97F4A7C15ull ^ n;
    for (; n >= 8; p += 8, n -= 8) {
        uint64_t v;
        std::memcpy(&v, p, 8);
        h = (h ^ v) * 0xBF58476D1CE4E5B9ull;
        h ^= h >> 31;
    }
    // When the length is a multiple of 8, n is 0 here and the load still reads 8 bytes past the
    // word.
    h = (h ^ LoadPartial(p, n)) * 0x94D049BB133111EBull;
    h ^= h >> 29;
    h *= 0xFF51AFD7ED558CCDull;
    return h ^ (h >> 32);
}

// The first bytes of a word, zero-filled, as 64-bit words.
template <size_t N>
void WordHead(std::string_view word, uint64_t (&head)[N])
{
    // A word of 10 bytes fills head[0] with bytes 0 to 7 and head[1] with the last two bytes and
    // six zeros; the elements after that are zero. Each element must be set, as FindOrAddWord
    // compares them whatever the length.
    for (size_t k = 0; k < N; ++k) {
        const size_t from = k * 8;
        if (from + 8 <= word.size()) {
            std::memcpy(&head[k], word.data() + from, 8);
            continue;
        }
        uint64_t v = 0;
        for (size_t i = from; i < word.size(); ++i)
            v |= uint64_t(uint8_t(word[i])) << (8 * (i - from));
        head[k] = v;
        for (++k; k < N; ++k)
            head[k] = 0;
    }
}

bool IsWordByte(char c)
{
    return WordByteTable()[uint8_t(c)];
}

}  // namespace

// Holds the pass's progress wrapper and lets go of it on every return.
class CFileIndexer::CPassScope {
public:
    CPassScope(CFileIndexer& indexer, CBuildProgressWrap* progress) : m_indexer(indexer)
    {
        // The failure flag is cleared before Open, so that a read failure of an earlier pass is
        // not answered for this one.
        m_indexer.m_pProgress = progress;
        m_indexer.m_bReadFailed = false;
    }
    ~CPassScope()
    {
        // The last lines' words may still sit in the batch, also when the pass was cancelled or
        // stopped; here they reach the pending table.
        m_indexer.AddBatchedWords();
        m_indexer.m_pProgress = nullptr;
    }
    CPassScope(const CPassScope&) = delete;
    CPassScope& operator=(const CPassScope&) = delete;

    // Without a wrapper the answer is to go on.
    bool StartFile(uint32_t pages) const { return !m_indexer.m_pProgress || m_indexer.m_pProgress->StartFile(pages); }
    bool PageDone() const { return !m_indexer.m_pProgress || m_indexer.m_pProgress->PageDone(); }

private:
    CFileIndexer& m_indexer;
};

CFileIndexer::~CFileIndexer() = default;

bool CFileIndexer::SetNoiseWords(const CIndexNoiseWords* noiseWords)
{
    // The list is kept by pointer, and whether it holds words is noted now: filling or emptying it
    // later does not change the flag until this is called again. Null and empty both count as no
    // noise words.
    m_pNoiseWords = noiseWords;
    m_bHasNoiseWords = noiseWords != nullptr && !noiseWords->empty();
    return true;
}

bool CFileIndexer::Reset()
{
    m_words.clear();
    ClearPendingWords();
    // Zero counts empty the batch; its buffers keep their full size, as AddLineWords sizes them
    // only when they are empty.
    m_nBatchWords = 0;
    m_nBatchText = 0;
    m_passages.clear();
    m_lines.clear();
    return true;
}

bool CFileIndexer::Open(const std::string&)
{
    return true;
}

uint32_t CFileIndexer::GetNumPages()
{
    return 0;
}

bool CFileIndexer::GetNextLine(const char*& text, bool&, uint8_t&, uint16_t&, uint8_t&, uint16_t&, uint8_t&)
{
    // A null text ends a pass just as false does, so a source that delivers no lines indexes
    // nothing and is not taken for a failure: IndexLines goes by the failure flag.
    text = nullptr;
    return true;
}

bool CFileIndexer::GetNextContentWord(const char*& text, uint16_t&, uint32_t&, uint8_t&)
{
    text = nullptr;
    return true;
}

bool CFileIndexer::GetNextOcrWord(const char*& text, uint16_t&, uint16_t&, uint16_t&, uint16_t&, uint16_t&)
{
    text = nullptr;
    return true;
}

bool CFileIndexer::CanContinue()
{
    return true;
}

bool CFileIndexer::Close()
{
    return true;
}

bool CFileIndexer::UsesPrintedPositions()
{
    return true;
}

void CFileIndexer::AddWord(std::string& word, uint16_t page, uint32_t position, uint32_t position2)
{
    // Goes straight to the pending table, past the batch. The string is emptied at the end, so a
    // caller must take what it needs from it first.
    uint64_t head[kWordHead / 8];
    WordHead(word, head);
    const size_t index = FindOrAddWord(word, WordHash(word), head);
    m_pendingWords[index].occurrences.push_back({position, position2, page});
    word.clear();
}

inline size_t CFileIndexer::FindOrAddWord(std::string_view word, uint64_t hash,
                                          const uint64_t (&head)[kWordHead / 8])
{
    // A slot holds the upper half of the hash and, in the lower half, the word's index plus 1, so
    // that 0 means free. The word of index 4 with hash 0x12345678ABCDEF01 is stored as
    // 0x1234567800000005; the low bits of the hash choose where the search starts.
    const uint64_t tag = hash >> 32 << 32;
    if (!m_wordSlots.empty()) {
        const size_t mask = m_wordSlots.size() - 1;
        // Probing goes on to the first free slot. AddNewWord keeps at least half of the slots
        // free, so the loop ends; freeing a single slot would cut the chains that run over it.
        for (size_t at = size_t(hash) & mask; m_wordSlots[at] != 0; at = (at + 1) & mask) {
            const uint64_t slot = m_wordSlots[at];
            if ((slot & ~uint64_t(UINT32_MAX)) != tag)
                continue;
            const size_t index = size_t(uint32_t(slot)) - 1;
            const SPendingWord& pending = m_pendingWords[index];
            if (pending.hash != hash || pending.length != word.size() || pending.head[0] != head[0] ||
                pending.head[1] != head[1] || pending.head[2] != head[2])
                continue;
            // The lengths are equal by now, so both words have the same number of bytes beyond the
            // head.
            if (word.size() > kWordHead &&
                std::string_view(m_pendingRest.data() + pending.restOffset, word.size() - kWordHead) !=
                    word.substr(kWordHead))
                continue;
            return index;
        }
    }
    return AddNewWord(word, hash, head);
}

size_t CFileIndexer::AddNewWord(std::string_view word, uint64_t hash, const uint64_t (&head)[kWordHead / 8])
{
    if (m_wordSlots.empty())
        m_wordSlots.resize(1024, 0);
    size_t mask = m_wordSlots.size() - 1;
    // The size is 1024 or a doubling of it, since hash & mask needs a power of two. The 513th word
    // would need 1026 slots and so doubles the table to 2048.
    if ((m_pendingWords.size() + 1) * 2 > m_wordSlots.size()) {
        std::vector<uint64_t> slots(m_wordSlots.size() * 2, 0);
        mask = slots.size() - 1;
        // The stored hash spares reading the words again. The words keep their indices; only their
        // slots change.
        for (size_t index = 0; index < m_pendingWords.size(); ++index) {
            const uint64_t h = m_pendingWords[index].hash;
            size_t k = size_t(h) & mask;
            while (slots[k] != 0)
                k = (k + 1) & mask;
            slots[k] = (h >> 32 << 32) | uint64_t(index + 1);
        }
        m_wordSlots.swap(slots);
    }
    size_t at = size_t(hash) & mask;
    while (m_wordSlots[at] != 0)
        at = (at + 1) & mask;
    const size_t index = m_pendingWords.size();
    m_wordSlots[at] = (hash >> 32 << 32) | uint64_t(index + 1);
    SPendingWord& added = m_pendingWords.emplace_back();
    added.hash = hash;
    added.length = uint32_t(word.size());
    // An offset, as the shared string may move when it grows. It is taken before the append and
    // not used for a word that fits in the head.
    added.restOffset = uint32_t(m_pendingRest.size());
    std::memcpy(added.head, head, sizeof added.head);
    if (word.size() > kWordHead)
        m_pendingRest.append(word.substr(kWordHead));
    // Most words come again: the first growths, one at a time, would
    // each be a copy and a call to the allocator.
    added.occurrences.reserve(8);
    return index;
}

void CFileIndexer::ClearPendingWords() const
{
    // With no slots left, the next AddNewWord makes a zero-filled table, so no slot keeps an index
    // into the cleared words.
    m_wordSlots.clear();
    m_pendingRest.clear();
    m_pendingWords.clear();
}

void CFileIndexer::FlushPendingWords() const
{
    std::vector<std::string> texts(m_pendingWords.size());
    std::vector<uint32_t> order(m_pendingWords.size());
    for (size_t k = 0; k < order.size(); ++k) {
        const SPendingWord& pending = m_pendingWords[k];
        std::string& text = texts[k];
        text.assign(reinterpret_cast<const char*>(pending.head), std::min<size_t>(pending.length, kWordHead));
        if (pending.length > kWordHead)
            text.append(m_pendingRest, pending.restOffset, pending.length - kWordHead);
        order[k] = uint32_t(k);
    }
    // In key order, so that each word goes in at the map's end when the map
    // was empty, and next to where it belongs otherwise.
    // By the first bytes as big-endian numbers (the byte order of the
    // words), then by the whole texts.
    std::vector<std::array<uint64_t, kWordHead / 8>> keys(m_pendingWords.size());
    // Numbers sort like the words only when the first byte is the highest: "ab" is loaded as
    // 0x6261 and becomes 0x6162000000000000. The zero fill puts "ab" before "abc".
    for (size_t k = 0; k < keys.size(); ++k)
        for (size_t i = 0; i < kWordHead / 8; ++i)
            keys[k][i] = __builtin_bswap64(m_pendingWords[k].head[i]);
    std::sort(order.begin(), order.end(), [&texts, &keys](uint32_t a, uint32_t b) {
        if (keys[a] != keys[b])
            return keys[a] < keys[b];
        return texts[a] < texts[b];
    });
    auto hint = m_words.begin();
    for (const uint32_t k : order) {
        std::vector<SIndexOccurrence>& occurrences = m_pendingWords[k].occurrences;
        // The pending words and the map are both in order, so the iterator only moves forward and
        // one walk merges them. After an insertion it stands on the new word, which sorts before
        // the next one.
        while (hint != m_words.end() && hint->first < texts[k])
            ++hint;
        // A word the map already has gets its new occurrences at the end, so they stay in the
        // order in which they were added.
        if (hint != m_words.end() && hint->first == texts[k])
            hint->second.insert(hint->second.end(), occurrences.begin(), occurrences.end());
        else
            hint = m_words.emplace_hint(hint, std::move(texts[k]), std::move(occurrences));
    }
    ClearPendingWords();
}

// A batch holds the words of at least this many lines' worth of text.
constexpr size_t kBatchWords = 512;
constexpr size_t kBatchText = 8 * kScanLimit;

void CFileIndexer::AddLineWords(const char* text, uint16_t page, uint8_t line, uint16_t printedPage,
                                uint8_t printedLine, bool printed)
{
    // Room for one more line whatever it holds: at most kScanLimit bytes
    // and half as many words.
    if (m_batch.empty()) {
        m_batch.resize(kBatchWords + kScanLimit / 2 + 1);
        // Slack after the text: a word's bytes are read 8 at a time.
        m_batchText.resize(kBatchText + kScanLimit + 16, '\0');
    }
    const std::array<bool, 256>& wordBytes = WordByteTable();
    SBatchWord* words = m_batch.data() + m_nBatchWords;
    SBatchWord* current = nullptr;
    char* out = m_batchText.data() + m_nBatchText;
    char* const base = m_batchText.data();
    // Only word bytes are written out, in lower case. A joiner neither ends the word nor is
    // written: if the apostrophe joins in "it's", the word is "its", at the column of the i.
    for (size_t i = 0; i < kScanLimit && text[i] != '\0'; ++i) {
        const char c = text[i];
        if (wordBytes[uint8_t(c)]) {
            if (current == nullptr) {
                // The column counts from 0 in the delivered text, not in the batch; the scan limit
                // keeps it at 255 or below.
                const uint32_t column = uint32_t(i);
                current = words++;
                *current = {0, {}, uint32_t(out - base), 0, Point(page, line, column),
                            printed ? Point(printedPage, printedLine, column) : 0};
            }
            *out++ = QVFC::AsciiLower(c);
        } else if (current != nullptr && !IsWordJoiner(i > 0 ? text[i - 1] : '\0', c, text[i + 1])) {
            current->length = uint32_t(out - base) - current->start;
            current = nullptr;
        }
    }
    // Closes a word that runs to the end of the text or to the scan limit, where it is cut.
    if (current != nullptr)
        current->length = uint32_t(out - base) - current->start;
    m_nBatchWords = size_t(words - m_batch.data());
    m_nBatchText = size_t(out - base);
    if (m_nBatchWords >= kBatchWords || m_nBatchText >= kBatchText)
        AddBatchedWords();
}

void CFileIndexer::AddBatchedWords()
{
    if (m_nBatchWords == 0)
        return;
    SBatchWord* const first = m_batch.data();
    SBatchWord* const last = first + m_nBatchWords;
    auto view = [this](const SBatchWord& w) { return std::string_view(m_batchText.data() + w.start, w.length); };
    // The hashes of the whole batch come first, so that the passes below can name the memory each
    // word will touch before it is needed.
    for (SBatchWord* w = first; w != last; ++w) {
        const char* p = m_batchText.data() + w->start;
        w->hash = WordHashPadded(p, w->length);
        for (size_t k = 0; k < kWordHead / 8; ++k)
            w->head[k] = k * 8 < w->length ? LoadPartial(p + k * 8, std::min<size_t>(8, w->length - k * 8)) : 0;
    }
    // Each pass fetches what the next one reads: the slot, the pending word it names, the end of
    // that word's occurrences. These are hints only: the slot is where probing starts and may
    // belong to another word, which costs a useless fetch but does not change the result.
    if (!m_wordSlots.empty()) {
        const size_t mask = m_wordSlots.size() - 1;
        for (const SBatchWord* w = first; w != last; ++w)
            __builtin_prefetch(&m_wordSlots[size_t(w->hash) & mask]);
        for (const SBatchWord* w = first; w != last; ++w) {
            const uint64_t slot = m_wordSlots[size_t(w->hash) & mask];
            if (slot != 0)
                __builtin_prefetch(&m_pendingWords[size_t(uint32_t(slot)) - 1]);
        }
        for (const SBatchWord* w = first; w != last; ++w) {
            const uint64_t slot = m_wordSlots[size_t(w->hash) & mask];
            if (slot != 0) {
                const std::vector<SIndexOccurrence>& list = m_pendingWords[size_t(uint32_t(slot)) - 1].occurrences;
                __builtin_prefetch(list.data() + list.size(), 1);
            }
        }
    }
    // The table may grow within this loop, so FindOrAddWord works out the mask anew for each word.
    // A new word that comes twice in the batch is added the first time and found the second.
    for (const SBatchWord* w = first; w != last; ++w) {
        const size_t index = FindOrAddWord(view(*w), w->hash, w->head);
        // The page member stays 0 for words of lines; their packed positions carry the page.
        m_pendingWords[index].occurrences.push_back({w->position, w->position2, 0});
    }
    m_nBatchWords = 0;
    m_nBatchText = 0;
}

std::string CFileIndexer::WholeWord(const char* text)
{
    // The delivered text makes one word, whatever stands between its word bytes: if dots are not
    // word bytes, "U.S." gives "us". A text without word bytes gives an empty string, which the
    // callers skip.
    std::string word;
    for (size_t i = 0; i < kScanLimit && text[i] != '\0'; ++i)
        if (IsWordByte(text[i]))
            word.push_back(QVFC::AsciiLower(text[i]));
    return word;
}

int32_t CFileIndexer::IndexLines(CBuildProgressWrap* progress, const std::string& source)
{
    const CPassScope pass(*this, progress);
    const bool printed = UsesPrintedPositions();
    if (!Open(source))
        return kIndexerOpenFailed;
    if (!pass.StartFile(GetNumPages()))
        return kIndexerCancelled;

    // With pages numbered from 0, the first PageDone comes at the first line after page 0, when
    // that page is through.
    uint16_t lastPage = 0;
    bool speechOpen = false;
    SIndexPassage speech;
    uint16_t previousPage = 0;
    uint8_t previousLine = 0;
    for (;;) {
        const char* text = nullptr;
        bool speechStart = false;
        uint8_t kind = 0;
        uint16_t page = 0;
        uint8_t line = 0;
        uint16_t printedPage = 0;
        uint8_t printedLine = 0;
        if (!GetNextLine(text, speechStart, kind, page, line, printedPage, printedLine) || text == nullptr) {
            // The end of the lines and a failure look the same in the answer; the flag tells them
            // apart. After a failure the passage still open is not stored.
            if (m_bReadFailed)
                return kIndexerReadFailed;
            break;
        }
        if (page != lastPage) {
            lastPage = page;
            if (!pass.PageDone())
                return kIndexerCancelled;
        }
        m_lines.push_back(Point(page, line, 0));
        if (!speechOpen) {
            speech = {Point(page, line, 0), 0, kind};
            speechOpen = true;
        } else if (speechStart || kind != speech.kind) {
            // The passage ends on the line before this one. Column 255 is the last a word can
            // start at, so that line lies wholly within it.
            speech.end = Point(previousPage, previousLine, 255);
            m_passages.push_back(speech);
            speech = {Point(page, line, 0), 0, kind};
        }
        previousPage = page;
        previousLine = line;
        AddLineWords(text, page, line, printedPage, printedLine, printed);
        // Asked after the line is indexed, so a stop keeps its words.
        if (!CanContinue())
            return kIndexerStopped;
    }
    // The last passage has no following line to close it.
    if (speechOpen) {
        speech.end = Point(previousPage, previousLine, 255);
        m_passages.push_back(speech);
    }
    // An early return does not come here; CPtxFileIndexer then keeps its file until the next Open
    // or its destructor.
    return Close() ? kIndexerOk : kIndexerCloseFailed;
}

int32_t CFileIndexer::IndexOcrWords(CBuildProgressWrap* progress, const std::string& source)
{
    const CPassScope pass(*this, progress);
    if (!Open(source))
        return kIndexerOpenFailed;
    if (!pass.StartFile(GetNumPages()))
        return kIndexerCancelled;

    // Kept apart from the page number, since 0 can be a page.
    bool any = false;
    uint16_t current = 0;
    uint32_t start = 0;
    for (;;) {
        const char* text = nullptr;
        uint16_t page = 0;
        uint16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        if (!GetNextOcrWord(text, page, x1, y1, x2, y2) || text == nullptr) {
            if (m_bReadFailed)
                return kIndexerReadFailed;
            break;
        }
        if (!any) {
            any = true;
            current = page;
            start = Point(page, 0, 0);
        } else if (page != current) {
            m_passages.push_back({start, Point(page, 0, 1), kPagePassageKind});
            start = Point(page, 0, 0);
            m_lines.push_back(Point(page, 1, 0));
            if (!pass.PageDone())
                return kIndexerCancelled;
            current = page;
        }
        std::string word = WholeWord(text);
        // Each corner of the box becomes one number with y in the upper 16 bits: x 5 and y 2 give
        // 0x20005. The cast comes before the shift, as a y of 0x8000 or more would overflow an
        // int.
        if (!word.empty())
            AddWord(word, page, uint32_t(y1) << 16 | x1, uint32_t(y2) << 16 | x2);
        if (!CanContinue())
            return kIndexerStopped;
    }
    if (any) {
        m_passages.push_back({start, Point(current, 0, 1), kPagePassageKind});
        m_lines.push_back(Point(current, 1, 0));
    }
    return Close() ? kIndexerOk : kIndexerCloseFailed;
}

int32_t CFileIndexer::IndexContentWords(CBuildProgressWrap* progress, const std::string& source)
{
    const CPassScope pass(*this, progress);
    if (!Open(source))
        return kIndexerOpenFailed;
    if (!pass.StartFile(GetNumPages()))
        return kIndexerCancelled;

    bool any = false;
    uint16_t current = 0;
    uint32_t start = 0;
    uint8_t lastLine = 255;
    uint16_t lastOffsetPage = 65535;
    uint32_t lastOffset = 0;
    uint32_t lastLength = 0;
    for (;;) {
        const char* text = nullptr;
        uint16_t page = 0;
        uint32_t offset = 0;
        uint8_t line = 0;
        if (!GetNextContentWord(text, page, offset, line) || text == nullptr) {
            if (m_bReadFailed)
                return kIndexerReadFailed;
            break;
        }
        if (!any) {
            any = true;
            current = page;
            start = Point(page, 0, 0);
        } else if (page != current) {
            current = page;
            if (!pass.PageDone())
                return kIndexerCancelled;
            m_passages.push_back({start, Point(page, 0, 1), kPagePassageKind});
            start = Point(page, 0, 0);
        }
        if (line != lastLine || page != lastOffsetPage) {
            lastLine = line;
            lastOffsetPage = page;
            m_lineOffsets.push_back({uint32_t(page) << 16 | line, offset});
        }
        lastOffset = offset;
        std::string word = WholeWord(text);
        if (!word.empty()) {
            // Taken before AddWord, which empties the string.
            lastLength = uint32_t(word.size());
            AddWord(word, page, offset, line);
        }
        if (!CanContinue())
            return kIndexerStopped;
    }
    if (any) {
        m_passages.push_back({start, Point(current, 0, 1), kPagePassageKind});
        // A closing entry under the next page's number marks the end of the last line: with last
        // page 4 and a last word of 6 letters at offset 900, it is key 0x50000 and offset 906.
        m_lineOffsets.push_back({uint32_t(uint16_t(current + 1)) << 16, lastOffset + lastLength});
    } else {
        // Without words the list still gets a closing entry, at offset 0.
        m_lineOffsets.push_back({1u << 16, 0});
    }
    return kIndexerOk;
}

// --- a transcript file ---

// One reader turn's pages, their lines' texts each ended by '\0'.
struct CPtxFileIndexer::SPageChunk {
    struct SLine {
        // An offset, not a pointer, as the text may move while further lines are added.
        uint32_t textOffset;
        uint32_t speechFlags;
        uint8_t lineNumber;
    };
    struct SPage {
        uint16_t index;
        uint16_t printedPage;
        uint32_t firstLine;
        uint32_t lineCount;
    };
    std::string text;
    std::vector<SLine> lines;
    std::vector<SPage> pages;

    void Clear()
    {
        text.clear();
        lines.clear();
        pages.clear();
    }
};

// Reads a file's pages in order on a thread of its own into a ring of
// chunks that the indexer takes one after the other. The chunk handed out
// stays the indexer's until it asks for the next.
class CPtxFileIndexer::CPageReader {
public:
    CPageReader(CTXFile& file, uint32_t pageCount) : m_file(file), m_nPageCount(pageCount)
    {
        // Started in the body, when the members the thread uses have their values. If the start
        // throws, this object's destructor does not run and Open answers the failure.
        m_thread = std::thread([this] { Run(); });
    }
    ~CPageReader()
    {
        {
            // Set under the lock, or the thread could miss the wake-up between its test and its
            // wait. It looks at the flag once per chunk, so the join may last for up to 16 pages.
            const std::lock_guard<std::mutex> guard(m_mutex);
            m_bStop = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    CPageReader(const CPageReader&) = delete;
    CPageReader& operator=(const CPageReader&) = delete;

    // The next chunk, or null once the pages are all delivered or one
    // failed (Failed tells which).
    const SPageChunk* Next()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_bHanded) {
            ++m_nTaken;
            m_bHanded = false;
            m_changed.notify_all();
        }
        // Chunks already made go out before the end is told: null comes only when none is left and
        // the thread is done.
        m_changed.wait(lock, [this] { return m_nTaken != m_nMade || m_bDone; });
        if (m_nTaken == m_nMade)
            return nullptr;
        m_bHanded = true;
        return &m_ring[m_nTaken % kChunks];
    }
    bool Failed() const
    {
        const std::lock_guard<std::mutex> guard(m_mutex);
        return m_bFailed;
    }

private:
    static constexpr size_t kChunks = 4;
    static constexpr uint32_t kPagesPerChunk = 16;

    void Run()
    {
        bool failed = false;
        // An exception leaving the thread's function would end the program, so it becomes a
        // failure. A chunk still being filled has not been counted and is not handed out.
        try {
            failed = !ReadAll();
        } catch (const std::exception& e) {
            SDLogPPErrorF("CPtxFileIndexer - reading pages stopped: %s", e.what());
            failed = true;
        } catch (...) {
            SDLogPPErrorF("CPtxFileIndexer - reading pages stopped");
            failed = true;
        }
        const std::lock_guard<std::mutex> guard(m_mutex);
        // Set under the same lock as m_bDone, so that Failed is final once Next has answered null.
        m_bFailed = failed;
        m_bDone = true;
        m_changed.notify_all();
    }

    // False when a page could not be read.
    bool ReadAll()
    {
        uint32_t index = 0;
        while (index < m_nPageCount) {
            SPageChunk* chunk = nullptr;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                // A chunk handed out still counts as not taken and holds its slot: with 4 made and
                // 0 taken the thread waits, until the indexer's next call gives back slot 0 for
                // the fifth chunk.
                m_changed.wait(lock, [this] { return m_bStop || m_nMade - m_nTaken < kChunks; });
                if (m_bStop)
                    return true;
                chunk = &m_ring[m_nMade % kChunks];
            }
            // Filled without the lock, as Next does not hand out this slot before m_nMade has
            // counted it.
            chunk->Clear();
            bool failed = false;
            for (uint32_t end = std::min(m_nPageCount, index + kPagesPerChunk); index < end && !failed; ++index)
                failed = !ReadPage(index, *chunk);
            {
                const std::lock_guard<std::mutex> guard(m_mutex);
                // Counted also when a page failed, so that the pages read before it still reach
                // the indexer.
                ++m_nMade;
            }
            m_changed.notify_all();
            if (failed)
                return false;
        }
        return true;
    }

    bool ReadPage(uint32_t index, SPageChunk& chunk)
    {
        // The reader records why a page it has cannot be read; a page
        // without a record is no failure and has no lines.
        const std::string before = m_file.GetLastError();
        CTranscriptPage* page = m_file.GetPage(index);
        if (page == nullptr)
            return m_file.GetLastError() == before;
        SPageChunk::SPage delivered{uint16_t(index), uint16_t(page->dwPageNumber), uint32_t(chunk.lines.size()), 0};
        // A packed point has 8 bits of line: the rest of the page is not
        // indexed rather than put on lines it does not have.
        for (CNumberedLine* line = page->GetFirstLine(); line != nullptr && delivered.lineCount < kMaxLinesOnPage;
             line = line->GetNext(), ++delivered.lineCount) {
            chunk.lines.push_back({uint32_t(chunk.text.size()), line->dwSpeechFlags, line->bLineNumber});
            // A line without text still counts, as an empty string, so the lines after it keep
            // their numbers.
            if (line->szText != nullptr)
                chunk.text.append(line->szText);
            chunk.text.push_back('\0');
        }
        if (delivered.lineCount != 0)
            chunk.pages.push_back(delivered);
        m_file.ReleasePage(page);
        // Each page is read once: the private file need not keep them. The
        // cache is emptied every few pages, as each emptying walks all of
        // the file's page slots.
        constexpr uint32_t kPagesBetweenFrees = 32;
        if ((index + 1) % kPagesBetweenFrees == 0)
            m_file.FreePageCache();
        return true;
    }

    CTXFile& m_file;
    const uint32_t m_nPageCount;
    std::array<SPageChunk, kChunks> m_ring;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    // Chunks made by the thread and taken back by the indexer, counted
    // from the start; the one past m_nTaken is out while m_bHanded.
    uint64_t m_nMade = 0;
    uint64_t m_nTaken = 0;
    bool m_bHanded = false;
    bool m_bStop = false;
    bool m_bDone = false;
    bool m_bFailed = false;
    std::thread m_thread;
};

CPtxFileIndexer::CPtxFileIndexer()
    : m_pTranscript(std::make_unique<OpenTranscriptForReading>(OpenTranscriptForReading::Sessions::Own))
{
}

CPtxFileIndexer::~CPtxFileIndexer()
{
    (void)Close();  // a destructor has no one to tell
}

bool CPtxFileIndexer::Open(const std::string& path)
{
    (void)Close();  // whatever was open is let go first
    CTXFile* file = m_pTranscript->Open(path);
    if (file == nullptr)
        return false;
    // Read before the thread starts and kept, so that GetNumPages need not touch the file while
    // the thread works on it.
    m_nPageCount = file->GetPageCount();
    try {
        m_pReader = std::make_unique<CPageReader>(*file, m_nPageCount);
    } catch (const std::system_error& e) {
        SDLogPPErrorF("CPtxFileIndexer::Open - no reader thread: %s", e.what());
        (void)Close();  // the failure above is the one answered
        return false;
    }
    return true;
}

uint32_t CPtxFileIndexer::GetNumPages()
{
    return m_nPageCount;
}

bool CPtxFileIndexer::GetNextLine(const char*& text, bool& speechStart, uint8_t& kind, uint16_t& page,
                                  uint8_t& line, uint16_t& printedPage, uint8_t& printedLine)
{
    if (m_pReader == nullptr)
        return false;
    for (;;) {
        if (m_pChunk != nullptr && m_nChunkPage < m_pChunk->pages.size()) {
            const SPageChunk::SPage& p = m_pChunk->pages[m_nChunkPage];
            if (m_nPageLine < p.lineCount) {
                const SPageChunk::SLine& l = m_pChunk->lines[p.firstLine + m_nPageLine++];
                // The text lies in the chunk and holds until a later call moves on to the next
                // chunk.
                text = m_pChunk->text.data() + l.textOffset;
                speechStart = (l.speechFlags & kSpeechStartFlags) != 0;
                kind = uint8_t(l.speechFlags & kSpeechKindMask);
                page = p.index;
                // m_nPageLine has already gone up, so lines count from 1 within their page;
                // ReadPage stops at 255, which still fits.
                line = uint8_t(m_nPageLine);
                printedPage = p.printedPage;
                printedLine = l.lineNumber;
                return true;
            }
            ++m_nChunkPage;
            m_nPageLine = 0;
            continue;
        }
        m_pChunk = m_pReader->Next();
        m_nChunkPage = 0;
        m_nPageLine = 0;
        if (m_pChunk == nullptr) {
            if (m_pReader->Failed())
                SetReadFailed();
            return false;
        }
    }
}

bool CPtxFileIndexer::Close()
{
    // The reader stops before its file closes.
    m_pReader.reset();
    // It pointed into the ring that went with the reader.
    m_pChunk = nullptr;
    m_nChunkPage = 0;
    m_nPageLine = 0;
    m_pTranscript->Close();
    m_nPageCount = 0;
    return true;
}

// --- a text in memory ---

bool CSimpleTextIndexer::Open(const std::string& text)
{
    // Opening again starts over with the new text alone.
    m_lines.clear();
    m_nNext = 0;
    size_t begin = 0;
    while (begin <= text.size()) {
        size_t end = text.find('\n', begin);
        if (end == std::string::npos)
            end = text.size();
        // This m_lines holds the texts, not the line points that IndexLines collects in the base
        // class under the same name.
        if (end > begin)
            m_lines.push_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
    return true;
}

uint32_t CSimpleTextIndexer::GetNumPages()
{
    return uint32_t(m_lines.size());
}

bool CSimpleTextIndexer::GetNextLine(const char*& text, bool& speechStart, uint8_t& kind, uint16_t& page,
                                     uint8_t& line, uint16_t& printedPage, uint8_t& printedLine)
{
    if (m_nNext >= m_lines.size())
        return false;
    // Points into the copy made by Open, so it does not depend on the caller's string.
    text = m_lines[m_nNext].c_str();
    speechStart = false;
    kind = 0;
    page = 0;
    // Lines count from 0 here and from 1 in the printed pair.
    line = uint8_t(m_nNext);
    printedPage = 1;
    printedLine = uint8_t(m_nNext + 1);
    ++m_nNext;
    return true;
}

bool CSimpleTextIndexer::UsesPrintedPositions()
{
    // IndexLines then leaves the printed pair out and stores 0 as each word's second position.
    return false;
}
