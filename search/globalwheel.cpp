/*
 * Walks four attached index tables as one list of word occurrences, keeping a position made of a
 * dictionary row, an offset within that word's run and an overall row number. WordRun turns a
 * dictionary row into its run of occurrence rows and FindWord passes over words that have none;
 * First, Next and Prev move the position with these two, and Current joins the tables into
 * m_current. The tables are attached before the wheel is read, and First puts the position on the
 * first word that has occurrences.
 */
#include "search/globalwheel.h"

#include <algorithm>

CGlobalWordWheelResultSet::~CGlobalWordWheelResultSet()
{
    m_words.Close();
    m_wordRanges.Close();
    m_occurrences.Close();
    m_documents.Close();
}

// Both ends are inclusive: firstRow 10 and lastRow 12 give three occurrences. On false, first and
// last are left as they were.
bool CGlobalWordWheelResultSet::WordRun(uint32_t wordPos, uint32_t& first, uint32_t& last)
{
    const SLookTextRow* word = m_words.Seek(wordPos);
    if (word == nullptr)
        return false;
    const SLookWordRow* range = m_wordRanges.Seek(word->wordId);
    if (range == nullptr || range->lastRow < range->firstRow || range->lastRow >= m_occurrences.Count())
        return false;
    first = range->firstRow;
    last = range->lastRow;
    return true;
}

// from is 64-bit so that the row after the current one can be asked for without wrapping to 0. A
// backward search looks below from: 5 tries row 4 first, and 0 finds nothing.
bool CGlobalWordWheelResultSet::FindWord(uint64_t from, bool forward, uint32_t& wordPos)
{
    const uint32_t count = m_words.Count();
    uint32_t first = 0, last = 0;
    if (forward) {
        for (uint64_t w = from; w < count; ++w)
            if (WordRun(uint32_t(w), first, last)) {
                wordPos = uint32_t(w);
                return true;
            }
        return false;
    }
    for (uint64_t w = std::min<uint64_t>(from, count); w-- > 0;)
        if (WordRun(uint32_t(w), first, last)) {
            wordPos = uint32_t(w);
            return true;
        }
    return false;
}

SWordWheelRow* CGlobalWordWheelResultSet::First()
{
    m_nWordPos = 0;
    m_nOccPos = 0;
    m_nRowNumber = 0;
    if (!FindWord(0, true, m_nWordPos))
        return nullptr;
    return Current();
}

SWordWheelRow* CGlobalWordWheelResultSet::Next()
{
    uint32_t first = 0, last = 0;
    if (!WordRun(m_nWordPos, first, last))
        return nullptr;
    // In a run of 10 to 12, offset 1 gives 12 and stays in the word; offset 2 gives 13 and goes on
    // to the next word with occurrences. If there is none, the position stays on the last row.
    if (uint64_t(first) + m_nOccPos + 1 <= last) {
        ++m_nOccPos;
    } else {
        uint32_t next = 0;
        if (!FindWord(uint64_t(m_nWordPos) + 1, true, next))
            return nullptr;
        m_nWordPos = next;
        m_nOccPos = 0;
    }
    ++m_nRowNumber;
    return Current();
}

SWordWheelRow* CGlobalWordWheelResultSet::Prev()
{
    uint32_t first = 0, last = 0;
    if (!WordRun(m_nWordPos, first, last))
        return nullptr;
    if (m_nOccPos == 0) {
        uint32_t before = 0;
        if (!FindWord(m_nWordPos, false, before) || !WordRun(before, first, last))
            return nullptr;
        m_nWordPos = before;
        // Enters the earlier word at its last occurrence: a run of 10 to 12 gives offset 2.
        m_nOccPos = last - first;
    } else {
        --m_nOccPos;
    }
    --m_nRowNumber;
    return Current();
}

// Steps row by row from the current position, so the cost grows with the distance. When the wheel
// ends before index, the answer is null and the position stays at the last row reached.
SWordWheelRow* CGlobalWordWheelResultSet::Seek(uint32_t index)
{
    SWordWheelRow* row = Current();
    while (index > m_nRowNumber && (row = Next()) != nullptr) {
    }
    while (index < m_nRowNumber && (row = Prev()) != nullptr) {
    }
    return index == m_nRowNumber ? row : nullptr;
}

// The answer points at m_current, which the next successful call overwrites.
SWordWheelRow* CGlobalWordWheelResultSet::Current()
{
    uint32_t first = 0, last = 0;
    if (!WordRun(m_nWordPos, first, last) || uint64_t(first) + m_nOccPos > last)
        return nullptr;
    const SWordIndexRow* occ = m_occurrences.Seek(first + m_nOccPos);
    if (occ == nullptr)
        return nullptr;
    const SLookDocIdRow* doc = m_documents.Seek(occ->docNumber);
    if (doc == nullptr)
        return nullptr;
    m_current.wordId = m_words.Seek(m_nWordPos)->wordId;
    m_current.localId = doc->localId;
    m_current.position = occ->position;
    m_current.position2 = occ->position2;
    m_current.page = occ->page;
    return &m_current;
}

uint32_t CGlobalWordWheelResultSet::GetCurrentDocNumber()
{
    uint32_t first = 0, last = 0;
    if (!WordRun(m_nWordPos, first, last))
        return 0;
    const SWordIndexRow* occ = m_occurrences.Seek(first + m_nOccPos);
    return occ != nullptr ? uint32_t(occ->docNumber) : 0;
}

bool CGlobalWordWheelResultSet::GetCurrentTextOffset(uint32_t& offset)
{
    const SLookTextRow* word = m_words.Seek(m_nWordPos);
    if (word == nullptr)
        return false;
    offset = word->textOffset;
    return true;
}

const SLookDocIdRow* CGlobalWordWheelResultSet::AttachTables(const TRowTable<SLookTextRow>& words,
                                                             const TRowTable<SLookWordRow>& wordRanges,
                                                             const TRowTable<SWordIndexRow>& occurrences,
                                                             const TRowTable<SLookDocIdRow>& documents)
{
    m_words.Attach(words);
    m_wordRanges.Attach(wordRanges);
    m_occurrences.Attach(occurrences);
    m_documents.Attach(documents);
    m_words.First();
    m_wordRanges.First();
    m_occurrences.First();
    return m_documents.First();
}

const SLookDocIdRow* CGlobalWordWheelResultSet::AttachFrom(CGlobalWordWheelResultSet& other)
{
    m_nWordPos = 0;
    m_nOccPos = 0;
    m_nRowNumber = 0;
    return AttachTables(other.m_words, other.m_wordRanges, other.m_occurrences, other.m_documents);
}
