/*
 * Turns the tokens of each page line into flags and positions, then decides from these which lines
 * are witness names, examinations or headings. AddLine fills the buffer of the current page;
 * EndPage measures the page, runs the finders over its lines, reports the page before and swaps
 * the two buffers. The finders share state across lines and pages: the last heading, an
 * examination still waiting for its examiner, an open parenthesis and whether the pages look like
 * front matter. The last page is reported only when the caller ends with Flush.
 */
#include "import/converters/structfinder.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

std::string Upper(const std::string& text)
{
    std::string out = text;
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

bool EqNoCase(const std::string& a, const char* b)
{
    return Upper(a) == Upper(b);
}

bool StartsNoCase(const std::string& text, const std::string& prefix)
{
    return text.size() >= prefix.size() && Upper(text.substr(0, prefix.size())) == Upper(prefix);
}

// True for a word with at least two lower-case letters, or one in a word of one or two letters. A
// capitalised "Smith" therefore counts as lower case, while "McDONALD", with its single small
// letter, still passes as capitals.
bool IsLowerWord(const std::string& word)
{
    int32_t lower = 0;
    for (char c : word)
        lower += (c >= 'a' && c <= 'z') ? 1 : 0;
    const int32_t need = std::min<int32_t>(2, static_cast<int32_t>(word.size()) - 1);
    return lower >= 1 && lower >= need;
}

bool IsSentencePunct(const CTXToken& t)
{
    return t.nKind == TXTOK_PUNCT && (t.nValue & TXPUNCT_SENTENCE) != 0;
}

void TrimRight(std::string& text)
{
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
}

// Case of a word in a title: acronyms and roman numerals stay, "to" and
// "of" go lower case, words already in mixed case stay, the rest become
// capitalised (MCDONALD: McDonald).
std::string NormaliseWord(const CTXToken& token)
{
    if (token.nKind != TXTOK_WORD)
        return token.strText;
    const std::string& word = token.strText;
    static const char* const keep[] = {"USA", "US", "GMC", "GEC", "IMF", "WHO", "NATO", "UN", "EU"};
    for (const char* k : keep)
        if (EqNoCase(word, k))
            return word;
    // A word made up only of the letters I, V and X in either case is taken as a roman numeral and
    // kept.
    if (word.find_first_not_of("ivxIVX") == std::string::npos)
        return word;
    if (EqNoCase(word, "to") || EqNoCase(word, "of")) {
        std::string out = word;
        for (char& c : out)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return out;
    }
    // Counts whatever is not A to Z, apostrophes and digits included. "Smith" has four and stays
    // as it is; "McDONALD" has one and goes on to be recased.
    int32_t notUpper = 0;
    for (char c : word)
        notUpper += (c >= 'A' && c <= 'Z') ? 0 : 1;
    if (notUpper >= 2)
        return word;
    std::string out = word;
    for (size_t i = 1; i < out.size(); ++i)
        out[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(out[i])));
    // The loop has already lowered the third letter, so it is taken back from the source word:
    // MCDONALD becomes Mcdonald, then McDonald.
    if (out.size() > 2 && (out[0] == 'm' || out[0] == 'M') && out[1] == 'c')
        out[2] = word[2];
    return out;
}

}  // namespace

// What is known of one line. The position fields index tokens, not characters, with -1 for absent;
// most hold the first occurrence, but iBy, iExam and iDepo hold the last.
struct CStructureLine {
    CTXTokenList tokens{16, 16};
    // Number of tokens that count as the line. FindSpeaker may lower it to cut off "BY name", so a
    // stored position can lie at or beyond it and has to be checked before use.
    int32_t count = 0;
    int32_t lineNumber = 0;
    // Right edge of the printed text: the indent plus the length of the source tokens, before
    // spaced letters are joined.
    int32_t width = 0;
    int32_t indent = 0;
    bool letterSpaced = false;
    // Above zero, Analyse passes over the line altogether.
    int32_t wideGaps = 0;
    bool allCaps = true;
    bool capsAtStart = true;
    // Position of the first lower-case word beyond token 3. An earlier one clears capsAtStart
    // instead, so capsAtStart with firstLower set describes a line that opens in capitals and
    // changes later.
    int32_t firstLower = -1;
    bool startsParen = false, endsParen = false, endsColon = false, endsNumber = false, endsPeriod = false;
    int32_t iBy = -1, iColon = -1, iComma = -1, iOpen = -1, iClose = -1, iExam = -1, iDepo = -1;
    bool centred = false;
    bool inParens = false;
    // 0 none, 1 the court, 2 a line starting with A, 3 a line starting with Q, 4 a name after BY,
    // 5 a name before a colon.
    int32_t speakerKind = 0;
    bool speaker = false;
    bool notQA = false;
    std::string speakerName;
    bool heading = false;
    std::string headingText;
    bool examKeyword = false;
    bool examination = false;
    std::string examText, examiner;
    bool titleWord = false;
    bool witness = false;
    std::string witnessName;
    // A witness name is only a candidate until this is set; Flush does not report it as a witness
    // without it.
    bool witnessConfirmed = false;
    bool found = false;

