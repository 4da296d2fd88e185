/*
 * Turns RTF bytes into a stream of text runs, paragraph ends and pictures for an ISink, and input
 * that does not open as RTF into plain paragraphs. Run walks the bytes: braces push and pop a
 * GroupState, control words go through ReadControl to Word, and text goes through Character, which
 * sends it to the document, the font table, the colour table or the picture according to the
 * group's destination. Shown text then passes Emit, Push and Flush, so neighbouring characters of
 * one style reach the sink as a single run. The limits are counted along the way: reaching one on
 * text, runs, breaks or height sets m_stopped and ends the reading, while those on fonts, colours,
 * depth and pictures drop the excess and read on. Whatever was taken before a stop is still
 * flushed, and Finish closes the stream.
 */
#include "platform/rtf/rtfparser.h"

#include "platform/codepage/codepage.h"

#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <vector>

namespace rtf {
namespace {

// Control words are at most this long; longer runs of letters are read
// whole and taken as an unknown word.
constexpr size_t kMaxWordLength = 32;
// Digits of a parameter beyond this many are read but do not change it.
constexpr int kMaxParamDigits = 10;
// Fallback characters after \u: more than this is a damaged \uc.
constexpr int32_t kMaxSkip = 255;
// Characters of text in a row with nowhere to wrap: after this many a
// zero-width space gives the layout a place to break (its cost for an
// unbroken word grows with the square of the word's length).
constexpr size_t kMaxUnbroken = 256;
constexpr char32_t kZeroWidthSpace = U'\u200B';
constexpr char32_t kLineBreak = U'\u2028';
constexpr char32_t kParagraphSeparator = U'\u2029';
// The height estimate (Limits::maxHeightPoints): lines of 1.2 times the
// font size, characters 0.6 of it wide (a tab 60 points) wrapped into a
// width of 400 points less the paragraph's indents.
constexpr double kLineSpacing = 1.2;
constexpr double kCharWidth = 0.6;
constexpr double kTabWidth = 60;
constexpr double kLayoutWidth = 400;
// Font sizes in half-points (\fs), and twips of indents and spacing.
constexpr int32_t kMinHalfPoints = 2;
constexpr int32_t kMaxHalfPoints = 3276;
constexpr int32_t kMaxTwips = 31680;  // 22 inches

// What the text and words of a group are for. A nested group inherits it from its parent, except
// that a group inside a Picture becomes Skip.
enum class Dest { Normal, Skip, FontTable, ColourTable, Picture };

// Character formatting as written in the input: font and colours are still table numbers here, and
// Resolve looks them up when text is pushed.
struct CharState {
    int32_t font = -1;  // -1: the default font (\deff)
    int32_t halfPoints = 24;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    int32_t colour = 0;      // colour-table index; 0 automatic
    int32_t background = 0;  // colour-table index; 0 none
};

struct GroupState {
    CharState chr;
    ParagraphStyle para;
    int32_t uc = 1;
    Dest dest = Dest::Normal;
};

// Destinations that hold no text the reader shows.
bool IsSkippedDestination(std::string_view word)
{
    // The array size must equal the number of names. A larger size would leave empty entries at
    // the end, and these would match the empty word that ReadControl passes for an overlong one,
    // so that its whole group would be skipped.
    static constexpr std::array<std::string_view, 39> kSkipped = {
        "stylesheet", "info", "object", "header", "headerl", "headerr", "headerf", "footer", "footerl",
        "footerr", "footerf", "fldinst", "xe", "tc", "txe", "rxe", "bkmkstart", "bkmkend", "themedata",
        "colorschememapping", "datastore", "latentstyles", "listtable", "listoverridetable", "rsidtbl",
        "generator", "filetbl", "revtbl", "footnote", "ftnsep", "ftnsepc", "ftncn", "aftnsep", "aftnsepc",
        "aftncn", "userprops", "docvar", "nonshppict", "shp"};
    return std::find(kSkipped.begin(), kSkipped.end(), word) != kSkipped.end();
}

bool IsHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The caller must have checked the character with IsHex; anything else gives a meaningless number.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return c - 'A' + 10;
}

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

int32_t Clamp(int32_t value, int32_t low, int32_t high)
{
    return std::min(std::max(value, low), high);
}

class Parser {
public:
    Parser(std::string_view bytes, ISink& sink, const Limits& limits) : m_in(bytes), m_sink(sink), m_limits(limits)
    {
    }

    ReadReport Run();

private:
    // --- input
    bool AtEnd() const { return m_pos >= m_in.size(); }
    char Peek() const { return m_in[m_pos]; }

