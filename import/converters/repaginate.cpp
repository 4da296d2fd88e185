/*
 * Rebuilds a transcript with a new page length and, when asked, re-wrapped text, writing the
 * result to a new file. The source is read page by page. Pages outside the chosen range are copied
 * one for one, while lines inside it flow into an open output page that is written when full.
 * Re-wrapping first samples the source for its usual indents, then holds unfinished text in a
 * carry that passes from one source line, and one page, to the next. That carry must be flushed
 * when the range ends, before later pages are copied.
 */
#include "import/converters/repaginate.h"
#include "import/converters/workingtx.h"

#include "transcript/hitexcerpt.h"
#include "transcript/sessionmgr.h"
#include "transcript/txfile.h"
#include "transcript/txpage.h"
#include "transcript/txwriter.h"
#include "util/xerr.h"

#include <cstdio>
#include <vector>

namespace {

// Counts spaces only, so a tab ends the run. Text made up entirely of spaces returns its full
// length.
int32_t LeadingBlanks(const std::string& text)
{
    size_t n = 0;
    while (n < text.size() && text[n] == ' ')
        ++n;
    return static_cast<int32_t>(n);
}

struct OutLine {
    uint8_t position;
    std::string text;
    std::string timeStamp;
};

// One run's output side.
struct Output {
    CWorkingTranscript file;
    int32_t pageNumber = 0;
    uint32_t pageKind = 0;
    int32_t linePosition = 1;
    std::vector<OutLine> lines;
    std::string header;
    std::string footer;

    // Empties the caller's stamp, so further pieces of the same source line are added without one.
    void Add(const std::string& text, std::string& timeStamp)
    {
        lines.push_back({static_cast<uint8_t>(linePosition), text, timeStamp});
        // Only the first line written for a source line carries its stamp.
        timeStamp.clear();
        ++linePosition;
    }
    // Writes the gathered lines as one page, then resets for the next even if writing failed.
    // Header and footer stay until the caller replaces them, but the page flags drop to 0, so a
    // second page filled from the same source page does not repeat them.
    bool EmitPage()
    {
        CTranscriptPage page(0, static_cast<uint32_t>(pageNumber));
        page.SetPageFlags(pageKind);
        page.SetHeaderText(header);
        page.SetFooterText(footer);
        bool ok = true;
        for (const OutLine& l : lines) {
            std::string_view stamp(l.timeStamp);
            if (stamp.size() > 255)
                stamp = stamp.substr(0, 255);
            if (page.AddLine(l.position, l.text, stamp) == nullptr) {
                XErrReport("XERR_OUTOFMEMORY");
                ok = false;
                break;
            }
        }
        if (ok)
            ok = file.Writer().WritePage(page);
        lines.clear();
        linePosition = 1;
        ++pageNumber;
        pageKind = 0;
        return ok;
    }
};

}  // namespace

// Sets first and last as inclusive, zero-based page indexes. With 10 pages, StartIgnore 2 and
// EndIgnore 1, the range is 2 to 8.
void CTXRepaginator::GetPageRange(RepaginateSettings& settings, CTXFile& source, int32_t& first, int32_t& last)
{
    const int32_t count = source.GetPageCount();
    if (settings.PreserveMode == 0) {
        first = 0;
        last = count - 1;
        return;
    }
    if (settings.PreserveMode == 2) {
        uint16_t leading = 0, trailing = 0;
        (void)source.GetFlaggedPageCounts(leading, trailing);  // always true: the counts are computed from the pages
        // The counts go back into the caller's settings, replacing any values passed in.
        settings.StartIgnore = leading;
        settings.EndIgnore = trailing;
    }
    first = settings.StartIgnore;
    last = count - 1 - settings.EndIgnore;
    // Kept pages that cover the source leave no range to repaginate.
    if (static_cast<int32_t>(settings.StartIgnore) + settings.EndIgnore >= count) {
        // With last at -1 no index passes the range test, so every page is copied as it stands and
        // the end-of-range flush never runs.
        first = 0;
        last = -1;
    }
}

