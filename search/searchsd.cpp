/*
 * Turns result codes into their names, tests a text for query operators, and gives CSearchSD the
 * default behaviour of an engine that is not open. The defaults hold no state and need no order of
 * calls. Operations with a result code answer ESCR_DB_NOT_OPEN, bool operations answer false
 * except the operator test, and setters drop their values. No default writes to its reference or
 * pointer arguments, so a caller must check the answer before it uses an output. A derived class
 * overrides just the operations it serves and inherits these answers for the rest.
 */
#include "search/searchsd.h"

#include <cstring>

const char* ESCResultName(int32_t code)
{
    // The switch has no default, so a value without a case drops to the return below it. The enum
    // has gaps: 15, for example, lies between ESCR_DOCUMENTS_FAILED (14) and ESCR_STORE_FAILED
    // (16) and gives "ESCR_UNKNOWN". Every answer is a string literal, so callers may keep the
    // pointer and must not free it.
    switch (code) {
    case ESCR_OK: return "ESCR_OK";
    case ESCR_INVALID_ARGUMENT: return "ESCR_INVALID_ARGUMENT";
    case ESCR_OUT_OF_MEMORY: return "ESCR_OUT_OF_MEMORY";
    case ESCR_FILE_ERROR: return "ESCR_FILE_ERROR";
    case ESCR_CANCELLED: return "ESCR_CANCELLED";
    case ESCR_DB_NOT_OPEN: return "ESCR_DB_NOT_OPEN";
    case ESCR_BUILD_FOLDER_FAILED: return "ESCR_BUILD_FOLDER_FAILED";
    case ESCR_RESIZE_FAILED: return "ESCR_RESIZE_FAILED";
    case ESCR_FOLDER_CREATE_FAILED: return "ESCR_FOLDER_CREATE_FAILED";
    case ESCR_DATABASE_FAILED: return "ESCR_DATABASE_FAILED";
    case ESCR_MERGE_FAILED: return "ESCR_MERGE_FAILED";
    case ESCR_NOISE_WORDS_FAILED: return "ESCR_NOISE_WORDS_FAILED";
    case ESCR_DOCUMENTS_FAILED: return "ESCR_DOCUMENTS_FAILED";
    case ESCR_STORE_FAILED: return "ESCR_STORE_FAILED";
    case ESCR_WHEEL_FOLDER_FAILED: return "ESCR_WHEEL_FOLDER_FAILED";
    case ESCR_STATUS_FAILED: return "ESCR_STATUS_FAILED";
    case ESCR_NO_BUILD_ID: return "ESCR_NO_BUILD_ID";
    case ESCR_COMMIT_FAILED: return "ESCR_COMMIT_FAILED";
    case ESCR_NO_ACTIVE_BUILD: return "ESCR_NO_ACTIVE_BUILD";
    case ESCR_DOCUMENT_TABLE_ENDED: return "ESCR_DOCUMENT_TABLE_ENDED";
    case ESCR_QUERY_SYNTAX: return "ESCR_QUERY_SYNTAX";
    case ESCR_QUERY_EMPTY: return "ESCR_QUERY_EMPTY";
    case ESCR_NO_PASSAGES: return "ESCR_NO_PASSAGES";
    case ESCR_POSITION_NOT_FOUND: return "ESCR_POSITION_NOT_FOUND";
    case ESCR_LINE_NOT_FOUND: return "ESCR_LINE_NOT_FOUND";
    case ESCR_NO_LINES: return "ESCR_NO_LINES";
    case ESCR_TEMP_TABLE_FAILED: return "ESCR_TEMP_TABLE_FAILED";
    case ESCR_RESULT_SET_FAILED: return "ESCR_RESULT_SET_FAILED";
    case ESCR_SOURCE_OPEN_FAILED: return "ESCR_SOURCE_OPEN_FAILED";
    case ESCR_SOURCE_STOPPED: return "ESCR_SOURCE_STOPPED";
    case ESCR_SOURCE_CLOSE_FAILED: return "ESCR_SOURCE_CLOSE_FAILED";
    case ESCR_LOGIN_FAILED: return "ESCR_LOGIN_FAILED";
    case ESCR_BUILD_LOCKED: return "ESCR_BUILD_LOCKED";
    case ESCR_DOCUMENTS_SKIPPED: return "ESCR_DOCUMENTS_SKIPPED";
    case ESCR_INDEX_TOO_OLD: return "ESCR_INDEX_TOO_OLD";
    case ESCR_INDEX_TOO_NEW: return "ESCR_INDEX_TOO_NEW";
    }
    return "ESCR_UNKNOWN";
}

