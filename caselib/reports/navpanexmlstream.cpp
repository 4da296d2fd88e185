/*
 * Answers one request of the report navigation pane with XML for a single level of its tree: the
 * types, issues or characters of a report, the content items below them, or the hits within one
 * item. Write stores the request in members and picks the method for that level; those methods
 * read the members, so they rely on Write having run first. They walk a result set row by row and
 * send elements to the stream given to Write. Transcript text comes through a session manager,
 * document text through a word index cached for the length of one listing.
 */
#include "caselib/reports/navpanexmlstream.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "binderdb/binderschema.h"
#include "binderdb/casequeryset.h"
#include "binderdb/charactersets.h"
#include "caselib/reports/characterdatahandler.h"
#include "binderdb/contentfiles.h"
#include "binderdb/openqueryset.h"
#include "bundle/pexfile.h"
#include "docviewer/viewertechpageinfo.h"
#include "docviewer/viewertechwordinfo.h"
#include "binderdb/localbinderdb.h"
#include "binderdb/transcriptsets.h"
#include "caselib/reports/reportresultsets.h"
#include "transcript/sessionmgr.h"
#include "transcript/txfile.h"
#include "transcript/txreader.h"
#include "util/xmldoc.h"

#include <algorithm>

#include <cstdio>
#include <set>
#include <utility>
#include <vector>

namespace {

// "%b %d, %Y" and three blanks before the name, for a valid positive date.
std::string WithDatePrefix(const COleDateTime& date, const std::string& name) {
    // Fixed English names keep the prefix the same in every process locale, which a %b conversion
    // would not.
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // The check for a positive date matters because an OLE date of 0.0 counts as valid but means
    // 30 December 1899; an item with an unset zero date would otherwise show that day.
    if (date.GetStatus() != COleDateTime::valid || date.GetDate() <= 0.0)
        return name;
    // The month is checked before it indexes the table, since kMonths has entries for 1 to 12
    // only. 5 March 2019 with the name "Smith" gives "Mar 05, 2019", three blanks and "Smith".
    const int month = date.GetMonth();
    if (month < 1 || month > 12)
        return name;
    char text[64];
    std::snprintf(text, sizeof text, "%s %02d, %d   ", kMonths[month - 1], date.GetDay(), date.GetYear());
    return text + name;
}

// The content table of a navigation type; -1 for none.
int ContentTableOfNavType(int32_t navType) {
    // Types 5 and 6 share the key fact table, so the table alone does not tell them apart;
    // GetContentItemsXML also passes the list of document types to its query.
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

// Tabs are not in this set, nor are semicolons or other punctuation: a word followed by one of
// those runs on to the next blank, line break, comma or full stop. CommentExcerpt and
// CutDocumentText both depend on this set.
bool IsExcerptDelimiter(char c) { return c == ' ' || c == '\n' || c == '\r' || c == ',' || c == '.'; }

}  // namespace

// Holds what was opened for one document. The words are opened with a pointer to the pages, and
// members are destroyed in reverse order, so the words go before the pages and the reader goes
// last; keep that order when adding a member. A set documentId with null words records that
// opening failed.
struct CNavPaneXmlStream::SDocumentCache {
    int32_t documentId = -1;
    std::unique_ptr<CReaderPEX> reader;
    std::unique_ptr<CViewerTechPageInfo> pages;
    std::unique_ptr<CViewerTechWordInfo> words;
};

// The colours and the conflate flag stay fixed for the object's life, while the request's fields
// are replaced by each Write. The session manager is not a parameter here; while it is null,
// OpenTranscriptLines gives nothing back.
CNavPaneXmlStream::CNavPaneXmlStream(CBinderDB* db, uint32_t issueColor, int32_t autoTagColor,
                                     uint32_t quickMarkColor, bool conflate)
    : m_pDB(db),
      m_bConflate(conflate),
      m_nIssueColor(issueColor),
      m_nAutoTagColor(autoTagColor),
      m_nQuickMarkColor(quickMarkColor) {}

// Defined here, where SDocumentCache is a complete type, because the unique_ptr that holds the
// cache needs that to delete it.
CNavPaneXmlStream::~CNavPaneXmlStream() = default;

// Takes over the output stream, copies the request and writes one reply. The result is true on
// every path: a method whose query does not open returns without writing, so that case shows as an
// empty stream and not as false.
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
    // A document id of -1 asks for a list above the document level; another id asks for the hits
    // within that document.
    const bool noDocument = m_nDocId == -1;

