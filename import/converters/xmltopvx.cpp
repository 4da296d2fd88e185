// The converter from the program's own transcript XML and transcript
// information XML: pages and lines from the Layout, the head into the
// record, structure entries, issues, annotations and summaries.
#include "import/converters/converters.h"
#include "import/converters/xmlconvrun.h"
#include "import/converters/xmltopvx.h"

#include "base/sdexception.h"
#include "base/lascii.h"
#include "platform/codepage/codepage.h"
#include "transcript/stream/auxdata.h"
#include "transcript/txpage.h"
#include "util/guid.h"
#include "util/messagebox.h"
#include "util/nativepath.h"
#include "util/pathfs.h"
#include "util/xerr.h"

#include <libxml/entities.h>
#include <libxml/tree.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <sys/stat.h>

namespace {

constexpr unsigned kMessageBoxIconExclamation = 0x30;
// A span's text is in the source once and a row's markup outweighs its indent: 4 is room to spare.
constexpr uint64_t kMaxConvertedPerSourceByte = 4;


struct TypeRow {
    const char* type;
    uint16_t kind;
};
// Maps an entry's Type attribute to the number stored in wValue3. The comparison is
// case-sensitive, and a type not listed here is stored as 3, the same as "Generic".
constexpr TypeRow kStructureTypes[] = {
    {"Witness", 1}, {"Examiner", 2}, {"Generic", 3}, {"Exhibit", 4}, {"Objection", 5}, {"Other", 6},
};

// Pairs of line feeds (left to right, no overlap) and "<BR/>" become CR LF.
std::string ConvertBreaks(const std::string& text)
{
    // The first pass handles line feeds, the second "<BR/>", so the CR LF made from a tag is never
    // seen by the pairing. A single line feed stays as it is: three in a row become CR LF and one
    // LF.
    std::string pairs;
    pairs.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && i + 1 < text.size() && text[i + 1] == '\n') {
            pairs += "\r\n";
            ++i;
        } else {
            pairs += text[i];
        }
    }
    std::string out;
    out.reserve(pairs.size());
    for (size_t i = 0; i < pairs.size();) {
        // compare stops at the end of the string, so a cut-off tag in the last few bytes just
        // fails to match and is copied as text.
        if (pairs.compare(i, 5, "<BR/>") == 0) {
            out += "\r\n";
            i += 5;
        } else {
            out += pairs[i++];
        }
    }
    return out;
}

std::string Trimmed(const std::string& text)
{
    size_t b = 0, e = text.size();
    // The cast matters: isspace is undefined for a negative char, which bytes above 0x7F are where
    // char is signed.
    while (b < e && std::isspace(static_cast<unsigned char>(text[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1])))
        --e;
    return text.substr(b, e - b);
}

bool ValidDate(int32_t y, int32_t m, int32_t d)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Years 100 to 9999 are the range COleDateTime can hold. The month is checked here too, before
    // it indexes kDays below.
    if (y < 100 || y > 9999 || m < 1 || m > 12 || d < 1)
        return false;
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    // February gets its extra day only in a leap year: 29 February 2024 passes, while 1900 is
    // divisible by 100 but not by 400, so its limit stays 28.
    return d <= kDays[m - 1] + (m == 2 && leap ? 1 : 0);
}

// The number after an identifier's three-letter prefix ("Iss12": 12).
int32_t PrefixedNumber(const std::string& id)
{
    // The prefix itself is not checked, only skipped. An identifier of three characters or fewer,
    // or one without digits after the prefix, gives 0.
    return id.size() > 3 ? CXmlConversionRun::ReadDecimal(id.substr(3)) : 0;
}

// Only the pointer is kept, and nothing here deletes it, so the object must outlive its use or be
// replaced through SetXmlConversionProgress.
IXmlConversionProgress* g_xmlProgress = nullptr;

}  // namespace

void SetXmlConversionProgress(IXmlConversionProgress* progress)
{
    g_xmlProgress = progress;
}

IXmlConversionProgress* GetXmlConversionProgress()
{
    return g_xmlProgress;
}

// One conversion of the program's own XML.
class CBinderXmlRun : public CXmlConversionRun {
public:
    // The results are held by reference and the annotation list by pointer, so both must outlive
    // the run. The list may be null; the results are filled either way.
    CBinderXmlRun(const SXmlRunSetup& setup, CTXAnnotationList* annotations, CXmlImportResults& results)
        : CXmlConversionRun(setup), m_annotations(annotations), m_results(results)
    {
    }

