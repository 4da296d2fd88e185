/*
 * Writes a range of report rows as the report result XML. WriteXML frames the document, and
 * WriteResultItems walks the row set and hands each row, by its type, to an item writer. The item
 * writers share loaded state held in members: OpenTranscript and LoadAnnotation fill it, and the
 * element and text writers read it, so loading comes first. The transcript item writers load
 * before their start tag goes out, so a row that cannot be loaded leaves no broken element. Item
 * writers also use the totals object that WriteResultItems sets up, so they run inside its loop.
 */
#include "caselib/reports/reportwriter.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "binderdb/annotationsets.h"
#include "binderdb/binderdb.h"
#include "binderdb/charactersets.h"
#include "binderdb/contentfiles.h"
#include "binderdb/issuesets.h"
#include "binderdb/localbinderdb.h"
#include "caselib/reports/reportresultsets.h"
#include "caselib/reports/reportwriter_p.h"
#include "search/buildprogress.h"
#include "transcript/sessionmgr.h"
#include "transcript/txfile.h"
#include "transcript/txpage.h"

#include <algorithm>

using rptxml::CXmlOut;
using rptxml::Escape;

namespace rptrow {

// Numbers the row's places as the result table does. Places 1 and 2 are read as the start and end
// of the hit or annotation, 3 and 4 as the context around a search hit; any other number reads as
// 0.
uint32_t Location(const SResultSetRow& row, int n)
{
    switch (n) {
    case 1: return row.position;
    case 2: return row.position2;
    case 3: return row.contextStart;
    case 4: return row.contextEnd;
    default: return 0;
    }
}

// The counterpart of Location with the same numbering; a number outside 1 to 4 changes nothing.
void SetLocation(SResultSetRow& row, int n, uint32_t value)
{
    switch (n) {
    case 1: row.position = value; break;
    case 2: row.position2 = value; break;
    case 3: row.contextStart = value; break;
    case 4: row.contextEnd = value; break;
    default: break;
    }
}

}  // namespace rptrow

using rptrow::ItemId;
using rptrow::Location;
using rptrow::SubItemId;
using rptrow::Type;

namespace {

// Used as an end column to mean the rest of the line, whatever its length.
// WriteTranscriptAnnotationItem also recognises a whole-line annotation by it.
constexpr uint32_t kEndColumn = 255;

// The end of the first word of text (index of its last character), or -1.
int32_t FirstWordEnd(std::string_view text)
{
    // Only blanks, tabs and line ends close a word, so punctuation stays with it: "Smith, said"
    // gives 5, the index of the comma. A text that is empty or starts with a blank gives -1.
    size_t i = 0;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '\r' && text[i] != '\n')
        ++i;
    return i == 0 ? -1 : int32_t(i) - 1;
}

std::string Trimmed(const std::string& text)
{
    size_t a = 0, b = text.size();
    // The cast matters: case texts hold bytes from 0x80 up, and isspace is undefined for the
    // negative values a signed char would pass. A text of blanks ends with a equal to b and gives
    // an empty string.
    while (a < b && std::isspace(static_cast<unsigned char>(text[a])))
        ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(text[b - 1])))
        --b;
    return text.substr(a, b - a);
}

// A character's name as reports show it, from its trimmed names.
std::string DisplayName(const CCharacterBasicInfo& info)
{
    // Works on a copy, so the query set's own record keeps its untrimmed names; without the
    // trimming, names of blanks would count as present.
    CCharacterBasicInfo trimmed = info;
    trimmed.FirstName = Trimmed(info.FirstName);
    trimmed.LastName = Trimmed(info.LastName);
    trimmed.Organization = Trimmed(info.Organization);
    return trimmed.GetSortName();
}

// Holds a page of a transcript while it is read.
class CPageHold {
public:
    // Each GetPage is paired with one ReleasePage, which is why the hold cannot be copied. get()
    // may be null, so callers test it first, and they copy what they need from the page's lines
    // before the hold ends.
    CPageHold(CTXFile& file, uint32_t index) : m_file(file), m_page(file.GetPage(index)) {}
    ~CPageHold() { m_file.ReleasePage(m_page); }
    CPageHold(const CPageHold&) = delete;
    CPageHold& operator=(const CPageHold&) = delete;
    CTranscriptPage* get() const { return m_page; }

private:
    CTXFile& m_file;
    CTranscriptPage* m_page;
};

// The row-counting index of the line at position (from 1) of a page and
// the column within its row, where only a line's first line feed counts.
void FirstFeedLinePosition(const CTranscriptPage& page, uint32_t position, uint32_t column, SReportLinePos& out)
{
    // sum is the number of rows above the current line: one for each line, two where the line
    // holds a line feed. For a first line without a feed and a second line "AB\nCDE", position 2
    // and column 4 give sum 1, a feed at 2, row index 2 and column 1, the "D".
    uint32_t sum = 0;
    out.lineIndex = 0;
    out.column = column;
    const uint32_t count = page.GetLineCount();
    for (uint32_t p = 1; p <= count; ++p) {
        const CNumberedLine* line = page.GetLine(p - 1);
        const std::string_view text = line ? line->GetTextView() : std::string_view();
        const size_t feed = text.find('\n');
        if (p == position) {
            // A column on the feed itself still belongs to the first row. Past it, column is at
            // least feed + 1, so the subtraction cannot wrap.
            if (feed != std::string_view::npos && feed < column) {
                out.column = column - uint32_t(feed) - 1;
                out.lineIndex = sum + 1;
            } else {
                out.lineIndex = sum;
            }
            return;
        }
        sum += 1 + (feed != std::string_view::npos ? 1 : 0);
    }
    // Reached when position is 0 or beyond the last line: the index is then the page's row count,
    // and the column stays as given.
    out.lineIndex = sum;
}

}  // namespace

// ---- CTotalHitsWriter ------------------------------------------------------------

