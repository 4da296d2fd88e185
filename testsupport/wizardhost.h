// A host of the content wizards' library (libwizard.so) for tests: its
// settings and file check, and each wizard walked offscreen to its end as
// a user walks it, answering the records the wizard hands its host. The
// library's dialogs run through the library's own modal hook, which the
// host sets while a wizard runs.
//
// User-interface thread; a QApplication must exist.
#pragma once

#include "contentwizard/core/loadfiledatastore.h"
#include "contentwizard/dataimportdata.h"
#include "contentwizard/ui/wizardsheet.h"

#include <string>
#include <vector>

namespace qvtest {

// What a user types on a properties page; empty texts are left alone.
struct WizardItemFields {
    std::string title;
    std::string type;
    std::string author;
    std::string recipient;
    std::string category;
    std::string batesStart;
    std::string batesEnd;
    int year = 0;  // 0: no date
    int month = 1;
    int day = 1;
};

class WizardTestHost : public IContentPropertySettings, public IWizardFileValidate {
public:
    CLoadFileDataStore& GetLoadFileDataStore() override { return store; }
    bool IsOCREditAllowed() override { return ocrEditAllowed; }
    bool GetDefaultOCR() override { return defaultOcr; }
    void SetDefaultOCR(bool ocr) override { defaultOcr = ocr; }
    bool ValidateFile(const std::string& path, QWidget*) override;

    // One document (or one pleading) of the files, described on the
    // properties page.
    std::vector<CDataImportData> AddDocument(const std::vector<std::string>& files, const WizardItemFields& fields);
    std::vector<CDataImportData> AddPleading(const std::vector<std::string>& files, const WizardItemFields& fields);
    // The publisher form's batch: each file its own item, chosen in the
    // file dialog; with transcripts, the checked ones are linked.
    std::vector<CDataImportData> AddBatch(const std::vector<std::string>& files,
                                          const std::vector<std::string>& transcriptNames = {},
                                          const std::vector<std::string>& transcriptIds = {},
                                          const std::vector<int>& checked = {});
    // One research item of the file.
    std::vector<CDataImportData> AddResearch(const std::string& file, const WizardItemFields& fields);
    // A load file through its description, unattended; errors: the
    // wizard's row errors.
    std::vector<CDataImportData> LoadFile(const std::string& loadFile, const std::string& description,
                                          std::vector<std::string>& errors);

    CLoadFileDataStore store;
    bool ocrEditAllowed = true;
    bool defaultOcr = false;
    // Files ValidateFile refuses.
    std::vector<std::string> refused;
    // Whether the last wizard ended with Finish.
    bool finished = false;
};

}  // namespace qvtest