    // The order of these tests matters. The special lists of types 3 and 11 must come before the
    // general noDocument branch, which would catch them too. For type 11 the issue id carries a
    // character id: with -1 the characters are listed, with 42 the document type counts of
    // character 42.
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
        // Annotations (navigation type 8) are split by the data type of their content: 0 goes the
        // transcript way, other values the document way. Both methods turn to GetAnnotationHitsXML
        // when the document type is 8.
        GetTranscriptHitsXML(m_nDocumentType, m_nDocId, m_nGroupIndex);
    } else {
        GetDocumentHitsXML(m_nGroupIndex, m_nDocumentType, m_nDocId);
    }
    return true;
}

// Several document types can map to one navigation type, so their counts are added up. Rows with
// counts 3 and 4 that both map to type 2 give one RptType element with ID 2 and Count 7.
void CNavPaneXmlStream::GetReportTypesXML() {
    CReportResultSetByType set(m_pDB, m_strReportGuid);
    if (!set.Open())
        return;
    // Navigation types in the order they first occur, with their counts.
    std::vector<std::pair<int32_t, int32_t>> entries;
    // MoveNext is tested together with IsEOF, so a failed move ends the loop instead of handling
    // the same row again. The other listings use the same pattern.
    for (bool row = !set.IsEOF(); row && !set.IsEOF(); row = set.MoveNext()) {
        // In an issues report the group index is the issue id, so rows of other issues are left
        // out of the counts.
        if (m_bIssuesReport && set.m_nGroupIndex != m_nIssueId)
            continue;
        const int32_t navType = EDocTypeToNavReportType(set.m_nItemType);
        const int32_t count = m_bConflate ? set.m_nConflatedCount : set.m_nRowCount;
        // A linear search through a vector keeps the order of first occurrence, which a map sorted
        // by type would lose.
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

// Lists the items of one navigation type, each of them once even when several rows lead to it. A
// query without rows gives an empty ReportNav element, while one that does not open gives no
// output.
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
    // Keys are item id and annotation data type. Outside navigation type 8 the second part is the
    // constant 35, so the id alone decides; for annotations the same content id may occur once for
    // each data type. The first row wins, and its text and report id are the ones written.
    std::set<std::pair<int32_t, int32_t>> written;
    CCharacterDataHandler characters(m_pDB);
    for (bool row = true; row && !set.IsEOF(); row = set.MoveNext()) {
        int32_t id = set.m_nItemID;
        int32_t annotType = 35;
        // The report id is that of the first row of the item, taken from the conflated index or
        // the plain one. For characters the conflate flag alone can replace it further down,
        // whatever ConflatedReportId says.
        int32_t reportId = ConflatedReportId() ? set.m_nConflateNdx : set.m_nFirstIndex;
        std::string text = set.GetName();
        if (navType == 1) {
            text = WithDatePrefix(set.m_date, text);
        } else if (navType == 7) {
            if (characters.SetCharacter(static_cast<uint32_t>(id))) {
                text = characters.GetInfo().GetSortName();
            } else {
                // A failed load keeps the previous character: name the row's own.
                CCharacterBasicInfo character;
                character.Type = set.m_nCharacterType;
                character.FirstName = set.m_strFirstName;
                character.LastName = set.m_strLastName;
                character.Organization = set.m_strOrganization;
                text = character.GetSortName();
            }
            if (m_bConflate)
                reportId = set.m_nConflateNdx;
        } else if (navType == 8) {
            // An annotation is listed by the content it belongs to and not by its own id. Five
            // annotations of the same data type in content 12 therefore make one entry with ID 12,
            // and GetAnnotationHitsXML finds the single ones again when that entry is opened.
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

// Writes the issues with a name first and those without one last, under a common label, keeping
// the query's order within both lists. A report without rows gives an empty ReportItems pair, not
// the GetReportNavOK element that the character lists use.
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

// The character id comes from the request's issue field, and it is repeated in every element
// because the rows are only asked for their type and count.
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

// Picks the word of a comment that a packed location points to: bits 8 to 15 count the line feeds
// to skip, the low byte is the column after them. For "one\ntwo, three" and location 0x0100 one
// line feed is skipped, the start is 4, and the word ends at the comma at 7, which gives "two".
std::string CNavPaneXmlStream::CommentExcerpt(const std::string& comment, uint32_t location) {
    const uint32_t lineFeeds = (location >> 8) & 0xFFu;
    const uint32_t column = location & 0xFFu;
    const size_t length = comment.size();
    size_t start = 0;
    // With fewer line feeds than asked for, the start stops at the end of the text and the loop
    // ends, so find is not called with a position past the end.
    for (uint32_t i = 0; i < lineFeeds && start < length; ++i) {
        const size_t feed = comment.find('\n', start);
        start = feed == std::string::npos ? length : feed + 1;
    }
    start += column;
    // A column beyond the text falls back to the last character. A start equal to the length is
    // left alone: it finds no word below and leads to the first word of the comment.
    if (start > length)
        start = length == 0 ? 0 : length - 1;
    std::string excerpt;
    if (start < length) {
        size_t end = start;
        while (end < length && !IsExcerptDelimiter(comment[end]))
            ++end;
        // A delimiter that is the last character of the comment stays with the word: "two." at the
        // very end is kept whole, while "two" followed by a comma and more text loses the comma.
        excerpt = end + 1 < length ? comment.substr(start, end - start) : comment.substr(start);
    }
    // Reached when the location is on a delimiter or at the end of the text. In "Hello world"
    // column 5 is the blank, so the excerpt becomes the first word with its delimiter, "Hello ".
    // An empty comment stays empty.
    if (excerpt.empty()) {
        size_t end = 0;
        while (end < length && !IsExcerptDelimiter(comment[end]))
            ++end;
        excerpt = end < length ? comment.substr(0, end + 1) : comment;
    }
    return excerpt;
}

// Works in two passes: the first query finds the ids of the report's annotations that belong to
// this content and data type, the second reads the comments of those ids. The inner block closes
// the first result set before the second one opens. Without a match nothing is written, not even
// the enclosing element.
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

// The caller opens the section before this call and closes it afterwards. The text "a]]>b" is
// written as "a]]", then the end and restart of a section, then ">b". The search goes on from the
// ">", so the same place is not found twice.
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

namespace {

// Equal to 0xDDDDDD; with three equal bytes it reads the same in RGB and BGR order.
constexpr int32_t kGrey = 14540253;

// A transcript file held open through its session manager.
class CSessionLines : public ITxLineText {
public:
    // Takes over the duty to give the file back to the manager, which the destructor does. The
    // manager is held as a plain pointer and must outlive this object; a copy of the object would
    // close the same file twice, so it is passed around by shared_ptr.
    CSessionLines(CTXSessionMgr* sessions, CTXFile* file) : m_pSessions(sessions), m_pFile(file) {}
    ~CSessionLines() override {
        if (!m_pSessions->CloseSession(m_pFile))
            SDLOG_WARN("A transcript could not be given back to its session manager.");
    }
    std::string GetLineText(uint32_t page, uint32_t line) override {
        std::string text;
        m_pFile->GetLineText(text, page, line, 0, page, line, 255, false);
        return text;
    }

private:
    CTXSessionMgr* m_pSessions;
    CTXFile* m_pFile;
};

// Replaces one character by one, so the length stays the same and positions worked out on the
// original text still hold.
std::string TabsToSpaces(std::string text) {
    for (char& c : text)
        if (c == '\t')
            c = ' ';
    return text;
}

// The index of the last character of the text's first word; -1 for none.
int32_t FirstWordEnd(const std::string& text) {
    // Leading blanks are skipped but still counted in the index: for "  foo bar" the word starts
    // at 2 and the result is 4, the place of its last letter.
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    const size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t')
        ++i;
    return i == start ? -1 : static_cast<int32_t>(i) - 1;
}

}  // namespace

// Returns null without a session manager, for a case database that is not local, for an unknown
// transcript id or when the file does not open. The session stays open as long as a copy of the
// returned pointer lives.
std::shared_ptr<ITxLineText> CNavPaneXmlStream::OpenTranscriptLines(int32_t transcriptId, bool realtime) {
    CTranscriptInfo info;
    auto* local = dynamic_cast<CLocalBinderDB*>(m_pDB);
    if (!m_pSessions || !local || !GetTranscriptInfoById(m_pDB, static_cast<uint32_t>(transcriptId), info))
        return nullptr;
    CTXFile* file = nullptr;
    if (realtime) {
        file = local->GetTxFile(info.m_strGUID, 0, m_pSessions);
    } else {
        const std::string path = local->GetTranscriptPath(info.m_strGUID, false);
        // The lines below hold the session and give it back.
        file = OpenTranscriptForReading(m_pSessions, path).TakeFile();
    }
    if (!file)
        return nullptr;
    return std::make_shared<CSessionLines>(m_pSessions, file);
}

// Turns word positions into ranges that each cover one word on the line of the first point. The
// points must come in ascending order, because the first one past that line ends the loop.
std::vector<CTranscriptRange> CNavPaneXmlStream::AddWordRanges(ITxLineText& lines, const std::vector<uint32_t>& points) {
    std::vector<CTranscriptRange> ranges;
    if (points.empty())
        return ranges;
    const CTranscriptPoint first(points.front());
    const CTranscriptPoint lineEnd(first.GetPage(), first.GetLine(), 255);
    const std::string line = lines.GetLineText(first.GetPage(), first.GetLine());
    for (uint32_t packed : points) {
        const CTranscriptPoint point(packed);
        if (point > lineEnd)
            break;
        if (point.GetPage() != first.GetPage() || point.GetLine() != first.GetLine())
            continue;
        const std::string rest = point.GetColumn() < line.size() ? line.substr(point.GetColumn()) : std::string();
        const int32_t end = rest.empty() ? -1 : FirstWordEnd(rest);
        if (end < 0)
            continue;
        // The end column is one past the last letter. With a point at column 10 and the rest
        // "motion to" the word ends at index 5, so the range runs from 10 to 16. Points beyond the
        // line's text, or with only blanks after them, were dropped above.
        ranges.emplace_back(point, CTranscriptPoint(point.GetPage(), point.GetLine(),
                                                    point.GetColumn() + static_cast<uint32_t>(end) + 1));
    }
    return ranges;
}

// The text comes from the line on which the range starts, while the Page and Line attributes come
// from position, which may name a different place.
void CNavPaneXmlStream::WriteTranscriptHit(ITxLineText& lines, const CTranscriptRange& range, int32_t reportId,
                                           const CTranscriptPoint& position, bool quickMark, int32_t colour) {
    const CTranscriptPoint& start = range.GetStart();
    const CTranscriptPoint& end = range.GetEnd();
    const std::string line = lines.GetLineText(start.GetPage(), start.GetLine());
    const bool sameLine = end.GetPage() == start.GetPage() && end.GetLine() == start.GetLine();
    const size_t hitStart = std::min<size_t>(start.GetColumn(), line.size());
    // A hit that runs on to later lines is marked up to the end of its first line, as only that
    // line is written.
    size_t hitEnd = sameLine ? end.GetColumn() : line.size();
    if (m_nReportType == 10) {
        WriteFormat("<ReportItem ReportID=\"%d\" AnnotID=\"%d\" Page=\"%d\" Line=\"%d\" IsQuickMark=\"%d\" "
                    "StartPos=\"%d\" EndPos=\"%d\" Color=\"%d\"><Text><![CDATA[",
                    reportId, 0, static_cast<int32_t>(position.GetPage()), static_cast<int32_t>(position.GetLine()),
                    quickMark ? 1 : 0, static_cast<int32_t>(hitStart), static_cast<int32_t>(hitEnd), colour);
        WriteCData(XMLEscape("summary item"));
        CStreamHelper::Write("]]></Text></ReportItem>\n");
        return;
    }
    // The end is kept between the hit's start and the line's length. If it fell below the start,
    // the unsigned length of the substr that follows would wrap to a huge number and mark the rest
    // of the line.
    hitEnd = std::max(hitStart, std::min(hitEnd, line.size()));
    const std::string before = hitStart > 0 ? TabsToSpaces(line.substr(0, hitStart)) : std::string();
    const std::string hit = TabsToSpaces(line.substr(hitStart, hitEnd - hitStart));
    const std::string after = hitEnd < line.size() ? TabsToSpaces(line.substr(hitEnd)) : std::string();
    const std::string escBefore = XMLEscape(before);
    const std::string escHit = XMLEscape(hit);
    // Positions count characters of the escaped text, as that is what is written. In "A&B said"
    // the hit "said" runs from 4 to 8; the ampersand grows to five characters, so the text before
    // it has 8 and the result is 8 to 12. The unescaped lengths cancel out.
    const int32_t startPos = static_cast<int32_t>(escBefore.size() + hitStart - before.size());
    const int32_t endPos =
        static_cast<int32_t>(escHit.size() + escBefore.size() + hitEnd - hit.size() - before.size());
    WriteFormat("<ReportItem ReportID=\"%d\" AnnotID=\"%d\" Page=\"%d\" Line=\"%d\" IsQuickMark=\"%d\" "
                "StartPos=\"%d\" EndPos=\"%d\" Color=\"%d\"><Text><![CDATA[",
                reportId, 0, static_cast<int32_t>(position.GetPage()), static_cast<int32_t>(position.GetLine()),
                quickMark ? 1 : 0, startPos, endPos, colour);
    WriteCData(escBefore + escHit + XMLEscape(after));
    CStreamHelper::Write(" ]]></Text></ReportItem>\n");
}

// Opens the transcript before the query, so a transcript that cannot be opened leaves the output
// empty. Rows that the issue filter drops are skipped only after the opening tag, so an empty
// ReportItems pair is possible.
void CNavPaneXmlStream::GetTranscriptHitsXML(int32_t documentType, int32_t transcriptId, int32_t groupIndex) {
    if (documentType == 8) {
        GetAnnotationHitsXML(transcriptId, m_nAnnotType, groupIndex);
        return;
    }
    std::shared_ptr<ITxLineText> lines = OpenTranscriptLines(transcriptId, true);
    if (!lines) {
        SDLOG_ERROR("No Transcript found in CRptTranscriptFolder::Expand");
        return;
    }
    const bool annotationReport = m_nReportType == 1 || m_nReportType == 2 || m_nReportType == 3 || m_nReportType == 10;
    CReportResultSetItemsByType set(m_pDB, m_strReportGuid, documentType, transcriptId, m_bConflate, annotationReport,
                                    bndSchema::kQVReportResultItems, groupIndex);
    if (!set.Open() || set.IsEOF())
        return;
    const bool wordHits = m_nReportType == 4 || m_nReportType == 7 || m_nReportType == 8;
    CStreamHelper::Write("<ReportItems>");
    for (bool row = true; row && !set.IsEOF(); row = set.MoveNext()) {
        const SReportResultRow& r = set.Row();
        if (m_bIssuesReport && r.nGroupIndex != m_nIssueId)
            continue;
        // The place shown to the user depends on the report: the annotation's display location
        // when there is one, the page field for type 11, otherwise the second location. Whichever
        // it is, the value is later unpacked as a transcript point with page and line.
        const uint32_t position = annotationReport && set.HasAnnotationData()
                                      ? static_cast<uint32_t>(set.m_nDisplayLocation)
                                      : static_cast<uint32_t>(m_nReportType == 11 ? r.nPage : r.nLocation2);
        const int32_t reportId = ConflatedReportId() ? r.nConflateNdx : r.nReportItemIndex;
        const bool quickMark = set.HasAnnotationData() && set.m_bIsQuickMark;
        int32_t colour = static_cast<int32_t>(quickMark ? m_nQuickMarkColor : m_nIssueColor);
        std::vector<CTranscriptRange> ranges;
        // Word hits store only where a word starts, so AddWordRanges has to find its end in the
        // line. When conflated, the start points of the whole group are collected first; if that
        // query does not open, there are no points and the row writes nothing.
        if (wordHits) {
            std::vector<uint32_t> points;
            if (m_bConflate) {
                CReportResultSetConflated group(m_pDB, m_strReportGuid, r.nConflateNdx, true);
                if (group.Open())
                    for (bool more = !group.IsEOF(); more && !group.IsEOF(); more = group.MoveNext())
                        points.push_back(static_cast<uint32_t>(group.Row().nLocation1));
            } else {
                points.push_back(static_cast<uint32_t>(r.nLocation1));
            }
            ranges = AddWordRanges(*lines, points);
            colour = m_nReportType == 8 ? m_nAutoTagColor : kGrey;
        } else {
            // Other reports carry both ends of the hit. Here an issue colour found in the row
            // replaces the default, and it also takes precedence over the quick mark colour set
            // above.
            ranges.emplace_back(CTranscriptPoint(static_cast<uint32_t>(r.nLocation1)),
                                CTranscriptPoint(static_cast<uint32_t>(r.nLocation2)));
            if (m_nReportType == 11)
                colour = kGrey;
            else if (set.HasAnnotationData() && !set.m_bIssueColorNull)
                colour = set.m_nIssueColor;
        }
        // A conflated row can give several items, which differ in their marked range but share
        // report id, position and colour.
        for (const CTranscriptRange& range : ranges)
            WriteTranscriptHit(*lines, range, reportId, CTranscriptPoint(position), quickMark, colour);
    }
    CStreamHelper::Write("</ReportItems>");
}

namespace {

// The table of a document type's content (documents, research, pleadings);
// null for a type that is none of them.
const char* ItemTableOfDocType(int32_t documentType, const char** idColumn, int32_t* dataType) {
    // The two output values are set only when a table is returned, so callers must test the result
    // for null before using them. Table and column names come from this fixed list; the document
    // id is bound as a parameter in the queries built from it.
    switch (documentType) {
    case 2: case 13: case 14: case 27:
        *idColumn = "\"DocumentId\"";
        *dataType = 12;
        return "\"Document\"";
    case 3: case 7: case 16:
        *idColumn = "\"ResearchId\"";
        *dataType = 20;
        return "\"Research\"";
    case 4: case 6: case 15: case 28:
        *idColumn = "\"PleadingId\"";
        *dataType = 19;
        return "\"Pleading\"";
    default:
        return nullptr;
    }
}

}  // namespace

// False also stands for a type without a table, a failed query, a missing row or a field that
// could not be read; such a document is then handled as text.
bool CNavPaneXmlStream::IsImageDocument(int32_t documentType, int32_t documentId) {
    const char* idColumn = nullptr;
    int32_t dataType = 0;
    const char* table = ItemTableOfDocType(documentType, &idColumn, &dataType);
    if (!table || !m_pDB)
        return false;
    CSimpleQuerySet set(m_pDB);
    bool image = false;
    return set.Open(std::string("SELECT \"IsImage\" FROM ") + table + " WHERE " + idColumn + " = " +
                        m_pDB->GetDialect().Placeholder(1),
                    {ado::Variant(documentId)}) &&
           !set.IsEOF() && set.GetFieldBool("IsImage", image) == 1 && image;
}

// Opens a document's file, its page data and its word positions, which the rows of a listing then
// share.
bool CNavPaneXmlStream::OpenDocumentWordInfo(int32_t documentType, int32_t documentId) {
    // The key is the document id alone, although different document types use different tables and
    // can have equal ids. That holds because GetDocumentHitsXML deals with one type and drops the
    // cache at its end.
    if (m_pCache && m_pCache->documentId == documentId)
        return m_pCache->words != nullptr;
    m_pCache = std::make_unique<SDocumentCache>();
    // Set before anything is opened, so that a failure is remembered as well: the next row finds
    // the id with null words and does not try the file again.
    m_pCache->documentId = documentId;
    const char* idColumn = nullptr;
    int32_t dataType = 0;
    const char* table = ItemTableOfDocType(documentType, &idColumn, &dataType);
    auto* files = dynamic_cast<CBinderContentFiles*>(m_pDB);
    if (!table || !files)
        return false;
    CSimpleQuerySet set(m_pDB);
    std::string guid;
    if (!set.Open(std::string("SELECT \"GUID\" FROM ") + table + " WHERE " + idColumn + " = " +
                      m_pDB->GetDialect().Placeholder(1),
                  {ado::Variant(documentId)}) ||
        set.IsEOF() || set.GetFieldString("GUID", guid) != 1)
        return false;
    const std::string path = files->GetContentPath(dataType, guid);
    auto reader = std::make_unique<CReaderPEX>();
    std::string pageML;
    std::string ocr;
    if (path.empty() || !reader->Open(path) || !reader->ExtractPageML(pageML) || !reader->ExtractOcr(ocr))
        return false;
    auto pages = std::make_unique<CViewerTechPageInfo>();
    if (!pages->Open(pageML, false) || pages->GetPageCount() == 0)
        return false;
    auto words = std::make_unique<CViewerTechWordInfo>();
    if (!words->OpenOffsetXML(ocr, pages.get(), false))
        return false;
    // The parts move into the cache only when all of them have opened. Moving a unique_ptr leaves
    // the object where it is, so the pages pointer given to the words stays valid.
    m_pCache->reader = std::move(reader);
    m_pCache->pages = std::move(pages);
    m_pCache->words = std::move(words);
    return true;
}

std::string CNavPaneXmlStream::CutDocumentText(const std::string& text) {
    // Shortens to at most 50 characters, at a delimiter where there is one, and drops that
    // delimiter. If the last delimiter up to index 49 is at 44, 44 characters remain. One found
    // only at index 1 would leave a single character, so 50 are taken instead.
    if (text.size() < 51)
        return text;
    for (size_t i = 49; i >= 1; --i) {
        if (IsExcerptDelimiter(text[i]))
            return i >= 2 ? text.substr(0, i) : text.substr(0, 50);
    }
    return text.substr(0, 50);
}

// Writes one item per row, and for a conflated group further items that mark the other words in
// the same excerpt. Without word information a row still gives an item, with empty text, positions
// 0 and the page stored in the row.
void CNavPaneXmlStream::GetDocumentHitsXML(int32_t groupIndex, int32_t documentType, int32_t documentId) {
    if (documentType == 8) {
        GetAnnotationHitsXML(documentId, m_nAnnotType, groupIndex);
        return;
    }
    const bool annotationReport = m_nReportType == 1 || m_nReportType == 3;
    CReportResultSetItemsByType set(m_pDB, m_strReportGuid, documentType, documentId, m_bConflate, annotationReport,
                                    bndSchema::kQVReportResultItems, groupIndex);
    if (!set.Open() || set.IsEOF())
        return;
    const bool wordHits = m_nReportType == 4 || m_nReportType == 7 || m_nReportType == 8;
    const bool greyHits = m_nReportType == 4 || m_nReportType == 7 || m_nReportType == 11;
    const bool image = IsImageDocument(documentType, documentId);
    CStreamHelper::Write("<ReportItems>");
    for (bool row = true; row && !set.IsEOF(); row = set.MoveNext()) {
        const SReportResultRow& r = set.Row();
        if (m_bIssuesReport && r.nGroupIndex != m_nIssueId)
            continue;
        const int32_t reportId = ConflatedReportId() ? r.nConflateNdx : r.nReportItemIndex;
        int32_t colour = static_cast<int32_t>(m_nIssueColor);
        // The row's own colour counts only when it belongs to a primary issue; the grey and auto
        // tag reports then replace whatever was chosen here.
        if (set.HasAnnotationData() && !set.m_bIssueColorNull && set.m_nPrimaryIssue != 0)
            colour = set.m_nIssueColor;
        if (greyHits)
            colour = kGrey;
        else if (m_nReportType == 8)
            colour = m_nAutoTagColor;
        // Images have no words to quote, so each row gets a fixed text whose end position 7 is the
        // length of "[Image]". The document's file is not opened for them.
        if (image) {
            WriteFormat("<ReportItem ReportID=\"%d\" AnnotID=\"%d\" Page=\"%d\" Color=\"%d\" StartPos=\"%d\" "
                        "EndPos=\"%d\"><Text>%s</Text></ReportItem>\n",
                        reportId, 0, r.nPage, colour, 0, 7, "[Image]");
            continue;
        }
        std::vector<uint32_t> locations;
        if (greyHits && m_bConflate) {
            CReportResultSetConflated group(m_pDB, m_strReportGuid, r.nConflateNdx, true);
            if (group.Open())
                for (bool more = !group.IsEOF(); more && !group.IsEOF(); more = group.MoveNext())
                    locations.push_back(static_cast<uint32_t>(group.Row().nLocation1));
        }
        const uint32_t first = static_cast<uint32_t>(r.nLocation1);
        std::string text;
        int32_t startPos = 0;
        int32_t endPos = 0;
        const bool open = OpenDocumentWordInfo(documentType, documentId);
        CViewerTechWordInfo* words = open ? m_pCache->words.get() : nullptr;
        if (words) {
            // The word information raises for a place it has no word at.
            try {
                // Word hits are shown with context on both sides, and the start position is the
                // length of the part before the word. For type 11 the length of the mark comes
                // from the row's two locations, not from the word found. Other reports quote the
                // marked text itself, cut short, and mark all of it.
                if (wordHits || m_nReportType == 11) {
                    std::string before, word, after;
                    words->GetWordWithContext(first, 12, before, word, after);
                    text = before + word + after;
                    startPos = static_cast<int32_t>(before.size());
                    endPos = m_nReportType == 11 ? startPos + (r.nLocation2 - r.nLocation1)
                                                 : startPos + static_cast<int32_t>(word.size());
                } else {
                    words->GetText(first, static_cast<uint32_t>(r.nLocation2), text, 0, false, false);
                    text = CutDocumentText(text);
                    endPos = static_cast<int32_t>(text.size());
                }
            } catch (CSDException* caught) {
                TakeException(caught);
                text = "error!";
                startPos = 0;
                endPos = wordHits || m_nReportType == 11 ? 0 : static_cast<int32_t>(text.size());
                // The other locations are offsets relative to the excerpt that has just been
                // replaced, so they are dropped and only the one error item is written.
                locations.clear();
            }
        }
        const int32_t page = words ? m_pCache->pages->GetPage(first) : r.nPage;
        text = TabsToSpaces(text);
        // Each call repeats the same text and page and changes only the marked range.
        auto writeItem = [&](int32_t from, int32_t to) {
            WriteFormat("<ReportItem ReportID=\"%d\" AnnotID=\"%d\" Page=\"%s\" Color=\"%d\" StartPos=\"%d\" "
                        "EndPos=\"%d\"><Text><![CDATA[",
                        reportId, 0, std::to_string(page).c_str(), colour, from, to);
            WriteCData(XMLEscape(text));
            CStreamHelper::Write("]]></Text></ReportItem>\n");
        };
        writeItem(startPos, endPos);
        // Starts at 1 because the group's first location is taken to be the row's own, which has
        // just been written.
        for (size_t i = 1; words && i < locations.size(); ++i) {
            // Locations are character offsets in the document, so their difference carries over to
            // the excerpt: with the first word at 1000 shown at position 20, a word at 1015 is
            // marked from 35. The first one beyond the excerpt ends the loop, which relies on
            // ascending order.
            const int32_t from = startPos + static_cast<int32_t>(locations[i]) - static_cast<int32_t>(first);
            if (from >= static_cast<int32_t>(text.size()))
                break;
            std::string word;
            try {
                words->GetWord(locations[i], word);
            } catch (CSDException* caught) {
                TakeException(caught);
                break;
            }
            writeItem(from, from + static_cast<int32_t>(word.size()));
        }
    }
    CStreamHelper::Write("</ReportItems>");
    // Ends the cache with the listing, so that a later call for another document type with the
    // same id opens its own file.
    m_pCache.reset();
}

void CNavPaneXmlStream::GetTxSummaryHitsXML(int32_t transcriptId) {
    // Opening serves only as a test that the transcript can be read. The returned pointer is a
    // temporary, so the session is given back before the query below starts; the text written
    // comes from the summaries.
    if (!OpenTranscriptLines(transcriptId, false)) {
        SDLOG_ERROR("No Transcript found in CRptTranscriptFolder::Expand");
        return;
    }
    CReportResultsTxSummaries set(m_pDB, m_strReportGuid, transcriptId);
    if (!set.Open() || set.IsEOF())
        return;
    CStreamHelper::Write("<ReportItems>");
    const bool wordHits = m_nReportType == 4 || m_nReportType == 7 || m_nReportType == 8;
    for (bool row = true; !wordHits && row && !set.IsEOF(); row = set.MoveNext()) {
        const SReportResultRow& r = set.Row();
        // The third and fourth locations are the packed first and last points of the summarised
        // passage. In this listing StartPos and EndPos carry the page and line of the last point,
        // not character positions as in the other hit lists.
        const CTranscriptPoint from(static_cast<uint32_t>(r.nLocation3));
        const CTranscriptPoint to(static_cast<uint32_t>(r.nLocation4));
        WriteFormat("<ReportItem ReportID=\"%d\" AnnotID=\"%d\" Page=\"%d\" Line=\"%d\" IsQuickMark=\"%d\" "
                    "StartPos=\"%d\" EndPos=\"%d\" Color=\"%d\"><Text><![CDATA[",
                    ConflatedReportId() ? r.nConflateNdx : r.nReportItemIndex, 0,
                    static_cast<int32_t>(from.GetPage()), static_cast<int32_t>(from.GetLine()), 0,
                    static_cast<int32_t>(to.GetPage()), static_cast<int32_t>(to.GetLine()),
                    static_cast<int32_t>(m_nIssueColor));
        WriteCData(XMLEscape(set.GetSubject()));
        CStreamHelper::Write("]]></Text></ReportItem>\n");
    }
    CStreamHelper::Write("</ReportItems>");
}
