// The reports no view asked for: printed key facts and characters, the
// report over one content item, the citation-status update report, the
// HTML step that hands a report to the host, and the row lists of a result
// set.
#include "caselib/reports/reportctlr.h"

#include "base/sdlogger.h"
#include "binderdb/binderdb.h"
#include "binderdb/datagroup.h"
#include "caselib/reports/quillmarkreport.h"
#include "caselib/reports/reportengineex.h"
#include "caselib/reports/reportsearchobject.h"
#include "caselib/reports/searchresultsetfromdb.h"
#include "util/pathfs.h"

#include <cstdio>

namespace bnd {

namespace {

// The group content type of a content data type; -1 for others.
int GroupTypeOfDataType(int32_t dataType)
{
    switch (dataType) {
    case 0:
        return EGroupCategory::eTranscripts;
    case 12:
        return EGroupCategory::eDocuments;
    case 19:
        return EGroupCategory::ePleadings;
    case 20:
        return EGroupCategory::eResearch;
    default:
        return -1;
    }
}

// Best effort: the result of std::remove is dropped, so a file that is already gone or cannot be
// deleted does not change what the caller returns.
void RemoveFile(const std::string& path)
{
    if (!path.empty())
        std::remove(path.c_str());
}

}  // namespace

// Turns the request into filters whose group holds the one content item, then runs the report
// through RunReport under a new GUID. The host sees up to three events for that GUID, in this
// order: about to run, run, title. When RunReport fails the first has already been fired and the
// other two do not follow.
bool CReportCtlr::RunContentReport(const SContentReportRequest& request)
{
    SDLOG_DEBUG("CReportCtlr::RunContentReport");
    // Checked before anything is built or fired: data type 12 goes on with the documents category,
    // while 13 maps to -1 and returns false without an event.
    const int groupType = GroupTypeOfDataType(request.nDataType);
    if (groupType < 0)
        return false;
    CReportOptionsEx options(request.eReportType);
    options.context.Load();
    CReportFilters filters;
    // The filters are set wide open, so that the group below is what narrows the report to the
    // requested item.
    filters.bAllIssuesSelected = true;
    filters.bAllAuthorsSelected = true;
    filters.bIncludeQuickHits = true;
    filters.bIncludeAnnotsWithNoIssues = true;
    filters.bOnlyIncludeAnnotsWithAllIssues = false;
    filters.bOnlyIncludeAnnotsWithNotes = false;
    const std::string reportGuid = CBinderDB::CreateNewGuidString();

    // An ad-hoc group of the one item; it is never stored.
    CDataGroup& group = filters.dataGroup;
    // The group is a reference into the filters, so these calls change what RunReport receives.
    group.SetName(CBinderDB::CreateNewGuidString());
    group.SetAllNotes(false);
    group.SetCharacterFlag(false);
    // The clearing of these types comes before the single Select, which then adds the requested id
    // to a group with nothing else chosen in them.
    for (int type : {0, 1, 2, 3, 5})
        group.SelectAll(type, false);
    group.GetContentSet(groupType)->Select(request.nContentId);

    FireReportEvent(reportGuid, kActionAboutToRun, request.eReportType);
    FillCommonOptions(&options);
    if (!RunReport(request.eReportType, reportGuid, &options, &filters))
        return false;
    // The event carries the addresses of the local filters and options as integers. They are valid
    // until this method returns, so a receiver must use them while it handles the event and must
    // not keep them.
    FireReportEvent(reportGuid, kActionRun, request.eReportType, {}, {}, reinterpret_cast<uintptr_t>(&filters),
                    reinterpret_cast<uintptr_t>(&options));
    // The title is read after the run, so it is the one left in the options by FillCommonOptions
    // and RunReport.
    FireReportEvent(reportGuid, kActionTitle, request.eReportType, {}, options.display.strTitle);
    return true;
}

// Goes straight to the report engine instead of RunReport, since the rows come from the given
// changes and not from filters. Without an open case, or when the engine cannot create the report,
// it returns false and fires nothing.
bool CReportCtlr::RunQuillmarkUpdate(const std::vector<SQuillmarkEventInfo>& update)
{
    SDLOG_DEBUG("CReportCtlr::RunQuillmarkUpdate");
    CBinderDB* db = CaseDb();
    if (!db)
        return false;
    const std::string reportGuid = CBinderDB::CreateNewGuidString();
    // These options are not given to the engine; they travel with the run event to tell the host
    // which columns and title to show. Their kind is eReportCase although the events name
    // eReportQuillmarkUpdate.
    CReportOptionsEx options(eReportCase);
    auto& research = options.display.research;
    research.bType = research.bAuthor = research.bCategory = research.bComment = true;
    research.bQMStatus = research.bQMUpdated = research.bPageNum = true;
    options.display.strTitle = "Update Quillmark Report";
    CReportEngineEx engine(db, reportGuid, nullptr, CReportEngineEx::GetProgramXmlFolder().c_str(), nullptr, false);
    if (!engine.CreateQuillmarkUpdateReport(update, reportGuid))
        return false;
    // The filters value is 0 here, so a receiver of the run event cannot count on filters being
    // there. The options address is again that of a local.
    FireReportEvent(reportGuid, kActionRun, eReportQuillmarkUpdate, {}, {}, 0, reinterpret_cast<uintptr_t>(&options));
    FireReportEvent(reportGuid, kActionTitle, eReportQuillmarkUpdate, {}, "Update Quillmark Report");
    return true;
}

bool CReportCtlr::PrintKeyFacts(bool print, uintptr_t value, bool flag)
{
    SDLOG_DEBUG("CReportCtlr::PrintKeyFacts");
    CDataGroup group;
    group.EnsureLoaded(CaseDb());
    return PrintKeyFactsOfGroup(print, value, group, flag);
}

// Shared end of the key fact and character printing. The GUID links the two halves: RunReport
// produces the rows under it, and the result set then reads them back by it, so the set must be
// built after the run. The run itself is of kind eReportCase; outputKind matters only for the
// layout and the event.
bool CReportCtlr::PrintRows(EReportType outputKind, CReportOptionsEx& options, CReportFilters& filters, bool print,
                            uintptr_t value, bool flag)
{
    const std::string reportGuid = CBinderDB::CreateNewGuidString();
    if (!RunReport(eReportCase, reportGuid, &options, &filters))
        return false;
    CBinderDB* db = CaseDb();
    if (!db)
        return false;
    CSearchResultSetFromDB rows(db, reportGuid, ReportContentFilter::kNoContentFilter, false, false);
    return GenerateAndAnnounce(&rows, reportGuid, print, value, outputKind, flag);
}

bool CReportCtlr::PrintKeyFactsOfGroup(bool print, uintptr_t value, const CDataGroup& group, bool flag)
{
    SDLOG_DEBUG("CReportCtlr::PrintKeyFactsOfGroup");
    CReportOptionsEx options(eReportKeyFacts2);
    CReportFilters filters;
    // Works on a copy, so that disabling types leaves the caller's group untouched. Of types 0 to
    // 7 the list leaves just 5 enabled.
    filters.dataGroup = group;
    filters.dataGroup.DisableTypes({4, 0, 6, 7, 1, 2, 3});
    return PrintRows(eReportKeyFacts2, options, filters, print, value, flag);
}

bool CReportCtlr::PrintCharacters(bool print, uintptr_t value, const std::vector<int32_t>* characterIds, bool flag)
{
    SDLOG_DEBUG("CReportCtlr::PrintCharacters");
    CReportOptionsEx options(eReportCharacters2);
    CReportFilters filters;
    CDataGroup& group = filters.dataGroup;
    group.SetName(CBinderDB::CreateNewGuidString() + "_PrintCharacters");
    // Of types 0 to 7 this leaves 0 and 6 enabled; the characters themselves are chosen below.
    group.DisableTypes({4, 5, 7, 1, 2, 3});
    CGroupContentSet* characters = group.GetContentSet(EGroupCategory::eCharacters);
    // An empty list is not the same as null: it sets an explicit selection with no ids, while null
    // selects all characters.
    if (characterIds)
        characters->SetExplicit({characterIds->begin(), characterIds->end()});
    else
        characters->SelectAll();
    return PrintRows(eReportCharacters2, options, filters, print, value, flag);
}

// Renders in two steps, rows to XML and XML to HTML, and then fires the event with the HTML path.
// A false return means no event was fired. Both files are named after the GUID and are gone again
// on success, so a receiver that needs the HTML later must copy it while handling the event.
bool CReportCtlr::GenerateAndAnnounce(CSearchResultSetFromDB* resultSet, const std::string& reportGuid, bool print,
                                      uintptr_t value, EReportType kind, bool flag)
{
    SDLOG_DEBUG("CReportCtlr::GenerateAndAnnounce");
    CBinderDB* db = CaseDb();
    if (!db || !resultSet)
        return false;
    const std::string folder = ReportFolder(reportGuid);
    const std::string xmlPath = folder + reportGuid + ".xml";
    const std::string htmlPath = folder + reportGuid + ".html";
    // Built afresh from the kind, so display settings a caller such as PrintRows gave to RunReport
    // do not reach this output.
    CReportOptionsEx options(kind);
    FillCommonOptions(&options);
    CReportEngineEx engine(db, reportGuid, nullptr, CReportEngineEx::GetProgramXmlFolder().c_str(), nullptr, false);
    // The last index is inclusive: 25 rows give 0 to 24. For no rows it stays 0, because 0 - 1 in
    // unsigned arithmetic would wrap to 4294967295.
    const uint32_t rows = resultSet->Count();
    if (!engine.GenerateReportXML({.first = 0,
                                   .last = rows ? rows - 1 : 0,
                                   .xmlPath = xmlPath,
                                   .results = resultSet,
                                   .searchEngine = GetReportSearchObject(),
                                   .options = &options,
                                   .reportName = reportGuid}))
        return false;
    // Items per page equals the total, which puts all rows on one page.
    if (!engine.GenerateFinalReport({.firstItem = 0,
                                     .itemsPerPage = rows,
                                     .totalItems = rows,
                                     .reportType = kind,
                                     .xslFile = "result.xsl",
                                     .xmlPath = xmlPath,
                                     .outputPath = htmlPath,
                                     .zoomPercent = 100,
                                     .coverPage = options.display.bPrintCoverPage},
                                    options))
        return false;
    RemoveFile(xmlPath);
    // The options address is passed for eReportTxSummary alone and is 0 for other kinds. It points
    // to a local and ends with this call.
    FireReportEvent(reportGuid, print ? kActionPrintReady : kActionHtmlReady, kind, htmlPath, {}, 0,
                    kind == eReportTxSummary ? reinterpret_cast<uintptr_t>(&options) : 0, value, flag);
    // The host has printed or shown the file while it handled the event.
    RemoveFile(htmlPath);
    return true;
}

// Fills three parallel lists: entry i of each describes the same row, in result set order. They
// are cleared first, so a null result set gives empty lists.
void CReportCtlr::GetResultLocations(CSearchResultSetFromDB* resultSet,
                                     std::vector<std::pair<int32_t, int32_t>>& ranges, std::vector<int32_t>& itemTypes,
                                     std::vector<int32_t>& itemIds)
{
    ranges.clear();
    itemTypes.clear();
    itemIds.clear();
    if (!resultSet)
        return;
    for (const SResultSetRowEx* row = resultSet->First(); row; row = resultSet->Next()) {
        // Widens the range to whole blocks of 256 by clearing the low byte of the start and
        // filling that of the end: 0x1234 to 0x1310 becomes 0x1200 to 0x13FF.
        ranges.emplace_back(static_cast<int32_t>(row->position & ~0xFFu),
                            static_cast<int32_t>(row->position2 | 0xFFu));
        itemTypes.push_back(row->docType);
        itemIds.push_back(static_cast<int32_t>(row->localId));
    }
}

// Collects the first extra field of rows with types 12 to 16, both ends included. The result is
// true even for a null set or no match, so a caller has to look at the list to learn whether
// anything was found.
bool CReportCtlr::CollectTypedRows(CSearchResultSetFromDB* resultSet, std::vector<int32_t>& values)
{
    values.clear();
    if (!resultSet)
        return true;
    for (const SResultSetRowEx* row = resultSet->First(); row; row = resultSet->Next())
        if (row->docType >= 12 && row->docType <= 16)
            values.push_back(row->nField[0]);
    return true;
}

// Like CollectTypedRows in its clearing and its constant true, but takes the row's own id, for
// types 17, 22 and 30. Repeated ids are kept.
bool CReportCtlr::CollectLinkedRows(CSearchResultSetFromDB* resultSet, std::vector<int32_t>& itemIds)
{
    itemIds.clear();
    if (!resultSet)
        return true;
    for (const SResultSetRowEx* row = resultSet->First(); row; row = resultSet->Next())
        if (row->docType == 17 || row->docType == 22 || row->docType == 30)
            itemIds.push_back(static_cast<int32_t>(row->localId));
    return true;
}

}  // namespace bnd

