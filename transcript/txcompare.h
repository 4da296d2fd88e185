// Transcript comparison: aligns an earlier version of a transcript (the
// dirty transcript) with its replacement (the clean transcript) so that
// notes, links and marked ranges made on the old text can move to the same
// words in the new one.
//
// Lines, then words, are paired by a unique-anchor alignment: items whose
// key (a hash of their text without separators) occurs exactly once on each
// side are paired, the pairing is extended to equal neighbours, and the
// unpaired runs left between paired ones are aligned again, section by
// section, until a round pairs nothing new. Equality is decided on the
// 32-bit hashes alone.
//
// Cost: every list is an array and every item knows its place in it, and
// key counts are hash tables, so a round is linear in the number of lines
// or words; rounds continue only while something new is paired.
//
// Threads: one comparer, one thread (the user-interface thread, for the
// progress window). Inside, the comparer runs threads of its own and waits
// for each that took work before it returns (a helper that finds its work
// already done by the caller ends by itself, touching nothing of the
// call's): from the files, the clean copy is read on a second thread while
// this one reads the dirty copy (each with its own file object, lists and
// arenas, and each copy's pages decoded on a further thread that alone
// uses the file meanwhile); and the two sides' walks of long lists run side
// by side. Nothing throws but std::bad_alloc; failures answer false.
#pragma once

#include "transcript/bundleservices.h"
#include "transcript/txpoint.h"
#include "util/xtemp.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class CTXFile;

namespace cu {

// The key of a text: over its non-separator characters c(k), k = 1, 2, ...,
// the sum of c(k) (a signed byte) x 6293815^k x k in wrapping 32-bit
// arithmetic. Separators: blank . , tab line-feed ! ; : ?
uint32_t TextHash(std::string_view text);
bool IsSeparator(char c);

// Storage for many small items that go together: blocks from which items
// are carved in order and released all at once, so that a transcript's
// lines and words cost no allocation apiece. Blocks grow from 64 KiB to
// 4 MiB; the large ones are mapped on their own and backed by huge pages
// where offered, as a fresh block of small pages costs a fault per page.
// Throws std::bad_alloc.
class CItemArena {
public:
    CItemArena() = default;
    CItemArena(const CItemArena&) = delete;
    CItemArena& operator=(const CItemArena&) = delete;
    ~CItemArena() { Release(); }

    // At least bytes of storage at the current place, aligned for any item,
    // without taking it; Commit then takes what was used of it.
    void* Room(size_t bytes);
    void Commit(size_t bytes);
    void* Allocate(size_t bytes)
    {
        void* at = Room(bytes);
        Commit(bytes);
        return at;
    }
    // About bytes more will be carved: the next block is made that large
    // (up to 64 MiB) at once, in huge pages, rather than grown to.
    void Expect(size_t bytes) { m_expected = bytes; }
    // Drops every block; what was carved from them must be gone.
    void Release();

private:
    struct Block {
        std::byte* data;
        size_t size;
        bool mapped;
    };
    std::vector<Block> m_blocks;
    std::byte* m_next = nullptr;
    size_t m_left = 0;
    size_t m_expected = 0;
};

// Room for the comparer's long arrays (lists, key tables): from 2 MiB up
// it is mapped on its own and backed by huge pages where offered, as the
// arena's large blocks are, since fresh small pages cost a fault apiece and
// a list of a million words spans thousands. Throws std::bad_alloc.
void* AllocateLong(size_t bytes);
void FreeLong(void* at, size_t bytes);

template <typename T>
class CLongAllocator {
public:
    using value_type = T;
    CLongAllocator() = default;
    template <typename U>
    CLongAllocator(const CLongAllocator<U>&) noexcept
    {
    }
    T* allocate(size_t count) { return static_cast<T*>(AllocateLong(count * sizeof(T))); }
    void deallocate(T* at, size_t count) noexcept { FreeLong(at, count * sizeof(T)); }
    template <typename U>
    bool operator==(const CLongAllocator<U>&) const noexcept
    {
        return true;
    }
};

class CDataItem {
public:
    enum Kind { kLine = 1, kWord = 2, kSection = 3 };

    CDataItem(int kind, uint32_t key) : m_key(key), m_kind(kind) {}
    CDataItem(const CDataItem&) = delete;
    CDataItem& operator=(const CDataItem&) = delete;
    virtual ~CDataItem() = default;

