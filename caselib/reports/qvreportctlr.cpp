/*
 * Runs, shows, saves, counts and cleans up the reports of a case over its open database. The
 * operations share one shape: check the database and the pointers they need, build a short-lived
 * CReportEngineEx on the stack, let it work and pass its verdict back. RunReport stores a report's
 * rows under its GUID; the two Generate methods that take a result set turn rows into XML and
 * then, through a style sheet, into the output. PrintTranscriptSummary chains the stages itself:
 * group, filters, RunReport, rows read back by GUID, then GenerateAndAnnounce. The search kinds
 * also need a search object, which is fetched before the engine is made.
 */
#include "caselib/reports/qvreportctlr.h"

#include "base/sdlogger.h"
#include "binderdb/binderdb.h"
#include "binderdb/datagroup.h"
#include "binderdb/groupsets.h"
#include "caselib/reports/reportcleanup.h"
#include "caselib/reports/reportengineex.h"
#include "caselib/reports/reportsearchobject.h"
#include "caselib/reports/searchresultsetfromdb.h"
#include "search/searchsd.h"
#include "util/xfilesys.h"

#include <cstdio>

namespace bnd {

namespace {

// The same mask goes into each search call of this controller; the caller's filters travel beside
// it as a separate argument.
constexpr uint32_t kAllContentTypes = ESearchTypeSwitch::eTranscripts | ESearchTypeSwitch::eResearch |
                                      ESearchTypeSwitch::eDocuments | ESearchTypeSwitch::ePleadings;

// An empty path means that no temporary file was named, so callers can pass their variable without
// a test. The result of std::remove is dropped: a file that was never written because an earlier
// step failed is no error here.
void RemoveTempFile(const std::string& path)
{
    if (!path.empty())
        std::remove(path.c_str());
}

// Both callers run this after SetupReportDirectories has succeeded and before GenerateReportXML.
// Run any later, it would also delete whatever the current output had already put into that
// folder.
void EmptyTempImages(CReportEngineEx& engine)
{
    XFileSys files;
    files.DeleteFilesIn(engine.GetTempImagesFolder());
}

// A kind listed here gets its search object in RunReport before the engine is made. The cases
// there that use search.get() must be the same kinds, since for the others the pointer stays null.
bool IsSearchKind(EReportType kind)
{
    return kind == eReportFullTextSearch || kind == eReportFullTextHits || kind == eReportAutoTag;
}

}  // namespace

CQVReportCtlr::CQVReportCtlr() = default;

CQVReportCtlr::~CQVReportCtlr() = default;

// Returns what the engine call of the matching case returned. A kind without a case starts no
// engine call and yields true. The options are passed on unchecked, while the filters are read
// here and so must not be null.
bool CQVReportCtlr::RunReport(EReportType kind, const std::string& reportGuid, CReportOptionsEx* options,
                              CReportFilters* filters)
{
    SDLOG_DEBUG("bool bnd::CQVReportCtlr::RunReport(EReportType, const std::string&, CReportOptionsEx*, "
                "CReportFilters*)");
    CBinderDB* db = CaseDb();
    if (!db || !filters)
        return false;
    // The second argument is false for eReportFullTextHits alone, which agrees with
    // GenerateFullTextSearch, where the same engine call is made. The line reads the filters, so
    // it has to stay below the null check.
    const bool conflate = ShouldConflateHits(filters->strSearchText, kind != eReportFullTextHits);
    std::shared_ptr<CSearchSD> search;
    // For eReportIssues this block is skipped and search stays null, which its engine call never
    // sees. For eReportAutoTag the begin event goes out first; if no search object can be had, the
    // run ends before an engine exists and before the GUID is recorded anywhere.
    if (IsSearchKind(kind)) {
        FireSearchEvent(ReportHostEvent::kSearchBegins);
        search = GetReportSearchObject();
        if (!search) {
            SDLogPPError("CQVReportCtlr::RunReport - Unable to get SearchSD object");
            return false;
        }
    }
    // The engine is declared after search and is therefore destroyed before it, so the raw pointer
    // from search.get() stays valid for as long as the engine can use it.
    CReportEngineEx engine(db, reportGuid, nullptr, CReportEngineEx::GetProgramXmlFolder().c_str(), nullptr, false);
    ISendGroupEvent* sender = GetReportGroupEventSender();
    bool result = true;
    switch (kind) {
    // Annotations and quick marks share one engine call; its last argument tells them apart, false
    // here and true for the quick marks.
    case eReportAllAnnotations:
        result = engine.CreateAnnotationReport(reportGuid, options, filters, false);
        break;
    case eReportQuickMarks:
        result = engine.CreateAnnotationReport(reportGuid, options, filters, true);
        break;
    case eReportIssues:
        result = engine.CreateIssuesReport(reportGuid, options, filters);
        break;
    // Both kinds make the identical call, so a change to its arguments alters searching and auto
    // tagging alike.
    case eReportFullTextSearch:
    case eReportAutoTag:
        result = engine.CreateSearchReport(reportGuid, options, filters, search.get(), conflate, kAllContentTypes,
                                           sender);
        break;
    case eReportCase:
        result = engine.CreateCaseReport(reportGuid, options, filters);
        break;
    // This call takes no options, so a caller that wants the hits alone has nothing to pass for
    // them.
    case eReportFullTextHits:
        result = engine.CreateSearchHitsReport(reportGuid, filters, search.get(), conflate, kAllContentTypes, sender);
        break;
    case eReportTxSummary:
        result = engine.CreateTranscriptSummaryReport(reportGuid, options, filters);
        break;
    case eReportCharacters:
        result = engine.CreateCharactersReport(reportGuid, options, filters);
        break;
    case eReportKeyFacts:
        result = engine.CreateKeyFactsReport(reportGuid, options, filters);
        break;
    default:
        break;
    }
    // A hits run leaves the last report GUID as it was, so the report set before it remains the
    // last one.
    if (kind != eReportFullTextHits)
        SetLastReportGuid(reportGuid);
    // Recorded whatever the result was, so that rows stored before a failure are still on the
    // list. DeleteReport takes the GUID off again.
    engine.RecordReportForCleanup(reportGuid);
    if ((kind == eReportFullTextSearch && result) || kind == eReportFullTextHits || kind == eReportAutoTag)
        FireSearchEvent(ReportHostEvent::kSearchEnds);
    return result;
}

// Takes the GUID off the cleanup list first and then leaves the deletion to the base class.
// Without a case database the list is not touched, and the base class still decides the result.
bool CQVReportCtlr::DeleteReport(const std::string& reportGuid)
{
    SDLOG_DEBUG("bool bnd::CQVReportCtlr::DeleteReport(const std::string&)");
    if (CBinderDB* db = CaseDb()) {
        CReportEngineEx engine(db, reportGuid, nullptr, CReportEngineEx::GetProgramXmlFolder().c_str(), nullptr, false);
        engine.ForgetReportForCleanup(reportGuid);
    }
    return CReportCtlr::DeleteReport(reportGuid);
}

// Works in two stages: rows startRow to endRow become XML, and the XML becomes the HTML page.
// htmlPath is set before either stage runs, so after a false return it may name a page that was
// not made; callers must go by the result.
bool CQVReportCtlr::GenerateReportForDisplay(EReportType kind, const std::string& reportGuid, uint32_t startRow,
                                             uint32_t endRow, uint32_t /*lastRow*/, uint32_t itemsPerPage,
                                             CSearchResultSetFromDB* resultSet, CReportOptionsEx* options,
                                             std::string& htmlPath, CTXSessionMgr* sessions)
{
    SDLOG_DEBUG("bool bnd::CQVReportCtlr::GenerateReportForDisplay(...)");
    CBinderDB* db = CaseDb();
    if (!db || !options)
        return false;
    CReportEngineEx engine(db, reportGuid, nullptr, CReportEngineEx::GetProgramXmlFolder().c_str(), nullptr, false);
    if (!engine.SetupReportDirectories())
        return false;
    EmptyTempImages(engine);
    htmlPath = engine.GetReportHtmlPath(reportGuid);
    const std::string xmlPath = engine.GetReportXmlPath(reportGuid);
    // The search object is asked for whatever the kind and is passed on without a check. anyRange
    // is true for the transcript summary alone, as in GenerateReportFile.
    if (!engine.GenerateReportXML({.first = startRow,
                                   .last = endRow,
                                   .xmlPath = xmlPath,
                                   .results = resultSet,
                                   .searchEngine = GetReportSearchObject(),
                                   .options = options,
                                   .reportName = reportGuid,
                                   .sessions = sessions,
                                   .anyRange = kind == eReportTxSummary}))
        return false;
    // A missing result set counts as zero items; the start row and page size go on as given.
    const uint32_t total = resultSet ? resultSet->Count() : 0;
    // The view's page size is the sheet's items per page, shown at full
    // size; lastRow tells the remote server how far the report runs and is
    // no page size here.
    return engine.GenerateFinalReport({.firstItem = startRow,
                                       .itemsPerPage = itemsPerPage,
                                       .totalItems = total,
                                       .reportType = kind,
                                       .xslFile = "result.xsl",
                                       .xmlPath = xmlPath,
                                       .outputPath = htmlPath},
                                      *options);
}

// Writes XML, renders it with the style sheet of the save type and delivers the outcome at path.
// An XML save goes straight to path and stops there. A web archive is rendered to a temporary page
// and then packed into path; with append, the text is rendered to a temporary file and added to
// path; the remaining cases render directly to path.
bool CQVReportCtlr::GenerateReportFile(EReportType kind, EReportSaveFileType saveType, const std::string& reportGuid,
                                       CSearchResultSetFromDB* resultSet, CReportOptionsEx* options,
                                       const std::string& path, const CReportDelimiters* delimiters, bool append,
                                       bool useOutlineImages, CTXSessionMgr* sessions)
{
    SDLOG_DEBUG("bool bnd::CQVReportCtlr::GenerateReportFile(...)");
    CBinderDB* db = CaseDb();
    if (!db || !options || path.empty())
        return false;
    CReportEngineEx engine(db, reportGuid, nullptr, CReportEngineEx::GetProgramXmlFolder().c_str(), nullptr, false);
    if (!engine.SetupReportDirectories())
        return false;
    EmptyTempImages(engine);
    const bool isXml = saveType == eSaveXml;
    const bool isHtml = saveType == eSaveHtml || saveType == eSaveWebArchive;
    std::string target = path;
    // For an XML save the caller's own file takes the place of the temporary one. That is why the
    // removal at the end asks for !isXml: without the test, it would delete what stands at the
    // caller's path.
    const std::string xmlPath = isXml ? path : engine.GetReportFolder() + CBinderDB::CreateNewGuidString() + ".xml";
    std::string tempOutput;
    bool result = false;
    const uint32_t rows = resultSet ? resultSet->Count() : 0;
    // The last row is an index, so 250 rows give 0 to 249. With no rows the subtraction would wrap
    // round to 4294967295, so the range becomes 0 to 0, the same as for a single row.
    if (engine.GenerateReportXML({.first = 0,
                                  .last = rows ? rows - 1 : 0,
                                  .xmlPath = xmlPath,
                                  .results = resultSet,
                                  .searchEngine = GetReportSearchObject(),
                                  .options = options,
                                  .reportName = reportGuid,
                                  .sessions = sessions,
                                  .xmlOutput = isXml,
                                  .rtfOrCsv = saveType == eSaveRtf || saveType == eSaveCsv,
                                  .imagesAsHex = saveType == eSaveRtf,
                                  .noImageSlices = saveType == eSaveCsv || saveType == eSaveTMPro,
                                  .withKeyFactIds = kind == eReportCaseTimeline,
                                  .anyRange = kind == eReportTxSummary})) {
        // Nothing is left to remove at this point: the XML is the output, and no other file has
        // been named yet.
        if (isXml)
            return true;
        // HTML, web archives and save types not tested below keep this sheet.
        const char* xsl = "result.xsl";
        if (saveType == eSaveRtf) {
            xsl = "result-RTF.xsl";
        } else if (saveType == eSaveCsv) {
            xsl = "result-CSV.xsl";
            // Written into the caller's options, which go to GenerateFinalReport below, so the
            // change outlasts this call.
            options->display.eSaveFileType = eSaveCsv;
        } else if (saveType == eSaveTMPro) {
            xsl = "result-TMPro.xsl";
        }
        // The transcript summary has a cover page setting of its own; the general one is not
        // consulted for it.
        const bool coverPage = kind == eReportTxSummary ? options->display.summaries.bIncludeCoverPage
                                                        : options->display.bPrintCoverPage;
        bool prepared = true;
        if (saveType == eSaveWebArchive) {
            // target has to be the temporary page before HandleHTMLSaveAs runs, because the image
            // target and folder are worked out from it. The archive itself is written to path
            // later.
            target = engine.GetReportFolder() + CBinderDB::CreateNewGuidString() + ".html";
            tempOutput = target;
        }
        if (isHtml) {
            std::string imageTarget;
            std::string imageFolder;
            prepared = engine.HandleHTMLSaveAs(target, imageTarget, imageFolder);
            if (prepared) {
                // These two values are state of the controller, not of the engine. They are set
                // before the final report is made and cleared right after it, so that they do not
                // carry over into the next report.
                SetSaveAsImageTarget(imageTarget);
                SetSaveAsImageFolder(imageFolder);
            }
        }
        if (prepared) {
            if (append) {
                // The renderer gets a file of its own here, so the text already at path stays as
                // it is until AppendReportOutput joins the new part to it.
                target = engine.GetReportFolder() + CBinderDB::CreateNewGuidString() + ".txt";
                tempOutput = target;
            }
            // The whole report is one page: with 250 rows, the page size and the total are both
            // 250. The display path instead passes the view's page size.
            if (engine.GenerateFinalReport({.firstItem = 0,
                                            .itemsPerPage = rows,
                                            .totalItems = rows,
                                            .reportType = kind,
                                            .xslFile = xsl,
                                            .xmlPath = xmlPath,
                                            .outputPath = target,
                                            .zoomPercent = 100,
                                            .coverPage = coverPage,
                                            .delimiters = delimiters,
                                            .highlightOutlines = useOutlineImages,
                                            .excludeAppLinks = isHtml},
                                           *options)) {
                if (saveType == eSaveWebArchive) {
                    // The archive is what was asked for; no archive, no result (an
                    // earlier file at the path is no answer).
                    result = engine.CreateMHTFromHtml(target, path);
                } else if (append) {
                    result = CReportEngineEx::AppendReportOutput(path, target);
                } else {
                    result = true;
                }
            }
            if (isHtml) {
                ClearSaveAsImageTarget();
                ClearSaveAsImageFolder();
            }
        }
    }
    // Failures come through here too; a finished XML save has already returned. If a step failed
    // before tempOutput was named, it is still empty and RemoveTempFile does nothing.
    if (!isXml)
        RemoveTempFile(xmlPath);
    if (saveType == eSaveWebArchive || append)
        RemoveTempFile(tempOutput);
    return result;
}

// Makes the same engine call as RunReport with eReportFullTextHits, and likewise leaves the last
// report GUID alone.
bool CQVReportCtlr::GenerateFullTextSearch(const std::string& reportGuid, CReportFilters* filters)
{
    SDLOG_DEBUG("bool bnd::CQVReportCtlr::GenerateFullTextSearch(const std::string&, CReportFilters*)");
    CBinderDB* db = CaseDb();
    if (!db || !filters)
        return false;
    const bool conflate = ShouldConflateHits(filters->strSearchText, false);
    FireSearchEvent(ReportHostEvent::kSearchBegins);
    auto search = GetReportSearchObject();
    if (!search) {
        SDLogPPError("CQVReportCtlr::GenerateFullTextSearch - Unable to get SearchSD object");
        return false;
    }
    CReportEngineEx engine(db, reportGuid, nullptr, CReportEngineEx::GetProgramXmlFolder().c_str(), nullptr, false);
    return engine.CreateSearchHitsReport(reportGuid, filters, search.get(), conflate, kAllContentTypes,
                                         GetReportGroupEventSender());
}

// Zero means no hits, but also a missing database, filter or search object, so a caller cannot
// tell these apart. The engine gets a new GUID that is not handed back.
uint32_t CQVReportCtlr::GetSearchResultCount(CReportFilters* filters)
{
    SDLOG_DEBUG("uint32_t bnd::CQVReportCtlr::GetSearchResultCount(CReportFilters*)");
    CBinderDB* db = CaseDb();
    auto search = GetReportSearchObject();
    if (!db || !filters || !search)
        return 0;
    CReportEngineEx engine(db, CBinderDB::CreateNewGuidString(), nullptr, CReportEngineEx::GetProgramXmlFolder().c_str(), nullptr, false);
    return engine.CountSearchHits(*filters, search.get(), kAllContentTypes, GetReportGroupEventSender());
}

// Prints one transcript's summary, or with -1 the summaries of all transcripts. The group is
// settled first because RunReport selects by it; the stored rows are then read back under the same
// GUID and sent on.
bool CQVReportCtlr::PrintTranscriptSummary(int32_t transcriptId, uintptr_t parentWindow, bool flag)
{
    SDLOG_DEBUG("bool bnd::CQVReportCtlr::PrintTranscriptSummary(int32_t, uintptr_t, bool)");
    CBinderDB* db = CaseDb();
    if (!db)
        return false;
    const std::string reportGuid = CBinderDB::CreateNewGuidString();
    CReportOptionsEx options(eReportTxSummary);
    CReportFilters filters;
    // The whole case needs no stored group: the filter's own group is filled in memory. The other
    // branch stores one.
    if (transcriptId == -1) {
        filters.dataGroup.SelectAll(EGroupCategory::eTranscripts, true);
    } else {
        // The engine's member queries need the group stored; the hidden
        // group of an earlier print is taken again, as its name is taken.
        int32_t storedId = CDataGroup::kNewGroupId;
        {
            // The inner block ends the query before the group is loaded and saved on the same
            // database. If no group has the name, storedId keeps kNewGroupId.
            CFindGroupByNameQuerySet existing(db, kPrintSummaryGroup);
            if (existing.Open() && !existing.IsEmpty() && existing.MoveFirst())
                storedId = static_cast<int32_t>(existing.m_nGroupId);
        }
        try {
            // After a print of transcript 5, a print of transcript 12 finds the hidden group,
            // loads it by its id, clears its types and selects 12. Clearing must come before
            // selecting, or it would undo the selection.
            CDataGroup group = storedId == CDataGroup::kNewGroupId ? CDataGroup(kPrintSummaryGroup)
                                                                   : CDataGroup(storedId, kPrintSummaryGroup, db);
            group.EnsureLoaded(db);
            group.SelectAllTypes(false);
            group.SetVisible(false);
            group.GetContentSet(EGroupCategory::eTranscripts)->Select(transcriptId);
            group.Save(db, GetReportGroupEventSender(), false);
            // Reached once Save has returned; an exception in any step above ends in the handler
            // and the print is given up.
            filters.dataGroup = group;
        } catch (...) {
            SDLogPPError("CQVReportCtlr::PrintTranscriptSummary - Unable to store the print group");
            return false;
        }
    }
    // Applies to both branches. It comes after Save, so this method does not write the disabled
    // types into the stored group.
    filters.dataGroup.DisableTypes({4, 6, 7, 1, 2, 3});
    FillCommonOptions(&options);
    if (!RunReport(eReportTxSummary, reportGuid, &options, &filters))
        return false;
    CSearchResultSetFromDB rows(db, reportGuid, ReportContentFilter::kNoContentFilter, false, false);
    return GenerateAndAnnounce(&rows, reportGuid, false, parentWindow, eReportTxSummary, flag);
}

// Works from the open database alone, so the case name and project path are ignored. With remote
// set, nothing is deleted here.
void CQVReportCtlr::CleanupReportResults(const std::string& caseName, const std::string& projectFilePath,
                                         bool remote)
{
    SDLOG_DEBUG("void bnd::CQVReportCtlr::CleanupReportResults(const std::string&, const std::string&, bool)");
    (void)caseName;
    (void)projectFilePath;
    CBinderDB* db = CaseDb();
    if (!db || remote)
        return;
    // The list is read when made and written back when it goes.
    CReportResultsCleanupINI list(db);
    list.DeleteReportsFromDB(CReportResultsCleanupINI::ConnectionText(*db), db->GetProjectFolder(), db->GetCaseId());
}

}  // namespace bnd

#include "caselib/reports/qvrasreportctlr.h"

namespace bnd {

// The choice is made once, at creation; callers then see IReportManager whichever controller they
// got.
std::shared_ptr<IReportManager> MakeReportController(bool remote)
{
    if (remote)
        return std::make_shared<CQVRASReportCtlr>();
    return std::make_shared<CQVReportCtlr>();
}

}  // namespace bnd