    // Line objects are reused when the page buffers swap, so every field has to be reset here; one
    // left out would carry a value over from a page two back.
    void Init(int32_t number, int32_t indentation)
    {
        tokens.SetUsed(0);
        count = 0;
        lineNumber = number;
        width = indent = indentation;
        letterSpaced = false;
        wideGaps = 0;
        allCaps = capsAtStart = true;
        firstLower = -1;
        startsParen = endsParen = endsColon = endsNumber = endsPeriod = false;
        iBy = iColon = iComma = iOpen = iClose = iExam = iDepo = -1;
        centred = inParens = false;
        speakerKind = 0;
        speaker = notQA = false;
        speakerName.clear();
        heading = false;
        headingText.clear();
        examKeyword = examination = false;
        examText.clear();
        examiner.clear();
        titleWord = witness = witnessConfirmed = found = false;
        witnessName.clear();
    }
    bool Wholly() const { return startsParen && endsParen; }
    const CTXToken& T(int32_t i) const { return tokens[i]; }
};

struct CStructureFinder::Impl {
    TXStructureCallback callback;
    void* context;
    // Two page buffers of fixed size. They change roles through cur and prev, so the page before
    // stays open to change while the current one is analysed.
    std::vector<CStructureLine> a{static_cast<size_t>(kMaxLines)}, b{static_cast<size_t>(kMaxLines)};
    std::vector<CStructureLine>* cur = &a;
    std::vector<CStructureLine>* prev = &b;
    int32_t curCount = 0;
    int32_t lastLineNumber = 0;
    int32_t pageIndex = 0;
    int32_t prevPageIndex = -1;
    int32_t prevCount = 0;
    // True when the page in prev has been reported or there is none yet. It makes a second Flush
    // do nothing and stops ConfirmWitness from reaching into a page already sent.
    bool prevDelivered = true;
    // Widest right edge on the current page, never below 52, so that a page of short lines does
    // not pull the centre to the left.
    int32_t maxWidth = 52;
    std::string lastHeading;
    int32_t lastHeadingPage = -1;
    // True until a witness or an examination is reported after a heading; it gives the next
    // examination level 0 instead of 1.
    bool afterHeading = true;
    // An examination title was found and the name of its examiner may follow on one of the next
    // two lines, even across a page break. pendingLine is its index in the page buffer, not its
    // printed line number.
    bool pending = false;
    int32_t pendingLine = -1;
    bool pendingOnPrevious = false;
    bool inParens = false;
    // Lines left before an unclosed parenthesis is given up.
    int32_t countdown = 0;
    bool frontMatter = false;
    // Set by the first page with running text and never cleared.
    bool bodySeen = false;
    bool examSeen = false;

    Impl(TXStructureCallback cb, void* ctx) : callback(cb), context(ctx) {}

    // Storing tokens.
    void Store(CStructureLine& r, const CTXToken& t) { r.tokens.At(r.count++) = t; }
    void StoreText(CStructureLine& r, const std::string& text, int32_t kind, int32_t value = 0)
    {
        CTXToken& t = r.tokens.At(r.count++);
        t.strText = text;
        t.nKind = kind;
        t.nValue = value;
    }
    void Keyword(CStructureLine& r, const std::string& word, int32_t index, bool first);
    void Word(CStructureLine& r, const std::string& word, bool first);
    void Token(CStructureLine& r, const CTXToken& t, bool first, bool last);

    void Analyse();
    bool FindHeading(CStructureLine& r);
    void FindSpeaker(int32_t i, CStructureLine& r);
    void FindExamination(int32_t i, CStructureLine& r);
    void FindWitness(CStructureLine& r);
    void ConfirmWitness(int32_t i, CStructureLine& r, bool fromExam);
    void Flush();
};

// Records what a word says about its line. index must be the position the word has in r, because
// the finders later count from it.
void CStructureFinder::Impl::Keyword(CStructureLine& r, const std::string& word, int32_t index, bool first)
{
    if (IsLowerWord(word)) {
        // Blanks are tokens too, so position 4 is normally the third word. In "JOHN SMITH, being
        // sworn" the word "being" stands at 5: the line is no longer all capitals, but still
        // starts in them.
        if (!first && index > 3) {
            if (r.firstLower < 0) {
                r.allCaps = false;
                r.firstLower = index;
            }
        } else {
            r.allCaps = false;
            r.capsAtStart = false;
        }
    }
    if (EqNoCase(word, "EXAMINATION")) {
        r.iExam = index;
        r.examKeyword = true;
    }
    if (word == "DEPOSITION")
        r.iDepo = index;
    static const char* const titles[] = {"EXCERPTS", "TESTIMONY", "PLAINTIFF", "VIDEOTAPE", "VIDEOTAPED", "READING",
                                         "READ"};
    // frontMatter is here the verdict on earlier pages, since EndPage judges the current page only
    // after its lines are in.
    for (const char* t : titles)
        if (word == t && !frontMatter)
            r.titleWord = true;
    if (EqNoCase(word, "BY"))
        r.iBy = index;
}

