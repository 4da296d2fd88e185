/*
 * Searches transcript rows for a pattern that may run on from one row, or one page, into the next.
 * Lines are split into rows, a row source hands them out page by page, and a walker copies them
 * into a sliding window. The forward and backward searches join the window's rows into one string,
 * look for the pattern there and turn offsets back into transcript points. The row source holds
 * one page at a time, so row text obtained earlier dies when another page is loaded. The find-all
 * search feeds the end of each match back in as the next start.
 */
#include "txview/txfind.h"

#include "platform/codepage/codepage.h"
#include "transcript/txfile.h"
#include "transcript/txpage.h"

#include <deque>

namespace {

// Columns are bytes of an 8-bit field; the view shows nothing from here on.
constexpr uint32_t kLastColumn = 255;

// A row copied out of its source (the source may give its page back) and,
// without match case, folded to upper case once.
struct RowRec {
    uint32_t page = 0;
    uint32_t row = 0;
    uint32_t line = 0;
    uint32_t first = 0;
    // Offsets into this text become columns by adding first, so folding has to keep the byte
    // count.
    std::string text;
};

// Holds no position of its own: the searches step from the RowRec at either end of their window.
class RowWalker {
public:
    RowWalker(ITxFindRows& rows, bool fold) : m_rows(rows), m_fold(fold) {}