    bool Run();

    bool m_noStructure = false;
    // Stays empty unless ReadVideo finds a video source; Convert passes it on as m_keptText.
    std::string m_videoFile;

private:
    // A transcript information document wraps the transcript in a child element, while in the
    // other kind the root is the transcript. The result can be null.
    XMLNodePtr TranscriptRoot() const
    {
        XMLNodePtr root = GetRootElement();
        return dwDocKind == kBinderDocTranscriptInfo ? FindChildElement(root, "Transcript") : root;
    }
    bool ReadBody();
    bool ReadPage(XMLNodePtr page, int32_t index);
    // Counts a line's bytes against the budget; false (refused) past it.
    bool ChargeLine(const std::string& text, size_t text2);
    bool ReadHead();
    // False when the span's text is too long for a line.
    bool SpanText(XMLNodePtr span, std::string& text) const;
    bool ReadStructureEntries();
    void ReadStructureLevel(XMLNodePtr element, int32_t level);
    bool ParseIssues();
    bool ParseAnnotations();
    bool ParseSummaries();
    bool ReadVideo();
    // Resolves one point; false (outputs untouched) when its line is not found.
    bool ReadPoint(XMLNodePtr point, bool start, int32_t& page, int32_t& line, int32_t* column);
    bool ReadTranscriptRange(XMLNodePtr range, int32_t& sp, int32_t& sl, int32_t& sc, int32_t& ep, int32_t& el,
                             int32_t& ec);
    bool ReadLocationRange(XMLNodePtr range, int32_t& sp, int32_t& sl, int32_t& ep, int32_t& el);

    CTXAnnotationList* m_annotations;
    CXmlImportResults& m_results;
    // Carried across the Line elements of the whole document.
    int32_t m_currentLine = 0;
    // Text of the line being put together. It is a member because one transcript line can be
    // spread over several Line elements, and it is emptied only when a new line starts.
    std::string m_lineText;
    std::string m_begin;
    // What the lines written may come to: the source's size times
    // kMaxConvertedPerSourceByte, and what they have come to so far.
    uint64_t m_budget = 0;
    uint64_t m_converted = 0;
};

// Any false return leaves the output open and unfinished; Convert then abandons it. The lists of
// an information document are read before the body, so a missing list is refused before any page
// is written.
bool CBinderXmlRun::Run()
{
    // The record is emptied before loading, so after a failed load it holds nothing from an
    // earlier transcript.
    if (m.aux != nullptr)
        m.aux->Reset();
    if (!Load(m.source, false)) {
        // An error already set by Load says more than this general one, so it is kept.
        if (XErrGetCode().empty())
            Refuse("The XML file %s could not be read.", m.source);
        return false;
    }
    struct stat st {};
    if (pathfs::Stat(StoredPath(m.source), &st) != 0) {
        Refuse("The XML file %s could not be read.", m.source);
        return false;
    }
    // A source of 1000 bytes may give at most 4000 bytes of line text, second texts included.
    // ChargeLine keeps the count.
    m_budget = static_cast<uint64_t>(st.st_size) * kMaxConvertedPerSourceByte;
    m_converted = 0;
    if (!OpenOutput())
        return false;
    m_pagesWritten = 0;
    if (dwDocKind == kBinderDocTranscriptInfo) {
        m_noStructure = false;
        if (!ReadStructureEntries() || !ParseIssues() || !ParseAnnotations() || !ParseSummaries())
            return false;
    } else {
        // A plain transcript document is not searched for entries, issues, annotations or
        // summaries.
        m_noStructure = true;
    }
    if (!ReadBody() || !ReadHead())
        return false;
    (void)ReadVideo();  // a document without video keeps no video file
    if (!CloseOutput())
        return false;
    EndProgress();
    return true;
}

