#include "transcript/txcompare.h"

#include "transcript/sessionmgr.h"
#include "transcript/shellservices.h"
#include "transcript/txfile.h"
#include "transcript/txpage.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <memory>
#include <new>
#include <mutex>
#include <ostream>
#include <system_error>
#include <thread>
#include <tuple>

#include <sys/mman.h>

namespace cu {

namespace {

constexpr uint32_t kHashMultiplier = 6293815;  // 0x600937
constexpr size_t kWordKeyLength = 128;

uint32_t LineKey(uint32_t page, uint32_t line)
{
    return page << 8 | (line & 0xFF);
}

}  // namespace

namespace {

constexpr std::array<bool, 256> kSeparators = [] {
    std::array<bool, 256> table{};
    for (unsigned char c : {' ', '.', ',', '\t', '\n', '!', ';', ':', '?'})
        table[c] = true;
    return table;
}();

inline bool Separates(char c)
{
    return kSeparators[static_cast<unsigned char>(c)];
}

// One character's term of the hash at place k with power = M^k.
inline uint32_t Term(char ch, uint32_t power, uint32_t k)
{
    return static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(ch))) * power * k;
}

// M^k and k M^k for a word's places k = 0 .. kWordKeyLength.
struct WordPowers {
    std::array<uint32_t, kWordKeyLength + 1> plain;
    std::array<uint32_t, kWordKeyLength + 1> placed;
};

constexpr WordPowers kWordPowers = [] {
    WordPowers powers{};
    uint32_t power = 1;
    powers.plain[0] = 1;
    for (uint32_t k = 1; k <= kWordKeyLength; ++k) {
        power *= kHashMultiplier;
        powers.plain[k] = power;
        powers.placed[k] = power * k;
    }
    return powers;
}();

}  // namespace

bool IsSeparator(char c)
{
    return Separates(c);
}

uint32_t TextHash(std::string_view text)
{
    uint32_t hash = 0;
    uint32_t power = 1;
    uint32_t k = 0;
    for (char ch : text) {
        if (Separates(ch))
            continue;
        ++k;
        power *= kHashMultiplier;
        hash += Term(ch, power, k);
    }
    return hash;
}

// ---- Arena

namespace {

constexpr size_t kArenaFirstBlock = 64 * 1024;
constexpr size_t kArenaLastBlock = 4 * 1024 * 1024;
constexpr size_t kHugePage = 2 * 1024 * 1024;
constexpr size_t kArenaAlign = alignof(std::max_align_t);
constexpr size_t kArenaMostExpected = 64 * 1024 * 1024;

}  // namespace

namespace {

size_t HugePages(size_t bytes)
{
    return (bytes + kHugePage - 1) / kHugePage * kHugePage;
}

// Whole huge pages, which the system places on a huge-page boundary; null
// when the system has no room.
std::byte* MapHuge(size_t size)
{
    void* mapped = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    ::madvise(mapped, size, MADV_HUGEPAGE);
    return static_cast<std::byte*>(mapped);
}

}  // namespace

void* AllocateLong(size_t bytes)
{
    if (bytes < kHugePage)
        return ::operator new(bytes);
    if (std::byte* at = MapHuge(HugePages(bytes)))
        return at;
    throw std::bad_alloc();
}

void FreeLong(void* at, size_t bytes)
{
    if (bytes < kHugePage)
        ::operator delete(at);
    else
        ::munmap(at, HugePages(bytes));
}

void* CItemArena::Room(size_t bytes)
{
    bytes = (bytes + kArenaAlign - 1) & ~(kArenaAlign - 1);
    if (bytes <= m_left)
        return m_next;
    const size_t grown = std::min(kArenaLastBlock, kArenaFirstBlock << std::min<size_t>(m_blocks.size(), 6));
    size_t size = std::max({grown, bytes, std::min(m_expected, kArenaMostExpected)});
    m_expected = 0;
    Block block{nullptr, size, false};
    if (size >= kHugePage) {
        size = HugePages(size);
        std::byte* mapped = MapHuge(size);
        if (!mapped)
            throw std::bad_alloc();
        block = Block{mapped, size, true};
    } else {
        block.data = static_cast<std::byte*>(::operator new(size));
    }
    try {
        m_blocks.push_back(block);
    } catch (...) {
        if (block.mapped)
            ::munmap(block.data, block.size);
        else
            ::operator delete(block.data);
        throw;
    }
    m_next = block.data;
    m_left = block.size;
    return m_next;
}

void CItemArena::Commit(size_t bytes)
{
    bytes = std::min((bytes + kArenaAlign - 1) & ~(kArenaAlign - 1), m_left);
    m_next += bytes;
    m_left -= bytes;
}

void CItemArena::Release()
{
    for (const Block& block : m_blocks) {
        if (block.mapped)
            ::munmap(block.data, block.size);
        else
            ::operator delete(block.data);
    }
    m_blocks.clear();
    m_next = nullptr;
    m_left = 0;
    m_expected = 0;
}

// ---- Items

bool CDataItem::Match(CDataItem*)
{
    return false;
}

bool CDataItem::SetCounterpart(CDataItem*)
{
    return false;
}

void CDataItem::Dump(std::ostream&) const {}

CSWord::CSWord(std::string_view text, const CTranscriptPoint& start, const CTranscriptPoint& end)
    : CSWord(TextHash(text.substr(0, kWordKeyLength)), start, end)
{
}

CSWord::CSWord(uint32_t key, const CTranscriptPoint& start, const CTranscriptPoint& end)
    : CDataItem(kWord, key), m_endColumn(static_cast<uint8_t>(end.GetColumn())), m_start(start)
{
}

static_assert(sizeof(CSWord) == 32, "a word item fills its base's spare byte");

CSWord::~CSWord()
{
    if (CSWord* partner = GetPartner())
        partner->m_match = nullptr;
}

bool CSWord::Match(CDataItem* other)
{
    if (!other || other->GetKind() != kWord)
        return false;
    CSWord* word = static_cast<CSWord*>(other);
    if (m_match || word->m_match || m_key != word->m_key)
        return false;
    m_match = word;
    word->m_match = this;
    return true;
}

void CSWord::Dump(std::ostream& out) const
{
    out << '<' << m_start.GetPage() << ':' << m_start.GetLine() << "  " << m_start.GetColumn() << '-'
        << unsigned{m_endColumn} << '>';
}

CSLine::CSLine(std::string_view text, uint16_t page, uint8_t line)
    : CDataItem(kLine, 0), m_page(page), m_line(line)
{
    size_t count = 0;
    for (size_t i = 0; i < text.size(); ++i)
        count += !Separates(text[i]) && (i == 0 || Separates(text[i - 1]));
    if (count == 0)
        return;
    m_words = std::allocator<CSWord>().allocate(count);
    m_ownsWords = true;
    m_wordCount = static_cast<uint32_t>(Split(text, m_words));
}