    bool Fetch(uint32_t page, uint32_t row, RowRec& out)
    {
        TxFindRow r;
        if (!m_rows.Row(page, row, r))
            return false;
        out.page = page;
        out.row = row;
        out.line = r.line;
        out.first = r.firstColumn;
        out.text = m_fold ? codepage::AnsiUpper(r.text) : std::string(r.text);
        return true;
    }
    // The next row, skipping pages that have none.
    bool Next(uint32_t page, uint32_t row, uint32_t& nextPage, uint32_t& nextRow)
    {
        // For a page without rows callers pass row 0; 1 is not below a count of 0, so the walk
        // goes on to later pages.
        if (row + 1 < m_rows.RowCount(page)) {
            nextPage = page;
            nextRow = row + 1;
            return true;
        }
        const uint32_t count = m_rows.PageCount();
        for (uint32_t p = page + 1; p < count; ++p) {
            if (m_rows.RowCount(p) > 0) {
                nextPage = p;
                nextRow = 0;
                return true;
            }
        }
        return false;
    }
    // The row before, skipping pages that have none.
    bool Prev(uint32_t page, uint32_t row, uint32_t& prevPage, uint32_t& prevRow)
    {
        if (row > 0) {
            prevPage = page;
            prevRow = row - 1;
            return true;
        }
        // The test comes before the decrement, so page 0 ends the loop without wrapping; from page
        // 3 it tries 2, 1 and 0.
        for (uint32_t p = page; p-- > 0;) {
            const uint32_t n = m_rows.RowCount(p);
            if (n > 0) {
                prevPage = p;
                prevRow = n - 1;
                return true;
            }
        }
        return false;
    }
    bool FetchNext(const RowRec& from, RowRec& out)
    {
        uint32_t p = 0, r = 0;
        return Next(from.page, from.row, p, r) && Fetch(p, r, out);
    }
    bool FetchPrev(const RowRec& from, RowRec& out)
    {
        uint32_t p = 0, r = 0;
        return Prev(from.page, from.row, p, r) && Fetch(p, r, out);
    }
    ITxFindRows& Rows() { return m_rows; }

private:
    ITxFindRows& m_rows;
    bool m_fold;
};

// Rows joined with one blank between neighbours (none after a row that
// ends with one), and where each row's part begins.
struct Joined {
    std::string text;
    std::vector<size_t> offsets;  // per row of the window
};

// The offset is taken after the blank, so the blank belongs to no row: "the" and "cat" give "the
// cat" with offsets 0 and 4. An empty row between "a" and "b" adds no second blank: the text is "a
// b", the offsets 0, 2 and 2.
void AppendRow(Joined& j, std::string_view part)
{
    // The offsets, not the text, tell whether a row came before: after an empty first row the text
    // is still empty, yet a blank is due.
    if (!j.offsets.empty() && (j.text.empty() || j.text.back() != ' '))
        j.text.push_back(' ');
    j.offsets.push_back(j.text.size());
    j.text.append(part);
}

bool IsBoundary(const std::string& text, size_t pos)
{
    return pos >= text.size() || !IsAnsiWordChar(static_cast<unsigned char>(text[pos]));
}

// The point of a match offset: the start falls in the first row whose part
// reaches past it (a start on a joining blank goes to the next row's start);
// the end, exclusive, in the last row whose part begins before it.
CTranscriptPoint StartPoint(const Joined& j, const std::deque<RowRec>& win, size_t parts, size_t s,
                            const std::vector<size_t>& lens)
{
    for (size_t i = 0; i < parts; ++i) {
        if (j.offsets[i] + lens[i] > s) {
            const size_t col = s < j.offsets[i] ? 0 : s - j.offsets[i];
            return CTranscriptPoint(win[i].page, win[i].line, static_cast<uint32_t>(win[i].first + col));
        }
    }
    const RowRec& last = win[parts - 1];
    return CTranscriptPoint(last.page, last.line, static_cast<uint32_t>(last.first + lens[parts - 1]));
}

CTranscriptPoint EndPoint(const Joined& j, const std::deque<RowRec>& win, size_t parts, size_t e,
                          const std::vector<size_t>& lens)
{
    for (size_t i = parts; i-- > 0;) {
        if (j.offsets[i] < e || i == 0) {
            const size_t into = e > j.offsets[i] ? e - j.offsets[i] : 0;
            // Clipping keeps a joining blank out of the range. In "the cat" a match of "the " ends
            // at 4, which is not past the second row's offset 4, so the first row takes it and 4
            // is cut to its length 3.
            const size_t col = into < lens[i] ? into : lens[i];
            return CTranscriptPoint(win[i].page, win[i].line, static_cast<uint32_t>(win[i].first + col));
        }
    }
    return {};
}

// The match at `pos` of the joined rows, accepted on the current row.
TxFindMatch MakeMatch(const Joined& j, const std::deque<RowRec>& win, size_t pos, size_t m,
                      const std::vector<size_t>& lens, const RowRec& cur)
{
    TxFindMatch match;
    match.range = CTranscriptRange(StartPoint(j, win, win.size(), pos, lens),
                                   EndPoint(j, win, win.size(), pos + m, lens));
    // The row named here is the one the match starts in when searching forwards, and the one it
    // ends in when searching backwards.
    match.page = cur.page;
    match.line = cur.line;
    return match;
}

// A match has to start in win[0], at offset k or later. Each turn drops that row and goes on with
// the next at offset 0; the search does not wrap round at the end of the transcript.
std::optional<TxFindMatch> FindForwards(RowWalker& walk, const std::string& pat, uint32_t startPage,
                                        uint32_t startRow, size_t k, bool wholeWord)
{
    std::deque<RowRec> win(1);
    if (!walk.Fetch(startPage, startRow, win[0]))
        return std::nullopt;
    const size_t m = pat.size();
    for (;;) {
        // Join as many following rows as a match starting in the first row
        // could reach into.
        size_t extra = 0;
        // Rows kept from the turn before are counted first, so only the shortfall is fetched.
        for (size_t i = 1; i < win.size(); ++i)
            extra += 1 + win[i].text.size();
        while (extra < m) {
            RowRec next;
            if (!walk.FetchNext(win.back(), next))
                break;
            extra += 1 + next.text.size();
            win.push_back(std::move(next));
        }
        const RowRec& cur = win[0];
        if (k < cur.text.size()) {
            Joined j;
            std::vector<size_t> lens;
            for (const RowRec& r : win) {
                AppendRow(j, r.text);
                lens.push_back(r.text.size());
            }
            // A match starting in a later row waits until that row is win[0]; otherwise page and
            // line would name the wrong row. Stepping by one byte, not by m, also tries candidates
            // that overlap a rejected one.
            for (size_t pos = j.text.find(pat, k); pos != std::string::npos && pos < cur.text.size();
                 pos = j.text.find(pat, pos + 1)) {
                // The joined text holds the row from its first byte even when k is greater, so the
                // byte before the match can be checked: with k = 3, "cat" in "concat" is refused
                // because of the "n".
                if (wholeWord && !((pos == 0 || IsBoundary(j.text, pos - 1)) && IsBoundary(j.text, pos + m)))
                    continue;
                return MakeMatch(j, win, pos, m, lens, cur);
            }
        }
        // The pattern has at least one byte, so a single row here means the loop above could fetch
        // no other; the search ends unless this second try succeeds.
        if (win.size() == 1) {
            RowRec next;
            if (!walk.FetchNext(win[0], next))
                return std::nullopt;
            win[0] = std::move(next);
        } else {
            win.pop_front();
        }
        k = 0;
    }
}

// Here the current row is win.back(), and earlier rows are joined in front of it so that a match
// may begin in them. The limit is how many bytes of the current row may take part; npos is cut
// down to the row's length.
std::optional<TxFindMatch> FindBackwards(RowWalker& walk, const std::string& pat, uint32_t startPage,
                                         uint32_t startRow, size_t limit, bool wholeWord)
{
    std::deque<RowRec> win(1);
    if (!walk.Fetch(startPage, startRow, win[0]))
        return std::nullopt;
    const size_t m = pat.size();
    for (;;) {
        size_t before = 0;
        for (size_t i = 0; i + 1 < win.size(); ++i)
            before += win[i].text.size() + 1;
        while (before < m) {
            RowRec prev;
            if (!walk.FetchPrev(win.front(), prev))
                break;
            before += prev.text.size() + 1;
            win.push_front(std::move(prev));
        }
        const RowRec& cur = win.back();
        if (limit > cur.text.size())
            limit = cur.text.size();
        if (limit > 0) {
            Joined j;
            std::vector<size_t> lens;
            for (size_t i = 0; i + 1 < win.size(); ++i) {
                AppendRow(j, win[i].text);
                lens.push_back(win[i].text.size());
            }
            AppendRow(j, std::string_view(cur.text).substr(0, limit));
            lens.push_back(limit);
            // A match has to end past this offset; one that ends earlier is found when its own row
            // is the current one.
            const size_t boundary = j.offsets.back();
            // The character after a match that ends where the search began
            // is the row's own, not the end of the text.
            auto after = [&](size_t end) {
                if (end < j.text.size())
                    return IsBoundary(j.text, end);
                // With "cat" in "cats" and a limit of 3, the joined text ends at 3 but the row
                // goes on with "s", so a whole-word match is refused.
                return IsBoundary(cur.text, limit);
            };
            // Offsets only fall, so the first match that ends at or before the boundary ends the
            // loop. At 0 it has to stop explicitly: pos - 1 would wrap to npos and rfind would
            // start again from the end.
            for (size_t pos = j.text.rfind(pat); pos != std::string::npos && pos + m > boundary;
                 pos = pos == 0 ? std::string::npos : j.text.rfind(pat, pos - 1)) {
                if (wholeWord && !((pos == 0 || IsBoundary(j.text, pos - 1)) && after(pos + m)))
                    continue;
                return MakeMatch(j, win, pos, m, lens, cur);
            }
        }
        if (win.size() == 1) {
            RowRec prev;
            if (!walk.FetchPrev(win[0], prev))
                return std::nullopt;
            win[0] = std::move(prev);
        } else {
            win.pop_back();
        }
        // The caller's limit applies to the start row alone; the rows before it are searched
        // whole.
        limit = win.back().text.size();
    }
}

}  // namespace