    uint32_t GetKey() const { return m_key; }
    // Pairs with another item; true when paired.
    virtual bool Match(CDataItem* other);
    // Records a weaker correspondence; true when recorded.
    virtual bool SetCounterpart(CDataItem* other);
    CDataItem* GetMatch() const { return m_match; }
    virtual CDataItem* GetCounterpart() const { return nullptr; }
    virtual bool IsEqual(const CDataItem& other) const { return GetKey() == other.GetKey(); }
    virtual bool IsGreater(const CDataItem& other) const { return GetKey() > other.GetKey(); }
    virtual bool IsLess(const CDataItem& other) const { return GetKey() < other.GetKey(); }
    virtual void Dump(std::ostream& out) const;

    int GetKind() const { return m_kind; }
    bool HasMatch() const { return m_match != nullptr; }
    // The item's place in the list it was appended to.
    size_t GetIndex() const { return m_index; }

protected:
    // The paired item, of the same kind.
    CDataItem* m_match = nullptr;
    uint32_t m_key;

private:
    friend class CSList;
    friend class CSync;
    uint32_t m_index = 0;
    int16_t m_kind;
    // Carved from an arena: a list that owns it only destroys it.
    bool m_inArena = false;
};

class CSWord final : public CDataItem {
public:
    CSWord(std::string_view text, const CTranscriptPoint& start, const CTranscriptPoint& end);
    ~CSWord() override;

    bool Match(CDataItem* other) override;
    void Dump(std::ostream& out) const override;

    CSWord* GetPartner() const { return static_cast<CSWord*>(m_match); }
    const CTranscriptPoint& GetStart() const { return m_start; }
    // On the start's page and line, at the word's last character.
    CTranscriptPoint GetEnd() const { return CTranscriptPoint((m_start.GetPacked() & ~0xFFu) | m_endColumn); }

private:
    friend class CSLine;
    CSWord(uint32_t key, const CTranscriptPoint& start, const CTranscriptPoint& end);

    // A word lies on one line, so its end needs only a column: the item
    // fits 32 bytes (the column takes the base's last spare byte), and a
    // million of them touch a fifth less fresh memory.
    uint8_t m_endColumn;
    CTranscriptPoint m_start;
};

class CSLine final : public CDataItem {
public:
    // Splits the text into words (maximal runs of non-separators; a word's
    // key is taken over its first 128 characters; columns wrap at 256). The
    // words live in one block, in order: the line's own, or one carved
    // from the arena (which must outlive the line).
    CSLine(std::string_view text, uint16_t page, uint8_t line);
    CSLine(std::string_view text, uint16_t page, uint8_t line, CItemArena& words);
    CSLine(const CSLine&) = delete;
    CSLine& operator=(const CSLine&) = delete;
    ~CSLine() override;

    // Pairs equal lines and then their words, each word of this line with
    // the first word of the other that takes it.
    bool Match(CDataItem* other) override;
    void Dump(std::ostream& out) const override;

    uint16_t GetPage() const { return m_page; }
    uint8_t GetLine() const { return m_line; }
    std::span<CSWord> GetWords() const { return {m_words, m_wordCount}; }
    // The word at column: see the mapping rules in the source.
    CSWord* FindWordAt(uint32_t column, bool preferNext) const;

private:
    // Builds the words into `words` (room for every word of the text) and
    // takes the line's key; the number of words.
    size_t Split(std::string_view text, CSWord* words);

    CSWord* m_words = nullptr;
    uint32_t m_wordCount = 0;
    uint16_t m_page;
    uint8_t m_line;
    bool m_ownsWords = false;
};

class CSList;

// The section types.
class CSecTypes {
public:
    enum { kMatched = 1, kDirtyUnmatched = 2, kCleanUnmatched = 3 };
};

// A run of consecutive items [first, last] of one list.
class CSection : public CDataItem, public CSecTypes {
public:
    CSection(uint32_t number, int type, CSList* list, size_t first, size_t last);
    ~CSection() override;

    // The key is the section's number.
    // Pairs the sections (keys are not compared) and clears counterparts.
    bool Match(CDataItem* other) override;
    bool SetCounterpart(CDataItem* other) override;
    CDataItem* GetCounterpart() const override { return m_counterpart; }
    virtual void DumpSection(std::ostream& out, bool withMatches) const;

    int GetType() const { return m_type; }
    uint32_t GetNumber() const { return m_number; }
    CSList* GetList() const { return m_list; }
    size_t GetFirst() const { return m_first; }
    size_t GetLast() const { return m_last; }
    CSection* GetPartner() const { return static_cast<CSection*>(m_match); }

private:
    uint32_t m_number;
    int m_type;
    CSList* m_list;
    size_t m_first;
    size_t m_last;
    CSection* m_counterpart = nullptr;
};

// A list of items in order, with a cursor; owning or not. Items learn their
// place when appended, so moving to an item is immediate.
class CSList {
public:
    explicit CSList(bool owning) : m_owning(owning) {}
    CSList(const CSList&) = delete;
    CSList& operator=(const CSList&) = delete;
    ~CSList();

