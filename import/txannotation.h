// The annotations, issues and summaries a converter or annotation reader
// reads from a source (an edition XML file, transcript-information XML, a
// Summation transcript's annotation XML, a portable transcript format file)
// and the import wizard moves to page and line through the line map. A
// source record carries them (txisource.h) and hands them to the host, so
// they live beside it. Defined inline: every deliverable that copies a
// source record has its own copy of these few functions, and none of them
// needs the converters' library (nor the base kit's log: a host that
// only loads the import library copies records too).
//
// IssueInfo: nNumber the number, pszText1 the name, pszText2 the colour,
// pszText3 the numbering label. SummaryInfo: n1..n4 start line, end line,
// start page, end page. Texts are malloc'ed and owned by the record that
// holds them; absent texts are null. Threads: one at a time. Nothing
// throws but std::bad_alloc.
#pragma once

#include "util/oledate.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

struct IssueInfo {
    int32_t nNumber = 0;
    char* pszText1 = nullptr;
    char* pszText2 = nullptr;
    char* pszText3 = nullptr;
};
struct SummaryInfo {
    int32_t n1 = 0;
    int32_t n2 = 0;
    int32_t n3 = 0;
    int32_t n4 = 0;
    char* pszSubject = nullptr;
    char* pszText = nullptr;
};

// One annotation; a new record is all zero, its texts none.
struct _annotationElement {
    _annotationElement() = default;
    _annotationElement(const _annotationElement& other);
    _annotationElement& operator=(const _annotationElement&) = delete;
    ~_annotationElement();

    int32_t absStartLine = 0;
    int32_t absEndLine = 0;
    int32_t startLine = 0;
    int32_t startColumn = 0;
    int32_t endLine = 0;
    int32_t endColumn = 0;
    int32_t startPage = 0;
    int32_t endPage = 0;
    bool followUp = false;
    char* text = nullptr;
    char* attachment = nullptr;
    char* video = nullptr;
    COleDateTime dateTime;
    std::vector<uint32_t> issueIds;
    bool quickMark = false;
};

// A malloc'ed copy of text (none for none).
inline char* PtfDuplicate(const char* text);
inline char* PtfDuplicate(const std::string& text);

class CPtfData {
public:
    CPtfData() = default;
    // Copies of every issue, annotation and summary, in order.
    CPtfData(const CPtfData& other);
    CPtfData& operator=(const CPtfData&) = delete;
    ~CPtfData();

    void Clear();
    void ClearIssues();
    void ClearAnnotations();

    // Takes the record over and indexes it.
    void AddAnnotation(_annotationElement* record);
    // Keeps a copy (texts duplicated).
    void AddIssue(const IssueInfo& issue);
    // Takes the record over.
    void AddSummary(SummaryInfo* record);

    _annotationElement* FirstAnnotation();
    _annotationElement* NextAnnotation();

    // Stores page and line (line position + 1 unless continuation) into
    // every annotation that starts or ends on absoluteLine.
    void ResolveLine(int32_t absoluteLine, int32_t page, int32_t linePosition, bool continuation);
    // Adds delta to the columns of the annotations starting or ending on
    // absoluteLine.
    void ShiftColumns(int32_t absoluteLine, int32_t delta);

    const std::vector<std::unique_ptr<_annotationElement>>& Annotations() const { return m_annotations; }
    const std::vector<IssueInfo>& Issues() const { return m_issues; }
    const std::vector<std::unique_ptr<SummaryInfo>>& Summaries() const { return m_summaries; }

private:
    std::vector<std::unique_ptr<_annotationElement>> m_annotations;
    std::vector<IssueInfo> m_issues;
    std::vector<std::unique_ptr<SummaryInfo>> m_summaries;
    std::multimap<int32_t, _annotationElement*> m_startIndex;
    std::multimap<int32_t, _annotationElement*> m_endIndex;
    size_t m_cursor = 0;
};

// The source record's annotation set.
using CTXAnnotationList = CPtfData;

inline char* PtfDuplicate(const char* text)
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

inline char* PtfDuplicate(const std::string& text)
{
    return PtfDuplicate(text.c_str());
}

inline _annotationElement::_annotationElement(const _annotationElement& other)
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

inline _annotationElement::~_annotationElement()
{
    std::free(text);
    std::free(attachment);
    std::free(video);
}

inline void PtfFreeIssue(IssueInfo& issue)
{
    std::free(issue.pszText1);
    std::free(issue.pszText2);
    std::free(issue.pszText3);
    issue.pszText1 = issue.pszText2 = issue.pszText3 = nullptr;
}



inline CPtfData::CPtfData(const CPtfData& other)
{
    for (const IssueInfo& issue : other.m_issues)
        AddIssue(issue);
    for (const auto& a : other.m_annotations)
        AddAnnotation(new _annotationElement(*a));
    for (const auto& s : other.m_summaries) {
        auto copy = std::make_unique<SummaryInfo>(*s);
        copy->pszSubject = PtfDuplicate(s->pszSubject);
        copy->pszText = PtfDuplicate(s->pszText);
        m_summaries.push_back(std::move(copy));
    }
}

inline CPtfData::~CPtfData()
{
    Clear();
}

inline void CPtfData::Clear()
{
    ClearIssues();
    ClearAnnotations();
    for (auto& s : m_summaries) {
        std::free(s->pszSubject);
        std::free(s->pszText);
    }
    m_summaries.clear();
}

inline void CPtfData::ClearIssues()
{
    for (IssueInfo& issue : m_issues)
        PtfFreeIssue(issue);
    m_issues.clear();
}

inline void CPtfData::ClearAnnotations()
{
    m_startIndex.clear();
    m_endIndex.clear();
    m_annotations.clear();
    m_cursor = 0;
}

inline void CPtfData::AddAnnotation(_annotationElement* record)
{
    std::unique_ptr<_annotationElement> owned(record);
    m_startIndex.emplace(record->absStartLine, record);
    m_endIndex.emplace(record->absEndLine, record);
    m_annotations.push_back(std::move(owned));
}

inline void CPtfData::AddIssue(const IssueInfo& issue)
{
    IssueInfo copy;
    copy.nNumber = issue.nNumber;
    copy.pszText1 = PtfDuplicate(issue.pszText1);
    copy.pszText2 = PtfDuplicate(issue.pszText2);
    copy.pszText3 = PtfDuplicate(issue.pszText3);
    m_issues.push_back(copy);
}

inline void CPtfData::AddSummary(SummaryInfo* record)
{
    m_summaries.emplace_back(record);
}

inline _annotationElement* CPtfData::FirstAnnotation()
{
    m_cursor = 0;
    return m_annotations.empty() ? nullptr : m_annotations.front().get();
}

inline _annotationElement* CPtfData::NextAnnotation()
{
    if (m_cursor < m_annotations.size())
        ++m_cursor;
    return m_cursor < m_annotations.size() ? m_annotations[m_cursor].get() : nullptr;
}

inline void CPtfData::ResolveLine(int32_t absoluteLine, int32_t page, int32_t linePosition, bool continuation)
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

inline void CPtfData::ShiftColumns(int32_t absoluteLine, int32_t delta)
{
    auto starts = m_startIndex.equal_range(absoluteLine);
    for (auto it = starts.first; it != starts.second; ++it)
        it->second->startColumn += delta;
    auto ends = m_endIndex.equal_range(absoluteLine);
    for (auto it = ends.first; it != ends.second; ++it)
        it->second->endColumn += delta;
}
