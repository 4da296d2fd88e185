// The Summation annotation reader over the corrected annotation XML.
#include "import/converters/converters.h"
#include "import/converters/ptfdata.h"

#include "base/sdexception.h"
#include "base/sdlogger.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

// The cap is in bytes and is applied in ParseText after the line breaks have been turned; whatever
// lies beyond it is cut.
constexpr size_t kMaxNoteText = 1024;

// Reading stops at the first character that cannot belong to the number, so "12a" gives 12. Text
// that is empty or begins with no number gives 0, which callers cannot tell from a written 0.
int32_t LeadingDecimal(const std::string& text)
{
    return static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
}

// Seconds since 1970 (UTC) as a local-time automation date; invalid when
// the local time cannot be had or the date does not survive the round trip.
COleDateTime LocalDateFromSeconds(int32_t seconds)
{
    COleDateTime date;
    std::tm local{};
    const time_t t = static_cast<time_t>(static_cast<int64_t>(seconds));
    if (seconds < 0 || localtime_r(&t, &local) == nullptr) {
        date.SetStatus(COleDateTime::invalid);
        return date;
    }
    // std::tm counts years from 1900 and months from 0, hence the two additions: tm_year 99 with
    // tm_mon 11 is December 1999.
    if (date.SetDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                         local.tm_sec) != 0)
        date.SetStatus(COleDateTime::invalid);
    return date;
}

}  // namespace

CParseTrnAnnotations::CParseTrnAnnotations() : m_data(std::make_unique<CPtfData>()) {}

CParseTrnAnnotations::~CParseTrnAnnotations() = default;

bool CParseTrnAnnotations::FindNamedChild(XMLNodePtr parent, const std::string& name, XMLNodePtr& node,
                                          int index) const
{
    // The result is written on a miss too, as null, so the caller's pointer never keeps an old
    // node. A null parent simply counts as a miss.
    node = parent != nullptr ? FindChildElement(parent, name, index) : nullptr;
    return node != nullptr;
}

std::unique_ptr<CTXAnnotationList> CParseTrnAnnotations::Parse(const std::string& path, std::string& title)
{
    return std::unique_ptr<CTXAnnotationList>(ParseData(path, title));
}

CPtfData* CParseTrnAnnotations::ParseData(const std::string& path, std::string& description)
{
    // m_data is empty after an earlier call, either released to that caller or dropped by
    // ThrowParseError, so a further call needs a new object to fill.
    if (!m_data)
        m_data = std::make_unique<CPtfData>();
    if (!Load(path, true))
        ThrowParseError("Error opening XML Annotation file");
    // The description comes first: without it the parse fails before the notes are looked at.
    if (!ReadDescription(description) || !ParseAnnotations())
        ThrowParseError("Error parsing XML Annotation file");
    return m_data.release();
}

void CParseTrnAnnotations::ThrowParseError(const char* message)
{
    // The half-filled data goes before the exception is raised, so nothing read by a failed parse
    // is left for the next one.
    m_data.reset();
    ThrowSDExceptionFn(0, message, nullptr, ".\\ParseTrnAnnotations", 54, true);
}

bool CParseTrnAnnotations::ReadDescription(std::string& description)
{
    XMLNodePtr node = nullptr;
    if (!FindNamedChild(GetRootElement(), "Transcript_Description", node))
        return false;
    description = GetNodeText(node);
    return true;
}

bool CParseTrnAnnotations::ParseAnnotations()
{
    XMLNodePtr notes = nullptr;
    if (!FindNamedChild(GetRootElement(), "Notes", notes))
        return false;
    const XMLNodeList children = GetChildNodes(notes);
    // Notes without a child node fail the parse. Children of another name are merely passed over,
    // so Notes that holds some nodes but no Note succeeds with no annotations.
    if (children.empty())
        return false;
    for (XMLNodePtr child : children) {
        if (GetNodeName(child) != "Note")
            continue;
        auto record = std::make_unique<_annotationElement>();
        const bool ok = ParseAnnotation(child, *record);
        // The record is handed over before the result is tested, so m_data owns it even when the
        // loop stops early.
        m_data->AddAnnotation(record.release());
        if (!ok)
            return false;
    }
    return true;
}

