#include "caselib/reports/navpanexmlstream.h"

#include "base/sdlogger.h"
#include "binderdb/binderschema.h"
#include "binderdb/casequeryset.h"
#include "binderdb/charactersets.h"
#include "caselib/reports/reportresultsets.h"
#include "util/xmldoc.h"

#include <cstdio>
#include <set>
#include <utility>
#include <vector>

namespace {

// "%b %d, %Y" and three blanks before the name, for a valid positive date.
std::string WithDatePrefix(const COleDateTime& date, const std::string& name) {
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    if (date.GetStatus() != COleDateTime::valid || date.GetDate() <= 0.0)
        return name;
    const int month = date.GetMonth();
    if (month < 1 || month > 12)
        return name;
    char text[64];
    std::snprintf(text, sizeof text, "%s %02d, %d   ", kMonths[month - 1], date.GetDay(), date.GetYear());
    return text + name;
}

// The content table of a navigation type; -1 for none.
int ContentTableOfNavType(int32_t navType) {
    switch (navType) {
    case 1:
        return bndSchema::kTranscript;
    case 2:
        return bndSchema::kDocument;
    case 3:
        return bndSchema::kPleading;
    case 4:
        return bndSchema::kResearch;
    case 5:
    case 6:
        return bndSchema::kKeyFact;
    case 7:
        return bndSchema::kCharacter;
    case 8:
        return bndSchema::kAnnotation;
    case 9:
        return bndSchema::kTranscriptSummary;
    default:
        return -1;
    }
}

bool IsExcerptDelimiter(char c) { return c == ' ' || c == '\n' || c == '\r' || c == ',' || c == '.'; }

}  // namespace

CNavPaneXmlStream::CNavPaneXmlStream(CBinderDB* db, uint32_t issueColor, int32_t autoTagColor,
                                     uint32_t quickMarkColor, bool conflate)
    : m_pDB(db),
      m_bConflate(conflate),
      m_nIssueColor(issueColor),
      m_nAutoTagColor(autoTagColor),
      m_nQuickMarkColor(quickMarkColor) {}

CNavPaneXmlStream::~CNavPaneXmlStream() = default;

bool CNavPaneXmlStream::Write(IByteStreamPtr output, const SRASReportNavRequest& request, int32_t reportType) {
    SetStream(std::move(output));
    m_strReportGuid = request.strReportGuid;
    m_nIssueId = request.nIssueId;
    m_nReportType = reportType;
    m_nDocumentType = request.nDocumentType;
    m_bIssuesReport = m_nReportType == 3;
    m_nDocId = request.nDocId;
    m_nAnnotType = request.nAnnotType;
    m_nGroupIndex = request.nGroupIndex;
    const int32_t navType = request.nReportNavType;
    const bool noDocument = m_nDocId == -1;

    if (m_nReportType == 3 && m_nIssueId == -1 && noDocument) {
        GetIssuesXML();
    } else if (m_nReportType == 11 && noDocument) {
        if (navType != 0)
            GetContentItemsXML(navType);
        else if (m_nIssueId == -1)
            GetCharactersXML();
        else
            GetCharacterDocTypeCountsXML(m_nIssueId);
    } else if (noDocument) {
        if (navType != 0)
            GetContentItemsXML(navType);
        else
            GetReportTypesXML();
    } else if (m_nReportType == 10) {
        GetTxSummaryHitsXML(m_nDocId);
    } else if (navType == 1 || (navType == 8 && m_nAnnotType == 0)) {
        GetTranscriptHitsXML(m_nDocumentType, m_nDocId, m_nGroupIndex);
    } else {
        GetDocumentHitsXML(m_nGroupIndex, m_nDocumentType, m_nDocId);
    }
    return true;
}

void CNavPaneXmlStream::GetReportTypesXML() {
    CReportResultSetByType set(m_pDB, m_strReportGuid);
    if (!set.Open())
        return;
    // Navigation types in the order they first occur, with their counts.
    std::vector<std::pair<int32_t, int32_t>> entries;
    for (bool row = !set.IsEOF(); row && !set.IsEOF(); row = set.MoveNext()) {
        if (m_bIssuesReport && set.m_nGroupIndex != m_nIssueId)
            continue;
        const int32_t navType = EDocTypeToNavReportType(set.m_nItemType);
        const int32_t count = m_bConflate ? set.m_nConflatedCount : set.m_nRowCount;
        auto it = entries.begin();
        while (it != entries.end() && it->first != navType)
            ++it;
        if (it == entries.end())
            entries.emplace_back(navType, count);
        else
            it->second += count;
    }
    if (entries.empty()) {
        CStreamHelper::Write("<GetReportNavOK/>");
        return;
    }
    CStreamHelper::Write("<GetReportNavOK>");
    for (const auto& [navType, count] : entries)
        WriteFormat("<RptType Count=\"%d\" ID=\"%d\"></RptType>\n", count, navType);
    CStreamHelper::Write("</GetReportNavOK>");
}