CTotalHitsWriter::CTotalHitsWriter(CBinderDB* db, std::string reportGuid) : m_pDB(db), m_strGuid(std::move(reportGuid))
{
}

CTotalHitsWriter::~CTotalHitsWriter() = default;

// Adds the attribute to the start tag being written, so the call belongs between the tag's name
// and its ">". It compares with the previous call only: rows of types 1, 1, 12, 1 in one group try
// for an attribute at the first, third and fourth. The caller should not read false as a failure.
bool CTotalHitsWriter::Write(CXmlStore& store, int32_t group, uint16_t rowType)
{
    if (rowType == m_nLastType && group == m_nLastGroup)
        return false;
    m_nLastType = rowType;
    if (group != m_nLastGroup) {
        m_nLastGroup = group;
        // Cleared before the query, so a set that does not open leaves no counts rather than those
        // of the group before. The counts are read once per change of group and then serve all its
        // types.
        m_counts.clear();
        CReportResultSetTypeCountByGroupId counts(m_pDB, m_strGuid, group);
        if (counts.Open()) {
            for (bool row = !counts.IsEOF(); row; row = counts.MoveNext())
                m_counts[static_cast<uint16_t>(counts.m_nItemType)] = static_cast<uint32_t>(counts.m_nItemCount);
        }
    }
    // A type without a count writes no attribute. The type was noted above, so the following rows
    // of the same run do not search again.
    const auto found = m_counts.find(rowType);
    if (found == m_counts.end())
        return false;
    CXmlOut(store).Attr("TotalHits", found->second);
    return true;
}

CReportTextWriter::~CReportTextWriter() = default;

// ---- CReportWriter: construction ------------------------------------------------

CReportWriter::CReportWriter(CBinderDB* db, IReportRowSet* rows, std::shared_ptr<CSearchSD> search,
                             std::string reportGuid, const CReportOptionsEx* options, CTXSessionMgr* sessions)
    : SReportWriterOptions{options ? *options : CReportOptionsEx()},
      CReportContextHandler(db, options ? &this->SReportWriterOptions::options : nullptr), m_pDB(db), m_pRows(rows), m_pSearch(std::move(search)), m_strReportGuid(std::move(reportGuid)),
      m_options(SReportWriterOptions::options), m_pSessions(sessions), m_pTranscript(std::make_unique<STranscript>(db)),
      m_pAnnotation(std::make_unique<SAnnotation>()), m_pContent(std::make_unique<SContent>()),
      m_pKeyFact(std::make_unique<SKeyFact>(db)), m_pNative(std::make_unique<SNativeWords>())
{
    // The colours are turned into text once, as they are the same for all items. With null options
    // the writer works on default-made ones, while the context handler is given null.
    m_strIssueColor = rptxml::ColorText(uint32_t(m_options.display.nIssueColor));
    m_strAutoTagColor = rptxml::ColorText(uint32_t(m_options.display.nAutoTagColor));
    m_strQuickMarkColor = rptxml::ColorText(uint32_t(m_options.display.nQuickMarkColor));
}

CReportWriter::~CReportWriter()
{
    // WriteResultItems closes the transcript at its end; this covers one still open when that end
    // was not reached, as after an exception from an item.
    CloseTranscript();
}

// ---- the document ----------------------------------------------------------------

bool CReportWriter::WriteXML(CXmlStore& store, uint32_t first, uint32_t count, bool withKeyFactIds, bool anyRange,
                             CBuildProgress* progress)
{
    // The result is true whatever became of the rows or the store, so the caller must ask the
    // store's Ok(). The XML declaration has to be the first text in the document, and the document
    // type must stand before the root element.
    CXmlOut out(store);
    out.Raw(rptxml::kDeclaration).Raw(rptxml::DocTypeDeclaration());
    out.Raw("<ReportResult").Attr("PID", "0").Attr("GUID", m_strReportGuid).Raw(">").Eol();
    out.Indent(2).Raw("<Project").Attr("GUID", rptxml::kNullGuid).Raw("/>").Eol();
    out.Indent(2).Raw("<Report").Attr("PID", "0").Raw("/>").Eol();
    out.Indent(2).Raw("<ResultDescription></ResultDescription>").Eol();
    out.Indent(2).Raw("<ResultSet>").Eol();
    // a range with no rows writes an empty result set
    (void)WriteResultItems(store, first, count, withKeyFactIds, anyRange, progress);
    out.Indent(2).Raw("</ResultSet>").Eol();
    out.Raw("</ReportResult>").Eol();
    return true;
}

