// The import front end's calls into the importers of other bundles and of
// exchange packages, and into the conversion of a ".vid" video file: one
// function each, so that the front end names them in one place.
#include "bundlebuild/bundleimporter.h"
#include "bundlebuild/qefimporter.h"
#include "bundlebuild/tximportui.h"
#include "bundlebuild/txreplace_p.h"

namespace cui {

namespace {

void TakeErrors(const CErrorStringArrayHelper& importer, std::vector<std::string>& errors)
{
    if (const std::vector<std::string>* found = importer.GetErrors())
        errors = *found;
}

}  // namespace

bool RunBundleImporter(CTxImportDataList& records, void* parent, bool update, const CContentId& target,
                       std::vector<std::string>& errors)
{
    if (records.empty())
        return false;
    CBundleImporter importer(records[0].nKind == kTxSourceBundleXml, static_cast<QWidget*>(parent));
    const bool result = update ? importer.UpdateBundle(records, target) : importer.ImportBundle(records);
    TakeErrors(importer, errors);
    return result;
}

bool RunExchangePackageImporter(CTxImportDataList& records, void* parent, bool update, const CContentId& target,
                                std::vector<std::string>& errors)
{
    if (records.empty())
        return false;
    CQefImporter importer(static_cast<QWidget*>(parent));
    const bool result = update ? importer.UpdateBundle(records, target) : importer.ImportBundle(records);
    TakeErrors(importer, errors);
    return result;
}

bool ConvertVidSideFile(const std::string& vidPath, const CContentId& transcript)
{
    return ConvertVidFile(vidPath, transcript);
}

}  // namespace cui
