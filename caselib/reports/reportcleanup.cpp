/*
 * Keeps a list of report results still to be removed from case databases, and carries it between
 * runs in the user's settings. The constructor reads the stored entries into memory and deletes
 * the stored copy; the destructor writes back whatever is left. In between, adding, removing and
 * deleting change only the list in memory. The settings calls work on the key named by
 * m_strKeyName, so loading and saving point it at one report's subkey at a time and then set it
 * back.
 */
#include "caselib/reports/reportcleanup.h"

#include "base/sdlogger.h"
#include "binderdb/binderdb.h"
#include "binderdb/binderschema.h"
#include "base/lascii.h"
#include "util/db/sandoriandb.h"

CReportResultsCleanupINI::CReportResultsCleanupINI(CBinderDB* caseDb) : m_pBinderDB(caseDb), m_strKeyName(kKeyName)
{
    LoadReports();
}

CReportResultsCleanupINI::~CReportResultsCleanupINI()
{
    if (!SaveReports())
        SDLOG_WARN("Could not save the report results clean-up list");
}

std::string CReportResultsCleanupINI::ConnectionText(CBinderDB& caseDb)
{
    const auto connection = caseDb.GetConnection();
    // Masked: the list is kept in clear in the user's settings.
    return connection ? MaskConnectionString(connection->GetConnectionString()) : std::string();
}

void CReportResultsCleanupINI::LoadReports()
{
    m_reports.clear();
    m_strKeyName = kKeyName;
    std::vector<std::string> names;
    GetSubkeyNames(names);
    for (const std::string& name : names) {
        // One subkey per report, named by its GUID, which is therefore not stored as a value of
        // its own.
        m_strKeyName = std::string(kKeyName) + "\\" + name;
        auto entry = std::make_unique<CReportResultsRegObj>();
        entry->ReportGUID = name;
        GetLong("CaseID", entry->CaseID, 0);
        GetString("CaseDBConnection", entry->CaseDBConnection, "", kTextChars);
        GetString("CaseFolder", entry->CaseFolder, "", kTextChars);
        // An incomplete entry is only logged; it still joins the list and is written back on
        // saving.
        if (entry->CaseID == 0 || entry->CaseDBConnection.empty() || entry->CaseFolder.empty())
            SDLOG_DEBUG("Could not open Section Key: " + m_strKeyName);
        m_reports.push_back(std::move(entry));
    }
    // Must come before the delete, since the name still points at the last report's subkey.
    // Deleting the whole key keeps entries dropped later from reappearing, as saving writes only
    // those still listed.
    m_strKeyName = kKeyName;
    DeleteSettingsKey();
}

bool CReportResultsCleanupINI::SaveReports()
{
    SettingsBatch batch;
    for (const auto& entry : m_reports) {
        m_strKeyName = std::string(kKeyName) + "\\" + entry->ReportGUID;
        (void)WriteInt("CaseID", entry->CaseID);  // the batch's Commit answers for every write
        (void)WriteString("CaseDBConnection", entry->CaseDBConnection);  // the batch's Commit answers for every write
        (void)WriteString("CaseFolder", entry->CaseFolder);  // the batch's Commit answers for every write
    }
    m_strKeyName = kKeyName;
    return batch.Commit();
}

void CReportResultsCleanupINI::AddReport(const std::string& reportGuid)
{
    if (m_pBinderDB == nullptr) {
        SDLOG_DEBUG("Invalid BinderDB ptr: needed in order to Add a Report");
        return;
    }
    auto entry = std::make_unique<CReportResultsRegObj>();
    entry->CaseDBConnection = ConnectionText(*m_pBinderDB);
    entry->CaseFolder = m_pBinderDB->GetProjectFolder();
    entry->CaseID = m_pBinderDB->GetCaseId();
    entry->ReportGUID = reportGuid;
    m_reports.push_back(std::move(entry));
}

// Ignores ASCII case and drops the first match only; the stored result rows are not touched.
bool CReportResultsCleanupINI::RemoveReport(const std::string& reportGuid)
{
    for (auto it = m_reports.begin(); it != m_reports.end(); ++it) {
        if (QVFC::AsciiEqualNoCase((*it)->ReportGUID, reportGuid)) {
            m_reports.erase(it);
            return true;
        }
    }
    return false;
}

void CReportResultsCleanupINI::DeleteReportsFromDB(const std::string& connection, const std::string& caseFolder,
                                                   int32_t caseId)
{
    // Entries hold the masked text, so the argument is masked the same way before comparing.
    const std::string masked = MaskConnectionString(connection);
    for (auto it = m_reports.begin(); it != m_reports.end();) {
        const CReportResultsRegObj& entry = **it;
        // All three must match: an entry with CaseID 7 stays when the call names case 8, even in
        // the same folder.
        if (!QVFC::AsciiEqualNoCase(entry.CaseDBConnection, masked) || !QVFC::AsciiEqualNoCase(entry.CaseFolder, caseFolder) ||
            entry.CaseID != caseId) {
            ++it;
            continue;
        }
        if (m_pBinderDB == nullptr) {
            SDLOG_DEBUG("Invalid CBinderDB : Can not run DELETE SQL command without it.");
            ++it;
            continue;
        }
        // The GUID comes from the settings: bound, never put in the text.
        const ado::Dialect& dialect = m_pBinderDB->GetDialect();
        const std::string sql = "DELETE FROM " +
                                dialect.QuoteIdentifier(bndSchema::GetTableName(bndSchema::kQVReportResultItems)) +
                                " WHERE " + dialect.QuoteIdentifier("ReportGUID") + " = " + dialect.Placeholder(1);
        std::string error;
        if (m_pBinderDB->RunBoundStatement(sql, {ado::Variant(entry.ReportGUID)}, &error)) {
            // erase returns the next entry, so only the branches that keep an entry advance the
            // iterator.
            it = m_reports.erase(it);
        } else {
            // The entry stays listed after a failure, so a later call can try again.
            SDLOG_DEBUG("DELETE from QVReportResultItems failed for " + entry.ReportGUID + ": " + error);
            ++it;
        }
    }
}