// Stores a word so that EXAMINATION stands as a token of its own. RE-CROSS-EXAMINATION first
// becomes RECROSS-EXAMINATION and is then stored as RECROSS, a blank and EXAMINATION. A line can
// thus hold more tokens than its source, which is why positions come from r.count.
void CStructureFinder::Impl::Word(CStructureLine& r, const std::string& word, bool first)
{
    std::string changed = word;
    static const char* const joined[] = {"CROSS", "cross", "Cross", "DIRECT", "direct", "Direct"};
    for (const char* k : joined) {
        const size_t at = changed.find(k);
        if (at != std::string::npos) {
            if (at > 0 && changed[at - 1] == '-')
                changed.erase(at - 1, 1);  // RE-CROSS is RECROSS
            break;
        }
    }
    size_t exam = changed.find("EXAMINATION");
    if (exam == std::string::npos)
        exam = changed.find("examination");
    if (exam != std::string::npos && exam > 0 && changed[exam - 1] == '-') {
        const std::string before = changed.substr(0, exam - 1);
        const std::string after = changed.substr(exam);
        const int32_t at = r.count;
        StoreText(r, before, TXTOK_WORD);
        Keyword(r, before, at, first);
        StoreText(r, " ", TXTOK_BLANK);
        StoreText(r, after, TXTOK_WORD);
        // Two further on than the first part, past the blank put between them.
        Keyword(r, after, at + 2, false);
        return;
    }
    const int32_t at = r.count;
    StoreText(r, changed, TXTOK_WORD);
    Keyword(r, word, at, first);
}

void CStructureFinder::Impl::Token(CStructureLine& r, const CTXToken& t, bool first, bool last)
{
    // Taken before the token is stored, so it is the position the token will get.
    const int32_t index = r.count;
    switch (t.nKind) {
    case TXTOK_WORD:
        Word(r, t.strText, first);
        return;
    case TXTOK_INTEGER:
        Store(r, t);
        if (last)
            r.endsNumber = true;
        return;
    case TXTOK_PUNCT: {
        Store(r, t);
        const char c = t.strText.empty() ? 0 : t.strText[0];
        if (c == '(') {
            if (r.iOpen < 0)
                r.iOpen = index;
            if (index == 0) {
                r.startsParen = true;
                inParens = true;
                // AddLine lowers this at the start of each later line and closes the parenthesis
                // at zero, so an unclosed one covers at most six more lines. Without the limit a
                // missing ")" would keep headings out for the rest of the transcript.
                countdown = 7;
            }
        } else if (c == ')') {
            if (r.iClose < 0)
                r.iClose = index;
            if (r.startsParen || last)
                inParens = false;
            if (last)
                r.endsParen = true;
        } else if (c == ',') {
            if (r.iComma < 0)
                r.iComma = index;
        } else if (c == '.') {
            if (last)
                r.endsPeriod = true;
        } else if (c == ':') {
            if (r.iColon < 0)
                r.iColon = index;
            if (last)
                r.endsColon = true;
        }
        return;
    }
    case TXTOK_BLANK:
        Store(r, t);
        // Two or more blanks are a wide gap unless they follow a colon, a period or a closing
        // parenthesis, where wide spacing is ordinary typing.
        if (t.strText.size() >= 2) {
            bool after = false;
            if (index > 0) {
                const CTXToken& p = r.tokens[index - 1];
                const char e = p.strText.empty() ? 0 : p.strText.back();
                after = p.nKind == TXTOK_PUNCT && (e == ':' || e == '.' || e == ')');
            }
            if (!after)
                ++r.wideGaps;
        }
        return;
    default:
        Store(r, t);
        return;
    }
}

CStructureFinder::CStructureFinder(TXStructureCallback callback, void* context)
    : m_impl(std::make_unique<Impl>(callback, context))
{
}

CStructureFinder::~CStructureFinder() = default;

