/*
 * Builds and edits a growing realtime transcript in memory. CTranscriptRT::Apply takes each
 * incoming line, finds or creates its page and passes a text line to that page's Insert, which
 * overwrites the line with that number or appends it. Look-ups step from a remembered cursor by
 * the difference of two numbers, so they depend on pages and lines being numbered without gaps;
 * Insert fills missing lines, Apply adds missing pages, and removal takes place only at the end of
 * a list. CStreamQueue holds lines outside the transcript until they are taken out, and
 * CheckTranscriptRT verifies the links, counts and cursors without changing them.
 */
#include "caselib/realtime/rttranscript.h"

#include <cstring>

// ---- CNumberedLineRT ---------------------------------------------------------

CNumberedLineRT::CNumberedLineRT(uint16_t pageIndex, uint32_t pageNumber, uint8_t lineNumber, std::string_view text)
    : CNumberedLine(lineNumber, text), wPageIndex(pageIndex), dwPageNumber(pageNumber)
{
}

CNumberedLineRT::~CNumberedLineRT()
{
    // The base destructor runs after this body and finds pNext already null, so it has no list to
    // follow; the page deletes the neighbours itself.
    pPrevLine = pNextLine = nullptr;
    pNext = nullptr;
}

void CNumberedLineRT::SetText(std::string_view text)
{
    // The copy is made before the old buffer goes, so text may be a view into this line's own
    // szText, and a failed allocation leaves the line as it was.
    char* copy = new char[text.size() + 1];
    std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    delete[] szText;
    szText = copy;
    nTextLength = static_cast<uint32_t>(text.size());
}

// ---- CTranscriptPageRT -------------------------------------------------------

CTranscriptPageRT::CTranscriptPageRT(uint16_t index, uint32_t pageNumber) : CTranscriptPage(index, pageNumber)
{
    // A hold count, raised and lowered by the file's fetch and release; it
    // never frees the page.
    nRefCount = 0;
}

CTranscriptPageRT::~CTranscriptPageRT()
{
    CNumberedLineRT* line = pFirstLineRT;
    while (line != nullptr) {
        // The next link is read first, because the line's destructor clears it and the memory is
        // gone afterwards.
        CNumberedLineRT* next = line->pNextLine;
        delete line;
        line = next;
    }
    pFirstLineRT = pLineCursor = pLastLineRT = nullptr;
    pFirstLine = nullptr;  // the base must not delete them again
}

bool CTranscriptPageRT::GetRowIndex(int32_t lineNumber, int32_t, int32_t* rowIndex, int32_t* lastBreak) const
{
    if (lastBreak)
        *lastBreak = 0;
    // On a page of 25 lines, 25 passes and 26 fails; a failure leaves rowIndex unwritten, though
    // lastBreak is already 0.
    if (static_cast<int32_t>(wLineCount) < lineNumber)
        return false;
    if (rowIndex)
        *rowIndex = lineNumber;
    return true;
}

CNumberedLineRT* CTranscriptPageRT::FindLine(uint8_t n)
{
    CNumberedLineRT* line = pLineCursor ? pLineCursor : pLastLineRT;
    if (line == nullptr)
        return nullptr;
    // Plain differences: numbers wrapped to 8 bits would send a look-up
    // more than 127 lines away the wrong way.
    const int32_t steps = static_cast<int32_t>(n) - static_cast<int32_t>(line->bLineNumber);
    if (steps < 0) {
        for (int32_t i = 0; i < -steps && line != nullptr; ++i)
            line = line->pPrevLine;
    } else {
        for (int32_t i = 0; i < steps && line != nullptr; ++i)
            line = line->pNextLine;
    }
    if (line == nullptr)
        return nullptr;
    pLineCursor = line;
    return line;
}

bool CTranscriptPageRT::GetLineText(uint8_t n, char* buffer, uint32_t size, int32_t* out, int32_t* out2)
{
    if (out)
        *out = 0;
    if (out2)
        *out2 = n;
    // Reading moves the line cursor too, so a run of reads in line order costs one step each.
    CNumberedLineRT* line = FindLine(n);
    if (line == nullptr) {
        if (buffer && size > 0)
            buffer[0] = '\0';
        return false;
    }
    if (buffer == nullptr || size == 0)
        return true;
    // The test for size 0 above keeps size - 1 from wrapping. A text of 12 characters and a size
    // of 8 copies 7 and puts the terminator at index 7.
    const uint32_t count = std::min<uint32_t>(line->nTextLength, size - 1);
    std::memcpy(buffer, line->szText, count);
    buffer[count] = '\0';
    return true;
}