CSLine::CSLine(std::string_view text, uint16_t page, uint8_t line, CItemArena& words)
    : CDataItem(kLine, 0), m_page(page), m_line(line)
{
    // Words are separated, so a text has at most half its length, rounded
    // up, of them: the words go straight into the arena in one pass.
    const size_t most = (text.size() + 1) / 2;
    if (most == 0)
        return;
    CSWord* room = static_cast<CSWord*>(words.Room(most * sizeof(CSWord)));
    const size_t count = Split(text, room);
    if (count == 0)
        return;
    words.Commit(count * sizeof(CSWord));
    m_words = room;
    m_wordCount = static_cast<uint32_t>(count);
}

size_t CSLine::Split(std::string_view text, CSWord* words)
{
    const uint16_t page = m_page;
    const uint8_t line = m_line;
    size_t count = 0;
    // The line's key and each word's key come from the same pass.
    uint32_t lineHash = 0;
    uint32_t linePower = 1;
    uint32_t lineK = 0;
    size_t i = 0;
    while (i < text.size()) {
        if (Separates(text[i])) {
            ++i;
            continue;
        }
        const size_t start = i;
        // Over its first kWordKeyLength characters a word's terms in the
        // line's hash are M^K0 (K0 S0 + S1), K0 the characters before it,
        // S1 the word's own hash and S0 the same sum without the places:
        // one power chain serves both keys.
        // The powers come from a table, so that the characters' terms do
        // not wait on one another's multiplications.
        const uint32_t base = linePower;
        const uint32_t before = lineK;
        uint32_t plain = 0;
        uint32_t wordHash = 0;
        uint32_t wordK = 0;
        for (; i < text.size() && !Separates(text[i]) && wordK < kWordKeyLength; ++i) {
            ++wordK;
            plain += Term(text[i], kWordPowers.plain[wordK], 1);
            wordHash += Term(text[i], kWordPowers.placed[wordK], 1);
        }
        lineHash += base * (before * plain + wordHash);
        lineK += wordK;
        linePower = base * kWordPowers.plain[wordK];
        // The rest of a longer word counts in the line's key only.
        for (; i < text.size() && !Separates(text[i]); ++i) {
            ++lineK;
            linePower *= kHashMultiplier;
            lineHash += Term(text[i], linePower, lineK);
        }
        new (words + count) CSWord(wordHash, CTranscriptPoint(page, line, uint32_t(start) & 0xFF),
                                   CTranscriptPoint(page, line, uint32_t(i - 1) & 0xFF));
        ++count;
    }
    m_key = lineHash;
    return count;
}

CSLine::~CSLine()
{
    if (m_match)
        static_cast<CSLine*>(m_match)->m_match = nullptr;
    for (size_t i = m_wordCount; i > 0; --i)
        m_words[i - 1].~CSWord();
    if (m_ownsWords)
        std::allocator<CSWord>().deallocate(m_words, m_wordCount);
}

bool CSLine::Match(CDataItem* other)
{
    if (!other || other->GetKind() != kLine)
        return false;
    CSLine* line = static_cast<CSLine*>(other);
    if (m_match || line->m_match || m_key != line->m_key)
        return false;
    m_match = line;
    line->m_match = this;
    // Equal lines nearly always hold the same words unpaired: the first
    // free equal word of the other line is then the word in the same place,
    // and one pass pairs them.
    const std::span<CSWord> mine = GetWords();
    const std::span<CSWord> theirs = line->GetWords();
    bool inPlace = mine.size() == theirs.size();
    for (size_t i = 0; inPlace && i < mine.size(); ++i)
        inPlace = mine[i].GetKey() == theirs[i].GetKey() && !mine[i].HasMatch() && !theirs[i].HasMatch();
    if (inPlace) {
        for (size_t i = 0; i < mine.size(); ++i) {
            mine[i].m_match = &theirs[i];
            theirs[i].m_match = &mine[i];
        }
        return true;
    }
    for (CSWord& word : mine) {
        for (CSWord& other : theirs) {
            if (word.Match(&other))
                break;
        }
    }
    return true;
}

void CSLine::Dump(std::ostream& out) const
{
    out << '<' << m_page << ':' << unsigned(m_line) << '>';
}

CSWord* CSLine::FindWordAt(uint32_t column, bool preferNext) const
{
    for (size_t i = 0; i < m_wordCount; ++i) {
        CSWord* word = &m_words[i];
        if (column < word->GetStart().GetColumn())
            return preferNext || i == 0 ? word : &m_words[i - 1];
        if (column <= word->GetEnd().GetColumn())
            return word;
    }
    return m_wordCount == 0 ? nullptr : &m_words[m_wordCount - 1];
}

CSection::CSection(uint32_t number, int type, CSList* list, size_t first, size_t last)
    : CDataItem(kSection, number), m_number(number), m_type(type), m_list(list), m_first(first), m_last(last)
{
}

CSection::~CSection()
{
    if (CSection* partner = GetPartner())
        partner->m_match = nullptr;
    if (m_counterpart)
        m_counterpart->m_counterpart = nullptr;
}

bool CSection::Match(CDataItem* other)
{
    if (!other || other->GetKind() != kSection)
        return false;
    CSection* section = static_cast<CSection*>(other);
    if (m_match || section->m_match)
        return false;
    if (m_counterpart)
        m_counterpart->m_counterpart = nullptr;
    if (section->m_counterpart)
        section->m_counterpart->m_counterpart = nullptr;
    m_match = section;
    section->m_match = this;
    m_counterpart = nullptr;
    section->m_counterpart = nullptr;
    return true;
}

bool CSection::SetCounterpart(CDataItem* other)
{
    if (!other || other->GetKind() != kSection)
        return false;
    CSection* section = static_cast<CSection*>(other);
    if (m_match || section->m_match)
        return false;
    m_counterpart = section;
    section->m_counterpart = this;
    return true;
}

void CSection::DumpSection(std::ostream& out, bool withMatches) const
{
    out << "<SEC " << m_number;
    if (m_type == kMatched && GetPartner())
        out << " - Matched " << GetPartner()->m_number;
    out << ">\n";
    if (m_list && !m_list->Empty()) {
        for (size_t i = m_first; i <= m_last && i < m_list->GetCount(); ++i) {
            const CDataItem* item = m_list->At(i);
            item->Dump(out);
            out << "\n";
            if (withMatches && item->GetMatch()) {
                out << "--> ";
                item->GetMatch()->Dump(out);
                out << "\n";
            }
        }
    }
    out << "</SEC>\n";
}

