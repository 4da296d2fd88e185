/*
 * Turns the rows of a word wheel, read in table order, into entries: letter headings and words,
 * each word knowing its first row and its number of rows. Load and Refresh lead to LoadWords,
 * which opens the tables and lets Walk take the first portion. Walk draws a text for each new word
 * from NextText, places it through AddEntry and sets its count in CloseOpenWord. The row count,
 * text position and next heading stay in members between calls, so LoadRest, started by GetEntry,
 * goes on exactly where the first portion stopped.
 */
#include "search/ui/simplewordlist.h"

#include "base/sdlogger.h"
#include "base/lascii.h"
#include "search/globalwheel.h"
#include "search/wordchars.h"

#include <QCursor>
#include <QGuiApplication>

#include <cstring>

namespace {

// The one record every word's GetReference answers.
CSimpleWordOffset& SharedOffset()
{
    static CSimpleWordOffset offset;
    return offset;
}

// Null and empty texts count as not beginning with a letter. The cast keeps bytes above 127 from
// turning negative.
bool BeginsWithLetter(const char* text)
{
    return text != nullptr && text[0] != 0 && IsWordLetter(static_cast<uint8_t>(text[0]));
}

}  // namespace

// ---------------------------------------------------------------------------
// CSimpleConcordedWord

CSimpleConcordedWord::CSimpleConcordedWord(uint32_t wordId, const std::string& text, CSearchWordWheel* references,
                                           uint32_t firstRow)
    : CConcordedWord(nullptr, text.c_str(), 0), m_nWordId(wordId), m_pReferences(references), m_nFirstRow(firstRow)
{
}

const CSimpleWordOffset* CSimpleConcordedWord::GetReference(uint32_t n)
{
    // The count is 0 until CloseOpenWord sets it, so a word still being gathered has no references
    // yet.
    if (m_pReferences == nullptr || n >= GetCount())
        return nullptr;
    // Added in 64 bits: in 32 bits a first row of 4294967295 plus 1 would wrap to row 0, a row of
    // another word.
    const uint64_t index = uint64_t(m_nFirstRow) + n;
    if (index > UINT32_MAX)
        return nullptr;
    const SWordWheelRow* row = m_pReferences->Seek(static_cast<uint32_t>(index));
    if (row == nullptr)
        return nullptr;
    CSimpleWordOffset& offset = SharedOffset();
    offset = CSimpleWordOffset(CTranscriptPoint(row->position), row);
    return &offset;
}

void CSimpleConcordedWord::SetCount(uint32_t n)
{
    nCount = GetText()[0] == '#' ? 0 : n;
}

// ---------------------------------------------------------------------------
// CSimpleWordList

CSimpleWordList::CSimpleWordList(std::shared_ptr<CSearchSD> engine)
    : CWordList(nullptr, 0, true), m_pEngine(std::move(engine))
{
}

CSimpleWordList::~CSimpleWordList()
{
    Clear();
    m_pEngine.reset();
}

