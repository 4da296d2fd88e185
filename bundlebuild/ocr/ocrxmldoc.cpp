/*
 * Writes OCR pages as XML text and reads such files back into the same page and item structures. A
 * load runs through the base XML loader, whose callbacks note the DOCTYPE name and, when the
 * definition fails, prepare a redirected copy that LoadFile then reads once. LoadOCRFile
 * afterwards walks the parsed tree and fills the pages. COCRData adds the filling side: a page is
 * opened, given items and ended before it joins the pages, and both saves end a page still open.
 * After a load the object holds the parsed tree as well as the pages, and SaveToFolder chooses
 * between them.
 */
#include "bundlebuild/ocr/ocrxmldoc.h"

#include "base/lascii.h"
#include "platform/fs/fs.h"
#include "util/nativepath.h"
#include "util/pathfs.h"
#include "util/xmlcatalog.h"
#include "foundation/lxmlescape.h"
#include "util/xfilesys.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QVFC::XmlEscapeRules kRules{};
constexpr const char* kEol = "\r\n";
constexpr const char* kDocTypeName = "OCRDocument";
// Lines of the redirected copy are read in pieces of at most this many
// characters, as the file has always been read.
constexpr int kMaxLine = 1023;

// Truncates toward zero, so at factor 0.5 a 45 becomes 22 and a -7 becomes -3. The limits are
// tested while the value is still a double, because converting an out-of-range double to int32_t
// is undefined in C++.
int32_t Scaled(int32_t value, double factor)
{
    if (factor == 1.0)
        return value;
    const double scaled = std::trunc(double(value) * factor);
    if (scaled > double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (scaled < double(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return int32_t(scaled);
}

// A decimal attribute from its leading sign and digits (0 without them),
// held to the 32-bit range.
int32_t Number(const std::string& text)
{
    // strtoll stops at the limits of long long when the digits overflow, so even an endless number
    // reaches the clamps below: "99999999999" becomes 2147483647.
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return int32_t(value);
}

// The DOM calls text and comment nodes "#text" and "#comment"; leaving them out keeps the blanks
// between two pages from being read as pages.
bool IsElement(const std::string& nodeName)
{
    return !nodeName.empty() && nodeName[0] != '#';
}

std::string Indent(int n)
{
    // The test comes before the cast, since a negative count turned into size_t would ask for an
    // enormous string.
    return n < 1 ? std::string() : std::string(size_t(n), ' ');
}

// Cuts after the last separator of either kind, so "a\b/c.xml" gives "c.xml"; a path without one
// is returned whole.
std::string BaseName(const std::string& path)
{
    const size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

}  // namespace

// Built on the first call and kept for the process, so the reference stays valid. It has to agree
// with what ToText writes: an element or attribute added there but not here makes the written
// files invalid under their own definition.
const std::string& COCRXMLDoc::Dtd()
{
    static const std::string text =
        "<!-- The OCR text of an image exhibit: its pages, each with its words, punctuation\r\n"
        "     marks and line breaks in reading order; boxes in pixels of the page image. -->\r\n"
        "<!ELEMENT OCRDocument (Page*)>\r\n"
        "<!ATTLIST OCRDocument GUID CDATA #REQUIRED>\r\n"
        "<!ELEMENT Page (Word|Punc|CR)*>\r\n"
        "<!ATTLIST Page PageNum CDATA #REQUIRED>\r\n"
        "<!ELEMENT Word (#PCDATA)>\r\n"
        "<!ATTLIST Word\r\n"
        "  X1 CDATA #REQUIRED\r\n"
        "  Y1 CDATA #REQUIRED\r\n"
        "  X2 CDATA #REQUIRED\r\n"
        "  Y2 CDATA #REQUIRED>\r\n"
        "<!ELEMENT Punc (#PCDATA)>\r\n"
        "<!ATTLIST Punc\r\n"
        "  X1 CDATA #REQUIRED\r\n"
        "  Y1 CDATA #REQUIRED\r\n"
        "  X2 CDATA #REQUIRED\r\n"
        "  Y2 CDATA #REQUIRED>\r\n"
        "<!ELEMENT CR EMPTY>\r\n";
    return text;
}

COCRXMLDoc::COCRXMLDoc() = default;

COCRXMLDoc::~COCRXMLDoc() = default;

std::string COCRXMLDoc::GetDTDFolder()
{
    return XMLProgramFolder();
}

void COCRXMLDoc::OnDocType(const std::string& name)
{
    // Assigned anew at each DOCTYPE, so after a retried load the answer is that of the copy. A
    // document without a DOCTYPE keeps the false set by LoadOCRFile.
    m_ocrDocument = QVFC::AsciiEqualNoCase(name, kDocTypeName);
}

// Only prepares the copy; the second load is made by LoadFile once the failed one has returned.
// m_retrying keeps a failure of the copy from producing another copy, and the test for an empty
// m_redirected keeps several errors in one load from making more than one.
bool COCRXMLDoc::HandleReportError(int32_t line, int32_t linePos, int32_t errorCode, const std::string& url,
                                   const std::string& reason)
{
    // A load that fails on its definition rather than on the document:
    // retried once from a copy that names ours.
    const bool inDefinition =
        (reason.find("Error processing resource") != std::string::npos && reason.find(".dtd") != std::string::npos) ||
        (url != GetFileName() && QVFC::AsciiEndsWithNoCase(url, ".dtd"));
    if (inDefinition && !m_retrying && m_redirected.empty())
        // Without a copy there is no retry, and this load's own failure stands.
        (void)RedirectDocType();
    return XMLDoc::HandleReportError(line, linePos, errorCode, url, reason);
}

bool COCRXMLDoc::RedirectDocType()
{
    const std::string source = GetFileName();
    if (source.empty())
        return false;
    FILE* in = pathfs::OpenStream(StoredPath(source), "rb");
    if (in == nullptr)
        return false;
    std::string text;
    bool replaced = false;
    char line[kMaxLine + 1];
    while (std::fgets(line, sizeof line, in) != nullptr) {
        const std::string piece(line);
        if (!replaced && piece.find("DOCTYPE") != std::string::npos) {
            // Set before the name is looked at, so only the first piece with "DOCTYPE" can be
            // replaced and the same word later in a page's text is left alone. When that first one
            // names another type, the copy repeats the source and the retry fails as the first
            // load did.
            replaced = true;
            if (piece.find(" OCRDocument ") != std::string::npos) {
                text += std::string("<!DOCTYPE OCRDocument SYSTEM \"") + DtdName() + "\">\n";
                continue;
            }
        }
        text += piece;
    }
    std::fclose(in);

    // The copy goes to a private folder of its own, never a shared or the
    // program's folder: the catalog finds the definition by its name.
    std::string folder = GetTempFolderPath() + "ocrdoctypeXXXXXX";
    if (platform::fs::Current().MakeTempFolder(folder) != 0)
        return false;
    const std::string target = folder + "/" + BaseName(source);
    if (platform::fs::ReplaceFileContents(target, text.data(), text.size()) != 0) {
        // Clean-up of our empty private folder; the copy already failed and says so.
        (void)platform::fs::Current().RemoveFolder(folder.c_str());
        return false;
    }
    // Recorded only once the copy is completely written, so a non-empty m_redirected tells
    // LoadFile that there is a file to read and remove.
    m_redirected = target;
    m_redirectFolder = folder;
    return true;
}

// Paths left from an earlier load are cleared first, as they would block a new redirection. After
// the retry the copy goes before its folder, because a folder that still holds a file cannot be
// removed.
int32_t COCRXMLDoc::LoadFile(const std::string& path)
{
    m_redirected.clear();
    m_redirectFolder.clear();
    int32_t result = XMLDoc::LoadFile(path);
    if (result < 0 && !m_redirected.empty()) {
        m_retrying = true;
        result = XMLDoc::LoadFile(m_redirected);
        m_retrying = false;
        // The copy was only read; one left behind is a stray temporary file.
        (void)platform::fs::Current().Remove(m_redirected.c_str());
        (void)platform::fs::Current().RemoveFolder(m_redirectFolder.c_str());  // as the copy above
        m_redirected.clear();
        m_redirectFolder.clear();
    }
    return result;
}

// The old pages go before the load, so a failure leaves none, while guid keeps its value unless
// the new root brings one.
bool COCRXMLDoc::LoadOCRFile(const std::string& path)
{
    pages.clear();
    m_ocrDocument = false;
    if (!Load(path, false))
        return false;
    const XMLNodePtr root = GetRootElement();
    if (root == nullptr)
        return false;
    const std::string id = GetAttributeValue(root, "GUID");
    if (!id.empty())
        guid = id;
    for (XMLNodePtr pageNode : GetChildNodes(root)) {
        if (!IsElement(GetNodeName(pageNode)))
            continue;
        // Number="5" becomes place 4. The lower bound of 0 matters for Number="0", which would
        // otherwise give -1 and wrap to 65535 in the unsigned field.
        COCRPage page;
        if (HasAttribute(pageNode, "PageNum"))
            page.number = uint16_t(Number(GetAttributeValue(pageNode, "PageNum")));
        else if (HasAttribute(pageNode, "Number"))  // the older layout, from 1
            page.number = uint16_t(std::max(Number(GetAttributeValue(pageNode, "Number")) - 1, 0));
        for (XMLNodePtr itemNode : GetChildNodes(pageNode)) {
            const std::string name = GetNodeName(itemNode);
            COCRItem item;
            if (name == "CR") {
                item.kind = kOcrItemLineBreak;
                page.words.push_back(std::move(item));
                continue;
            }
            if (name != "Word" && name != "Punc")
                continue;
            item.kind = name == "Punc" ? kOcrItemPunctuation : kOcrItemWord;
            item.text = GetNodeText(itemNode);
            item.x1 = Number(GetAttributeValue(itemNode, "X1"));
            item.y1 = Number(GetAttributeValue(itemNode, "Y1"));
            item.x2 = Number(GetAttributeValue(itemNode, "X2"));
            item.y2 = Number(GetAttributeValue(itemNode, "Y2"));
            page.words.push_back(std::move(item));
        }
        pages.push_back(std::move(page));
    }
    return true;
}

// Builds the text from guid and pages alone, not from a loaded tree, so elements that the reader
// skipped do not appear. The indent rises by 2 for a page and again for an item and falls back
// after each, which puts pages at 2 blanks and items at 4. An empty page still gets its two tags.
std::string COCRXMLDoc::ToText(double factor) const
{
    std::string out = std::string("<?xml version=\"1.0\" standalone=\"no\" ?>") + kEol;
    if (!noDoctype)
        out += std::string("<!DOCTYPE OCRDocument SYSTEM \"") + DtdName() + "\" >" + kEol;
    // The GUID is escaped although GUID texts need none: a stray quote in
    // one must not break the file.
    out += "<OCRDocument GUID=\"";
    QVFC::AppendXmlEscaped(out, guid, kRules);
    out += std::string("\">") + kEol;
    int indent = 0;
    for (const COCRPage& page : pages) {
        indent += 2;
        out += Indent(indent) + "<Page PageNum=\"" + std::to_string(page.number) + "\">" + kEol;
        for (const COCRItem& item : page.words) {
            indent += 2;
            out += Indent(indent);
            if (item.kind == kOcrItemLineBreak) {
                out += std::string("<CR/>") + kEol;
            } else {
                const char* name = item.kind == kOcrItemPunctuation ? "Punc" : "Word";
                out += std::string("<") + name + " X1=\"" + std::to_string(Scaled(item.x1, factor)) + "\" Y1=\"" +
                       std::to_string(Scaled(item.y1, factor)) + "\" X2=\"" + std::to_string(Scaled(item.x2, factor)) +
                       "\" Y2=\"" + std::to_string(Scaled(item.y2, factor)) + "\">";
                QVFC::AppendXmlEscaped(out, item.text, kRules);
                out += std::string("</") + name + ">" + kEol;
            }
            indent -= 2;
        }
        out += Indent(indent) + "</Page>" + kEol;
        indent -= 2;
    }
    out += std::string("</OCRDocument>") + kEol;
    return out;
}

bool COCRXMLDoc::Write(const std::string& path, double factor) const
{
    const std::string text = ToText(factor);
    // Stored on success too, so a good write clears the error of an earlier one.
    m_lastError = pathfs::ReplaceFileContents(StoredPath(path), text.data(), text.size());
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

// Clearing m_loaded lets LoadFromSource read again and makes the next SaveToFolder write from the
// pages instead of the tree.
void COCRData::Reset()
{
    guid.clear();
    pages.clear();
    m_source.clear();
    m_open.reset();
    m_loaded = false;
    noDoctype = false;
}

// The page is built aside in m_open and is not in pages until EndPage. The place is taken as
// given, neither compared with the number of pages nor checked for duplicates.
bool COCRData::StartPage(uint16_t place)
{
    if (m_open)
        return false;
    m_open = std::make_unique<COCRPage>();
    m_open->number = place;
    return true;
}

bool COCRData::AddItem(int32_t kind, const std::string& text, const COCRBox& box)
{
    if (!m_open)
        return false;
    // The values follow the field order of COCRItem. The four coordinates and the kind share one
    // type, so a changed order there would still compile and mix them up here.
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

// Leaves noDoctype set on the object afterwards, and writes from the pages even when the document
// was loaded.
bool COCRData::SaveToFile(const std::string& path, double scale)
{
    if (m_open && !EndPage())
        return false;
    noDoctype = true;
    return Write(path, scale);
}

// Works in the order folder, definition, document, and remembers which of the first two it made
// itself, so that a failure undoes just those.
bool COCRData::SaveToFolder(const std::string& folder, bool withoutDoctype, double scale)
{
    if (m_open && !EndPage())
        return false;
    noDoctype = withoutDoctype;
    std::string base = folder;
    if (!base.empty() && (base.back() == '\\' || base.back() == '/'))
        base.pop_back();
    const pathfs::FilePath folderPath{StoredPath(base)};
    bool madeFolder = false;
    if (pathfs::MakeFolder(folderPath, 0700) == 0) {
        madeFolder = true;
    } else if (errno != EEXIST) {
        m_lastError = errno;
        return false;
    }
    struct stat st {};
    // EEXIST is also the answer when a plain file has that name, so the type is checked before
    // anything is written below it.
    if (pathfs::Stat(folderPath, &st) != 0 || !S_ISDIR(st.st_mode)) {
        m_lastError = ENOTDIR;
        return false;
    }
    const pathfs::FilePath dtdPath = folderPath.Child(DtdName());
    bool madeDtd = false;
    // A definition already in the folder stays as it is, whatever it contains.
    if (pathfs::Stat(dtdPath, &st) != 0) {
        const std::string& dtd = Dtd();
        // Readers find the definition through the catalog as well; a copy
        // that cannot be written does not fail the save.
        madeDtd = pathfs::ReplaceFileContents(dtdPath, dtd.data(), dtd.size()) == 0;
    }
    const std::string target = base + "/" + guid + ".xml";
    bool saved = false;
    // At scale 1 a loaded document is saved from its tree, so changes made to pages since the load
    // do not reach the file, and withoutDoctype has no effect. Any other scale goes through Write
    // and the pages.
    if (m_loaded && scale == 1.0) {
        // As it was read, unknown elements and its own DOCTYPE included.
        // A loaded document's root is an element, which always takes it.
        (void)PutAttributeValue(GetRootElement(), "GUID", guid);
        saved = SaveAs(target);
        // SaveAs answers only yes or no here, so a general input/output error stands in for the
        // cause.
        if (!saved)
            m_lastError = EIO;
    } else {
        saved = Write(target, scale);
    }
    // The definition is removed first, since the folder must be empty before it can go.
    if (!saved) {
        // A failed save leaves nothing of its own behind.
        if (madeDtd)
            (void)pathfs::Remove(dtdPath);  // clean-up: the save already failed and says so
        if (madeFolder)
            (void)pathfs::RemoveFolder(folderPath);  // clean-up, as the definition above
    }
    return saved;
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
    // LoadOCRFile replaces guid with the root's, so the object's own is held aside and put back:
    // an object named "OTHER-GUID" keeps that name after reading a file whose root says
    // "FILE-GUID".
    const std::string id = guid;
    if (!LoadOCRFile(path))
        return false;
    if (!id.empty())
        guid = id;
    // Set only after a successful read, so a failed load can be tried again.
    m_loaded = true;
    return true;
}
