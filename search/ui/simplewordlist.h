// The word index of one document as a word list: the document's word wheel
// from its engine, its rows grouped by word, a letter heading before the
// first word of each letter (and before every letter and digit that comes
// earlier), entries handed out by position. The first load stops after 50
// entries so that the first screen can be drawn at once; asking for an
// entry two before the end of what is loaded reads the rest.
//
// CSimpleWordList is the transcript library's CWordList (the print and the
// windows read it as one) and the windows' IWIWordList. Its words are
// CSimpleConcordedWord: word id, text, number of references and the first
// of its rows in the list's reference table. A word's references are the
// one process-wide CSimpleWordOffset record, set to the row asked for; the
// next call, for any word, overwrites it.
//
// Ownership: the list holds its engine (shared) for as long as its tables
// are views of the engine's wheel files; it owns its tables, entries and
// words. Threads: the user-interface thread.
#pragma once

#include "search/searchsd.h"
#include "search/ui/wiwordlist.h"
#include "search/wordoffset.h"
#include "transcript/wordlist.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

class CSimpleConcordedWord : public CConcordedWord {
public:
    // references: the list's reference table (not owned).
    CSimpleConcordedWord(uint32_t wordId, const std::string& text, CSearchWordWheel* references, uint32_t firstRow);

    // The word's n-th reference: the process-wide record, its row the
    // table's row firstRow + n; null past the word's rows or the table.
    const CSimpleWordOffset* GetReference(uint32_t n);
    // A word whose text begins with "#" gets 0.
    void SetCount(uint32_t n);
    uint32_t GetWordId() const { return m_nWordId; }
    uint32_t GetFirstRow() const { return m_nFirstRow; }
    CSearchWordWheel* GetResultSet() const { return m_pReferences; }

private:
    uint32_t m_nWordId;
    CSearchWordWheel* m_pReferences;
    uint32_t m_nFirstRow;
};

class CSimpleWordList : public CWordList, public IWIWordList {
public:
    // Entries of the first load.
    static constexpr uint32_t kFirstPortion = 50;
    // The headings, in list order.
    static constexpr char kHeadings[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    static constexpr uint32_t kHeadingCount = sizeof(kHeadings) - 1;

    // engine: may be empty (every load then fails).
    explicit CSimpleWordList(std::shared_ptr<CSearchSD> engine);
    ~CSimpleWordList() override;

    // The base's fill: nothing to do here.
    int Build(void*) override { return 1; }
    // The entry at position (reading the rest first when the position is
    // near the end of an incomplete list); null past the end.
    CWordListEntry* GetEntry(uint32_t position) override;
    uint32_t GetCount() override { return GetEntryCount(); }
    void ClearSource() override { Clear(); }
    // Both beginning with a letter: case-insensitively (ASCII); a text
    // beginning with a letter comes first; otherwise byte by byte,
    // unsigned, a text that ends first first.
    int Compare(const char* a, const char* b) override;

    // Entries loaded so far.
    uint32_t GetEntryCount() override { return static_cast<uint32_t>(m_entries.size()); }
    const SWIReference* GetReference(CConcordedWord* word, uint32_t index) override;

    // Entries, words, tables and headings gone; the list is empty.
    virtual void Clear();
    // The document's own wheel.
    virtual bool Load(uint16_t docType, uint32_t localId);
    // Loads unless the same list is loaded already (a global one, or one of
    // the same document).
    virtual bool Refresh(uint16_t docType, uint32_t localId, bool global);

    // The wheel from the engine and the first portion of its words. False
    // without an engine or when the engine answers other than 0.
    bool LoadWords(bool global, uint16_t docType, uint32_t localId);
    // The words after the first portion and the headings still missing.
    bool LoadRest();
    // Appends the word's entry after the headings due before it; false when
    // a word beginning with "#" was left out.
    bool AddEntry(const char* text, const CWordListEntry& entry);

    bool IsComplete() const { return m_bComplete; }
    bool IsLoaded() const { return m_pWords != nullptr; }
    uint32_t GetLoadRestPosition() const { return m_nLoadRestAt; }
    uint16_t GetDocType() const { return m_nDocType; }
    uint32_t GetLocalId() const { return m_nLocalId; }
    const std::shared_ptr<CSearchSD>& GetEngine() const { return m_pEngine; }

protected:
    // The wait cursor while the rest loads (tests count it).
    virtual void BeginWait();
    virtual void EndWait();

private:
    // Takes rows from row on; with limit, stops at the first new word once
    // 50 entries are there. False when the list stopped early.
    bool Walk(const SWordWheelRow* row, bool limit);
    // The text of the next word: from the texts one after the other, or for
    // the global wheel at its row's text offset. Bounded by the table.
    std::string NextText();
    void CloseOpenWord();

    std::shared_ptr<CSearchSD> m_pEngine;
    uint16_t m_nDocType = 0;
    uint32_t m_nLocalId = 0;
    bool m_bGlobal = false;
    bool m_bComplete = false;
    uint32_t m_nLoadRestAt = 0;
    uint64_t m_nTextPos = 0;
    uint32_t m_nRowCount = 0;
    std::unique_ptr<CSearchWordWheel> m_pWords;
    std::unique_ptr<CSearchWordWheel> m_pReferences;
    std::unique_ptr<CSearchWordTexts> m_pTexts;
    uint32_t m_nNextHeading = 0;
    char m_cLastHeading = 0;
    std::deque<CWordListEntry> m_entries;
    std::vector<std::unique_ptr<CSimpleConcordedWord>> m_words;
    CSimpleConcordedWord* m_pOpenWord = nullptr;
    uint32_t m_nOpenRows = 0;
    SWIReference m_reference;
};