// Returns false, with nothing written, when there is no row set or the range is refused; true
// means the loop ran, not that each row gave an item.
bool CReportWriter::WriteResultItems(CXmlStore& store, uint32_t first, uint32_t count, bool withKeyFactIds,
                                     bool anyRange, CBuildProgress* progress)
{
    if (!m_pRows)
        return false;
    // Summed in 64 bits so that a large count cannot wrap round and pass the range check below:
    // 4294967295 + 2 stays 4294967297 instead of becoming 1.
    const uint64_t end = uint64_t(first) + count;
    const uint32_t total = m_pRows->Count();
    // Strict ranges must lie wholly within the set: with 10 rows, first 8 and count 3 end at 11
    // and are refused. With anyRange the set need only hold a row, and indexes for which Goto
    // finds none are passed over in the loop.
    if (anyRange ? total == 0 : !(first < total && end <= total))
        return false;
    CTotalHitsWriter totals(m_pDB, m_strReportGuid);
    // Points at a local object, so it is valid during this call only and is set back to null at
    // the end. The item writers use it without a test.
    m_pTotals = &totals;
    if (progress)
        progress->SetRange(int32_t(first), int32_t(end + 1));
    for (uint32_t i = first; i < end; ++i) {
        SDLOG_DEBUG("Writing Report Result " + std::to_string(i + 1) + " of " + std::to_string(end));
        const SResultSetRow* found = m_pRows->Goto(i);
        if (found) {
            // A copy, because a conflating item writer moves the row set on with NextInSet and
            // afterwards still reads the row it started from.
            const SResultSetRow row = *found;
            int32_t group = -1;
            bool empty = true;
            const uint16_t type = Type(row);
            // Rows of types 26 to 29 are grouped by character. When the group differs from the
            // last one written, its GroupData goes out before the item, so the rows must arrive
            // sorted by group or a group's header would be repeated.
            if (type >= 26 && type <= 29 && m_pRows->CurrentGroup(group, empty) && group != m_nCurrentGroup) {
                m_nCurrentGroup = group;
                // A made-up row that lets WriteGroupData use the helpers written for rows: the
                // type picks the kind of group name, and localId carries the character's ID.
                SResultSetRow header{};
                header.docType = type;
                header.localId = uint32_t(group);
                header.page = row.page;
                WriteGroupData(store, header);
            }
            SItem item(store, i, row);
            // Types without a case, such as 9, 11 and 25, write nothing, though the progress still
            // moves on.
            switch (type) {
            case 1: (void)WriteTranscriptSearchItem(item); break;  // left out when it cannot be loaded
            case 2: case 3: case 4: case 5: case 6: case 7: case 27: case 28:
                (void)WriteDocumentSearchItem(item);  // left out when it cannot be loaded
                break;
            case 8: (void)WriteAnnotationNoteItem(item); break;  // left out when it cannot be loaded
            case 10: case 29: case 30: (void)WriteKeyFactItem(item, true); break;  // left out when it cannot be loaded
            case 12: (void)WriteTranscriptAnnotationItem(item); break;  // left out when it cannot be loaded
            // left out when it cannot be loaded
            case 13: case 14: case 15: case 16: (void)WriteDocumentAnnotationItem(item); break;
            case 17: (void)WriteKeyFactItem(item, false); break;  // left out when it cannot be loaded
            // left out when it cannot be loaded
            case 18: case 19: case 20: case 21: case 22: case 23: (void)WriteCaseReportItem(item, withKeyFactIds); break;
            case 24: (void)WriteTxSummaryItem(item, i); break;  // left out when it cannot be loaded
            case 26: (void)WriteCharacterHitItem(item); break;  // left out when it cannot be loaded
            default: break;
            }
        }
        if (progress)
            progress->SetPosition(0, int32_t(i - first), nullptr);
    }
    // Neighbouring rows of one transcript share its open file, so the item writers leave it open;
    // the last one is given back here.
    CloseTranscript();
    m_pTotals = nullptr;
    return true;
}

// The ID comes from m_nCurrentGroup and not from the row, so the caller must set that member
// first. The name is added only when the current row has a group that is not empty.
void CReportWriter::WriteGroupData(CXmlStore& store, const SResultSetRow& groupRow)
{
    CXmlOut out(store);
    out.Indent(4).Raw("<GroupData").AttrSigned("ID", m_nCurrentGroup);
    if (IsGrouped())
        out.AttrText("Name", GetGroupNameForRow(groupRow));
    out.Raw(">").Eol();
    (void)WriteCharacterXML(store, ItemId(groupRow));  // a character not found writes an empty group
    out.Indent(4).Raw("</GroupData>").Eol();
}

// ---- grouping --------------------------------------------------------------------

bool CReportWriter::CurrentGroupIndex(int32_t& group)
{
    bool empty = true;
    // Two cases give false: the row set has no current group, or the group is empty. An index of 0
    // is therefore a real group here, told apart from "none" by the result and not by the number.
    if (!m_pRows || !m_pRows->CurrentGroup(group, empty))
        return false;
    return !empty;
}

// Asks about the row the set stands on, not about a report option, so the answer can change from
// row to row.
bool CReportWriter::IsGrouped()
{
    int32_t group = 0;
    return CurrentGroupIndex(group);
}

// Reads the group as an issue ID, as annotation rows use it; character and key fact rows go
// through GetGroupNameForRow. Without a group, or for an issue that is not found, the name is
// empty.
std::string CReportWriter::GetGroupNameByIndex()
{
    int32_t group = 0;
    if (!CurrentGroupIndex(group))
        return {};
    // Tested before the query, since this index stands for rows without an issue and is given a
    // fixed name instead of being looked up.
    if (uint32_t(group) == kNoIssueGroup)
        return kNoIssueGroupName;
    CBasicIssueByIdQuerySet issue(m_pDB, uint32_t(group));
    if (!issue.Open() || !issue.MoveFirst() || issue.IsEOF())
        return {};
    return issue.m_strName;
}

// The same group number means different things by row type: a character ID for types 26 to 29, and
// for type 30 a flag where 0 is disputed and any other value undisputed. Other types get an empty
// name.
std::string CReportWriter::GetGroupNameForRow(const SResultSetRow& row)
{
    const uint16_t type = Type(row);
    int32_t group = 0;
    bool empty = true;
    if (!m_pRows || !m_pRows->CurrentGroup(group, empty))
        return {};
    if (type >= 26 && type <= 29) {
        CCharacterQuerySet character(m_pDB);
        if (!character.OpenForCharacter(uint32_t(group)) || !character.MoveFirst() || character.IsEOF())
            return {};
        return DisplayName(character.Info());
    }
    if (type == 30)
        return group != 0 ? "Undisputed Key Facts" : "Disputed Key Facts";
    return {};
}

// True when the annotation's text is shown without additional context. The item writers then put
// the start position at 0 and leave the line ID as it is.
bool CReportWriter::IsAnnotationTextOnly() const
{
    return m_options.context.transcripts.bShowAnnotText && !m_options.context.transcripts.bAddlContext;
}

// ---- contexts --------------------------------------------------------------------

void CReportWriter::AdjustRowContexts(const SResultSetRow& row, CTranscriptPoint& start, CTranscriptPoint& end)
{
    // The context handler works on packed 32-bit points, so both are packed, adjusted together and
    // unpacked into the caller's points. The search object may be absent, and then null is passed
    // on.
    uint32_t from = start.GetPacked(), to = end.GetPacked();
    AdjustTranscriptContexts(m_pSearch.get(), row, from, to);
    start.SetPacked(from);
    end.SetPacked(to);
}

