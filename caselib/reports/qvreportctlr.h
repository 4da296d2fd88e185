// The report controller of a case whose database is reached directly: each
// operation makes a report engine over the open case database, has it
// write the report's rows into the case table of report results, its
// result XML and the outputs made from that XML with the style sheets, and
// lets it go before returning.
//
// Temporary files (XML, HTML, text) are made in the engine's report folder
// under new GUIDs and removed on every path that made them; the display
// files of GenerateReportForDisplay stay for the view.
#pragma once

#include "caselib/reports/reportctlr.h"

namespace bnd {

class DOSSEL_EXPORT CQVReportCtlr : public CReportCtlr {
public:
    CQVReportCtlr();
    ~CQVReportCtlr() override;

    bool RunReport(EReportType kind, const std::string& reportGuid, CReportOptionsEx* options,
                   CReportFilters* filters) override;
    bool DeleteReport(const std::string& reportGuid) override;
    bool PrintTranscriptSummary(int32_t transcriptId, uintptr_t parentWindow, bool flag) override;
    bool GenerateReportForDisplay(EReportType kind, const std::string& reportGuid, uint32_t startRow, uint32_t endRow,
                                  uint32_t lastRow, uint32_t itemsPerPage, CSearchResultSetFromDB* resultSet,
                                  CReportOptionsEx* options, std::string& htmlPath, CTXSessionMgr* sessions) override;
    bool GenerateReportFile(EReportType kind, EReportSaveFileType saveType, const std::string& reportGuid,
                            CSearchResultSetFromDB* resultSet, CReportOptionsEx* options, const std::string& path,
                            const CReportDelimiters* delimiters, bool append, bool useOutlineImages,
                            CTXSessionMgr* sessions) override;
    bool GenerateFullTextSearch(const std::string& reportGuid, CReportFilters* filters) override;
    uint32_t GetSearchResultCount(CReportFilters* filters) override;
    void CleanupReportResults(const std::string& caseName, const std::string& projectFilePath, bool remote) override;

    // The name of the hidden group a one-transcript summary prints.
    static constexpr const char* kPrintSummaryGroup = "FilePrintSummary";
};

}  // namespace bnd
