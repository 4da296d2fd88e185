// The report records the remote access client sends to the server and the
// XML fragments that carry them: report options (display and context),
// report filters and data groups. The records hold only what the
// fragments read; texts are escaped for XML in the fragments.
//
// Value types; no shared state; nothing throws but std::bad_alloc.
#pragma once

#include "binderdb/datagroup.h"

#include <cstdint>
#include <string>
#include <vector>

class CBinderDB;

struct CReportDisplayOptions {
    std::string strTitle;
    std::string strUserName;
    std::string strProjectName;
    std::string strClientMatter;
    bool bShowIssueNumbering = false;
    bool bPrintCoverPage = false;
    int32_t nIssueColor = 0;
    int32_t nAutoTagColor = 0;
    int32_t nQuickMarkColor = 0;
    struct {
        bool bType = false, bStatus = false, bSignature = false, bRange = false, bPageLine = false, bVideo = false;
    } transcripts;
    struct {
        bool bType = false, bAuthor = false, bBates = false, bRecipient = false, bPageNum = false;
    } documents;
    struct {
        bool bType = false, bAuthor = false, bRecipient = false, bPageNum = false;
    } pleadings;
    struct {
        bool bType = false, bAuthor = false, bCategory = false, bComment = false, bPageNum = false,
             bQMStatus = false, bQMUpdated = false;
    } research;
    struct {
        bool bIssues = false, bAuthor = false, bDate = false, bDescription = false, bUndisputed = false,
             bSources = false, bCharacters = false;
    } keyFacts;
    struct {
        bool bIssues = false, bAuthor = false, bNotes = false, bAttachments = false, bHighlight = false;
    } annotations;
    struct {
        bool bRole = false, bOrganization = false, bPhone = false, bAddress = false, bCell = false,
             bEmail = false, bComment = false;
    } characters;
    struct {
        bool bTitle = false, bDeponentName = false, bDepositionDate = false, bCaseNum = false, bExhibits = false,
             bExhibitPageNum = false;
        int32_t numWhichLink = 0;
        bool bBody = false, bPageLine = false, bSubject = false, bSummary = false, bIncludeCoverPage = false,
             bHeader = false;
        std::string strHeader;
        bool bCaseName = false;
    } summaries;
};

struct CReportContextOptions {
    struct {
        bool bShowAnnotText = false, bAddlContext = false, bEntirePage = false, bUseQAPairs = false,
             bUseLines = false, bIncludeQAPairs = false;
        int32_t numQAPairs = 0;
        int32_t numLines = 0;
    } transcripts;
    struct {
        bool bShowAnnotText = false, bAddlContext = false, bEntirePage = false, bUseLines = false;
        int32_t numLines = 0;
    } textDocs;
    struct {
        bool bShowAnnot = false, bAddlContext = false, bEntirePage = false, bPixels = false;
        int32_t numWidth = 0;
        int32_t numHeight = 0;
    } imageDocs;
};

// Report options: the display options followed by the context options.
class CReportOptionsEx {
public:
    explicit CReportOptionsEx(int32_t reportType = 0) : m_nReportType(reportType) {}
    int32_t m_nReportType;
    CReportDisplayOptions display;
    CReportContextOptions context;
};

struct CReportFilters {
    bool bAllIssuesSelected = false;
    bool bAllAuthorsSelected = false;
    bool bIncludeQuickHits = false;
    bool bIncludeAnnotsWithNoIssues = false;
    bool bOnlyIncludeAnnotsWithAllIssues = false;
    bool bOnlyIncludeAnnotsWithNotes = false;
    bool bIncludeDisputed = false;
    bool bIncludeUndisputed = false;
    bool bGroupByUndisputed = false;
    std::vector<int32_t> issues;
    std::vector<int32_t> authors;
    CDataGroup dataGroup;
    std::string strSearchText;
    std::string strSortKFBy;
};

namespace rasxml {

std::string ReportOptionsXml(const CReportOptionsEx& options, int32_t reportType, bool conflate);
std::string DisplayOptionsXml(const CReportDisplayOptions& display, int32_t reportType);
std::string ContextOptionsXml(const CReportContextOptions& context);
// Empty without a case database.
std::string ReportFiltersXml(const CReportFilters& filters, CBinderDB* caseDb);
std::string DataGroupXml(CBinderDB* caseDb, CDataGroup& group);
std::string MemberSetXml(const CGroupContentSet& set);

}  // namespace rasxml