void CNavPaneXmlStream::GetContentItemsXML(int32_t navType) {
    std::vector<int32_t> docTypes;
    if (!ReportNavTypeToEDocTypes(m_nReportType, navType, docTypes))
        docTypes.clear();
    const int table = ContentTableOfNavType(navType);
    CReportResultSetDetailsByType set(m_pDB, m_strReportGuid, docTypes, table, m_bConflate,
                                      bndSchema::kQVReportResultItems, m_nGroupIndex);
    if (!set.Open())
        return;
    if (set.IsEOF()) {
        CStreamHelper::Write("<ReportNav />");
        return;
    }
    CStreamHelper::Write("<ReportNav>");
    std::set<std::pair<int32_t, int32_t>> written;
    for (bool row = true; row && !set.IsEOF(); row = set.MoveNext()) {
        int32_t id = set.m_nItemID;
        int32_t annotType = 35;
        int32_t reportId = ConflatedReportId() ? set.m_nConflateNdx : set.m_nFirstIndex;
        std::string text = set.GetName();
        if (navType == 1) {
            text = WithDatePrefix(set.m_date, text);
        } else if (navType == 7) {
            CCharacterBasicInfo character;
            character.Type = set.m_nCharacterType;
            character.FirstName = set.m_strFirstName;
            character.LastName = set.m_strLastName;
            character.Organization = set.m_strOrganization;
            text = character.GetSortName();
            if (m_bConflate)
                reportId = set.m_nConflateNdx;
        } else if (navType == 8) {
            id = set.m_nContentId;
            annotType = set.m_nContentDataType;
            if (annotType == 0)
                text = WithDatePrefix(set.m_date, text);
        }
        if (!written.insert({id, annotType}).second)
            continue;
        WriteFormat("<ContentItem ID=\"%d\" Type=\"%d\" GUID=\"%s\" IsImage=\"%d\" AnnotType=\"%d\" ReportID=\"%d\" "
                    "AnnotID=\"%d\" CharacterType=\"%d\">\n<Text>%s</Text>\n</ContentItem>\n",
                    id, set.m_nItemType, XMLEscape(set.GetGuid()).c_str(), set.m_bIsImage ? 1 : 0, annotType,
                    reportId, 0, 0, XMLEscape(text).c_str());
    }
    CStreamHelper::Write("</ReportNav>");
}

void CNavPaneXmlStream::GetIssuesXML() {
    CReportResultSetByGroupIndex set(m_pDB, m_strReportGuid, bndSchema::kQVReportResultItems, m_bShowIssueNumbering);
    if (!set.Open())
        return;
    struct SIssueEntry {
        int32_t id, count;
        std::string name, number;
    };
    std::vector<SIssueEntry> named, unnamed;
    for (bool row = !set.IsEOF(); row && !set.IsEOF(); row = set.MoveNext()) {
        SIssueEntry entry{set.m_nGroupIndex, set.m_nRowCount, set.GetIssueName(), set.m_strIssueNumbering};
        if (entry.name.empty()) {
            entry.name = kNoIssueLabel;
            unnamed.push_back(std::move(entry));
        } else {
            named.push_back(std::move(entry));
        }
    }
    CStreamHelper::Write("<ReportItems>");
    for (const auto* list : {&named, &unnamed}) {
        for (const SIssueEntry& e : *list) {
            CStreamHelper::Write("<Issue IssueID=\"");
            CStreamHelper::Write(std::to_string(e.id));
            CStreamHelper::Write("\" Count=\"");
            CStreamHelper::Write(std::to_string(e.count));
            CStreamHelper::Write("\" Name=\"");
            CStreamHelper::Write(XMLEscape(e.name));
            CStreamHelper::Write("\" Number=\"");
            // The numbering is an outline number ("1.2.3"): escaped all the
            // same, so that a stray markup character cannot break the reply.
            CStreamHelper::Write(XMLEscape(e.number));
            CStreamHelper::Write("\"></Issue>\n");
        }
    }
    CStreamHelper::Write("</ReportItems>");
}

void CNavPaneXmlStream::GetCharactersXML() {
    CReportResultSetGroupCount set(m_pDB, m_strReportGuid);
    if (!set.Open())
        return;
    if (set.IsEOF()) {
        CStreamHelper::Write("<GetReportNavOK/>");
        return;
    }
    CStreamHelper::Write("<ReportItems>");
    for (bool row = true; row && !set.IsEOF(); row = set.MoveNext())
        WriteFormat("<Character CharacterID=\"%d\" Count=\"%d\"></Character>\n", set.m_nGroupIndex, set.m_nItemCount);
    CStreamHelper::Write("</ReportItems>");
}

