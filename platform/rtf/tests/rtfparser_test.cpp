// The RTF reader against small hand-written documents: what text comes out,
// in which style and paragraph, and that damaged or hostile input is cut
// where the limits say and reported.
#include "platform/rtf/rtfparser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using rtf::Align;
using rtf::ParagraphStyle;
using rtf::TextStyle;

// Encodes by hand so that expected texts can be written as plain byte strings. Surrogate values
// are not filtered: one that the reader let through would come out as three bytes of its own and
// fail to match the EF BF BD (U+FFFD) the rows expect.
std::string Utf8(std::u32string_view text)
{
    std::string out;
    for (char32_t c : text) {
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            // U+00E9 gives 0xC0 | 3 = C3, then 0x80 | 0x29 = A9.
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            // U+20AC gives 0xE0 | 2 = E2, then 0x80 | 0x02 = 82, then 0x80 | 0x2C = AC.
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

struct Run {
    std::string text;
    TextStyle style;
};

// The style arrives only with the paragraph's end, after its runs, so it holds defaults while the
// paragraph is still being filled.
struct Paragraph {
    std::vector<Run> runs;
    ParagraphStyle style;
    std::string Text() const
    {
        std::string t;
        for (const Run& r : runs)
            t += r.text;
        return t;
    }
};

// Keeps what the reader hands over.
class Recorder : public rtf::ISink {
public:
    // Each call stays a run of its own, never merged with the one before, so the tests that count
    // runs see exactly how the reader split the text.
    void Text(std::u32string_view text, const TextStyle& style) override
    {
        current.runs.push_back({Utf8(text), style});
    }
    void ParagraphEnd(const ParagraphStyle& style) override
    {
        current.style = style;
        paragraphs.push_back(current);
        // Without this reset the next paragraph would start with the runs of this one.
        current = {};
    }
    // The last paragraph is recorded even when it has no runs, so a document ending in \par gives
    // one empty paragraph more: "One\par Two\par" is three paragraphs and reads "One|Two|".
    void Finish(const ParagraphStyle& style) override
    {
        current.style = style;
        paragraphs.push_back(current);
        current = {};
        ++finishes;
    }
    // Pictures are kept apart from the runs and leave no mark in Text(), so the text around one
    // reads as if it were not there. The bytes are copied because the view is only handed over for
    // the call, while the tests look at them after Parse has returned.
    void Picture(rtf::PictureFormat format, std::string_view bytes, int32_t w, int32_t h) override
    {
        pictures.push_back({format, std::string(bytes), w, h});
    }
    // The paragraphs' texts joined by "|".
    std::string Text() const
    {
        std::string t;
        for (size_t i = 0; i < paragraphs.size(); ++i)
            t += (i ? "|" : "") + paragraphs[i].Text();
        return t;
    }

    struct Pic {
        rtf::PictureFormat format;
        std::string bytes;
        int32_t w, h;
    };
    std::vector<Paragraph> paragraphs;
    // The paragraph being filled; it moves to paragraphs at ParagraphEnd or Finish, so it is empty
    // again once a read is over.
    Paragraph current;
    std::vector<Pic> pictures;
    int finishes = 0;
};

struct Read {
    Recorder rec;
    rtf::ReadReport report;
};

// The result owns copies of all it recorded, so a temporary string may be passed as the input. The
// limits given here must also go to CutMessage when its text is checked, since the report holds
// only issue bits and no numbers.
Read ReadRtf(std::string_view bytes, const rtf::Limits& limits = {})
{
    Read r;
    r.report = rtf::Parse(bytes, r.rec, limits);
    return r;
}

// What text each construct gives; paragraphs are joined by "|".
TEST(RtfParser, TextOfEachConstruct)
{
    struct Row {
        const char* name;
        std::string rtf;
        std::string text;
    };
    const Row rows[] = {
        {"plain paragraphs", R"({\rtf1\ansi One\par Two\par})", "One|Two|"},
        {"escaped braces and backslash", R"({\rtf1 a\{b\}c\\d})", "a{b}c\\d"},
        {"line ends in the source are not text", "{\\rtf1 a\r\nb\nc}", "abc"},
        {"backslash before a line end is a paragraph", "{\\rtf1 a\\\nb}", "a|b"},
        {"hex byte in Windows-1252", R"({\rtf1 caf\'e9 \'80\'93})", "caf\xC3\xA9 \xE2\x82\xAC\xE2\x80\x9C"},
        {"hex byte with one digit is dropped", R"({\rtf1 a\'4})", "a4"},
        {"unicode with one fallback", R"({\rtf1 \u233?x})", "\xC3\xA9x"},
        {"unicode negative form", R"({\rtf1 \u-3913?})", "\xEF\x82\xB7"},
        {"uc0 skips nothing", R"({\rtf1\uc0 \u233 x})", "\xC3\xA9x"},
        {"uc2 skips a hex byte and a character", R"({\rtf1\uc2 \u233\'e9xy})", "\xC3\xA9y"},
        {"fallback skip ends at the group", R"({\rtf1\uc3 {\u233}ab})", "\xC3\xA9" "ab"},
        {"surrogate pair", R"({\rtf1\uc1 \u-10179?\u-8704?})", "\xF0\x9F\x98\x80"},
        {"lone surrogate", R"({\rtf1\uc1 \u-10179?a})", "\xEF\xBF\xBD" "a"},
        {"line and tab", R"({\rtf1 a\line b\tab c})", "a\xE2\x80\xA8" "b\tc"},
        {"symbols", R"({\rtf1 \lquote x\rquote \emdash\bullet\~})",
         "\xE2\x80\x98x\xE2\x80\x99\xE2\x80\x94\xE2\x80\xA2\xC2\xA0"},
        {"optional destination skipped", R"({\rtf1 a{\*\generatorx Some tool;}b})", "ab"},
        {"unknown word ignored, its text kept", R"({\rtf1 {\madeupword kept}})", "kept"},
        {"stylesheet and info skipped", R"({\rtf1{\stylesheet{\s0 Normal;}}{\info{\title T}}x})", "x"},
        {"field shows its result only", R"({\rtf1{\field{\*\fldinst HYPERLINK "u"}{\fldrslt link}}})", "link"},
        {"picture data is no text, binary included",
         std::string("{\\rtf1 a{\\pict\\pngblip\\bin4 }{\\}b}c}"), "ac"},
        {"table cells as tabs, rows as paragraphs", R"({\rtf1\trowd a\cell b\cell\row c})", "a\tb\t|c"},
        {"zero byte ends the input", std::string("{\\rtf1 ab\0cd}", 13), "ab"},
        {"not RTF: plain Windows-1252 lines", std::string("one\r\ntwo\n\xe9"), "one|two|\xC3\xA9"},
        {"text after the document is ignored", R"({\rtf1 a}b)", "a"},
        {"leading blanks before the header", " \r\n{\\rtf1 a}", "a"},
        {"line ends and U+2029 as text are paragraph ends", R"({\rtf1 a\'0db\'0ac\u8233?d})", "a|b|c|d"},
        {"CR LF as text is one paragraph end", R"({\rtf1 a\'0d\'0ab\'0a\'0dc})", "a|b||c"},
        {"Qt's frame marks are no text", R"({\rtf1 \u-560?\u-559?})", "\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Read r = ReadRtf(row.rtf);
        EXPECT_EQ(r.rec.Text(), row.text);
        // The sink is finished exactly once on every path, whether the input is RTF, plain text,
        // cut by a zero byte or followed by stray text.
        EXPECT_EQ(r.rec.finishes, 1);
    }
}

TEST(RtfParser, PlainTextIsReportedAsNotRtf)
{
    EXPECT_FALSE(ReadRtf("hello").report.isRtf);
    EXPECT_TRUE(ReadRtf("{\\rtf1 hello}").report.isRtf);
}

// Character formatting is scoped by groups; \plain resets it; a toggle with
// 0 turns it off.
TEST(RtfParser, CharacterStylesFollowGroups)
{
    // Closing the \i group returns to bold alone, so "bu" is bold and underlined but not italic.
    // In the last group \plain clears the \b set just before it in the same group.
    const Read r = ReadRtf(R"({\rtf1 n{\b b{\i bi}\ul bu\ul0 b}\strike s\strike0{\b\plain p}})");
    const auto& runs = r.rec.paragraphs.at(0).runs;
    // Stops the test on any other count, because the loop below uses the index of a run to read
    // the seven entries of want.
    ASSERT_EQ(runs.size(), 7u);
    struct Want {
        const char* text;
        bool b, i, u, s;
    };
    const Want want[] = {{"n", 0, 0, 0, 0},  {"b", 1, 0, 0, 0}, {"bi", 1, 1, 0, 0}, {"bu", 1, 0, 1, 0},
                         {"b", 1, 0, 0, 0},  {"s", 0, 0, 0, 1}, {"p", 0, 0, 0, 0}};
    for (size_t k = 0; k < runs.size(); ++k) {
        SCOPED_TRACE(want[k].text);
        EXPECT_EQ(runs[k].text, want[k].text);
        EXPECT_EQ(runs[k].style.bold, want[k].b);
        EXPECT_EQ(runs[k].style.italic, want[k].i);
        EXPECT_EQ(runs[k].style.underline, want[k].u);
        EXPECT_EQ(runs[k].style.strike, want[k].s);
    }
}

// Fonts by number with the default font, colours by index with the
// automatic first entry, sizes in half-points.
TEST(RtfParser, FontAndColourTables)
{
    // The font entries come in three shapes: a plain group, a group with a nested \* destination
    // whose "020b" must stay out of the name, and an entry with no group of its own. The empty
    // first colour entry takes index 0, so \cf1 is the red one and \cf2 the blue.
    const Read r = ReadRtf(
        "{\\rtf1\\ansi\\deff1{\\fonttbl{\\f0\\fmodern\\fcharset0 Courier New;}{\\f1\\fswiss{\\*\\panose 020b}Arial;}"
        "\\f2\\froman Times New Roman;}"
        "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue300;}"
        "d\\f0\\fs32\\cf1 c{\\f2\\cf2\\highlight1 t}\\cf9\\fs0 x}");
    const auto& runs = r.rec.paragraphs.at(0).runs;
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(runs[0].style.fontName, "Arial");  // \deff1
    EXPECT_EQ(runs[0].style.halfPoints, 24);
    EXPECT_FALSE(runs[0].style.colour);
    EXPECT_EQ(runs[1].style.fontName, "Courier New");
    EXPECT_EQ(runs[1].style.halfPoints, 32);
    EXPECT_EQ(runs[1].style.colour, 0xFF0000u);
    EXPECT_EQ(runs[2].style.fontName, "Times New Roman");
    EXPECT_EQ(runs[2].style.colour, 0x0000FFu);  // 300 held to 255
    EXPECT_EQ(runs[2].style.background, 0xFF0000u);
    // The closed group has restored \cf1, so red would still show here if an index past the table
    // were merely ignored.
    EXPECT_FALSE(runs[3].style.colour);  // past the table: automatic
    EXPECT_EQ(runs[3].style.halfPoints, 24);  // \fs0: the default size
    // Holding 300 to 255, an index past the table and \fs0 are all handled without raising an
    // issue.
    EXPECT_EQ(r.report.issues, 0u);
}

// A paragraph takes the properties in effect where it ends; \pard resets
// them; they are scoped by groups like character formatting.
TEST(RtfParser, ParagraphProperties)
{
    // \qr comes after the word "Body" but before its \par, so it governs that whole paragraph. The
    // \par inside the group still sees \qj; once the group closes, \qr is back in effect for
    // "after", whose style comes through Finish.
    const Read r = ReadRtf(R"({\rtf1\qc Title\par\pard\li720\fi-360\sb120 Body\qr\par{\qj inner\par}after})");
    const auto& p = r.rec.paragraphs;
    ASSERT_EQ(p.size(), 4u);
    EXPECT_EQ(p[0].style.align, Align::Centre);
    EXPECT_EQ(p[1].style.align, Align::Right);
    EXPECT_EQ(p[1].style.leftTwips, 720);
    EXPECT_EQ(p[1].style.firstLineTwips, -360);
    EXPECT_EQ(p[1].style.beforeTwips, 120);
    EXPECT_EQ(p[2].style.align, Align::Justify);
    EXPECT_EQ(p[3].Text(), "after");
    EXPECT_EQ(p[3].style.align, Align::Right);
}

// PNG and JPEG pictures come out as bytes with their goal size; other kinds,
// picture properties and the plainer alternative of a wrapped picture do
// not.
TEST(RtfParser, Pictures)
{
    using F = rtf::PictureFormat;
    struct Row {
        const char* name;
        std::string rtf;
        std::vector<std::pair<F, std::string>> pictures;
    };
    // Blanks, line breaks and either letter case are accepted between and in the hex digits. A
    // picture is handed over when its own group closes: the row with the odd digit leaves the
    // outer group open and still gives two bytes, while the row whose picture group never closes
    // gives none.
    const Row rows[] = {
        {"hex PNG", R"({\rtf1 a{\pict\pngblip\picw4\pich2 89 50
4E47}b})", {{F::Png, "\x89PNG"}}},
        {"odd hex digit dropped", R"({\rtf1{\pict\jpegblip ffd8f})", {{F::Jpeg, "\xff\xd8"}}},
        {"binary data", R"({\rtf1{\pict\pngblip\bin3 xyz}})", {{F::Png, "xyz"}}},
        {"metafile left out", R"({\rtf1{\pict\wmetafile8 0102}})", {}},
        {"properties and ids are no data",
         R"({\rtf1{\pict{\*\blipuid 1234}\pngblip{\*\picprop{\sp{\sn a}{\sv 12}}}{\picprop 77}0a0b}})",
         {{F::Png, "\x0a\x0b"}}},
        {"wrapped picture read, its alternative not",
         R"({\rtf1{\*\shppict{\pict\jpegblip ffd8}}{\nonshppict{\pict\pngblip 00}}})", {{F::Jpeg, "\xff\xd8"}}},
        {"no data", R"({\rtf1{\pict\pngblip}})", {}},
        {"in a skipped destination", R"({\rtf1{\*\foo{\pict\pngblip 00}}})", {}},
        {"unclosed picture", R"({\rtf1{\pict\pngblip 0000)", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Read r = ReadRtf(row.rtf);
        // The counts must agree before the loop indexes both lists with the same k.
        ASSERT_EQ(r.rec.pictures.size(), row.pictures.size());
        for (size_t k = 0; k < row.pictures.size(); ++k) {
            EXPECT_EQ(r.rec.pictures[k].format, row.pictures[k].first);
            EXPECT_EQ(r.rec.pictures[k].bytes, row.pictures[k].second);
        }
    }
    const Read sized = ReadRtf(R"({\rtf1 a{\pict\pngblip\picwgoal1440\pichgoal99999999 00}b})");
    ASSERT_EQ(sized.rec.pictures.size(), 1u);
    EXPECT_EQ(sized.rec.pictures[0].w, 1440);
    // The goal is held to 31680 twips, which is 22 inches at 1440 twips to the inch.
    EXPECT_EQ(sized.rec.pictures[0].h, 31680);
    EXPECT_EQ(sized.rec.Text(), "ab");

    rtf::Limits limits;
    limits.maxPictureBytes = 2;
    limits.maxPictures = 1;
    // The first picture has three bytes against a limit of two. It must not count towards
    // maxPictures, or the second would be refused as well and none would be left.
    const Read cut = ReadRtf(R"({\rtf1{\pict\pngblip 000000}{\pict\pngblip 00}{\pict\pngblip 00}})", limits);
    ASSERT_EQ(cut.rec.pictures.size(), 1u);  // the first too big, the third one too many
    EXPECT_TRUE(cut.report.issues & rtf::kIssuePictureCut);
}

// Hostile and damaged input: every bound holds, reading goes on where it
// safely can, and the cut is reported.
TEST(RtfParser, LimitsAndDamage)
{
    {
        SCOPED_TRACE("groups nested beyond the depth limit are skipped, text after them is read");
        // The depth is far past the default of 100. Skipped groups must still be matched brace by
        // brace: the "b" is read, and no group counts as unclosed, only if all 200000 closing
        // braces are paired off.
        const std::string deep = "{\\rtf1 a" + std::string(200000, '{') + "lost" + std::string(200000, '}') + "b}";
        const Read r = ReadRtf(deep);
        EXPECT_EQ(r.rec.Text(), "ab");
        EXPECT_TRUE(r.report.issues & rtf::kIssueTooDeep);
        EXPECT_FALSE(r.report.issues & rtf::kIssueUnclosedGroups);
    }
    {
        SCOPED_TRACE("text beyond the limit is cut");
        rtf::Limits limits;
        limits.maxText = 5;
        // The paragraph end takes nothing from the five: "abc" uses three and "de" the other two.
        // What fits of a longer text is kept, not dropped whole.
        const Read r = ReadRtf(R"({\rtf1 abc\par defgh})", limits);
        EXPECT_EQ(r.rec.Text(), "abc|de");
        EXPECT_TRUE(r.report.issues & rtf::kIssueTextCut);
    }
    {
        SCOPED_TRACE("paragraph ends and line breaks together are bounded");
        rtf::Limits limits;
        limits.maxParagraphs = 2;
        // The first \par and the \line use up both places. The text "c" is still handed over, and
        // reading stops at the second \par.
        const Read r = ReadRtf(R"({\rtf1 a\par b\line c\par d})", limits);
        EXPECT_EQ(r.rec.Text(), "a|b\xE2\x80\xA8" "c");
        EXPECT_EQ(r.report.issues, rtf::kIssueParagraphsCut);
        EXPECT_EQ(rtf::CutMessage(r.report, limits), "it holds more than 2 paragraphs and line breaks");
    }
    {
        SCOPED_TRACE("paragraph ends handed over as text count too");
        rtf::Limits limits;
        limits.maxParagraphs = 2;
        for (const char* end : {"\\'0a", "\\'0d", "\\u8233?"}) {
            SCOPED_TRACE(end);
            const std::string e(end);
            const Read r = ReadRtf("{\\rtf1 a" + e + "b" + e + "c" + e + "d}", limits);
            EXPECT_EQ(r.rec.Text(), "a|b|c");
            EXPECT_EQ(r.report.issues, rtf::kIssueParagraphsCut);
        }
        rtf::Limits low;
        low.maxHeightPoints = 20;  // a 12-point paragraph is 14.4 points
        // Two paragraph ends make 28.8 points, past the limit of 20, so ends written as characters
        // are charged for height just like \par.
        EXPECT_EQ(ReadRtf(R"({\rtf1 a\'0db\'0ac})", low).report.issues, rtf::kIssueTooLong);
    }
    {
        SCOPED_TRACE("runs are bounded");
        rtf::Limits limits;
        limits.maxRuns = 2;
        // The change to bold and the change back each start a new run, so "c" would be the third.
        const Read r = ReadRtf(R"({\rtf1 a{\b b}c})", limits);
        EXPECT_EQ(r.rec.Text(), "ab");
        EXPECT_EQ(r.report.issues, rtf::kIssueRunsCut);
    }
    {
        SCOPED_TRACE("the estimated height is bounded: a 12-point line is 14.4 points");
        rtf::Limits limits;
        limits.maxHeightPoints = 20;
        // The height is charged where a paragraph ends: the first \par brings it to 14.4, and the
        // second would bring it to 28.8, by which time "b" has already been handed over.
        const Read r = ReadRtf(R"({\rtf1 a\par b\par c})", limits);
        EXPECT_EQ(r.rec.Text(), "a|b");
        EXPECT_EQ(r.report.issues, rtf::kIssueTooLong);
        // 400 twips are 20 points; with the line's 14.4 that is 34.4, so the very first \par is
        // refused.
        EXPECT_EQ(ReadRtf(R"({\rtf1\sb400 a\par b})", limits).rec.Text(), "a");  // 20 points before
    }
    {
        SCOPED_TRACE("a long word gets a place to wrap after every 256 characters");
        const std::string zwsp = "\xE2\x80\x8B";
        const std::string x256(256, 'x');
        // The break goes in only when a further character of the same word follows. A word of
        // exactly 256 gets none, and a blank or a paragraph end starts the count again, as the
        // next check shows.
        EXPECT_EQ(ReadRtf("{\\rtf1 " + x256 + x256 + "xy}").rec.Text(), x256 + zwsp + x256 + zwsp + "xy");
        EXPECT_EQ(ReadRtf("{\\rtf1 " + x256 + " " + x256 + "\\par " + x256 + "}").rec.Text(),
                  x256 + " " + x256 + "|" + x256);
        EXPECT_EQ(ReadRtf(x256 + "x").rec.Text(), x256 + zwsp + "x");  // plain text too
    }
    {
        SCOPED_TRACE("damage no bound guards gives no message");
        EXPECT_EQ(rtf::CutMessage(ReadRtf(R"({\rtf1 {\b a)").report), "");
        rtf::ReadReport several;
        // The stray brace is set as well to show that it adds nothing to the message. The numbers
        // expected are the default limits: 1 << 20 characters and 64 << 20 bytes.
        several.issues = rtf::kIssueTextCut | rtf::kIssueStrayClose | rtf::kIssuePicturesTotalCut;
        EXPECT_EQ(rtf::CutMessage(several),
                  "it holds more than 1048576 characters of text; its pictures take more than 64 MB once decoded");
    }
    {
        SCOPED_TRACE("font and colour tables are bounded");
        rtf::Limits limits;
        limits.maxFonts = 1;
        limits.maxColours = 2;
        // The empty automatic entry counts towards maxColours, so with a limit of two only \red1
        // fits beside it and \cf2 finds nothing. With the second font dropped, \f1 gives an empty
        // name, which stands for the document's own font.
        const Read r = ReadRtf(R"({\rtf1{\fonttbl{\f0 A;}{\f1 B;}}{\colortbl;\red1;\red2;}\f1\cf2 x})", limits);
        EXPECT_EQ(r.rec.paragraphs.at(0).runs.at(0).style.fontName, "");
        EXPECT_FALSE(r.rec.paragraphs.at(0).runs.at(0).style.colour);
        EXPECT_TRUE(r.report.issues & rtf::kIssueFontsCut);
        EXPECT_TRUE(r.report.issues & rtf::kIssueColoursCut);
    }
    {
        SCOPED_TRACE("binary length past the end of the input");
        // The length does not fit in 32 bits, so it has to be bounded as it is read and not wrap
        // round to a small number that looks valid.
        const Read r = ReadRtf(R"({\rtf1 a{\pict\bin99999999999999 xyz}})");
        EXPECT_EQ(r.rec.Text(), "a");
        EXPECT_TRUE(r.report.issues & rtf::kIssueBinaryCut);
    }
    {
        SCOPED_TRACE("unclosed groups and stray closes");
        EXPECT_TRUE(ReadRtf(R"({\rtf1 {\b a)").report.issues & rtf::kIssueUnclosedGroups);
        // Text read before the input broke off is kept.
        EXPECT_EQ(ReadRtf(R"({\rtf1 {\b a)").rec.Text(), "a");
    }
    {
        SCOPED_TRACE("huge numbers, long words and a lone backslash at the end");
        // The size is held to 3276 half-points, the number past the end of Unicode becomes U+FFFD,
        // and the word of 5000 letters is dropped together with its number and the blank that ends
        // it. The backslash at the very end adds no text.
        const std::string rtf = "{\\rtf1\\fs99999999999999999999 a\\uc-5 \\u99999999?b\\" + std::string(5000, 'x') +
                                "1 c\\";
        const Read r = ReadRtf(rtf);
        EXPECT_EQ(r.rec.paragraphs.at(0).runs.at(0).style.halfPoints, 3276);
        EXPECT_EQ(r.rec.Text(), "a\xEF\xBF\xBD?bc");  // \uc held to 0: the '?' stays
    }
}

}  // namespace
