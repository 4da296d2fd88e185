// The case edition's source steps, for the case-edition wizard's overrides
// of CTXImportWizard's hooks: Parvex transcripts (kind 1), bundle and
// exchange packages (kinds 3 and 0), the XML and portable-format
// conversions (kinds 4, 6, 9) and the plain-text and Summation ones (kinds
// 5, 7, 8). Each works on the wizard's session state and answers as the
// hook it serves; failures are shown or left in the error state as the
// hook's callers expect.
//
// Annotation readers that throw fail their source: false, the warning log
// line, and the reader's text left in the error state so the page says why.
//
// Threads: the user-interface thread.
#pragma once

#include "import/converters/converters.h"
#include "import/txisource.h"
#include "util/xtemp.h"

#include <string>

class CTXImportWizard;

namespace txsources {

// Kind 1: copies the transcript out of the source (asking for its password
// while the copy asks for one), reads its aux data and layout.
bool ImportTranscriptFile(CTXImportWizard& wizard, STXImportSource& record, bool& notify);
// Kind 3: unpacks a copy of the package into a fresh package folder; the
// first record becomes kind 16 with the unpacked "bundle.xml" as its output
// and its source path (what the open page's check and the host read). path
// becomes the copy. False (error state "BADBUNDLE") when the package does not open.
bool OpenBundlePackage(CTXImportWizard& wizard, std::string& path, CTxImportDataList& sources);
// Kind 0: extracts the package and turns its members into records.
bool ImportExchangeFile(CTXImportWizard& wizard, std::string& path, CTxImportDataList& sources);
// The record's annotations from absolute lines to page and line.
void FixupQefPageNumbers(CTXImportWizard& wizard, STXImportSource& record);
// The video XML of an exchange package's transcript, or empty.
std::string WriteQefVideoInfo(CTXImportWizard& wizard, STXImportSource& record);
// Before the base output: a package's own transcript replaces the
// converted one.
void PrepareExchangeOutput(CTXImportWizard& wizard, STXImportSource& record);

bool ConvertPtf(CTXImportWizard& wizard, STXImportSource& record);
bool ConvertBinderXml(CTXImportWizard& wizard, STXImportSource& record);
bool ConvertTranscriptXml(CTXImportWizard& wizard, STXImportSource& record);

bool PreParseText(CTXImportWizard& wizard, const std::string& path);
bool PrepareTrnTranscript(CTXImportWizard& wizard, STXImportSource& record);
bool ConvertText(CTXImportWizard& wizard, STXImportSource& record, bool keepAux);
bool ConvertTrn(CTXImportWizard& wizard, STXImportSource& record);
void ShiftAnnotationPages(CTXImportWizard& wizard, STXImportSource& record);

// 1 for every kind but 1; for kind 1 the transcript's header option.
uint16_t GetWriterOption(CTXImportWizard& wizard, const STXImportSource& record);

}  // namespace txsources

// The exchange package's folder listing: no ".eex", ".xml", ".ptf" or
// ".zip" (any case); a name without extension is kept.
class CQefFolderList : public CStdFolderFileList {
public:
    bool SkipFile(const char* extension) override;
};

// The wizard's plain-text converter: reports the page count, the pages
// without line numbers and the repaginate page's count to the wizard at
// the end of a conversion, and takes the structure entries.
class CImpWizConverter : public CTextToPvxStructure {
public:
    CImpWizConverter(CTXImportWizard& wizard, std::unique_ptr<CTextToPvxStructure> inner, bool excludeUnnumbered);
    void SetWizard(void* wizard, int32_t flag) override;
    void SetSourceFile(const std::string& path) override;
    void SetOutputFile(const std::string& path) override;
    void SetLog(bool on, const std::string& fileName) override;
    void SetLayout(const STXTextLayout& layout) override;
    bool Convert() override;
    void ReleaseStructure() override;

    // Pages without line numbers the conversion met (the inner converter's
    // report; a fake sets it).
    int32_t nPagesWithoutLineNumbers = 0;
    int32_t nFurtherCount = 0;
    std::vector<STXStructureEntry>* pStructureTarget = nullptr;

    CTextToPvxStructure& Inner() { return *m_inner; }

private:
    CTXImportWizard& m_wizardRef;
    std::unique_ptr<CTextToPvxStructure> m_inner;
    bool m_excludeUnnumbered;
};