// Learns four indents from the speech flags. A start line gives its own indent, and the latest one
// seen wins. A continuation indent is taken from the line after a start line and accepted only
// when two such samples in a row agree: 5 then 5 is accepted, but 5, 3, 5 is not, because each
// mismatch replaces the candidate. An indent that is never confirmed keeps the value it had on
// entry.
void CTXRepaginator::LearnIndents(CTXFile& source, int32_t first, int32_t last)
{
    if (first > last)
        return;
    const int32_t middle = (first + last) / 2;
    int32_t qaCandidate = -1;
    int32_t colCandidate = -1;
    bool previousQa = false;
    bool previousCol = false;
    bool qaFound = false;
    bool colFound = false;
    for (int32_t index = first; index <= last; ++index) {
        CTranscriptPage* page = source.GetPage(static_cast<uint32_t>(index));
        if (page == nullptr)
            continue;
        for (CNumberedLine* line = page->GetFirstLine(); line != nullptr; line = line->GetNext()) {
            const std::string text(line->GetTextView());
            const int32_t n = LeadingBlanks(text);
            const bool isQa = (line->dwSpeechFlags & SPEECH_QA_START) != 0;
            const bool isCol = (line->dwSpeechFlags & SPEECH_COLLOQUY_START) != 0;
            bool doStep2 = true;
            if (!qaFound) {
                bool foundNow = false;
                if (previousQa && !isQa) {
                    if (n == qaCandidate) {
                        m_qaContinuationIndent = n;
                        qaFound = foundNow = true;
                    } else {
                        qaCandidate = n;
                    }
                }
                // Colloquy sampling waits until the question and answer indent is settled or the
                // middle page is reached, whichever comes first.
                if (!foundNow && index < middle)
                    doStep2 = false;
            }
            if (doStep2 && previousCol && !isCol) {
                if (n > 0 && n == colCandidate) {
                    m_colloquyContinuationIndent = n;
                    colFound = true;
                    // Leaves only the line loop, so the page is still released below. The page
                    // loop goes on if the question and answer indent is still open.
                    break;
                }
                colCandidate = n;
            }
            if (isQa)
                m_qaIndent = n;
            previousQa = isQa;
            if (isCol && (qaFound || index >= middle) && n > 0)
                m_colloquyIndent = n;
            previousCol = isCol;
        }
        source.ReleasePage(page);
        if (qaFound && colFound)
            break;
    }
}

// Takes one source line in text and joins it to the carry. When complete is set, text holds a line
// to write and carry holds what is left over. Otherwise text is empty and everything waits in
// carry for the next source line. Blank source lines therefore produce no line of their own here.
void CTXRepaginator::RewrapLine(int32_t width, std::string& text, std::string& carry, int32_t& previousIndent,
                                bool& questionOrAnswer, bool& colloquy, bool& complete)
{
    complete = false;
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    const int32_t own = LeadingBlanks(text);
    const bool hasBreak = text.find('\n') != std::string::npos;
    const bool newParagraph = questionOrAnswer || colloquy || hasBreak;
    bool colloquyIndented = false;
    if (newParagraph) {
        m_inQuestionAnswer = 0;
        m_inColloquy = 0;
    } else {
        // An unflagged line also counts as the start of colloquy when it is deeper than the
        // previous indent, sits exactly at the learned colloquy indent and follows a question,
        // answer or colloquy.
        colloquyIndented = own > previousIndent && own == m_colloquyIndent && (m_inQuestionAnswer || m_inColloquy);
    }
    // Decides whether this line starts a new paragraph or continues the carry. A deeper indent
    // starts one, and an equal indent continues. A shallower indent continues only when the join
    // flag says the line before it opened a speech: from indent 10 down to 5 joins after a
    // question, but otherwise starts afresh. A flagged line, or one with a line break, always
    // starts afresh.
    bool afresh;
    if (own > previousIndent)
        afresh = true;
    else if (own == previousIndent)
        afresh = newParagraph;
    else
        afresh = !(m_joinFlag && !newParagraph);
    // The old paragraph is finished first and the new line takes its place in the carry, not yet
    // wrapped. The speech flags stay set, so if the caller sends that line round again it still
    // gets its starting indent.
    if (afresh && !carry.empty()) {
        std::string line = text;
        text = carry;
        carry = line;
        complete = true;
        return;
    }
    // The carry is empty here, since a line with a break always starts afresh. It is written
    // whole, because wrapping would lose the break.
    if (hasBreak) {
        complete = true;
        return;
    }
    std::string line = carry;
    carry.clear();
    m_joinFlag = (questionOrAnswer || colloquy || colloquyIndented) ? 1 : 0;
    // Saved before this line's own flags are applied, to tell a continuation of earlier speech
    // from a line that opens it.
    const bool wasQa = m_inQuestionAnswer != 0;
    const bool wasCol = m_inColloquy != 0;
    if (questionOrAnswer)
        m_inQuestionAnswer = 1;
    if (colloquy)
        m_inColloquy = 1;

    const size_t length = text.size();
    size_t pos = static_cast<size_t>(own);
    while (pos < length) {
        const size_t start = pos;
        size_t end = pos;
        size_t next;
        bool nonHyphen = false;
        // Finds the next word, ending at a space or just after a hyphen that follows another
        // character. "well-known" gives "well-" and "known", while leading dashes stay with their
        // word. Two spaces in a row give an empty word, which keeps the double spacing when the
        // line is rebuilt.
        for (;;) {
            if (end >= length) {
                next = length;
                break;
            }
            const char c = text[end];
            if (c == ' ') {
                next = end + 1;
                break;
            }
            if (c == '-' && nonHyphen) {
                ++end;
                next = end;
                break;
            }
            if (c != '-')
                nonHyphen = true;
            ++end;
        }
        const std::string word = text.substr(start, end - start);
        // The 1 allows for the joining space. At width 10, "the quick" has 9 characters, so "fox"
        // would make 13 and moves to the carry with everything after it. A word longer than the
        // width is still placed when the line is empty, so each pass makes progress.
        if (!line.empty() && static_cast<int32_t>(line.size() + 1 + word.size()) > width) {
            const int32_t indent = m_inQuestionAnswer ? m_qaContinuationIndent
                                   : m_inColloquy     ? m_colloquyContinuationIndent
                                                      : own;
            carry = std::string(static_cast<size_t>(std::max(0, indent)), ' ') + text.substr(start);
            complete = true;
            break;
        }
        if (!line.empty()) {
            const size_t n = line.size();
            // A single hyphen after a letter marks a word split there, so the next piece joins
            // without a space. After a double dash the space is kept.
            const bool brokenAfterHyphen = n >= 2 && line[n - 1] == '-' && line[n - 2] != ' ' && line[n - 2] != '-';
            if (!brokenAfterHyphen)
                line += ' ';
        } else {
            const int32_t indent = questionOrAnswer                ? m_qaIndent
                                   : (colloquy || colloquyIndented) ? m_colloquyIndent
                                   : wasQa                          ? m_qaContinuationIndent
                                   : wasCol                         ? m_colloquyContinuationIndent
                                                                    : own;
            line = std::string(static_cast<size_t>(std::max(0, indent)), ' ');
        }
        line += word;
        // A line that is exactly full is finished even if no word follows, instead of waiting in
        // the carry.
        if (static_cast<int32_t>(line.size()) >= width)
            complete = true;
        pos = next;
    }
    if (complete) {
        // The start of the speech has now been written, so whatever is left is treated as its
        // continuation.
        questionOrAnswer = false;
        colloquy = false;
        previousIndent = own;
        text = line;
    } else {
        text.clear();
        carry = line;
    }
}

