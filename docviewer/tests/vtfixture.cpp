#include "vtfixture.h"

namespace vtfixture {

std::string Escape(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c; break;
        }
    }
    return out;
}

namespace {

// One paragraph in both files: the word-offset paragraph, and its range.
std::string Paragraph(uint32_t& offset, const std::string& text, std::string& wordXml)
{
    const uint32_t start = offset;
    offset += static_cast<uint32_t>(text.size());
    wordXml += "<p offset=\"" + std::to_string(start) + "\"><r hidden=\"off\">" + Escape(text) + "</r></p>\n";
    return "<range startoffset=\"" + std::to_string(start) + "\" endoffset=\"" + std::to_string(offset - 1) +
           "\"/>";
}

}  // namespace

SDocument MakeDocument(const std::vector<SPage>& pages, uint32_t first)
{
    SDocument doc;
    doc.pageXml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<pages>\n";
    doc.wordXml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<document>\n";
    uint32_t offset = first;
    int ordinal = 1;
    for (const SPage& page : pages) {
        std::string header, footer, body;
        if (!page.header.empty())
            header = Paragraph(offset, page.header, doc.wordXml);
        const uint32_t bodyStart = offset;
        for (const std::string& text : page.paragraphs) {
            doc.paragraphs.emplace_back(offset, text);
            body += Paragraph(offset, text, doc.wordXml);
        }
        doc.bodies.emplace_back(bodyStart, offset - 1);
        if (!page.footer.empty())
            footer = Paragraph(offset, page.footer, doc.wordXml);
        doc.pageXml += "<page ordinal=\"" + std::to_string(ordinal) + "\" name=\"" + std::to_string(ordinal) +
                       "\"><body>" + body + "</body><header>" + header + "</header><footer>" + footer +
                       "</footer></page>\n";
        ++ordinal;
    }
    doc.pageXml += "</pages>\n";
    doc.wordXml += "</document>\n";
    return doc;
}

SDocument MakeLongDocument(int pageCount, int paragraphsPerPage)
{
    std::vector<SPage> pages(static_cast<size_t>(pageCount));
    for (int p = 0; p < pageCount; ++p)
        for (int i = 0; i < paragraphsPerPage; ++i)
            pages[static_cast<size_t>(p)].paragraphs.push_back("Page " + std::to_string(p + 1) + " paragraph " +
                                                               std::to_string(i + 1) +
                                                               " holds some words of text. ");
    return MakeDocument(pages);
}

}  // namespace vtfixture