bool CBinderXmlRun::ReadBody()
{
    XMLNodePtr body = FindChildElement(TranscriptRoot(), "Body");
    XMLNodePtr layout = FindChildElement(body, "Layout");
    // Text is required although it is not walked here: the Layout's lines hold only references to
    // spans, which ReadPage looks up by ID.
    if (layout == nullptr || FindChildElement(body, "Text") == nullptr) {
        Refuse("The XML file %s holds no transcript body.", m.source);
        return false;
    }
    // The pages are gathered first because BeginProgress needs their number before the first one
    // is read.
    std::vector<XMLNodePtr> pages;
    for (XMLNodePtr child = FindChildElement(layout, "Page"); child != nullptr; child = child->next)
        if (IsNamed(child, "Page"))
            pages.push_back(child);
    if (!pages.empty()) {
        m_firstPageNumber = AttrInt(pages.front(), "Number");
        // The first page alone sets the lines per page, and each Line element counts, continuation
        // rows included. The figure goes to the progress display and back to the converter; it
        // does not limit the pages read later.
        int32_t lines = 0;
        for (XMLNodePtr c = pages.front()->children; c != nullptr; c = c->next)
            if (IsNamed(c, "Line"))
                ++lines;
        m_linesPerPage = lines;
    }
    if (!BeginProgress(static_cast<int32_t>(pages.size()))) {
        // BeginProgress also returns false after the display is up, when the user cancels at once,
        // so it has to be closed here.
        EndProgress();
        return false;
    }
    for (size_t i = 0; i < pages.size(); ++i)
        if (!ReadPage(pages[i], static_cast<int32_t>(i))) {
            EndProgress();
            return false;
        }
    EndProgress();
    return true;
}

bool CBinderXmlRun::ReadPage(XMLNodePtr pageNode, int32_t index)
{
    const int32_t pageNumber = AttrInt(pageNode, "Number");
    std::vector<XMLNodePtr> lines;
    for (XMLNodePtr c = pageNode->children; c != nullptr; c = c->next)
        if (IsNamed(c, "Line"))
            lines.push_back(c);
    // The index is the count of pages written, not the position in the Layout, so a page without
    // lines leaves no gap in the numbering.
    CTranscriptPage page(static_cast<uint16_t>(m_pagesWritten), static_cast<uint32_t>(pageNumber));
    bool previousContinued = false;
    // Each number is read one element ahead, since whether a row continues depends on the number
    // of the row after it.
    std::string nextNumber = lines.empty() ? std::string() : GetAttributeValue(lines[0], "Number");
    for (size_t j = 0; j < lines.size(); ++j) {
        XMLNodePtr line = lines[j];
        const std::string number = nextNumber;
        nextNumber = j + 1 < lines.size() ? GetAttributeValue(lines[j + 1], "Number") : std::string();
        const int32_t n = ReadDecimal(number);
        if (n < 0 || n > CXmlConversionRun::kMaxLineNumber) {
            // A page record keeps 8 bits: 300 would read as 44.
            Refuse("Line number %s on page %s is out of range (1 to 255).", number, std::to_string(pageNumber));
            return false;
        }
        // A row with no number, or with 0, keeps the number of the row before it. m_currentLine is
        // not reset between pages, so this also holds for the first row of a page.
        if (n != 0)
            m_currentLine = n;
        // The last row of a page is never continued, so a line is always finished on its own page
        // and nothing is left over in m_lineText.
        const bool continued = j + 1 < lines.size() && (nextNumber.empty() || nextNumber == number);
        if (!UpdateProgress(index, m_currentLine, pageNumber))
            return false;
        const int32_t indentCount = AttrInt(line, "Indent");
        if (!previousContinued) {
            m_lineText.clear();
            m_begin.clear();
        }
        bool first = true;
        for (XMLNodePtr child = line->children; child != nullptr; child = child->next) {
            // Comments and processing instructions are passed over and do not take the first
            // place. A text node does take it, so a SpanRef after text leaves m_begin as it was.
            if (child->type != XML_ELEMENT_NODE && child->type != XML_TEXT_NODE && child->type != XML_CDATA_SECTION_NODE &&
                child->type != XML_ENTITY_REF_NODE)
                continue;
            const bool isFirst = first;
            first = false;
            if (!IsNamed(child, "SpanRef"))
                continue;
            XMLNodePtr span = FindById(GetAttributeValue(child, "IDREF"));
            // A reference that leads nowhere adds no text and no indent; the line is still written
            // with what its other spans give.
            if (span == nullptr)
                continue;
            // A line's second text is its first segment's Begin (the
            // writer puts it there only): later segments keep it.
            if (isFirst && !previousContinued)
                m_begin = GetAttributeValue(span, "Begin");
            std::string text;
            // Checked before anything is appended: the indent is any
            // number the file gives, and it comes before every span.
            const size_t indent = indentCount > 0 ? static_cast<size_t>(indentCount) : 0;
            // The order of these tests keeps the unsigned subtractions from wrapping, as each one
            // relies on those before it. Were the limit 100, an indent of 90 would leave 10, so a
            // text of 20 is refused before the last test could compute 100 - 90 - 20.
            if (!SpanText(span, text) || indent > kTXMaxLineText || text.size() > kTXMaxLineText - indent ||
                m_lineText.size() > kTXMaxLineText - indent - text.size()) {
                Refuse("Line %s on page %s is longer than a transcript line can be.", std::to_string(m_currentLine),
                       std::to_string(pageNumber));
                return false;
            }
            m_lineText.append(indent, ' ');
            m_lineText += text;
        }
        // Cuts the second text to 255 bytes. It is a view into m_begin, so m_begin must not change
        // before AddLine has been called.
        const std::string_view begin = std::string_view(m_begin).substr(0, 255);
        if (continued) {
            // The line feed separates the rows of one line. Such a row is neither charged nor
            // added yet; both happen once, when the last row has been joined.
            m_lineText += '\n';
        } else if (!ChargeLine(m_lineText, begin.size())) {
            return false;
        } else if (page.AddLine(static_cast<uint8_t>(m_currentLine), m_lineText, begin) == nullptr) {
            Refuse("Page %s of %s holds too many lines.", std::to_string(pageNumber), m.source);
            return false;
        }
        previousContinued = continued;
    }
    // A page that got no lines is skipped without error and without raising m_pagesWritten.
    if (page.GetFirstLine() == nullptr)
        return true;
    // A refused page is a failure, not a cancellation.
    return WritePage(page);
}