bool CReportWriter::PrepareImageSlice(const SResultSetRow& row, uint32_t& upperLeft, uint32_t& lowerRight)
{
    // A corner packs x in the low 16 bits and y in the high 16: 0x00C80064 is x 100, y 200. The
    // caller's corners are written back only after the slice succeeds, so on false they keep their
    // values.
    SImageXY ul{uint16_t(upperLeft & 0xFFFF), uint16_t(upperLeft >> 16)};
    SImageXY lr{uint16_t(lowerRight & 0xFFFF), uint16_t(lowerRight >> 16)};
    if (!GetImageSlice(row, ul, lr, true))
        return false;
    upperLeft = uint32_t(ul.x) | uint32_t(ul.y) << 16;
    lowerRight = uint32_t(lr.x) | uint32_t(lr.y) << 16;
    return true;
}

std::vector<CReportWriter::STextPiece> CReportWriter::GetTextPieces(const SResultSetRow& row, uint32_t start,
                                                                    uint32_t end)
{
    // Copies each context line with its first and last offset and its page, in the handler's
    // order. No lines give an empty vector, the only sign a caller gets that there was no text.
    std::vector<ParagraphLine> lines;
    GetTextContext(row, start, end, lines, true);
    std::vector<STextPiece> pieces;
    pieces.reserve(lines.size());
    for (const ParagraphLine& line : lines)
        pieces.push_back({line.text, line.firstOffset, line.lastOffset, line.page});
    return pieces;
}

bool CReportWriter::MapNativeOffset(const SResultSetRow& row, uint32_t offset, uint32_t& mapped)
{
    mapped = offset;
    return !GetContentPath(row).empty();
}

// Keeps the words of one file at a time, so that neighbouring rows of the same document do not
// read it again. The pointer belongs to m_pNative and is good until another path is asked for;
// null means the path was empty or the file gave no words.
CViewerTechWordInfo* CReportWriter::NativeWords(const std::string& path)
{
    SNativeWords& n = *m_pNative;
    if (path.empty())
        return nullptr;
    if (n.path == path)
        return n.open ? n.words.get() : nullptr;
    n = SNativeWords();
    // Noted before anything is opened: a file that fails keeps its path with open still false, and
    // later rows get null at once instead of trying it again.
    n.path = path;
    n.reader = std::make_unique<CReaderPEX>();
    std::string pageML, ocr;
    if (!n.reader->Open(path) || !n.reader->ExtractPageML(pageML) || !n.reader->ExtractOcr(ocr))
        return nullptr;
    // The pages must be built before the words, which are opened against them, and both are kept
    // together in m_pNative.
    n.pages = std::make_unique<CViewerTechPageInfo>();
    if (!n.pages->Open(pageML, false) || n.pages->GetPageCount() == 0)
        return nullptr;
    n.words = std::make_unique<CViewerTechWordInfo>();
    if (!n.words->OpenOffsetXML(ocr, n.pages.get(), false))
        return nullptr;
    // Set last, after each stage has succeeded, so that a half-opened file is not handed out on
    // the next call.
    n.open = true;
    return n.words.get();
}

bool CReportWriter::GetNativeWordLength(const SResultSetRow& row, uint32_t offset, uint32_t& length)
{
    CViewerTechWordInfo* words = NativeWords(GetContentPath(row));
    if (!words)
        return false;
    std::string word;
    // The length counts bytes. A word that comes back empty gives length 0 and still true; false
    // means that the document's words could not be opened.
    words->GetWord(offset, word);
    length = uint32_t(word.size());
    return true;
}

bool CReportWriter::GetNativeText(uint32_t contentId, int32_t kind, uint32_t start, uint32_t end, std::string& text)
{
    if (kind != 12 && kind != 19 && kind != 20)
        return false;
    // Content paths come from the database's file interface, so a null database, or one without
    // that interface, ends here. LoadContent must run before the path is asked for, as it supplies
    // the GUID the path is made from.
    auto* files = dynamic_cast<CBinderContentFiles*>(m_pDB);
    if (!files || !LoadContent(kind, contentId))
        return false;
    CViewerTechWordInfo* words = NativeWords(files->GetContentPath(kind, m_pContent->guid));
    if (!words)
        return false;
    try {
        words->GetText(start, end, text, 0, false, false);
    } catch (CSDException* caught) {
        // The exception is thrown as a pointer and is taken over here. The text is cleared so that
        // a part read before the failure is not mistaken for the whole.
        TakeException(caught);
        text.clear();
        return false;
    }
    return true;
}

// ---- transcripts -----------------------------------------------------------------

bool CReportWriter::OpenTranscript(uint32_t transcriptId)
{
    STranscript& t = *m_pTranscript;
    // Rows of the same transcript reuse the open file. One whose file was missing does not pass
    // this test and is tried again for each row.
    if (t.loaded && t.id == transcriptId && t.file)
        return true;
    // Has to come before the new handler is assigned, because the open file is closed through the
    // old one.
    CloseTranscript();
    t.id = transcriptId;
    t.handler = std::make_unique<CTranscriptDataHandler>(t.db);
    // false only without a session manager; SetTranscript below answers for the open
    (void)t.handler->UseSessionManager(m_pSessions);
    const bool open = t.handler->SetTranscript(transcriptId);
    t.file = open ? t.handler->GetTranscriptFile() : nullptr;
    // The row's values stay when only the file is missing.
    t.loaded = open || !t.handler->GetGUID().empty();
    return open;
}

void CReportWriter::CloseTranscript()
{
    STranscript& t = *m_pTranscript;
    // With no file there is nothing to give back, so a second call, as from the destructor after
    // WriteResultItems, does nothing to the handler.
    if (t.file)
        t.handler->CloseTranscript();
    t.file = nullptr;
    t.loaded = false;
}