// Returns the row count when no row at or after the point is found, so callers have to test the
// result before using it.
uint32_t ITxFindRows::RowOf(uint32_t page, uint32_t line, uint32_t column)
{
    const uint32_t count = RowCount(page);
    std::optional<uint32_t> lastOfLine;
    for (uint32_t i = 0; i < count; ++i) {
        TxFindRow r;
        if (!Row(page, i, r))
            break;
        if (r.line == line) {
            // The row's end column still belongs to it, so the exclusive end of a match maps back
            // to the row it ended in. With "abc" at column 0 and "de" at column 4, column 3 gives
            // the first row, 4 the second, and 9 falls back to the second as the line's last.
            if (column <= r.firstColumn + r.text.size())
                return i;
            lastOfLine = i;
        } else if (lastOfLine) {
            return *lastOfLine;
        } else if (r.line > line) {
            // The line has no row here, so the first row of a later line is taken. This relies on
            // line numbers rising down the page.
            return i;
        }
    }
    return lastOfLine ? *lastOfLine : count;
}

// Line feeds separate rows and belong to none: "ab", a line feed and "cd" give rows at columns 0
// and 3. An empty line yields one empty row. The rows are views of the page's text, so the page
// has to stay held while they are in use.
void SplitPageRows(const CTranscriptPage& page, std::vector<TxFindRow>& rows)
{
    rows.clear();
    for (const CNumberedLine* line = page.GetFirstLine(); line; line = line->GetNext()) {
        const std::string_view text = line->GetTextView();
        uint32_t c = 0;
        for (;;) {
            uint32_t e = c;
            while (e < text.size() && text[e] != '\n' && e != kLastColumn)
                ++e;
            TxFindRow row;
            row.line = line->bLineNumber;
            row.firstColumn = c;
            row.text = c < text.size() ? text.substr(c, e - c) : std::string_view();
            rows.push_back(row);
            // Stopping here also keeps c from passing kLastColumn, which the inner loop tests with
            // != alone.
            if (e >= text.size() || e >= kLastColumn)
                break;
            c = e + 1;
        }
    }
}

