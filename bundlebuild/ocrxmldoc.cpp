/*
 * Reads and writes the OCR XML of an exhibit through an in-memory list of pages. Load fills the
 * list from a file and ToText renders it back, with Write handing that text to the file
 * replacement; box scaling happens only while rendering, so the stored boxes keep their values.
 * COCRData adds a builder on top: StartPage opens one page, the Add methods fill it, EndPage moves
 * it into the list, and both save methods end a page still open before they write.
 */
#include "bundlebuild/ocrxmldoc.h"

#include "platform/fs/fs.h"
#include "util/nativepath.h"
#include "util/xmldoc.h"
#include "util/xmlescape.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <sys/stat.h>

namespace {

const XmlEscapeRules kRules{};

// The limits are compared while the value is still a double, because casting a double outside the
// int32_t range is undefined. -7 at 0.5 is -3.5 and gives -3; 2000000000 at 2 gives 2147483647.
int32_t Scaled(int32_t value, double factor)
{
    const double scaled = std::trunc(double(value) * factor);
    if (scaled > double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (scaled < double(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return int32_t(scaled);
}

// Text that does not start with a number, empty text included, gives 0, and "12px" gives 12.
// Larger values are held at the int32_t limits rather than wrapped.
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
        "<!ELEMENT Page (Word|Punc|CR)*>\n"
        "<!ATTLIST Page Number CDATA #IMPLIED>\n"
        "<!ELEMENT Word (#PCDATA)>\n"
        "<!ATTLIST Word\n"
        "  X1 CDATA #REQUIRED\n"
        "  Y1 CDATA #REQUIRED\n"
        "  X2 CDATA #REQUIRED\n"
        "  Y2 CDATA #REQUIRED>\n"
        "<!ELEMENT Punc (#PCDATA)>\n"
        "<!ATTLIST Punc\n"
        "  X1 CDATA #REQUIRED\n"
        "  Y1 CDATA #REQUIRED\n"
        "  X2 CDATA #REQUIRED\n"
        "  Y2 CDATA #REQUIRED>\n"
        "<!ELEMENT CR EMPTY>\n";
    return text;
}

bool COCRXMLDoc::Load(const std::string& path)
{
    // The old pages go before the file is tried, so a failed load leaves the document without
    // pages; the GUID is replaced only by one found on the root.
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
        // Counts every Page, numbered or not: a third Page without a Number becomes 3 whatever its
        // neighbours carry.
        ++place;
        COCRPage page;
        const std::string number = doc.GetAttributeValue(pageNode, "Number");
        page.number = number.empty() ? place : uint32_t(std::strtoul(number.c_str(), nullptr, 10));
        // One query for all three names keeps words, marks and breaks mixed as they are; three
        // queries would return them grouped by kind.
        for (XMLNodePtr wordNode : doc.SelectNodes(pageNode, "Word|Punc|CR")) {
            COCRItem word;
            const std::string name = doc.GetNodeName(wordNode);
            if (name == "CR") {
                word.kind = kOcrItemLineBreak;
                page.words.push_back(std::move(word));
                continue;
            }
            word.kind = name == "Punc" ? kOcrItemPunctuation : kOcrItemWord;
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
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    if (!noDoctype) {
        out += "<!DOCTYPE OCR SYSTEM \"";
        out += DtdName();
        out += "\">\n";
    }
    out += "<OCR";
    if (!guid.empty()) {
        out += " GUID=\"";
        AppendXmlEscaped(out, guid, kRules);
        out += '"';
    }
    out += ">\n";
    for (const COCRPage& page : pages) {
        out += " <Page Number=\"" + std::to_string(page.number) + "\">\n";
        for (const COCRItem& word : page.words) {
            if (word.kind == kOcrItemLineBreak) {
                out += "  <CR/>\n";
                continue;
            }
            const char* name = word.kind == kOcrItemPunctuation ? "Punc" : "Word";
            out += std::string("  <") + name + " X1=\"" + std::to_string(Scaled(word.x1, factor)) + "\" Y1=\"" +
                   std::to_string(Scaled(word.y1, factor)) + "\" X2=\"" + std::to_string(Scaled(word.x2, factor)) +
                   "\" Y2=\"" + std::to_string(Scaled(word.y2, factor)) + "\">";
            AppendXmlEscaped(out, word.text, kRules);
            out += std::string("</") + name + ">\n";
        }
        out += " </Page>\n";
    }
    out += "</OCR>\n";
    return out;
}

bool COCRXMLDoc::Write(const std::string& path, double factor) const
{
    const std::string text = ToText(factor);
    // m_lastError is mutable so that this const method can record the outcome; a success sets it
    // back to 0.
    m_lastError = platform::fs::ReplaceFileContents(NativePath(path), text.data(), text.size());
    return m_lastError == 0;
}

COCRData::COCRData(const std::string& id)
{
    guid = id;
}

COCRData::COCRData(const std::string& sourcePath, const std::string& id) : m_source(sourcePath)
{
    guid = id;
}

void COCRData::Reset()
{
    guid.clear();
    pages.clear();
    m_source.clear();
    m_open.reset();
    m_loaded = false;
    noDoctype = false;
}

bool COCRData::StartPage(uint16_t place)
{
    if (m_open)
        return false;
    m_open = std::make_unique<COCRPage>();
    // Place 0 becomes page 1 and 65535 becomes 65536, since the sum is formed in 32 bits.
    m_open->number = uint32_t(place) + 1;
    return true;
}

bool COCRData::AddItem(int32_t kind, const std::string& text, const COCRBox& box)
{
    if (!m_open)
        return false;
    // The values follow the field order of COCRItem: text, x1, y1, x2, y2, kind. Reordering the
    // coordinates in that struct would silently swap them here.
    m_open->words.push_back({text, box.left, box.top, box.right, box.bottom, kind});
    return true;
}

bool COCRData::AddWord(const std::string& text, const COCRBox& box)
{
    return AddItem(kOcrItemWord, text, box);
}

bool COCRData::AddPunctuation(const std::string& text, const COCRBox& box)
{
    return AddItem(kOcrItemPunctuation, text, box);
}

bool COCRData::AddLineBreak()
{
    return AddItem(kOcrItemLineBreak, {}, {});
}

bool COCRData::EndPage()
{
    if (!m_open)
        return false;
    pages.push_back(std::move(*m_open));
    m_open.reset();
    return true;
}

bool COCRData::SaveToFile(const std::string& path, double scale)
{
    if (m_open && !EndPage())
        return false;
    // The flag stays set on the object, so a later ToText or Write leaves the DOCTYPE line out
    // too.
    noDoctype = true;
    return Write(path, scale);
}

bool COCRData::SaveToFolder(const std::string& folder, bool withoutDoctype, double scale)
{
    if (m_open && !EndPage())
        return false;
    noDoctype = withoutDoctype;
    std::string base = folder;
    // Takes off one trailing separator of either kind, so that the names built below get a single
    // slash: "ocr/" leads to "ocr/", the GUID and ".xml".
    if (!base.empty() && (base.back() == '\\' || base.back() == '/'))
        base.pop_back();
    const std::string native = NativePath(base);
    if (::mkdir(native.c_str(), 0700) != 0 && errno != EEXIST) {
        m_lastError = errno;
        return false;
    }
    // mkdir also reports EEXIST when a plain file has the name, so the path is checked to be a
    // folder.
    struct stat st {};
    if (::stat(native.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        m_lastError = ENOTDIR;
        return false;
    }
    const std::string dtdPath = native + "/" + DtdName();
    if (::stat(dtdPath.c_str(), &st) != 0) {
        const std::string& dtd = Dtd();
        // Readers find the definition through the catalog as well; a copy
        // that cannot be written does not fail the save.
        (void)platform::fs::ReplaceFileContents(dtdPath, dtd.data(), dtd.size());
    }
    return Write(base + "/" + guid + ".xml", scale);
}

bool COCRData::LoadFromSource(bool pathIsFile)
{
    if (m_loaded)
        return true;
    std::string path = m_source;
    if (!pathIsFile) {
        if (path.empty() || (path.back() != '/' && path.back() != '\\'))
            path += '/';
        path += guid + ".xml";
    }
    // Load overwrites guid with the file's own, so the caller's is saved here and put back after
    // it. m_loaded is set only on success, which lets a failed load be tried again.
    const std::string id = guid;
    if (!Load(path))
        return false;
    if (!id.empty())
        guid = id;
    m_loaded = true;
    return true;
}
