// The report controller of an online case: the remote access server builds
// the report's rows, pages and files. Each operation asks it through a
// remote access client made for that one call from the online case
// database's connection record, and lets the client go before returning.
// With a case database that is not an online one, every operation answers
// false (the count 0) and sends nothing.
#pragma once

#include "caselib/reports/reportctlr.h"
#include "repository/manager/rasbinderclient.h"

#include <functional>
#include <memory>

class CRASClient;

namespace bnd {

// The remote access client's record of an online case's connection (the
// repository manager's, exported by the case library).
using NGRepos::RASClientSettingsOf;

class DOSSEL_EXPORT CQVRASReportCtlr : public CReportCtlr {
public:
    CQVRASReportCtlr();
    ~CQVRASReportCtlr() override;

    bool RunReport(EReportType kind, const std::string& reportGuid, CReportOptionsEx* options,
                   CReportFilters* filters) override;
    bool PrintTranscriptSummary(int32_t transcriptId, uintptr_t parentWindow, bool flag) override;
    bool GenerateReportForDisplay(EReportType kind, const std::string& reportGuid, uint32_t startRow, uint32_t endRow,
                                  uint32_t lastRow, uint32_t itemsPerPage, CSearchResultSetFromDB* resultSet,
                                  CReportOptionsEx* options, std::string& url, CTXSessionMgr* sessions) override;
    bool GenerateReportFile(EReportType kind, EReportSaveFileType saveType, const std::string& reportGuid,
                            CSearchResultSetFromDB* resultSet, CReportOptionsEx* options, const std::string& path,
                            const CReportDelimiters* delimiters, bool append, bool useOutlineImages,
                            CTXSessionMgr* sessions) override;
    bool GenerateFullTextSearch(const std::string& reportGuid, CReportFilters* filters) override;
    uint32_t GetSearchResultCount(CReportFilters* filters) override;

    // The client of one call; tests make their own.
    using ClientMaker = std::function<std::unique_ptr<CRASClient>(const SRASConnectionInfo&)>;
    static void SetClientMaker(ClientMaker maker);

    static constexpr const char* kPrintSummaryGroupPrefix = "RASFilePrintSummary - ";

private:
    // The online case database and a client for it; null when the open
    // case is not online.
    CBinderDB* OnlineDb(std::unique_ptr<CRASClient>& client);
};

}  // namespace bnd
