/*
 * Widens a hit in a transcript into an excerpt, and measures and draws a row with one word set
 * off. An excerpt is either a fixed number of rows around the hit, found by page arithmetic, or
 * the question and answer around it, found by two cursors that walk outward from the hit's row.
 * Pages taken from the file have to be released; a cursor holds one page at a time, and the step
 * functions swap it when they cross a page boundary.
 */
#include "transcript/hitexcerpt.h"

#include "transcript/txfile.h"
#include "transcript/txpage.h"
#include "util/xfilename.h"

#include <algorithm>

namespace {

constexpr int32_t kRowBuffer = 2048;

int32_t RowCount(CTXFile& file, uint32_t index)
{
    CTranscriptPage* page = file.GetPage(index);
    if (!page)
        return 0;
    const int32_t rows = page->wRowCount;
    file.ReleasePage(page);
    return rows;
}

// The line number and speech flags of a row.
void RowInfo(const CTranscriptPage* page, int32_t row, int32_t& lineNumber, uint32_t& flags)
{
    char buffer[kRowBuffer];
    lineNumber = 0;
    flags = 0;
    if (page)
        page->GetRowText(row, buffer, kRowBuffer, nullptr, &lineNumber, &flags);
}

enum class RowKind { Question, Answer, Other };

RowKind KindOf(uint32_t flags)
{
    // Tested first, so a row that carries both flags counts as a question.
    if (flags & SPEECH_QUESTION)
        return RowKind::Question;
    if (flags & SPEECH_ANSWER)
        return RowKind::Answer;
    return RowKind::Other;
}

}  // namespace

bool StepRowBack(CTXFile& file, CRowCursor& cursor)
{
    if (cursor.nRow > 0) {
        --cursor.nRow;
        return true;
    }
    // The new page is taken before the old one is released, and the cursor changes only once a
    // page with rows is found, so after a false it stands where it was and still holds its page.
    // From row 0 of page 5, with page 4 empty and 20 rows on page 3, it lands on row 19 of page 3.
    for (uint32_t index = cursor.wPage; index-- > 0;) {
        CTranscriptPage* page = file.GetPage(index);
        if (!page)
            return false;
        if (page->wRowCount == 0) {
            file.ReleasePage(page);
            continue;
        }
        file.ReleasePage(cursor.pPage);
        cursor.pPage = page;
        cursor.wPage = static_cast<uint16_t>(index);
        cursor.nRow = page->wRowCount - 1;
        return true;
    }
    return false;
}

bool StepRowForward(CTXFile& file, CRowCursor& cursor)
{
    if (cursor.pPage && cursor.nRow + 1 < cursor.pPage->wRowCount) {
        ++cursor.nRow;
        return true;
    }
    const uint32_t count = file.GetPageCount();
    for (uint32_t index = cursor.wPage + 1u; index < count; ++index) {
        CTranscriptPage* page = file.GetPage(index);
        if (!page)
            return false;
        if (page->wRowCount == 0) {
            file.ReleasePage(page);
            continue;
        }
        file.ReleasePage(cursor.pPage);
        cursor.pPage = page;
        cursor.wPage = static_cast<uint16_t>(index);
        cursor.nRow = 0;
        return true;
    }
    return false;
}