void CStructureFinder::AddLine(int32_t lineNumber, const CTXToken* tokens, int32_t count, int32_t firstText,
                               int32_t indent)
{
    Impl& f = *m_impl;
    // Lines beyond kMaxLines are dropped without notice, as the buffers do not grow.
    if (f.curCount >= kMaxLines)
        return;
    CStructureLine& r = (*f.cur)[static_cast<size_t>(f.curCount++)];
    if (lineNumber != 0)
        f.lastLineNumber = lineNumber;
    r.Init(lineNumber != 0 ? lineNumber : f.lastLineNumber, indent);

    int32_t end = count;
    while (end > firstText && (tokens[end - 1].nKind == TXTOK_BLANK || tokens[end - 1].nKind >= TXTOK_LINEEND))
        --end;
    // A closing "+" is a mark and not text; it goes together with the blank before it. Only on
    // such a line is a leading "#" with its blank dropped too, so "# RULING +" is analysed as
    // "RULING".
    if (end > firstText && tokens[end - 1].strText == "+") {
        --end;
        if (end > firstText && tokens[end - 1].nKind == TXTOK_BLANK)
            --end;
        if (end > firstText + 1 && tokens[firstText].strText == "#" && tokens[firstText + 1].nKind == TXTOK_BLANK)
            firstText += 2;
    }
    firstText = std::max(firstText, 0);
    // Runs before the tokens of this line are read, so the line that opens a parenthesis does not
    // use up its own count. An empty line closes it at once.
    if (f.inParens) {
        if (--f.countdown <= 0 || end <= firstText)
            f.inParens = false;
    }

    // Spaced capitals: one-letter words standing apart.
    int32_t letters = 0;
    bool spaced = true;
    for (int32_t i = firstText; i < end && spaced; ++i) {
        const CTXToken& t = tokens[i];
        if (t.nKind == TXTOK_WORD) {
            if (t.strText.size() > 1) {
                spaced = false;
            } else if (i == firstText ||
                       (tokens[i - 1].nKind == TXTOK_BLANK &&
                        (tokens[i - 1].strText.size() == 1 || tokens[i - 1].strText.size() >= 3))) {
                ++letters;
            }
        }
    }
    const int32_t total = end - firstText;
    // "I N D E X" is 5 letters in 9 tokens, and 500 is at least 396, so it counts as spaced. One
    // word of two or more letters anywhere rules the line out.
    r.letterSpaced = spaced && total > 0 && letters * 100 >= total * 44;

    bool spacing = r.letterSpaced;
    std::string gathered;
    bool firstWord = true;
    auto flush = [&](bool last) {
        if (gathered.empty())
            return;
        f.Word(r, gathered, firstWord);
        (void)last;
        firstWord = false;
        gathered.clear();
    };
    for (int32_t i = firstText; i < end; ++i) {
        const CTXToken& t = tokens[i];
        const bool last = i == end - 1;
        r.width += static_cast<int32_t>(t.strText.size());
        if (spacing) {
            if (t.nKind == TXTOK_WORD && t.strText.size() == 1) {
                gathered += t.strText;
                if (last)
                    flush(true);
                continue;
            }
            // A single blank inside a spaced word is skipped. A wider one ends the word and is
            // stored as one blank, so that it is not taken for a wide gap: "M Y   C A S E" gives
            // MY, a blank and CASE.
            if (t.nKind == TXTOK_BLANK) {
                if (!gathered.empty() && t.strText.size() == 1)
                    continue;
                flush(false);
                CTXToken one = t;
                one.strText = " ";
                f.Token(r, one, false, last);
                continue;
            }
            flush(false);
            if (t.nKind == TXTOK_WORD)
                spacing = false;
        }
        const bool isWord = t.nKind == TXTOK_WORD;
        f.Token(r, t, isWord && firstWord, last);
        if (isWord)
            firstWord = false;
    }
    flush(true);
    r.tokens.SetUsed(r.count);
    r.inParens = f.inParens;
    f.maxWidth = std::max(f.maxWidth, r.width);
}

// Has to follow the last AddLine of the page, because centring and the kind of page depend on all
// its lines.
void CStructureFinder::EndPage(int32_t pageIndex)
{
    Impl& f = *m_impl;
    int32_t blank = 0, shortLines = 0;
    for (int32_t i = 0; i < f.curCount; ++i) {
        CStructureLine& r = (*f.cur)[static_cast<size_t>(i)];
        if (r.count == 0)
            ++blank;
        else if (r.allCaps || r.count < 4 || (r.capsAtStart && r.firstLower == r.count - 1))
            ++shortLines;
        // Text that starts beyond column 33 is treated like a line with a wide gap and left out of
        // the analysis.
        if (r.indent > 33)
            ++r.wideGaps;
        if (r.indent >= 6 && r.indent <= 33)
            r.centred = std::abs(r.width - f.maxWidth + r.indent) < r.indent / 3;
    }
    // At least four lines that are neither blank nor short make a body page. A page that meets
    // neither test keeps the verdict of the page before.
    if (blank + shortLines < f.curCount - 3) {
        f.bodySeen = true;
        f.frontMatter = false;
    } else if (shortLines > 6) {
        f.frontMatter = true;
    }
    f.pageIndex = pageIndex;
    // Must come before the swap: it reads the current page through cur, may still change the page
    // in prev, and reports that page at its end.
    f.Analyse();
    std::swap(f.cur, f.prev);
    f.prevPageIndex = pageIndex;
    f.prevCount = f.curCount;
    f.prevDelivered = false;
    // A waiting examination moves along with its page into prev. If it is still waiting when the
    // next page ends, its line is about to be overwritten and it is given up.
    if (f.pending && !f.pendingOnPrevious) {
        f.pendingOnPrevious = true;
    } else if (f.pending) {
        f.pending = false;  // two pages back: too far
    }
    f.maxWidth = 52;
    f.curCount = 0;
}