// Links the line into the realtime list and the base's list together. The caller must pass a line
// numbered wLineCount + 1, or FindLine's stepping goes wrong.
void CTranscriptPageRT::Append(CNumberedLineRT* line)
{
    line->pPrevLine = pLastLineRT;
    line->pNextLine = nullptr;
    line->pNext = nullptr;
    if (pLastLineRT) {
        pLastLineRT->pNextLine = line;
        pLastLineRT->pNext = line;
    } else {
        pFirstLineRT = line;
        pFirstLine = line;
    }
    pLastLineRT = line;
    pLineCursor = line;
    ++wLineCount;
    wRowCount = static_cast<uint16_t>(wRowCount + line->CountRows());
}

void CTranscriptPageRT::Insert(CNumberedLineRT* line, const CNumberedLineRT* previousPageLast)
{
    // Null here normally means that the number lies past the end of the page.
    CNumberedLineRT* found = FindLine(line->bLineNumber);
    if (found && found->wPageIndex == line->wPageIndex && found->bLineNumber == line->bLineNumber) {
        // The old row count has to be taken before SetText replaces the text it belongs to. With
        // 10 rows on the page and a line going from 2 rows to 1, the new total is 10 - 2 + 1 = 9.
        const uint32_t oldRows = found->CountRows();
        found->SetText(line->GetTextView());
        found->bAttr1 = line->bAttr1;
        found->bAttr2 = line->bAttr2;
        wRowCount = static_cast<uint16_t>(wRowCount - oldRows + found->CountRows());
        // The first line of a page has no predecessor on it, so the classification carries over
        // from the last line of the page before. Only the replaced line is classified again; the
        // lines after it keep their flags.
        const CNumberedLineRT* before = found->pPrevLine ? found->pPrevLine : previousPageLast;
        found->dwSpeechFlags = found->ClassifySpeech(before ? before->dwSpeechFlags : 0);
        // The existing object stays in the list, so pointers to it remain valid, while the
        // caller's line is gone after this call.
        delete line;
        return;
    }
    while (static_cast<int32_t>(wLineCount) < static_cast<int32_t>(line->bLineNumber) - 1)
        Append(new CNumberedLineRT(wPageIndex, dwPageNumber, static_cast<uint8_t>(wLineCount + 1), {}));
    Append(line);
}

void CTranscriptPageRT::RemoveLastLine()
{
    CNumberedLineRT* last = pLastLineRT;
    if (last == nullptr)
        return;
    --wLineCount;
    wRowCount = static_cast<uint16_t>(wRowCount - last->CountRows());
    pLastLineRT = last->pPrevLine;
    // The cursor may stand on the line about to be deleted, so it moves to the new last line, or
    // to null on an emptied page.
    pLineCursor = pLastLineRT;
    if (pLastLineRT) {
        pLastLineRT->pNextLine = nullptr;
        pLastLineRT->pNext = nullptr;
    } else {
        pFirstLineRT = nullptr;
        pFirstLine = nullptr;
    }
    delete last;
}

// ---- CTranscriptRT -----------------------------------------------------------

CTranscriptRT::~CTranscriptRT()
{
    CTranscriptPageRT* page = pFirstPage;
    while (page != nullptr) {
        CTranscriptPageRT* next = page->pNextPage;
        delete page;
        page = next;
    }
    pFirstPage = pLookupCursor = pCurrentPage = pLastPage = nullptr;
}

// Works like the page's FindLine: a page's index equals its position in the list, since AppendPage
// numbers from wPageCount and TruncateFrom removes only the tail. A miss leaves the cursor alone.
CTranscriptPageRT* CTranscriptRT::FindPage(uint16_t index)
{
    CTranscriptPageRT* page = pLookupCursor ? pLookupCursor : pLastPage;
    if (page == nullptr)
        return nullptr;
    const int32_t steps = static_cast<int32_t>(index) - static_cast<int32_t>(page->wPageIndex);
    if (steps < 0) {
        for (int32_t i = 0; i < -steps && page != nullptr; ++i)
            page = page->pPrevPage;
    } else {
        for (int32_t i = 0; i < steps && page != nullptr; ++i)
            page = page->pNextPage;
    }
    if (page == nullptr)
        return nullptr;
    pLookupCursor = page;
    return page;
}

bool CTranscriptRT::AppendPage(uint32_t n)
{
    // Only the last page is compared: after pages 1 and 2, another 2 is refused but a 1 is
    // appended.
    if (pLastPage && pLastPage->dwPageNumber == n)
        return false;
    auto* page = new CTranscriptPageRT(wPageCount, n);
    if (pLastPage) {
        pLastPage->pNextPage = page;
        pLastPage->pNextInBucket = page;
        page->pPrevPage = pLastPage;
    } else {
        // The first page becomes the target of both cursors; later pages leave them where they
        // are, and Apply moves pCurrentPage itself.
        pFirstPage = pLookupCursor = pCurrentPage = page;
    }
    pLastPage = page;
    ++wPageCount;
    return true;
}

