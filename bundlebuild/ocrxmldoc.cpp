#include "bundlebuild/ocrxmldoc.h"

#include "platform/fs/fs.h"
#include "util/nativepath.h"
#include "util/xmldoc.h"
#include "util/xmlescape.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

const XmlEscapeRules kRules{};

int32_t Scaled(int32_t value, double factor)
{
    const double scaled = std::trunc(double(value) * factor);
    if (scaled > double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (scaled < double(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return int32_t(scaled);
}

int32_t Number(const std::string& text)
{
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return int32_t(value);
}

}  // namespace

const std::string& COCRXMLDoc::Dtd()
{
    static const std::string text =
        "<!-- The OCR text of an image exhibit: pages of words with their boxes. -->\n"
        "<!ELEMENT OCR (Page*)>\n"
        "<!ATTLIST OCR GUID CDATA #IMPLIED>\n"
        "<!ELEMENT Page (Word*)>\n"
        "<!ATTLIST Page Number CDATA #IMPLIED>\n"
        "<!ELEMENT Word (#PCDATA)>\n"
        "<!ATTLIST Word\n"
        "  X1 CDATA #REQUIRED\n"
        "  Y1 CDATA #REQUIRED\n"
        "  X2 CDATA #REQUIRED\n"
        "  Y2 CDATA #REQUIRED>\n";
    return text;
}

bool COCRXMLDoc::Load(const std::string& path)
{
    pages.clear();
    XMLDoc doc;
    if (!doc.Load(path, false))
        return false;
    const XMLNodePtr root = doc.GetRootElement();
    if (root == nullptr)
        return false;
    const std::string id = doc.GetAttributeValue(root, "GUID");
    if (!id.empty())
        guid = id;
    uint32_t place = 0;
    for (XMLNodePtr pageNode : doc.SelectNodes(root, "Page")) {
        ++place;
        COCRPage page;
        const std::string number = doc.GetAttributeValue(pageNode, "Number");
        page.number = number.empty() ? place : uint32_t(std::strtoul(number.c_str(), nullptr, 10));
        for (XMLNodePtr wordNode : doc.SelectNodes(pageNode, "Word")) {
            COCRWord word;
            word.text = doc.GetNodeText(wordNode);
            word.x1 = Number(doc.GetAttributeValue(wordNode, "X1"));
            word.y1 = Number(doc.GetAttributeValue(wordNode, "Y1"));
            word.x2 = Number(doc.GetAttributeValue(wordNode, "X2"));
            word.y2 = Number(doc.GetAttributeValue(wordNode, "Y2"));
            page.words.push_back(std::move(word));
        }
        pages.push_back(std::move(page));
    }
    return true;
}

std::string COCRXMLDoc::ToText(double factor) const
{
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE OCR SYSTEM \"";
    out += DtdName();
    out += "\">\n<OCR";
    if (!guid.empty()) {
        out += " GUID=\"";
        AppendXmlEscaped(out, guid, kRules);
        out += '"';
    }
    out += ">\n";
    for (const COCRPage& page : pages) {
        out += " <Page Number=\"" + std::to_string(page.number) + "\">\n";
        for (const COCRWord& word : page.words) {
            out += "  <Word X1=\"" + std::to_string(Scaled(word.x1, factor)) + "\" Y1=\"" +
                   std::to_string(Scaled(word.y1, factor)) + "\" X2=\"" + std::to_string(Scaled(word.x2, factor)) +
                   "\" Y2=\"" + std::to_string(Scaled(word.y2, factor)) + "\">";
            AppendXmlEscaped(out, word.text, kRules);
            out += "</Word>\n";
        }
        out += " </Page>\n";
    }
    out += "</OCR>\n";
    return out;
}

bool COCRXMLDoc::Write(const std::string& path, double factor) const
{
    const std::string text = ToText(factor);
    m_lastError = platform::fs::ReplaceFileContents(NativePath(path), text.data(), text.size());
    return m_lastError == 0;
}

COCRData::COCRData(const std::string& path, const std::string& id)
{
    guid = id;
    m_loaded = Load(path);
}
