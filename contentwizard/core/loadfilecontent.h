// CLoadFileContentProcessor: turns the mapped rows of a load file into
// content-import records. It decides where a document starts (every row,
// or a column that is not empty, or one whose value changes), fills a new
// record's title, type, author, recipient, date and Bates range from the
// row, finds each row's file and adds it to the current record, and lists
// one "Error row %d: %s" text per failing row. A document that failed is
// dropped when it closes.
//
// Files named by a row: an absolute path (a drive, a share, a root "/") is
// taken as it stands; any other path is looked for below the folder of the
// load file only, never the working folder: as it stands, and, when it
// begins with the load folder's own name, without that name. ".." is
// followed as in an absolute path. Found files are listed by their real
// path.
//
// One per content wizard, reused for each import (Init resets it). The
// wizard's user-interface thread only.
#pragma once

#include "contentwizard/dataimportdata.h"
#include "contentwizard/wizard_export.h"

#include <cstdint>
#include <string>
#include <vector>

// One mapped field of a row: the column's mapping name and the field text.
struct WIZARD_EXPORT CLoadFileContentProperty {
    std::string m_name;
    std::string m_value;
};

class WIZARD_EXPORT CLoadFileContentProcessor {
public:
    CLoadFileContentProcessor() = default;
    virtual ~CLoadFileContentProcessor() = default;
    CLoadFileContentProcessor(const CLoadFileContentProcessor&) = delete;
    CLoadFileContentProcessor& operator=(const CLoadFileContentProcessor&) = delete;

    // Prepares one import: data and errors (kept, not owned) are emptied;
    // newDocField names the column that marks new documents (ignored for
    // mode 0); the load folder is the folder of loadFilePath.
    void Init(const std::string& newDocField, std::vector<CDataImportData>& data, std::vector<std::string>& errors,
              const char* loadFilePath, int32_t newDocMode);

    // One mapped row: a new document (the previous one closed first) or a
    // further file of the current one. False when the row failed.
    virtual bool ProcessRow(int32_t row, const std::vector<CLoadFileContentProperty>& properties);
    virtual bool IsNewDocument(const std::vector<CLoadFileContentProperty>& properties);
    virtual bool InitRowProperties(const std::vector<CLoadFileContentProperty>& properties);
    virtual bool AddRowProperties(const std::vector<CLoadFileContentProperty>& properties);

    // Closes the current document: one without files is an error, and a
    // failed one is removed from the data. Before each new document and once
    // after the last row.
    void FinishDocument();
    // "Error row %d: %s" with the current row; the document is in error.
    void ReportError(const std::string& text);
    // Finds the row's file (pathAndName, else filePath and fileName) and
    // adds its real path to the current record; pathAndName becomes that
    // path. False, with the row reported, when nothing opens.
    bool ResolveFile(const std::string& fileName, const char* action, std::string& pathAndName,
                     std::string filePath);

    // The folder of the load file, with a trailing "/"; empty before Init.
    const std::string& GetLoadFolder() const { return m_loadFolder; }

private:
    // Each name a row may map, and what it does to the record or the row.
    void ApplyFileProperty(const CLoadFileContentProperty& property, std::string& filePath, std::string& fileName,
                           std::string& pathAndName) const;

    int32_t m_row = 0;
    std::string m_loadFolder;
    bool m_inError = false;
    std::string m_errorText;
    std::string m_previousValue;
    std::string m_newDocField;
    int32_t m_newDocMode = 0;
    std::vector<CDataImportData>* m_data = nullptr;
    std::vector<std::string>* m_errors = nullptr;
    // The next row is the first of the import.
    bool m_firstRow = true;
    // The last record of the data is this import's current document (not
    // yet closed); a closed or removed one is never removed again.
    bool m_haveCurrent = false;
};
