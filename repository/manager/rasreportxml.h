// The report records the remote access client sends to the server and the
// XML fragments that carry them: report options (display and context, whose
// records are the case library's, binderdb/reportoptions.h), report filters
// and data groups. Texts are escaped for XML in the fragments.
//
// The options read their kind's settings when made (binderdb/reportoptions.h);
// the rest are value types. Nothing throws but std::bad_alloc.
#pragma once

#include "binderdb/datagroup.h"
#include "binderdb/reportoptions.h"

#include <cstdint>
#include <string>
#include <vector>

class CBinderDB;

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
