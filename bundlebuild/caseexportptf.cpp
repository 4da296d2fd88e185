/*
 * Appends the fixed head blocks of the PTF and PCF case formats to a caller's string. The export
 * calls of both classes ignore their arguments and write no output: each goes straight to a raise
 * that carries its own name as the source.
 */
#include "bundlebuild/caseexportptf.h"

#include "bundlebuild/buildservices.h"

CPubCaseExportPTF::CPubCaseExportPTF() = default;
CPubCaseExportPTF::~CPubCaseExportPTF() = default;

void CPubCaseExportPTF::ExportTranscript(const std::string&, CTXFile&, const CTXAuxData&)
{
    RaiseNotInThisBuild("Exporting a case as PTF", "CPubCaseExportPTF::ExportTranscript");
}

void CPubCaseExportPTF::ExportFromBundle(const std::string&, CPubBundle*, const CContentId&)
{
    RaiseNotInThisBuild("Exporting a case as PTF", "CPubCaseExportPTF::ExportFromBundle");
}

// Appends to out, so text already there stays in front. The block's lines, the last included, end
// in CR LF.
void CPubCaseExportPTF::WriteHead(std::string& out) { out += "begin=Head\r\ntype=ptf\r\nversion=1.3\r\nend=Head\r\n"; }

CPubCaseExportPCF::CPubCaseExportPCF() = default;
CPubCaseExportPCF::~CPubCaseExportPCF() = default;

void CPubCaseExportPCF::ExportTranscript(const std::string&, CTXFile&, const CTXAuxData&)
{
    THROW_CASE_EXPORT(CCaseExportException::kUnsupported, "CPubCaseExportPCF::ExportTranscript");
}

void CPubCaseExportPCF::ExportFromBundle(const std::string&, CPubBundle*, const CContentId&)
{
    RaiseNotInThisBuild("Exporting a case as PCF", "CPubCaseExportPCF::ExportFromBundle");
}

void CPubCaseExportPCF::WriteHead(std::string& out) { out += "begin=Head\r\ntype=pcf\r\nversion=1.0\r\nend=Head\r\n"; }