    void Append(CDataItem* item);
    void Reserve(size_t count) { m_items.reserve(count); }
    // Takes the items carved from an arena off the list without destroying
    // them: for when every item that points at them goes with the arena
    // (they own nothing else). Other items stay.
    void AbandonArenaItems();
    size_t GetCount() const { return m_items.size(); }
    bool Empty() const { return m_items.empty(); }
    CDataItem* At(size_t index) const { return m_items[index]; }

    // Cursor moves; each answers the item under the cursor, or null.
    CDataItem* First();
    CDataItem* Last();
    CDataItem* Next();
    CDataItem* Prev();
    CDataItem* PeekNext() const;
    CDataItem* PeekPrev() const;
    // The item must belong to this list.
    CDataItem* MoveTo(CDataItem* item);
    CDataItem* SetCursor(size_t index);
    // Advances while the next item's paired state equals the current one's.
    CDataItem* SkipRun();
    size_t GetCursor() const { return m_cursor; }

private:
    std::vector<CDataItem*, CLongAllocator<CDataItem*>> m_items;
    size_t m_cursor = 0;  // == count: off the end
    bool m_owning;
};

// Counts of keys and the first item of each: an open-addressed table that
// doubles at half full, so a section's items go in without a node apiece.
class CBinTree {
public:
    // Room for count keys without growing.
    void Reserve(size_t count);
    void Insert(CDataItem* item);
    uint32_t Count(uint32_t key) const;
    CDataItem* Find(uint32_t key) const;

private:
    struct Entry {
        uint32_t key;
        uint32_t count;  // 0: a free slot
        CDataItem* first;
    };
    const Entry* Lookup(uint32_t key) const;
    void Grow();

    std::vector<Entry, CLongAllocator<Entry>> m_entries;
    size_t m_used = 0;
};

// Shows the progress of a long step in the application's progress window
// (none when the user interface installed no window factory).
class CProgressMover {
public:
    CProgressMover() = default;
    ~CProgressMover() { End(); }
    void Start(const std::string& text, int32_t position, int32_t total);
    void SetPos(int32_t position);
    // Cycles from 2 to the total for tasks of unknown length.
    void Step();
    void End();

    int32_t GetPos() const { return m_position; }
    int32_t GetTotal() const { return m_total; }

private:
    int32_t m_position = 0;
    int32_t m_total = 100;
    std::unique_ptr<IProgressWindow> m_window;
    bool m_shown = false;
};

class CSync : public CSecTypes {
public:
    CSync();
    CSync(const CSync&) = delete;
    CSync& operator=(const CSync&) = delete;
    virtual ~CSync();

    // Replaces both line lists with new empty ones. True.
    virtual bool Load();
    // Aligns the lines, builds the word lists (unless a loader built them),
    // aligns the words. False when a line list is missing.
    virtual bool Compare();
    virtual void Tick() {}

    CSList* GetDirtyLines() const { return m_dirtyLines.get(); }
    CSList* GetCleanLines() const { return m_cleanLines.get(); }
    CSList* GetDirtyWords() const { return m_dirtyWords.get(); }
    CSList* GetCleanWords() const { return m_cleanWords.get(); }
    CSList* GetDirtySections() const { return m_dirtySections.get(); }
    CSList* GetCleanSections() const { return m_cleanSections.get(); }

protected:
    // Pairs items a and b and extends the pairing forward and backward
    // through the lists; forwardEnd receives a's list index after the run.
    bool MatchRun(CSList& list1, size_t a, CSList& list2, size_t b, size_t* forwardEnd = nullptr);
    bool MatchSections(CSection& a, CSection& b) { return MatchSections(a, b, nullptr, nullptr); }
    // The same, where every item left unpaired in a list lies in an
    // unmatched section of its sections (when given): only those are read.
    bool MatchSections(CSection& a, CSection& b, const CSList* sections1, const CSList* sections2);
    // The maximal runs of paired and of unpaired items of the list. Given
    // the list's sections from before pairing was added, their paired runs
    // are taken whole.
    std::unique_ptr<CSList> BuildSections(CSList& list, bool isDirty, const CSList* before = nullptr);
    bool MatchSectionPairs();
    bool Align(CSList* list1, CSList* list2);
    void BuildWordLists();

