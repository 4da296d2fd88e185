// The rows of the citation-status ("Quillmark") update report: one row of
// kind 21 per citation-status event in the case table of report results,
// from which the result XML is written as for every other report kind.
//
// The report engine sets up the report's temporary tables for the GUID
// first (CReportEngineEx::CreateQuillmarkUpdateReport), then hands the
// events to WriteQuillmarkRows. Values are numbers and the engine's own
// GUID; all of them are bound. Threads: the case database's. Failures: an
// insert that fails ends the write with false (logged); the rows written
// before stay.
#pragma once

#include "binderdb/binderdb.h"

#include <cstdint>
#include <string>
#include <vector>

// One citation-status event: the first value is the row's item id, the
// second and third are compared (the row records whether they differ), the
// fourth is not read.
struct SQuillmarkEventInfo {
    int32_t nItemId = 0;
    int32_t nOldStatus = 0;
    int32_t nNewStatus = 0;
    int32_t nReserved = 0;
};

inline constexpr int32_t kQuillmarkItemType = 21;

// Writes one row per event (ReportItemIndex the event's index, ItemType 21,
// Location4 1 when the event's status changed) under reportGuid into the
// table of that schema index. True when every row went in (an empty list
// writes nothing and answers true).
[[nodiscard]] bool WriteQuillmarkRows(CBinderDB* db, const std::vector<SQuillmarkEventInfo>& events, const std::string& reportGuid,
                        int table = bndSchema::kQVReportResultItems);

// The server form of one row's statement, as logged on failure.
std::string QuillmarkInsertStatement(const std::string& table, int32_t index, const std::string& reportGuid,
                                     const SQuillmarkEventInfo& event);