// Leaves the Transcript element open: callers add the text and then write the end tag.
// OpenTranscript must have succeeded first, as the title, date and flags come from its handler.
void CReportWriter::WriteTranscriptElement(SItem& item, const SResultSetRow& row, bool quickMark)
{
    CTranscriptDataHandler& t = *m_pTranscript->handler;
    CXmlOut& out = item.out;
    out.Indent(6).Raw("<Transcript").Attr("PID", "0").Attr("GUID", t.GetGUID()).AttrSigned("Type", t.GetType());
    out.AttrBool("Draft", t.IsDraft()).AttrBool("Signed", t.IsSigned()).AttrText("Comment", t.GetComment());
    out.Raw(">").Eol();
    out.TextElement(8, "Title", t.GetTitle());
    // An empty date is written as zeros rather than as a wrapped -1.
    auto part = [](int32_t value) { return uint32_t(std::max(value, 0)); };
    out.Indent(8).Raw("<DateTime").Attr("Year", part(t.GetYear())).Attr("Month", part(t.GetMonth()));
    out.Attr("Day", part(t.GetDay())).Attr("Hour", "0").Attr("Minute", "0").Attr("Second", "0").Raw("/>").Eol();
    const uint16_t type = Type(row);
    // Hit rows of types 1 and 26 look for video over places 3 and 4, other rows over the annotated
    // range in places 1 and 2. The Video element is left out when that range has none.
    const bool hitRow = type == 1 || type == 26;
    std::string label, fileName;
    int32_t start = 0, end = 0;
    if (t.GetVideoForRange(Location(row, hitRow ? 3 : 1), Location(row, hitRow ? 4 : 2), label, fileName, start, end,
                           quickMark)) {
        out.Indent(8).Raw("<Video").AttrSigned("Start", start).AttrSigned("End", end).AttrText("FileName", fileName);
        out.Raw(">").Text(label).Raw("</Video>").Eol();
    }
}

void CReportWriter::WriteTranscriptText(SItem& item, CTranscriptPoint start, CTranscriptPoint end)
{
    // Without a file the element simply gets no text, and the caller's end tag still follows.
    if (!m_pTranscript->file)
        return;
    CReportTextWriter writer(item.prefix);
    // the store keeps its first failure; Ok() answers for the run
    (void)writer.WriteBody(item.store, 8, *m_pTranscript->file, start, end);
}

bool CReportWriter::HitLinePosition(CTXFile& transcript, CTranscriptPoint start, uint32_t endColumn,
                                    SReportLinePos& startOut, SReportLinePos& endOut)
{
    CPageHold page(transcript, start.GetPage());
    // The outputs are untouched on false, so callers fill them with the hit's own page and column
    // beforehand.
    if (!page.get())
        return false;
    const uint32_t position = start.GetLine();
    const uint32_t column = start.GetColumn();
    uint32_t count = 0;
    uint32_t startColumn = column, endCol = endColumn;
    const uint32_t lines = page.get()->GetLineCount();
    // Unlike FirstFeedLinePosition, this counts each line feed as a row. With lines "ab\ncd" and
    // "x\nyy\nHit one", position 2, column 5 and end column 8, the first line adds 2 and the two
    // feeds before the hit add 2 more: row index 4, columns 0 to 3.
    for (uint32_t p = 1; p <= lines && p <= position; ++p) {
        const CNumberedLine* line = page.get()->GetLine(p - 1);
        const std::string_view text = line ? line->GetTextView() : std::string_view();
        if (p < position) {
            count += 1 + uint32_t(std::count(text.begin(), text.end(), '\n'));
            continue;
        }
        for (size_t g = text.find('\n'); g != std::string_view::npos && g < column; g = text.find('\n', g + 1)) {
            ++count;
            const size_t next = text.find('\n', g + 1);
            // Only the last feed before the hit moves the columns, since they count from the start
            // of the row the hit stands on; earlier feeds just add rows.
            if (next == std::string_view::npos || next >= column) {
                startColumn = column > g + 1 ? column - uint32_t(g) - 1 : 0;
                endCol = endColumn > g + 1 ? endColumn - uint32_t(g) - 1 : 0;
                // Keeps the end from falling before the start when the end column lies ahead of
                // the hit's row. Start and end share one row index, as a hit is a single word.
                endCol = std::max(endCol, startColumn);
            }
        }
    }
    startOut = {start.GetPage(), count, startColumn};
    endOut = {start.GetPage(), count, endCol};
    return true;
}

void CReportWriter::WriteSearchHit(SItem& item, const SResultSetRow& row)
{
    const CTranscriptPoint start(Location(row, 1));
    std::string term;
    // Starts equal to the hit's column, so a line that cannot be read gives an empty term and a
    // range of no width.
    uint32_t endColumn = start.GetColumn();
    CTXFile* file = m_pTranscript->file;
    if (file) {
        CPageHold page(*file, start.GetPage());
        const CNumberedLine* line =
            page.get() && start.GetLine() >= 1 ? page.get()->GetLine(start.GetLine() - 1) : nullptr;
        if (line) {
            const std::string_view text = line->GetTextView();
            // The column is checked first because substr throws when it starts beyond the text's
            // end; a hit past the end of its line gives an empty term.
            const std::string_view rest = start.GetColumn() < text.size() ? text.substr(start.GetColumn()) : "";
            const int32_t w = rest.empty() ? -1 : FirstWordEnd(rest);
            if (w >= 0) {
                // The term is the word standing in the transcript, not the word searched for. In
                // "Q. Smith, please" a hit at column 3 gives "Smith," and end column 9, one past
                // the comma. It is copied here, while the page is still held.
                term.assign(rest.substr(0, size_t(w) + 1));
                endColumn = start.GetColumn() + uint32_t(w) + 1;
            }
        }
    }
    SReportLinePos s{start.GetPage(), 0, start.GetColumn()}, e = s;
    if (file)
        (void)HitLinePosition(*file, start, endColumn, s, e);  // a page not read keeps the hit's own positions
    CXmlOut& out = item.out;
    out.Indent(6).Raw("<SearchHit").AttrText("Term", term).Attr("TranscriptHits", "1").Raw(">").Eol();
    out.Indent(8).Raw("<TranscriptRange>").Eol();
    out.Indent(10).Raw("<StartPoint").Attr("LineID", rptxml::LineId(item.id, s.page, s.lineIndex));
    out.Attr("Pos", s.column).Raw("/>").Eol();
    out.Indent(10).Raw("<EndPoint").Attr("LineID", rptxml::LineId(item.id, e.page, e.lineIndex));
    out.Attr("Pos", e.column).Raw("/>").Eol();
    out.Indent(8).Raw("</TranscriptRange>").Eol();
    out.Indent(6).Raw("</SearchHit>").Eol();
}