    // A line of the transcript's carved from the comparer's arenas, itself
    // from lines and its words from words, so that a walk over either list
    // reads its items one after the other; for the line lists, which
    // destroy it.
    CSLine* NewLine(std::string_view text, uint16_t page, uint8_t line)
    {
        return NewLine(text, page, line, m_lineArena, m_arena);
    }
    static CSLine* NewLine(std::string_view text, uint16_t page, uint8_t line, CItemArena& lines, CItemArena& words);
    static size_t LineBytes() { return sizeof(CSLine); }
    static size_t WordBytes() { return sizeof(CSWord); }
    // Frees every list and the arena. The lines and words carved from the
    // arena are dropped with it unrun: all that points at them goes too.
    void ReleaseLists();

    // Declared first, so that they go after everything carved from them:
    // words and lines, and the clean ones apart when they are read on a
    // thread of their own.
    CItemArena m_arena;
    CItemArena m_lineArena;
    CItemArena m_cleanArena;
    CItemArena m_cleanLineArena;
    std::unique_ptr<CSList> m_dirtyWords;
    std::unique_ptr<CSList> m_cleanWords;
    std::unique_ptr<CSList> m_dirtyLines;
    std::unique_ptr<CSList> m_cleanLines;
    std::unique_ptr<CSList> m_dirtySections;
    std::unique_ptr<CSList> m_cleanSections;
    // Whether MatchSections' last call paired an item through a key found
    // once on each side.
    bool m_anchored = false;
    // MatchSections' list of the first side's unpaired items, kept for
    // the next call.
    using ItemVector = std::vector<CDataItem*, CLongAllocator<CDataItem*>>;
    ItemVector m_unpaired;
};

class CSyncTran : public CSync {
public:
    // The caption of the confirmation the update asks for below 30 per cent.
    static constexpr int kLowMatchPercentage = 30;
    static constexpr const char* kLowMatchQuestion =
        "There are large differences in these two transcripts.\nAre you sure this transcript is an update?";

    CSyncTran() = default;
    ~CSyncTran() override;

    // Copies both files to temporary files, opens the copies through the
    // application's session manager and compares them. False when this
    // comparer compared before, there is no session manager or a file does
    // not open.
    bool CompareFiles(const std::string& dirtyPath, const std::string& cleanPath);
    bool OpenFiles(const std::string& dirtyPath, const std::string& cleanPath);
    void CloseFiles();
    // Compares two transcripts already open (not owned; they must stay
    // open while the comparer maps). False when this comparer compared
    // before.
    bool CompareTranscripts(CTXFile& dirty, CTXFile& clean);
    // Load, then Compare; sets the compared flag.
    bool Run();

    bool Load() override;
    bool Compare() override;
    void Tick() override { m_progress.Step(); }

    // Paired dirty words x 100 / dirty words, truncated; 0 without words.
    int GetMatchPercentage() const;
    // Maps a dirty-transcript range (end exclusive) to the clean one; false,
    // the argument unchanged, when it cannot be mapped.
    bool MapRange(CTranscriptRange& range) const;
    bool MapLink(ITXLinkPoints& link) const;
    // The mapping of a start and an end point.
    bool MapPoints(CTranscriptPoint& start, CTranscriptPoint& end) const;

    bool IsCompared() const { return m_compared; }
    // The dirty transcript's file object while the comparer holds it (for
    // the old text of a line); null before a comparison.
    CTXFile* GetDirtyFile() const { return m_dirtyFile; }

private:
    // Reads every page's lines into lines and their words into words,
    // carved from the arenas; shows each page read on progress, or counts
    // it in pages (either may be null).
    void ReadLines(CTXFile& file, CSList& lines, CSList& words, CItemArena& lineArena, CItemArena& wordArena,
                   CProgressMover* progress, std::atomic<uint32_t>* pages) const;
    void ReadTranscript(CTXFile& file, CSList& lines, CSList& words, const std::string& text);
    // Both files at once: the clean one on a second thread.
    void ReadBothTranscripts();
    const CSLine* FindDirtyLine(uint32_t page, uint32_t line) const;
    const CSWord* NearestClean(const CSWord& dirty, bool forward) const;
    // The point at column of a clean word's line, held between the words
    // before and after it there.
    CTranscriptPoint Beside(const CSWord& clean, int32_t column) const;

    bool m_open = false;
    bool m_compared = false;
    std::unique_ptr<CTempFile> m_dirtyCopy;
    std::unique_ptr<CTempFile> m_cleanCopy;
    CTXFile* m_dirtyFile = nullptr;
    CTXFile* m_cleanFile = nullptr;
    bool m_filesFromSessions = false;
    CProgressMover m_progress;
    // (page << 8 | line, line) sorted by key, the first read first among equals.
    std::vector<std::pair<uint32_t, const CSLine*>> m_dirtyLineIndex;
};

}  // namespace cu