// ---- Lists and trees

CSList::~CSList()
{
    if (m_owning) {
        for (CDataItem* item : m_items) {
            if (item->m_inArena)
                item->~CDataItem();
            else
                delete item;
        }
    }
}

void CSList::AbandonArenaItems()
{
    std::erase_if(m_items, [](const CDataItem* item) { return item->m_inArena; });
    m_cursor = std::min(m_cursor, m_items.size());
}

void CSList::Append(CDataItem* item)
{
    item->m_index = static_cast<uint32_t>(m_items.size());
    m_items.push_back(item);
}

CDataItem* CSList::SetCursor(size_t index)
{
    m_cursor = index < m_items.size() ? index : m_items.size();
    return m_cursor < m_items.size() ? m_items[m_cursor] : nullptr;
}

CDataItem* CSList::First()
{
    return SetCursor(0);
}

CDataItem* CSList::Last()
{
    return m_items.empty() ? nullptr : SetCursor(m_items.size() - 1);
}

CDataItem* CSList::Next()
{
    return m_cursor < m_items.size() ? SetCursor(m_cursor + 1) : nullptr;
}

CDataItem* CSList::Prev()
{
    if (m_cursor == 0 || m_cursor >= m_items.size()) {
        m_cursor = m_items.size();
        return nullptr;
    }
    return SetCursor(m_cursor - 1);
}

CDataItem* CSList::PeekNext() const
{
    return m_cursor + 1 < m_items.size() ? m_items[m_cursor + 1] : nullptr;
}

CDataItem* CSList::PeekPrev() const
{
    return m_cursor > 0 && m_cursor < m_items.size() ? m_items[m_cursor - 1] : nullptr;
}

CDataItem* CSList::MoveTo(CDataItem* item)
{
    if (!item || item->m_index >= m_items.size() || m_items[item->m_index] != item)
        return SetCursor(m_items.size());
    return SetCursor(item->m_index);
}

CDataItem* CSList::SkipRun()
{
    if (m_cursor >= m_items.size())
        return nullptr;
    const bool matched = m_items[m_cursor]->HasMatch();
    while (m_cursor + 1 < m_items.size() && m_items[m_cursor + 1]->HasMatch() == matched)
        ++m_cursor;
    return m_items[m_cursor];
}

