/*
 * Turns the tokens of a plain-text transcript into lines with page and line numbers, and can guess
 * the layout beforehand. Lines wait in a ring: ProcessPage fills it, settles the number column,
 * the body, the page number and the page end in that order, and leaves surplus rows as carried
 * lines for the next page. GetLine hands out the page one item ahead, and DropPage moves the ring
 * on. The steps change flags in the shared line records that later steps read, so their order
 * matters. AnalyzeLayout runs the same steps but reports the layout instead of text.
 */
#include "import/converters/txpreparser.h"

#include "import/converters/structfinder.h"
#include "base/lascii.h"
#include "util/xerr.h"
#include "util/xfile.h"
#include "util/xfilename.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Stands for "none found" in the searches for a least indentation or gap, so that std::min can
// start from it. It has to be tested for before the result is used as a width.
constexpr int32_t kNoIndent = 32767;

// Numbers past nine digits read as 999999999: no page carries one, and the
// page arithmetic (the next page, two on, 26 on) stays inside 32 bits.
int32_t WholeValue(const std::string& text)
{
    long long value = 0;
    bool negative = false;
    for (char c : text) {
        // Characters other than digits and the minus are skipped, so "1,234" reads as 1234, and a
        // minus anywhere makes the result negative. The limit is applied at every digit, which
        // keeps the sum from overflowing however long the text is. Text without digits gives 0.
        if (c == '-')
            negative = true;
        else if (c >= '0' && c <= '9')
            value = std::min<long long>(value * 10 + (c - '0'), 999999999LL);
    }
    return static_cast<int32_t>(negative ? -value : value);
}

bool IsBlankToken(const CTXToken& t)
{
    return t.nKind == TXTOK_BLANK;
}