bool GetFixedExcerpt(CTXFile& file, CTranscriptPoint& start, CTranscriptPoint& end, int32_t& rowsBefore,
                     int32_t& rowsAfter, int32_t rowCount, bool includeHitRow)
{
    // With the hit row included, 6 rows split into 3 after and 2 before; without it, 5 rows give 2
    // after and 3 before. The counts keep this split even when the transcript's start or end cuts
    // the excerpt short.
    rowsAfter = rowCount / 2;
    rowsBefore = rowCount - rowsAfter - (includeHitRow ? 1 : 0);
    const uint32_t pageCount = file.GetPageCount();

    int32_t row = 0;
    file.GetRowIndex(start.GetPage(), start.GetLine(), start.GetColumn(), row);
    uint32_t startPage = start.GetPage();
    row -= rowsBefore;
    // A negative row is a distance above the page's top: hit row 1 less 4 rows is -3, which a
    // previous page of 25 rows turns into row 22. Pages without rows add nothing and are passed
    // over.
    while (row < 0) {
        if (startPage == 0) {
            row = 0;
            break;
        }
        --startPage;
        row += RowCount(file, startPage);
    }
    const int32_t startRow = row;

    row = 0;
    file.GetRowIndex(end.GetPage(), end.GetLine(), end.GetColumn(), row);
    uint32_t endPage = end.GetPage();
    row += rowsAfter;
    // The mirror case: row 27 on a page of 25 rows is row 2 of the next page. On the last page the
    // row is held to the last one there, or to 0 when there is none.
    for (;;) {
        const int32_t rows = RowCount(file, endPage);
        if (row < rows)
            break;
        if (endPage + 1 >= pageCount) {
            row = std::max(rows - 1, 0);
            break;
        }
        row -= rows;
        ++endPage;
    }
    const int32_t endRow = row;

    // Rows are positions on a page while points hold line numbers, so the row is read back for its
    // number; the column stays the hit's own.
    auto bound = [&](uint32_t page, int32_t r, const CTranscriptPoint& point) {
        CTranscriptPage* p = file.GetPage(page);
        int32_t lineNumber = 0;
        uint32_t flags = 0;
        RowInfo(p, r, lineNumber, flags);
        file.ReleasePage(p);
        return CTranscriptPoint(page, static_cast<uint32_t>(lineNumber), point.GetColumn());
    };
    const CTranscriptPoint newStart = bound(startPage, startRow, start);
    const CTranscriptPoint newEnd = bound(endPage, endRow, end);
    start = newStart;
    end = newEnd;
    return true;
}

namespace {

// Classify picks a walking state from the current row's flags. Waiting pauses a cursor while the
// other one searches, and AtEdge marks one that ran out of transcript; Act moves a cursor in none
// of these three.
enum class State { Classify, InQuestion, InAnswer, InOther, Waiting, AtEdge };

// These bits tell what a part is and which of its ends have been seen; with both top and bottom it
// is complete.
enum : uint32_t { kKindQuestion = 1, kKindAnswer = 2, kKindTop = 4, kKindBottom = 8 };

struct ExchangeCursor {
    CRowCursor at;
    uint32_t flags = 0;
    State state = State::Classify;
    State next = State::Classify;
    uint32_t kind = 0;
    uint32_t nextKind = 0;
    bool questionFound = false;
    bool answerFound = false;
    bool backward = false;

    bool Idle() const { return state == State::Classify || state == State::Waiting || state == State::AtEdge; }
    bool Complete() const { return (kind & kKindTop) && (kind & kKindBottom); }
};

class ExchangeWalk {
public:
    ExchangeWalk(CTXFile& file, int32_t& rowsBefore, int32_t& rowsAfter) : m_file(file), m_before(rowsBefore), m_after(rowsAfter)
    {
        m_b.backward = true;
    }

    ExchangeCursor& B() { return m_b; }
    ExchangeCursor& F() { return m_f; }

    // Runs the passes; answers whether the exchange completed (the cursors
    // are then adjusted inward).
    void Run(int32_t maxRows, bool limitRows)
    {
        const auto limited = [&] { return limitRows && m_total >= maxRows; };
        // Take rows 0 other, 1 and 2 question, 3 and 4 answer, 5 question, with the hit on row 2.
        // In the first pass the cursors stop on rows 0 and 3: the question is complete, the
        // backward cursor waits and the forward one goes on through the answer to row 5. Adjust
        // then pulls both in, giving rows 1 to 4, with 1 before and 2 after. Under a limit of 3
        // rows the walk stops on rows 1 and 3, without Adjust.
        for (;;) {
            if (limited() || (m_b.state == State::AtEdge && m_f.state == State::AtEdge))
                return;
            for (ExchangeCursor* c : {&m_b, &m_f}) {
                if (c->state != State::Classify)
                    continue;
                switch (KindOf(c->flags)) {
                case RowKind::Question:
                    c->state = State::InQuestion;
                    // A kind carried over from the last pass already holds the end by which the
                    // cursor entered this part, so it is not overwritten.
                    if (c->kind == 0)
                        c->kind = kKindQuestion;
                    break;
                case RowKind::Answer:
                    c->state = State::InAnswer;
                    if (c->kind == 0)
                        c->kind = kKindAnswer;
                    break;
                case RowKind::Other:
                    c->state = State::InOther;
                    c->kind = 0;
                    break;
                }
            }
            for (ExchangeCursor* c : {&m_b, &m_f}) {
                if (c->next != State::Waiting && c->next != State::AtEdge) {
                    c->next = State::Classify;
                    c->nextKind = 0;
                }
            }
            ExchangeCursor* turn = &m_b;
            for (;;) {
                if (limited())
                    return;
                Act(*turn);
                KindCheck(*turn);
                if (m_b.Idle() && m_f.Idle())
                    break;
                turn = turn == &m_b ? &m_f : &m_b;
            }
            if ((m_b.questionFound || m_f.questionFound) && (m_b.answerFound || m_f.answerFound)) {
                Adjust();
                return;
            }
            // An answer is looked for below its question and a question above its answer, so the
            // cursor facing the other way waits.
            if (turn->questionFound) {
                if (m_f.next != State::Waiting && m_b.next != State::AtEdge)
                    m_b.next = State::Waiting;
            } else if (turn->answerFound) {
                if (m_b.next != State::Waiting && m_f.next != State::AtEdge)
                    m_f.next = State::Waiting;
            }
            // When the searching cursor has run out of transcript the waiting one takes over;
            // otherwise both would stay idle and the passes would never end.
            if (m_b.next == State::Waiting && m_f.next == State::AtEdge) {
                m_b.state = State::Classify;
                m_f.state = State::AtEdge;
            } else if (m_f.next == State::Waiting && m_b.next == State::AtEdge) {
                m_f.state = State::Classify;
                m_b.state = State::AtEdge;
            } else {
                m_b.state = m_b.next;
                m_f.state = m_f.next;
            }
        }
    }

