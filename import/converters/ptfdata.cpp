/*
 * Holds the issues, annotations and summaries of an import and releases their C strings.
 * AddAnnotation files each record under its absolute start and end line; ResolveLine and
 * ShiftColumns later use these two indexes to turn file lines into pages, lines and columns.
 * ToAnnotationList then builds the result from the records and the issue names. The strings are
 * released with free, so text put into a record has to come from PtfDuplicate or malloc.
 */
#include "import/converters/ptfdata.h"

#include "base/sdlogger.h"

#include <cstdlib>
#include <cstring>

char* PtfDuplicate(const char* text)
{
    if (text == nullptr)
        return nullptr;
    const size_t n = std::strlen(text);
    char* copy = static_cast<char*>(std::malloc(n + 1));
    if (copy == nullptr)
        throw std::bad_alloc();
    std::memcpy(copy, text, n + 1);
    return copy;
}

// The copy ends at the first zero byte, and an empty string gives an allocated empty string, not
// null.
char* PtfDuplicate(const std::string& text)
{
    return PtfDuplicate(text.c_str());
}

// The destructor frees the three texts, so a copy needs duplicates of its own; shared pointers
// would be freed twice.
_annotationElement::_annotationElement(const _annotationElement& other)
    : absStartLine(other.absStartLine),
      absEndLine(other.absEndLine),
      startLine(other.startLine),
      startColumn(other.startColumn),
      endLine(other.endLine),
      endColumn(other.endColumn),
      startPage(other.startPage),
      endPage(other.endPage),
      followUp(other.followUp),
      text(PtfDuplicate(other.text)),
      attachment(PtfDuplicate(other.attachment)),
      video(PtfDuplicate(other.video)),
      dateTime(other.dateTime),
      issueIds(other.issueIds),
      quickMark(other.quickMark)
{
}

_annotationElement::~_annotationElement()
{
    std::free(text);
    std::free(attachment);
    std::free(video);
}

namespace {

void FreeIssue(IssueInfo& issue)
{
    std::free(issue.pszText1);
    std::free(issue.pszText2);
    std::free(issue.pszText3);
    issue.pszText1 = issue.pszText2 = issue.pszText3 = nullptr;
}


}  // namespace

// Records are added again instead of copying the containers, because the indexes hold raw pointers
// and have to point at this object's own annotations.
CPtfData::CPtfData(const CPtfData& other)
{
    SDLogPPDebug("Copy CPtfData");
    for (const IssueInfo& issue : other.m_issues)
        AddIssue(issue);
    for (const auto& a : other.m_annotations)
        AddAnnotation(new _annotationElement(*a));
    for (const auto& s : other.m_summaries) {
        // The struct copy shares both texts with the source until the next two lines replace them.
        auto copy = std::make_unique<SummaryInfo>(*s);
        copy->pszSubject = PtfDuplicate(s->pszSubject);
        copy->pszText = PtfDuplicate(s->pszText);
        m_summaries.push_back(std::move(copy));
    }
}

CPtfData::~CPtfData()
{
    Clear();
}

void CPtfData::Clear()
{
    ClearIssues();
    ClearAnnotations();
    for (auto& s : m_summaries) {
        std::free(s->pszSubject);
        std::free(s->pszText);
    }
    m_summaries.clear();
}

void CPtfData::ClearIssues()
{
    for (IssueInfo& issue : m_issues)
        FreeIssue(issue);
    m_issues.clear();
}

void CPtfData::ClearAnnotations()
{
    // The indexes point at the records, so they are emptied before the records go.
    m_startIndex.clear();
    m_endIndex.clear();
    m_annotations.clear();
    m_cursor = 0;
}

// Takes ownership of record. The index keys are read here, so absStartLine and absEndLine have to
// be final before the call.
void CPtfData::AddAnnotation(_annotationElement* record)
{
    std::unique_ptr<_annotationElement> owned(record);
    m_startIndex.emplace(record->absStartLine, record);
    m_endIndex.emplace(record->absEndLine, record);
    m_annotations.push_back(std::move(owned));
}

void CPtfData::AddIssue(const IssueInfo& issue)
{
    IssueInfo copy;
    copy.nNumber = issue.nNumber;
    copy.pszText1 = PtfDuplicate(issue.pszText1);
    copy.pszText2 = PtfDuplicate(issue.pszText2);
    copy.pszText3 = PtfDuplicate(issue.pszText3);
    m_issues.push_back(copy);
}

void CPtfData::AddSummary(SummaryInfo* record)
{
    m_summaries.emplace_back(record);
}

_annotationElement* CPtfData::FirstAnnotation()
{
    m_cursor = 0;
    return m_annotations.empty() ? nullptr : m_annotations.front().get();
}

// Steps first and then reads, so a walk has to begin with FirstAnnotation; past the end it keeps
// returning null.
_annotationElement* CPtfData::NextAnnotation()
{
    if (m_cursor < m_annotations.size())
        ++m_cursor;
    return m_cursor < m_annotations.size() ? m_annotations[m_cursor].get() : nullptr;
}

void CPtfData::ResolveLine(int32_t absoluteLine, int32_t page, int32_t linePosition, bool continuation)
{
    const int32_t line = continuation ? linePosition : linePosition + 1;
    auto starts = m_startIndex.equal_range(absoluteLine);
    for (auto it = starts.first; it != starts.second; ++it) {
        it->second->startLine = line;
        it->second->startPage = page;
    }
    auto ends = m_endIndex.equal_range(absoluteLine);
    for (auto it = ends.first; it != ends.second; ++it) {
        it->second->endLine = line;
        it->second->endPage = page;
    }
}

// A piece joined to earlier text starts further right: with a delta of 40, column 3 becomes 43.
void CPtfData::ShiftColumns(int32_t absoluteLine, int32_t delta)
{
    auto starts = m_startIndex.equal_range(absoluteLine);
    for (auto it = starts.first; it != starts.second; ++it)
        it->second->startColumn += delta;
    auto ends = m_endIndex.equal_range(absoluteLine);
    for (auto it = ends.first; it != ends.second; ++it)
        it->second->endColumn += delta;
}

void CPtfData::ToAnnotationList(CTXAnnotationList& list) const
{
    for (const auto& a : m_annotations) {
        CTXImportAnnotation out;
        out.nAbsStartLine = a->absStartLine;
        out.nAbsEndLine = a->absEndLine;
        out.nStartLine = a->startLine;
        out.nEndLine = a->endLine;
        out.nStartPage = a->startPage;
        out.nEndPage = a->endPage;
        if (a->text != nullptr)
            out.strNote = a->text;
        // Ids 2 and 5 with the names A and B give "A; B", in the order of the record's ids; an id
        // without a named issue adds nothing.
        for (uint32_t id : a->issueIds) {
            for (const IssueInfo& issue : m_issues) {
                if (static_cast<uint32_t>(issue.nNumber) != id || issue.pszText1 == nullptr)
                    continue;
                if (!out.strCategory.empty())
                    out.strCategory += "; ";
                out.strCategory += issue.pszText1;
                break;
            }
        }
        list.push_back(std::move(out));
    }
}