bool CTranscriptRT::TruncateFrom(uint16_t i)
{
    CTranscriptPageRT* page = FindPage(i);
    if (page == nullptr)
        return false;
    CTranscriptPageRT* previous = page->pPrevPage;
    // The cursors leave the doomed pages before any is deleted. With 4 pages and i = 2, pages 2
    // and 3 go, page 1 becomes last, and the count of 2 gives the next appended page index 2
    // again.
    pLastPage = pLookupCursor = pCurrentPage = previous;
    if (previous) {
        previous->pNextPage = nullptr;
        previous->pNextInBucket = nullptr;
    } else {
        pFirstPage = nullptr;
    }
    while (page != nullptr) {
        CTranscriptPageRT* next = page->pNextPage;
        delete page;
        --wPageCount;
        page = next;
    }
    return true;
}

// A marker only changes pages and returns without calling the notifier; a text line goes on to
// Insert. Either way the caller must not use line afterwards.
void CTranscriptRT::Apply(CNumberedLineRT* line)
{
    if (line->IsPageMarker()) {
        // The comparison is with the page last looked up, falling back to the last page, so an
        // earlier FindPage influences whether a marker counts as a restart.
        CTranscriptPageRT* cursor = pLookupCursor ? pLookupCursor : pLastPage;
        if (wPageCount > 0 && cursor && line->dwPageNumber < cursor->dwPageNumber) {
            // The numbering starts again: the marker's page and all after it go.
            if (TruncateFrom(line->wPageIndex))
                AppendPage(line->dwPageNumber);
            delete line;
            return;
        }
        AppendPage(line->dwPageNumber);
        // Moves at most one page, so the text that follows a marker starts on the page after the
        // current one.
        if (pCurrentPage && pCurrentPage->pNextPage)
            pCurrentPage = pCurrentPage->pNextPage;
        delete line;
        return;
    }

    if (pCurrentPage == nullptr)
        pCurrentPage = pLastPage;
    if (pCurrentPage == nullptr) {
        // Only after a truncation of every page; the line starts a page.
        AppendPage(line->dwPageNumber);
        pCurrentPage = pLastPage;
    }
    while (pCurrentPage->wPageIndex < line->wPageIndex) {
        if (pCurrentPage->pNextPage == nullptr) {
            // Skipped pages get consecutive numbers and only the line's own page takes its number.
            // From index 2 numbered 7, a line for index 5 numbered 40 creates pages numbered 8, 9
            // and 40.
            const uint32_t number = line->wPageIndex == pCurrentPage->wPageIndex + 1 ? line->dwPageNumber
                                                                                  : pCurrentPage->dwPageNumber + 1;
            // A refusal means the last page already carries this number, so the line goes there.
            // Without the break, the step below would follow a null next page.
            if (!AppendPage(number)) {
                pCurrentPage = pLastPage;
                break;
            }
        }
        pCurrentPage = pCurrentPage->pNextPage;
    }
    // A line for an earlier page takes the current page back with it, and it stays there for the
    // next call.
    while (line->wPageIndex < pCurrentPage->wPageIndex && pCurrentPage->pPrevPage)
        pCurrentPage = pCurrentPage->pPrevPage;
    const CNumberedLineRT* previousLast = pCurrentPage->pPrevPage ? pCurrentPage->pPrevPage->GetLastLineRT() : nullptr;
    pCurrentPage->Insert(line, previousLast);
    // Told after Insert, when the page is complete again. Calling an empty std::function would
    // throw, hence the test.
    if (m_notifier)
        m_notifier(kRealtimeChangeLine);
}

// ---- CStreamQueue ------------------------------------------------------------

CStreamQueue::~CStreamQueue()
{
    while (m_head) {
        CNodeSQ* next = m_head->next;
        delete m_head->line;
        delete m_head;
        m_head = next;
    }
    m_tail = nullptr;
}

void CStreamQueue::Enqueue(CNumberedLineRT* line)
{
    auto* node = new CNodeSQ;
    node->line = line;
    if (m_tail)
        m_tail->next = node;
    else
        m_head = node;
    m_tail = node;
}