CTXFileFindRows::~CTXFileFindRows()
{
    if (m_page)
        m_file.ReleasePage(m_page);
}

uint32_t CTXFileFindRows::PageCount()
{
    return m_file.GetPageCount();
}

// Gives the former page back and replaces m_rows, so a TxFindRow obtained for that page must not
// be used afterwards.
bool CTXFileFindRows::Load(uint32_t page)
{
    // A failed load is remembered too: asking again for the same page returns false without
    // another GetPage.
    if (m_loaded && m_pageIndex == page)
        return m_page != nullptr;
    if (m_page)
        m_file.ReleasePage(m_page);
    m_rows.clear();
    m_page = m_file.GetPage(page);
    m_pageIndex = page;
    m_loaded = true;
    if (m_page)
        SplitPageRows(*m_page, m_rows);
    return m_page != nullptr;
}

// A page that cannot be loaded counts as having no rows, so the walker passes over it.
uint32_t CTXFileFindRows::RowCount(uint32_t page)
{
    return Load(page) ? static_cast<uint32_t>(m_rows.size()) : 0;
}

bool CTXFileFindRows::Row(uint32_t page, uint32_t row, TxFindRow& out)
{
    if (!Load(page) || row >= m_rows.size())
        return false;
    out = m_rows[row];
    return true;
}

// A byte that either case mapping changes counts as a letter. An apostrophe is no word character,
// so a whole-word search for "don" accepts "don't".
bool IsAnsiWordChar(unsigned char c)
{
    if ((c >= '0' && c <= '9') || codepage::AnsiUpper(c) != c || codepage::AnsiLower(c) != c)
        return true;
    // Letters of the page without a case partner: f hook, the ordinal
    // indicators, micro sign and sharp s.
    return c == 0x83 || c == 0xAA || c == 0xB5 || c == 0xBA || c == 0xDF;
}