    void ReadFlags(ExchangeCursor& c)
    {
        int32_t lineNumber = 0;
        RowInfo(c.at.pPage, c.at.nRow, lineNumber, c.flags);
    }

    // Starts at 1 for the hit row and counts each step, including the row beyond a part that
    // Adjust later gives back.
    int32_t m_total = 1;
    bool m_shared = true;

private:
    // While both cursors walk the part that holds the hit, each sees one of its ends; joining the
    // bits lets the later one find the part complete.
    void Union()
    {
        if (m_shared)
            m_b.kind = m_f.kind = m_b.kind | m_f.kind;
    }

    void Act(ExchangeCursor& c)
    {
        if (c.Idle())
            return;
        const bool stepped = c.backward ? StepRowBack(m_file, c.at) : StepRowForward(m_file, c.at);
        // A failed step adds no row and sets no end bit; AtEdge in next outlasts the reset made in
        // each pass.
        if (!stepped) {
            c.state = State::Classify;
            c.next = State::AtEdge;
            return;
        }
        (c.backward ? m_before : m_after) += 1;
        ++m_total;
        ReadFlags(c);
        const RowKind row = KindOf(c.flags);
        // Backward, a part ends at its top; forward, at its bottom.
        const uint32_t reached = c.backward ? kKindTop : kKindBottom;
        const uint32_t other = c.backward ? kKindBottom : kKindTop;
        switch (c.state) {
        case State::InQuestion:
            if (row == RowKind::Question)
                return;
            c.kind |= reached;
            c.state = State::Classify;
            Union();
            if (c.kind & other)
                ++m_questions;
            // The cursor already stands on a row of the neighbouring part, so nextKind records
            // that near end at once. Only the forward cursor goes straight on into the answer; the
            // backward one is classified afresh.
            if (row == RowKind::Answer) {
                c.nextKind = kKindAnswer | other;
                c.next = c.backward ? State::Classify : State::InAnswer;
            }
            return;
        case State::InAnswer:
            if (row == RowKind::Answer)
                return;
            c.kind |= reached;
            c.state = State::Classify;
            Union();
            if (c.kind & other)
                ++m_answers;
            if (row == RowKind::Question) {
                c.nextKind = kKindQuestion | other;
                c.next = c.backward ? State::InQuestion : State::Classify;
            }
            return;
        case State::InOther:
            if (row == RowKind::Answer) {
                c.kind = kKindAnswer | other;
                c.state = State::InAnswer;
            } else if (row == RowKind::Question) {
                c.kind = kKindQuestion | other;
                c.state = State::InQuestion;
            }
            return;
        default:
            return;
        }
    }

    void KindCheck(ExchangeCursor& c)
    {
        if (!c.Complete())
            return;
        if ((c.kind & kKindAnswer) && m_answers > 0)
            c.answerFound = true;
        if ((c.kind & kKindQuestion) && m_questions > 0)
            c.questionFound = true;
        // The finished part gives way to the next one. The first completion does this for both
        // cursors and ends the sharing of kinds, as their ways part there.
        c.kind = c.nextKind;
        if (m_shared) {
            m_b.kind = m_b.nextKind;
            m_f.kind = m_f.nextKind;
            m_shared = false;
        }
    }

