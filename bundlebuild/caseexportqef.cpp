/*
 * Refuses case export as QEF: a single transcript raises the unsupported case-export exception,
 * while a bundle goes to RaiseNotInThisBuild. The exhibit writers and the image progress method
 * have empty bodies, so a string passed to WriteExhibit comes back unchanged.
 */
#include "bundlebuild/caseexportqef.h"

#include "bundlebuild/buildservices.h"

CPubCaseExportQEF::CPubCaseExportQEF() = default;
CPubCaseExportQEF::~CPubCaseExportQEF() = default;

void CPubCaseExportQEF::ExportTranscript(const std::string&, CTXFile&, const CTXAuxData&)
{
    THROW_CASE_EXPORT(CCaseExportException::kUnsupported, "CPubCaseExportQEF::ExportTranscript");
}

void CPubCaseExportQEF::ExportFromBundle(const std::string&, CPubBundle*, const CContentId&)
{
    RaiseNotInThisBuild("Exporting a case as QEF", "CPubCaseExportQEF::ExportFromBundle");
}

void CPubCaseExportQEF::WriteExhibit(const std::string&, const CCaseExhibit&, std::string&, int32_t) {}
void CPubCaseExportQEF::WriteExhibits(const std::string&, const CPubBundleTranscript&, const std::string&) {}
void CPubCaseExportQEF::ImageProgress(void*) {}