void CStructureFinder::Flush()
{
    m_impl->Flush();
}

// The order of the finders matters. FindSpeaker cuts "BY name" off an examination line before
// FindExamination builds the title, and FindWitness runs only on a line that nothing else has
// claimed through found.
void CStructureFinder::Impl::Analyse()
{
    for (int32_t i = 0; i < curCount; ++i) {
        CStructureLine& r = (*cur)[static_cast<size_t>(i)];
        if (r.count == 0 || r.wideGaps > 0)
            continue;
        r.found = false;
        bool heading = false;
        // "OPENING STATEMENT:" also looks like a speaker, so a line whose only colon is its last
        // token is tried as a heading first.
        if (r.endsColon && r.iColon == r.count - 1)
            heading = FindHeading(r);
        if (!heading) {
            FindSpeaker(i, r);
            if (!r.found)
                FindHeading(r);
        }
        FindExamination(i, r);
        if (!r.found)
            FindWitness(r);
        ConfirmWitness(i, r, false);
    }
    Flush();
}

bool CStructureFinder::Impl::FindHeading(CStructureLine& r)
{
    // A title followed by a number, as in a table of contents, is not the heading itself.
    if (r.endsNumber)
        return false;
    if (r.inParens && !r.Wholly())
        return false;
    bool candidate;
    if (!frontMatter)
        candidate = (r.allCaps && !r.Wholly()) || (r.Wholly() && !r.allCaps) ||
                    (r.capsAtStart && (r.letterSpaced || r.centred) && r.count < 8);
    else
        candidate = r.letterSpaced || r.startsParen || (r.centred && r.indent > 6 && r.iColon < 0) || r.count < 4;
    if (!candidate)
        return false;
    static const char* const skip[] = {"REPORTER'S", "REPORTERS'", "TRANSCRIPT", "CERTIFICATE", "CERTIFICATION",
                                       "WHEREUPON", "WHEREAS"};
    static const char* const keys[] = {"APPEARANCES", "ARGUMENT",   "ARGUMENTS", "CLOSING",  "CONFERENCE",
                                       "CONTENTS",    "FINAL",      "INDEX",     "JUDGEMENT", "JUDGMENT",
                                       "MOTION",      "OPENING",    "RULING",    "SENTENCE", "SIDEBAR",
                                       "SIDE-BAR",    "STATEMENT",  "STIPULATIONS", "SUMMATION", "UNDERTAKINGS"};
    static const char* const plain[] = {"EXHIBIT", "EXHIBITS", "PROCEEDING", "PROCEEDINGS", "TESTIMONY"};
    bool accepted = false;
    for (int32_t i = 0; i < r.count && !accepted; ++i) {
        const std::string up = Upper(r.T(i).strText);
        for (const char* k : skip) {
            if (up == k) {
                // Claims the line without making it a heading, so that FindWitness does not take
                // it for a name either. The scan ends at the first accepted key, so a skip word
                // counts only when it comes before one.
                r.found = true;
                return false;
            }
        }
        bool key = false;
        for (const char* k : keys)
            key = key || up == k;
        if (!r.Wholly())
            for (const char* k : plain)
                key = key || up == k;
        if (!key)
            continue;
        // Before any body page, a keyword in a longer line of front matter is not enough: the line
        // must be letter-spaced, or have fewer than six tokens and no sentence punctuation at its
        // end.
        if (!frontMatter || bodySeen || r.letterSpaced || (r.count < 6 && !IsSentencePunct(r.T(r.count - 1))))
            accepted = true;
    }
    if (!accepted)
        return false;
    const int32_t stop = r.iColon >= 0 ? r.iColon : r.count;
    int32_t from = 0;
    int32_t to = stop;
    if (r.Wholly() || (r.startsParen && r.iClose < 0))
        from = 1;
    if ((r.Wholly() || (r.endsParen && r.iOpen < 0)) && to == r.count)
        to = r.count - 1;
    if (from + 1 < to && EqNoCase(r.T(from).strText, "of") && r.T(from + 1).nKind == TXTOK_BLANK)
        from += 2;
    std::string text;
    for (int32_t i = from; i < to; ++i) {
        // With "Opening Statement" as the last heading, "OPENING STATEMENT (CONT'D)" has gathered
        // that text when it meets the word starting with "cont", and is not reported again.
        if (StartsNoCase(r.T(i).strText, "cont") && !lastHeading.empty() && StartsNoCase(text, lastHeading))
            return false;  // a continued heading
        text += NormaliseWord(r.T(i));
    }
    TrimRight(text);
    while (!text.empty() && text.front() == ' ')
        text.erase(0, 1);
    // Only the latest heading is compared: one repeated from page to page is reported once, but it
    // can return after a different one.
    if (text.empty() || EqNoCase(text, lastHeading.c_str()))
        return false;
    r.heading = true;
    r.headingText = text;
    lastHeading = text;
    lastHeadingPage = pageIndex;
    // A title line with DEPOSITION may hold the name of the witness as well, so it stays open for
    // FindWitness.
    if (!(r.iDepo >= 0 && r.titleWord))
        r.found = true;
    return true;
}