// Without a start point the search begins at the first row, or at the last when going backwards. A
// start page past the last one finds nothing forwards, but backwards it means the whole
// transcript.
std::optional<TxFindMatch> FindInRows(ITxFindRows& rows, std::string_view pattern,
                                      const std::optional<CTranscriptPoint>& from, const TxFindOptions& options)
{
    if (pattern.empty())
        return std::nullopt;
    const std::string pat = options.matchCase ? std::string(pattern) : codepage::AnsiUpper(pattern);
    RowWalker walk(rows, !options.matchCase);
    const uint32_t pages = rows.PageCount();

    uint32_t page = 0, row = 0;
    size_t column = 0;
    if (!options.backwards) {
        if (from) {
            page = from->GetPage();
            if (page >= pages)
                return std::nullopt;
            row = rows.RowOf(page, from->GetLine(), from->GetColumn());
            TxFindRow r;
            if (row < rows.RowCount(page) && rows.Row(page, row, r)) {
                // Points count columns from the start of the line, the search counts from the
                // start of the row: column 6 in a row that begins at column 4 is offset 2.
                column = from->GetColumn() > r.firstColumn ? from->GetColumn() - r.firstColumn : 0;
            } else if (!walk.Next(page, rows.RowCount(page) ? rows.RowCount(page) - 1 : 0, page, row)) {
                return std::nullopt;
            }
        } else if (rows.RowCount(0) == 0 && !walk.Next(0, 0, page, row)) {
            return std::nullopt;
        }
        return FindForwards(walk, pat, page, row, column, options.wholeWord);
    }

    // Backwards: the limit is how much of the start row lies before the
    // start point.
    size_t limit = std::string::npos;
    bool found = false;
    if (from && from->GetPage() < pages) {
        page = from->GetPage();
        row = rows.RowOf(page, from->GetLine(), from->GetColumn());
        TxFindRow r;
        if (row < rows.RowCount(page) && rows.Row(page, row, r)) {
            limit = from->GetColumn() > r.firstColumn ? from->GetColumn() - r.firstColumn : 0;
            found = true;
        } else if (rows.RowCount(page) > 0) {
            // The point lies after the page's rows, so the last one is searched whole: limit stays
            // npos.
            row = rows.RowCount(page) - 1;
            found = true;
        } else {
            found = walk.Prev(page, 0, page, row);
        }
    } else if (pages > 0) {
        const uint32_t n = rows.RowCount(pages - 1);
        if (n > 0) {
            page = pages - 1;
            row = n - 1;
            found = true;
        } else {
            found = walk.Prev(pages - 1, 0, page, row);
        }
    }
    if (!found)
        return std::nullopt;
    return FindBackwards(walk, pat, page, row, limit, options.wholeWord);
}

// A maxMatches of 0 sets no limit. Matches do not overlap: "aa" in "aaaa" gives columns 0 to 2 and
// 2 to 4, not 1 to 3.
std::vector<TxFindMatch> FindAllInRows(ITxFindRows& rows, std::string_view pattern, bool matchCase,
                                       bool wholeWord, size_t maxMatches)
{
    std::vector<TxFindMatch> matches;
    TxFindOptions options;
    options.matchCase = matchCase;
    options.wholeWord = wholeWord;
    std::optional<CTranscriptPoint> from;
    while (maxMatches == 0 || matches.size() < maxMatches) {
        std::optional<TxFindMatch> match = FindInRows(rows, pattern, from, options);
        // Each search goes on after the last match's end; a match that
        // would not move on ends the loop rather than repeat.
        if (!match || (from && match->range.GetEnd() <= *from))
            break;
        from = match->range.GetEnd();
        matches.push_back(*match);
    }
    return matches;
}