bool CParseTrnAnnotations::ParseAnnotation(XMLNodePtr node, _annotationElement& record)
{
    SDLogPPDebug("CParseTrnAnnotations::ParseAnnotation(XMLNodePtr, _annotationElement&)");
    std::string range = GetAttributeValue(node, "Range");
    // Without a Range the annotation covers one line: Page 12 and PLine 5 make "12:5,12:5", which
    // then takes the same scan below as a given Range. Four 32-bit numbers of at most 11
    // characters, three separators and the null need 48 of the 64 bytes.
    if (range.empty()) {
        const int32_t page = LeadingDecimal(GetAttributeValue(node, "Page"));
        const int32_t line = LeadingDecimal(GetAttributeValue(node, "PLine"));
        char text[64];
        std::snprintf(text, sizeof text, "%d:%d,%d:%d", page, line, page, line);
        range = text;
    }
    const std::string author = GetAttributeValue(node, "Author");
    const std::string toe = GetAttributeValue(node, "TOE");
    const std::string type = GetAttributeValue(node, "Type");
    record.dateTime = LocalDateFromSeconds(LeadingDecimal(toe));
    SDLogPPDebugF("Range: %s", range.c_str());
    SDLogPPDebugF("Author: %s", author.c_str());
    SDLogPPDebugF("Chron: %s; %s", toe.c_str(), record.dateTime.Format().c_str());
    SDLogPPDebugF("Type: %s", type.c_str());
    // fields that do not parse keep the values they held
    (void)std::sscanf(range.c_str(), "%d:%d,%d:%d", &record.startPage, &record.startLine, &record.endPage,
                      &record.endLine);
    // The scanned range holds pages and lines but no columns, so the end column is a fixed value.
    record.endColumn = 80;
    (void)ParseIssues(node, record);  // an annotation without issues keeps none
    (void)ParseText(node, record);  // an annotation without text keeps none
    return true;
}

bool CParseTrnAnnotations::ParseIssues(XMLNodePtr node, _annotationElement& record)
{
    XMLNodePtr issues = nullptr;
    if (!FindNamedChild(node, "Issues", issues))
        return false;
    const XMLNodeList children = GetChildNodes(issues);
    if (children.empty())
        return false;
    for (XMLNodePtr child : children) {
        if (GetNodeName(child) != "Issue")
            continue;
        const std::string name = GetNodeText(child);
        if (name.empty())
            continue;
        // An issue is known by its text. The first annotation to name it takes the next number and
        // adds it to m_data; later ones only refer to that number, so the data holds no second
        // entry for it.
        auto it = m_issueMap.find(name);
        if (it != m_issueMap.end()) {
            record.issueIds.push_back(it->second);
            SDLogPPDebugF("found Issue in map: %d <- %s", static_cast<int>(it->second), name.c_str());
            continue;
        }
        const uint32_t number = m_nextIssue++;
        m_issueMap.emplace(name, number);
        record.issueIds.push_back(number);
        IssueInfo info;
        info.nNumber = static_cast<int32_t>(number);
        info.pszText1 = const_cast<char*>(name.c_str());
        m_data->AddIssue(info);  // keeps its own copy
        SDLogPPDebugF("create new issue in map: %d <- %s", static_cast<int>(number), name.c_str());
    }
    return true;
}

bool CParseTrnAnnotations::ParseText(XMLNodePtr node, _annotationElement& record)
{
    XMLNodePtr textNode = nullptr;
    if (!FindNamedChild(node, "Text", textNode))
        return false;
    const XMLNodeList children = GetChildNodes(textNode);
    if (children.empty())
        return false;
    // SplitTrnFile puts each text row in a Line element of its own with the row's line feed
    // inside, so joining needs no separator.
    std::string joined;
    for (XMLNodePtr child : children) {
        if (GetNodeName(child) == "Line")
            joined += GetNodeText(child);
    }
    if (joined.empty())
        return true;
    std::string text;
    text.reserve(joined.size());
    for (size_t i = 0; i < joined.size(); ++i) {
        // Two line feeds in a row become "\r\n" and a single one stays: "a\n\nb" gives "a\r\nb",
        // and three feeds give "\r\n\n". A pair is replaced by two bytes, so the text cannot
        // outgrow what was reserved.
        if (joined[i] == '\n' && i + 1 < joined.size() && joined[i + 1] == '\n') {
            text += "\r\n";
            ++i;
        } else {
            text += joined[i];
        }
    }
    if (text.size() > kMaxNoteText)
        text.resize(kMaxNoteText);
    std::free(record.text);
    record.text = PtfDuplicate(text);
    return true;
}

// Unlike ParseIssues, this takes the numbers from the ID attributes and the names from the Text
// attributes, and leaves m_issueMap alone. Both enclosing elements must exist, but an empty issue
// list is a success.
bool CParseTrnAnnotations::ParseIssueList()
{
    XMLNodePtr info = nullptr;
    XMLNodePtr issues = nullptr;
    if (!FindNamedChild(GetRootElement(), "TranscriptInformation", info) || !FindNamedChild(info, "Issues", issues))
        return false;
    for (XMLNodePtr child : GetChildNodes(issues)) {
        if (GetNodeName(child) != "Issue")
            continue;
        const std::string name = GetAttributeValue(child, "Text");
        if (name.empty())
            continue;
        IssueInfo issue;
        issue.nNumber = LeadingDecimal(GetAttributeValue(child, "ID"));
        issue.pszText1 = const_cast<char*>(name.c_str());
        m_data->AddIssue(issue);
    }
    return true;
}