bool CBinderXmlRun::ChargeLine(const std::string& text, size_t text2)
{
    // The sum runs over the whole document. It is needed because many SpanRefs may name the same
    // span, so the text written is not bounded by the text in the source, even when each line is
    // within its own limit.
    m_converted += text.size() + text2;
    if (m_converted <= m_budget)
        return true;
    Refuse("The XML file %s converts to more than %s times its own size.", m.source,
           std::to_string(kMaxConvertedPerSourceByte));
    return false;
}

// The span's text children, entity references by their text (one blank
// when they have none), trimmed at both ends. "&nbsp;" is how the writer
// keeps the second and later blanks of a run: it reads as the blank it
// stands for, and is never trimmed away. Every reference to an entity
// brings its whole text again, so the text is given up once it is longer
// than a line's characters could be in UTF-8.
bool CBinderXmlRun::SpanText(XMLNodePtr span, std::string& text) const
{
    constexpr char kKeptBlank = '\x01';  // no XML text can hold it
    constexpr size_t kMaxUtf8Bytes = 4 * kTXMaxLineText;  // four: UTF-8's longest character
    std::string utf8;
    for (XMLNodePtr child = span->children; child != nullptr; child = child->next) {
        // Tested before each child, so the buffer can pass the limit by one child's text at most.
        // The test after the loop covers the last child.
        if (utf8.size() > kMaxUtf8Bytes)
            return false;
        if (child->type == XML_TEXT_NODE) {
            if (child->content != nullptr)
                utf8 += reinterpret_cast<const char*>(child->content);
        } else if (child->type == XML_ENTITY_REF_NODE) {
            // The marker stands in for the blank until trimming is done, because isspace does not
            // match it. A span of "&nbsp;", " word " is held as marker, blank, "word" and ends as
            // two blanks and "word".
            if (std::strcmp(reinterpret_cast<const char*>(child->name), "nbsp") == 0) {
                utf8 += kKeptBlank;
                continue;
            }
            bool any = false;
            // Only the entity's direct text nodes are taken. A part of another kind adds nothing,
            // but it does count as content, so no blank is put in its place.
            if (xmlEntityPtr entity = xmlGetDocEntity(child->doc, child->name))
                for (XMLNodePtr part = entity->children; part != nullptr; part = part->next) {
                    any = true;
                    if (part->type == XML_TEXT_NODE && part->content != nullptr)
                        utf8 += reinterpret_cast<const char*>(part->content);
                }
            if (!any)
                utf8 += ' ';
        }
    }
    size_t first = 0, last = utf8.size();
    while (first < last && std::isspace(static_cast<unsigned char>(utf8[first])))
        ++first;
    while (last > first && std::isspace(static_cast<unsigned char>(utf8[last - 1])))
        --last;
    if (utf8.size() > kMaxUtf8Bytes)
        return false;
    // Trimming is done on the UTF-8 bytes and the conversion to code page 1252 comes after it. The
    // marker is an ASCII byte, so it can still be found in the result.
    text = codepage::FromUtf8(codepage::CodePage::Ansi1252, std::string_view(utf8).substr(first, last - first));
    for (char& c : text)
        if (c == kKeptBlank)
            c = ' ';
    return true;
}