    // Each cursor's last step took it onto the first row beyond its part:
    // one row back inward. A cursor that stopped at the transcript's edge
    // stands on a row of the part and stays.
    void Adjust()
    {
        if (m_f.next != State::AtEdge && StepRowBack(m_file, m_f.at))
            --m_after;
        if (m_b.next != State::AtEdge && StepRowForward(m_file, m_b.at))
            --m_before;
    }

    CTXFile& m_file;
    int32_t& m_before;
    int32_t& m_after;
    ExchangeCursor m_b;
    ExchangeCursor m_f;
    uint32_t m_questions = 0;
    uint32_t m_answers = 0;
};

}  // namespace

bool GetExchangeExcerpt(CTXFile& file, CTranscriptPoint& start, CTranscriptPoint& end, int32_t& rowsBefore,
                        int32_t& rowsAfter, int32_t, int32_t maxRows, bool limitRows)
{
    int32_t row = 0;
    if (!file.GetRowIndex(start.GetPage(), start.GetLine(), 0, row))
        return false;
    // Taken twice so that each cursor owns its page and can step away from it and release it
    // alone.
    CTranscriptPage* pageB = file.GetPage(start.GetPage());
    CTranscriptPage* pageF = file.GetPage(start.GetPage());
    if (!pageB || !pageF) {
        file.ReleasePage(pageB);
        file.ReleasePage(pageF);
        return false;
    }
    // The walk adds to the counts passed in; a false return above leaves the caller's points and
    // counts as they were.
    int32_t before = rowsBefore;
    int32_t after = rowsAfter;
    ExchangeWalk walk(file, before, after);
    walk.B().at = {static_cast<uint16_t>(start.GetPage()), row, pageB};
    walk.F().at = {static_cast<uint16_t>(start.GetPage()), row, pageF};
    walk.ReadFlags(walk.B());
    walk.ReadFlags(walk.F());
    walk.Run(maxRows, limitRows);

    int32_t lineB = 0;
    int32_t lineF = 0;
    uint32_t flags = 0;
    RowInfo(walk.B().at.pPage, walk.B().at.nRow, lineB, flags);
    RowInfo(walk.F().at.pPage, walk.F().at.nRow, lineF, flags);
    start = CTranscriptPoint(walk.B().at.wPage, static_cast<uint32_t>(lineB), 0);
    end = CTranscriptPoint(walk.F().at.wPage, static_cast<uint32_t>(lineF), 255);
    // The cursors' current pages are released, not pageB and pageF, which a step across a page
    // boundary has already given back.
    file.ReleasePage(walk.B().at.pPage);
    file.ReleasePage(walk.F().at.pPage);
    rowsBefore = before;
    rowsAfter = after;
    return true;
}

CHighlightSplit SplitHighlightedRow(std::string_view text, int32_t column)
{
    const size_t length = text.size();
    // A negative column becomes 0 before the cast, which would otherwise make it huge; one past
    // the end becomes the length, since substr throws beyond it. In a row of 11 characters, column
    // 99 gives 11, with word and rest empty.
    const size_t at = std::min<size_t>(length, column < 0 ? 0 : static_cast<size_t>(column));
    const size_t word = at < length ? std::min(GetWordLength(text, length, at), length - at) : 0;
    return {text.substr(0, at), text.substr(at, word), text.substr(at + word)};
}

int32_t MeasureHighlightedRow(ITXRowDevice& dc, std::string_view text, int32_t column)
{
    // The word is measured with its own flag, as its width may differ in that style;
    // DrawHighlightedRow advances x by the same widths.
    const CHighlightSplit s = SplitHighlightedRow(text, column);
    return dc.GetTextWidth(s.prefix, false) + dc.GetTextWidth(s.word, true) + dc.GetTextWidth(s.rest, false);
}

bool DrawHighlightedRow(ITXRowDevice& dc, std::string_view text, int32_t column, int32_t x, int32_t y)
{
    const CHighlightSplit s = SplitHighlightedRow(text, column);
    dc.TextOut(x, y, s.prefix, false);
    x += dc.GetTextWidth(s.prefix, false);
    dc.TextOut(x, y, s.word, true);
    x += dc.GetTextWidth(s.word, true);
    return dc.TextOut(x, y, s.rest, false);
}

bool IsBlankText(const char* text)
{
    // Null counts as blank, and so does an empty text; a tab or a carriage return counts as
    // content.
    if (!text)
        return true;
    for (; *text; ++text) {
        if (*text != ' ' && *text != '\n')
            return false;
    }
    return true;
}
