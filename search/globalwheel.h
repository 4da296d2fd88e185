// CGlobalWordWheelResultSet: the whole index of a folder as one read-only
// word wheel across all its documents, composed row by row from four
// index tables it attaches to (the dictionary "looktext.idx", the word
// look-up "lookword.idx", an occurrence table and "lookdoc.idx"): words in
// dictionary order, and within a word its occurrence rows in order. No
// file of its own; the attached tables must stay open while it is used.
//
// A word without occurrences gives no row, and every row read through a
// look-up is bounded by its table: a damaged row ends the wheel there.
#pragma once

#include "search/lookuptable.h"

class CGlobalWordWheelResultSet : public TLookupTable<SWordWheelRow> {
public:
    CGlobalWordWheelResultSet() = default;
    ~CGlobalWordWheelResultSet() override;

    SWordWheelRow* First() override;
    SWordWheelRow* Next() override;
    SWordWheelRow* Prev() override;
    SWordWheelRow* Seek(uint32_t index) override;
    SWordWheelRow* Current() override;
    uint32_t Count() const override { return m_occurrences.Count(); }
    bool SetRow(uint32_t, const SWordWheelRow&) override { return false; }
    bool IsComposite() const override { return true; }
    bool Append(const SWordWheelRow&) override { return false; }

    // The document number of the current occurrence (0 when a row is
    // missing) and the current word's offset in "text.idx" (false when its
    // dictionary row is missing).
    uint32_t GetCurrentDocNumber();
    bool GetCurrentTextOffset(uint32_t& offset);
    uint32_t RowNumber() const { return m_nRowNumber; }

    // Attaches the four tables and answers the document table's first row;
    // the position is not reset.
    const SLookDocIdRow* AttachTables(const TRowTable<SLookTextRow>& words, const TRowTable<SLookWordRow>& wordRanges,
                                      const TRowTable<SWordIndexRow>& occurrences,
                                      const TRowTable<SLookDocIdRow>& documents);
    // The other wheel's tables, from the start.
    const SLookDocIdRow* AttachFrom(CGlobalWordWheelResultSet& other);

private:
    // The run of occurrence rows of the word at a dictionary row; false
    // when a row is missing or the run is empty or outside the table.
    bool WordRun(uint32_t wordPos, uint32_t& first, uint32_t& last);
    // The nearest word at or after (forward) or before a dictionary row
    // that has occurrences.
    bool FindWord(uint64_t from, bool forward, uint32_t& wordPos);

    uint32_t m_nWordPos = 0;
    uint32_t m_nOccPos = 0;
    uint32_t m_nRowNumber = 0;
    SWordWheelRow m_current{};
    TLookupTable<SLookTextRow> m_words;
    TLookupTable<SLookWordRow> m_wordRanges;
    TLookupTable<SWordIndexRow> m_occurrences;
    TLookupTable<SLookDocIdRow> m_documents;
};