void CSimpleWordList::BeginWait()
{
    // Qt keeps override cursors on a stack, so each call here needs one EndWait.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

void CSimpleWordList::EndWait()
{
    QGuiApplication::restoreOverrideCursor();
}

void CSimpleWordList::Clear()
{
    // Entries point at words and words at the reference table, so the holders of pointers go
    // before what they point at. Entry and word pointers handed out earlier are dead after this.
    m_entries.clear();
    m_pOpenWord = nullptr;
    m_words.clear();
    m_pReferences.reset();
    m_pWords.reset();
    m_pTexts.reset();
    m_bComplete = false;
    m_nLoadRestAt = 0;
    m_nTextPos = 0;
    m_nRowCount = 0;
    m_nOpenRows = 0;
    m_cLastHeading = 0;
    m_nNextHeading = kHeadingCount;
}

int CSimpleWordList::Compare(const char* a, const char* b)
{
    const bool la = BeginsWithLetter(a);
    const bool lb = BeginsWithLetter(b);
    if (la != lb)
        return la ? -1 : 1;
    const auto* x = reinterpret_cast<const unsigned char*>(a != nullptr ? a : "");
    const auto* y = reinterpret_cast<const unsigned char*>(b != nullptr ? b : "");
    for (;; ++x, ++y) {
        // Past the check above la equals lb, so la decides the folding for both texts. "cat"
        // against "catalog" ends at 0 against 'a' and gives -1.
        const unsigned char cx = la ? QVFC::AsciiLower(*x) : *x;
        const unsigned char cy = la ? QVFC::AsciiLower(*y) : *y;
        if (cx != cy)
            return cx < cy ? -1 : 1;
        if (cx == 0)
            return 0;
    }
}

bool CSimpleWordList::Load(uint16_t docType, uint32_t localId)
{
    return LoadWords(false, docType, localId);
}

bool CSimpleWordList::Refresh(uint16_t docType, uint32_t localId, bool global)
{
    // A failed load leaves no tables, so the next Refresh asks the engine again.
    if (m_pWords != nullptr && m_bGlobal == global) {
        if (global)
            return true;
        if (m_nDocType == docType && m_nLocalId == localId)
            return true;
    }
    Clear();
    return LoadWords(global, docType, localId);
}

bool CSimpleWordList::LoadWords(bool global, uint16_t docType, uint32_t localId)
{
    if (m_pEngine == nullptr)
        return false;
    // Words of an earlier load point into its tables: they go with them.
    if (m_pWords != nullptr || !m_entries.empty())
        Clear();
    // Set before the tables are made and walked: NextText casts m_pWords by this flag, so flag and
    // table type must agree.
    m_bGlobal = global;
    if (global) {
        m_pWords = std::make_unique<CGlobalWordWheelResultSet>();
        m_pReferences = std::make_unique<CGlobalWordWheelResultSet>();
    } else {
        m_pWords = std::make_unique<CSearchWordWheel>();
        m_pReferences = std::make_unique<CSearchWordWheel>();
    }
    m_pTexts = std::make_unique<CSearchWordTexts>();
    if (const int32_t r = m_pEngine->GetWordWheel(docType, localId, m_pWords.get(), m_pTexts.get())) {
        SDLogPPDebugF("CSimpleWordList::LoadWords - no word wheel: %d", int(r));
        // Nothing loaded: no tables, so asking for entries reads no rest.
        Clear();
        return false;
    }
    // A second table over the same rows: GetReference seeks in it and leaves alone the position
    // that Walk steps with Next.
    if (global)
        static_cast<CGlobalWordWheelResultSet&>(*m_pReferences)
            .AttachFrom(static_cast<CGlobalWordWheelResultSet&>(*m_pWords));
    else
        m_pReferences->Attach(*m_pWords);

    m_nDocType = docType;
    m_nLocalId = localId;
    m_nNextHeading = 0;
    m_cLastHeading = 0;
    m_nTextPos = 0;
    m_bComplete = true;
    m_nRowCount = 0;
    if (!Walk(m_pWords->First(), true))
        m_nLoadRestAt = m_entries.size() >= 2 ? static_cast<uint32_t>(m_entries.size() - 2) : 0;
    return true;
}

bool CSimpleWordList::LoadRest()
{
    // Set first, so that GetEntry starts the rest only once, whatever comes of it.
    m_bComplete = true;
    if (m_pWords == nullptr)
        return false;
    BeginWait();
    // The count of rows taken is also the index of the first row not taken: 48 words of 2 rows
    // each resume at row 96.
    Walk(m_pWords->Seek(m_nRowCount), false);
    while (m_nNextHeading < kHeadingCount) {
        CWordListEntry heading;
        heading.dwKind = WORDLIST_HEADING;
        heading.dwLetter = static_cast<uint8_t>(QVFC::AsciiUpper(kHeadings[m_nNextHeading]));
        m_cLastHeading = kHeadings[m_nNextHeading++];
        m_entries.push_back(heading);
    }
    EndWait();
    return true;
}

bool CSimpleWordList::Walk(const SWordWheelRow* row, bool limit)
{
    for (; row != nullptr; row = m_pWords->Next()) {
        // A word is a run of adjacent rows with one id. An id that came back later would open a
        // second word and use up another text.
        if (m_pOpenWord == nullptr || row->wordId != m_pOpenWord->GetWordId()) {
            CloseOpenWord();
            // Tested before the row is counted or its text drawn, so nothing is skipped on
            // resuming. One word can bring many headings, so the portion may exceed 50: after 49
            // entries ending under B, "zoo" adds C to Z and itself, making 74.
            if (limit && m_entries.size() >= kFirstPortion && m_nRowCount > 0) {
                // This row is the first one LoadRest takes.
                m_bComplete = false;
                return false;
            }
            // A copy: the packed row's field cannot bind to the constructor's reference.
            const uint32_t wordId = row->wordId;
            auto word = std::make_unique<CSimpleConcordedWord>(wordId, NextText(), m_pReferences.get(), m_nRowCount);
            CWordListEntry entry;
            entry.dwKind = WORDLIST_WORD;
            entry.pWord = word.get();
            m_pOpenWord = word.get();
            m_nOpenRows = 0;
            m_words.push_back(std::move(word));
            // The result is not needed: a word left out of the entries stays in m_words and open,
            // so its rows are still counted and later words keep their right first rows.
            AddEntry(m_pOpenWord->GetText(), entry);
        }
        ++m_nRowCount;
        ++m_nOpenRows;
    }
    // The last word has no following row to close it.
    CloseOpenWord();
    return true;
}

void CSimpleWordList::CloseOpenWord()
{
    if (m_pOpenWord != nullptr)
        m_pOpenWord->SetCount(m_nOpenRows);
    m_pOpenWord = nullptr;
    m_nOpenRows = 0;
}

std::string CSimpleWordList::NextText()
{
    const char* data = reinterpret_cast<const char*>(m_pTexts->GetData());
    const uint64_t size = data != nullptr ? m_pTexts->GetSize() : 0;
    if (m_bGlobal) {
        uint32_t offset = 0;
        auto& wheel = static_cast<CGlobalWordWheelResultSet&>(*m_pWords);
        if (data == nullptr || !wheel.GetCurrentTextOffset(offset))
            return std::string();
        return std::string(WordTextAt(data, static_cast<uint32_t>(size), offset));
    }
    if (m_nTextPos >= size)
        return std::string();
    const char* start = data + m_nTextPos;
    const uint64_t left = size - m_nTextPos;
    // Without a zero byte the text runs to the table's end. For 5 bytes "apple" the length is 5
    // and the position becomes 6, so the next call returns an empty text.
    const void* end = std::memchr(start, 0, left);
    const uint64_t length = end != nullptr ? static_cast<const char*>(end) - start : left;
    m_nTextPos += length + 1;
    return std::string(start, length);
}

bool CSimpleWordList::AddEntry(const char* text, const CWordListEntry& entry)
{
    // An empty text gives 0, which matches no heading, so all headings still due go in before it.
    const char first = static_cast<char>(QVFC::AsciiLower(static_cast<unsigned char>(text[0])));
    while (m_nNextHeading < kHeadingCount) {
        // After "apple", "cat" does not match 'a'; B and C are added, then 'c' matches and the
        // word follows. After the last heading, '9', the loop ends and the word is appended below.
        if (m_cLastHeading != 0 && first == m_cLastHeading) {
            m_entries.push_back(entry);
            return true;
        }
        if (text[0] == '#')
            return false;
        CWordListEntry heading;
        heading.dwKind = WORDLIST_HEADING;
        heading.dwLetter = static_cast<uint8_t>(QVFC::AsciiUpper(kHeadings[m_nNextHeading]));
        m_cLastHeading = kHeadings[m_nNextHeading++];
        m_entries.push_back(heading);
    }
    m_entries.push_back(entry);
    return true;
}

// A deque keeps its elements in place when it grows at the end, so entry pointers handed out
// before LoadRest stay valid until Clear.
CWordListEntry* CSimpleWordList::GetEntry(uint32_t position)
{
    if (!m_bComplete && m_pWords != nullptr && position >= m_nLoadRestAt)
        LoadRest();
    return position < m_entries.size() ? &m_entries[position] : nullptr;
}

const SWIReference* CSimpleWordList::GetReference(CConcordedWord* word, uint32_t index)
{
    // A word of another class, or null, gives null here.
    auto* simple = dynamic_cast<CSimpleConcordedWord*>(word);
    const CSimpleWordOffset* offset = simple != nullptr ? simple->GetReference(index) : nullptr;
    if (offset == nullptr)
        return nullptr;
    // One record for the whole list, overwritten by the next successful call; callers must copy
    // what they want to keep.
    m_reference = SWIReference{};
    m_reference.tag = offset->GetTag();
    m_reference.point = offset->GetPoint().GetPacked();
    m_reference.row = offset->GetRow();
    return &m_reference;
}