bool CBinderXmlRun::ReadHead()
{
    XMLNodePtr root = TranscriptRoot();
    if (root == nullptr)
        return false;
    XMLNodePtr head = FindChildElement(root, "Head");
    // Without a record there is nowhere to put the head, which is not a failure; a missing
    // transcript root is.
    if (m.aux == nullptr)
        return true;
    CTXAuxData& aux = *m.aux;
    aux.szTitle = GetNodeText(FindChildElement(head, "Title"));
    const std::string date = GetNodeText(FindChildElement(head, "Date"));
    int y = 0, mo = 0, d = 0;
    // Today stands in when the date is missing or does not give three numbers: "2024-03-05" is
    // read as 2024, 3 and 5, while "2024-03" gives only two and keeps today.
    uint32_t packed = CXmlConversionRun::TodayPacked();
    // The masks keep each part inside its own bits, so that one cannot spill into its neighbour;
    // the values are not checked against the calendar.
    if (!date.empty() && std::sscanf(date.c_str(), "%d-%d-%d", &y, &mo, &d) == 3)
        packed = uint32_t(y & 0xFFFF) << 16 | uint32_t(mo & 0xFF) << 8 | uint32_t(d & 0xFF);
    aux.TxDate = CTXDate::FromU32(packed);
    // Cleared first, so that just the three flags below can be set. They need exactly "Yes",
    // unlike FollowUpFlag in ParseAnnotations, which ignores case.
    aux.dwFlags = 0;
    XMLNodePtr flags = FindChildElement(head, "Flags");
    if (GetAttributeValue(flags, "IsDraft") == "Yes")
        aux.dwFlags |= kTXFlagDraft;
    if (GetAttributeValue(flags, "IsSealed") == "Yes")
        aux.dwFlags |= kTXFlagSealed;
    if (GetAttributeValue(flags, "IsSigned") == "Yes")
        aux.dwFlags |= kTXFlagSigned;
    GUID guid = kNullGuid;
    const std::string guidText = Trimmed(GetNodeText(FindChildElement(head, "GUID")));
    // A missing or malformed GUID leaves the null one: the wizard then
    // gives the transcript a new GUID.
    if (ParseGuid(guidText.c_str(), guid))
        aux.TxGuid = guid;
    return true;
}

// Turns a point's LineID into a page and a line number. The page comes from the ID's own digits,
// the line from the Number attribute of the element the ID names, since the ID holds the row and
// rows can differ from line numbers.
bool CBinderXmlRun::ReadPoint(XMLNodePtr point, bool start, int32_t& page, int32_t& line, int32_t* column)
{
    if (point == nullptr)
        return false;
    const std::string id = GetAttributeValue(point, "LineID");
    // "Line<page><row, 2 digits>", or "Line<page>-<row>" from row 100 on.
    if (id.size() < 6 || id.compare(0, 4, "Line") != 0)
        return false;
    XMLNodePtr target = FindById(id);
    if (target == nullptr)
        return false;
    const size_t dash = id.find('-', 4);
    // Without a dash, the four letters and the last two digits are cut off: "Line1203" has 8
    // characters, so 2 are taken from position 4, giving page 12. "Line12-104" gives 12 as well,
    // from the part before the dash.
    const std::string pagePart = dash != std::string::npos ? id.substr(4, dash - 4) : id.substr(4, id.size() - 6);
    std::string number = GetAttributeValue(target, "Number");
    XMLNodePtr walk = target;
    // A continuation row has no number of its own. A start point then takes the nearest numbered
    // element before it, an end point the nearest one after it, among the siblings only.
    while (number.empty()) {
        do
            walk = start ? walk->prev : walk->next;
        while (walk != nullptr && walk->type != XML_ELEMENT_NODE);
        if (walk == nullptr)
            break;
        number = GetAttributeValue(walk, "Number");
    }
    line = number.empty() ? (start ? 1 : 25) : ReadDecimal(number);
    if (column != nullptr)
        *column = AttrInt(point, "Pos");
    page = ReadDecimal(pagePart);
    return true;
}