bool EqualsNoCase(const std::string& a, const char* b)
{
    const size_t n = std::strlen(b);
    if (a.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        // tolower is undefined for negative values other than EOF, and a plain char may be signed,
        // hence the casts.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// Looks at the letters only, not at their order, so "IIX" passes. Numerals that need L, C, D or M
// do not, so "XL" is no match.
bool IsRoman(const std::string& text)
{
    return !text.empty() && text.find_first_not_of("IVXivx") == std::string::npos;
}

// Picks the answer that stands when no callback changes it. The bits are tried in a fixed order:
// 33, 34 and 36 contain 0x20 and give 1, 18 contains 0x10 and gives 2, and 68 contains 0x40 and
// gives 4. Callers take 2 as "drop this page" and FindPageNumber takes 4 as "do not use this page
// number".
int32_t DefaultAnswer(int32_t flags)
{
    if (flags & 0x20)
        return 1;
    if (flags & 0x10)
        return 2;
    if (flags & 0x40)
        return 4;
    return 1;
}

}  // namespace

void CTXPageLine::Reset()
{
    bHasLeadingNumber = bHasNumber = bConfirmed = 0;
    nLeadingNumber = nTrailingNumber = 0;
    nIndent = 0;
    nTokens = nNonBlank = 0;
    tokens.SetUsed(0);
    strTimeStamp.clear();
    // The slot is used again for another line, so the kept classification has to go with the
    // tokens it was made from.
    classified.valid = false;
}

CBaseTXPreParser::CBaseTXPreParser(bool oem) : m_bOem(oem)
{
    for (auto& line : m_ring)
        line = std::make_unique<CTXPageLine>();
}

CBaseTXPreParser::~CBaseTXPreParser() = default;

bool CBaseTXPreParser::Attach(XFile* source)
{
    return m_tokenizer.Attach(source, m_bOem);
}

bool CBaseTXPreParser::Raise(int32_t code, int32_t flags, int32_t first, int32_t second, int32_t& answer)
{
    // The default is set before the callback runs, so a callback that leaves the answer alone
    // agrees to it. The return value is separate: false means stop, whatever the answer says.
    answer = DefaultAnswer(flags);
    if (m_callback == nullptr)
        return true;
    return m_callback(code, flags, first, second, m_context, answer);
}

bool CBaseTXPreParser::Raise(int32_t code, int32_t flags, int32_t first, int32_t second)
{
    int32_t answer = 0;
    return Raise(code, flags, first, second, answer);
}

bool CBaseTXPreParser::Checking() const
{
    // m_nPagesProcessed is raised at the end of ProcessOnePage, so during a page's analysis it is
    // that page's index from 0. A first numbered page of -1 means the file has none, and no page
    // is checked.
    return m_nFirstNumberedPage != -1 && m_nPagesProcessed >= m_nFirstNumberedPage && !m_bPastLastNumbered;
}

// --- Reading

void CBaseTXPreParser::ReadLine(CTXPageLine& line, bool& pageBreak, bool& end)
{
    line.Reset();
    pageBreak = false;
    end = false;
    int32_t n = 0;
    int32_t width = 0;
    // The token that did not fit on the line before opens this one. It is taken without a width
    // test, so a token wider than kWrapWidth is still delivered instead of being put off again and
    // again.
    if (m_bPending) {
        line.tokens.At(0) = m_pending;
        width += static_cast<int32_t>(m_pending.strText.size());
        ++line.nNonBlank;
        n = 1;
        m_bPending = false;
    }
    for (;;) {
        CTXToken& t = line.tokens.At(n);
        if (!m_tokenizer.GetToken(t)) {
            end = true;
            break;
        }
        const int32_t length = static_cast<int32_t>(t.strText.size());
        if (t.nKind != TXTOK_LINEEND && t.nKind != TXTOK_PAGEBREAK && t.nKind != TXTOK_END &&
            width + length > kWrapWidth) {
            // At the wrap, certain one-character punctuation may overhang and stays on the line, a
            // blank is dropped, and anything else waits in m_pending. The token must be copied
            // before the made-up line end is written, because both use slot n.
            if (length == 1 && t.nKind == TXTOK_PUNCT && (t.nValue & 13) != 0) {
                ++n;
                ++line.nNonBlank;
            } else if (!IsBlankToken(t)) {
                m_pending = t;
                m_bPending = true;
            }
            CTXToken& lineEnd = line.tokens.At(n);
            lineEnd.strText = "\n";
            lineEnd.nKind = TXTOK_LINEEND;
            lineEnd.nValue = 0;
            ++n;
            break;
        }
        // A line end is stored and counted in nTokens but not in nNonBlank. A blank line thus has
        // nNonBlank 0 and a row with a bare number has 1, which the page number search relies on.
        if (t.nKind == TXTOK_LINEEND) {
            ++n;
            break;
        }
        if (t.nKind == TXTOK_PAGEBREAK) {
            pageBreak = true;
            ++m_nFormFeeds;
            break;
        }
        if (t.nKind == TXTOK_END) {
            end = true;
            break;
        }
        ++n;
        if (!IsBlankToken(t))
            ++line.nNonBlank;
        width += length;
    }
    line.nTokens = n;
    line.tokens.SetUsed(n);
}

bool CBaseTXPreParser::ReadPage(bool& pageBreak)
{
    pageBreak = false;
    bool afterMarker = false;
    // Carried lines already stand in the ring, so reading goes on behind them. It stops at a page
    // break, at the end of the input or when the ring is full; in the last case pageBreak stays
    // false and the page end has to be worked out from the rows.
    while (m_nLines < kRingSize && !m_bEnd) {
        CTXPageLine& line = Line(m_nLines);
        bool lineBreak = false;
        bool end = false;
        ReadLine(line, lineBreak, end);
        if (m_tokenizer.Failed())
            return false;  // the tokenizer's error is pending
        if (end)
            m_bEnd = true;
        if (line.nTokens > 0) {
            int32_t first = 0;
            int32_t leadWidth = 0;
            while (first < line.nTokens && IsBlankToken(line.tokens[first]))
                leadWidth += static_cast<int32_t>(line.tokens[first++].strText.size());
            if (first < line.nTokens && line.tokens[first].nKind == TXTOK_VIDEO) {
                AddVideoMark(line.tokens[first]);
                afterMarker = true;
                // A marker row is no line of the page: m_nLines stays as it is and the next row
                // read takes the same slot.
                line.Reset();
            } else {
                if (first < line.nTokens && leadWidth <= 8 && line.tokens[first].nKind == TXTOK_TIME) {
                    if (afterMarker) {
                        AddVideoMark(line.tokens[first]);
                        m_bVideo = 1;
                    }
                    int32_t end2 = first + 1;
                    if (end2 < line.nTokens && IsBlankToken(line.tokens[end2]))
                        ++end2;
                    bool take = true;
                    // m_bCounting still tells of the page before. Where lines carry no numbers, a
                    // leading time may be ordinary text, so it is taken as a stamp only when a
                    // blank and a whole number follow it.
                    if (m_bCounting)
                        take = end2 > first + 1 && end2 < line.nTokens && line.tokens[end2].nKind == TXTOK_INTEGER;
                    if (take) {
                        int32_t width = 0;
                        for (int32_t i = 0; i < end2; ++i)
                            width += static_cast<int32_t>(line.tokens[i].strText.size());
                        // The stamp is copied first, since without leading blanks the time itself
                        // sits in slot 0, which is overwritten next. One blank of equal width
                        // replaces everything before the line number, so its column holds: blanks
                        // of 2, "10:15:30", blanks of 2 and "5" become 12 blanks and "5", with the
                        // token count down by 2.
                        line.strTimeStamp = line.tokens[first].strText;
                        CTXToken& blank = line.tokens[0];
                        blank.strText.assign(static_cast<size_t>(width), ' ');
                        blank.nKind = TXTOK_BLANK;
                        blank.nValue = 0;
                        const int32_t removed = end2 - 1;
                        for (int32_t i = 1; i + removed < line.nTokens; ++i)
                            std::swap(line.tokens[i], line.tokens[i + removed]);
                        line.nTokens -= removed;
                        line.tokens.SetUsed(line.nTokens);
                        line.nNonBlank -= 1;
                    }
                }
                afterMarker = false;
                ++m_nLines;
            }
        }
        if (lineBreak) {
            if (m_nLines == 0)
                continue;  // a page break before the page's first line
            pageBreak = true;
            break;
        }
    }
    return true;
}

void CBaseTXPreParser::AddVideoMark(const CTXToken& token)
{
    int32_t h = 0, m = 0, s = 0;
    const bool isTime = token.nKind == TXTOK_TIME;
    if (isTime) {
        int32_t* fields[3] = {&h, &m, &s};
        size_t field = 0;
        // The fields fill from the left, so "1:02:03" is 1, 2 and 3, and "1:02" is 1 hour and 2
        // minutes with seconds left at 0. A third colon ends the reading.
        for (char c : token.strText) {
            if (c == ':') {
                if (++field >= 3)
                    break;
            } else if (c >= '0' && c <= '9') {
                *fields[field] = *fields[field] * 10 + (c - '0');
            }
        }
    } else {
        std::string name = token.strText;
        if (!name.empty() && name.front() == '[')
            name.erase(0, 1);
        if (!name.empty() && name.back() == ']')
            name.pop_back();
        m_strVideoFile = name;
    }
    // Segments are keyed by file name. A name token makes its file the current one, and a time
    // token that follows fills in the start of that same entry.
    auto& map = m_tokenizer.m_videoSegments;
    auto found = map.find(m_strVideoFile);
    if (found != map.end()) {
        if (isTime)
            found->second.strStartTime = token.strText;
        found->second.nHours = h;
        found->second.nMinutes = m;
        found->second.nSeconds = s;
        return;
    }
    CTXVideoSegment segment;
    segment.strFileName = m_strVideoFile;
    XBaseFileName path(m_strVideoFile);
    path.SetTitle(path.GetTitle());  // rebuilt from its parts
    segment.strFullPath = path.GetFullPath();
    segment.strStartTime = isTime ? token.strText : std::string();
    segment.nHours = h;
    segment.nMinutes = m;
    segment.nSeconds = s;
    map.emplace(m_strVideoFile, std::move(segment));
}

// --- Analysis

void CBaseTXPreParser::ClassifyLines()
{
    m_bAllBlank = true;
    for (int32_t i = 0; i < m_nLines; ++i) {
        CTXPageLine& line = Line(i);
        const bool blank = line.nNonBlank == 0;
        if (!blank)
            m_bAllBlank = false;
        line.bConfirmed = 0;
        CTXPageLine::SClassified& kept = line.classified;
        // Later steps clear the number flags, and carried rows come through here again with the
        // next page. The kept copy gives such a row its first reading back without a new scan of
        // its tokens; bConfirmed is not kept, because it depends on the neighbouring rows of one
        // page.
        if (kept.valid) {
            line.bHasLeadingNumber = kept.bHasLeadingNumber;
            line.bHasNumber = kept.bHasNumber;
            line.nLeadingNumber = kept.nLeadingNumber;
            line.nTrailingNumber = kept.nTrailingNumber;
            line.nIndent = kept.nIndent;
            continue;
        }
        line.bHasLeadingNumber = line.bHasNumber = 0;
        line.nLeadingNumber = line.nTrailingNumber = 0;
        line.nIndent = blank ? kNoIndent : 0;
        int32_t first = 0;
        while (first < line.nTokens && IsBlankToken(line.tokens[first])) {
            if (!blank)
                line.nIndent += static_cast<int32_t>(line.tokens[first].strText.size());
            ++first;
        }
        if (first < line.nTokens) {
            const CTXToken& t = line.tokens[first];
            if (t.nKind == TXTOK_INTEGER) {
                line.bHasLeadingNumber = 1;
                line.bHasNumber = 1;
                line.nLeadingNumber = WholeValue(t.strText);
                // A number of three or more characters with a zero in front, such as "007", is no
                // line number, while "07" still is. bHasNumber stays set, so the row can still
                // supply a page number.
                if (t.strText.size() > 2 && t.strText[0] == '0')
                    line.bHasLeadingNumber = 0;
            } else if (t.nKind == TXTOK_LINEEND) {
                line.nIndent = kNoIndent;
            }
        }
        // Slot 0 is left out, so a lone "12" at the left edge has a leading number but a trailing
        // one of 0. With blanks before it the same number sits in slot 1 and counts as both.
        for (int32_t j = line.nTokens - 1; j >= 1; --j) {
            const CTXToken& t = line.tokens[j];
            if (t.nKind == TXTOK_BLANK || t.nKind == TXTOK_LINEEND)
                continue;
            if (t.nKind == TXTOK_INTEGER) {
                line.bHasNumber = 1;
                line.nTrailingNumber = WholeValue(t.strText);
            }
            break;
        }
        kept.valid = true;
        kept.bHasLeadingNumber = line.bHasLeadingNumber;
        kept.bHasNumber = line.bHasNumber;
        kept.nLeadingNumber = line.nLeadingNumber;
        kept.nTrailingNumber = line.nTrailingNumber;
        kept.nIndent = line.nIndent;
    }
}

int32_t CBaseTXPreParser::OneDigitAdjusted(const CTXPageLine& line)
{
    // In a right-aligned column 10 may stand at indentation 4 and 9 at 5; taking one off the 9
    // puts both in column 4.
    if (line.nLeadingNumber >= 0 && line.nLeadingNumber < 10)
        return std::max(line.nIndent - 1, 0);
    return line.nIndent;
}

void CBaseTXPreParser::FindMargin(int32_t& margin, int32_t& lastNumbered)
{
    // Each numbered line votes for the column its number stands in. Numbers above 60 do not vote
    // and count as plain text for the least indentation.
    std::vector<std::pair<int32_t, int32_t>> counts;  // indentation, count
    int32_t minIndent = kNoIndent;
    lastNumbered = -1;
    for (int32_t i = 0; i < m_nLines; ++i) {
        CTXPageLine& line = Line(i);
        if (line.bHasLeadingNumber && line.nLeadingNumber < 61) {
            const int32_t indent = OneDigitAdjusted(line);
            auto found = std::find_if(counts.begin(), counts.end(), [indent](auto& p) { return p.first == indent; });
            if (found != counts.end())
                ++found->second;
            else if (counts.size() < 30)
                counts.emplace_back(indent, 1);
            lastNumbered = i;
        } else {
            minIndent = std::min(minIndent, line.nIndent);
        }
    }
    // Outside the checked pages the votes do not matter: the margin is the least indentation among
    // the rows that did not vote, or 0 when they are all blank.
    if (!Checking() || m_nFirstNumberedPage > m_nPagesProcessed) {
        margin = minIndent == kNoIndent ? 0 : minIndent;
        return;
    }
    int32_t best = 0;
    margin = 0;
    for (auto& [indent, count] : counts) {
        // The strict comparison lets the column met first win a tie.
        if (count > best) {
            best = count;
            margin = indent;
        }
    }
    // Fewer than 21 votes raise a notice but still decide. Below 5 the numbers are too few to
    // trust, and the margin of the plain rows is used if there is one.
    if (best < 21) {
        if (best > 0)
            Raise(1, 33, best, m_nLinesPerPage);
        if (best < 5 && minIndent != kNoIndent)
            margin = minIndent;
    }
}

// Decides whether the page has line numbers. One pass keeps the numbers that stand in the margin
// column and follow each other, a second sets page numbers apart and counts the body, and a page
// that fails gets a length in rows instead, with m_bCounting set. The lastNumbered found by
// FindMargin is replaced here.
bool CBaseTXPreParser::CheckLineNumbers(int32_t margin, int32_t pageNumberLine, bool pageBreak, int32_t& count,
                                        int32_t& lastNumbered, int32_t& minGap)
{
    count = 0;
    lastNumbered = -1;
    minGap = kNoIndent;
    int32_t firstNumbered = -1;
    const int32_t L = m_nLinesPerPage;
    if (Checking()) {
        const int32_t upTo = pageNumberLine < 0 ? m_nLines - 1 : pageNumberLine;
        const int32_t low = std::max(margin, 1) - 1;
        // The window is wider to the right than to the left: margin 10 with a gap of 2 or more
        // accepts indentations 9 to 13.
        const int32_t high = margin + std::min(m_nGap, 2) + 1;
        int32_t prevIndex = -1;
        int32_t prevNumber = 0;
        int32_t counted = 0;
        int32_t bodyEnd = -1;
        bool ended = false;
        for (int32_t i = 0; i <= upTo && i < m_nLines; ++i) {
            CTXPageLine& line = Line(i);
            if (!line.bHasLeadingNumber)
                continue;
            // Measured as FindMargin measures the column: a one-digit number
            // of a right-aligned column stands one place further in.
            const int32_t indent = OneDigitAdjusted(line);
            if (indent < low || indent > high || line.nLeadingNumber <= 0 || line.nLeadingNumber > 60) {
                line.bHasLeadingNumber = 0;
                continue;
            }
            const int32_t number = line.nLeadingNumber;
            if (prevIndex >= 0) {
                // Two successive numbers confirm each other. A single number followed by a lower
                // one was a stray, so in 14, 1, 2 the 14 loses its flag and the run begins at 1.
                // After a longer run a lower number means the next page: in 1 to 25 and then 1,
                // the body ends at 25 and the rest is left alone.
                if (number == prevNumber + 1) {
                    line.bConfirmed = 1;
                    Line(prevIndex).bConfirmed = 1;
                } else if ((number == 1 && prevNumber == 1) || (counted == 1 && number < prevNumber)) {
                    Line(prevIndex).bHasLeadingNumber = 0;
                    Line(prevIndex).bConfirmed = 0;
                    counted = 0;
                } else if (number < prevNumber) {
                    bodyEnd = prevIndex;
                    ended = true;
                    break;
                }
            }
            prevIndex = i;
            prevNumber = number;
            ++counted;
        }
        if (!ended)
            bodyEnd = prevIndex;

        int32_t expected = 0;
        for (int32_t i = 0; i < m_nLines; ++i) {
            CTXPageLine& line = Line(i);
            if (!line.bHasLeadingNumber)
                continue;
            const int32_t number = line.nLeadingNumber;
            if (i <= bodyEnd) {
                const bool asPageNumber =
                    (!line.bConfirmed && number > std::min(m_nPageNumber, L)) ||
                    (number == m_nPageNumber + 1 && expected >= L && (number >= L || !line.bConfirmed));
                if (asPageNumber) {
                    line.bHasLeadingNumber = 0;
                    bodyEnd = lastNumbered;
                    expected = number;
                    continue;
                }
            }
            if (firstNumbered < 0)
                firstNumbered = i;
            const bool inBody = i <= bodyEnd;
            if (!line.bConfirmed && inBody)
                Raise(8, 1, number, expected + 1);
            expected = number;
            // A line number must not turn up later as a candidate for the page number.
            line.bHasNumber = 0;
            if (inBody) {
                ++count;
                lastNumbered = i;
                int32_t first = 0;
                while (first < line.nTokens && IsBlankToken(line.tokens[first]))
                    ++first;
                if (first + 1 < line.nTokens && IsBlankToken(line.tokens[first + 1]))
                    minGap = std::min(minGap, static_cast<int32_t>(line.tokens[first + 1].strText.size()));
            }
        }
        // One page with more than six numbered body lines ends counting mode; with fewer, a page
        // that follows a counted one is counted as well.
        if (m_bCounting && count > 6)
            m_bCounting = false;
    }
    if (minGap == kNoIndent)
        minGap = 0;
    // An exhibit printed with the transcript would otherwise pass for its
    // first numbered page (its numbered paragraphs for line numbers).
    const bool exhibit = m_bAnalysis && Checking() && m_nPagesProcessed == m_nFirstNumberedPage &&
                         IsExhibitStop(firstNumbered);
    if (exhibit)
        m_nExhibitStop = m_nPagesProcessed;
    // To pass as numbered, a page must have its first number within the first 29 rows and a body
    // line left after the checks above.
    if (!exhibit && !m_bCounting && lastNumbered >= 0 && firstNumbered <= 28 && Checking()) {
        m_bFileHasLineNumbers = true;
        return true;
    }

    // A page without line numbers: choose its length.
    int32_t length = 0;
    // Neither a break nor the end limits the page, so the rows must. The first text after seven or
    // more blank rows starts the next page: text in rows 0 to 17, blanks in 18 to 24 and text in
    // row 25 give a length of 25. Blank rows above the first text do not count.
    if (!pageBreak && !m_bEnd) {
        length = std::min(L, m_nLines);
        bool seenText = false;
        int32_t run = 0;
        for (int32_t i = 0; i < m_nLines && i < 2 * L + 20; ++i) {
            if (!IsBlank(i)) {
                if (seenText && run >= 7) {
                    length = i;
                    break;
                }
                seenText = true;
                run = 0;
            } else {
                ++run;
            }
        }
    } else if (m_bCounting && m_nLines > 2 * L + 20) {
        // More than two pages and 20 rows before a form feed are too many for one page, so only
        // the usual length is taken and the rest is carried.
        length = std::min(L, m_nLines);
    } else if (m_bFileHasLineNumbers || !m_bEnd) {
        length = m_nLines;
    } else if (m_nFormFeeds > 0 && m_nFormFeeds >= m_nPagesProcessed - 2) {
        // Pages split by form feeds keep their lines.
        length = m_nLines;
    } else {
        length = std::min(L, m_nLines);
    }
    count = length;
    lastNumbered = length - 1;
    m_bCounting = true;
    m_bBlankPage = true;
    for (int32_t i = 0; i < m_nLines; ++i) {
        Line(i).bHasLeadingNumber = 0;
        if (!IsBlank(i))
            m_bBlankPage = false;
    }
    // While no numbered page has turned up, the expected first one moves along with the pages
    // read. Starting from 0, two cover pages bring it to 2, so that Checking still holds for the
    // third page.
    if (m_bAnalysis && !m_bFileHasLineNumbers && m_nFirstNumberedPage != -1)
        ++m_nFirstNumberedPage;
    return true;
}

bool CBaseTXPreParser::IsExhibitStop(int32_t firstNumbered)
{
    // The page after an exhibit goes on with it when its numbering does not
    // start at 1.
    if (m_nPagesProcessed == m_nExhibitStop + 1 && firstNumbered >= 0 && Line(firstNumbered).nLeadingNumber > 1)
        return true;
    for (int32_t i = 0; i < m_nLines; ++i) {
        const CTXPageLine& line = Line(i);
        // The word has to be the second token, which in practice means it follows the row's
        // leading blanks.
        if (!line.bHasLeadingNumber && line.nTokens > 1 && QVFC::AsciiEqualNoCase(line.tokens[1].strText, "exhibit"))
            return true;
    }
    return false;
}

bool CBaseTXPreParser::CheckPageLength(int32_t count, bool& discard)
{
    discard = false;
    const int32_t L = m_nLinesPerPage;
    if (count == L)
        return true;
    // Analysis asks nothing: the length of a numbered page is adopted as the new standard, while
    // counted pages leave it alone.
    if (m_bAnalysis) {
        if (!m_bCounting && count > 0)
            m_nLinesPerPage = count;
        return true;
    }
    int32_t answer = 0;
    if (m_bCounting) {
        // In a file with line numbers, a short or blank unnumbered rest at the very end is dropped
        // without asking.
        if (m_bFileHasLineNumbers && m_bEnd && m_nCarried == 0 && (count <= L || m_bBlankPage)) {
            discard = true;
            return true;
        }
        if (!m_bFileHasLineNumbers || m_bPastLastNumbered || m_nFirstNumberedPage == -1)
            return true;
        // The default depends on the length: with 25 lines a page, a counted page of 10 rows is
        // sent with 18 and dropped by default, while one of 30 rows is sent with 34 and kept.
        if (!Raise(2, count < L ? 18 : 34, count, 0, answer))
            return false;
        discard = answer == 2;
        return true;
    }
    // A difference of one line is taken as the file's true page length and used from here on,
    // whatever the answer; only a false return stops it.
    if (count == L - 1 || count == L + 1) {
        if (!Raise(count == L - 1 ? 4 : 5, 33, count, L, answer))
            return false;
        m_nLinesPerPage = count;
        return true;
    }
    if (!Raise(count > L ? 6 : 3, 34, count, L, answer))
        return false;
    discard = answer == 2;
    return true;
}

// Gathers rows outside the body that carry a number, picks one, and falls back to counting on from
// the page before when none convinces. It needs the flags as CheckLineNumbers left them. On return
// pageNumberLine is -1 if the number was counted and not read.
bool CBaseTXPreParser::FindPageNumber(int32_t lastNumbered, int32_t& pageNumber, int32_t& pageNumberLine,
                                      int32_t& nextPageLine, int32_t& headerLines, int32_t& linesAfterBody)
{
    pageNumberLine = -1;
    nextPageLine = 32767;
    headerLines = 0;
    linesAfterBody = m_bCounting ? 0 : m_nLines - 1 - lastNumbered;
    int32_t previous = m_nPageNumber;
    const bool firstNumberedPage = m_nPagesProcessed == m_nFirstNumberedPage;
    bool fallback = false;
    struct Candidate {
        int32_t line;
        int32_t value;
    };
    std::vector<Candidate> candidates;
    if (m_bCounting && m_bNumbersFromFirstNumbered) {
        fallback = true;
    } else {
        bool bodyBegun = false;
        int32_t firstNumbered = -1;
        for (int32_t i = 0; i < m_nLines; ++i) {
            if (Line(i).bHasLeadingNumber) {
                firstNumbered = i;
                break;
            }
        }
        // At most 16 rows below the body are searched, since numbers further down are unlikely to
        // be this page's footer.
        const int32_t scanEnd = lastNumbered + std::min(linesAfterBody, 16);
        for (int32_t i = 0; i <= scanEnd && i < m_nLines; ++i) {
            CTXPageLine& line = Line(i);
            if (!bodyBegun && i == firstNumbered) {
                bodyBegun = true;
                if (!m_bPageNumbersPresent) {
                    fallback = true;
                    break;
                }
            }
            if (!bodyBegun) {
                if (!m_bCounting)
                    ++headerLines;
            } else if (i <= lastNumbered) {
                line.bHasNumber = 0;
            } else if (line.bConfirmed) {
                linesAfterBody = i - lastNumbered - 1;  // the next page has begun
                break;
            }
            if (!line.bHasNumber)
                continue;
            int32_t value = line.nTrailingNumber != 0 ? line.nTrailingNumber : line.nLeadingNumber;
            // "-12-" may arrive as the number -12 and a closing dash. The dash shows that the
            // minus was decoration, so the value becomes 12; without it the value stays negative.
            if (value < 0 && line.nTokens >= 2) {
                int32_t j = line.nTokens - 1;
                if (line.tokens[j].nKind == TXTOK_LINEEND)
                    --j;
                if (j >= 0 && line.tokens[j].strText == "-")
                    value = -value;
            }
            if (value == 0) {
                line.bHasNumber = 0;
                continue;
            }
            // The coming number is previous + 1, so previous + 2 below the body is the heading of
            // the page after. FindPageEnd keeps the footer from reaching that row.
            if (value == previous + 2 && nextPageLine == 32767 && i > lastNumbered)
                nextPageLine = i;
            if (candidates.size() < 20)
                candidates.push_back({i, value});
        }
    }
    if (!fallback && (candidates.empty() || !m_bPageNumbersPresent))
        fallback = true;
    if (!fallback) {
        if (candidates.size() == 1) {
            pageNumber = candidates[0].value;
            pageNumberLine = candidates[0].line;
        } else {
            // On the page where a given first number applies there is no earlier page to count
            // from. With a first number of 5, previous becomes 4 and the search below looks for 5.
            if (m_nFirstPageNumber > 0 &&
                ((firstNumberedPage && m_bNumbersFromFirstNumbered) ||
                 (m_nPagesProcessed == 0 && (m_nFirstNumberedPage == -1 || !m_bNumbersFromFirstNumbered))))
                previous = m_nFirstPageNumber - 1;
            int32_t winner = -1;
            if (m_nPagesProcessed > 0 || m_nFirstPageNumber > 0) {
                for (size_t c = 0; c < candidates.size(); ++c) {
                    if (candidates[c].value == previous + 1) {
                        winner = static_cast<int32_t>(c);
                        break;
                    }
                }
            }
            if (winner < 0) {
                // With no candidate of the expected value, the first and the last are tried before
                // the ones between, as page numbers stand at the top or the foot. A candidate wins
                // when it is alone on its row, or when "Page" or a dash stands two tokens before
                // it.
                std::vector<size_t> order;
                order.push_back(0);
                order.push_back(candidates.size() - 1);
                for (size_t c = 1; c + 1 < candidates.size(); ++c)
                    order.push_back(c);
                for (size_t c : order) {
                    CTXPageLine& line = Line(candidates[c].line);
                    bool wins = line.nNonBlank == 1;
                    // Counted from the line's end, its line end included:
                    // "Page 12" then the line end.
                    const int32_t fourth = line.nTokens - 4;
                    if (!wins && fourth >= 0 &&
                        (EqualsNoCase(line.tokens[fourth].strText, "PAGE") || line.tokens[fourth].strText == "-"))
                        wins = true;
                    if (wins) {
                        winner = static_cast<int32_t>(c);
                        break;
                    }
                }
            }
            if (winner < 0) {
                // Without line numbers any figure in the text may be a candidate, so an unclear
                // case is counted instead. On a numbered page the last candidate that ends its row
                // is taken, or else the first one.
                if (m_bCounting) {
                    fallback = true;
                } else {
                    winner = 0;
                    for (size_t c = candidates.size(); c-- > 0;) {
                        if (Line(candidates[c].line).nTrailingNumber != 0) {
                            winner = static_cast<int32_t>(c);
                            break;
                        }
                    }
                }
            }
            if (!fallback) {
                pageNumber = candidates[static_cast<size_t>(winner)].value;
                pageNumberLine = candidates[static_cast<size_t>(winner)].line;
            }
        }
    }
    if (!fallback && m_nPagesProcessed == 0 && !m_bAnalysis && m_nFirstPageNumber > 0 &&
        pageNumber != m_nFirstPageNumber)
        fallback = true;
    if (!fallback && m_nPagesProcessed > 0 && pageNumber >= m_nPageNumber + 26 &&
        !(firstNumberedPage && m_bNumbersFromFirstNumbered && pageNumber == m_nFirstPageNumber) &&
        (!m_bAnalysis || m_nPagesProcessed >= 2)) {
        // A jump of 26 or more is doubtful. After pages 1 to 3, a 40 is kept by default, because
        // few pages are done and their numbers equal their count; flags 36 give 1. Later in the
        // file flags 68 give 4, so the number is refused and the page counted on.
        const bool keep = m_nPagesProcessed < 5 && m_nPageNumber == m_nPagesProcessed && pageNumber < 10000 &&
                          !(pageNumber >= 1995 && pageNumber <= 2001);
        int32_t answer = 0;
        if (!Raise(10, keep ? 36 : 68, pageNumber, m_nPageNumber + 1, answer))
            return false;
        if (answer == 4)
            fallback = true;
    }
    if (!fallback) {
        // Checking turns false from the next page on; the page in hand has been through its line
        // number check already.
        if (pageNumber >= m_nLastNumberedPage)
            m_bPastLastNumbered = true;
        if (m_bCounting && m_bAnalysis)
            m_bNumbersFromFirstNumbered = 0;
        return true;
    }
    if (m_bCounting && m_bAnalysis && m_nFirstNumberedPage != -1)
        m_bNumbersFromFirstNumbered = 1;
    if (m_nFirstNumberedPage == -1 && !(m_bCounting && m_bNumbersFromFirstNumbered)) {
        if (!Raise(7, 33, 0, 0))
            return false;
    }
    // A counted number goes on from the last accepted page, and a first page gets the given number
    // but at least 1.
    pageNumber = m_nPagesProcessed == 0 ? std::max(m_nFirstPageNumber, 1) : m_nPageNumber + 1;
    pageNumberLine = -1;
    return true;
}

// Counts the unnumbered rows right below the last numbered line that start in its text column, as
// wrapped text does. The column is the least start of text on the page: 2 blanks, "17" and 4
// blanks make column 8. Numbered pages only; counted ones give 0.
int32_t CBaseTXPreParser::ContinuationRows(int32_t lastNumbered, int32_t pageNumberLine)
{
    if (m_bCounting || lastNumbered < 0)
        return 0;
    // The text column: the least one at which a numbered line's text begins.
    int32_t column = kNoIndent;
    for (int32_t i = 0; i <= lastNumbered; ++i) {
        CTXPageLine& line = Line(i);
        if (!line.bHasLeadingNumber)
            continue;
        int32_t at = 0, t = 0;
        while (t < line.nTokens && IsBlankToken(line.tokens[t]))
            at += static_cast<int32_t>(line.tokens[t++].strText.size());
        if (t >= line.nTokens)
            continue;
        at += static_cast<int32_t>(line.tokens[t++].strText.size());  // the number
        if (t < line.nTokens && IsBlankToken(line.tokens[t]))
            at += static_cast<int32_t>(line.tokens[t++].strText.size());
        if (t < line.nTokens && line.tokens[t].nKind < TXTOK_LINEEND)
            column = std::min(column, at);
    }
    if (column == kNoIndent)
        return 0;
    int32_t rows = 0;
    for (int32_t i = lastNumbered + 1; i < m_nLines; ++i) {
        const CTXPageLine& line = Line(i);
        // The first row that does not fit ends the search. A row holding nothing but a number is
        // refused even in the right column, as it may be a page number.
        if (line.bHasLeadingNumber || line.nNonBlank == 0 || i == pageNumberLine || line.nIndent != column ||
            (line.nNonBlank == 1 && line.bHasNumber))
            break;
        ++rows;
    }
    return rows;
}

// Finds where a page headed by its number ends, by looking for a row of the same shape and
// indentation with the next number. With 25 lines a page and the heading in row 0, rows 13 to 33
// are searched. Returns the row after the page, or -1 when the heading is not the first text or no
// partner is found.
int32_t CBaseTXPreParser::NextPageHeading(int32_t pageNumberLine)
{
    if (pageNumberLine < 0 || pageNumberLine >= m_nLines)
        return -1;
    for (int32_t i = 0; i < pageNumberLine; ++i)
        if (!IsBlank(i))
            return -1;
    CTXPageLine& heading = Line(pageNumberLine);
    if (!heading.bHasNumber || heading.nTrailingNumber <= 0)
        return -1;
    // A bare number or "Page n": a text row that ends in a number is no
    // page heading.
    const int32_t word = heading.nTokens - 4;
    if (heading.nNonBlank != 1 && !(heading.nNonBlank == 2 && word >= 0 && EqualsNoCase(heading.tokens[word].strText, "PAGE")))
        return -1;
    // Past half a page, no further than a page's lines and a few blank
    // rows beyond them.
    const int32_t limit = std::min(m_nLines, pageNumberLine + 1 + m_nLinesPerPage + 8);
    for (int32_t i = pageNumberLine + 1 + m_nLinesPerPage / 2; i < limit; ++i) {
        const CTXPageLine& line = Line(i);
        if (line.bHasNumber && line.nTrailingNumber == heading.nTrailingNumber + 1 &&
            line.nNonBlank == heading.nNonBlank && line.nIndent == heading.nIndent)
            return i;
    }
    // The last page: the rest of the input when it fits.
    if (m_bEnd && m_nLines <= limit)
        return m_nLines;
    return -1;
}

void CBaseTXPreParser::FindPageEnd(int32_t lastNumbered, int32_t pageNumberLine, int32_t nextPageLine,
                                   int32_t headerLines, int32_t& footerLines, int32_t& lastLine)
{
    footerLines = 0;
    if (m_bCounting && !m_bFileHasLineNumbers) {
        lastLine = lastNumbered >= 0 ? lastNumbered : std::min(m_nLines - 1, m_nLinesPerPage - 1);
        // Without page breaks, a page headed by its number ends where the
        // next page's number line begins, not after a count of rows.
        const int32_t next = NextPageHeading(pageNumberLine);
        if (next > 0)
            lastLine = next - 1;
        return;
    }
    int32_t nextNumbered = -1;
    for (int32_t i = lastNumbered + 1; i < m_nLines; ++i) {
        if (Line(i).bHasLeadingNumber) {
            nextNumbered = i;
            break;
        }
    }
    int32_t lastNonBlank = -1;
    for (int32_t i = m_nLines - 1; i > lastNumbered; --i) {
        if (!IsBlank(i)) {
            lastNonBlank = i;
            break;
        }
    }
    const int32_t remaining = m_nLines - 1 - lastNumbered;
    if (pageNumberLine >= 0) {
        if (nextNumbered >= 0) {
            // The rows between two numbered bodies are shared out: the next page is given a header
            // as tall as this page's, and the rest is footer. With the last number in row 26, the
            // next in row 32 and 2 header rows, the footer has 3 rows. It is then stretched to
            // include this page's number and cut short before the next one's.
            footerLines = std::max(nextNumbered - lastNumbered - 1 - headerLines, 0);
            if (lastNumbered + footerLines < pageNumberLine)
                footerLines = pageNumberLine - lastNumbered;
            if (lastNumbered + footerLines >= nextPageLine)
                footerLines = std::max(nextPageLine - lastNumbered - 1, 0);
        } else if (lastNonBlank < lastNumbered + 16) {
            footerLines = remaining;
        } else {
            footerLines = std::max(pageNumberLine - lastNumbered, 0);
        }
    } else if (nextNumbered >= 0) {
        // With no page number to go by, the rows between the bodies are halved, and an odd one
        // goes to the next page.
        footerLines = (nextNumbered - lastNumbered - 1) / 2;
    } else if (lastNonBlank < lastNumbered + 16) {
        footerLines = remaining;
    }
    footerLines = std::min(footerLines, remaining);
    lastLine = lastNumbered + footerLines;
}

// --- Pages

bool CBaseTXPreParser::ProcessOnePage(bool& discard)
{
    discard = false;
    bool pageBreak = false;
    // The rows in the ring are the rest of a page whose break has already been read. Reading more
    // now would mix the following page into it.
    if (m_bCarriedPage) {
        m_bCarriedPage = false;
        pageBreak = true;
    } else if (!ReadPage(pageBreak)) {
        return false;
    }
    m_bPageEndedAtBreak = pageBreak;
    if (m_nLines == 0)
        return true;
    ClassifyLines();
    int32_t margin = 0, lastNumbered = -1;
    FindMargin(margin, lastNumbered);
    int32_t count = 0, minGap = 0;
    if (!CheckLineNumbers(margin, -1, pageBreak, count, lastNumbered, minGap))
        return false;
    if (!CheckPageLength(count, discard))
        return false;
    int32_t pageNumber = 0, pageNumberLine = -1, nextPageLine = 32767, headerLines = 0, linesAfterBody = 0;
    if (!FindPageNumber(lastNumbered, pageNumber, pageNumberLine, nextPageLine, headerLines, linesAfterBody))
        return false;
    const bool firstNumbered = m_nPagesProcessed == m_nFirstNumberedPage;
    if (pageNumberLine >= 0 && !discard && m_nPagesProcessed > 0 &&
        !(firstNumbered && m_bNumbersFromFirstNumbered && pageNumber == m_nFirstPageNumber)) {
        if (pageNumber != m_nPageNumber + 1 && pageNumber < m_nPageNumber + 26) {
            int32_t answer = 0;
            if (!Raise(9, 34, pageNumber, m_nPageNumber + 1, answer))
                return false;
            if (answer == 2)
                discard = true;
        }
    }
    int32_t footerLines = 0;
    int32_t lastLine = m_nLines - 1;
    const int32_t after = m_nLines - 1 - lastNumbered;
    const int32_t continued = ContinuationRows(lastNumbered, pageNumberLine);
    // A break shortly after the body settles the matter: the few rows before it are all footer and
    // nothing is carried.
    if (pageBreak && after < 17 && !m_bCounting) {
        footerLines = after;
    } else if (pageBreak && m_bCounting && lastNumbered >= m_nLines - 1) {
        footerLines = 0;
    } else {
        FindPageEnd(lastNumbered, pageNumberLine, nextPageLine, headerLines, footerLines, lastLine);
        // The last line's further rows stay on its page.
        if (lastLine >= lastNumbered && lastLine < lastNumbered + continued) {
            lastLine = lastNumbered + continued;
            footerLines = continued;
        }
        if (lastLine < lastNumbered) {
            XErrSetError("TXPRE_ERRUNKNOWN", "Error occurred during import.");
            return false;
        }
        // Rows past the page end stay in the ring behind the page, and DropPage makes them the
        // start of the next one. If a break closed them, that is remembered, so that the next call
        // does not read on.
        const int32_t carried = m_nLines - 1 - lastLine;
        if (carried > 0) {
            m_nCarried = carried;
            m_nLines = lastLine + 1;
            if (pageBreak)
                m_bCarriedPage = true;
        }
    }
    // Numbers after the body are footer text (the carried lines are
    // classified again with the next page).
    for (int32_t i = std::max(lastNumbered + 1, 0); i < m_nLines + m_nCarried; ++i)
        Line(i).bHasLeadingNumber = 0;
    // A discarded page leaves before the counters below change, so neither the page index nor the
    // page number moves for it.
    if (discard)
        return true;
    // The count is not raised yet, so this closes the page before. The last page has no successor
    // and is closed in GetLine.
    if (m_finder != nullptr && m_nPagesProcessed > 0)
        m_finder->EndPage(m_nPagesProcessed - 1);
    // Counted pages share the least margin seen so far, so their text does not shift from page to
    // page, and an all-blank page does not lower it. A numbered page measures its own margin and
    // starts that search afresh.
    if (m_bCounting) {
        m_nMargin = std::min(m_nMinMargin, margin);
        if (!m_bAllBlank)
            m_nMinMargin = m_nMargin;
    } else {
        m_nMargin = margin;
        m_nMinMargin = 32767;
    }
    m_nGap = std::min(m_nMinGap, minGap);
    if (!m_bCounting && minGap > 0)
        m_nMinGap = minGap;
    m_nNumbered = count;
    m_nLastNumbered = lastNumbered;
    m_nContinued = continued;
    m_nHeaderLines = 0;
    for (int32_t i = 0; i < m_nLines && !m_bCounting; ++i) {
        if (Line(i).bHasLeadingNumber)
            break;
        ++m_nHeaderLines;
    }
    if (m_bCounting)
        m_nHeaderLines = 0;
    m_nFooterLines = footerLines;
    // Raised only now, because Checking and the searches above use it as the index of the page in
    // hand.
    ++m_nPagesProcessed;
    m_nPageNumber = pageNumber;
    m_nPageNumberLine = pageNumberLine;
    m_nLineNumber = 0;
    m_nNext = 0;
    return true;
}

bool CBaseTXPreParser::ProcessPage()
{
    for (;;) {
        bool discard = false;
        if (!ProcessOnePage(discard))
            return false;
        if (!discard)
            return true;
        DropPage();
        // Success with no lines in the ring is how callers learn that the input ended on discarded
        // pages.
        if (m_nLines == 0 && m_bEnd && !m_bCarriedPage)
            return true;
    }
}

void CBaseTXPreParser::DropPage()
{
    // Only the page's own rows are cleared; the carried ones behind them keep their tokens. A page
    // of 30 rows with 10 carried moves the start on by 30 and leaves 10 lines, and ReadPage then
    // adds to these.
    for (int32_t i = 0; i < m_nLines; ++i)
        Line(i).Reset();
    m_nStart = (m_nStart + m_nLines) % kRingSize;
    m_nLines = m_nCarried;
    m_nCarried = 0;
    m_nNext = 0;
    m_nLineNumber = 0;
}

// --- Delivery

void CBaseTXPreParser::AppendLineText(int32_t index, std::string& text, bool firstPiece, bool indentNumbered)
{
    CTXPageLine& line = Line(index);
    const bool indent = line.bHasLeadingNumber || indentNumbered || m_bCounting;
    if (!line.strTimeStamp.empty())
        m_strTimeStamp = line.strTimeStamp;
    int32_t end = line.nTokens;
    while (end > 0 && line.tokens[end - 1].nKind >= TXTOK_LINEEND)
        --end;
    const bool pageNumberLine = index == m_nPageNumberLine;
    if (pageNumberLine) {
        // Cut the page number and its decoration: "Page 12", "-12-", "ii 12".
        int32_t j = end;
        auto skipBlanks = [&line, &j] {
            while (j > 0 && IsBlankToken(line.tokens[j - 1]))
                --j;
        };
        skipBlanks();
        if (j > 0 && line.tokens[j - 1].strText == "-") {
            --j;
            skipBlanks();
        }
        // In "Page 12" the number goes first, then the blank and the word, so nothing is left of
        // the row. A number in slot 0 without a trailing value is passed over here, because it
        // stands at the front and is cut further down.
        if (j > 0 && line.tokens[j - 1].nKind == TXTOK_INTEGER && (line.nTrailingNumber != 0 || j - 1 > 0)) {
            --j;
            if (j > 0 && line.tokens[j - 1].strText == "-")
                --j;
            else if (j > 1 && line.tokens[j - 2].strText == "-")
                j -= 2;
            int32_t k = j;
            while (k > 0 && IsBlankToken(line.tokens[k - 1]))
                --k;
            if (k > 0 && EqualsNoCase(line.tokens[k - 1].strText, "page")) {
                j = k - 1;
                k = j;
                while (k > 0 && IsBlankToken(line.tokens[k - 1]))
                    --k;
            }
            if (k > 0 && line.tokens[k - 1].nKind == TXTOK_WORD && IsRoman(line.tokens[k - 1].strText))
                j = k - 1;
            if (j > 0 && IsBlankToken(line.tokens[j - 1]))
                --j;
            end = j;
        }
    }
    int32_t first = 0;
    int32_t leadWidth = 0;
    while (first < end && IsBlankToken(line.tokens[first]))
        leadWidth += static_cast<int32_t>(line.tokens[first++].strText.size());
    // For a number in front of text, as in "12  SMITH", the number and the blank after it go, and
    // the text starts without indentation.
    if (pageNumberLine && first < end && line.tokens[first].nKind == TXTOK_INTEGER) {
        ++first;
        while (first < end && IsBlankToken(line.tokens[first]))
            ++first;
        leadWidth = 0;
    }
    // A row with nothing to show adds no line feed either, so joined pieces contain no empty lines
    // from here.
    if (line.nNonBlank == 0 || first >= end)
        return;
    if (!firstPiece)
        text += '\n';
    int32_t written = 0;
    if (line.bHasLeadingNumber) {
        ++first;  // the line number
        if (first < end && IsBlankToken(line.tokens[first])) {
            // The usual gap after a line number is layout; only what exceeds it is indentation.
            // With a gap of 5, a blank of 9 leaves 4 spaces.
            const int32_t width = static_cast<int32_t>(line.tokens[first].strText.size()) - m_nGap;
            if (width > 0)
                written = width;
            ++first;
        }
    } else if (indent) {
        // An unnumbered row joined to a numbered line is measured to the same text column, with 2
        // places allowed for the number. With margin 4 and gap 5, 15 leading blanks give 15 - 7 -
        // 4 = 4 spaces, the same as a numbered row with its text in that column. Counted pages
        // have only the margin to take off.
        int32_t width = leadWidth;
        if (!m_bCounting)
            width = std::max(width - (m_nGap + 2), 0);
        width -= m_nMargin;
        if (width > 0)
            written = width;
    }
    text.append(static_cast<size_t>(written), ' ');
    if (m_finder != nullptr)
        m_finder->AddLine(m_nLineNumber, line.tokens.Data(), end, first, indent ? written : 0);
    for (int32_t i = first; i < end; ++i) {
        if (line.tokens[i].nKind < TXTOK_LINEEND)
            text += line.tokens[i].strText;
    }
}

// Builds one item from one or more rows: a header or footer block becomes a single item with
// number 0, and a body line takes its further rows along, separated by line feeds. m_nNext moves
// past everything used. False means the page has no more items, which is no error.
bool CBaseTXPreParser::NextLine(bool joinFooter, std::string& text, int32_t& lineNumber, int32_t& flags)
{
    const int32_t L = m_nLinesPerPage;
    for (;;) {
        text.clear();
        m_strTimeStamp.clear();
        flags = 0;
        if (m_nCarried == 0 && m_bEnd && !m_bCarriedPage)
            flags |= TXPRE_LASTPAGE;
        if (m_nPageNumberLine < 0 && m_bPageNumbersPresent &&
            !(m_nFirstNumberedPage == -1 && m_bNumbersFromFirstNumbered))
            flags |= TXPRE_NOPAGENUMBER;
        if (m_bCounting && !m_bNumberUnnumbered)
            flags |= TXPRE_NOLINENUMBERS;
        if (m_nNext >= m_nLines)
            return false;

        const int32_t index = m_nNext;
        bool header = false;
        bool footer = false;
        if (m_bCounting) {
            if (index == 0) {
                // A page number above the text is no line whatever its
                // decoration ("Page 12" as well as "12").
                while (m_nNext < m_nLines - 1 && m_nLines - m_nNext > L &&
                       (IsBlank(m_nNext) || m_nNext == m_nPageNumberLine))
                    ++m_nNext;
                // The same at the foot: a page number under the text, and
                // the blank rows before it, are no lines of the page.
                m_nCountEnd = m_nLines;
                while (m_nCountEnd - 1 > m_nNext && m_nCountEnd - m_nNext > L &&
                       (IsBlank(m_nCountEnd - 1) || m_nCountEnd - 1 == m_nPageNumberLine))
                    --m_nCountEnd;
            }
            ++m_nLineNumber;
            flags |= TXPRE_NUMBERED;
        } else if (Line(index).bHasLeadingNumber) {
            m_nLineNumber = Line(index).nLeadingNumber;
            flags |= TXPRE_NUMBERED;
        } else if (index < m_nHeaderLines) {
            header = true;
            flags |= TXPRE_HEADER;
        } else {
            footer = true;
            flags |= TXPRE_FOOTER;
        }
        lineNumber = (header || footer) ? 0 : m_nLineNumber;
        AppendLineText(m_nNext, text, true, false);
        ++m_nNext;

        if (header) {
            // The first row has been appended by the common code above; this adds the rest of the
            // header to the same item.
            while (m_nNext < m_nLines && m_nNext < m_nHeaderLines && !Line(m_nNext).bHasLeadingNumber)
                AppendLineText(m_nNext++, text, false, false);
        } else if (footer) {
            if (m_nNext < m_nLines && !Line(m_nNext).bHasLeadingNumber) {
                while (m_nNext < m_nLines)
                    AppendLineText(m_nNext++, text, false, false);
            }
        } else if (m_bCounting) {
            const int32_t rows = std::min(m_nCountEnd, m_nLines);
            while (m_nNext < rows && (rows - m_nNext) + m_nLineNumber > L)
                AppendLineText(m_nNext++, text, false, false);
            if (m_nLineNumber > L / 2 && m_nNext < rows && IsBlank(m_nNext)) {
                int32_t runEnd = m_nNext;
                while (runEnd < rows && IsBlank(runEnd))
                    ++runEnd;
                const int32_t run = runEnd - m_nNext;
                const int32_t spare = std::max(rows - m_nNext - (L - m_nLineNumber), 0);
                if ((m_nLineNumber == L && runEnd == rows) ||
                    (m_nLineNumber == L - 1 && runEnd < rows - 1)) {
                    m_nNext = runEnd;
                } else if (run >= 7) {
                    m_nNext += std::min(run / 2, spare);
                }
            }
            // Rows cut off at the foot by m_nCountEnd are stepped over here, so that the page
            // counts as finished.
            if (m_nNext >= rows)
                m_nNext = m_nLines;
        } else {
            if (joinFooter) {
                // The footer's lines go with the last numbered line, once.
                const int32_t footerEnd = std::min(m_nLastNumbered + m_nFooterLines, m_nLines - 1);
                while (m_nNext <= footerEnd) {
                    AppendLineText(m_nNext++, text, false, true);
                    if (text.find_first_not_of(" \n") == std::string::npos)
                        text.clear();
                }
            }
            // Unnumbered rows within the body always lie before this limit and join the line above
            // them. Below the last number only the continuation rows do, plus one more row if
            // footer lines are to count as text.
            const int32_t footerStart = m_nLastNumbered + 1 + m_nContinued + (m_bFooterLineIsText ? 1 : 0);
            while (m_nNext < m_nLines && !Line(m_nNext).bHasLeadingNumber && m_nNext != m_nPageNumberLine &&
                   m_nNext < footerStart)
                AppendLineText(m_nNext++, text, false, true);
        }
        // A header or footer without text gives no item; the search goes on with the row after it.
        if ((header || footer) && text.empty()) {
            if (m_nNext >= m_nLines)
                return false;
            continue;
        }
        if (m_nNext >= m_nLines)
            flags |= TXPRE_LASTONPAGE;
        return true;
    }
}

bool CBaseTXPreParser::GetLine(std::string& text, std::string& timeStamp, int32_t& pageNumber, int32_t& lineNumber,
                               int32_t& flags)
{
    text.clear();
    timeStamp.clear();
    if (!m_bStarted) {
        m_bStarted = true;
        if (!Raise(0, 33, 0, 0))
            return false;
        if (!ProcessPage())
            return false;
    }
    // One item is built ahead, so that the last item of a page carries flag
    // 16 even when the footer after it turns out empty.
    while (!m_ahead.bValid) {
        if (m_nNext >= m_nLines) {
            // Asked before DropPage, which turns the carried rows into the current lines and sets
            // their count to 0.
            const bool more = m_nCarried > 0 || m_bCarriedPage || !m_bEnd;
            DropPage();
            if (!more && m_nLines == 0)
                break;
            if (!ProcessPage())
                return false;
            if (m_nLines == 0 && m_bEnd && !m_bCarriedPage && m_nCarried == 0)
                break;
            continue;
        }
        const bool join = m_bFooterLineIsText && !m_bCounting && m_nNext == m_nLastNumbered && m_nFooterLines > 0;
        if (NextLine(join, m_ahead.strText, m_ahead.nLine, m_ahead.nFlags)) {
            m_ahead.strStamp = m_strTimeStamp;
            m_ahead.bValid = true;
        }
    }
    if (!m_ahead.bValid) {
        pageNumber = 0;
        lineNumber = 0;
        flags = TXPRE_END | TXPRE_LASTONPAGE | TXPRE_LASTPAGE;
        return true;
    }
    text.swap(m_ahead.strText);
    timeStamp.swap(m_ahead.strStamp);
    lineNumber = m_ahead.nLine;
    // The flag from NextLine is taken off because rows may remain that yield no item. It is set
    // again below once the look-ahead has found nothing more on this page.
    flags = m_ahead.nFlags & ~TXPRE_LASTONPAGE;
    pageNumber = m_nPageNumber;
    m_ahead.bValid = false;
    // The look-ahead stays within the page in hand and never fetches another, so m_nPageNumber
    // still belongs to an item that waits for the next call.
    while (m_nNext < m_nLines && !m_ahead.bValid) {
        const bool join = m_bFooterLineIsText && !m_bCounting && m_nNext == m_nLastNumbered && m_nFooterLines > 0;
        if (NextLine(join, m_ahead.strText, m_ahead.nLine, m_ahead.nFlags)) {
            m_ahead.strStamp = m_strTimeStamp;
            m_ahead.bValid = true;
        }
    }
    if (!m_ahead.bValid) {
        flags |= TXPRE_LASTONPAGE;
        if ((flags & TXPRE_LASTPAGE) && m_finder != nullptr)
            m_finder->EndPage(m_nPagesProcessed - 1);
    }
    return true;
}

// Leaves out a page number at the top or foot together with the blank rows beside it. A number in
// row 0, a blank row and text in rows 2 to 26 count as 25. A number with text on both sides takes
// nothing off.
int32_t CBaseTXPreParser::CountedRows()
{
    int32_t first = 0;
    int32_t end = m_nLines;
    if (m_nPageNumberLine >= 0) {
        int32_t before = 0;
        while (before < m_nPageNumberLine && IsBlank(before))
            ++before;
        if (before == m_nPageNumberLine) {
            first = m_nPageNumberLine + 1;
            while (first < end && IsBlank(first))
                ++first;
        }
        int32_t after = m_nLines - 1;
        while (after > m_nPageNumberLine && IsBlank(after))
            --after;
        if (after == m_nPageNumberLine && m_nPageNumberLine >= first) {
            end = m_nPageNumberLine;
            while (end > first && IsBlank(end - 1))
                --end;
        }
    }
    return std::max(end - first, 0);
}

// Measures up to eight pages and drops each before the next, so the text read here is not there
// for GetLine afterwards. Two numbered pages settle the first and second page numbers; if the
// second shows no page number row, reading goes on until a page does.
bool CBaseTXPreParser::AnalyzeLayout(int32_t& firstPage, int32_t& secondPage, int32_t& linesPerPage,
                                     int32_t& firstNumberedPage, int32_t& numbersOnlyFromNumberedPage,
                                     int32_t& pageNumbersFound)
{
    const bool wasAnalysis = m_bAnalysis;
    m_bAnalysis = true;
    firstPage = std::max(m_nFirstPageNumber, 1);
    secondPage = 0;
    linesPerPage = m_nLinesPerPage;
    firstNumberedPage = numbersOnlyFromNumberedPage = pageNumbersFound = 0;
    int32_t numberedFound = 0;
    int32_t numberedPosition = -1;
    bool stopAfterNumberLine = false;
    bool lastHasNumberLine = false;
    int32_t lastCount = 0;
    int32_t mostRows = 0;
    bool ok = true;
    for (int32_t pageIndex = 0; pageIndex < 8; ++pageIndex) {
        if (!ProcessPage()) {
            ok = false;
            break;
        }
        if (m_nLines == 0)
            break;
        lastHasNumberLine = m_nPageNumberLine >= 0;
        lastCount = m_nNumbered;
        if (m_bCounting)
            mostRows = std::max(mostRows, CountedRows());
        if (stopAfterNumberLine) {
            if (lastHasNumberLine)
                break;
        } else if (!m_bCounting) {
            if (numberedFound == 0) {
                firstPage = m_nPageNumber;
                linesPerPage = m_nNumbered;
                numberedPosition = pageIndex;
                numberedFound = 1;
            } else {
                secondPage = m_nPageNumber;
                linesPerPage = m_nNumbered;
                // A first page of 1 may be a counted number rather than a read one. If the next
                // page shows 15, the first is taken as 14.
                if (firstPage == 1 && secondPage > 2)
                    firstPage = secondPage - 1;
                if (firstPage == secondPage && firstPage > 9999) {
                    firstPage = 1;
                    secondPage = 2;
                }
                numberedFound = 2;
                if (lastHasNumberLine)
                    break;
                stopAfterNumberLine = true;
            }
        } else if (numberedFound == 0 && lastHasNumberLine &&
                   (m_nPageNumber < 1995 || (m_nPageNumber >= 2002 && m_nPageNumber <= 19998))) {
            // Page numbers on unnumbered pages are traced back to the start of the file: a 6 on
            // the page with index 2 makes the first page 4.
            firstPage = m_nPageNumber - pageIndex;
            m_bNumbersFromFirstNumbered = 0;
        }
        if (m_bEnd && m_nCarried == 0 && !m_bCarriedPage)
            break;
        m_nNext = m_nLines;
        DropPage();
    }
    // Put back on the failure path as well, so the mode does not outlast the call.
    m_bAnalysis = wasAnalysis;
    if (!ok)
        return false;
    numbersOnlyFromNumberedPage = m_bNumbersFromFirstNumbered;
    firstNumberedPage = m_nFirstNumberedPage;
    if (numberedFound > 0) {
        // If the numbers reach back far enough, they count from the start of the file: page 7 at
        // index 2 makes the first page 5. Page 1 at index 2 leaves no room for that, so its
        // numbering is left to start where the numbered pages do.
        if (firstPage > numberedPosition && numberedPosition > 0) {
            firstPage -= numberedPosition;
            if (secondPage > 0)
                secondPage -= numberedPosition;
            numbersOnlyFromNumberedPage = 0;
        }
        pageNumbersFound = lastHasNumberLine ? 1 : 0;
        if (secondPage == 0)
            secondPage = firstPage + 1;
    } else {
        firstNumberedPage = -1;
        secondPage = firstPage + 1;
        // The rows of the fullest page, its page number and the blank rows
        // beside that left out: the last page may be short, and a page
        // number is no line.
        linesPerPage = mostRows > 0 ? mostRows : lastCount;
        pageNumbersFound = numbersOnlyFromNumberedPage ? 0 : 1;
    }
    return true;
}

// --- CTXPreParser

CTXPreParser::CTXPreParser(bool assumeDos) : CBaseTXPreParser(assumeDos), m_assumeDos(assumeDos)
{
}

CTXPreParser::~CTXPreParser() = default;

bool CTXPreParser::ReadFile(const std::string& path)
{
    m_path = path;
    // The file is a member because the tokenizer goes on reading from it long after this call
    // returns.
    m_file = std::make_unique<XFile>();
    if (!m_file->Open(path, kXFileModeRead))
        return false;
    return Attach(m_file.get());
}

// Needs ReadFile first, as that makes the source the pages are read from.
bool CTXPreParser::Analyze(Result& result)
{
    if (!m_file) {
        XErrSetError("XERR_FILENOTFOUND", "No source file to analyse.");
        return false;
    }
    return AnalyzeLayout(result.nFirstPage, result.nSecondPage, result.nLinesPerPage, result.nInitialPagesNoLineNums,
                         result.nApplyFromFirstNumbered, result.nPageNumsPresent);
}