namespace {

// Keys are hashes already; the multiply spreads their low bits.
inline size_t Slot(uint32_t key, size_t mask)
{
    return static_cast<size_t>((uint64_t(key) * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}

}  // namespace

void CBinTree::Grow()
{
    auto old = std::move(m_entries);
    m_entries.assign(old.empty() ? 16 : old.size() * 2, Entry{0, 0, nullptr});
    const size_t mask = m_entries.size() - 1;
    for (const Entry& e : old) {
        if (e.count == 0)
            continue;
        size_t at = Slot(e.key, mask);
        while (m_entries[at].count != 0)
            at = (at + 1) & mask;
        m_entries[at] = e;
    }
}

void CBinTree::Reserve(size_t count)
{
    size_t size = 16;
    while (size < 2 * count)
        size *= 2;
    if (size <= m_entries.size())
        return;
    if (m_used == 0) {
        m_entries.assign(size, Entry{0, 0, nullptr});
        return;
    }
    while (m_entries.size() < size)
        Grow();
}

void CBinTree::Insert(CDataItem* item)
{
    if (2 * (m_used + 1) > m_entries.size())
        Grow();
    const uint32_t key = item->GetKey();
    const size_t mask = m_entries.size() - 1;
    size_t at = Slot(key, mask);
    while (m_entries[at].count != 0) {
        if (m_entries[at].key == key) {
            ++m_entries[at].count;
            return;
        }
        at = (at + 1) & mask;
    }
    m_entries[at] = Entry{key, 1, item};
    ++m_used;
}

const CBinTree::Entry* CBinTree::Lookup(uint32_t key) const
{
    if (m_entries.empty())
        return nullptr;
    const size_t mask = m_entries.size() - 1;
    for (size_t at = Slot(key, mask); m_entries[at].count != 0; at = (at + 1) & mask) {
        if (m_entries[at].key == key)
            return &m_entries[at];
    }
    return nullptr;
}

uint32_t CBinTree::Count(uint32_t key) const
{
    const Entry* e = Lookup(key);
    return e ? e->count : 0;
}

CDataItem* CBinTree::Find(uint32_t key) const
{
    const Entry* e = Lookup(key);
    return e ? e->first : nullptr;
}

// ---- Progress

void CProgressMover::Start(const std::string& text, int32_t position, int32_t total)
{
    if (!m_shown) {
        m_total = total;
        m_window = CreateProgressWindow(nullptr, text, false);
        m_shown = true;
    }
    SetPos(position);
}

void CProgressMover::SetPos(int32_t position)
{
    m_position = position;
    ShowProgressWindowStep(m_window.get(), m_position, m_total);
}

void CProgressMover::Step()
{
    if (m_position >= m_total)
        m_position = 1;
    SetPos(m_position + 1);
}

void CProgressMover::End()
{
    if (m_shown)
        DestroyProgressWindow(m_window);
    m_shown = false;
}

// ---- Alignment

CSync::CSync() = default;

CSync::~CSync()
{
    ReleaseLists();
}

void CSync::ReleaseLists()
{
    // Sections and words point into the lines: they go first.
    m_dirtySections.reset();
    m_cleanSections.reset();
    m_dirtyWords.reset();
    m_cleanWords.reset();
    // Running a destructor apiece over a million words only to unhook
    // partners that go too took a tenth of a comparison.
    for (CSList* lines : {m_dirtyLines.get(), m_cleanLines.get()})
        if (lines)
            lines->AbandonArenaItems();
    m_dirtyLines.reset();
    m_cleanLines.reset();
    for (CItemArena* arena : {&m_arena, &m_lineArena, &m_cleanArena, &m_cleanLineArena})
        arena->Release();
}

bool CSync::Load()
{
    ReleaseLists();
    m_dirtyLines = std::make_unique<CSList>(true);
    m_cleanLines = std::make_unique<CSList>(true);
    return true;
}

CSLine* CSync::NewLine(std::string_view text, uint16_t page, uint8_t line, CItemArena& lines, CItemArena& words)
{
    CSLine* made = new (lines.Allocate(sizeof(CSLine))) CSLine(text, page, line, words);
    made->m_inArena = true;
    return made;
}

bool CSync::MatchRun(CSList& list1, size_t a, CSList& list2, size_t b, size_t* forwardEnd)
{
    if (!list1.At(a)->Match(list2.At(b)))
        return false;
    size_t i = a + 1;
    size_t j = b + 1;
    while (i < list1.GetCount() && j < list2.GetCount() && list1.At(i)->Match(list2.At(j))) {
        ++i;
        ++j;
    }
    if (forwardEnd)
        *forwardEnd = i;
    i = a;
    j = b;
    while (i > 0 && j > 0 && list1.At(i - 1)->Match(list2.At(j - 1))) {
        --i;
        --j;
    }
    return true;
}

namespace {

constexpr size_t kFirstTableKeys = 4096;
// Items on both sides from which the two sides' walks run on two threads:
// below it a thread costs more than it saves.
constexpr size_t kTwoThreadItems = 1u << 16;

// Who runs the second of RunBoth's tasks, shared with its helper thread,
// which may outlive the call.
struct Handoff {
    enum { kFree, kHelper, kCaller, kDone };
    std::atomic<int> state{kFree};
    std::exception_ptr failure;
};

// Runs first here and second at the same time on a thread of its own when
// apart (an exception of either comes back here), else one after the
// other. The two must share nothing they change. On a busy machine a new
// thread may wait for a processor longer than the work takes: whichever
// comes to second first runs it, this thread when the helper has not
// started by the time first is done, and the helper then ends at once,
// unwaited for (it touches nothing of the call's).
template <typename First, typename Second>
void RunBoth(bool apart, First&& first, Second&& second)
{
    if (!apart) {
        first();
        second();
        return;
    }
    auto handoff = std::make_shared<Handoff>();
    auto take = [&handoff](int by) {
        int expected = Handoff::kFree;
        return handoff->state.compare_exchange_strong(expected, by, std::memory_order_acq_rel);
    };
    try {
        std::thread([handoff, &second] {
            int expected = Handoff::kFree;
            if (!handoff->state.compare_exchange_strong(expected, Handoff::kHelper, std::memory_order_acq_rel))
                return;
            try {
                second();
            } catch (...) {
                handoff->failure = std::current_exception();
            }
            handoff->state.store(Handoff::kDone, std::memory_order_release);
            handoff->state.notify_one();
        }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: one after the other.
    }
    // Once the helper has taken second, this call waits until it is done.
    auto awaitHelper = [&handoff] {
        for (int s = handoff->state.load(std::memory_order_acquire); s != Handoff::kDone;
             s = handoff->state.load(std::memory_order_acquire))
            handoff->state.wait(s, std::memory_order_acquire);
    };
    try {
        first();
    } catch (...) {
        if (!take(Handoff::kCaller))
            awaitHelper();
        throw;
    }
    if (take(Handoff::kCaller)) {
        second();
        return;
    }
    awaitHelper();
    if (handoff->failure)
        std::rethrow_exception(handoff->failure);
}

}  // namespace

bool CSync::MatchSections(CSection& a, CSection& b, const CSList* sections1, const CSList* sections2)
{
    CSList* list1 = a.GetList();
    CSList* list2 = b.GetList();
    if (!list1 || !list2 || list1->Empty() || list2->Empty())
        return false;
    bool paired = MatchRun(*list1, a.GetFirst(), *list2, b.GetFirst()) ||
                  MatchRun(*list1, a.GetLast(), *list2, b.GetLast());

    // The tables start small and grow: a long section often holds few
    // distinct keys (the words of a transcript), and a table sized for
    // every item would cost more to clear than to fill.
    // The first side's unpaired items are kept as they are found, so that
    // the search below walks them alone, not the whole section again.
    m_anchored = false;
    CBinTree ta;
    CBinTree tb;
    ItemVector& unpaired = m_unpaired;
    unpaired.clear();
    auto count = [&](CSList& list, const CSection& section, CBinTree& tree, CSync::ItemVector* found,
                     const CSList* sections) {
        const size_t items = section.GetLast() - section.GetFirst() + 1;
        // A transcript's lines are nearly all distinct, so their table ends
        // at the size of the section anyway: taken at once, not grown to
        // through a rehash at each doubling.
        const bool lines = list.At(section.GetFirst())->GetKind() == CDataItem::kLine;
        tree.Reserve(lines ? items : std::min<size_t>(items, kFirstTableKeys));
        // Room for every item, as it may all be unpaired (room never used
        // costs no memory), so that the list is not grown and copied.
        if (found)
            found->reserve(items);
        auto walk = [&](size_t first, size_t last) {
            for (size_t i = first; i <= last; ++i) {
                CDataItem* item = list.At(i);
                if (!item->HasMatch()) {
                    tree.Insert(item);
                    if (found)
                        found->push_back(item);
                }
            }
        };
        if (!sections) {
            walk(section.GetFirst(), section.GetLast());
            return;
        }
        for (size_t k = 0; k < sections->GetCount(); ++k) {
            const auto* s = static_cast<const CSection*>(sections->At(k));
            const size_t first = std::max(s->GetFirst(), section.GetFirst());
            const size_t last = std::min(s->GetLast(), section.GetLast());
            if (s->GetType() != kMatched && first <= last)
                walk(first, last);
        }
    };
    RunBoth((a.GetLast() - a.GetFirst()) + (b.GetLast() - b.GetFirst()) >= kTwoThreadItems,
            [&] { count(*list1, a, ta, &unpaired, sections1); }, [&] { count(*list2, b, tb, nullptr, sections2); });
    // Items that occur once on each side anchor a run. Each item knows its
    // place, so the run starts at once, without a search of the list. A run
    // pairs first-side items behind the search or up to where it goes on,
    // so the items found unpaired above are still unpaired when reached.
    size_t next = 0;
    for (CDataItem* x : unpaired) {
        const size_t i = x->GetIndex();
        if (i < next)
            continue;
        if (ta.Count(x->GetKey()) == 1 && tb.Count(x->GetKey()) == 1) {
            CDataItem* y = tb.Find(x->GetKey());
            size_t end = i + 1;
            if (MatchRun(*list1, i, *list2, list2->MoveTo(y) ? y->GetIndex() : 0, &end)) {
                paired = true;
                m_anchored = true;
                next = end;
            }
        }
    }
    return paired;
}

std::unique_ptr<CSList> CSync::BuildSections(CSList& list, bool isDirty, const CSList* before)
{
    auto sections = std::make_unique<CSList>(true);
    const size_t count = list.GetCount();
    // The last round's sections serve only when they cover this list.
    if (before && (before->Empty() || static_cast<const CSection*>(before->At(0))->GetList() != &list ||
                   static_cast<const CSection*>(before->At(before->GetCount() - 1))->GetLast() + 1 != count))
        before = nullptr;
    auto add = [&](bool matched, size_t first, size_t last) {
        const int type = matched ? kMatched : isDirty ? kDirtyUnmatched : kCleanUnmatched;
        sections->Append(new CSection(static_cast<uint32_t>(sections->GetCount()), type, &list, first, last));
    };
    size_t runFirst = 0;
    bool runMatched = false;
    size_t k = 0;
    for (size_t i = 0; i < count;) {
        // Pairing is only ever added, so a section paired last round is
        // paired still: taken whole, its items unread.
        size_t last = i;
        bool matched;
        if (before) {
            while (static_cast<const CSection*>(before->At(k))->GetLast() < i)
                ++k;
        }
        if (before && static_cast<const CSection*>(before->At(k))->GetType() == kMatched) {
            matched = true;
            last = static_cast<const CSection*>(before->At(k))->GetLast();
        } else {
            matched = list.At(i)->HasMatch();
        }
        if (i == 0)
            runMatched = matched;
        else if (matched != runMatched) {
            add(runMatched, runFirst, i - 1);
            runFirst = i;
            runMatched = matched;
        }
        i = last + 1;
    }
    if (count > 0)
        add(runMatched, runFirst, count - 1);
    return sections;
}

bool CSync::MatchSectionPairs()
{
    CSList& dirty = *m_dirtySections;
    CSList& clean = *m_cleanSections;
    auto section = [](CSList& list, size_t i) { return static_cast<CSection*>(list.At(i)); };

    // Matched sections pair with the clean section that starts with the
    // partner of their first item: found through a table, not a search.
    std::unordered_map<const CDataItem*, CSection*> cleanByFirst;
    for (size_t i = 0; i < clean.GetCount(); ++i) {
        CSection* s = section(clean, i);
        if (s->GetType() == kMatched)
            cleanByFirst.emplace(s->GetList()->At(s->GetFirst()), s);
    }
    for (size_t i = 0; i < dirty.GetCount(); ++i) {
        CSection* s = section(dirty, i);
        if (s->GetType() != kMatched)
            continue;
        const CDataItem* partner = s->GetList()->At(s->GetFirst())->GetMatch();
        const auto found = cleanByFirst.find(partner);
        if (found != cleanByFirst.end())
            s->Match(found->second);
    }

    bool paired = false;
    const size_t cleanCount = clean.GetCount();
    for (size_t i = 0; i < dirty.GetCount(); ++i) {
        CSection* s = section(dirty, i);
        if (s->GetType() == kMatched)
            continue;
        CSection* p = i > 0 ? section(dirty, i - 1) : nullptr;
        CSection* n = i + 1 < dirty.GetCount() ? section(dirty, i + 1) : nullptr;
        if ((p && p->GetType() != kMatched) || (n && n->GetType() != kMatched))
            continue;
        CSection* t = nullptr;
        if (p) {
            CSection* pp = p->GetPartner();
            if (!pp || pp->GetIndex() + 1 >= cleanCount)
                continue;
            t = section(clean, pp->GetIndex() + 1);
            if (t->GetPartner())
                continue;
            const bool hasAfter = t->GetIndex() + 1 < cleanCount;
            if (n ? (!hasAfter || n->GetPartner() != section(clean, t->GetIndex() + 1)) : !hasAfter)
                continue;
        } else if (n) {
            CSection* np = n->GetPartner();
            if (!np || np->GetIndex() == 0)
                continue;
            t = section(clean, np->GetIndex() - 1);
            if (t->GetPartner() || t->GetIndex() == 0)
                continue;
        } else {
            if (cleanCount == 0)
                continue;
            t = section(clean, 0);
            // Nothing is paired on either side, so these two sections are
            // the whole lists that this round's first pass found nothing
            // in: the same search would find nothing again.
            if (dirty.GetCount() == 1 && cleanCount == 1) {
                s->SetCounterpart(t);
                continue;
            }
        }
        s->SetCounterpart(t);
        if (MatchSections(*s, *t))
            paired = true;
    }
    return paired;
}

bool CSync::Align(CSList* list1, CSList* list2)
{
    if (!list1 || !list2)
        return false;
    Tick();
    for (bool first = true;; first = false) {
        bool progress = false;
        // Whether this round paired only through the runs from the lists'
        // first and last items, which come before its walk of the unpaired.
        bool settled = false;
        if (!list1->Empty() && !list2->Empty()) {
            CSection whole1(0, kDirtyUnmatched, list1, 0, list1->GetCount() - 1);
            CSection whole2(0, kCleanUnmatched, list2, 0, list2->GetCount() - 1);
            // After the first round the last round's sections of these
            // lists tell where the unpaired items are: pairing has only
            // been added since.
            progress = first ? MatchSections(whole1, whole2)
                             : MatchSections(whole1, whole2, m_dirtySections.get(), m_cleanSections.get());
            settled = !m_anchored;
        }
        Tick();
        Tick();
        // Rebuilt from the last round's sections, whose paired runs stay.
        const std::unique_ptr<CSList> dirtyBefore = std::move(m_dirtySections);
        const std::unique_ptr<CSList> cleanBefore = std::move(m_cleanSections);
        RunBoth(list1->GetCount() + list2->GetCount() >= kTwoThreadItems,
                [&] { m_dirtySections = BuildSections(*list1, true, first ? nullptr : dirtyBefore.get()); },
                [&] { m_cleanSections = BuildSections(*list2, false, first ? nullptr : cleanBefore.get()); });
        Tick();
        Tick();
        if (MatchSectionPairs()) {
            progress = true;
            settled = false;
        }
        Tick();
        if (!progress)
            return true;
        // Then the next round would walk the very items this one walked and
        // find them as this one did, pairing nothing, unless the run from the
        // last items (not tried when the first items paired) pairs now.
        if (settled) {
            const CDataItem* last1 = list1->At(list1->GetCount() - 1);
            const CDataItem* last2 = list2->At(list2->GetCount() - 1);
            if (last1->HasMatch() || last2->HasMatch() || last1->GetKey() != last2->GetKey())
                return true;
        }
    }
}

void CSync::BuildWordLists()
{
    m_dirtyWords = std::make_unique<CSList>(false);
    m_cleanWords = std::make_unique<CSList>(false);
    for (auto [lines, words] : {std::pair{m_dirtyLines.get(), m_dirtyWords.get()},
                                std::pair{m_cleanLines.get(), m_cleanWords.get()}}) {
        size_t count = 0;
        for (size_t i = 0; i < lines->GetCount(); ++i)
            count += static_cast<CSLine*>(lines->At(i))->GetWords().size();
        words->Reserve(count);
        for (size_t i = 0; i < lines->GetCount(); ++i) {
            for (CSWord& word : static_cast<CSLine*>(lines->At(i))->GetWords())
                words->Append(&word);
        }
    }
}

bool CSync::Compare()
{
    if (!m_dirtyLines || !m_cleanLines)
        return false;
    Tick();
    const bool lines = Align(m_dirtyLines.get(), m_cleanLines.get());
    Tick();
    m_dirtySections.reset();
    m_cleanSections.reset();
    if (!m_dirtyWords || !m_cleanWords)
        BuildWordLists();
    Tick();
    const bool words = Align(m_dirtyWords.get(), m_cleanWords.get());
    return lines && words;
}

// ---- The transcript comparer

CSyncTran::~CSyncTran()
{
    CloseFiles();
}

bool CSyncTran::CompareFiles(const std::string& dirtyPath, const std::string& cleanPath)
{
    if (m_compared)
        return false;
    if (!OpenFiles(dirtyPath, cleanPath))
        return false;
    return Run();
}

bool CSyncTran::OpenFiles(const std::string& dirtyPath, const std::string& cleanPath)
{
    CloseFiles();
    m_open = true;
    CTXSessionMgr* sessions = GetSessionManager();
    // The copies are read once here and removed: not flushed to the disk.
    // Both at once: each is a file's worth of reads and writes.
    RunBoth(
        true, [&] { m_dirtyCopy = std::make_unique<CTempFile>(dirtyPath, true, CTempFile::Copy::Scratch); },
        [&] { m_cleanCopy = std::make_unique<CTempFile>(cleanPath, true, CTempFile::Copy::Scratch); });
    if (sessions && !m_dirtyCopy->IsFailed() && !m_cleanCopy->IsFailed()) {
        m_dirtyFile = sessions->OpenSession(m_dirtyCopy->GetFileName(), std::string());
        m_cleanFile = sessions->OpenSession(m_cleanCopy->GetFileName(), std::string());
    }
    m_filesFromSessions = true;
    if (!m_dirtyFile || !m_cleanFile) {
        CloseFiles();
        return false;
    }
    return true;
}

void CSyncTran::CloseFiles()
{
    if (m_open && m_filesFromSessions) {
        if (CTXSessionMgr* sessions = GetSessionManager()) {
            if (m_dirtyFile)
                (void)sessions->CloseSession(m_dirtyFile);  // closing a session cannot fail
            if (m_cleanFile)
                (void)sessions->CloseSession(m_cleanFile);  // closing a session cannot fail
        }
    }
    m_dirtyFile = nullptr;
    m_cleanFile = nullptr;
    m_dirtyCopy.reset();
    m_cleanCopy.reset();
    m_open = false;
    m_filesFromSessions = false;
}

bool CSyncTran::CompareTranscripts(CTXFile& dirty, CTXFile& clean)
{
    if (m_compared)
        return false;
    CloseFiles();
    m_dirtyFile = &dirty;
    m_cleanFile = &clean;
    return Run();
}

bool CSyncTran::Run()
{
    if (Load() && Compare()) {
        m_compared = true;
        return true;
    }
    return false;
}

namespace {

// The line texts of a run of pages, copied out of the file's record buffer.
struct PageBatch {
    std::string text;
    std::vector<uint32_t> lengths;     // each line's, in order
    std::vector<uint32_t> lineCounts;  // each page's, in order
};

// Reads a file's pages' line texts ahead on a thread of its own, which
// alone uses the file until this goes, and hands them over in batches.
class CPageReader {
public:
    explicit CPageReader(CTXFile& file) : m_file(file), m_thread([this] { Run(); }) {}
    CPageReader(const CPageReader&) = delete;
    CPageReader& operator=(const CPageReader&) = delete;
    ~CPageReader()
    {
        {
            const std::lock_guard<std::mutex> guard(m_lock);
            m_stop = true;
        }
        m_changed.notify_all();
        // m_thread, the last member, joins first.
    }

    // The next batch; false after the last. Throws what the reader threw.
    bool Next(PageBatch& batch)
    {
        std::unique_lock<std::mutex> wait(m_lock);
        m_changed.wait(wait, [this] { return !m_ready.empty() || m_done; });
        if (m_ready.empty()) {
            if (m_failure)
                std::rethrow_exception(m_failure);
            return false;
        }
        batch = std::move(m_ready.front());
        m_ready.pop_front();
        m_changed.notify_all();
        return true;
    }

private:
    static constexpr size_t kBatchPages = 32;
    // Batches read ahead at most, so that a slow taker does not hold a
    // whole transcript's text.
    static constexpr size_t kMostReady = 16;

    void Run()
    {
        try {
            std::vector<std::string_view> texts;
            PageBatch batch;
            const uint32_t count = m_file.GetPageCount();
            for (uint32_t p = 0; p < count; ++p) {
                uint32_t lines = 0;
                if (m_file.ReadLineTextsOnce(p, texts)) {
                    for (std::string_view text : texts) {
                        batch.text.append(text);
                        batch.lengths.push_back(static_cast<uint32_t>(text.size()));
                        ++lines;
                    }
                }
                batch.lineCounts.push_back(lines);
                if (batch.lineCounts.size() == kBatchPages || p + 1 == count) {
                    std::unique_lock<std::mutex> wait(m_lock);
                    m_changed.wait(wait, [this] { return m_stop || m_ready.size() < kMostReady; });
                    if (m_stop)
                        break;
                    const size_t text = batch.text.size();
                    const size_t lengths = batch.lengths.size();
                    m_ready.push_back(std::move(batch));
                    // Sized like the last, so that it is not grown (and
                    // copied) a dozen times over.
                    batch = PageBatch{};
                    batch.text.reserve(text + text / 4);
                    batch.lengths.reserve(lengths + lengths / 4);
                    batch.lineCounts.reserve(kBatchPages);
                    m_changed.notify_all();
                }
            }
        } catch (...) {
            const std::lock_guard<std::mutex> guard(m_lock);
            m_failure = std::current_exception();
        }
        const std::lock_guard<std::mutex> guard(m_lock);
        m_done = true;
        m_changed.notify_all();
    }

    CTXFile& m_file;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<PageBatch> m_ready;
    bool m_stop = false;
    bool m_done = false;
    std::exception_ptr m_failure;
    std::jthread m_thread;
};

}  // namespace

void CSyncTran::ReadLines(CTXFile& file, CSList& lines, CSList& words, CItemArena& lineArena,
                          CItemArena& wordArena, CProgressMover* progress, std::atomic<uint32_t>* pages) const
{
    const uint32_t count = file.GetPageCount();
    uint8_t number = 1;
    auto add = [&](uint32_t p, std::string_view text) {
        CSLine* made = NewLine(text, static_cast<uint16_t>(p), number++, lineArena, wordArena);
        lines.Append(made);
        for (CSWord& word : made->GetWords())
            words.Append(&word);
    };
    // The comparer's own copy is read whole and only its texts: its lumps
    // come in one read (held until the copy is closed, if this throws),
    // and no page is built, cached for a later reader or classified. The
    // pages are decoded on a thread of their own while this one splits
    // the lines they gave into words.
    std::unique_ptr<CPageReader> reader;
    if (m_filesFromSessions) {
        file.HoldLumps();
        reader = std::make_unique<CPageReader>(file);
    }
    PageBatch batch;
    size_t batchPage = 0;
    size_t textAt = 0;
    size_t lineAt = 0;
    for (uint32_t p = 0; p < count; ++p) {
        number = 1;
        if (reader) {
            if (batchPage == batch.lineCounts.size()) {
                if (!reader->Next(batch))
                    break;
                batchPage = textAt = lineAt = 0;
            }
            const std::string_view text = batch.text;
            for (uint32_t k = batch.lineCounts[batchPage++]; k > 0; --k) {
                const uint32_t length = batch.lengths[lineAt++];
                add(p, text.substr(textAt, length));
                textAt += length;
            }
        } else if (CTranscriptPage* page = file.GetPage(p)) {
            for (CNumberedLine* line = page->GetFirstLine(); line; line = line->GetNext())
                add(p, line->GetTextView());
            file.ReleasePage(page);
        }
        if (p == 0) {
            // Sized after the first page for all of them with room to spare
            // (bounded): growing a list of a million words copies it
            // several times over into memory the system must clear first.
            // Room never used costs no memory.
            auto reserve = [count](CSList& list) {
                list.Reserve(std::min<size_t>(list.GetCount() * count / 4 * 5 + 1024, size_t{1} << 24));
            };
            reserve(lines);
            reserve(words);
            // The arenas likewise: one block for the rest, not a dozen
            // grown ones of small pages.
            lineArena.Expect(lines.GetCount() * (count - 1) * LineBytes() / 4 * 5);
            wordArena.Expect(words.GetCount() * (count - 1) * WordBytes() / 4 * 5);
        }
        if (progress)
            progress->SetPos(static_cast<int32_t>(p));
        if (pages)
            pages->store(p + 1, std::memory_order_relaxed);
    }
    if (reader) {
        reader.reset();
        file.ReleaseLumps();
    }
}

void CSyncTran::ReadTranscript(CTXFile& file, CSList& lines, CSList& words, const std::string& text)
{
    m_progress.Start(text, 0, static_cast<int32_t>(file.GetPageCount()));
    ReadLines(file, lines, words, m_lineArena, m_arena, &m_progress, nullptr);
    m_progress.End();
}

void CSyncTran::ReadBothTranscripts()
{
    std::atomic<uint32_t> cleanPages{0};
    std::mutex lock;
    std::condition_variable finished;
    bool done = false;
    std::exception_ptr failure;
    // Joined before anything it uses goes, also when this thread throws.
    std::jthread reader([&] {
        try {
            ReadLines(*m_cleanFile, *m_cleanLines, *m_cleanWords, m_cleanLineArena, m_cleanArena, nullptr,
                      &cleanPages);
        } catch (...) {
            failure = std::current_exception();
        }
        const std::lock_guard<std::mutex> guard(lock);
        done = true;
        finished.notify_one();
    });
    ReadTranscript(*m_dirtyFile, *m_dirtyLines, *m_dirtyWords, "Reading Dirty Transcript ...");
    // The clean copy's progress while it is still being read.
    m_progress.Start("Reading Clean Transcript ...", 0, static_cast<int32_t>(m_cleanFile->GetPageCount()));
    for (std::unique_lock<std::mutex> wait(lock); !done;) {
        m_progress.SetPos(static_cast<int32_t>(cleanPages.load(std::memory_order_relaxed)));
        finished.wait_for(wait, std::chrono::milliseconds(50), [&] { return done; });
    }
    m_progress.End();
    reader.join();
    if (failure)
        std::rethrow_exception(failure);
}

bool CSyncTran::Load()
{
    CSync::Load();
    m_dirtyLineIndex.clear();
    if (!m_dirtyFile || !m_cleanFile)
        return false;
    // The word lists are the lines' words in order, whatever pairs: they
    // are filled as the lines are read.
    m_dirtyWords = std::make_unique<CSList>(false);
    m_cleanWords = std::make_unique<CSList>(false);
    if (m_filesFromSessions && m_dirtyFile != m_cleanFile) {
        // The comparer's own two copies: a file object apiece.
        ReadBothTranscripts();
    } else {
        ReadTranscript(*m_dirtyFile, *m_dirtyLines, *m_dirtyWords, "Reading Dirty Transcript ...");
        ReadTranscript(*m_cleanFile, *m_cleanLines, *m_cleanWords, "Reading Clean Transcript ...");
    }
    m_dirtyLineIndex.reserve(m_dirtyLines->GetCount());
    for (size_t i = 0; i < m_dirtyLines->GetCount(); ++i) {
        const CSLine* line = static_cast<const CSLine*>(m_dirtyLines->At(i));
        m_dirtyLineIndex.emplace_back(LineKey(line->GetPage(), line->GetLine()), line);
    }
    // Read in page order already; sorted for the numbers that wrap (the
    // check spares the sort's buffer, fresh memory, when none do).
    auto byKey = [](const auto& a, const auto& b) { return a.first < b.first; };
    if (!std::is_sorted(m_dirtyLineIndex.begin(), m_dirtyLineIndex.end(), byKey))
        std::stable_sort(m_dirtyLineIndex.begin(), m_dirtyLineIndex.end(), byKey);
    return true;
}

bool CSyncTran::Compare()
{
    m_progress.Start("Comparing Transcripts ...", 0, 50);
    const bool result = CSync::Compare();
    m_progress.End();
    return result;
}

int CSyncTran::GetMatchPercentage() const
{
    if (!m_dirtyWords || m_dirtyWords->Empty())
        return 0;
    uint64_t paired = 0;
    for (size_t i = 0; i < m_dirtyWords->GetCount(); ++i)
        paired += m_dirtyWords->At(i)->HasMatch() ? 1 : 0;
    return static_cast<int>(paired * 100 / m_dirtyWords->GetCount());
}

const CSLine* CSyncTran::FindDirtyLine(uint32_t page, uint32_t line) const
{
    const uint32_t key = LineKey(page, line);
    const auto it = std::lower_bound(m_dirtyLineIndex.begin(), m_dirtyLineIndex.end(), key,
                                     [](const auto& entry, uint32_t k) { return entry.first < k; });
    return it == m_dirtyLineIndex.end() || it->first != key ? nullptr : it->second;
}

const CSWord* CSyncTran::NearestClean(const CSWord& dirty, bool forward) const
{
    const CSList& dirtyWords = *m_dirtyWords;
    const CSList& cleanWords = *m_cleanWords;
    size_t i = dirty.GetIndex();
    size_t steps = 0;
    const CTranscriptPoint at = dirty.GetStart();
    // The nearest paired dirty word in the direction, on the word's own
    // line: an anchor further away says nothing of where the word went,
    // and a link placed by it would land on text it never marked...
    for (;;) {
        const CTranscriptPoint p = static_cast<const CSWord*>(dirtyWords.At(i))->GetStart();
        if (p.GetPage() != at.GetPage() || p.GetLine() != at.GetLine())
            return nullptr;
        if (dirtyWords.At(i)->HasMatch())
            break;
        if (forward ? i + 1 >= dirtyWords.GetCount() : i == 0)
            return nullptr;
        i = forward ? i + 1 : i - 1;
        ++steps;
    }
    // ...then as many steps back over unpaired clean words from its partner.
    size_t k = dirtyWords.At(i)->GetMatch()->GetIndex();
    for (size_t s = 0; s < steps; ++s) {
        if (forward) {
            if (k == 0 || cleanWords.At(k - 1)->HasMatch())
                break;
            --k;
        } else {
            if (k + 1 >= cleanWords.GetCount() || cleanWords.At(k + 1)->HasMatch())
                break;
            ++k;
        }
    }
    return static_cast<const CSWord*>(cleanWords.At(k));
}

bool CSyncTran::MapPoints(CTranscriptPoint& start, CTranscriptPoint& end) const
{
    if (!m_compared || !m_dirtyWords || !m_cleanWords)
        return false;
    const CSLine* startLine = FindDirtyLine(start.GetPage(), start.GetLine());
    const CSLine* endLine = FindDirtyLine(end.GetPage(), end.GetLine());
    if (!startLine || !endLine || startLine->GetWords().empty() || endLine->GetWords().empty())
        return false;
    const CSWord* startWord = startLine->FindWordAt(start.GetColumn(), true);
    // The end is exclusive: the word before it (column 0 gives 255, after
    // every word).
    const CSWord* endWord = endLine->FindWordAt((end.GetColumn() + 255u) & 0xFFu, false);
    if (!startWord)
        startWord = endWord;
    if (!endWord)
        endWord = startWord;
    if (!startWord)
        return false;

    const CSWord* cleanStart = startWord->GetPartner();
    if (!cleanStart)
        cleanStart = NearestClean(*startWord, false);
    if (!cleanStart)
        cleanStart = NearestClean(*startWord, true);
    const CSWord* cleanEnd = endWord->GetPartner();
    if (!cleanEnd)
        cleanEnd = NearestClean(*endWord, true);
    if (!cleanEnd)
        cleanEnd = NearestClean(*endWord, false);
    if (!cleanStart || !cleanEnd)
        return false;

    auto after = [](const CTranscriptPoint& p) {
        return CTranscriptPoint(p.GetPage(), p.GetLine(), p.GetColumn() + 1);
    };
    // A point whose word has a partner keeps its place beside that word
    // (inside it, or in the blanks around it up to the clean line's next
    // words), so that text that did not change maps to itself; a word found
    // by the nearest search gives its own bounds.
    const int32_t startColumn = static_cast<int32_t>(start.GetColumn());
    const int32_t endColumn = static_cast<int32_t>(end.GetColumn());
    CTranscriptPoint newStart = cleanStart->GetStart();
    if (cleanStart == startWord->GetPartner()) {
        const int32_t offset = startColumn - static_cast<int32_t>(startWord->GetStart().GetColumn());
        newStart = Beside(*cleanStart, static_cast<int32_t>(cleanStart->GetStart().GetColumn()) + offset);
    }
    CTranscriptPoint newEnd = after(cleanEnd->GetEnd());
    if (cleanEnd == endWord->GetPartner()) {
        // Column 0 ends the range before the line's first character.
        const int32_t column = endColumn == 0 ? 0
                                              : static_cast<int32_t>(newEnd.GetColumn()) + endColumn -
                                                    static_cast<int32_t>(endWord->GetEnd().GetColumn()) - 1;
        newEnd = endColumn == 0 ? CTranscriptPoint(newEnd.GetPage(), newEnd.GetLine(), 0) : Beside(*cleanEnd, column);
    }
    if (newStart > newEnd) {
        newStart = cleanEnd->GetStart();
        newEnd = after(cleanStart->GetEnd());
    }
    start = newStart;
    end = newEnd;
    return true;
}

CTranscriptPoint CSyncTran::Beside(const CSWord& clean, int32_t column) const
{
    const CSList& words = *m_cleanWords;
    const CTranscriptPoint at = clean.GetStart();
    auto sameLine = [&at](const CDataItem* item) {
        const CTranscriptPoint p = static_cast<const CSWord*>(item)->GetStart();
        return p.GetPage() == at.GetPage() && p.GetLine() == at.GetLine();
    };
    const size_t index = clean.GetIndex();
    int32_t low = 0;
    int32_t high = 0xFF;
    if (index > 0 && sameLine(words.At(index - 1)))
        low = static_cast<int32_t>(static_cast<const CSWord*>(words.At(index - 1))->GetEnd().GetColumn()) + 1;
    if (index + 1 < words.GetCount() && sameLine(words.At(index + 1)))
        high = static_cast<int32_t>(static_cast<const CSWord*>(words.At(index + 1))->GetStart().GetColumn());
    return CTranscriptPoint(at.GetPage(), at.GetLine(), static_cast<uint32_t>(std::clamp(column, low, high)));
}

bool CSyncTran::MapRange(CTranscriptRange& range) const
{
    CTranscriptPoint start = range.GetStart();
    CTranscriptPoint end = range.GetEnd();
    if (!MapPoints(start, end))
        return false;
    range = CTranscriptRange(start, end);
    return true;
}

bool CSyncTran::MapLink(ITXLinkPoints& link) const
{
    CTranscriptPoint start = link.GetStartPoint();
    CTranscriptPoint end = link.GetEndPoint();
    if (!MapPoints(start, end))
        return false;
    link.SetStartPoint(start);
    link.SetEndPoint(end);
    return true;
}

}  // namespace cu