bool CBinderXmlRun::ReadTranscriptRange(XMLNodePtr range, int32_t& sp, int32_t& sl, int32_t& sc, int32_t& ep,
                                        int32_t& el, int32_t& ec)
{
    if (range == nullptr)
        return false;
    // Both points are read before the results are combined, so a bad start does not keep a good
    // end from being filled in. Callers that ignore the result rely on this, and set their values
    // to 0 beforehand.
    const bool a = ReadPoint(FindChildElement(range, "StartPoint"), true, sp, sl, &sc);
    const bool b = ReadPoint(FindChildElement(range, "EndPoint"), false, ep, el, &ec);
    return a && b;
}

bool CBinderXmlRun::ReadLocationRange(XMLNodePtr range, int32_t& sp, int32_t& sl, int32_t& ep, int32_t& el)
{
    if (range == nullptr)
        return false;
    const bool a = ReadPoint(FindChildElement(range, "StartLocation"), true, sp, sl, nullptr);
    const bool b = ReadPoint(FindChildElement(range, "EndLocation"), false, ep, el, nullptr);
    return a && b;
}

bool CBinderXmlRun::ReadStructureEntries()
{
    XMLNodePtr entries = FindRootChild("StructureEntries");
    if (entries == nullptr) {
        Refuse("The XML file %s has no structure entries.", m.source);
        return false;
    }
    // The list element itself makes no entry; its direct StructureEntry children are level 0.
    ReadStructureLevel(entries, 0);
    return true;
}

// Adds an entry before its children, so the flat IndexEntries list is in document order and the
// level in wValue4 is what shows the nesting: a Witness at level 0 is followed by its Examiner at
// level 1. The recursion goes as deep as the entries are nested.
void CBinderXmlRun::ReadStructureLevel(XMLNodePtr element, int32_t level)
{
    if (element->children == nullptr)
        m_noStructure = true;
    for (XMLNodePtr child = element->children; child != nullptr; child = child->next) {
        if (!IsNamed(child, "StructureEntry"))
            continue;
        auto entry = std::make_unique<CTXIndexEntry>();
        const std::string type = GetAttributeValue(child, "Type");
        uint16_t kind = 3;
        for (const TypeRow& row : kStructureTypes)
            if (type == row.type)
                kind = row.kind;
        int32_t sp = 0, sl = 0, sc = 0, ep = 0, el = 0, ec = 0;
        // a missing or partial range keeps 0 for the points it lacks
        (void)ReadTranscriptRange(FindChildElement(child, "TranscriptRange"), sp, sl, sc, ep, el, ec);
        // Only the start of the range is stored; the end and the columns are read but have no
        // place in the entry.
        entry->wValue1 = static_cast<uint16_t>(sp);
        entry->wValue2 = static_cast<uint16_t>(sl & 0xFF);
        entry->wValue3 = kind;
        entry->wValue4 = static_cast<uint16_t>(level);
        entry->szText1 = GetNodeText(FindChildElement(child, "EntryTitle"));
        entry->szText2 = GetNodeText(FindChildElement(child, "EntryText"));
        // Without a record the entry is freed at the end of the pass, and its children are still
        // visited.
        if (m.aux != nullptr)
            m.aux->IndexEntries.push_back(std::move(entry));
        ReadStructureLevel(child, level + 1);
    }
}