bool CTXRepaginator::RepaginatePages(CTXFile& source, const std::string& output, RepaginateSettings& settings,
                                     uint32_t& pageCount)
{
    Output out;
    if (!out.file.Create(output))
        return false;
    int32_t first = 0, last = -1;
    GetPageRange(settings, source, first, last);
    // The learned indents and paragraph state are members, so they are cleared here to keep one
    // run from affecting the next.
    m_qaIndent = m_colloquyIndent = m_qaContinuationIndent = m_colloquyContinuationIndent = 0;
    if (settings.Rewrap)
        LearnIndents(source, first, last);
    m_joinFlag = m_inQuestionAnswer = m_inColloquy = 0;

    // A first page number of 0 means the source's own first number, which is also stored back in
    // the settings.
    if (settings.FirstPageNumber == 0 && source.GetPageCount() > 0)
        settings.FirstPageNumber = static_cast<int32_t>(source.GetPageNumber(0));
    out.pageNumber = settings.FirstPageNumber;
    // Only the low byte counts, which keeps the limit within the 8-bit line position: 281 would
    // give 25.
    const int32_t maxLines = settings.RepaginateLines & 0xFF;
    const bool removeMode = settings.InsertLineOne == 0;
    const bool insertMode = !removeMode;
    std::string carry;
    std::string heldLineOne;
    int32_t previousIndent = 0;
    bool ok = true;

    bool inRange = false;
    // Adds one line, re-wrapped when asked; a line kept in the carry adds
    // nothing yet.
    auto emitLine = [&](bool rewrap, std::string text, std::string& timeStamp, bool& qa, bool& col) {
        if (rewrap) {
            bool complete = false;
            RewrapLine(settings.RewrapChars, text, carry, previousIndent, qa, col, complete);
            if (!complete)
                return;
        }
        out.Add(text, timeStamp);
    };
    auto emitPlain = [&](const std::string& text) {
        std::string noStamp;
        bool qa = false, col = false;
        emitLine(false, text, noStamp, qa, col);
    };

    for (uint32_t index = 0; ok && index < source.GetPageCount(); ++index) {
        CTranscriptPage* page = source.GetPage(index);
        if (page == nullptr) {
            char message[96];
            std::snprintf(message, sizeof message, "Page %u of the transcript could not be read.", index + 1);
            XErrSetError("NOPAGE", message);
            ok = false;
            break;
        }
        inRange = static_cast<int32_t>(index) >= first && static_cast<int32_t>(index) <= last;
        out.header = std::string(page->GetHeaderView());
        out.footer = std::string(page->GetFooterView());
        out.pageKind = page->GetPageFlags();
        // Without either setting, each output page keeps the number of its source page.
        if (!settings.SetFirstPage && !settings.Repaginate)
            out.pageNumber = static_cast<int32_t>(page->dwPageNumber);
        bool firstLine = true;
        for (CNumberedLine* line = page->GetFirstLine(); ok && line != nullptr; line = line->GetNext()) {
            std::string text(line->GetTextView());
            std::string stamp(line->GetText2View());
            bool qa = (line->dwSpeechFlags & SPEECH_QA_START) != 0;
            bool col = (line->dwSpeechFlags & SPEECH_COLLOQUY_START) != 0;
            // One source line can need several rounds when its wrapped text fills more than one
            // output line. The page-full test sits inside the loop so that those pieces can run on
            // to a new page.
            for (;;) {
                bool written = false;
                if (!inRange) {
                    emitLine(false, text, stamp, qa, col);
                    written = true;
                } else if (removeMode && firstLine) {
                    if (!settings.DiscardLineOne) {
                        if (settings.Repaginate) {
                            // Line one of the source page is held back and repeated at the top of
                            // each new page, since source and output pages no longer begin
                            // together.
                            heldLineOne = text;
                        } else {
                            emitLine(false, text, stamp, qa, col);
                            written = true;
                        }
                    }
                } else {
                    bool dropped = false;
                    // At the top of a new page blank lines are dropped, so the held line one is
                    // added only once there is real text to follow it.
                    if (settings.Repaginate && out.linePosition == 1) {
                        if (IsBlankText(text.c_str()))
                            dropped = true;
                        else if (removeMode && !settings.DiscardLineOne)
                            emitPlain(heldLineOne);
                    }
                    if (!dropped) {
                        if (settings.DiscardLineOne && insertMode && out.linePosition == 1)
                            emitPlain(std::string());
                        emitLine(settings.Rewrap != 0, text, stamp, qa, col);
                        written = true;
                    }
                }
                if (!written)
                    break;
                // Tested after each line, so a page goes out as soon as its last position is used.
                // It takes the header, footer and flags of the source page being read at that
                // moment.
                if (inRange && settings.Repaginate && out.linePosition > maxLines && !out.EmitPage()) {
                    ok = false;
                    break;
                }
                // A remainder wider than a line is wrapped again at once. A shorter one stays in
                // the carry to be joined with the next source line.
                if (settings.Rewrap && static_cast<int32_t>(carry.size()) > settings.RewrapChars) {
                    text = carry;
                    carry.clear();
                    continue;
                }
                break;
            }
            firstLine = false;
        }
        source.ReleasePage(page);
        if (!ok)
            break;
        // Copied pages, and pages that are not being repaginated, end where their source page
        // ends.
        if ((!inRange || !settings.Repaginate) && !out.EmitPage()) {
            ok = false;
            break;
        }
        if (static_cast<int32_t>(index) == last) {
            if (settings.DiscardLineOne && insertMode && out.linePosition < 3 && carry.empty()) {
                // The open page holds at most the inserted line: the
                // following pages add to it.
            } else {
                while (ok && (out.linePosition > 1 || !carry.empty())) {
                    const std::string pending = carry;
                    carry.clear();
                    emitPlain(pending);
                    if (out.linePosition > maxLines && !out.EmitPage())
                        ok = false;
                }
            }
        }
    }
    if (ok)
        ok = out.file.Finish();
    else
        out.file.Abandon();
    pageCount = static_cast<uint32_t>(out.pageNumber - settings.FirstPageNumber);
    return ok;
}

// The output is created only after the source has been opened, so a refused password or a failed
// open leaves the output path untouched.
bool CTXRepaginator::RepaginateTranscript(const std::string& source, const std::string& output,
                                          RepaginateSettings& settings, uint32_t& pageCount,
                                          const PasswordPrompt& prompt)
{
    std::string password;
    if (IsTranscriptPasswordProtected(source)) {
        if (!prompt || !prompt(password))
            return false;
    }
    CTXFile file;
    if (!file.Open(source, CTranscriptKey(password)))
        return false;
    return RepaginatePages(file, output, settings, pageCount);
}

bool RepaginateTranscript(const std::string& source, const std::string& output, RepaginateSettings& settings,
                          uint32_t& pageCount)
{
    CTXRepaginator repaginator;
    return repaginator.RepaginateTranscript(source, output, settings, pageCount);
}
