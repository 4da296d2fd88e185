// The structure scan of a portable transcript format conversion: each page
// the converter writes is read back as text lines, tokenized and handed to
// the plain-text road's structure finder, whose entries (witnesses,
// examinations, headings) go to the aux data's structure list and to a
// list of the caller's.
//
// Threads: one scan per conversion.
#pragma once

#include "import/converters/converters.h"
#include "import/converters/txparsefile.h"

#include <memory>
#include <vector>

class CPtfStructureScan : public CStructureRecipient {
public:
    // aux and list may be null; neither is owned.
    CPtfStructureScan(CTXAuxData* aux, std::vector<STXStructureEntry>* list);
    ~CPtfStructureScan() override;
    CPtfStructureScan(const CPtfStructureScan&) = delete;
    CPtfStructureScan& operator=(const CPtfStructureScan&) = delete;

    // The converter's page scanner (SetPageScanner); it refers to this scan.
    CPtfToPvxConverter::PageScanner Scanner();
    // Scans one written page; always true.
    bool ScanPage(CTranscriptPage& page, bool dos);
    // Delivers the entries the finder still holds (it works one page late);
    // call once the conversion has succeeded.
    void Flush();

    bool AddEntry(int32_t page, int32_t line, int32_t kind, int32_t level, const char* title,
                  const char* text) override;

private:
    std::vector<STXStructureEntry>* m_list;
    std::unique_ptr<CStructureFinder> m_finder;
    CTXParseFileFly m_reader;
    int32_t m_pageIndex = 0;
};