bool CReportWriter::WriteTranscriptSearchItem(SItem& item)
{
    SDLOG_DEBUG("Transcript search result item");
    if (!OpenTranscript(ItemId(item.row)))
        return false;
    CXmlOut& out = item.out;
    out.Indent(4).Raw("<ResultItem").Attr("ID", item.id).Attr("ContentType", "Transcript").Attr("Type", "Search");
    // false: not the first item of its kind, so no total is due
    (void)m_pTotals->Write(item.store, m_nCurrentGroup, Type(item.row));
    out.Raw(">").Eol();
    WriteSearchHit(item, item.row);
    // The other hits of a conflated set become further SearchHit elements of this one item. Their
    // line IDs carry the same item ID and so refer to the single transcript text written below,
    // whose range comes from the first row.
    if (m_pRows->IsConflated()) {
        while (const SResultSetRow* next = m_pRows->NextInSet())
            WriteSearchHit(item, *next);
    }
    WriteTranscriptElement(item, item.row, false);
    CTranscriptPoint from(Location(item.row, 3)), to(Location(item.row, 4));
    // Widens the stored context to whole lines, whatever its columns say. The range comes straight
    // from places 3 and 4 and is not passed through AdjustRowContexts as the character and
    // annotation items' ranges are.
    from.Set(from.GetPage(), from.GetLine(), 0);
    to.Set(to.GetPage(), to.GetLine(), kEndColumn);
    WriteTranscriptText(item, from, to);
    out.Indent(6).Raw("</Transcript>").Eol();
    out.Indent(4).Raw("</ResultItem>").Eol();
    return true;
}

bool CReportWriter::AdjustLinePositions(CTXFile& transcript, CTranscriptPoint start, CTranscriptPoint end,
                                        SReportLinePos& startOut, SReportLinePos& endOut)
{
    {
        // The inner block releases the start page before the end page is asked for, so one page is
        // held at a time.
        CPageHold page(transcript, start.GetPage());
        if (!page.get())
            return false;
        startOut.page = start.GetPage();
        FirstFeedLinePosition(*page.get(), start.GetLine(), start.GetColumn(), startOut);
    }
    // A single point, as a quick mark has, needs no second look at the page.
    if (start == end) {
        endOut = startOut;
        return true;
    }
    CPageHold page(transcript, end.GetPage());
    // At this point startOut is already converted, while endOut still holds what the caller put
    // in; callers go on with that mixture.
    if (!page.get())
        return false;
    endOut.page = end.GetPage();
    FirstFeedLinePosition(*page.get(), end.GetLine(), end.GetColumn(), endOut);
    return true;
}

bool CReportWriter::WriteCharacterHitItem(SItem& item)
{
    SDLOG_DEBUG("Transcript search result item");
    if (!OpenTranscript(ItemId(item.row)))
        return false;
    // A character's hit is stored as a range that may run over lines and pages, unlike a word hit,
    // which is one point whose end is worked out from the text. The term is therefore left empty.
    const CTranscriptPoint start(Location(item.row, 1)), end(Location(item.row, 2));
    SReportLinePos s{start.GetPage(), 0, start.GetColumn()}, e{end.GetPage(), 0, end.GetColumn()};
    (void)AdjustLinePositions(*m_pTranscript->file, start, end, s, e);  // a page not read keeps the hit's own positions
    CXmlOut& out = item.out;
    out.Indent(4).Raw("<ResultItem").Attr("ID", item.id).Attr("ContentType", "Transcript").Attr("Type", "Search");
    if (IsGrouped())
        out.AttrText("GroupName", GetGroupNameForRow(item.row));
    // false: not the first item of its kind, so no total is due
    (void)m_pTotals->Write(item.store, m_nCurrentGroup, Type(item.row));
    out.Raw(">").Eol();
    out.Indent(6).Raw("<SearchHit").Attr("Term", "").Attr("TranscriptHits", "1").Raw(">").Eol();
    out.Indent(8).Raw("<TranscriptRange>").Eol();
    out.Indent(10).Raw("<StartPoint").Attr("LineID", rptxml::LineId(item.id, s.page, s.lineIndex));
    out.Attr("Pos", IsAnnotationTextOnly() ? 0u : s.column).Raw("/>").Eol();
    out.Indent(10).Raw("<EndPoint").Attr("LineID", rptxml::LineId(item.id, e.page, e.lineIndex));
    out.Attr("Pos", e.column).Raw("/>").Eol();
    out.Indent(8).Raw("</TranscriptRange>").Eol();
    out.Indent(6).Raw("</SearchHit>").Eol();
    WriteTranscriptElement(item, item.row, false);
    // The text starts from the hit's own range and is widened by the report's context options; the
    // SearchHit above keeps the unwidened points, so the page can still mark the hit itself.
    CTranscriptPoint from(Location(item.row, 1)), to(Location(item.row, 2));
    AdjustRowContexts(item.row, from, to);
    WriteTranscriptText(item, from, to);
    out.Indent(6).Raw("</Transcript>").Eol();
    out.Indent(4).Raw("</ResultItem>").Eol();
    return true;
}

