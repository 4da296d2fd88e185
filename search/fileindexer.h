// The file indexers: one object per document turns its source into index
// words with positions, passages and line lists, which the engine then
// stores in the index folder (indexwriter.h). CFileIndexer holds those
// collections and runs one of three passes over a source; each kind
// supplies only the source (how it opens, its pages, its next line or
// word, how it closes):
//   CPtxFileIndexer     a transcript file              IndexLines
//   CSimpleTextIndexer  a text handed over in memory   IndexLines
//   CRtxFileIndexer     a realtime transcript          IndexLines
//                       (rtxfileindexer.h)
//   COcrFileIndexer     an image exhibit's OCR XML     IndexOcrWords
//                       (ocrfileindexer.h)
//   CViewerTechFileIndexer  a native document in an    IndexContentWords
//                       exhibit package (viewertechfileindexer.h)
//
// Index words are bytes of Windows-1252 letters and digits (wordchars.h),
// ASCII letters lower-cased; at most the first 256 characters of a
// delivered text are scanned. Lines after a page's 255th are not indexed:
// a packed point has 8 bits of line.
//
// Failures are the passes' result codes; a pass writes no messages.
// Threads: one thread at a time per indexer.
#pragma once

#include "search/buildprogress.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class CTXFile;
class OpenTranscriptForReading;
class CTranscriptPage;
class CNumberedLine;

// One occurrence of a word, the fields of its index rows.
struct SIndexOccurrence {
    uint32_t position = 0;
    uint32_t position2 = 0;
    uint16_t page = 0;
};

// Index word (lower case) to its occurrences in the order found; ordered
// byte by byte.
using CIndexWordMap = std::map<std::string, std::vector<SIndexOccurrence>>;

// A transcript speech, or a page of an OCR or native document.
struct SIndexPassage {
    uint32_t start = 0;
    uint32_t end = 0;
    uint16_t kind = 0;
};

// A native document's line change: (page << 16) + line, then the character
// offset where it begins.
struct SIndexLineOffset {
    uint32_t pageLine = 0;
    uint32_t offset = 0;
};

// The noise words the engine hands its indexers (lower case).
using CIndexNoiseWords = std::set<std::string>;

// The passes' results (the engine's codes of the same numbers).
enum EIndexerResult : int32_t {
    kIndexerOk = 0,
    // The source failed to deliver what it holds (a page that cannot be
    // read): the document is not stored rather than stored in part.
    kIndexerReadFailed = 3,
    kIndexerCancelled = 4,
    kIndexerOpenFailed = 31,
    kIndexerStopped = 32,
    kIndexerCloseFailed = 33,
};

class CFileIndexer {
public:
    CFileIndexer() = default;
    virtual ~CFileIndexer();
    CFileIndexer(const CFileIndexer&) = delete;
    CFileIndexer& operator=(const CFileIndexer&) = delete;

    // Records the set (not owned, may be null) for the indexer's owner;
    // HasNoiseWords tells whether it has a member. Always true.
    virtual bool SetNoiseWords(const CIndexNoiseWords* noiseWords);

    // The passes; progress may be null (no progress, no cancel).
    virtual int32_t IndexLines(CBuildProgressWrap* progress, const std::string& source);
    virtual int32_t IndexOcrWords(CBuildProgressWrap* progress, const std::string& source);
    virtual int32_t IndexContentWords(CBuildProgressWrap* progress, const std::string& source);

    // Empties the word table, the passages and the lines (the line offsets
    // stay). Always true.
    virtual bool Reset();

    // The source operations; the base's are placeholders (true, 0 pages,
    // the next operations true with no text, which ends any pass).
    virtual bool Open(const std::string& source);
    virtual uint32_t GetNumPages();
    // The next line: text (valid until the next call; null: none), whether
    // it starts a speech, its kind, page index, line, printed page and line.
    virtual bool GetNextLine(const char*& text, bool& speechStart, uint8_t& kind, uint16_t& page, uint8_t& line,
                             uint16_t& printedPage, uint8_t& printedLine);
    virtual bool GetNextContentWord(const char*& text, uint16_t& page, uint32_t& offset, uint8_t& line);
    virtual bool GetNextOcrWord(const char*& text, uint16_t& page, uint16_t& x1, uint16_t& y1, uint16_t& x2,
                                uint16_t& y2);
    virtual bool CanContinue();
    [[nodiscard]] virtual bool Close();
    virtual bool UsesPrintedPositions();

    // Appends {position, position2, page} to the word's occurrences and
    // empties word.
    void AddWord(std::string& word, uint16_t page, uint32_t position, uint32_t position2);

    const CIndexWordMap& Words() const
    {
        if (!m_pendingWords.empty())
            FlushPendingWords();
        return m_words;
    }
    const std::vector<SIndexPassage>& Passages() const { return m_passages; }
    const std::vector<uint32_t>& Lines() const { return m_lines; }
    const std::vector<SIndexLineOffset>& LineOffsets() const { return m_lineOffsets; }
    const CIndexNoiseWords* NoiseWords() const { return m_pNoiseWords; }
    bool HasNoiseWords() const { return m_bHasNoiseWords; }
    // The progress wrapper of the pass running, or null.
    CBuildProgressWrap* Progress() const { return m_pProgress; }
    // The last pass ended at a source that could not be read on.
    bool ReadFailed() const { return m_bReadFailed; }

protected:
    // A kind's next operation calls it before answering false for a source
    // that failed midway (not at its end): the pass then answers
    // kIndexerReadFailed.
    void SetReadFailed() { m_bReadFailed = true; }

