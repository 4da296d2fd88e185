/*
 * Turns citation-status events into rows of the report results table. CreateQuillmarkUpdateReport
 * records the GUID, prepares the tables and passes the events to WriteQuillmarkRows, which builds
 * one bound INSERT and runs it once per event. QuillmarkInsertStatement spells out the same row as
 * plain text for the failure log.
 */
#include "caselib/reports/quillmarkreport.h"

#include "base/sdlogger.h"
#include "caselib/reports/reportengineex.h"

#include <cstdio>

std::string QuillmarkInsertStatement(const std::string& table, int32_t index, const std::string& reportGuid,
                                     const SQuillmarkEventInfo& event) {
    char values[160];
    std::snprintf(values, sizeof values, "VALUES(%d,'", index);
    char tail[160];
    // An event with item 7 and status going from 1 to 3 gives 21,7,0,0,0,0,1,0,0,0,NULL after the
    // GUID; the 1 lands in Location4 and would be 0 had the status stayed the same.
    std::snprintf(tail, sizeof tail, "',%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,NULL)", kQuillmarkItemType, event.nItemId, 0,
                  0, 0, 0, event.nOldStatus != event.nNewStatus ? 1 : 0, 0, 0, 0);
    return "INSERT INTO " + table +
           " (ReportItemIndex, ReportGUID, ItemType, ItemID, SubItemID, Location1, Location2, Location3, "
           "Location4, Page, ConflateFlag, ConflateNdx, GroupIndex) " +
           values + reportGuid + tail;
}

bool WriteQuillmarkRows(CBinderDB* db, const std::vector<SQuillmarkEventInfo>& events, const std::string& reportGuid,
                        int table) {
    if (!db)
        return false;
    const auto& dialect = db->GetDialect();
    const std::string tableName = db->GetTableNameByIndex(table);
    std::string sql = "INSERT INTO " + dialect.QuoteIdentifier(tableName) + " (";
    std::string values;
    // Columns are taken in schema order, so that order must match params below. Columns 0 to 11
    // get placeholders 1 to 12; column 12 is a literal NULL and has no parameter.
    for (int c = 0; c < 13; ++c) {
        if (c) {
            sql += ", ";
            values += ", ";
        }
        sql += dialect.QuoteIdentifier(db->GetColumnNameByIndex(table, c));
        values += c == 12 ? std::string("NULL") : dialect.Placeholder(c + 1);
    }
    sql += ") VALUES (" + values + ")";

    for (size_t i = 0; i < events.size(); ++i) {
        const SQuillmarkEventInfo& event = events[i];
        const std::vector<ado::Variant> params = {
            ado::Variant(int32_t(i)), ado::Variant(reportGuid), ado::Variant(kQuillmarkItemType),
            ado::Variant(event.nItemId), ado::Variant(int32_t(0)), ado::Variant(int32_t(0)),
            ado::Variant(int32_t(0)), ado::Variant(int32_t(0)),
            ado::Variant(int32_t(event.nOldStatus != event.nNewStatus ? 1 : 0)), ado::Variant(int32_t(0)),
            ado::Variant(int32_t(0)), ado::Variant(int32_t(0))};
        if (!db->RunBoundStatement(sql, params)) {
            SDLogPPWarn("Error in running quillmark insert query in quillmark update report");
            SDLogPPError(QuillmarkInsertStatement(tableName, int32_t(i), reportGuid, event));
            return false;
        }
    }
    return true;
}

bool CReportEngineEx::CreateQuillmarkUpdateReport(const std::vector<SQuillmarkEventInfo>& events,
                                                  const std::string& guid) {
    m_strReportGuid = guid;
    // The GUID is already stored in m_strReportGuid here and stays there when the preparation
    // fails.
    if (!m_pBinderDB || !PrepareReportTables(guid)) {
        SDLOG_WARN("Error in setting up temporary report tables for quillmark update report");
        return false;
    }
    return WriteQuillmarkRows(m_pBinderDB, events, guid);
}