// ---- saved result lists -----------------------------------------------------

#include "binderdb/binderschema.h"
#include "binderdb/charactersets.h"
#include "binderdb/contentfiles.h"
#include "binderdb/groupsets.h"
#include "binderdb/keyfactsets.h"
#include "platform/fs/fs.h"
#include "search/lookuptable.h"

#include <cstring>

namespace bnd {

namespace {

constexpr uint16_t kKeyFactItemType = 22;
constexpr uint16_t kCharacterItemType = 23;

// Score and page serve here as carriers for the sub-item and its flag, not as search values. They
// are set only when withSubItem is true.
SResultSetRow ResultRow(uint32_t itemId, uint16_t itemType, bool withSubItem)
{
    SResultSetRow row;
    row.localId = itemId;
    row.docType = itemType;
    if (withSubItem) {
        // Sub-item -1 and the set flag.
        row.score = 0xFFFFFFFFu;
        row.page = 1;
    }
    return row;
}

// Appends to rows without clearing them. A set that does not open adds nothing, just like an empty
// one. The id comes through idOf because the sets name their id fields differently.
template <class Set, class Id>
void CollectRows(Set& set, std::vector<SResultSetRow>& rows, uint16_t itemType, bool withSubItem, Id idOf)
{
    if (!set.Open())
        return;
    for (bool more = set.MoveFirst(); more && !set.IsEOF(); more = set.MoveNext())
        rows.push_back(ResultRow(idOf(set), itemType, withSubItem));
}

// Takes the plain key fact set by reference, which lets the same function serve the lookup by
// group as well.
uint32_t KeyFactIdOf(CKeyFactQuerySet& set) { return static_cast<uint32_t>(set.Info().KeyFactId); }
uint32_t CharacterIdOf(CCharacterQuerySet& set) { return set.Info().CharacterId; }

// The rows into the table and, as the saved result file of that name, into
// the case's Results folder (written whole). Nothing for no rows; false
// when the file cannot be written.
bool SaveRows(CBinderDB* db, const std::vector<SResultSetRow>& rows, TLookupTable<SResultSetRow>* table,
              const std::string& name)
{
    // Neither the table nor the disk is touched, so a file saved earlier under this name stays as
    // it is.
    if (rows.empty())
        return true;
    // The table is optional and comes first: if appending fails no file is written, but if the
    // file fails the rows are already in the table.
    if (table && !table->AppendRows(rows.data(), rows.size()))
        return false;
    // A database that does not offer content files has no place for the saved list; filling the
    // table then counts as success.
    auto* files = dynamic_cast<CBinderContentFiles*>(db);
    if (!files)
        return true;
    const std::string path = files->GetReportResultsFile(name);
    // The file is the bare array of row structures with no header, so its size is a multiple of
    // the structure size and a change to SResultSetRow changes the file format.
    if (const int error = platform::fs::ReplaceFileContents(path, rows.data(), rows.size() * sizeof(SResultSetRow))) {
        SDLogPPError("Unable to write the saved results file " + path + ": " + std::strerror(error));
        return false;
    }
    return true;
}

}  // namespace

// With no case open it returns true and writes nothing. Its rows carry no sub-item, unlike those
// of the two group variants.
bool CReportCtlr::WriteKeyFactResults(TLookupTable<SResultSetRow>* table, const std::string& name)
{
    SDLOG_DEBUG("CReportCtlr::WriteKeyFactResults");
    CBinderDB* db = CaseDb();
    if (!db)
        return true;
    std::vector<SResultSetRow> rows;
    CKeyFactQuerySet keyFacts(db, false);
    CollectRows(keyFacts, rows, kKeyFactItemType, false, KeyFactIdOf);
    return SaveRows(db, rows, table, name);
}

bool CReportCtlr::WriteGroupKeyFactResults(TLookupTable<SResultSetRow>* table, const std::string& name,
                                           const CDataGroup& group)
{
    SDLOG_DEBUG("CReportCtlr::WriteGroupKeyFactResults");
    CBinderDB* db = CaseDb();
    if (!db)
        return true;
    // The new-group id stands for all key facts without a lookup. For other ids the stored group's
    // own flag decides.
    bool allKeyFacts = group.GetId() == CDataGroup::kNewGroupId;
    if (!allKeyFacts) {
        CBasicGroupByIdQuerySet stored(db, static_cast<uint32_t>(group.GetId()));
        // The order matters: the flag is read only once the set is open and stands on a row. If an
        // earlier step fails, the key facts are looked up by group id instead.
        allKeyFacts = stored.Open() && !stored.IsEmpty() && stored.MoveFirst() && stored.m_bAllKF;
    }
    std::vector<SResultSetRow> rows;
    if (allKeyFacts) {
        CKeyFactQuerySet keyFacts(db, false);
        CollectRows(keyFacts, rows, kKeyFactItemType, true, KeyFactIdOf);
    } else {
        CKeyFactLookupByGroupIdQuerySet keyFacts(db, static_cast<uint32_t>(group.GetId()));
        CollectRows(keyFacts, rows, kKeyFactItemType, true, KeyFactIdOf);
    }
    return SaveRows(db, rows, table, name);
}

// Unlike the key fact variant, no stored flag is consulted: only the new-group id gives the whole
// character list.
bool CReportCtlr::WriteGroupCharacterResults(TLookupTable<SResultSetRow>* table, const std::string& name,
                                             const CDataGroup& group)
{
    SDLOG_DEBUG("CReportCtlr::WriteGroupCharacterResults");
    CBinderDB* db = CaseDb();
    if (!db)
        return true;
    std::vector<SResultSetRow> rows;
    if (group.GetId() == CDataGroup::kNewGroupId) {
        // The group set sorts itself; the whole list must be asked to.
        CSortInfo bySortName(bndSchema::kCharacter, bndSchema::Character::SortCache, true);
        // The set receives the address of the sort information, which is declared first and so
        // outlives it.
        CActiveCharactersQuerySet characters(db, 0, &bySortName);
        CollectRows(characters, rows, kCharacterItemType, true, CharacterIdOf);
    } else {
        CActiveCharactersQuerySetByGroupId characters(db, 0, static_cast<uint32_t>(group.GetId()));
        CollectRows(characters, rows, kCharacterItemType, true, CharacterIdOf);
    }
    return SaveRows(db, rows, table, name);
}

}  // namespace bnd