bool CBinderXmlRun::ParseIssues()
{
    XMLNodePtr issues = FindRootChild("Issues");
    if (issues == nullptr) {
        Refuse("The XML file %s has no issue list.", m.source);
        return false;
    }
    for (XMLNodePtr c = issues->children; c != nullptr; c = c->next) {
        if (!IsNamed(c, "Issue"))
            continue;
        SXmlIssue issue;
        issue.nNumber = PrefixedNumber(GetAttributeValue(c, "ID"));
        issue.strColour = GetAttributeValue(c, "Color");
        issue.strName = GetNodeText(c);
        const std::string numbering = GetAttributeValue(c, "Number");
        // An empty or missing Number leaves numbering unset, which becomes a null pszText3 below,
        // so it can be told from a given number.
        if (!numbering.empty())
            issue.numbering = numbering;
        if (m_annotations != nullptr) {
            IssueInfo record;
            record.nNumber = issue.nNumber;
            record.pszText1 = PtfDuplicate(issue.strName);
            record.pszText2 = PtfDuplicate(issue.strColour);
            record.pszText3 = issue.numbering ? PtfDuplicate(*issue.numbering) : nullptr;
            m_annotations->AddIssue(record);
            // The three copies are still owned here after AddIssue, unlike the annotation and
            // summary records, which are released to the list. free accepts the null that pszText3
            // may hold.
            std::free(record.pszText1);
            std::free(record.pszText2);
            std::free(record.pszText3);
        }
        // Moved only after the list's copy has been made, since the move may empty the strings.
        m_results.issues.push_back(std::move(issue));
    }
    return true;
}

bool CBinderXmlRun::ParseAnnotations()
{
    XMLNodePtr annotations = FindRootChild("Annotations");
    if (annotations == nullptr) {
        Refuse("The XML file %s has no annotation list.", m.source);
        return false;
    }
    for (XMLNodePtr c = annotations->children; c != nullptr; c = c->next) {
        if (!IsNamed(c, "Annotation"))
            continue;
        SXmlAnnotation a;
        a.bFollowUp = QVFC::AsciiEqualNoCase(GetAttributeValue(c, "FollowUpFlag"), "Yes");
        if (XMLNodePtr quick = FindChildElement(c, "QuickMark")) {
            a.bQuickMark = true;
            // A quick mark covers a single line, so start and end take the same value.
            a.nAbsStartLine = a.nAbsEndLine = AttrInt(quick, "Line");
        }
        if (XMLNodePtr date = FindChildElement(c, "DateTime")) {
            a.nYear = static_cast<int16_t>(AttrInt(date, "Year"));
            a.nMonth = static_cast<int16_t>(AttrInt(date, "Month"));
            a.nDay = static_cast<int16_t>(AttrInt(date, "Day"));
            a.bDateValid = ValidDate(a.nYear, a.nMonth, a.nDay);
        }
        // a missing or partial range keeps 0 for the points it lacks
        (void)ReadTranscriptRange(FindChildElement(c, "TranscriptRange"), a.nStartPage, a.nStartLine,
                                  a.nStartColumn, a.nEndPage, a.nEndLine, a.nEndColumn);
        if (XMLNodePtr list = FindChildElement(c, "IssueList"))
            for (XMLNodePtr i = list->children; i != nullptr; i = i->next)
                if (IsNamed(i, "IssueID"))
                    a.issueIds.push_back(PrefixedNumber(GetAttributeValue(i, "IDREF")));
        const std::string text = ConvertBreaks(GetNodeText(FindChildElement(c, "Comment")));
        if (!text.empty())
            a.text = text;
        if (XMLNodePtr attachment = FindChildElement(c, "Attachment")) {
            const std::string locator = GetNodeText(FindChildElement(attachment, "Locator"));
            if (!locator.empty())
                a.attachment = locator;
        }
        if (m_annotations != nullptr) {
            auto record = std::make_unique<_annotationElement>();
            record->absStartLine = a.nAbsStartLine;
            record->absEndLine = a.nAbsEndLine;
            record->startPage = a.nStartPage;
            record->startLine = a.nStartLine;
            record->startColumn = a.nStartColumn;
            record->endPage = a.nEndPage;
            record->endLine = a.nEndLine;
            record->endColumn = a.nEndColumn;
            record->followUp = a.bFollowUp;
            record->quickMark = a.bQuickMark;
            if (a.text)
                record->text = PtfDuplicate(*a.text);
            if (a.attachment)
                record->attachment = PtfDuplicate(*a.attachment);
            record->dateTime = COleDateTime(a.nYear, a.nMonth, a.nDay, 0, 0, 0);
            // The status is set from ValidDate's answer, so the record and the result agree on
            // whether the date can be used.
            if (!a.bDateValid)
                record->dateTime.SetStatus(COleDateTime::invalid);
            for (int32_t id : a.issueIds)
                record->issueIds.push_back(static_cast<uint32_t>(id));
            // release ends the unique_ptr's ownership at this call; until then an early exit would
            // free the record.
            m_annotations->AddAnnotation(record.release());
        }
        m_results.annotations.push_back(std::move(a));
    }
    return true;
}