// ---- annotations -----------------------------------------------------------------

bool CReportWriter::LoadAnnotation(uint32_t annotationId)
{
    SAnnotation& a = *m_pAnnotation;
    // Emptied first, so that issues, comment or attachment of the annotation before cannot show up
    // in this one. After a failed load just the ID is set.
    a = SAnnotation();
    a.id = annotationId;
    // Loaded into the context handler's annotation handler, where an image
    // slice finds the annotation's own rectangle.
    if (!CReportContextHandler::LoadAnnotation(annotationId))
        return false;
    CAnnotationDataHandler& h = GetAnnotationDataHandler();
    a.quickMark = h.IsQuickMark();
    a.image = h.IsImageRegion();
    a.userName = h.GetUserName();
    a.comment = h.HasComment() ? h.GetComment() : std::string();
    a.attachment = h.HasAttachment() ? h.GetAttachment() : std::string();
    a.hasDate = h.HasDate();
    a.year = h.GetYear();
    a.month = h.GetMonth();
    a.day = h.GetDay();
    a.hasPrimary = h.HasPrimaryIssue();
    a.primaryId = h.GetPrimaryIssueId();
    // The body runs before the first NextIssue, because loading leaves the handler on an issue row
    // already. An ID of 0 means there is no issue on it and is not kept, so an annotation without
    // issues ends with an empty list.
    do {
        if (h.GetIssueId() != 0)
            a.issues.push_back({h.GetIssueId(), h.GetIssueColor(), h.GetIssueName(), h.GetIssueNumber()});
    } while (h.NextIssue());
    return true;
}

void CReportWriter::WriteAnnotationDate(SItem& item)
{
    const SAnnotation& a = *m_pAnnotation;
    // An annotation without a date gets no DateTime element, whereas a transcript without one gets
    // an element of zeros.
    if (!a.hasDate)
        return;
    item.out.Indent(8).Raw("<DateTime").AttrSigned("Year", a.year).AttrSigned("Month", a.month);
    item.out.AttrSigned("Day", a.day).Attr("Hour", "0").Attr("Minute", "0").Attr("Second", "0").Raw("/>").Eol();
}

// Writes more than the issues: the primary issue, user name, comment and attachment follow in this
// fixed order. LoadAnnotation must have run. The transcript flag changes the line layout and the
// fallback colour.
void CReportWriter::WriteAnnotationIssues(SItem& item, bool transcript, bool quickMark)
{
    const SAnnotation& a = *m_pAnnotation;
    CXmlOut& out = item.out;
    out.Indent(8).Raw("<IssueList>");
    // In the transcript form the first issue follows the opening tag on the same line; the other
    // form puts the tag on a line of its own.
    if (!transcript)
        out.Eol();
    const SAnnotation::SIssue* primary = nullptr;
    for (const SAnnotation::SIssue& issue : a.issues) {
        out.Indent(8).Raw("<Issue").Attr("PID", issue.id).Attr("Color", rptxml::ColorText(issue.colour));
        out.AttrText("Number", issue.number).Raw(">").Text(issue.name).Raw("</Issue>").Eol();
        // Points into the annotation's own list, which does not change while it is written. A
        // primary ID that is not in the list leaves this null, as if there were no primary issue.
        if (a.hasPrimary && issue.id == a.primaryId)
            primary = &issue;
    }
    if (transcript)
        out.Raw("</IssueList>").Eol();
    else
        out.Indent(8).Raw("</IssueList>").Eol();
    out.Indent(8).Raw("<PrimaryIssue");
    if (primary) {
        out.Attr("Color", rptxml::ColorText(primary->colour)).AttrText("Number", primary->number).Raw(">");
        out.Text(primary->name);
    } else {
        // Without a primary issue the element still appears, with the text NULL and a colour from
        // the options: the quick mark colour for a quick mark in a transcript, else the issue
        // colour.
        out.Attr("Color", transcript && quickMark ? m_strQuickMarkColor : m_strIssueColor).Attr("Number", "");
        out.Raw(">NULL");
    }
    out.Raw("</PrimaryIssue>").Eol();
    out.TextElement(8, "UserName", a.userName);
    // Comment and attachment are left out when empty, while UserName above is written even then.
    if (!a.comment.empty())
        out.TextElement(8, "Comment", a.comment);
    if (!a.attachment.empty()) {
        out.Indent(8).Raw("<Attachment><Locator>").Text(a.attachment).Raw("</Locator></Attachment>").Eol();
    }
}