    void ReadPlain();
    void OpenGroup();
    void CloseGroup();
    void ReadControl();
    void Word(std::string_view word, bool hasParam, int32_t param);
    void Symbol(char c);
    void Character(char32_t c);
    void AnsiByte(uint8_t byte);
    void Unicode(int32_t value);

    // --- output
    GroupState& State() { return m_stack.back(); }
    // The overflow test comes first because groups beyond the depth limit have no entry on the
    // stack: its top still describes their last recorded ancestor.
    bool Skipping() const { return m_overflow > 0 || m_stack.back().dest == Dest::Skip; }
    void Emit(char32_t c);
    void Push(char32_t c);
    void Flush();
    void EndParagraph();
    TextStyle Resolve() const;
    void CharChanged() { m_styleDirty = true; }

    // --- tables
    void CommitFont();
    void CommitColour();

    // A view of the caller's bytes, which must outlive the parser. Words handed to Word are slices
    // of it.
    std::string_view m_in;
    size_t m_pos = 0;
    ISink& m_sink;
    Limits m_limits;
    ReadReport m_report;

    std::vector<GroupState> m_stack;
    // Style of the last paragraph, saved by CloseGroup just before the outermost group is popped,
    // since the base entry left on the stack never saw it.
    ParagraphStyle m_finalPara;
    size_t m_overflow = 0;  // groups open beyond maxDepth, all skipped
    bool m_star = false;    // "\*" seen: the next word names an optional destination
    int32_t m_skip = 0;     // fallback characters after \u still to skip
    char16_t m_highSurrogate = 0;
    bool m_stopped = false;  // the text limit was reached

    // Text of the current run, not yet given to the sink. All of it has the style m_pendingStyle.
    std::u32string m_pending;
    TextStyle m_pendingStyle;
    // Set when formatting or a table may have changed, so that Push resolves the style again
    // before the next character instead of for each one.
    bool m_styleDirty = true;
    size_t m_textCount = 0;
    size_t m_runCount = 0;
    size_t m_unbroken = 0;  // characters since the last place to wrap
    bool m_afterCr = false;  // the last character was a CR, taken as a paragraph end
    double m_height = 0;    // points, estimated (see kLayoutWidth)
    // Counts a paragraph end or line break, and the height it adds; false
    // (reading stopped) past the limits.
    bool TakeBreak(double points);
    bool TakeHeight(double points);
    size_t m_paragraphCount = 0;

    int32_t m_defaultFont = -1;
    std::map<int32_t, std::string> m_fonts;
    // Font number being defined in the font table, or -1 when none is; CommitFont stores nothing
    // without one.
    int32_t m_fontNumber = -1;
    std::string m_fontName;
    // Colour table in input order. An entry without red, green or blue is kept as an empty
    // optional so that the indexes of later entries do not shift.
    std::vector<std::optional<uint32_t>> m_colours;
    bool m_colourSet = false;
    int32_t m_red = 0, m_green = 0, m_blue = 0;