// Finds the name of a speaker or examiner and hands it to an examination that waits for one. Lines
// starting with Q or A and without BY are claimed here, which keeps testimony out of the later
// searches.
void CStructureFinder::Impl::FindSpeaker(int32_t i, CStructureLine& r)
{
    const std::string& first = r.T(0).strText;
    if (first == "Q")
        r.speakerKind = 3;
    else if (first == "A")
        r.speakerKind = 2;
    std::string name;
    int32_t kind = 0;
    auto isNamePart = [&r](int32_t j) { return r.T(j).nKind == TXTOK_WORD || r.T(j).nKind == TXTOK_BLANK; };
    if (r.iBy >= 0 && r.iExam >= 0 && r.iExam < r.iBy) {
        for (int32_t j = r.iBy + 2; j < r.count; ++j) {
            const int32_t at = j - (r.iBy + 2);
            if (isNamePart(j) || (r.T(j).strText == "." && at < 2))
                name += r.T(j).nKind == TXTOK_WORD ? NormaliseWord(r.T(j)) : r.T(j).strText;
            else if (r.T(j).strText == "." && !name.empty())
                name += ".";
            else
                break;
        }
        // In "DIRECT EXAMINATION BY JOHN SMITH" BY is token 4, so 3 tokens remain and the title is
        // "Direct Examination". Flush adds the examiner again from r.examiner.
        r.count = std::max(r.iBy - 1, 0);
        TrimRight(name);
        if (name.empty())
            return;
        kind = 4;
    } else {
        if (r.iBy < 0 && (r.speakerKind == 2 || r.speakerKind == 3)) {
            r.found = true;
            return;
        }
        if (r.iExam >= 0)
            return;
        if (r.iBy >= 0 && r.iColon > r.iBy + 2) {
            for (int32_t j = r.iBy + 2; j < r.iColon; ++j)
                name += NormaliseWord(r.T(j));
            kind = 4;
        } else if (r.iBy >= 0 && r.iOpen >= 0 && r.iOpen < r.iBy && r.iClose > r.iBy) {
            for (int32_t j = r.iBy + 2; j < r.iClose; ++j) {
                if (!isNamePart(j) && !IsSentencePunct(r.T(j)))
                    break;
                name += NormaliseWord(r.T(j));
            }
            kind = 4;
        } else {
            if (r.iColon < 0)
                return;
            // Text after the colon is accepted only when the part before it is in capitals: in
            // "THE COURT: Sustained" the colon is token 3 and the first lower-case word token 5.
            if (r.iColon != r.count - 1 && !(r.allCaps || (r.capsAtStart && r.firstLower >= r.iColon)))
                return;
            for (int32_t j = 0; j < r.iColon; ++j) {
                name += NormaliseWord(r.T(j));
                if (!isNamePart(j) && !(r.T(j).strText == "." && j < 3))
                    break;
            }
            kind = 5;
        }
        TrimRight(name);
        if (name.empty())
            return;
    }
    if (EqNoCase(name, "THE COURT") || EqNoCase(name, "COURT"))
        kind = 1;
    if (kind != 0)
        r.speakerKind = kind;
    if (r.speakerKind != 2 && r.speakerKind != 3)
        r.notQA = true;
    if (!r.allCaps && !(r.capsAtStart && r.firstLower == r.iOpen + 1)) {
        r.speaker = true;
        r.speakerName = name;
    } else if (r.iExam >= 0) {
        r.examiner = name;
    }
    if (pending) {
        CStructureLine* target = nullptr;
        if (!pendingOnPrevious && (i - pendingLine == 1 || i - pendingLine == 2))
            target = &(*cur)[static_cast<size_t>(pendingLine)];
        else if (pendingOnPrevious && i <= 1 && pendingLine >= prevCount - 2 + i && pendingLine < prevCount)
            target = &(*prev)[static_cast<size_t>(pendingLine)];
        if (target != nullptr && target->examiner.empty())
            target->examiner = name;
        // The first name found ends the wait, even when it stands too far away to be used.
        pending = false;
    }
    r.found = true;
}

