// The search engine's interface and its result codes. Every user of a word
// index holds its engine as a std::shared_ptr<CSearchSD>; the engine itself
// is CSearchClient (searchclient.h).
//
// Every operation answering a result code answers an ESCResult: 0 success,
// anything else a failure the caller reports or logs. Failures inside the
// engine are logged, never thrown.
//
// The operations have the answers of an engine that is not open (queries 5,
// forwarding operations false), so that a holder that implements only what
// it serves (a test double) still is one.
// Threads: see CSearchClient.
#pragma once

#include "search/lookuptable.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum ESCResult : int32_t {
    ESCR_OK = 0,
    ESCR_INVALID_ARGUMENT = 1,
    ESCR_OUT_OF_MEMORY = 2,
    ESCR_FILE_ERROR = 3,
    ESCR_CANCELLED = 4,
    ESCR_DB_NOT_OPEN = 5,
    ESCR_BUILD_FOLDER_FAILED = 6,
    ESCR_RESIZE_FAILED = 7,
    ESCR_FOLDER_CREATE_FAILED = 10,
    ESCR_DATABASE_FAILED = 11,
    ESCR_MERGE_FAILED = 12,
    ESCR_NOISE_WORDS_FAILED = 13,
    ESCR_DOCUMENTS_FAILED = 14,
    ESCR_STORE_FAILED = 16,
    ESCR_WHEEL_FOLDER_FAILED = 17,
    ESCR_STATUS_FAILED = 18,
    ESCR_NO_BUILD_ID = 19,
    ESCR_COMMIT_FAILED = 20,
    ESCR_NO_ACTIVE_BUILD = 21,
    ESCR_DOCUMENT_TABLE_ENDED = 22,
    ESCR_QUERY_SYNTAX = 23,
    ESCR_QUERY_EMPTY = 24,
    ESCR_NO_PASSAGES = 25,
    ESCR_POSITION_NOT_FOUND = 26,
    ESCR_LINE_NOT_FOUND = 27,
    ESCR_NO_LINES = 28,
    ESCR_TEMP_TABLE_FAILED = 29,
    ESCR_RESULT_SET_FAILED = 30,
    ESCR_SOURCE_OPEN_FAILED = 31,
    ESCR_SOURCE_STOPPED = 32,
    ESCR_SOURCE_CLOSE_FAILED = 33,
    ESCR_LOGIN_FAILED = 34,
    ESCR_BUILD_LOCKED = 35,
    ESCR_DOCUMENTS_SKIPPED = 36,
    ESCR_INDEX_TOO_OLD = 37,
    ESCR_INDEX_TOO_NEW = 38,
};

// The name of a code ("ESCR_LOGIN_FAILED"); "ESCR_UNKNOWN" for a value that
// is none of them.
const char* ESCResultName(int32_t code);

class IDocumentsTableSet;

// The progress sink of a case copy that replication reports to; may be
// absent. Operations in their order: the title, begin (with 1), the
// current item (a file name), a step (with 1).
class ISDCloneProgress {
public:
    virtual ~ISDCloneProgress() = default;
    virtual void SetTitle(const std::string& title) = 0;
    virtual void Begin(int32_t value) = 0;
    virtual void SetCurrentItem(const std::string& item) = 0;
    virtual void Step(int32_t value) = 0;
    // The main steps and their sub-steps of a longer run (case upgrades);
    // a sink that shows only the four above ignores them.
    virtual void StartProgress(int32_t /*steps*/) {}
    virtual void FinishProgress() {}
    virtual void SetStatus(const std::string& /*text*/) {}
    virtual void StartSubTask(int32_t /*steps*/) {}
    virtual void SetSubTaskStatus(const std::string& /*text*/) {}
    virtual void SubTaskStep(int32_t /*steps*/) {}
    // Every sink here answers false; nothing asks it yet.
    virtual bool QueryCancel() { return false; }
};

// The result rows of a query or of a word-wheel choice.
using CSearchResultSet = TLookupTable<SResultSetRow>;
// A document's word wheel ("wheel\%lu.idx") and its word texts ("%lu.wrd").
using CSearchWordWheel = TLookupTable<SWordWheelRow>;
using CSearchWordTexts = TLookupTable<char>;

// One member of a data group: the host's id and type of a document.
struct SGroupMember {
    uint32_t localId = 0;
    uint16_t docType = 0;
    bool operator==(const SGroupMember&) const = default;
};