bool CReportWriter::WriteTranscriptAnnotationItem(SItem& item)
{
    SDLOG_DEBUG("Transcript annotation result item");
    // Both loads come before the first output; the row's sub-item is the annotation, its item the
    // transcript.
    if (!OpenTranscript(ItemId(item.row)) || !LoadAnnotation(SubItemId(item.row)))
        return false;
    const SAnnotation& a = *m_pAnnotation;
    CTXFile& file = *m_pTranscript->file;
    const CTranscriptPoint start(Location(item.row, 1));
    // A quick mark is a point, so its end is taken from its start and place 2 is not read for the
    // marked range.
    const CTranscriptPoint end = a.quickMark ? start : CTranscriptPoint(Location(item.row, 2));
    SReportLinePos s{start.GetPage(), 0, start.GetColumn()}, e{end.GetPage(), 0, end.GetColumn()};
    (void)AdjustLinePositions(file, start, end, s, e);  // a page not read keeps the hit's own positions

    CXmlOut& out = item.out;
    out.Indent(4).Raw("<ResultItem").Attr("ID", item.id).Attr("ContentType", "Transcript").Attr("Type", "Annotation");
    if (IsGrouped())
        out.AttrText("GroupName", GetGroupNameByIndex());
    // false: not the first item of its kind, so no total is due
    (void)m_pTotals->Write(item.store, m_nCurrentGroup, Type(item.row));
    out.Raw(">").Eol();
    out.Indent(6).Raw("<Annotation").Attr("PID", SubItemId(item.row)).AttrBool("QuickMark", a.quickMark).Raw(">").Eol();
    WriteAnnotationDate(item);

    uint32_t endPos = e.column;
    if (s.page == e.page && s.lineIndex == e.lineIndex && s.column == 0 && e.column == kEndColumn) {
        // A whole line: its length, so the page marks the text and not 255
        // columns of it.
        endPos = kEndColumn;
        // An annotation over columns 0 to 255 of a line with 42 characters ends at 42. An empty
        // line ends at 1, so a mark still has some width, and when the page or line is not found
        // the end stays 255.
        CPageHold page(file, s.page);
        if (page.get()) {
            for (const CNumberedLine* line = page.get()->pFirstLine; line; line = line->GetNext()) {
                if (line->bLineNumber == s.lineIndex + 1) {
                    endPos = std::max<uint32_t>(1, line->GetTextLength());
                    break;
                }
            }
        }
    }
    out.Indent(8).Raw("<TranscriptRange>").Eol();
    out.Indent(10).Raw("<StartPoint").Attr("LineID", rptxml::LineId(item.id, s.page, s.lineIndex));
    out.Attr("Pos", IsAnnotationTextOnly() ? 0u : s.column).Raw("/>").Eol();
    out.Indent(10).Raw("<EndPoint").Attr("LineID", rptxml::LineId(item.id, e.page, e.lineIndex));
    out.Attr("Pos", endPos).Raw("/>").Eol();
    out.Indent(8).Raw("</TranscriptRange>").Eol();
    WriteAnnotationIssues(item, true, a.quickMark);
    out.Indent(6).Raw("</Annotation>").Eol();
    // Carries the name of the last issue in the list, not of the primary one, and an empty name
    // when there are no issues.
    out.Raw("<Group").AttrText("Name", a.issues.empty() ? std::string() : a.issues.back().name).Raw("/>").Eol();

    WriteTranscriptElement(item, item.row, a.quickMark);
    CTranscriptPoint from(Location(item.row, 1)), to(Location(item.row, 2));
    AdjustRowContexts(item.row, from, to);
    // Runs after the context adjustment, which may move the end point; the text of a quick mark
    // then reaches the end of whichever line that is.
    if (a.quickMark)
        to.Set(to.GetPage(), to.GetLine(), kEndColumn);
    WriteTranscriptText(item, from, to);
    out.Indent(6).Raw("</Transcript>").Eol();
    out.Indent(4).Raw("</ResultItem>").Eol();
    return true;
}

// ---- characters ------------------------------------------------------------------

bool CReportWriter::WriteCharacterXML(CXmlStore& store, uint32_t characterId)
{
    CCharacterQuerySet set(m_pDB);
    // Tested before any output, so a character that is not found leaves nothing in the store.
    if (!set.OpenForCharacter(characterId) || !set.MoveFirst() || set.IsEOF())
        return false;
    const CCharacterBasicInfo& c = set.Info();
    const bool organization = c.Type == 1;
    CXmlOut out(store);
    out.Indent(6).Raw("<Character").Attr("PID", c.CharacterId).Attr("Type", organization ? "Organization" : "Individual");
    out.Raw(">").Eol();
    out.TextElement(8, "Name", DisplayName(c));
    // For an organization both name elements are written but stay empty; its name appears in Name
    // and Organization.
    out.TextElement(8, "FirstName", organization ? std::string() : Trimmed(c.FirstName));
    out.TextElement(8, "LastName", organization ? std::string() : Trimmed(c.LastName));
    out.TextElement(8, "Role", Trimmed(c.Role));
    out.TextElement(8, "Organization", Trimmed(c.Organization));
    auto address = [&out](const char* name, std::string street, const std::string& city, const std::string& state,
                          const std::string& postal, const std::string& country) {
        street = Trimmed(street);
        // An address of five empty parts is left out whole. When one part is filled, all five
        // elements are written, the others empty.
        if (street.empty() && Trimmed(city).empty() && Trimmed(state).empty() && Trimmed(postal).empty() &&
            Trimmed(country).empty())
            return;
        // Trimming comes first, so a line end after the last line is dropped and not turned into a
        // blank. Inside the street each CR and LF becomes its own blank: "1 Main St\r\nFloor 2"
        // gets two, and the escaping writes the second as "&nbsp;".
        std::replace(street.begin(), street.end(), '\r', ' ');
        std::replace(street.begin(), street.end(), '\n', ' ');
        out.Indent(8).Raw("<").Raw(name).Raw(">").Eol();
        out.TextElement(10, "StreetAddress", street);
        out.TextElement(10, "City", Trimmed(city));
        out.TextElement(10, "StateProvince", Trimmed(state));
        out.TextElement(10, "PostalCode", Trimmed(postal));
        out.TextElement(10, "CountryRegion", Trimmed(country));
        out.Indent(8).Raw("</").Raw(name).Raw(">").Eol();
    };
    address("Address", c.StreetAddress, c.City, c.StateProvince, c.PostalCode, c.CountryRegion);
    address("HomeAddress", c.HomeStreetAddress, c.HomeCity, c.HomeStateProvince, c.HomePostalCode,
            c.HomeCountryRegion);
    // Pointers into the set's current record, which stays in place until the function ends. These
    // elements are written in this order even when their value is empty.
    const std::pair<const char*, const std::string*> fields[] = {
        {"Phone", &c.Phone},         {"Fax", &c.Fax},         {"Cell", &c.Cell},
        {"Email", &c.Email},         {"HomePhone", &c.HomePhone}, {"HomeFax", &c.HomeFax},
        {"HomeCell", &c.HomeCell},   {"HomeEmail", &c.HomeEmail}, {"Comment", &c.Comments},
    };
    for (const auto& [name, value] : fields)
        out.TextElement(8, name, Trimmed(*value));
    out.Indent(6).Raw("</Character>").Eol();
    return true;
}

// ---- pieces ----------------------------------------------------------------------