void CStructureFinder::Impl::FindExamination(int32_t i, CStructureLine& r)
{
    // With BY on the line, an examiner must have been found by FindSpeaker, which therefore has to
    // run first.
    if (r.iExam < 0 || (r.iBy >= 0 && r.examiner.empty()))
        return;
    const bool ok = (r.allCaps && !frontMatter) || (r.allCaps && r.centred && !r.endsPeriod) || r.letterSpaced ||
                    (!frontMatter && r.capsAtStart && r.iExam < r.count && r.T(r.iExam).strText == "EXAMINATION");
    if (!ok)
        return;
    // The first six lines under an index or contents heading list examinations and do not start
    // them. The search relies on the casing NormaliseWord gave the heading, INDEX having become
    // Index.
    if (lastHeadingPage == pageIndex && i < 6 &&
        (lastHeading.find("Index") != std::string::npos || lastHeading.find("Contents") != std::string::npos) &&
        lastHeading.find("Proceedings") == std::string::npos)
        return;
    if ((r.count >= 1 && EqNoCase(r.T(r.count - 1).strText, "PAGE")) ||
        (r.count >= 2 && EqNoCase(r.T(r.count - 2).strText, "PAGE")))
        return;
    r.examination = true;
    // The colon may lie in the part that FindSpeaker cut off, hence the smaller of the two.
    const int32_t stop = r.iColon >= 0 ? std::min(r.iColon, r.count) : r.count;
    std::string text;
    for (int32_t j = 0; j < stop; ++j)
        text += NormaliseWord(r.T(j));
    TrimRight(text);
    r.examText = text;
    if (text.empty())
        return;
    // The first examination vouches for a witness name shortly before it, unless a heading was
    // found on the same page.
    if (!examSeen && lastHeadingPage != pageIndex)
        ConfirmWitness(i, r, true);
    examSeen = true;
    pending = true;
    pendingLine = i;
    pendingOnPrevious = false;
    r.found = true;
}

// Looks for a name before the first comma or closing parenthesis. Without a comma the whole line
// must look like a title, or stand in parentheses and hold two capitalised words in a row. The
// result is a candidate that still needs confirming.
void CStructureFinder::Impl::FindWitness(CStructureLine& r)
{
    int32_t end = r.count;
    if (r.iComma >= 0)
        end = r.iComma;
    if (r.iClose >= 0 && r.iClose < end)
        end = r.iClose;
    int32_t from = 0;
    if (r.iComma < 0) {
        const bool whole = (!frontMatter && ((r.allCaps && r.centred) || r.letterSpaced || r.titleWord)) ||
                           (frontMatter && r.centred && (r.count < 6 || r.indent >= 13));
        if (!whole) {
            if (!r.Wholly())
                return;
            int32_t counted = 0;
            int32_t lastCounted = -1;
            for (int32_t j = 1; j < r.count; ++j) {
                const CTXToken& t = r.T(j);
                if (t.nKind == TXTOK_WORD || t.nKind == TXTOK_ABBREVIATION) {
                    bool upper = false;
                    for (size_t k = 0; k < std::min<size_t>(3, t.strText.size()); ++k)
                        upper = upper || (t.strText[k] >= 'A' && t.strText[k] <= 'Z');
                    if (upper || t.nKind == TXTOK_ABBREVIATION) {
                        ++counted;
                        lastCounted = j;
                    } else if (t.strText.size() >= 3) {
                        // A lower-case word of three or more letters breaks the run of name words;
                        // a shorter one, such as "de", does not.
                        counted = 0;
                    }
                } else if (t.nKind == TXTOK_PUNCT && !IsSentencePunct(t)) {
                    if (counted >= 2)
                        break;
                    counted = 0;
                }
            }
            if (counted < 2)
                return;
            from = 1;
            end = lastCounted + 1;
        }
    } else {
        // These words before the comma point to a sentence and not to a name.
        for (int32_t j = 0; j < end; ++j) {
            const std::string& w = r.T(j).strText;
            for (const char* k : {"AND", "FOR", "IN", "I", "THE", "TO"})
                if (EqNoCase(w, k))
                    return;
            if (EqNoCase(w, "OF") && !r.titleWord)
                return;
        }
        if (r.iComma == r.count - 1) {
            const std::string& w0 = r.T(0).strText;
            const bool upperFirst = !w0.empty() && w0[0] >= 'A' && w0[0] <= 'Z';
            bool title = false;
            if (w0 == "Dr" || w0 == "Rev") {
                int32_t j = 1;
                if (j < r.count && r.T(j).strText == ".")
                    ++j;
                title = j + 1 < r.count && r.T(j).nKind == TXTOK_BLANK && r.T(j + 1).nKind == TXTOK_WORD &&
                        !IsLowerWord(r.T(j + 1).strText);
            }
            if (!((r.centred && (r.capsAtStart || upperFirst)) || r.letterSpaced || title))
                return;
        } else if (!frontMatter) {
            // "JOHN SMITH, being sworn" passes: its comma is token 3 and its first lower-case word
            // token 5.
            if (!(r.allCaps || (r.capsAtStart && r.firstLower >= end)))
                return;
        } else if (!r.startsParen) {
            if (!(end >= r.count - 3 || (r.centred && r.count <= 5)))
                return;
        }
    }
    std::string name;
    int32_t j = from;
    for (; j < end; ++j) {
        const CTXToken& t = r.T(j);
        const bool part = t.nKind == TXTOK_ABBREVIATION || t.nKind == TXTOK_WORD || t.nKind == TXTOK_ALPHANUM ||
                          t.nKind == TXTOK_BLANK || IsSentencePunct(t);
        if (!part)
            break;
        name += NormaliseWord(t);
    }
    TrimRight(name);
    if (j == end && end < r.count && r.T(end).strText == ",") {
        int32_t k = end + 1;
        if (k < r.count && r.T(k).nKind == TXTOK_BLANK)
            ++k;
        if (k < r.count && (r.T(k).nKind == TXTOK_WORD || r.T(k).nKind == TXTOK_ABBREVIATION)) {
            const std::string& s = r.T(k).strText;
            // Keeps a suffix such as JR or M.D. with the name. In "JOHN SMITH, was sworn" the
            // short word "was" is itself the first lower-case word, so firstLower is not greater
            // than k and it stays out.
            if ((s.size() <= 3 || s.find('.') != std::string::npos) && (r.allCaps || r.firstLower > k))
                name += ", " + s;
        }
    }
    if (name.empty())
        return;
    r.witness = true;
    r.witnessName = name;
    r.found = true;
    // A deposition title names its witness outright and needs no word such as "sworn".
    if (r.iDepo >= 0 && r.titleWord)
        r.witnessConfirmed = true;
}