// Only the tail is compared, so repeated revisions of one line collapse into the newest, while an
// equal line further forward stays queued and order is kept. A pointer obtained from Tail() is
// dangling after a replacement.
void CStreamQueue::Queue(CNumberedLineRT* line)
{
    if (m_tail && m_tail->line && m_tail->line->wPageIndex == line->wPageIndex &&
        m_tail->line->bLineNumber == line->bLineNumber) {
        delete m_tail->line;
        m_tail->line = line;
        return;
    }
    Enqueue(line);
}

CNumberedLineRT* CStreamQueue::RemoveTail()
{
    if (m_tail == nullptr)
        return nullptr;
    CNodeSQ* before = nullptr;
    // Nodes have no back link, so the one before the tail is found by walking from the head; a
    // single node leaves before null and empties the queue.
    if (m_head != m_tail) {
        before = m_head;
        while (before->next != m_tail)
            before = before->next;
    }
    CNumberedLineRT* line = m_tail->line;
    delete m_tail;
    m_tail = before;
    if (before)
        before->next = nullptr;
    else
        m_head = nullptr;
    return line;
}

CNumberedLineRT* CStreamQueue::PopHead()
{
    if (m_head == nullptr)
        return nullptr;
    CNodeSQ* node = m_head;
    m_head = node->next;
    // A tail left on the deleted node would make the next Enqueue write into freed memory.
    if (m_head == nullptr)
        m_tail = nullptr;
    CNumberedLineRT* line = node->line;
    delete node;
    return line;
}

// ---- consistency -------------------------------------------------------------

namespace {

// Returns false so that a check can record its reason and leave in one statement.
bool Fail(std::string* why, const std::string& text)
{
    if (why)
        *why = text;
    return false;
}

}  // namespace

// Stops at the first failure; on success why is left untouched.
bool CheckTranscriptRT(const CTranscriptRT& transcript, std::string* why)
{
    uint32_t index = 0;
    const CTranscriptPageRT* previous = nullptr;
    // A null cursor counts as seen, since it need not stand on a page.
    bool cursorSeen = transcript.GetLookupCursor() == nullptr;
    bool currentSeen = transcript.GetCurrentPage() == nullptr;
    for (const CTranscriptPageRT* page = transcript.GetFirstPage(); page; page = page->GetNextPage(), ++index) {
        const std::string at = "page " + std::to_string(index) + ": ";
        if (page->wPageIndex != index)
            return Fail(why, at + "index " + std::to_string(page->wPageIndex));
        if (page->pPrevPage != previous)
            return Fail(why, at + "previous link");
        if (page->pNextInBucket != page->pNextPage)
            return Fail(why, at + "base link");
        cursorSeen = cursorSeen || page == transcript.GetLookupCursor();
        currentSeen = currentSeen || page == transcript.GetCurrentPage();
        uint32_t lines = 0;
        uint32_t rows = 0;
        bool lineCursorSeen = page->GetLineCursor() == nullptr;
        const CNumberedLineRT* before = nullptr;
        const CNumberedLine* base = page->pFirstLine;
        for (const CNumberedLineRT* line = page->GetFirstLineRT(); line; line = line->pNextLine, ++lines) {
            if (line->pPrevLine != before)
                return Fail(why, at + "line " + std::to_string(lines) + " previous link");
            // The base's list is walked in step with this one. If it is shorter, base is null and
            // fails here, before its pNext is read below.
            if (base != line)
                return Fail(why, at + "line " + std::to_string(lines) + " not the base's");
            if (line->IsPageMarker())
                return Fail(why, at + "a page marker among the lines");
            lineCursorSeen = lineCursorSeen || line == page->GetLineCursor();
            rows += line->CountRows();
            base = base->pNext;
            before = line;
        }
        // Catches the opposite case, where the base's list goes on after the realtime one has
        // ended.
        if (base != nullptr)
            return Fail(why, at + "the base's list is longer");
        if (before != page->GetLastLineRT())
            return Fail(why, at + "last line");
        if (lines != page->GetLineCountRT())
            return Fail(why, at + "line count " + std::to_string(page->GetLineCountRT()) + " for " +
                                 std::to_string(lines));
        if (rows != page->wRowCount)
            return Fail(why, at + "row count");
        if (!lineCursorSeen)
            return Fail(why, at + "line cursor elsewhere");
        previous = page;
    }
    // After the loop, previous is the last page reached and index the number of pages walked; with
    // no pages they are null and 0.
    if (previous != transcript.GetLastPage())
        return Fail(why, "last page");
    if (index != transcript.GetPageCount())
        return Fail(why, "page count " + std::to_string(transcript.GetPageCount()) + " for " + std::to_string(index));
    if (!cursorSeen || !currentSeen)
        return Fail(why, "a cursor outside the pages");
    return true;
}
