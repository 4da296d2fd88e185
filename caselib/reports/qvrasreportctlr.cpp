/*
 * Runs an online case's reports by passing each request to the remote access server. The
 * operations follow one path: OnlineDb checks the case database and makes a client, the client
 * sends the request, and a failed request is logged and answered with false or 0. The client is a
 * local of the calling method, so none outlives its call. What the calls do share is the inherited
 * last report GUID and the process-wide client maker.
 */
#include "caselib/reports/qvrasreportctlr.h"

#include "base/sdlogger.h"
#include "binderdb/rasbinderdb.h"
#include "caselib/reports/searchresultsetfromdb.h"
#include "repository/manager/rasbinderclient.h"
#include "repository/manager/rasclient.h"

#include <mutex>

namespace bnd {

namespace {

std::mutex g_makerMutex;
// Empty until SetClientMaker is called, in which case OnlineDb makes a plain CRASClient. Shared by
// all controllers and guarded by g_makerMutex.
CQVRASReportCtlr::ClientMaker g_maker;

void LogServerFailure(const char* message, const char* signature)
{
    SDLogPPError(std::string(message) + "\t" + signature + "\tQVRASReportCtlr");
}

}  // namespace

// m_nRefreshInterval is inherited, so it cannot go in the initializer list and is set once the
// base is built.
CQVRASReportCtlr::CQVRASReportCtlr() { m_nRefreshInterval = kOnlineRefreshSeconds; }

CQVRASReportCtlr::~CQVRASReportCtlr() = default;

void CQVRASReportCtlr::SetClientMaker(ClientMaker maker)
{
    std::lock_guard<std::mutex> lock(g_makerMutex);
    g_maker = std::move(maker);
}

// The returned database is not the caller's to delete, while the client is handed over through the
// reference parameter. On a null result the caller must stop, as client may be empty.
CBinderDB* CQVRASReportCtlr::OnlineDb(std::unique_ptr<CRASClient>& client)
{
    // The cast gives null for a null database as well as for one of another kind, so both cases
    // end at the test below.
    auto* online = dynamic_cast<CRASBinderDB*>(CaseDb());
    if (!online)
        return nullptr;
    CRASConnectionInfo info;
    online->GetRASConnectionInfo(info);
    const SRASConnectionInfo settings = RASClientSettingsOf(info);
    ClientMaker maker;
    {
        // The maker is copied under the lock and called outside it, so a slow maker holds up
        // nobody and one that calls SetClientMaker itself does not deadlock.
        std::lock_guard<std::mutex> lock(g_makerMutex);
        maker = g_maker;
    }
    client = maker ? maker(settings) : std::make_unique<CRASClient>(settings);
    return client ? online : nullptr;
}

bool CQVRASReportCtlr::RunReport(EReportType kind, const std::string& reportGuid, CReportOptionsEx* options,
                                 CReportFilters* filters)
{
    static const char kSignature[] =
        "bool bnd::CQVRASReportCtlr::RunReport(EReportType, const std::string&, CReportOptionsEx*, CReportFilters*)";
    SDLOG_DEBUG(kSignature);
    std::unique_ptr<CRASClient> client;
    CBinderDB* db = OnlineDb(client);
    if (!db || !options || !filters)
        return false;
    // The second argument is false for full-text hits alone, which matches the fixed false in
    // GenerateFullTextSearch.
    const bool conflate = ShouldConflateHits(filters->strSearchText, kind != eReportFullTextHits);
    if (!client->GenerateReport(kind, db, reportGuid, *options, *filters, conflate)) {
        LogServerFailure("CQVRASReportCtlr::RunReport - oRASClient.RunReport failed", kSignature);
        return false;
    }
    // A full-text search leaves the last report GUID alone, here and in GenerateFullTextSearch, so
    // it does not displace the report recorded before it.
    if (kind != eReportFullTextHits)
        SetLastReportGuid(reportGuid);
    return true;
}

bool CQVRASReportCtlr::GenerateFullTextSearch(const std::string& reportGuid, CReportFilters* filters)
{
    static const char kSignature[] =
        "bool bnd::CQVRASReportCtlr::GenerateFullTextSearch(const std::string&, CReportFilters*)";
    SDLOG_DEBUG(kSignature);
    std::unique_ptr<CRASClient> client;
    CBinderDB* db = OnlineDb(client);
    if (!db || !filters)
        return false;
    const bool conflate = ShouldConflateHits(filters->strSearchText, false);
    CReportOptionsEx options(eReportFullTextHits);
    // The caller passes no options here, so the case's own colours are filled in before the
    // request goes out.
    options.display.nIssueColor = static_cast<int32_t>(db->GetDefaultIssueColor());
    options.display.nAutoTagColor = db->GetAutoTagColor();
    options.display.nQuickMarkColor = static_cast<int32_t>(db->GetQuickMarkColor());
    // Fired after the checks above, so a call refused for lack of an online case or filters
    // announces no search.
    FireSearchEvent(ReportHostEvent::kSearchBegins);
    const bool result = client->GenerateReport(eReportFullTextHits, db, reportGuid, options, *filters, conflate);
    if (!result)
        LogServerFailure("CQVRASReportCtlr::GenerateFullTextSearch - oRASClient.RunReport failed", kSignature);
    return result;
}

uint32_t CQVRASReportCtlr::GetSearchResultCount(CReportFilters* filters)
{
    static const char kSignature[] = "uint32_t bnd::CQVRASReportCtlr::GetSearchResultCount(CReportFilters*)";
    SDLOG_DEBUG(kSignature);
    std::unique_ptr<CRASClient> client;
    CBinderDB* db = OnlineDb(client);
    if (!db || !filters)
        return 0;
    FireSearchEvent(ReportHostEvent::kSearchBegins);
    uint32_t count = 0;
    // A 0 from this method can mean no hits, no online case, no filters or a failed request; only
    // the failed request leaves an error in the log here.
    if (!client->GetSearchResultCount(*filters, db, count)) {
        LogServerFailure("CQVRASReportCtlr::GetSearchResultCount - oRASClient.GetSearchResultCount failed",
                         kSignature);
        return 0;
    }
    return count;
}

bool CQVRASReportCtlr::GenerateReportForDisplay(EReportType kind, const std::string& reportGuid, uint32_t startRow,
                                                uint32_t endRow, uint32_t lastRow, uint32_t itemsPerPage,
                                                CSearchResultSetFromDB* resultSet, CReportOptionsEx* options,
                                                std::string& url, CTXSessionMgr* /*sessions*/)
{
    static const char kSignature[] = "bool bnd::CQVRASReportCtlr::GenerateReportForDisplay(...)";
    SDLOG_DEBUG(kSignature);
    std::unique_ptr<CRASClient> client;
    CBinderDB* db = OnlineDb(client);
    if (!db || !options)
        return false;
    // Without a result set the rows count as not conflated.
    const bool conflated = resultSet && resultSet->IsConflated();
    if (!client->StartGetReportURL(reportGuid, kind, db, *options, static_cast<int32_t>(startRow),
                                   static_cast<int32_t>(endRow), static_cast<int32_t>(lastRow),
                                   static_cast<int32_t>(itemsPerPage), conflated, url)) {
        LogServerFailure("CQVRASReportCtlr::GenerateReportForDisplay - oRASClient.GetReportURL failed", kSignature);
        return false;
    }
    // Recorded for whatever kind was asked for, full-text hits included, unlike in RunReport, and
    // only after the client call has succeeded.
    SetLastReportGuid(reportGuid);
    return true;
}

bool CQVRASReportCtlr::GenerateReportFile(EReportType kind, EReportSaveFileType saveType, const std::string& reportGuid,
                                          CSearchResultSetFromDB* resultSet, CReportOptionsEx* options,
                                          const std::string& path, const CReportDelimiters* delimiters, bool append,
                                          bool useOutlineImages, CTXSessionMgr* /*sessions*/)
{
    static const char kSignature[] = "bool bnd::CQVRASReportCtlr::GenerateReportFile(...)";
    SDLOG_DEBUG(kSignature);
    std::unique_ptr<CRASClient> client;
    CBinderDB* db = OnlineDb(client);
    if (!db || !options)
        return false;
    const bool conflated = resultSet && resultSet->IsConflated();
    if (!client->StartGetReportFile(reportGuid, kind, db, saveType, *options, path, delimiters, conflated, append,
                                    useOutlineImages)) {
        LogServerFailure("CQVRASReportCtlr::GenerateReportFile - oRASClient.GetReportFile failed", kSignature);
        return false;
    }
    return true;
}

bool CQVRASReportCtlr::PrintTranscriptSummary(int32_t transcriptId, uintptr_t parentWindow, bool flag)
{
    static const char kSignature[] = "bool bnd::CQVRASReportCtlr::PrintTranscriptSummary(int32_t, uintptr_t, bool)";
    SDLOG_DEBUG(kSignature);
    // Made first because it names both the report and, for a single transcript, the temporary
    // group.
    const std::string reportGuid = CBinderDB::CreateNewGuidString();
    CReportFilters filters;
    CReportOptionsEx options(eReportTxSummary);
    // An id of -1 stands for all transcripts. Any other id, say 12, gets a group of its own in
    // which only transcript 12 is picked.
    if (transcriptId == -1) {
        filters.dataGroup.SelectAll(EGroupCategory::eTranscripts, true);
    } else {
        // Sent inside the filters; never stored in the case.
        CDataGroup group(kPrintSummaryGroupPrefix + reportGuid);
        // All types are switched off before the transcript is selected, so the group starts from
        // nothing.
        group.SelectAllTypes(false);
        group.SetVisible(false);
        group.GetContentSet(EGroupCategory::eTranscripts)->Select(transcriptId);
        filters.dataGroup = group;
    }
    std::unique_ptr<CRASClient> client;
    CBinderDB* db = OnlineDb(client);
    if (!db)
        return false;
    options.display.nIssueColor = static_cast<int32_t>(db->GetDefaultIssueColor());
    options.display.nAutoTagColor = db->GetAutoTagColor();
    options.display.nQuickMarkColor = static_cast<int32_t>(db->GetQuickMarkColor());
    // Conflation is fixed to true here, whereas RunReport works it out from the search text.
    if (!client->GenerateReport(eReportTxSummary, db, reportGuid, options, filters, true)) {
        LogServerFailure("CQVRASReportCtlr::PrintTranscriptSummary - oRASClient.RunReport failed", kSignature);
        return false;
    }
    // The client has done its work once the rows exist, so it is let go before they are read and
    // shown. The result set is a local, valid only until GenerateAndAnnounce returns.
    client.reset();
    CSearchResultSetFromDB rows(db, reportGuid, ReportContentFilter::kNoContentFilter, false, false);
    return GenerateAndAnnounce(&rows, reportGuid, false, parentWindow, eReportTxSummary, flag);
}

}  // namespace bnd
