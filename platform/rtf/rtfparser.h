// The rich-text (RTF) reader: the subset that cover pages and errata sheets
// use, read from bytes into runs of styled text and paragraph ends handed to
// a sink. No Qt here; rtfdocument.h puts the result into a QTextDocument.
//
// What is read: groups; \par, \line, \tab, \page, \sect, \cell and \row
// (cells as tabs, rows as paragraph ends); \b \i \ul (and its variants)
// \strike, each with an optional 0 to turn it off; \plain and \pard; the font
// table (\fonttbl, \f, \deff) and the colour table (\colortbl, \cf,
// \highlight, \cb); \fs in half-points; \qc \ql \qr \qj; \li \ri \fi \sb \sa
// in twips; \uN with \ucN (the fallback characters after \u are skipped);
// \'hh as a Windows-1252 byte; the symbol words (\emdash, \lquote, ...);
// \bin data stepped over; PNG and JPEG pictures (\pict with \pngblip or
// \jpegblip, hexadecimal or \bin data, \picwgoal / \pichgoal) handed over
// as bytes, other picture kinds left out. Destinations marked \* (except the
// picture wrapper \shppict) and the known destinations that carry no text
// (stylesheet, info, objects, headers, footers, field instructions, ...)
// are skipped whole.
//
// Input is never trusted: group depth, text length, paragraphs, runs, the
// document's estimated height, the two tables, control words, numbers and \bin lengths are bounded (the
// document adapter bounds the decoded pictures as well), so that whatever
// is read also lays out in bounded time and memory. What is cut is reported
// in ReadReport::issues, and CutMessage tells the user why; what was read
// up to then stays. A word of more than 256 characters (no blank, tab or
// line break) gets a zero-width space (U+200B) after every 256, a place
// for the layout to wrap it. A zero byte ends the input. Input that does
// not start with "{\rtf" is taken as plain Windows-1252 text (line ends as
// paragraph ends), as a rich-edit control takes it.
//
// Threads: a call uses only its arguments. Nothing throws except
// std::bad_alloc (and what the sink throws).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rtf {

enum class Align { Left, Centre, Right, Justify };

// The look of a run of text, resolved against the tables.
struct TextStyle {
    std::string fontName;            // UTF-8; empty: the document's font
    int32_t halfPoints = 24;         // font size in half-points (12 pt)
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    std::optional<uint32_t> colour;      // 0xRRGGBB; none: automatic
    std::optional<uint32_t> background;  // 0xRRGGBB; none

    bool operator==(const TextStyle&) const = default;
};

// The properties of a paragraph, in effect where it ends.
struct ParagraphStyle {
    Align align = Align::Left;
    int32_t leftTwips = 0;
    int32_t rightTwips = 0;
    int32_t firstLineTwips = 0;
    int32_t beforeTwips = 0;
    int32_t afterTwips = 0;

    bool operator==(const ParagraphStyle&) const = default;
};

enum class PictureFormat { Png, Jpeg };

// Where the reader puts what it reads, in document order.
class ISink {
public:
    virtual ~ISink() = default;
    // A run of text in one style; U+2028 is a line break within the
    // paragraph, U+0009 a tab. It holds no paragraph end: a CR, LF or
    // U+2029 in the text is handed over as ParagraphEnd.
    virtual void Text(std::u32string_view text, const TextStyle& style) = 0;
    // The current paragraph ends; a new one begins.
    virtual void ParagraphEnd(const ParagraphStyle& style) = 0;
    // The input ends: the style of the last paragraph (which has no end).
    virtual void Finish(const ParagraphStyle& style) = 0;
    // A picture in the text: its encoded bytes (not checked: the sink's
    // decoder must take any) and the size it is shown at, in twips (0:
    // its own size).
    virtual void Picture(PictureFormat format, std::string_view bytes, int32_t widthTwips, int32_t heightTwips)
    {
        (void)format;
        (void)bytes;
        (void)widthTwips;
        (void)heightTwips;
    }
};

// A cover page or an errata sheet is a few pages: the defaults leave room
// for hundreds of pages of text while keeping its layout to about a second
// and a few hundred megabytes.
struct Limits {
    size_t maxDepth = 100;              // groups open at once
    size_t maxText = 1u << 20;          // code points of text handed to the sink
    size_t maxParagraphs = 20000;       // paragraph ends and line breaks handed to the sink
    size_t maxRuns = 50000;             // runs of text handed to the sink
    size_t maxFonts = 1000;             // entries of the font table
    size_t maxColours = 1000;           // entries of the colour table
    size_t maxPictureBytes = 8u << 20;  // bytes of one picture
    size_t maxPictures = 64;            // pictures handed to the sink
    // The document's height in points as the reader estimates it (text
    // wrapped at about 400 points, pictures at their goal height): Qt's
    // layout breaks down past about 8 million pixels.
    size_t maxHeightPoints = 500000;
    // Bytes of all the pictures once decoded, checked by the document
    // adapter from each one's header before it decodes it.
    size_t maxPictureTotal = 64u << 20;
};

// What was cut or out of order in the input.
enum Issue : uint32_t {
    kIssueTooDeep = 0x01,         // groups beyond maxDepth were skipped
    kIssueTextCut = 0x02,         // reading stopped at maxText
    kIssueFontsCut = 0x04,        // font entries beyond maxFonts were dropped
    kIssueColoursCut = 0x08,      // colour entries beyond maxColours were dropped
    kIssueUnclosedGroups = 0x10,  // the input ended inside a group
    kIssueStrayClose = 0x20,      // a "}" with no group open (ignored)
    kIssueBinaryCut = 0x40,       // \bin said more bytes than were left
    kIssueAfterEnd = 0x80,        // text after the outermost group (ignored)
    kIssuePictureCut = 0x100,     // a picture beyond the limits was left out
    kIssueParagraphsCut = 0x200,  // reading stopped at maxParagraphs
    kIssueRunsCut = 0x400,        // reading stopped at maxRuns
    kIssuePicturesTotalCut = 0x800,  // a picture past maxPictureTotal was left out
    kIssueTooLong = 0x1000,       // reading stopped at maxHeightPoints
};

struct ReadReport {
    bool isRtf = false;  // false: read as plain text
    uint32_t issues = 0;
};

ReadReport Parse(std::string_view bytes, ISink& sink, const Limits& limits = {});

// Why only part of the text could be read, for the user ("it holds more
// than 100000 paragraphs"; the reasons joined by "; "): empty when no bound
// of limits cut it. Damage that loses nothing a bound guards (unclosed
// groups, a stray brace) is not named.
std::string CutMessage(const ReadReport& report, const Limits& limits = {});

}  // namespace rtf