    // The picture being read (one at a time: groups inside a picture are
    // skipped).
    std::optional<PictureFormat> m_pictFormat;
    std::string m_pictBytes;
    int m_pictNibble = -1;  // the first hex digit of a byte, or -1
    int32_t m_pictWidth = 0;
    int32_t m_pictHeight = 0;
    // The picture grew past maxPictureBytes. Its bytes are gone, so this flag is what tells
    // FinishPicture that there was data.
    bool m_pictCut = false;
    size_t m_pictures = 0;
    void PictureByte(uint8_t byte);
    void FinishPicture();
};

ReadReport Parser::Run()
{
    // The input ends at its first zero byte. Without one, find returns npos, the largest size_t,
    // and min keeps the full size.
    m_in = m_in.substr(0, std::min(m_in.size(), m_in.find('\0')));
    size_t start = 0;
    // Leading blanks are passed over only to find the signature; when it is missing, ReadPlain
    // starts again from the first byte and keeps them.
    while (start < m_in.size() && (m_in[start] == ' ' || m_in[start] == '\r' || m_in[start] == '\n' ||
                                   m_in[start] == '\t'))
        ++start;
    m_report.isRtf = m_in.substr(start, 5) == "{\\rtf";
    m_stack.emplace_back();
    if (!m_report.isRtf) {
        ReadPlain();
        return m_report;
    }
    m_pos = start;
    bool outerClosed = false;
    while (!AtEnd() && !m_stopped) {
        const char c = Peek();
        if (outerClosed) {
            // Whatever follows the document's group is not part of it.
            if (c != '\r' && c != '\n' && c != ' ' && c != '\t')
                m_report.issues |= kIssueAfterEnd;
            ++m_pos;
            continue;
        }
        switch (c) {
        case '{':
            ++m_pos;
            OpenGroup();
            break;
        case '}':
            ++m_pos;
            CloseGroup();
            // A stack of one entry with no overflow means the group that opened the document has
            // just closed. The overflow test matters because skipped groups are not on the stack.
            if (m_stack.size() == 1 && m_overflow == 0)
                outerClosed = true;
            break;
        case '\\':
            ++m_pos;
            ReadControl();
            break;
        case '\r':
        // Raw line ends in RTF are only layout of the source. A paragraph needs \par, or a
        // backslash before the line end, which Symbol handles.
        case '\n':
            ++m_pos;
            break;
        default:
            ++m_pos;
            if (c == '\t')
                Character(U'\t');
            else if (static_cast<unsigned char>(c) >= 0x20)
                AnsiByte(static_cast<uint8_t>(c));
            break;
        }
    }
    // A stop at a limit leaves groups open by itself, so that case is not reported as damage.
    if (!outerClosed && !m_stopped)
        m_report.issues |= kIssueUnclosedGroups;
    // The last paragraph often has no \par, so its text is still pending here and must go out
    // before Finish gives that paragraph its style.
    Flush();
    m_sink.Finish(outerClosed ? m_finalPara : State().para);
    return m_report;
}

void Parser::ReadPlain()
{
    for (size_t i = 0; i < m_in.size() && !m_stopped; ++i) {
        const char c = m_in[i];
        if (c == '\r') {
            if (i + 1 < m_in.size() && m_in[i + 1] == '\n')
                ++i;
            EndParagraph();
        } else if (c == '\n') {
            EndParagraph();
        } else if (c == '\t' || static_cast<unsigned char>(c) >= 0x20) {
            Emit(codepage::ToUnicode(codepage::CodePage::Ansi1252, static_cast<uint8_t>(c)));
        }
    }
    Flush();
    m_sink.Finish(m_stack.front().para);
}

void Parser::OpenGroup()
{
    m_skip = 0;
    m_star = false;
    // The stack holds one base entry besides the open groups, so exactly maxDepth groups fit.
    // Deeper ones are only counted, which keeps their closing braces matched without using memory.
    if (m_overflow > 0 || m_stack.size() > m_limits.maxDepth) {
        ++m_overflow;
        m_report.issues |= kIssueTooDeep;
        return;
    }
    GroupState next = State();
    if (next.dest == Dest::Picture)
        next.dest = Dest::Skip;  // picture properties, ids: no picture data
    m_stack.push_back(next);
}

void Parser::CloseGroup()
{
    m_skip = 0;
    m_star = false;
    if (m_overflow > 0) {
        --m_overflow;
        return;
    }
    if (m_stack.size() <= 1) {
        m_report.issues |= kIssueStrayClose;
        return;
    }
    // Stores a font whose entry has no closing semicolon, as in {\f0 Arial}. When the semicolon
    // was there, the font is already stored, its number is back to -1, and this call changes
    // nothing.
    if (State().dest == Dest::FontTable)
        CommitFont();
    if (State().dest == Dest::Picture)
        FinishPicture();
    if (m_stack.size() == 2)
        m_finalPara = State().para;  // the document's group ends: its last paragraph's style
    m_stack.pop_back();
    // The outer group's formatting is in force again, so the style must be resolved anew. If it
    // proves equal to the pending one, Push carries on the same run.
    CharChanged();
}

void Parser::ReadControl()
{
    if (AtEnd())
        return;
    const char first = Peek();
    if (!IsLetter(first)) {
        ++m_pos;
        if (first == '\'') {
            // Both digits must be present before anything is consumed. Otherwise just the escape
            // itself is dropped, and what follows is read as ordinary input.
            if (m_pos + 1 < m_in.size() && IsHex(m_in[m_pos]) && IsHex(m_in[m_pos + 1])) {
                const int value = HexValue(m_in[m_pos]) * 16 + HexValue(m_in[m_pos + 1]);
                m_pos += 2;
                AnsiByte(static_cast<uint8_t>(value));
            }
            return;
        }
        Symbol(first);
        return;
    }
    const size_t wordStart = m_pos;
    while (!AtEnd() && IsLetter(Peek()))
        ++m_pos;
    const size_t wordLength = m_pos - wordStart;
    std::string_view word = m_in.substr(wordStart, wordLength);
    if (wordLength > kMaxWordLength)
        word = {};  // no word of ours is that long
    bool hasParam = false;
    bool negative = false;
    int64_t value = 0;
    // The minus belongs to the word only when a digit follows: \li-720 has the parameter -720,
    // while in \b-x the minus is text.
    if (!AtEnd() && Peek() == '-' && m_pos + 1 < m_in.size() && m_in[m_pos + 1] >= '0' && m_in[m_pos + 1] <= '9') {
        negative = true;
        ++m_pos;
    }
    int digits = 0;
    while (!AtEnd() && Peek() >= '0' && Peek() <= '9') {
        // Ten digits give at most 9999999999, which fits int64_t, so the sum cannot overflow
        // however many digits there are. The clamp below then brings it into int32_t.
        if (digits < kMaxParamDigits)
            value = value * 10 + (Peek() - '0');
        ++digits;
        ++m_pos;
        hasParam = true;
    }
    if (negative)
        value = -value;
    value = std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    // One space ends the word and is part of it; a second one is text. "\b  x" therefore shows "
    // x" in bold.
    if (!AtEnd() && Peek() == ' ')
        ++m_pos;
    Word(word, hasParam, static_cast<int32_t>(value));
}

void Parser::Symbol(char c)
{
    switch (c) {
    case '\\':
    case '{':
    case '}':
        Character(static_cast<char32_t>(c));
        break;
    case '~':
        Character(U'\u00A0');
        break;
    case '_':
        Character(U'\u2011');
        break;
    case '\r':
    case '\n':
        if (m_skip > 0) {
            --m_skip;
            break;
        }
        if (!Skipping() && State().dest == Dest::Normal)
            EndParagraph();
        break;
    case '*':
        m_star = true;
        break;
    default:
        // "\-" (optional hyphen), "\:" and "\|" show nothing; the fallback
        // count still takes them.
        if (m_skip > 0)
            --m_skip;
        break;
    }
}

// Acts on one control word according to the current destination. The order of the tests matters:
// fallback first, then binary data, skipped groups, destinations, the words of pictures and
// tables, and last the formatting of normal text. An unknown word falls through without effect.
void Parser::Word(std::string_view word, bool hasParam, int32_t param)
{
    const bool star = m_star;
    m_star = false;
    // A control word counts as one fallback character. \bin is let through because its raw data
    // must be stepped over even here; it takes its share of the count below.
    if (m_skip > 0 && word != "bin") {
        --m_skip;
        return;
    }
    if (word == "bin") {
        // Binary data: stepped over, never read as RTF.
        const size_t length = hasParam && param > 0 ? static_cast<size_t>(param) : 0;
        // Compares with what is left rather than adding to m_pos, so a huge length cannot wrap
        // around. When the data is said to be longer than the input, reading goes to the end.
        if (length > m_in.size() - m_pos) {
            m_report.issues |= kIssueBinaryCut;
            m_pos = m_in.size();
        } else {
            if (m_overflow == 0 && State().dest == Dest::Picture)
                for (size_t k = 0; k < length; ++k)
                    PictureByte(static_cast<uint8_t>(m_in[m_pos + k]));
            m_pos += length;
        }
        if (m_skip > 0)
            --m_skip;
        return;
    }
    if (m_overflow > 0)
        return;
    // The reference stays valid for the rest of the method, since nothing called below pushes or
    // pops a group.
    GroupState& st = State();
    if (st.dest == Dest::Skip)
        return;

    // Destinations.
    if (word == "fonttbl") {
        st.dest = Dest::FontTable;
        m_fontNumber = -1;
        m_fontName.clear();
        return;
    }
    if (word == "colortbl") {
        st.dest = Dest::ColourTable;
        m_colourSet = false;
        m_red = m_green = m_blue = 0;
        return;
    }
    // The wrapper of a picture that has a plainer alternative beside it
    // (which stays skipped): read what it holds.
    if (word == "shppict")
        return;
    if (word == "pict") {
        // A picture is read only where text would be shown; one met inside a table is skipped.
        st.dest = st.dest == Dest::Normal ? Dest::Picture : Dest::Skip;
        m_pictFormat.reset();
        m_pictBytes.clear();
        m_pictNibble = -1;
        m_pictWidth = m_pictHeight = 0;
        m_pictCut = false;
        return;
    }
    // This comes after the destinations handled above, so one of those is read even when marked
    // with \*. Any other marked word skips its group, and with it all groups inside.
    if (star || IsSkippedDestination(word)) {
        st.dest = Dest::Skip;
        return;
    }
    if (st.dest == Dest::Picture) {
        if (word == "pngblip")
            m_pictFormat = PictureFormat::Png;
        else if (word == "jpegblip")
            m_pictFormat = PictureFormat::Jpeg;
        else if (word == "picwgoal")
            m_pictWidth = Clamp(param, 0, kMaxTwips);
        else if (word == "pichgoal")
            m_pictHeight = Clamp(param, 0, kMaxTwips);
        return;
    }

    if (st.dest == Dest::FontTable) {
        if (word == "f") {
            CommitFont();
            m_fontNumber = param;
        }
        return;
    }
    if (st.dest == Dest::ColourTable) {
        const int32_t v = Clamp(param, 0, 255);
        if (word == "red") {
            m_red = v;
            m_colourSet = true;
        } else if (word == "green") {
            m_green = v;
            m_colourSet = true;
        } else if (word == "blue") {
            m_blue = v;
            m_colourSet = true;
        }
        return;
    }

    // \b and \b1 switch on, \b0 switches off.
    const bool on = !hasParam || param != 0;
    CharState& ch = st.chr;
    ParagraphStyle& pa = st.para;
    // Table rows have no layout of their own: \row ends a paragraph and \cell gives a tab, so a
    // row reads as one tabbed line.
    if (word == "par" || word == "page" || word == "sect" || word == "row") {
        EndParagraph();
    } else if (word == "line") {
        Character(U'\u2028');
    } else if (word == "tab" || word == "cell") {
        Character(U'\t');
    } else if (word == "b") {
        ch.bold = on;
        CharChanged();
    } else if (word == "i") {
        ch.italic = on;
        CharChanged();
    } else if (word == "ul" || word == "uld" || word == "uldb" || word == "ulw" || word == "uldash" ||
               word == "ulth" || word == "ulwave") {
        ch.underline = on;
        CharChanged();
    } else if (word == "ulnone") {
        ch.underline = false;
        CharChanged();
    } else if (word == "strike") {
        ch.strike = on;
        CharChanged();
    } else if (word == "f") {
        ch.font = param;
        CharChanged();
    } else if (word == "fs") {
        ch.halfPoints = hasParam && param > 0 ? Clamp(param, kMinHalfPoints, kMaxHalfPoints) : 24;
        CharChanged();
    } else if (word == "cf") {
        ch.colour = param;
        CharChanged();
    } else if (word == "highlight" || word == "cb") {
        ch.background = param;
        CharChanged();
    } else if (word == "plain") {
        // Goes back to the default font, 24 half-points (12 points) and no colours. Paragraph
        // settings stay, as \pard resets those.
        ch = CharState{};
        CharChanged();
    } else if (word == "pard") {
        // Paragraph words do not mark the style dirty: the sink gets the paragraph's style at its
        // end, so the values in force at \par count for all of its text.
        pa = ParagraphStyle{};
    } else if (word == "ql") {
        pa.align = Align::Left;
    } else if (word == "qc") {
        pa.align = Align::Centre;
    } else if (word == "qr") {
        pa.align = Align::Right;
    } else if (word == "qj") {
        pa.align = Align::Justify;
    } else if (word == "li") {
        pa.leftTwips = Clamp(param, -kMaxTwips, kMaxTwips);
    } else if (word == "ri") {
        pa.rightTwips = Clamp(param, -kMaxTwips, kMaxTwips);
    } else if (word == "fi") {
        pa.firstLineTwips = Clamp(param, -kMaxTwips, kMaxTwips);
    } else if (word == "sb") {
        pa.beforeTwips = Clamp(param, 0, kMaxTwips);
    } else if (word == "sa") {
        pa.afterTwips = Clamp(param, 0, kMaxTwips);
    } else if (word == "uc") {
        st.uc = Clamp(param, 0, kMaxSkip);
    } else if (word == "u") {
        Unicode(param);
        m_skip = st.uc;
    } else if (word == "deff") {
        m_defaultFont = param;
        CharChanged();
    } else if (word == "emdash") {
        Character(U'\u2014');
    } else if (word == "endash") {
        Character(U'\u2013');
    } else if (word == "bullet") {
        Character(U'\u2022');
    } else if (word == "lquote") {
        Character(U'\u2018');
    } else if (word == "rquote") {
        Character(U'\u2019');
    } else if (word == "ldblquote") {
        Character(U'\u201C');
    } else if (word == "rdblquote") {
        Character(U'\u201D');
    } else if (word == "emspace") {
        Character(U'\u2003');
    } else if (word == "enspace") {
        Character(U'\u2002');
    }
}

// A character of text from the input (not a \u value).
void Parser::Character(char32_t c)
{
    if (m_skip > 0) {
        --m_skip;
        return;
    }
    if (m_overflow > 0)
        return;
    switch (State().dest) {
    case Dest::Normal:
        if (m_highSurrogate != 0) {
            m_highSurrogate = 0;
            Emit(codepage::kReplacement);
        }
        Emit(c);
        break;
    case Dest::FontTable:
        if (c == U';') {
            CommitFont();
        } else if (c >= 0x20) {
            // The name is kept as UTF-8. Three bytes are the longest form built here; a character
            // from U+10000 up adds nothing.
            char buffer[4];
            size_t n = 0;
            if (c < 0x80) {
                buffer[n++] = static_cast<char>(c);
            } else if (c < 0x800) {
                buffer[n++] = static_cast<char>(0xC0 | (c >> 6));
                buffer[n++] = static_cast<char>(0x80 | (c & 0x3F));
            } else if (c < 0x10000) {
                buffer[n++] = static_cast<char>(0xE0 | (c >> 12));
                buffer[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                buffer[n++] = static_cast<char>(0x80 | (c & 0x3F));
            }
            // A font name is short; a long one is damage, cut it.
            if (m_fontName.size() + n <= 255)
                m_fontName.append(buffer, n);
        }
        break;
    case Dest::ColourTable:
        if (c == U';')
            CommitColour();
        break;
    case Dest::Picture:
        // The range test must precede the cast: U+2030 cut to one byte would be 0x30 and pass for
        // the digit 0. Other characters between digits are ignored, so the hex may be broken up by
        // blanks.
        if (c < 0x80 && IsHex(static_cast<char>(c))) {
            const int v = HexValue(static_cast<char>(c));
            if (m_pictNibble < 0) {
                m_pictNibble = v;
            } else {
                PictureByte(static_cast<uint8_t>(m_pictNibble * 16 + v));
                m_pictNibble = -1;
            }
        }
        break;
    case Dest::Skip:
        break;
    }
}

void Parser::PictureByte(uint8_t byte)
{
    if (m_pictCut)
        return;
    // A picture of exactly maxPictureBytes is kept. The next byte drops it whole and frees the
    // memory, and later bytes are ignored.
    if (m_pictBytes.size() >= m_limits.maxPictureBytes) {
        m_pictCut = true;
        m_pictBytes.clear();
        m_pictBytes.shrink_to_fit();
        return;
    }
    m_pictBytes.push_back(static_cast<char>(byte));
}

void Parser::FinishPicture()
{
    if (m_stopped || !m_pictFormat || (m_pictBytes.empty() && !m_pictCut))
        return;  // a kind we do not show, or no data
    if (m_pictCut || m_pictures >= m_limits.maxPictures) {
        // A picture takes height like text: a goal of 1440 twips adds 72 points. Without a goal it
        // is charged the maximum, 31680 twips or 1584 points, as its real size is not known here.
        m_report.issues |= kIssuePictureCut;
    } else if (TakeHeight((m_pictHeight > 0 ? m_pictHeight : kMaxTwips) / 20.0)) {
        // (Shown at most kMaxTwips high: the document adapter holds it there.)
        ++m_pictures;
        // Pending text stands before the picture, so it must reach the sink first.
        Flush();
        m_sink.Picture(*m_pictFormat, m_pictBytes, m_pictWidth, m_pictHeight);
    }
    m_pictBytes.clear();
    m_pictFormat.reset();
}

void Parser::AnsiByte(uint8_t byte)
{
    Character(codepage::ToUnicode(codepage::CodePage::Ansi1252, byte));
}

void Parser::Unicode(int32_t value)
{
    if (Skipping() || State().dest != Dest::Normal)
        return;
    // Values above 32767 are written negative.
    if (value < 0)
        value += 65536;
    if (value < 0 || value > 0xFFFF) {
        Emit(codepage::kReplacement);
        return;
    }
    const auto unit = static_cast<char16_t>(value);
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        if (m_highSurrogate != 0)
            Emit(codepage::kReplacement);
        m_highSurrogate = unit;
        return;
    }
    if (unit >= 0xDC00 && unit <= 0xDFFF) {
        if (m_highSurrogate == 0) {
            Emit(codepage::kReplacement);
            return;
        }
        const char32_t c = 0x10000 + ((char32_t(m_highSurrogate) - 0xD800) << 10) + (char32_t(unit) - 0xDC00);
        m_highSurrogate = 0;
        Emit(c);
        return;
    }
    if (m_highSurrogate != 0) {
        m_highSurrogate = 0;
        Emit(codepage::kReplacement);
    }
    Emit(unit < 0x20 && unit != U'\t' ? U' ' : char32_t(unit));
}

void Parser::Emit(char32_t c)
{
    // Qt's text cursor starts a block at each of these, so they are
    // paragraph ends here too, counted and measured as \par is (a CR LF pair
    // is one, as Qt takes it).
    if (c == U'\r' || c == U'\n' || c == kParagraphSeparator) {
        const bool secondOfPair = c == U'\n' && m_afterCr;
        if (!secondOfPair)
            EndParagraph();
        // Set after EndParagraph, which clears the flag. CR LF LF thus ends two paragraphs: the
        // first LF belongs to the CR, the second stands alone.
        m_afterCr = c == U'\r';
        return;
    }
    m_afterCr = false;
    // Qt's marks of a frame's start and end: never text.
    if (c == U'\uFDD0' || c == U'\uFDD1')
        c = codepage::kReplacement;
    if (c == U' ' || c == U'\t' || c == U'\u2028' || c == kZeroWidthSpace) {
        m_unbroken = 0;
    } else if (++m_unbroken > kMaxUnbroken) {
        Push(kZeroWidthSpace);
        m_unbroken = 1;
    }
    Push(c);
}

void Parser::Push(char32_t c)
{
    if (m_stopped)
        return;
    if (m_textCount >= m_limits.maxText) {
        m_report.issues |= kIssueTextCut;
        m_stopped = true;
        return;
    }
    if (m_styleDirty) {
        const TextStyle style = Resolve();
        // Styles are compared by value, so \b\b0 between two letters does not split the run. The
        // old run must leave before m_pendingStyle is replaced.
        if (!m_pending.empty() && !(style == m_pendingStyle))
            Flush();
        m_pendingStyle = style;
        m_styleDirty = false;
    }
    const double em = m_pendingStyle.halfPoints / 2.0;
    if (c == kLineBreak) {
        if (!TakeBreak(em * kLineSpacing))
            return;
    } else {
        // The share of a line this character takes, wrapped into what the
        // indents leave: one character a line when they leave none.
        const ParagraphStyle& para = State().para;
        const double width = c == U'\t' ? kTabWidth : em * kCharWidth;
        const double room =
            kLayoutWidth - (para.leftTwips + para.rightTwips + std::max(para.firstLineTwips, 0)) / 20.0;
        // At 12 points and no indents a character is 7.2 wide in a room of 400, so it takes 0.018
        // of a 14.4 point line, about 0.26 points. When the room is smaller than the character,
        // the inner max makes the share a whole line.
        if (!TakeHeight(em * kLineSpacing * std::min(1.0, width / std::max(room, width))))
            return;
    }
    if (m_pending.empty()) {
        // A new run: each becomes a fragment of its own in the document.
        if (m_runCount >= m_limits.maxRuns) {
            m_report.issues |= kIssueRunsCut;
            m_stopped = true;
            return;
        }
        ++m_runCount;
    }
    ++m_textCount;
    m_pending.push_back(c);
}

void Parser::Flush()
{
    if (m_pending.empty())
        return;
    m_sink.Text(m_pending, m_pendingStyle);
    m_pending.clear();
}

void Parser::EndParagraph()
{
    if (m_stopped)
        return;
    if (m_highSurrogate != 0) {
        m_highSurrogate = 0;
        Emit(codepage::kReplacement);
    }
    // Paragraphs cost the document a block each, with no text to count.
    const ParagraphStyle& para = State().para;
    // With 12 point text and 120 twips both before and after, this adds 14.4 + 12 = 26.4 points.
    // An empty paragraph costs the same, so a file of bare \par words still meets the limits.
    if (!TakeBreak(State().chr.halfPoints / 2.0 * kLineSpacing + (para.beforeTwips + para.afterTwips) / 20.0))
        return;
    m_unbroken = 0;
    m_afterCr = false;
    // The paragraph's text must be out before its end is reported, because ParagraphEnd closes
    // what the sink has received so far.
    Flush();
    m_sink.ParagraphEnd(State().para);
}

bool Parser::TakeBreak(double points)
{
    if (m_paragraphCount >= m_limits.maxParagraphs) {
        m_report.issues |= kIssueParagraphsCut;
        m_stopped = true;
        return false;
    }
    // The break is counted only after its height was accepted, so a refused one changes neither
    // total.
    if (!TakeHeight(points))
        return false;
    ++m_paragraphCount;
    return true;
}

bool Parser::TakeHeight(double points)
{
    if (m_height + points > double(m_limits.maxHeightPoints)) {
        m_report.issues |= kIssueTooLong;
        m_stopped = true;
        return false;
    }
    m_height += points;
    return true;
}

TextStyle Parser::Resolve() const
{
    const CharState& ch = m_stack.back().chr;
    TextStyle style;
    const int32_t font = ch.font >= 0 ? ch.font : m_defaultFont;
    // With no \f and no \deff the number is -1, which CommitFont never stores, so the font name
    // keeps its default. An unknown number ends the same way.
    if (auto it = m_fonts.find(font); it != m_fonts.end())
        style.fontName = it->second;
    style.halfPoints = ch.halfPoints;
    style.bold = ch.bold;
    style.italic = ch.italic;
    style.underline = ch.underline;
    style.strike = ch.strike;
    // Index 0 is the automatic colour; an index past the table is too.
    auto colourAt = [this](int32_t index) -> std::optional<uint32_t> {
        if (index <= 0 || static_cast<size_t>(index) >= m_colours.size())
            return std::nullopt;
        return m_colours[static_cast<size_t>(index)];
    };
    style.colour = colourAt(ch.colour);
    style.background = colourAt(ch.background);
    return style;
}

void Parser::CommitFont()
{
    if (m_fontNumber >= 0 && !m_fontName.empty()) {
        // Trailing blanks are not part of a font's name.
        while (!m_fontName.empty() && m_fontName.back() == ' ')
            m_fontName.pop_back();
        // A full table still lets a number it already holds be redefined, since that adds no
        // entry.
        if (m_fonts.size() < m_limits.maxFonts || m_fonts.count(m_fontNumber) != 0)
            m_fonts[m_fontNumber] = m_fontName;
        else
            m_report.issues |= kIssueFontsCut;
        CharChanged();
    }
    m_fontNumber = -1;
    m_fontName.clear();
}

void Parser::CommitColour()
{
    if (m_colours.size() < m_limits.maxColours) {
        if (m_colourSet)
            m_colours.push_back((uint32_t(m_red) << 16) | (uint32_t(m_green) << 8) | uint32_t(m_blue));
        else
            m_colours.push_back(std::nullopt);
        CharChanged();
    } else {
        m_report.issues |= kIssueColoursCut;
    }
    m_colourSet = false;
    m_red = m_green = m_blue = 0;
}

}  // namespace