    // Filled through AddWord only (a pass's words reach it when Words()
    // is called).
    mutable CIndexWordMap m_words;
    std::vector<SIndexPassage> m_passages;
    std::vector<uint32_t> m_lines;
    std::vector<SIndexLineOffset> m_lineOffsets;

private:
    class CPassScope;
    // Adds the words of a line: runs of letters and digits, apostrophes and
    // lone hyphens skipped inside them (a run of hyphens ends a word); each
    // at the column of its first letter.
    void AddLineWords(const char* text, uint16_t page, uint8_t line, uint16_t printedPage, uint8_t printedLine,
                      bool printed);
    // The letters and digits of a word-source text as one word.
    static std::string WholeWord(const char* text);

    // The words met since m_words was last filled, found by an
    // open-addressed table of 4-byte slots, each word one cache line: its
    // hash, its first 24 bytes (the rest in a packed text store) and its
    // occurrences. A pass looks a word up in a slot and one line, where the
    // ordered map's nodes and their strings lie all over the heap. The
    // vectors are moved into m_words, in key order, when the words are
    // asked for.
    static constexpr size_t kWordHead = 24;
    struct alignas(64) SPendingWord {
        uint64_t hash = 0;
        uint32_t length = 0;
        uint32_t restOffset = 0;
        uint64_t head[kWordHead / 8] = {};
        std::vector<SIndexOccurrence> occurrences;
    };
    // The hash's high half, then the word's index + 1 (0: empty), so that
    // a probe passes other words without reading their lines; a power of
    // two long, at most half full.
    mutable std::vector<uint64_t> m_wordSlots;
    mutable std::string m_pendingRest;
    mutable std::vector<SPendingWord> m_pendingWords;
    // The index in m_pendingWords of the word (its hash, its first
    // kWordHead bytes zero-filled), added when new.
    size_t FindOrAddWord(std::string_view word, uint64_t hash, const uint64_t (&head)[kWordHead / 8]);
    size_t AddNewWord(std::string_view word, uint64_t hash, const uint64_t (&head)[kWordHead / 8]);
    // Words of lines waiting for their look-ups, which are made for a few
    // hundred at a time in stages that each ask the memory for every word
    // at once (its slot, its line, the end of its occurrences), so the
    // misses overlap instead of coming one after the other. Emptied at the
    // end of each pass.
    struct SBatchWord {
        uint64_t hash;
        uint64_t head[kWordHead / 8];
        uint32_t start;
        uint32_t length;
        uint32_t position;
        uint32_t position2;
    };
    std::vector<SBatchWord> m_batch;
    size_t m_nBatchWords = 0;
    std::vector<char> m_batchText;
    size_t m_nBatchText = 0;
    void AddBatchedWords();
    void ClearPendingWords() const;
    void FlushPendingWords() const;
    const CIndexNoiseWords* m_pNoiseWords = nullptr;
    bool m_bHasNoiseWords = false;
    CBuildProgressWrap* m_pProgress = nullptr;
    bool m_bReadFailed = false;
};

// A transcript file, opened through a session manager of its own (so the
// program's open transcripts are never touched), without a password.
// Pages are 0-based indexes; lines are counted from 1 on each page.
// A thread of the indexer's own reads the pages ahead while the caller
// indexes: reading and indexing take about the same time. The file is
// touched only by that thread between Open and Close.
class CPtxFileIndexer : public CFileIndexer {
public:
    CPtxFileIndexer();
    ~CPtxFileIndexer() override;

    bool Open(const std::string& path) override;
    uint32_t GetNumPages() override;
    bool GetNextLine(const char*& text, bool& speechStart, uint8_t& kind, uint16_t& page, uint8_t& line,
                     uint16_t& printedPage, uint8_t& printedLine) override;
    [[nodiscard]] bool Close() override;

private:
    class CPageReader;
    struct SPageChunk;

    // Read through a session manager of its own.
    std::unique_ptr<OpenTranscriptForReading> m_pTranscript;
    uint16_t m_nPageCount = 0;
    std::unique_ptr<CPageReader> m_pReader;
    // The chunk being delivered (the reader's, until the next is asked
    // for), its page and that page's line.
    const SPageChunk* m_pChunk = nullptr;
    size_t m_nChunkPage = 0;
    uint32_t m_nPageLine = 0;
};

// A text in memory: its lines (split at "\n", empty ones skipped, a CR
// kept) are the pages; no printed positions.
class CSimpleTextIndexer : public CFileIndexer {
public:
    CSimpleTextIndexer() = default;

    bool Open(const std::string& text) override;
    uint32_t GetNumPages() override;
    bool GetNextLine(const char*& text, bool& speechStart, uint8_t& kind, uint16_t& page, uint8_t& line,
                     uint16_t& printedPage, uint8_t& printedLine) override;
    bool UsesPrintedPositions() override;

private:
    std::vector<std::string> m_lines;
    size_t m_nNext = 0;
};
