// The one text stream of a document, and the two exports written from it.
//
// Pages follow each other, each line of a page is its characters in the
// order the page draws them and then one separator (a space, or a line feed
// at a paragraph's end), every character one offset from 1 on. The page XML
// gives each page's offsets by group (body, header, footer), the word-offset
// XML each line's text at its first offset, so both readers agree with the
// viewer on every offset.
#include "adapters/docview/kit.h"

#include "base/sdlogger.h"
#include "foundation/lxmlescape.h"
#include "platform/codepage/codepage.h"
#include "adapters/pdf/pdfkit.h"

#include <cmath>

namespace docview {

namespace {

uint8_t GroupNumber(platform::pdf::TextGroup group)
{
    switch (group) {
    case platform::pdf::TextGroup::Header: return kGroupHeader;
    case platform::pdf::TextGroup::Footer: return kGroupFooter;
    default: return kGroupBody;
    }
}

// One Windows-1252 byte per character; controls become spaces (the XML
// cannot carry them) and what the page lacks becomes '?'.
char ByteOf(char32_t code)
{
    if (code < 0x20 || code == 0x7F)
        return ' ';
    const auto byte = codepage::FromUnicode(codepage::CodePage::Ansi1252, code);
    return byte ? static_cast<char>(*byte) : codepage::kDefaultChar;
}

long Twips(double points)
{
    return std::lround(points * 20.0);
}

void AppendRanges(std::string& out, const TextStream& stream, const StreamPage& page, uint8_t group)
{
    uint32_t o = page.first;
    while (o < page.end) {
        if (stream.chars[o - TextStream::kFirstOffset].group != group) {
            ++o;
            continue;
        }
        const uint32_t start = o;
        while (o < page.end && stream.chars[o - TextStream::kFirstOffset].group == group)
            ++o;
        out += "<range startoffset=\"" + std::to_string(start) + "\" endoffset=\"" + std::to_string(o - 1) + "\"/>";
    }
}

}  // namespace

uint32_t BuildTextStream(platform::pdf::Document& document, TextStream* stream)
{
    *stream = TextStream{};
    const int count = document.PageCount();
    if (count < 0)
        return kKitFileCorrupt;
    platform::pdf::PageText text;
    bool full = false;
    for (int p = 0; p < count; ++p) {
        StreamPage page;
        if (!document.PageSize(p, &page.width, &page.height) || !document.Text(p, &text)) {
            SDLogPPErrorF("The kit cannot read page %d of the document: %s", p + 1, document.LastError().c_str());
            return kKitFileCorrupt;
        }
        page.first = stream->EndOffset();
        page.firstLine = static_cast<uint32_t>(stream->lines.size());
        for (const platform::pdf::TextLine& line : text.lines) {
            if (full || stream->text.size() + line.count + 1 > TextStream::kMaxChars) {
                full = true;
                break;
            }
            StreamLine out;
            out.first = stream->EndOffset();
            StreamChar last;
            for (uint32_t i = line.first; i < line.first + line.count; ++i) {
                const platform::pdf::TextChar& c = text.chars[i];
                last = StreamChar{static_cast<float>(c.box.left), static_cast<float>(c.box.top),
                                  static_cast<float>(c.box.right), static_cast<float>(c.box.bottom),
                                  GroupNumber(c.group)};
                stream->text += ByteOf(c.code);
                stream->chars.push_back(last);
            }
            // The separator stands, without width, at the line's end.
            stream->text += line.endsBlock ? '\n' : ' ';
            stream->chars.push_back(StreamChar{last.right, last.top, last.right, last.bottom, last.group});
            out.end = stream->EndOffset();
            stream->lines.push_back(out);
        }
        page.end = stream->EndOffset();
        page.endLine = static_cast<uint32_t>(stream->lines.size());
        stream->pages.push_back(page);
    }
    if (full)
        SDLogPPWarnF("The document's text is longer than the kit keeps: the rest is left out");
    return kKitOk;
}

std::string PageXmlOf(const TextStream& stream)
{
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<pages>\n";
    int ordinal = 1;
    for (const StreamPage& page : stream.pages) {
        const std::string number = std::to_string(ordinal++);
        // No white space between a page's children: the page table takes
        // them by position.
        out += "<page ordinal=\"" + number + "\" name=\"" + number + "\" width=\"" +
               std::to_string(Twips(page.width)) + "\" height=\"" + std::to_string(Twips(page.height)) + "\">";
        out += "<body>";
        AppendRanges(out, stream, page, kGroupBody);
        out += "</body><header>";
        AppendRanges(out, stream, page, kGroupHeader);
        out += "</header><footer>";
        AppendRanges(out, stream, page, kGroupFooter);
        out += "</footer></page>\n";
    }
    out += "</pages>\n";
    return out;
}

std::string WordOffsetXmlOf(const TextStream& stream)
{
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<document>\n";
    out.reserve(out.size() + stream.text.size() * 2 + stream.lines.size() * 48);
    for (const StreamLine& line : stream.lines) {
        out += "<p offset=\"" + std::to_string(line.first) + "\"><r hidden=\"off\">";
        const std::string_view bytes(stream.text.data() + (line.first - TextStream::kFirstOffset),
                                     line.end - line.first);
        QVFC::AppendXmlEscaped(out, codepage::ToUtf8(codepage::CodePage::Ansi1252, bytes), QVFC::kXmlEscapeMarkupOnly);
        out += "</r></p>\n";
    }
    out += "</document>\n";
    return out;
}

}  // namespace docview
