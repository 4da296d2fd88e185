#include "caselib/reports/rasreportfiles.h"

#include "binderdb/reportoptions.h"
#include "caselib/reports/reportengineex.h"
#include "caselib/reports/reporthtmlzip.h"
#include "repository/manager/rasclient.h"

#include <memory>

namespace bnd {

namespace {

class CRASReportFiles : public IRASReportFiles {
public:
    std::string DelimitersXml(const CReportDelimiters* delimiters) override
    {
        return delimiters != nullptr ? delimiters->GetXML() : CReportDelimiters().GetXML();
    }

    bool ExtractZipToClientHTMLPath(const std::string& zipFile, const std::string& destination) override
    {
        std::unique_ptr<CReportHtmlUnZipper> unzipper = CreateReportHtmlUnZipper(zipFile);
        return unzipper != nullptr && unzipper->ExtractZipToClientHTMLPath(destination);
    }

    bool SaveCSVReport(const std::string& destination, const std::string& sourceFile) override
    {
        return CReportEngineEx::AppendReportOutput(destination, sourceFile);
    }
};

}  // namespace

void InstallRASReportFiles()
{
    // Lives as long as the process: clients of any thread may ask it.
    static CRASReportFiles files;
    (void)SetRASReportFiles(&files);  // the one set the process has: there were none before
}

}  // namespace bnd