void CNavPaneXmlStream::GetCharacterDocTypeCountsXML(int32_t characterId) {
    CReportResultSetTypeCountByGroupId set(m_pDB, m_strReportGuid, characterId);
    if (!set.Open())
        return;
    if (set.IsEOF()) {
        CStreamHelper::Write("<GetReportNavOK/>");
        return;
    }
    CStreamHelper::Write("<ReportItems>");
    for (bool row = true; row && !set.IsEOF(); row = set.MoveNext())
        WriteFormat("<CharacterDocTypeCount CharacterID=\"%d\" DocType=\"%d\" Count=\"%d\"></CharacterDocTypeCount>\n",
                    characterId, set.m_nItemType, set.m_nItemCount);
    CStreamHelper::Write("</ReportItems>");
}

std::string CNavPaneXmlStream::CommentExcerpt(const std::string& comment, uint32_t location) {
    const uint32_t lineFeeds = (location >> 8) & 0xFFu;
    const uint32_t column = location & 0xFFu;
    const size_t length = comment.size();
    size_t start = 0;
    for (uint32_t i = 0; i < lineFeeds && start < length; ++i) {
        const size_t feed = comment.find('\n', start);
        start = feed == std::string::npos ? length : feed + 1;
    }
    start += column;
    if (start > length)
        start = length == 0 ? 0 : length - 1;
    std::string excerpt;
    if (start < length) {
        size_t end = start;
        while (end < length && !IsExcerptDelimiter(comment[end]))
            ++end;
        excerpt = end + 1 < length ? comment.substr(start, end - start) : comment.substr(start);
    }
    if (excerpt.empty()) {
        size_t end = 0;
        while (end < length && !IsExcerptDelimiter(comment[end]))
            ++end;
        excerpt = end < length ? comment.substr(0, end + 1) : comment;
    }
    return excerpt;
}

void CNavPaneXmlStream::GetAnnotationHitsXML(int32_t contentId, int32_t annotationType, int32_t groupIndex) {
    std::vector<int32_t> ids;
    {
        CReportResultSetDetailsByType details(m_pDB, m_strReportGuid, {8}, bndSchema::kAnnotation, m_bConflate,
                                              bndSchema::kQVReportResultItems, groupIndex);
        if (!details.Open())
            return;
        for (bool row = !details.IsEOF(); row && !details.IsEOF(); row = details.MoveNext())
            if (details.m_nContentId == contentId && details.m_nContentDataType == annotationType)
                ids.push_back(details.m_nItemID);
    }
    if (ids.empty())
        return;
    CReportResultSetAnnotationByDocument set(m_pDB, m_strReportGuid, 0, 0, ids);
    if (!set.Open())
        return;
    CStreamHelper::Write("<ReportItems>");
    for (bool row = !set.IsEOF(); row && !set.IsEOF(); row = set.MoveNext()) {
        const std::string excerpt = CommentExcerpt(set.GetComments(), static_cast<uint32_t>(set.m_nLocation1));
        WriteFormat("<ReportItem ReportID=\"%d\" AnnotID=\"%d\" Page=\"0\" Line=\"0\" StartPos=\"%d\" EndPos=\"%d\" "
                    "Color=\"%d\" IsQuickMark=\"0\"><Text><![CDATA[",
                    set.m_nConflateNdx, set.m_nAnnotationId, 0, static_cast<int32_t>(excerpt.size()),
                    static_cast<int32_t>(m_nIssueColor));
        WriteCData(XMLEscape(excerpt));
        CStreamHelper::Write("]]></Text></ReportItem>\n");
    }
    CStreamHelper::Write("</ReportItems>");
}

void CNavPaneXmlStream::WriteCData(const std::string& text) {
    // A "]]>" inside the text would end the section early: it is split
    // across two sections so that the reader gets the text back whole.
    size_t from = 0;
    for (size_t at = text.find("]]>"); at != std::string::npos; at = text.find("]]>", from)) {
        CStreamHelper::Write(text.substr(from, at + 2 - from));
        CStreamHelper::Write("]]><![CDATA[");
        from = at + 2;
    }
    CStreamHelper::Write(text.substr(from));
}

void CNavPaneXmlStream::GetTranscriptHitsXML(int32_t documentType, int32_t transcriptId, int32_t groupIndex) {
    if (documentType == 8) {
        GetAnnotationHitsXML(transcriptId, m_nAnnotType, groupIndex);
        return;
    }
    SDLOG_ERROR("The hits of a transcript are not available in this version.");
}

void CNavPaneXmlStream::GetDocumentHitsXML(int32_t groupIndex, int32_t documentType, int32_t documentId) {
    if (documentType == 8) {
        GetAnnotationHitsXML(documentId, m_nAnnotType, groupIndex);
        return;
    }
    SDLOG_ERROR("The hits of a document are not available in this version.");
}

void CNavPaneXmlStream::GetTxSummaryHitsXML(int32_t /*transcriptId*/) {
    SDLOG_ERROR("The summary hits of a transcript are not available in this version.");
}
