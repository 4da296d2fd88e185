/*
 * Both range functions drive one cursor that steps over a transcript's lines and count the steps
 * it manages: first back from the point to find where the range starts, then forward to find how
 * long it is. A refused step marks the edge of the page or the file and simply shortens the range.
 * Speech flags read at the cursor decide where a question, answer or colloquy begins.
 */
#include "transcript/previewrange.h"

#include "transcript/txfile.h"
#include "transcript/txpage.h"

namespace {

// A place among a transcript's lines, moved one line at a time.
class CLineWalk {
public:
    CLineWalk(CTXFile& file, bool acrossPages) : m_file(file), m_acrossPages(acrossPages) {}

    // The line at (page, ordinal); false when there is none.
    bool At(uint32_t page, uint32_t ordinal)
    {
        const uint32_t lines = LineCount(page);
        if (ordinal == 0 || ordinal > lines)
            return false;
        m_page = page;
        m_ordinal = ordinal;
        return true;
    }
    bool Back()
    {
        if (m_ordinal > 1) {
            --m_ordinal;
            return true;
        }
        if (!m_acrossPages)
            return false;
        // The test comes before the decrement, so page 0 ends the loop without wrapping the
        // unsigned index. Pages without lines are stepped over, and the position changes only when
        // a line is found.
        for (uint32_t page = m_page; page-- > 0;) {
            if (const uint32_t lines = LineCount(page)) {
                m_page = page;
                m_ordinal = lines;
                return true;
            }
        }
        return false;
    }
    bool Forward()
    {
        if (m_ordinal < LineCount(m_page)) {
            ++m_ordinal;
            return true;
        }
        if (!m_acrossPages)
            return false;
        for (uint32_t page = m_page + 1; page < m_file.GetPageCount(); ++page) {
            if (LineCount(page) != 0) {
                m_page = page;
                m_ordinal = 1;
                return true;
            }
        }
        return false;
    }
    CTranscriptPoint Point() const { return CTranscriptPoint(m_page, m_ordinal, 0); }
    uint32_t Flags()
    {
        uint32_t flags = 0;
        if (CTranscriptPage* page = m_file.GetPage(m_page)) {
            if (const CNumberedLine* line = page->GetLine(m_ordinal - 1))
                flags = line->dwSpeechFlags;
            m_file.ReleasePage(page);
        }
        return flags;
    }

private:
    uint32_t LineCount(uint32_t index)
    {
        if (index >= m_file.GetPageCount())
            return 0;
        CTranscriptPage* page = m_file.GetPage(index);
        if (page == nullptr)
            return 0;
        const uint32_t lines = page->GetLineCount();
        m_file.ReleasePage(page);
        return lines;
    }

    CTXFile& m_file;
    bool m_acrossPages;
    uint32_t m_page = 0;
    uint32_t m_ordinal = 0;
};

constexpr uint32_t kKindMask = SPEECH_QUESTION | SPEECH_ANSWER | SPEECH_COLLOQUY;

bool StartsQuestion(uint32_t flags)
{
    // The kind must be question alone: a start line flagged as both question and answer does not
    // count.
    return (flags & SPEECH_QA_START) && (flags & kKindMask) == SPEECH_QUESTION;
}

bool StartsColloquy(uint32_t flags)
{
    return (flags & SPEECH_COLLOQUY_START) != 0;
}

}  // namespace

bool GetPreviewLineRange(CTXFile& file, CTranscriptPoint point, uint32_t lineCount, bool acrossPages,
                         CTranscriptPoint& first, uint32_t& count)
{
    CLineWalk walk(file, acrossPages);
    if (lineCount == 0 || !walk.At(point.GetPage(), point.GetLine()))
        return false;
    // An even count puts the extra line before the point: 4 gives 2 before and 1 after, 5 gives 2
    // and 2. Lines lacking on one side are not made up on the other.
    const uint32_t before = lineCount / 2;
    const uint32_t after = lineCount - before - 1;
    uint32_t back = 0;
    while (back < before && walk.Back())
        ++back;
    first = walk.Point();
    // The backward walk moved the cursor, so it returns to the point before the lines after it are
    // counted.
    walk.At(point.GetPage(), point.GetLine());
    uint32_t ahead = 0;
    while (ahead < after && walk.Forward())
        ++ahead;
    count = back + 1 + ahead;
    return true;
}

bool GetQuestionAnswerRange(CTXFile& file, CTranscriptPoint point, bool acrossPages, uint32_t maxLines,
                            bool withAnswer, CTranscriptPoint& first, uint32_t& count)
{
    CLineWalk walk(file, acrossPages);
    if (maxLines == 0 || !walk.At(point.GetPage(), point.GetLine()))
        return false;
    // Back to the line that starts the unit, within maxLines of the point.
    uint32_t back = 0;
    bool found = false;
    for (;;) {
        const uint32_t flags = walk.Flags();
        // With withAnswer clear, an answer's first line is a boundary too, so a point inside an
        // answer starts the range at that answer.
        if (StartsQuestion(flags) || StartsColloquy(flags) || (!withAnswer && (flags & SPEECH_QA_START))) {
            found = true;
            break;
        }
        // back stays at most maxLines - 1, which leaves room for the point's own line: with
        // maxLines 5 the search ends 4 lines above it.
        if (back + 1 >= maxLines || !walk.Back())
            break;
        ++back;
    }
    if (!found) {
        // No start within reach: the range begins at the point itself, not at some line in
        // mid-unit.
        walk.At(point.GetPage(), point.GetLine());
        back = 0;
    }
    first = walk.Point();
    // Forward to the line before the next unit, the point's line included.
    count = 1;
    while (count < maxLines && walk.Forward()) {
        const uint32_t flags = walk.Flags();
        const bool next = StartsQuestion(flags) || StartsColloquy(flags) || (!withAnswer && (flags & SPEECH_QA_START));
        if (next && count > back)
            break;
        ++count;
    }
    return true;
}