bool CBinderXmlRun::ParseSummaries()
{
    XMLNodePtr summaries = FindRootChild("Summaries");
    // The one list that may be absent: structure entries, issues and annotations are refused when
    // missing.
    if (summaries == nullptr)
        return true;
    for (XMLNodePtr c = summaries->children; c != nullptr; c = c->next) {
        if (!IsNamed(c, "Summary"))
            continue;
        SXmlSummary s;
        const std::string subject = Trimmed(GetNodeText(FindChildElement(c, "Subject")));
        if (!subject.empty())
            s.subject = subject;
        // Breaks are converted before trimming, so those at the ends go too: "<BR/>text<BR/>"
        // becomes "text". A text of nothing but breaks and blanks is left unset.
        const std::string text = Trimmed(ConvertBreaks(GetNodeText(FindChildElement(c, "SummaryText"))));
        if (!text.empty())
            s.text = text;
        // a missing or partial range keeps 0 for the points it lacks
        (void)ReadLocationRange(FindChildElement(c, "SummaryRange"), s.nStartPage, s.nStartLine, s.nEndPage,
                                s.nEndLine);
        if (m_annotations != nullptr) {
            auto record = std::make_unique<SummaryInfo>();
            record->n1 = s.nStartLine;
            record->n2 = s.nEndLine;
            record->n3 = s.nStartPage;
            record->n4 = s.nEndPage;
            record->pszSubject = s.subject ? PtfDuplicate(*s.subject) : nullptr;
            record->pszText = s.text ? PtfDuplicate(*s.text) : nullptr;
            m_annotations->AddSummary(record.release());
        }
        m_results.summaries.push_back(std::move(s));
    }
    return true;
}

bool CBinderXmlRun::ReadVideo()
{
    XMLNodePtr sources = FindChildElement(FindRootChild("VideoEx"), "VideoSources");
    if (FindChildElement(sources, "VideoSource") == nullptr)
        return false;
    // What is kept is the path of the XML file itself, not that of a video named in it.
    m_videoFile = m.source;
    return true;
}

CXMLToPvxConverter::CXMLToPvxConverter(CTXAuxData* aux, CTXAnnotationList* annotations, const char* kindName)
    : CTXConverterBase(kindName), m_aux(aux), m_annotations(annotations),
      m_results(std::make_unique<CXmlImportResults>())
{
    // The caller's list is emptied on construction, before any conversion is started.
    if (m_annotations != nullptr)
        m_annotations->Clear();
}

CXMLToPvxConverter::~CXMLToPvxConverter() = default;

// Runs one conversion and copies its outcome back into the converter. The members are reset first,
// and the run's figures are copied on failure as well, so the caller can see how far it got.
bool CXMLToPvxConverter::Convert()
{
    m_cancelled = false;
    m_firstPage = 0;
    m_linesPerPage = 0;
    m_pageCount = 0;
    m_keptText.clear();
    *m_results = CXmlImportResults();
    XErrClear();
    SXmlRunSetup setup{m_aux, m_source, m_output, m_log, m_logFile, m_wizard, ShownProgress()};
    CBinderXmlRun run(setup, m_annotations, *m_results);
    const bool converted = run.Run();
    m_cancelled = run.m_cancelled;
    m_noStructure = run.m_noStructure;
    m_firstPage = run.m_firstPageNumber;
    m_linesPerPage = run.m_linesPerPage;
    m_pageCount = run.m_pagesWritten;
    m_keptText = run.m_videoFile;
    if (converted)
        return true;
    // A cancellation replaces whatever error the run left, and it shows no message box.
    if (m_cancelled) {
        XErrSetError("XERR_CANCELLED", "The conversion was cancelled.");
    } else {
        // A specific cause set during the run stays in the error state; the general message fills
        // in only when there is none. The box shows the general text in both cases.
        if (XErrGetCode().empty())
            CXmlConversionRun::Refuse(kXmlParseFailedMessage);
        if (m_wizard != nullptr)
            // an OK box: its answer says nothing
            (void)MessageBoxTypeF(kSDMessageBoxOK | kMessageBoxIconExclamation, "%s", kXmlParseFailedMessage);
    }
    // Done while the run still exists, so that the unfinished output and the progress display are
    // closed before the caller gets the failure.
    run.AbandonOutput();
    run.EndProgress();
    return false;
}
