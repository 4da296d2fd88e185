// The import front end's calls into the importers of other bundles and of
// exchange packages, and into the conversion of a ".vid" video file: one
// function each, so that they are wired in one place. This build carries
// none of them yet: each run fails with its reason in record 0's status
// (the wizard shows it) and in the log.
#include "bundlebuild/tximportui.h"
#include "bundlebuild/txreplace_p.h"

#include "base/sdlogger.h"

namespace cui {

namespace {

bool NotInThisBuild(CTxImportDataList& records, const char* what, std::vector<std::string>& errors)
{
    const std::string text = std::string(what) + " is not available in this version.";
    SDLogPPError(text);
    if (!records.empty())
        records[0].strStatus = text;
    errors.push_back(text);
    return false;
}

}  // namespace

bool RunBundleImporter(CTxImportDataList& records, void*, bool, const CContentId&, std::vector<std::string>& errors)
{
    return NotInThisBuild(records, "The bundle importer", errors);
}

bool RunExchangePackageImporter(CTxImportDataList& records, void*, bool, const CContentId&,
                                std::vector<std::string>& errors)
{
    return NotInThisBuild(records, "The exchange-package importer", errors);
}

bool ConvertVidSideFile(const std::string& vidPath, const CContentId& transcript)
{
    SDLogPPErrorF("The video file %s could not be converted for %s: the conversion is not available in this version.",
                  vidPath.c_str(), transcript.GetIdText().c_str());
    return false;
}

}  // namespace cui