// Confirms a witness candidate, either from a word such as "sworn" on line i or, with fromExam,
// from the examination found there. Looking back, it takes the nearest candidate only.
void CStructureFinder::Impl::ConfirmWitness(int32_t i, CStructureLine& r, bool fromExam)
{
    if (!fromExam) {
        std::string word;
        for (int32_t j = 0; j < r.count && word.empty(); ++j) {
            const std::string& w = r.T(j).strText;
            for (const char* k : {"sworn", "recalled", "re-called", "resumed", "resumes", "affirmed"})
                if (EqNoCase(w, k))
                    word = k;
        }
        if (word.empty())
            return;
        if (r.witness) {
            r.witnessConfirmed = true;
            return;
        }
        // The other words confirm a name on their own line only; "sworn" may also refer to one up
        // to five lines back.
        if (word != "sworn")
            return;
    }
    const int32_t reach = fromExam ? 10 : 5;
    for (int32_t back = 1; back <= reach; ++back) {
        CStructureLine* line = nullptr;
        if (i - back >= 0)
            line = &(*cur)[static_cast<size_t>(i - back)];
        else if (prevCount + (i - back) >= 0 && !prevDelivered)
            line = &(*prev)[static_cast<size_t>(prevCount + (i - back))];
        if (line == nullptr)
            break;
        if (line->witness) {
            line->witnessConfirmed = true;
            examSeen = true;
            r.found = true;
            return;
        }
    }
}

void CStructureFinder::Impl::Flush()
{
    if (prevDelivered)
        return;
    // Set before the callbacks run, so that a Flush called from inside one returns at once.
    prevDelivered = true;
    for (int32_t i = 0; i < prevCount; ++i) {
        CStructureLine& r = (*prev)[static_cast<size_t>(i)];
        // One entry per line at most: a confirmed witness comes before a heading, and a heading
        // before an examination. An unconfirmed witness falls through to the other two.
        if (r.witness && r.witnessConfirmed) {
            callback(prevPageIndex, r.lineNumber, 1, 0, r.witnessName.c_str(), nullptr, context);
            afterHeading = false;
        } else if (r.heading) {
            callback(prevPageIndex, r.lineNumber, 3, 0, r.headingText.c_str(), nullptr, context);
            afterHeading = true;
        } else if (r.examination && !r.examText.empty()) {
            const std::string title = r.examiner.empty() ? r.examText : r.examText + " by " + r.examiner;
            // The title is a local string and the other texts live in a reused line buffer, so the
            // callback must copy what it wants to keep.
            callback(prevPageIndex, r.lineNumber, 2, afterHeading ? 0 : 1, title.c_str(),
                     r.examiner.empty() ? nullptr : r.examiner.c_str(), context);
            afterHeading = false;
        }
    }
}
