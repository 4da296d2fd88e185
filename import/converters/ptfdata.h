// The import's annotation data: the issues, annotations and summaries a
// source carries, handed from the converters and annotation readers to the
// import wizard, with two indexes of the annotations by absolute start and
// end line so that a converter can resolve an annotation's page and line
// (and shift its columns) when it stores the line that holds it.
//
// Issues and summaries are the converters' records of converters.h
// (IssueInfo: nNumber the number, pszText1 the name, pszText2 the colour,
// pszText3 the numbering label; SummaryInfo: n1..n4 start line, end line,
// start page, end page). Texts are malloc'ed and owned by the record that
// holds them. Threads: one at a time. Nothing throws but std::bad_alloc.
#pragma once

#include "import/converters/converters.h"
#include "util/oledate.h"

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <vector>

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
char* PtfDuplicate(const char* text);
char* PtfDuplicate(const std::string& text);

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

    // The annotations as the wizard's source record keeps them (note, and
    // the issue names joined by "; " as category).
    void ToAnnotationList(CTXAnnotationList& list) const;

private:
    std::vector<std::unique_ptr<_annotationElement>> m_annotations;
    std::vector<IssueInfo> m_issues;
    std::vector<std::unique_ptr<SummaryInfo>> m_summaries;
    std::multimap<int32_t, _annotationElement*> m_startIndex;
    std::multimap<int32_t, _annotationElement*> m_endIndex;
    size_t m_cursor = 0;
};