ReadReport Parse(std::string_view bytes, ISink& sink, const Limits& limits)
{
    Parser parser(bytes, sink, limits);
    return parser.Run();
}

// Joins the reasons with "; " in a fixed order and returns an empty string when none applies. Only
// cuts of content are worded; issues such as unclosed groups or a full font or colour table add
// nothing. The limits must be those used for reading, or the numbers will not match.
std::string CutMessage(const ReadReport& report, const Limits& limits)
{
    std::string message;
    auto add = [&message](const std::string& reason) { message += (message.empty() ? "" : "; ") + reason; };
    if (report.issues & kIssueTextCut)
        add("it holds more than " + std::to_string(limits.maxText) + " characters of text");
    if (report.issues & kIssueParagraphsCut)
        add("it holds more than " + std::to_string(limits.maxParagraphs) + " paragraphs and line breaks");
    if (report.issues & kIssueTooLong)
        add("it is longer than about " + std::to_string(limits.maxHeightPoints / 792) + " pages");
    if (report.issues & kIssueRunsCut)
        add("it changes its style more than " + std::to_string(limits.maxRuns) + " times");
    if (report.issues & kIssueTooDeep)
        add("its groups are nested more than " + std::to_string(limits.maxDepth) + " deep");
    if (report.issues & kIssuePictureCut)
        add("it holds more than " + std::to_string(limits.maxPictures) + " pictures or a picture of more than " +
            std::to_string(limits.maxPictureBytes >> 20) + " MB");
    // The parser never sets this flag, as it sees pictures only in encoded form; the decoded total
    // is kept where the document is filled.
    if (report.issues & kIssuePicturesTotalCut)
        add("its pictures take more than " + std::to_string(limits.maxPictureTotal >> 20) +
            " MB once decoded");
    return message;
}

}  // namespace rtf
