// The per-user list of generated reports whose rows wait in the case table of
// report results. Each report is recorded with its case; when that case is
// opened again the rows of its recorded reports are deleted and the records
// dropped. The list lies below the settings root: key "ReportResultsCleanup",
// one subkey per report GUID with "CaseID", "CaseDBConnection" and
// "CaseFolder".
//
// While an object lives the registry holds no list: the constructor reads
// and removes it, the destructor writes it back (SaveReports). The stored
// connection text is the masked form (no user id or password).
//
// Threads: the user-interface thread. Nothing throws but std::bad_alloc.
#pragma once

#include "util/settings.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CBinderDB;

class CReportResultsRegObj {
public:
    virtual ~CReportResultsRegObj() = default;

    std::string CaseDBConnection;
    std::string CaseFolder;
    int32_t CaseID = 0;
    std::string ReportGUID;
};

class CReportResultsCleanupINI : public CDrxSettings {
public:
    static constexpr const char* kKeyName = "ReportResultsCleanup";
    // Texts are read with room for this many characters, the zero included.
    static constexpr uint32_t kTextChars = 256;

    // caseDb may be null (not owned).
    explicit CReportResultsCleanupINI(CBinderDB* caseDb);
    ~CReportResultsCleanupINI() override;
    CReportResultsCleanupINI(const CReportResultsCleanupINI&) = delete;
    CReportResultsCleanupINI& operator=(const CReportResultsCleanupINI&) = delete;

    std::string GetKeyName() const override { return m_strKeyName; }

    // Reads the stored list into the object and removes it from the registry.
    void LoadReports();
    // Writes the list (one batch): false, and nothing of it stored, when a
    // write fails.
    [[nodiscard]] bool SaveReports();
    // Appends an entry for the open case (none without a case database).
    void AddReport(const std::string& reportGuid);
    // Drops the first entry of that GUID (letter case ignored).
    bool RemoveReport(const std::string& reportGuid);
    // Deletes the report rows of the entries of that case and drops those
    // entries; an entry whose rows could not be deleted stays.
    void DeleteReportsFromDB(const std::string& connection, const std::string& caseFolder, int32_t caseId);

    // The connection text an entry records for a case database.
    static std::string ConnectionText(CBinderDB& caseDb);

    const std::vector<std::unique_ptr<CReportResultsRegObj>>& Reports() const { return m_reports; }

private:
    CBinderDB* m_pBinderDB;
    std::string m_strKeyName;
    std::vector<std::unique_ptr<CReportResultsRegObj>> m_reports;
};