class CSearchSD {
public:
    // A query: every hit of the query text among the documents of the
    // scope (group 0: none; flags: the host's mask of content kinds) into
    // results.
    virtual int32_t Search(const std::string& query, CSearchResultSet& results, int32_t scopeGroup,
                           int32_t scopeFlags);
    // The number of occurrence rows the query hits.
    virtual int32_t SearchCount(const std::string& query, uint32_t& count, int32_t scopeGroup, int32_t scopeFlags);
    // Stores the two values, which nothing reads; answers the first.
    virtual uint32_t SetSearchParameters(uint32_t first, uint32_t second);
    // The context a hit is shown in, in the order of the arguments.
    virtual void SetContextOptions(uint32_t lineContext, uint32_t passageContext, bool pageContext,
                                   uint32_t imageContextWidth, uint32_t imageContextHeight, uint32_t nativeLineContext,
                                   bool nativePageContext, bool alignToSpeeches);
    virtual void SetConflateByPage(bool flag);
    // True when the text holds a double quote or one of & % / + [ ] ! *.
    virtual bool HasQueryOperators(const std::string& text);
    // The number of words of the query's terms (0 when it does not parse).
    virtual uint32_t CountQueryTerms(const std::string& text);
    // Result rows for count wheel rows from first (null tables: 30).
    virtual int32_t SearchFromWheel(CSearchWordWheel* wheel, uint32_t first, uint32_t count, uint16_t docType,
                                    CSearchResultSet* results);
    // Opens a document's word wheel and its texts for the caller.
    virtual int32_t GetWordWheel(uint16_t docType, uint32_t localId, CSearchWordWheel* wheel,
                                 CSearchWordTexts* words);
    // Documents and groups, kept by the host (forwarded while open).
    virtual bool HasDocument(uint32_t localId, uint16_t docType);
    virtual bool AddDocument(uint32_t localId, uint16_t docType, const std::string& name);
    virtual bool RemoveDocument(uint32_t localId, uint16_t docType);
    // Forwarded always.
    virtual bool PrepareReplicationTarget(bool first, bool second);
    virtual bool UpdateDocument(uint32_t localId, uint16_t docType, const std::string& name);
    virtual bool GetDocumentsOfType(uint16_t docType, std::vector<uint32_t>& localIds);
    virtual bool HostOperation14(uint32_t value);
    virtual bool HostOperation15(uint32_t first, uint32_t second);
    virtual bool ClearGroup(uint32_t groupId);
    virtual bool GetGroupIds(std::vector<uint32_t>& groupIds);
    virtual bool AddGroupMember(uint32_t groupId, uint32_t localId, uint16_t docType);
    virtual bool RemoveGroupMember(uint32_t groupId, uint32_t localId, uint16_t docType);
    virtual bool GetGroupMembersOfType(uint32_t groupId, uint16_t docType, std::vector<uint32_t>& localIds);
    virtual bool GetGroupMembers(uint32_t groupId, std::vector<SGroupMember>& members);
    // The context of every row of a result set.
    virtual int32_t UpdateResultContexts(CSearchResultSet* results);
    virtual int32_t GetHitContext(const SResultSetRow& row, uint32_t& contextStart, uint32_t& contextEnd);
    virtual int32_t GetWheelHitContext(const SWordWheelRow& row, uint32_t& contextStart, uint32_t& contextEnd);
    // Stores the most rows one result set gets; answers it.
    virtual uint32_t SetMaxResults(uint32_t count);
    // The base folder the engine opened (ends with "\").
    virtual std::string GetIndexFolder() const;
    // The type of the one document of the main program's index (forwarded
    // always).
    virtual void SetDocumentType(uint16_t docType);
    // Copies the index into the target engine's base folder.
    virtual int32_t Replicate(CSearchSD* target, bool lockRequired, bool first, bool second,
                              ISDCloneProgress* progress);
    // Forwarded always.
    virtual bool ForceActiveBuildID(uint32_t buildId, bool flag, uint32_t buildStatus);
    virtual bool UpdateDocumentsStatus(IDocumentsTableSet& documents);
    virtual ~CSearchSD() = default;
};

// HasQueryOperators as the engine answers it, for any holder.
bool TextHasQueryOperators(const std::string& text);