bool TextHasQueryOperators(const std::string& text)
{
    // find_first_of takes the string as a set of characters, so one match anywhere is enough:
    // "R&D" gives true, "R-D" false, and an empty text false. The query is not parsed, so true
    // does not mean that its syntax is valid.
    return text.find_first_of("\"&%/+[]!*") != std::string::npos;
}

// What an engine that is not open answers.

int32_t CSearchSD::Search(const std::string&, CSearchResultSet&, int32_t, int32_t) { return ESCR_DB_NOT_OPEN; }
// The count keeps the value the caller gave it; it is not set to 0.
int32_t CSearchSD::SearchCount(const std::string&, uint32_t&, int32_t, int32_t) { return ESCR_DB_NOT_OPEN; }
uint32_t CSearchSD::SetSearchParameters(uint32_t first, uint32_t) { return first; }
void CSearchSD::SetContextOptions(uint32_t, uint32_t, bool, uint32_t, uint32_t, uint32_t, bool, bool) {}
void CSearchSD::SetConflateByPage(bool) {}
// The one default that does real work: the test needs no index, so it answers the same as the free
// function even when nothing is open.
bool CSearchSD::HasQueryOperators(const std::string& text) { return TextHasQueryOperators(text); }
// The same 0 that stands for a query that does not parse, so the number alone does not tell the
// two cases apart.
uint32_t CSearchSD::CountQueryTerms(const std::string&) { return 0; }

// The tables are not looked at, so null ones also get ESCR_DB_NOT_OPEN here and not code 30.
int32_t CSearchSD::SearchFromWheel(CSearchWordWheel*, uint32_t, uint32_t, uint16_t, CSearchResultSet*)
{
    return ESCR_DB_NOT_OPEN;
}

int32_t CSearchSD::GetWordWheel(uint16_t, uint32_t, CSearchWordWheel*, CSearchWordTexts*) { return ESCR_DB_NOT_OPEN; }
// False here does not prove that the document is absent, since no lookup takes place.
bool CSearchSD::HasDocument(uint32_t, uint16_t) { return false; }
bool CSearchSD::AddDocument(uint32_t, uint16_t, const std::string&) { return false; }
bool CSearchSD::RemoveDocument(uint32_t, uint16_t) { return false; }
bool CSearchSD::PrepareReplicationTarget(bool, bool) { return false; }
bool CSearchSD::UpdateDocument(uint32_t, uint16_t, const std::string&) { return false; }
// The vector is not cleared, so ids from an earlier call stay in it; the same holds for the other
// list getters below.
bool CSearchSD::GetDocumentsOfType(uint16_t, std::vector<uint32_t>&) { return false; }
bool CSearchSD::HostOperation14(uint32_t) { return false; }
bool CSearchSD::HostOperation15(uint32_t, uint32_t) { return false; }
bool CSearchSD::ClearGroup(uint32_t) { return false; }
bool CSearchSD::GetGroupIds(std::vector<uint32_t>&) { return false; }
bool CSearchSD::AddGroupMember(uint32_t, uint32_t, uint16_t) { return false; }
bool CSearchSD::RemoveGroupMember(uint32_t, uint32_t, uint16_t) { return false; }
bool CSearchSD::GetGroupMembersOfType(uint32_t, uint16_t, std::vector<uint32_t>&) { return false; }
bool CSearchSD::GetGroupMembers(uint32_t, std::vector<SGroupMember>&) { return false; }
int32_t CSearchSD::UpdateResultContexts(CSearchResultSet*) { return ESCR_DB_NOT_OPEN; }
// Neither context bound is assigned, so variables the caller left uninitialized stay so.
int32_t CSearchSD::GetHitContext(const SResultSetRow&, uint32_t&, uint32_t&) { return ESCR_DB_NOT_OPEN; }
int32_t CSearchSD::GetWheelHitContext(const SWordWheelRow&, uint32_t&, uint32_t&) { return ESCR_DB_NOT_OPEN; }
// Echoes the count without keeping it, so the answer is no sign that a limit is in force.
uint32_t CSearchSD::SetMaxResults(uint32_t count) { return count; }
std::string CSearchSD::GetIndexFolder() const { return {}; }
void CSearchSD::SetDocumentType(uint16_t) {}

// Returns before any contact with the target or the progress sink, so a caller that waits for
// Begin or Step hears nothing and has to go by the code.
int32_t CSearchSD::Replicate(CSearchSD*, bool, bool, bool, ISDCloneProgress*)
{
    return ESCR_DB_NOT_OPEN;
}

bool CSearchSD::ForceActiveBuildID(uint32_t, bool, uint32_t) { return false; }
bool CSearchSD::UpdateDocumentsStatus(IDocumentsTableSet&) { return false; }
