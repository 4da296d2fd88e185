/*
 * Keeps the database side of a word index: which documents wait for indexing, which search groups
 * they belong to, and which index build is active, plus the on-disk folders of those builds. A
 * document's row moves through status numbers, and the methods mostly select rows by status or
 * move them to the next one. Replacing a document, adding a group member, and creating or
 * activating a build run as registered batches, each in a local C++ form and a remote T-SQL form
 * that must stay in step. Listings go into a documents table set that the caller walks; status
 * changes made on it stay in memory until UpdateDocumentsStatus writes them. A new build is
 * created, filled in its own folder and then committed, which marks the other builds for
 * PurgeOldBuilds.
 */
#include "binderdb/wordindexdelegate.h"

#include "base/sdlogger.h"
#include "binderdb/annotationsets.h"
#include "binderdb/binderschema.h"
#include "binderdb/casequeryset.h"
#include "binderdb/contentdatalock.h"
#include "binderdb/documentsets.h"
#include "binderdb/keyfactsets.h"
#include "binderdb/researchsets.h"
#include "binderdb/sqlproc.h"
#include "binderdb/transcriptsets.h"
#include "search/indexfolder.h"
#include "search/indexlocks.h"
#include "util/pathfs.h"
#include "util/storedpath.h"
#include "util/xdirectory.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <mutex>

using namespace bndSchema;

namespace {

// Document row states. A row is live while it is 1 or 2; 3 and 4 keep it in the table but out of
// the live look-ups. The same numbers are written as literals in the remote SQL below, so a change
// here must be made there too.
enum : uint32_t { kWiToIndex = 1, kWiIndexed = 2, kWiToRemove = 3, kWiRemoved = 4 };
// Build row states, separate from the document states although the numbers overlap: 2 means
// indexed for a document but waiting for removal for a build. GetActiveBuildID accepts 1 and 4 as
// current, and PurgeOldBuilds takes a row from 2 to 3 and then deletes it.
enum : uint32_t { kWiBuildActive = 1, kWiBuildRemove = 2, kWiBuildRemoved = 3, kWiBuildFirst = 4 };
// Keys under which the batches are registered and later run through CSqlProc; both sides use these
// constants, so a number is changed in one place.
enum : int { kWiReplaceBatch = 1004, kWiAddMemberBatch = 1005, kWiCreateBuildBatch = 1006, kWiActivateBuildBatch = 1025 };

// Names and placeholders in one dialect.
struct WiSql {
    // Holds a reference, so the dialect must outlive this object. Here it is a local built from
    // the connection's or the batch's dialect.
    explicit WiSql(const ado::Dialect& d) : d(d) {}
    std::string operator()(const char* name) const { return d.QuoteIdentifier(name); }
    std::string P(int n) const { return d.Placeholder(n); }
    const ado::Dialect& d;
};

// Ids and states are unsigned in this code but are bound as signed 32-bit values. 0xFFFFFFFF is
// bound as -1, and CWITableSet::ULong casts back the other way, so the bits survive the round
// trip.
ado::Variant WiValue(uint32_t n) { return ado::Variant(static_cast<int32_t>(n)); }

// A plain file of that name, or a path that cannot be examined, counts as no folder, so callers go
// on to create it.
bool WiFolderExists(const std::string& stored) {
    struct stat status {};
    return pathfs::Stat(StoredPath(stored), &status) == 0 && S_ISDIR(status.st_mode);
}

// The statement of a live row (status 1 or 2) of an item.
std::string WiLiveRowSql(const WiSql& q, const std::string& columns) {
    // The two status tests are bracketed because AND binds tighter than OR; without the brackets
    // an indexed row of a different item would match too. The columns text goes in as given, so
    // the caller quotes it.
    return "SELECT " + columns + " FROM " + q("WIDocuments") + " WHERE " + q("LocalId") + " = " + q.P(1) + " AND " +
           q("Type") + " = " + q.P(2) + " AND (" + q("Status") + " = " + q.P(3) + " OR " + q("Status") + " = " +
           q.P(4) + ")";
}

// The order must follow placeholders 1 to 4 of WiLiveRowSql: item, type, then the two live states.
std::vector<ado::Variant> WiLiveRowParams(uint32_t localId, uint16_t type) {
    return {WiValue(localId), WiValue(type), WiValue(kWiToIndex), WiValue(kWiIndexed)};
}

// ---- batches ----------------------------------------------------------------------

// 1004: the new row of a replaced item takes over its group memberships.
bool WiReplaceBatch(CSqlBatchContext& c) {
    // The batch quotes names in its own context's dialect, since it has no access to the delegate
    // that started it.
    const WiSql q(c.Dialect());
    if (!c.Exec("INSERT INTO " + q("WIDocuments") + " (" + q("LocalId") + ", " + q("Type") + ", " + q("Status") +
                    ", " + q("Name") + ") VALUES (" + c.P(1) + ", " + c.P(2) + ", " + c.P(3) + ", " + c.P(4) + ")",
                {c.Value("LocalId"), c.Value("DocType"), c.Value("Status"), c.Value("DocName")}))
        return false;
    // Must be read straight after the insert, before another statement can change what the last
    // identity refers to. An id of 0 or less fails the batch, because the update below would
    // otherwise point memberships at a row that does not exist.
    const int32_t id = c.LastIdentity();
    if (id <= 0)
        return c.Fail("The new word-index row's id could not be read.");
    // Memberships refer to WIDocId and not to the item itself, so they have to follow the item to
    // its new row. With old row 12 and new row 31, each membership of 12 now names 31, and the
    // groups keep their content.
    if (!c.Exec("UPDATE " + q("WIGroupMembers") + " SET " + q("WIDocId") + " = " + c.P(1) + " WHERE " + q("WIDocId") +
                    " = " + c.P(2),
                {ado::Variant(id), c.Value("OldDocId")}))
        return false;
    c.SetResult("NewDocId", ado::Variant(id));
    return true;
}

// 1005: one membership per (group, item), decided under the row's lock.
bool WiAddMemberBatch(CSqlBatchContext& c) {
    const WiSql q(c.Dialect());
    const ado::Variant group = c.Value("GroupId");
    if (group.IsEmptyOrNull())
        return c.Fail("A search group member needs its group.");
    // Taken before the look-up and the count, so that two callers adding to the same group do not
    // both count 0 and both insert.
    if (!c.LockRow(kWIGroupMembers, group.AsLong()))
        return false;
    ado::Variant doc;
    // MIN settles on one row if an item has several live ones, and yields null instead of an empty
    // result when it has none.
    if (!c.Scalar(WiLiveRowSql(q, "MIN(" + q("WIDocId") + ")"),
                  {c.Value("LocalId"), c.Value("DocType"), WiValue(kWiToIndex), WiValue(kWiIndexed)}, doc))
        return false;
    if (doc.IsEmptyOrNull() || doc.AsLong() <= 0)
        return true;  // not in the index: nothing to add
    ado::Variant present;
    if (!c.Scalar("SELECT COUNT(*) FROM " + q("WIGroupMembers") + " WHERE " + q("GroupId") + " = " + c.P(1) +
                      " AND " + q("WIDocId") + " = " + c.P(2),
                  {group, doc}, present))
        return false;
    // Adding a member twice counts as success and leaves the single membership as it is.
    if (!present.IsEmptyOrNull() && present.AsLong() > 0)
        return true;
    return c.Exec("INSERT INTO " + q("WIGroupMembers") + " (" + q("GroupId") + ", " + q("WIDocId") + ") VALUES (" +
                      c.P(1) + ", " + c.P(2) + ")",
                  {group, doc});
}

bool WiCreateBuildBatch(CSqlBatchContext& c) {
    const WiSql q(c.Dialect());
    if (!c.Exec("INSERT INTO " + q("WIBuildInfo") + " (" + q("Status") + ") VALUES (" + c.P(1) + ")",
                {c.Value("BuildStatus")}))
        return false;
    // The id is made by the database on insert and becomes part of the build's folder name, so a
    // build without a readable id is of no use.
    const int32_t id = c.LastIdentity();
    if (id <= 0)
        return c.Fail("The new build's id could not be read.");
    c.SetResult("BuildId", ado::Variant(id));
    return true;
}

bool WiActivateBuildBatch(CSqlBatchContext& c) {
    const WiSql q(c.Dialect());
    const ado::Variant id = c.Value("BuildId");
    // Activates one build and retires the rest in a single batch, so two builds are not left
    // active. With build 5 at status 1 and build 6 at 0, activating 6 leaves 6 at 1 and 5 at 2.
    // The second update has no status test: builds still at 0 or 4 are marked for removal as well.
    if (!c.Exec("UPDATE " + q("WIBuildInfo") + " SET " + q("Status") + " = " + c.P(1) + " WHERE " + q("BuildId") +
                    " = " + c.P(2),
                {WiValue(kWiBuildActive), id}) ||
        !c.Exec("UPDATE " + q("WIBuildInfo") + " SET " + q("Status") + " = " + c.P(1) + " WHERE NOT (" +
                    q("BuildId") + " = " + c.P(2) + ")",
                {WiValue(kWiBuildRemove), id}))
        return false;
    // CommitBuildID treats a value above 0 under this name as success; the remote form returns a
    // column of the same name.
    c.SetResult("UpdateSuccess", ado::Variant(int32_t(1)));
    return true;
}

// Shared tail of the remote texts; it closes the TRY block each of them opens. The transaction
// count is tested first because ROLLBACK with no open transaction raises an error of its own. The
// original message is then raised again so that the caller sees the failure. ROLLBACK ends outer
// transactions too, so work begun before the batch is undone with it.
#define QV_WI_CATCH                                                   \
    "END TRY\r\nBEGIN CATCH\r\nIF @@TRANCOUNT > 0 ROLLBACK\r\n"       \
    "DECLARE @Msg nvarchar(2048) = ERROR_MESSAGE(), @Sev int = ERROR_SEVERITY()\r\n" \
    "RAISERROR(@Msg, @Sev, 1)\r\nEND CATCH\r\n"

// T-SQL twin of WiReplaceBatch. The @names equal the value names UpdateDocument adds, and the
// selected column has the name the local form sets as its result. SCOPE_IDENTITY ignores
// identities produced by triggers in other scopes, so it is the id of this insert.
const char* const kReplaceRemote =
    "SET NOCOUNT ON\r\nDECLARE @NewDocId int\r\nBEGIN TRY\r\nBEGIN TRANSACTION\r\n"
    "INSERT INTO WIDocuments (LocalId, Type, Status, Name) VALUES (@LocalId, @DocType, @Status, @DocName)\r\n"
    "SET @NewDocId = SCOPE_IDENTITY()\r\n"
    "UPDATE WIGroupMembers SET WIDocId=@NewDocId WHERE WIDocId=@OldDocId\r\n"
    "COMMIT\r\nSELECT @NewDocId AS NewDocId\r\n" QV_WI_CATCH;
// T-SQL twin of WiAddMemberBatch. With no live row @WIDocId stays NULL, the comparison with 0 is
// not true, and nothing is inserted. The UPDLOCK and SERIALIZABLE hints hold the examined key
// range until COMMIT, so a second session cannot insert the same pair between the test and the
// insert.
const char* const kAddMemberRemote =
    "SET NOCOUNT ON\r\nDECLARE @WIDocId int\r\nBEGIN TRY\r\nBEGIN TRANSACTION\r\n"
    "SELECT @WIDocId = MIN(WIDocId) FROM WIDocuments WHERE LocalId = @LocalId AND Type = @DocType AND (Status = 1 "
    "OR Status = 2)\r\n"
    "IF @WIDocId > 0 AND NOT EXISTS (SELECT 1 FROM WIGroupMembers WITH (UPDLOCK, SERIALIZABLE) WHERE GroupId = "
    "@GroupId AND WIDocId = @WIDocId)\r\n"
    "  INSERT INTO WIGroupMembers (GroupId, WIDocId) VALUES (@GroupId, @WIDocId)\r\n"
    "COMMIT\r\n" QV_WI_CATCH;
// T-SQL twin of WiCreateBuildBatch; CreateBuild reads the selected BuildId.
const char* const kCreateBuildRemote =
    "SET NOCOUNT ON\r\nDECLARE @BuildId int\r\nBEGIN TRY\r\nBEGIN TRANSACTION\r\n"
    "INSERT INTO WIBuildInfo (Status) VALUES (@BuildStatus)\r\nSET @BuildId = SCOPE_IDENTITY()\r\n"
    "COMMIT\r\nSELECT @BuildId AS BuildId\r\n" QV_WI_CATCH;
// T-SQL twin of WiActivateBuildBatch. After the COMMIT the transaction count is 0, which gives
// UpdateSuccess 1. Inside an outer transaction COMMIT only lowers the count, so the result would
// be 0 and CommitBuildID would report failure.
const char* const kActivateBuildRemote =
    "SET NOCOUNT ON\r\nBEGIN TRY\r\nBEGIN TRANSACTION\r\n"
    "UPDATE WIBuildInfo SET Status = 1 WHERE BuildId = @BuildId\r\n"
    "UPDATE WIBuildInfo SET Status = 2 WHERE NOT (BuildId = @BuildId)\r\n"
    "COMMIT\r\nSELECT CASE WHEN @@TRANCOUNT = 0 THEN 1 ELSE 0 END AS UpdateSuccess\r\n" QV_WI_CATCH;
#undef QV_WI_CATCH

// The files a later build starts from.
constexpr const char* kWiCarriedFiles[] = {
    indexfiles::kText,         indexfiles::kLookText,     indexfiles::kPassages,  indexfiles::kPages,
    indexfiles::kNativePages,  indexfiles::kLookPassages, indexfiles::kLookPages, indexfiles::kLookNativePages,
    indexfiles::kLookDoc,      indexfiles::kLookVideoTimes,
};
// Upper bound for the numbered video-times files that CreateBuildIndexFiles tries to copy; the
// loop normally ends earlier, at the first number that cannot be copied.
constexpr uint32_t kWiMaxVideoTimeFiles = 99998;

}  // namespace

// Called ahead of each CSqlProc in this code, so no start-up step has to remember it. call_once
// makes repeated and concurrent calls harmless, and if the registration throws, the next call
// tries again.
void RegisterWordIndexBatches() {
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterSqlBatch({kWiReplaceBatch, &WiReplaceBatch, kReplaceRemote, true});
        RegisterSqlBatch({kWiAddMemberBatch, &WiAddMemberBatch, kAddMemberRemote, true});
        RegisterSqlBatch({kWiCreateBuildBatch, &WiCreateBuildBatch, kCreateBuildRemote, true});
        RegisterSqlBatch({kWiActivateBuildBatch, &WiActivateBuildBatch, kActivateBuildRemote, true});
    });
}

// ---- table sets ------------------------------------------------------------------------

namespace qvdbwi {

// Opens a finished statement with bound values. An updateable set gets a keyset cursor with
// optimistic locking, the others a static read-only one. The outcome is kept in m_bOpen, which the
// readers below test, so a failed open reads as 0 or empty text.
bool CWITableSet::OpenBound(const std::string& sql, const std::vector<ado::Variant>& params, bool updateable) {
    if (!PrepareOpen())
        return false;
    m_bOpen = m_pDB->OpenBoundRecordset(m_pRecordset, sql, updateable ? ado::adOpenKeyset : ado::adOpenStatic,
                                        updateable ? ado::adLockOptimistic : ado::adLockReadOnly, ado::adCmdText,
                                        params);
    return m_bOpen;
}

// Returns 0 for a closed set, no current row, a null or a ComError, so 0 cannot be told apart from
// a stored 0. Callers that need the difference use HasRow first. The column must be one the
// statement selected.
uint32_t CWITableSet::ULong(const char* column) const {
    if (!m_bOpen)
        return 0;
    try {
        if (m_pRecordset->IsEOF() || m_pRecordset->IsBOF())
            return 0;
        // The reference is used up before the recordset moves, so no copy of the value is needed.
        const ado::Variant& v = m_pRecordset->GetValue(std::string(column));
        return v.IsEmptyOrNull() ? 0 : static_cast<uint32_t>(v.AsLong());
    } catch (const ado::ComError&) {
        return 0;
    }
}

// Same rules as ULong, with empty text standing for a missing value.
std::string CWITableSet::Text(const char* column) const {
    if (!m_bOpen)
        return {};
    try {
        if (m_pRecordset->IsEOF() || m_pRecordset->IsBOF())
            return {};
        const ado::Variant& v = m_pRecordset->GetValue(std::string(column));
        return v.IsEmptyOrNull() ? std::string() : v.AsString();
    } catch (const ado::ComError&) {
        return {};
    }
}

// Also places the set on its first row, which the read loops rely on. Calling it in the middle of
// a loop would start the loop over.
bool CWITableSet::HasRow() { return m_bOpen && !IsEmpty() && MoveFirst() && !IsEOF(); }

// The full column list of the table. Statements passed to OpenBound choose their own columns,
// often fewer, so a field named here is not necessarily readable after an open.
CDocumentsTableSet::CDocumentsTableSet(CSandorianDB* db) : CWITableSet(db) {
    for (int c : {WIDocuments::WIDocId, WIDocuments::LocalId, WIDocuments::Type, WIDocuments::Status,
                  WIDocuments::Name})
        AddField(kWIDocuments, c);
}
CDocumentsLocalIdTableSet::CDocumentsLocalIdTableSet(CSandorianDB* db) : CWITableSet(db) {
    AddField(kWIDocuments, WIDocuments::LocalId);
    AddField(kWIDocuments, WIDocuments::Type);
}
// Membership rows are pairs of a group and a WIDocId; the item's own id is reached through
// WIDocuments.
CSearchGroupListTableSet::CSearchGroupListTableSet(CSandorianDB* db) : CWITableSet(db) {
    AddField(kWIGroupMembers, WIGroupMembers::GroupId);
    AddField(kWIGroupMembers, WIGroupMembers::WIDocId);
}
CSearchGroupsLocalIdTableSet::CSearchGroupsLocalIdTableSet(CSandorianDB* db) : CWITableSet(db) {
    AddField(kQvGroup, QvGroup::GroupId);
}
CBuildInfoTableSet::CBuildInfoTableSet(CSandorianDB* db) : CWITableSet(db) {
    AddField(kWIBuildInfo, WIBuildInfo::BuildId);
    AddField(kWIBuildInfo, WIBuildInfo::Status);
}
// Minor may be absent from an older table until AddWIVersionMinor has added it, which is why the
// major version is queried without it.
CVersioningTableSet::CVersioningTableSet(CSandorianDB* db) : CWITableSet(db) {
    AddField(kWIVersion, WIVersion::Version);
    AddField(kWIVersion, WIVersion::Minor);
}

}  // namespace qvdbwi

bool CQVDBWIDocumentsTableSet::OpenStatement(const std::string& sql, const std::vector<ado::Variant>& params,
                                             bool updateable) {
    // The remembered statuses are keyed by row position, so they would attach to the wrong rows
    // once another statement is opened.
    m_statuses.clear();
    return OpenBound(sql, params, updateable);
}

// A status set earlier on this row wins over the one read from the database. If row 3 was read as
// 1 and then set to 2, this returns 2 although the table still holds 1.
uint32_t CQVDBWIDocumentsTableSet::GetDocStatus() {
    const int at = GetCurrentIndex();
    for (const auto& [index, status] : m_statuses)
        if (index == at)
            return status;
    return ULong("Status");
}

// Changes memory only; UpdateDocumentsStatus writes it to the database. Without a current row the
// call does nothing.
void CQVDBWIDocumentsTableSet::SetDocStatus(uint32_t status) {
    if (!CSandorianQuerySet::IsOpen() || IsEOF())
        return;
    const int at = GetCurrentIndex();
    for (auto& entry : m_statuses)
        if (entry.first == at) {
            // One entry per row: setting a status again replaces the earlier one, so GetDocStatus
            // finds the latest value at the first match.
            entry.second = status;
            return;
        }
    m_statuses.emplace_back(at, status);
}

// Stricter than the base class: it means open and standing on a row, so it turns false after the
// last row. Code here that asks only whether a statement is open calls CSandorianQuerySet::IsOpen
// directly.
bool CQVDBWIDocumentsTableSet::IsOpen() { return CSandorianQuerySet::IsOpen() && !IsEOF(); }

// False for an empty set, so a caller can enter a do-while loop on true and know that there is a
// row to read.
bool CQVDBWIDocumentsTableSet::MoveFirst() {
    return CSandorianQuerySet::IsOpen() && !IsEmpty() && CWITableSet::MoveFirst() && !IsEOF();
}

bool CQVDBWIDocumentsTableSet::MoveNext() {
    // Refuses to step on from past the end or on a closed set. The return value says whether a row
    // is now current, not whether the move itself worked.
    if (!IsOpen())
        return false;
    CWITableSet::MoveNext();
    return !IsEOF();
}

bool CQVDBWIDocumentsTableSet::Close() {
    // Statuses that were set but not yet written are dropped here, so UpdateDocumentsStatus has to
    // run before the set is closed.
    m_statuses.clear();
    return CWITableSet::Close();
}

uint32_t CQVDBWIDocumentsTableSet::GetCount() {
    // Uses the base class's test, because the override would report 0 rows once the walk has
    // reached the end.
    return CSandorianQuerySet::IsOpen() ? static_cast<uint32_t>(GetSize()) : 0;
}

bool CQVDBWIDocumentsTableSet::ReservedOperation() {
    SDLOG_ERROR(std::string("UNIMPLEMENTED CODE section.\nFile: QVWordIndexDBDelegate\nLine: ") +
                std::to_string(__LINE__));
    return false;
}

// ---- the delegate ------------------------------------------------------------------------

bool CQVWordIndexDBDelegate::Run(const std::string& sql, const std::vector<ado::Variant>& params, std::string* error) {
    // Without a database the result is false and the error text is left alone.
    return m_pDB && m_pDB->RunBoundStatement(sql, params, error);
}

// Null when the caller passes a different implementation of the interface. Sets made by
// CreateDocumentsTableSet pass, and the listing methods turn a null into their failure result.
CQVDBWIDocumentsTableSet* CQVWordIndexDBDelegate::Table(IDocumentsTableSet& set) {
    return dynamic_cast<CQVDBWIDocumentsTableSet*>(&set);
}

// Prepares the index for use in a fixed order: connection, active build, base folder, wordwheel
// folder, build folder. The build id is needed first because it names the last folder. Existing
// folders are left as they are, so opening again does not reset an index.
int32_t CQVWordIndexDBDelegate::Open(const std::string& baseFolder, bool createBuild) {
    if (!m_pDB || m_pDB->GetConnected() != 1) {
        SDLOG_ERROR("Word Index DB Delegate: attempted to open word index client with closed database.");
        return ESCR_DATABASE_FAILED;
    }
    uint32_t id = 0, status = 0;
    if (const int32_t r = GetActiveBuildID(id, status, createBuild)) {
        SDLOG_ERROR("Word Index DB Delegate: could not get active build id from database.");
        return r;
    }
    // Reads errno when called, so it must follow the failing call directly with nothing in between
    // that could change errno. Each format takes the folder and then the system's error text;
    // messages beyond 1023 characters are cut.
    auto failed = [](const char* format, const std::string& folder) {
        char line[1024];
        std::snprintf(line, sizeof line, format, folder.c_str(), std::strerror(errno));
        SDLOG_ERROR(line);
        return static_cast<int32_t>(ESCR_FOLDER_CREATE_FAILED);
    };
    if (!WiFolderExists(baseFolder)) {
        XDirectory base;
        if (!base.Open(baseFolder, 0x01 | 0x02))
            return failed("Word Index DB Delegate: could not create directory '%s' : %s.", baseFolder);
    }
    // The names are joined without adding a separator, so it has to come from the base folder or
    // from the constant.
    const std::string wheel = baseFolder + indexfiles::kWheelFolder;
    if (!WiFolderExists(wheel)) {
        XDirectory folder;
        if (!folder.Open(wheel, 0x01))
            return failed("Word Index DB Delegate: could not create wordwheel directory '%s' : %s.", wheel);
    }
    const std::string build = baseFolder + indexfiles::BuildFolder(id);
    // Index files are created only together with a missing folder. A folder that exists is taken
    // as it is, whatever files it holds.
    if (!WiFolderExists(build) && !CreateIndexFiles(build))
        return failed("Word Index DB Delegate: could not create index files at '%s' : %s.", build);
    return ESCR_OK;
}

// Picks the current build, the highest id among the accepted states. With builds 3 (status 2), 5
// (status 1) and 7 (status 4) the answer is 7. If there is none and create is set, a first build
// is inserted. On failure both output values keep what the caller had in them.
int32_t CQVWordIndexDBDelegate::GetActiveBuildID(uint32_t& buildId, uint32_t& buildStatus, bool create) {
    const WiSql q(m_pDB->GetDialect());
    qvdbwi::CBuildInfoTableSet set(m_pDB);
    const std::string s = q("Status");
    // Highest id first, because the code below reads just the first row.
    if (!set.OpenBound("SELECT " + q("BuildId") + ", " + s + " FROM " + q("WIBuildInfo") + " WHERE ((" + s + " = " +
                           q.P(1) + ") OR (" + s + " = " + q.P(2) + ") OR (" + s + " = " + q.P(3) + ") OR (" + s +
                           " = " + q.P(4) + ")) ORDER BY " + q("BuildId") + " DESC",
                       {WiValue(kWiBuildActive), WiValue(kWiBuildFirst), WiValue(5), WiValue(6)}, false)) {
        SDLOG_ERROR("Failed to open query @ CQVWordIndexDBDelegate::GetActiveBuildID");
        return ESCR_DATABASE_FAILED;
    }
    if (set.HasRow()) {
        buildId = set.ULong("BuildId");
        buildStatus = set.ULong("Status");
        return ESCR_OK;
    }
    if (create && CreateBuild(buildId, true)) {
        // CreateBuild was called with its flag set, which stores exactly this status, so the row
        // need not be read back.
        buildStatus = kWiBuildFirst;
        return ESCR_OK;
    }
    SDLOG_ERROR("Unable to acquire the active build id");
    return ESCR_NO_ACTIVE_BUILD;
}

int32_t CQVWordIndexDBDelegate::GetMajorVersion(uint32_t& version) {
    const WiSql q(m_pDB->GetDialect());
    qvdbwi::CVersioningTableSet set(m_pDB);
    // A version table that cannot be queried is reported as an index that is too old; a table
    // without a row is instead reported as version 0 with success.
    if (!set.OpenBound("SELECT " + q("Version") + " FROM " + q("WIVersion"), {}, false))
        return ESCR_INDEX_TOO_OLD;
    if (!set.HasRow()) {
        SDLOG_ERROR("Unable to find Word Index Version information");
        version = 0;
        return ESCR_OK;
    }
    version = set.ULong("Version");
    return ESCR_OK;
}

int32_t CQVWordIndexDBDelegate::GetMinorVersion(uint32_t& version) {
    const WiSql q(m_pDB->GetDialect());
    qvdbwi::CVersioningTableSet set(m_pDB);
    // The Minor column may not exist yet, so a failed query is not an error here: it gives minor
    // version 0 and success, unlike GetMajorVersion.
    if (!set.OpenBound("SELECT " + q("Version") + ", " + q("Minor") + " FROM " + q("WIVersion"), {}, false) ||
        !set.HasRow()) {
        SDLOG_ERROR("Unable to find Word Index Version information");
        version = 0;
        return ESCR_OK;
    }
    version = set.ULong("Minor");
    return ESCR_OK;
}

bool CQVWordIndexDBDelegate::HasDocument(uint32_t localId, uint16_t docType) {
    const WiSql q(m_pDB->GetDialect());
    qvdbwi::CDocumentsTableSet set(m_pDB);
    // Rows marked for removal do not count, so an item just removed is reported as absent even
    // though its row is still in the table.
    return set.OpenBound(WiLiveRowSql(q, q("WIDocId")), WiLiveRowParams(localId, docType), false) && set.HasRow();
}

// Two special answers: 0 when the item has no live row and 0xFFFFFFFF when the query could not
// run. Callers must test for both before using the result as an id.
uint32_t CQVWordIndexDBDelegate::GetWIDocId(uint32_t localId, uint16_t docType) {
    const WiSql q(m_pDB->GetDialect());
    qvdbwi::CDocumentsTableSet set(m_pDB);
    if (!set.OpenBound(WiLiveRowSql(q, q("WIDocId")), WiLiveRowParams(localId, docType), false))
        return 0xFFFFFFFFu;
    return set.HasRow() ? set.ULong("WIDocId") : 0;
}

bool CQVWordIndexDBDelegate::AddDocument(uint32_t localId, uint16_t docType, const std::string& name) {
    // Inserts without looking for a live row of the same item; HasDocument answers that question.
    // The row starts as 1, so the next GetDocumentsToIndex lists it.
    const WiSql q(m_pDB->GetDialect());
    return Run("INSERT INTO " + q("WIDocuments") + " (" + q("LocalId") + ", " + q("Type") + ", " + q("Status") + ", " +
                   q("Name") + ") VALUES (" + q.P(1) + ", " + q.P(2) + ", " + q.P(3) + ", " + q.P(4) + ")",
               {WiValue(localId), WiValue(docType), WiValue(kWiToIndex), ado::Variant(name)});
}

// Ends an item's membership in its groups but keeps its row, marked 3, so that
// GetDocumentsToRemove can still supply its number for taking it out of the index files.
bool CQVWordIndexDBDelegate::RemoveDocument(uint32_t localId, uint16_t docType) {
    const uint32_t id = GetWIDocId(localId, docType);
    if (id == 0 || id == 0xFFFFFFFFu)
        return false;
    const WiSql q(m_pDB->GetDialect());
    // The memberships go first; if that delete fails, the row stays live and the call can be
    // repeated, because GetWIDocId will still find it.
    return Run("DELETE FROM " + q("WIGroupMembers") + " WHERE " + q("WIDocId") + " = " + q.P(1), {WiValue(id)}) &&
           Run("UPDATE " + q("WIDocuments") + " SET " + q("Status") + " = " + q.P(1) + " WHERE " + q("WIDocId") +
                   " = " + q.P(2),
               {WiValue(kWiToRemove), WiValue(id)});
}

// Deletes index rows whose content row is gone, whatever their status. A row of type 1 with
// LocalId 40 goes when the transcript table has no id 40. Annotations are left to
// RemoveOrphanAnnotations, since their rule is stricter.
bool CQVWordIndexDBDelegate::RemoveOrphanDocuments() {
    const WiSql q(m_pDB->GetDialect());
    struct Kind {
        int table;
        // Pairs each content table with the index types stored for it. Two types share a table
        // where content exists in two forms, and a second value of 0 means there is just one.
        uint16_t first, second;  // second 0: one type
    } const kinds[] = {{kTranscript, 1, 11}, {kDocument, 2, 5}, {kResearch, 3, 7},
                       {kPleading, 4, 6},    {kCharacter, 9, 0}, {kKeyFact, 10, 0}};
    for (const Kind& k : kinds) {
        const std::string table = q.d.QuoteIdentifier(m_pDB->GetTableName(k.table));
        // Field 0 of each table is used as its id column, so these tables must keep the id first
        // in the schema.
        const std::string id = table + "." + q.d.QuoteIdentifier(m_pDB->GetFieldName(k.table, 0));
        std::vector<ado::Variant> params{WiValue(k.first)};
        std::string types = "(" + q("Type") + " = " + q.P(1);
        // The second placeholder and its value are added together, so text and parameters match
        // for kinds with one type as well as two.
        if (k.second) {
            types += " OR " + q("Type") + " = " + q.P(2);
            params.push_back(WiValue(k.second));
        }
        types += ")";
        // The table names are qualified because the inner query has to compare its own id with the
        // outer row's LocalId.
        Run("DELETE FROM " + q("WIDocuments") + " WHERE " + types + " AND NOT EXISTS (SELECT 1 FROM " + table +
                " WHERE " + id + " = " + q("WIDocuments") + "." + q("LocalId") + ")",
            params);
    }
    return true;
}

// An annotation row is kept only if the annotation exists and is attached to a transcript,
// document, pleading or research item. One with all four ids null counts as an orphan even though
// its own row is present.
bool CQVWordIndexDBDelegate::RemoveOrphanAnnotations() {
    const WiSql q(m_pDB->GetDialect());
    const std::string a = q("Annotation");
    Run("DELETE FROM " + q("WIDocuments") + " WHERE " + q("Type") + " = " + q.P(1) + " AND NOT EXISTS (SELECT 1 FROM " +
            a + " WHERE " + a + "." + q("AnnotationId") + " = " + q("WIDocuments") + "." + q("LocalId") + " AND (" +
            a + "." + q("TranscriptId") + " IS NOT NULL OR " + a + "." + q("DocumentId") + " IS NOT NULL OR " + a +
            "." + q("PleadingId") + " IS NOT NULL OR " + a + "." + q("ResearchId") + " IS NOT NULL))",
        {WiValue(kDocTypeAnnotation)});
    return true;
}

// Readies the document rows of a copied database for a fresh index. With neither flag set nothing
// is touched; with either one, states 1, 2, 3 and 4 end up as 1, 1, deleted and deleted.
bool CQVWordIndexDBDelegate::PrepareReplicationTarget(bool reset, bool removeOrphans) {
    if (!reset && !removeOrphans)
        return true;
    if (removeOrphans) {
        // Runs before the status reset, so orphans are not put back in the queue for indexing.
        RemoveOrphanDocuments();
        RemoveOrphanAnnotations();
    }
    const WiSql q(m_pDB->GetDialect());
    Run("DELETE FROM " + q("WIDocuments") + " WHERE (" + q("Status") + " = " + q.P(1) + ") OR (" + q("Status") +
            " = " + q.P(2) + ")",
        {WiValue(kWiToRemove), WiValue(kWiRemoved)});
    // The new database has no index files for these rows yet, so what counted as indexed has to be
    // indexed again.
    Run("UPDATE " + q("WIDocuments") + " SET " + q("Status") + " = " + q.P(1) + " WHERE (" + q("Status") + " = " +
            q.P(2) + ")",
        {WiValue(kWiToIndex), WiValue(kWiIndexed)});
    return true;
}

// Replaces an item's row instead of editing it. Old row 12 becomes 3 and a new row, say 31, starts
// at 1: the old number is then listed by GetDocumentsToRemove and the new one by
// GetDocumentsToIndex. Returns false when the item has no live row.
bool CQVWordIndexDBDelegate::UpdateDocument(uint32_t localId, uint16_t docType, const std::string& name) {
    const WiSql q(m_pDB->GetDialect());
    qvdbwi::CDocumentsTableSet set(m_pDB);
    if (!set.OpenBound(WiLiveRowSql(q, q("WIDocId") + ", " + q("LocalId") + ", " + q("Type") + ", " + q("Status") + ", " +
                                         q("Name")),
                       WiLiveRowParams(localId, docType), false) ||
        !set.HasRow())
        return false;
    // The id and the name are copied out here because the set is closed before the transaction
    // begins.
    const uint32_t oldId = set.ULong("WIDocId");
    // An empty name means keep the present one.
    const std::string newName = name.empty() ? set.Text("Name") : name;
    (void)set.Close();  // the row was only read
    // The old row's removal and its replacement land together: a failed
    // replacement must not leave the item without a live row.
    CTransaction transaction(m_pDB);
    if (!transaction.IsBegun())
        return false;
    if (!Run("UPDATE " + q("WIDocuments") + " SET " + q("Status") + " = " + q.P(1) + " WHERE " + q("WIDocId") + " = " +
                 q.P(2),
             {WiValue(kWiToRemove), WiValue(oldId)}))
        return false;
    // The batch inserts the new row and moves the group memberships from OldDocId to it.
    RegisterWordIndexBatches();
    CSqlProc batch(m_pDB, kWiReplaceBatch);
    batch.AddLong("LocalId", static_cast<int32_t>(localId));
    batch.AddLong("DocType", docType);
    batch.AddLong("Status", kWiToIndex);
    batch.AddText("DocName", newName);
    batch.AddLong("OldDocId", static_cast<int32_t>(oldId));
    // The commit is reached only when the batch succeeded.
    return batch.Execute() && transaction.Commit();
}

// Lists the item ids of one type that are live, so items still waiting to be indexed are included.
bool CQVWordIndexDBDelegate::GetDocumentsOfType(uint16_t docType, std::vector<uint32_t>& localIds) {
    const WiSql q(m_pDB->GetDialect());
    qvdbwi::CDocumentsLocalIdTableSet set(m_pDB);
    if (!set.OpenBound("SELECT " + q("LocalId") + " FROM " + q("WIDocuments") + " WHERE " + q("Type") + " = " +
                           q.P(1) + " AND (" + q("Status") + " = " + q.P(2) + " OR " + q("Status") + " = " + q.P(3) +
                           ") ORDER BY " + q("LocalId"),
                       {WiValue(docType), WiValue(kWiToIndex), WiValue(kWiIndexed)}, false))
        return false;
    // With no rows the caller's list is left as passed in; it is cleared only when there is
    // something to put in it.
    if (!set.HasRow())
        return true;
    localIds.clear();
    // HasRow has already moved to the first row, so the loop reads before it steps.
    for (bool ok = true; ok && !set.IsEOF(); ok = set.MoveNext())
        localIds.push_back(set.ULong("LocalId"));
    return true;
}

uint32_t CQVWordIndexDBDelegate::GetMaxDocumentNumber() {
    const WiSql q(m_pDB->GetDialect());
    qvdbwi::CDocumentsTableSet set(m_pDB);
    // Dialects limit rows at different places in a statement, so both the clause after SELECT and
    // the one at the end are asked for. Rows of every status take part, and 0 stands for an empty
    // table as well as a failed query.
    if (!set.OpenBound("SELECT " + q.d.TopClause(1) + q("WIDocId") + " FROM " + q("WIDocuments") + " ORDER BY " +
                           q("WIDocId") + " DESC" + q.d.LimitClause(1),
                       {}, false) ||
        !set.HasRow())
        return 0;
    return set.ULong("WIDocId");
}

bool CQVWordIndexDBDelegate::ClearGroup(uint32_t groupId) {
    const WiSql q(m_pDB->GetDialect());
    // Removes the memberships but neither the group nor the documents' index rows.
    return Run("DELETE FROM " + q("WIGroupMembers") + " WHERE " + q("GroupId") + " = " + q.P(1), {WiValue(groupId)});
}

bool CQVWordIndexDBDelegate::GetGroupIds(std::vector<uint32_t>& groupIds) {
    const WiSql q(m_pDB->GetDialect());
    qvdbwi::CSearchGroupsLocalIdTableSet set(m_pDB);
    if (!set.OpenBound("SELECT " + q("GroupId") + " FROM " + q("QvGroup") + " ORDER BY " + q("GroupId"), {}, false))
        return false;
    if (!set.HasRow())
        return true;
    groupIds.clear();
    for (bool ok = true; ok && !set.IsEOF(); ok = set.MoveNext())
        groupIds.push_back(set.ULong("GroupId"));
    return true;
}

// True does not prove that a membership exists: an item without a live row is skipped and still
// counts as success.
bool CQVWordIndexDBDelegate::AddGroupMember(uint32_t groupId, uint32_t localId, uint16_t docType) {
    RegisterWordIndexBatches();
    CSqlProc batch(m_pDB, kWiAddMemberBatch);
    batch.AddLong("LocalId", static_cast<int32_t>(localId));
    batch.AddLong("DocType", docType);
    batch.AddLong("GroupId", static_cast<int32_t>(groupId));
    return batch.Execute();
}

bool CQVWordIndexDBDelegate::RemoveGroupMember(uint32_t groupId, uint32_t localId, uint16_t docType) {
    const uint32_t id = GetWIDocId(localId, docType);
    // 0 is an item with no live row and 0xFFFFFFFF a failed look-up; neither may be used as an id
    // in the delete.
    if (id == 0 || id == 0xFFFFFFFFu)
        return false;
    const WiSql q(m_pDB->GetDialect());
    return Run("DELETE FROM " + q("WIGroupMembers") + " WHERE " + q("GroupId") + " = " + q.P(1) + " AND " +
                   q("WIDocId") + " = " + q.P(2),
               {WiValue(groupId), WiValue(id)});
}

namespace {

// Joins through QvGroup as well, so memberships of a group that no longer exists yield nothing.
// Placeholder 1 is the group; placeholder 2 exists only when ofType is set, and the caller must
// then bind a second value.
std::string WiGroupMembersSql(const WiSql& q, bool ofType) {
    return "SELECT a." + q("LocalId") + ", a." + q("Type") + " FROM " + q("WIDocuments") + " AS a INNER JOIN (" +
           q("WIGroupMembers") + " AS b INNER JOIN " + q("QvGroup") + " AS c ON b." + q("GroupId") + " = c." +
           q("GroupId") + ") ON a." + q("WIDocId") + " = b." + q("WIDocId") + " WHERE c." + q("GroupId") + " = " +
           q.P(1) + (ofType ? " AND a." + q("Type") + " = " + q.P(2) : std::string()) + " ORDER BY a." + q("WIDocId");
}

}  // namespace

bool CQVWordIndexDBDelegate::GetGroupMembersOfType(uint32_t groupId, uint16_t docType,
                                                   std::vector<uint32_t>& localIds) {
    const WiSql q(m_pDB->GetDialect());
    qvdbwi::CDocumentsLocalIdTableSet set(m_pDB);
    if (!set.OpenBound(WiGroupMembersSql(q, true), {WiValue(groupId), WiValue(docType)}, false))
        return false;
    // As in GetDocumentsOfType, an empty result leaves the caller's list unchanged.
    if (!set.HasRow())
        return true;
    localIds.clear();
    for (bool ok = true; ok && !set.IsEOF(); ok = set.MoveNext())
        localIds.push_back(set.ULong("LocalId"));
    return true;
}

bool CQVWordIndexDBDelegate::GetGroupMembers(uint32_t groupId, std::vector<SGroupMember>& members) {
    const WiSql q(m_pDB->GetDialect());
    qvdbwi::CDocumentsLocalIdTableSet set(m_pDB);
    if (!set.OpenBound(WiGroupMembersSql(q, false), {WiValue(groupId)}, false))
        return false;
    if (!set.HasRow())
        return true;
    members.clear();
    // Type is stored as a number and narrowed to the 16 bits used for document types.
    for (bool ok = true; ok && !set.IsEOF(); ok = set.MoveNext())
        members.push_back({set.ULong("LocalId"), static_cast<uint16_t>(set.ULong("Type"))});
    return true;
}

// With the flag the build starts as 4 and GetActiveBuildID can find it at once. Without it the
// build starts as 0, which that query does not accept, so it stays unseen until CommitBuildID. On
// failure buildId keeps its value.
bool CQVWordIndexDBDelegate::CreateBuild(uint32_t& buildId, bool flag) {
    RegisterWordIndexBatches();
    CSqlProc batch(m_pDB, kWiCreateBuildBatch);
    batch.AddLong("BuildStatus", flag ? static_cast<int32_t>(kWiBuildFirst) : 0);
    if (!batch.Execute())
        return false;
    buildId = static_cast<uint32_t>(batch.GetResultLong("BuildId"));
    return true;
}

bool CQVWordIndexDBDelegate::CreateBuildID(uint32_t& buildId, uint32_t flag) { return CreateBuild(buildId, flag != 0); }

// Makes a finished build the active one. The other builds are marked for removal in the same
// batch, so the new build's files should be complete before this call.
bool CQVWordIndexDBDelegate::CommitBuildID(uint32_t buildId) {
    RegisterWordIndexBatches();
    CSqlProc batch(m_pDB, kWiActivateBuildBatch);
    batch.AddLong("BuildId", static_cast<int32_t>(buildId));
    return batch.Execute() && batch.GetResultLong("UpdateSuccess") > 0;
}

// Makes a given id the current build even if no such row exists, for instance when the id is
// dictated from outside. Without useStatus the status is 1. The rest of the table is then marked
// for removal, and everything is committed together.
bool CQVWordIndexDBDelegate::ForceActiveBuildID(uint32_t buildId, bool useStatus, uint32_t buildStatus) {
    const uint32_t status = useStatus ? buildStatus : kWiBuildActive;
    const WiSql q(m_pDB->GetDialect());
    CTransaction transaction(m_pDB);
    std::string error;
    {
        // Inserting a chosen BuildId needs automatic numbering out of the way. The block limits
        // this to the statements that need it, so the switch object is gone before the other rows
        // are updated and before the commit.
        CAutoNumberSwitch identity(true, m_pDB, kWIBuildInfo);
        if (!identity.IsSwitchedOn()) {
            SDLOG_ERROR("Failed to turn off auto number for WI Build info table.");
            return false;
        }
        int32_t changed = 0;
        // Updates first and inserts only when no row was changed. For build 7 missing from the
        // table, changed is 0 and the row (7, status) is added; if 7 exists, a second row with the
        // same id is not attempted.
        const bool ok =
            m_pDB->RunBoundStatement("UPDATE " + q("WIBuildInfo") + " SET " + q("Status") + " = " + q.P(1) +
                                         " WHERE " + q("BuildId") + " = " + q.P(2),
                                     {WiValue(status), WiValue(buildId)}, &error, &changed) &&
            (changed > 0 || m_pDB->RunBoundStatement("INSERT INTO " + q("WIBuildInfo") + " (" + q("BuildId") + ", " +
                                                         q("Status") + ") VALUES (" + q.P(1) + ", " + q.P(2) + ")",
                                                     {WiValue(buildId), WiValue(status)}, &error));
        if (!ok) {
            SDLOG_ERROR("CQVWordIndexDBDelegate::ForceActiveBuildID: " + error);
            return false;
        }
    }
    if (!m_pDB->RunBoundStatement("UPDATE " + q("WIBuildInfo") + " SET " + q("Status") + " = " + q.P(1) +
                                      " WHERE NOT (" + q("BuildId") + " = " + q.P(2) + ")",
                                  {WiValue(kWiBuildRemove), WiValue(buildId)}, &error)) {
        SDLOG_ERROR("CQVWordIndexDBDelegate::ForceActiveBuildID: " + error);
        return false;
    }
    return transaction.Commit();
}

// Writes the statuses held by the set, including those changed with SetDocStatus, one update per
// row and also for rows nobody changed. The set's statement must have selected Status, as
// GetDocumentsToIndex does. It stops at the first failure, and rows written before that stay
// written.
bool CQVWordIndexDBDelegate::UpdateDocumentsStatus(IDocumentsTableSet& documents) {
    if (!documents.MoveFirst())
        return true;
    const WiSql q(m_pDB->GetDialect());
    std::string error;
    do {
        if (!m_pDB->RunBoundStatement("UPDATE " + q("WIDocuments") + " SET " + q("Status") + " = " + q.P(1) +
                                          " WHERE (" + q("WIDocId") + " = " + q.P(2) + ")",
                                      {WiValue(documents.GetDocStatus()), WiValue(documents.GetDocNumber())}, &error)) {
            SDLOG_ERROR("CQVWordIndexDBDelegate::UpdateDocumentsStatus: " + error);
            return false;
        }
    } while (documents.MoveNext());
    return true;
}

// Clears retired builds in two steps: the folder first, then the row. With builds 4 and 5 at
// status 2 and only the folder of 5 removable, 5 goes to 3 and is deleted, while 4 stays at 2 for
// a later call.
bool CQVWordIndexDBDelegate::PurgeOldBuilds(const std::string& baseFolder) {
    const WiSql q(m_pDB->GetDialect());
    std::vector<uint32_t> builds;
    {
        // The ids are collected in a block of their own, so the set is gone before the same table
        // is updated below.
        qvdbwi::CBuildInfoTableSet set(m_pDB);
        if (!set.OpenBound("SELECT " + q("BuildId") + ", " + q("Status") + " FROM " + q("WIBuildInfo") + " WHERE " +
                               q("Status") + " = " + q.P(1),
                           {WiValue(kWiBuildRemove)}, true))
            return false;
        if (!set.HasRow())
            return true;
        for (bool ok = true; ok && !set.IsEOF(); ok = set.MoveNext())
            builds.push_back(set.ULong("BuildId"));
    }
    // The row outlives its folder: if the row were deleted first and the folder removal failed,
    // nothing would remember that the folder still has to go.
    for (uint32_t id : builds)
        if (RemoveIndexFolder(baseFolder + indexfiles::BuildFolder(id)))
            Run("UPDATE " + q("WIBuildInfo") + " SET " + q("Status") + " = " + q.P(1) + " WHERE " + q("BuildId") +
                    " = " + q.P(2),
                {WiValue(kWiBuildRemoved), WiValue(id)});
    return Run("DELETE FROM " + q("WIBuildInfo") + " WHERE " + q("Status") + " = " + q.P(1), {WiValue(kWiBuildRemoved)});
}

// The delegate keeps no pointer to the new set, so the caller has to delete it.
IDocumentsTableSet* CQVWordIndexDBDelegate::CreateDocumentsTableSet() { return new CQVDBWIDocumentsTableSet(m_pDB); }

namespace {

std::string WiDocumentColumns(const WiSql& q) {
    return q("WIDocId") + ", " + q("LocalId") + ", " + q("Type") + ", " + q("Status") + ", " + q("Name");
}

}  // namespace

// Opens the work list for the indexer in WIDocId order. With includeIndexed it also contains
// documents already indexed, as a complete rebuild needs. The set is opened but not moved; the
// caller starts with MoveFirst.
bool CQVWordIndexDBDelegate::GetDocumentsToIndex(IDocumentsTableSet& set, bool includeIndexed) {
    CQVDBWIDocumentsTableSet* table = Table(set);
    if (!table)
        return false;
    const WiSql q(m_pDB->GetDialect());
    std::string sql = "SELECT " + WiDocumentColumns(q) + " FROM " + q("WIDocuments") + " WHERE " + q("Status") + " = " +
                      q.P(1);
    std::vector<ado::Variant> params{WiValue(kWiToIndex)};
    if (includeIndexed) {
        sql += " OR " + q("Status") + " = " + q.P(2);
        params.push_back(WiValue(kWiIndexed));
    }
    return table->OpenStatement(sql + " ORDER BY " + q("WIDocId"), params, true);
}

// Limits the list to realtime transcripts whose content lock belongs to this process, so one being
// taken down by a different process is left out. Already indexed ones are included.
bool CQVWordIndexDBDelegate::GetRealtimeFilesToIndex(IDocumentsTableSet& set) {
    SDLOG_DEBUG("bool CQVWordIndexDBDelegate::GetRealtimeFilesToIndex(IDocumentsTableSet &)");
    CQVDBWIDocumentsTableSet* table = Table(set);
    if (!table)
        return false;
    const WiSql q(m_pDB->GetDialect());
    // The lock owner is bound: it is a text this process reads back from
    // its settings.
    return table->OpenStatement(
        "SELECT " + WiDocumentColumns(q) + " FROM " + q("WIDocuments") + " WHERE (" + q("Status") + " = " + q.P(1) +
            " OR " + q("Status") + " = " + q.P(2) + ") AND " + q("Type") + " = " + q.P(3) + " AND " + q("LocalId") +
            " IN (SELECT " + q("ContentId") + " FROM " + q("ContentLocks") + " WHERE " + q("ContentType") + " = " +
            q.P(4) + " AND " + q("LockOwner") + " = " + q.P(5) + ") ORDER BY " + q("WIDocId"),
        {WiValue(kWiToIndex), WiValue(kWiIndexed), WiValue(kDocTypeRealtime), WiValue(0), ado::Variant(CContentDataLock::ProcessLockOwner())},
        true);
}

// Gives the rows marked 3 both as an open set and as numbers. The numbers are added to what
// docNumbers already holds, and it is not cleared here.
bool CQVWordIndexDBDelegate::GetDocumentsToRemove(IDocumentsTableSet& set, std::set<uint32_t>& docNumbers) {
    CQVDBWIDocumentsTableSet* table = Table(set);
    if (!table)
        return false;
    const WiSql q(m_pDB->GetDialect());
    if (!table->OpenStatement("SELECT " + WiDocumentColumns(q) + " FROM " + q("WIDocuments") + " WHERE " + q("Status") +
                                  " = " + q.P(1) + " ORDER BY " + q("WIDocId"),
                              {WiValue(kWiToRemove)}, true))
        return false;
    for (bool ok = table->MoveFirst(); ok; ok = table->MoveNext())
        docNumbers.insert(table->GetDocNumber());
    (void)table->MoveFirst();  // rewinds for the caller; the ids are already read
    return true;
}

// Despite the name, rows still waiting to be indexed are included. Status is not among the
// columns, so this set is for reading ids and types and not for UpdateDocumentsStatus.
bool CQVWordIndexDBDelegate::GetIndexedDocumentsByType(IDocumentsTableSet& set) {
    CQVDBWIDocumentsTableSet* table = Table(set);
    if (!table)
        return false;
    const WiSql q(m_pDB->GetDialect());
    return table->OpenStatement("SELECT " + q("WIDocId") + ", " + q("LocalId") + ", " + q("Type") + " FROM " +
                                    q("WIDocuments") + " WHERE (" + q("Status") + " = " + q.P(1) + " OR " +
                                    q("Status") + " = " + q.P(2) + ") ORDER BY " + q("Type") + ", " + q("LocalId"),
                                {WiValue(kWiToIndex), WiValue(kWiIndexed)}, false);
}

// ESCR_OK says that the query ran, not that a document was found; the caller must check for a row.
// Only status 2 matches, so an item waiting to be indexed again is not found.
int32_t CQVWordIndexDBDelegate::GetDocumentByLocalId(IDocumentsTableSet& set, uint16_t docType, uint32_t localId) {
    CQVDBWIDocumentsTableSet* table = Table(set);
    const WiSql q(m_pDB->GetDialect());
    return table && table->OpenStatement("SELECT " + q("WIDocId") + " FROM " + q("WIDocuments") + " WHERE " +
                                             q("LocalId") + " = " + q.P(1) + " AND " + q("Type") + " = " + q.P(2) +
                                             " AND " + q("Status") + " = " + q.P(3),
                                         {WiValue(localId), WiValue(docType), WiValue(kWiIndexed)}, false)
               ? ESCR_OK
               : ESCR_DOCUMENTS_FAILED;
}

// Builds the type tests for the kind bits and appends their values to params, numbering on from
// what is already there. With one value bound and flags 0x11 it yields tests for placeholders 2, 3
// and 4, joined by OR. The caller supplies the brackets. Flags without a kind bit, such as 0x40
// alone, give an empty text.
std::string CQVWordIndexDBDelegate::BuildKindClause(int32_t flags, const ado::Dialect& dialect,
                                                    std::vector<ado::Variant>& params) {
    const WiSql q(dialect);
    std::string clause;
    auto term = [&](std::initializer_list<uint32_t> types) {
        if (!clause.empty())
            clause += "OR ";
        bool first = true;
        for (uint32_t t : types) {
            // The value is pushed before its number is taken, so the new size is the placeholder's
            // number.
            params.push_back(WiValue(t));
            clause += std::string(first ? "" : "OR ") + "a." + q("Type") + " = " + q.P(static_cast<int>(params.size())) +
                      " ";
            first = false;
        }
    };
    if (flags & 0x01) {
        // Bit 0x40 leaves realtime transcripts out of the transcript kind.
        if (flags & 0x40)
            term({kDocTypeTranscript});
        else
            term({kDocTypeTranscript, kDocTypeRealtime});
    }
    if (flags & 0x02)
        term({kDocTypeImage, kDocTypeNative5});
    if (flags & 0x04)
        term({kDocTypeImage7, kDocTypeNative3});
    if (flags & 0x08)
        term({kDocTypeImage6, kDocTypeNative4});
    if (flags & 0x10)
        term({kDocTypeAnnotation});
    if (flags & 0x20)
        term({kDocTypeKeyFact});
    return clause;
}

// Turns a search scope into a list of WIDocId. The cases are tried from the narrowest, a single
// item, through kinds and groups to one type, and the first match decides, so their order matters.
// Apart from the plain group listing, they return indexed documents only.
int32_t CQVWordIndexDBDelegate::GetDocumentsInScope(IDocumentsTableSet& set, const uint32_t* localId,
                                                    int32_t scopeGroup, const uint16_t* docType, int32_t flags) {
    CQVDBWIDocumentsTableSet* table = Table(set);
    if (!table)
        return ESCR_DOCUMENTS_FAILED;
    const WiSql q(m_pDB->GetDialect());
    std::vector<ado::Variant> params;
    // Binds a value and returns its placeholder, whose number is the count of values bound so far.
    // Text and values thus stay paired in whichever case is taken.
    auto p = [&](uint32_t value) {
        params.push_back(WiValue(value));
        return q.P(static_cast<int>(params.size()));
    };
    const std::string a = q("WIDocuments") + " AS a ";
    const std::string groups = "(" + q("WIGroupMembers") + " AS b INNER JOIN " + q("QvGroup") + " AS c ON b." +
                               q("GroupId") + " = c." + q("GroupId") + ") ON a." + q("WIDocId") + " = b." +
                               q("WIDocId");
    const std::string status = "a." + q("Status") + " = ";
    const bool group = scopeGroup != 0;
    const int32_t fourKinds = 0x01 | 0x02 | 0x04 | 0x08;
    std::string sql;
    if (localId && docType) {
        sql = "SELECT a." + q("WIDocId") + " FROM " + a + "WHERE a." + q("LocalId") + " = " + p(*localId) + " AND a." +
              q("Type") + " = " + p(*docType) + " AND " + status + p(kWiIndexed);
    } else if (group && (flags == 0xFFFF || flags == 63)) {
        // 63 is the six kind bits together. A group is combined with kinds by OR, so with each
        // kind wanted it can add nothing and is left out. 0xFFFF also contains 0x40, so the last
        // step still removes realtime transcripts.
        sql = "SELECT a." + q("WIDocId") + " FROM " + a + "WHERE " + status + p(kWiIndexed);
    } else if ((flags & fourKinds) == fourKinds) {
        // Taken when the four content kinds are wanted together; bits 0x10 and 0x20 add
        // annotations and key facts. The group is not consulted in this case.
        sql = "SELECT a." + q("WIDocId") + " FROM " + a + "WHERE " + status + p(kWiIndexed) + " AND ( ";
        sql += BuildKindClause(flags, q.d, params) + ")";
    } else if (group && flags != 0) {
        // A document qualifies by being in the group or by its kind: group 9 with flags 0x10 finds
        // the members of 9 plus the annotations. The join must be a LEFT JOIN, because an INNER
        // JOIN would lose annotations that are in no group.
        sql = "SELECT a." + q("WIDocId") + " FROM " + a + "LEFT JOIN " + groups + " WHERE " + status + p(kWiIndexed) +
              " AND (c." + q("GroupId") + " = " + p(static_cast<uint32_t>(scopeGroup)) + " ";
        if (flags != 0x40) {
            const std::string kinds = BuildKindClause(flags, q.d, params);
            // Skipped when no kind bit was set, since an empty pair of brackets after OR is not
            // valid SQL.
            if (!kinds.empty())
                sql += " OR ( " + kinds + ")";
        }
        sql += ")";
    } else if (group && docType) {
        // Reached only with flags of 0: the group's indexed documents of one type.
        sql = "SELECT a." + q("WIDocId") + " FROM " + a + "INNER JOIN " + groups + " WHERE c." + q("GroupId") + " = " +
              p(static_cast<uint32_t>(scopeGroup)) + " AND a." + q("Type") + " = " + p(*docType) + " AND " + status +
              p(kWiIndexed);
    } else if (group) {
        // The bare group form reads memberships without WIDocuments, so it has neither a type nor
        // a status to test. It is reached only with flags of 0, so the realtime condition below is
        // not appended to it.
        sql = "SELECT a." + q("WIDocId") + " FROM " + q("WIGroupMembers") + " AS a INNER JOIN " + q("QvGroup") +
              " AS b ON a." + q("GroupId") + " = b." + q("GroupId") + " WHERE a." + q("GroupId") + " = " +
              p(static_cast<uint32_t>(scopeGroup));
    } else if (docType) {
        sql = "SELECT a." + q("WIDocId") + " FROM " + a + "WHERE a." + q("Type") + " = " + p(*docType) + " AND " +
              status + p(kWiIndexed);
    } else {
        // For example flags 0x01 with no group, item or type ends here, as kinds alone are
        // accepted only when the four content kinds are set together.
        return ESCR_DOCUMENTS_FAILED;  // nothing to search
    }
    // Realtime transcripts left out (the group-member form has no Type).
    if (flags & 0x40)
        sql += " AND NOT (a." + q("Type") + " = " + p(kDocTypeRealtime) + ")";
    return table->OpenStatement(sql, params, false) ? ESCR_OK : ESCR_DOCUMENTS_FAILED;
}

// Returns rows of every status in no set order, including those marked for removal.
int32_t CQVWordIndexDBDelegate::GetAllDocuments(IDocumentsTableSet& set) {
    CQVDBWIDocumentsTableSet* table = Table(set);
    const WiSql q(m_pDB->GetDialect());
    return table && table->OpenStatement("SELECT " + q("WIDocId") + ", " + q("LocalId") + ", " + q("Type") + ", " +
                                             q("Status") + " FROM " + q("WIDocuments"),
                                         {}, false)
               ? ESCR_OK
               : ESCR_DOCUMENTS_FAILED;
}

// Supplies text for items whose words are stored in the database: annotation comments and key
// facts. Other types, missing rows and empty text give false.
bool CQVWordIndexDBDelegate::GetNonContentText(uint32_t localId, uint16_t docType, std::string& text) {
    text.clear();
    if (docType == kDocTypeAnnotation) {
        CAnnotTextOnlyQuerySet set(m_pDB, localId);
        if (set.Open() && set.MoveFirst())
            text = set.m_strComments;
    } else if (docType == kDocTypeKeyFact) {
        CKeyFactTextOnlyQuerySet set(m_pDB, localId);
        if (set.Open() && set.MoveFirst()) {
            const std::string& title = set.m_strTitle;
            const std::string& description = set.m_strDescription;
            // Title and description are joined by a line break only when both exist, so a key fact
            // with just a title yields the title alone.
            text = title.empty() ? description : description.empty() ? title : title + "\n" + description;
        }
    }
    return !text.empty();
}

CViewerTechWnd* CQVWordIndexDBDelegate::GetViewerTechWindow() {
    SDLOG_ERROR("Word Index Delegate could not create a Viewer Tech index helper. Outside In installation may be "
                "damaged.");
    return nullptr;
}

// Writes one row's status straight to the database, bypassing the pending statuses of an open
// table set.
bool CQVWordIndexDBDelegate::SetDocumentStatus(uint32_t docNumber, uint32_t status) {
    const WiSql q(m_pDB->GetDialect());
    Run("UPDATE " + q("WIDocuments") + " SET " + q("Status") + " = " + q.P(1) + " WHERE (" + q("WIDocId") + " = " +
            q.P(2) + ")",
        {WiValue(status), WiValue(docNumber)});
    return true;
}

// Moves annotations to the page the mapper now gives for their raw location. Types with no binder
// data type have nothing to move and count as success.
bool CQVWordIndexDBDelegate::RemapAnnotationLocations(uint32_t localId, uint16_t docType, ILocationMapper& mapper) {
    int32_t dataType = 0;
    if (!TryEDocTypeToBinderDataType(docType, dataType))
        return true;
    struct Move {
        uint32_t id, display;
    };
    // Changes are gathered first and applied after the reading set is gone, so rows are not
    // altered while they are being walked.
    std::vector<Move> moves;
    {
        CAnnotationsByContentQuerySet set(m_pDB, localId, dataType);
        if (!set.Open())
            return true;
        for (bool ok = set.MoveFirst(); ok && !set.IsEOF(); ok = set.MoveNext()) {
            const CContentLocation at = set.GetLocation();
            const uint16_t page = mapper.GetPage(at.m_nRawLocation1);
            // The page goes into the upper 16 bits and the lower 16 are filled with ones: page 3
            // becomes 0x0003FFFF. Annotations already on the right page are skipped, which saves a
            // write for each.
            if (page != at.GetPage())
                moves.push_back({set.m_nAnnotationId, (static_cast<uint32_t>(page) << 16) | 0xFFFFu});
        }
    }
    for (const Move& m : moves) {
        CBasicAnnotationByIdQuerySet one(m_pDB, m.id);
        // An annotation that has vanished since the list was made is passed over, and a failed
        // update further down is logged without stopping the others.
        if (!one.Open() || !one.MoveFirst())
            continue;
        one.Record().SetDisplayLocation(m.display);
        if (!one.UpdateCurrentRecord())
            SDLOG_ERROR("An annotation could not be moved to its page.\tQVWordIndexDBDelegate");
    }
    return true;
}

bool CQVWordIndexDBDelegate::CreateIndexFiles(const std::string& folder) {
    return CCreateSearchFiles::CreateIndexFiles(folder);
}

// Prepares the folder of a new build. Fresh index files are created first; unless everything is to
// be rebuilt, the active build's files then replace them, so that the new build only has to deal
// with changes.
bool CQVWordIndexDBDelegate::CreateBuildIndexFiles(const std::string& activeFolder, const std::string& workFolder,
                                                   bool rebuildAll) {
    if (!CCreateSearchFiles::CreateIndexFiles(workFolder))
        return false;
    if (rebuildAll)
        return true;
    auto copy = [](const std::string& from, const std::string& to) {
        return pathfs::ReplaceWithCopy(StoredPath(from), StoredPath(to), {}) == 0;
    };
    // Each of these files is required: one failed copy fails the whole preparation.
    for (const char* name : kWiCarriedFiles)
        if (!copy(activeFolder + name, workFolder + name))
            return false;
    // The number of these files is not known beforehand, so copying runs until the first failure.
    // They must be numbered from 1 without gaps: with files 1, 2 and 4, the fourth would not be
    // carried over.
    for (uint32_t n = 1; n <= kWiMaxVideoTimeFiles; ++n) {
        const std::string name = indexfiles::VideoTimesFile(n);
        if (!copy(activeFolder + name, workFolder + name))
            break;
    }
    return true;
}

bool CQVWordIndexDBDelegate::RemoveIndexFolder(const std::string& folder) { return RemoveBuildFolderIfUnused(folder); }

// A folder that cannot be opened counts as removed if it does not exist, so repeating the call
// succeeds; if it is there but cannot be opened, the result is false.
bool CQVWordIndexDBDelegate::RemoveFolder(const std::string& folder) {
    XDirectory directory;
    if (!directory.Open(folder, 0))
        return !WiFolderExists(folder);
    return directory.Remove(true);
}

namespace {

// The index type of content whose set says whether it is an image; false
// when the content has no row.
template <typename IsImageSet>
bool ImageOrNative(CBinderDB* db, uint32_t id, uint16_t image, uint16_t native, uint16_t& type) {
    // One template serves documents and research items because both of their sets offer
    // m_bIsImage. The type is left untouched when the row is missing.
    IsImageSet set(db, id);
    if (!set.Open() || !set.MoveFirst())
        return false;
    type = set.m_bIsImage ? image : native;
    return true;
}

}  // namespace

// Works out the index type from the content itself. It has to equal the type stored in
// WIDocuments, because AddGroupMember looks the item up by id and type; with a different type no
// live row would be found and nothing would be added.
bool CQVWordIndexDBDelegate::AddContentToSearchGroup(uint32_t groupId, uint32_t contentId, int32_t dataType) {
    uint16_t type = 0;
    switch (dataType) {
    case CBinderDataTypes::eTranscript: {
        // The flags set sees realtime transcripts whatever the case lists.
        CTranscriptPropsQuerySet set(m_pDB, contentId);
        if (!set.Open() || !set.MoveFirst())
            return false;
        // Realtime and ordinary transcripts share a table but have different index types, so the
        // flag decides which row is looked up.
        type = set.GetProps().m_bRealtime ? kDocTypeRealtime : kDocTypeTranscript;
        break;
    }
    case CBinderDataTypes::eDocument:
        if (!ImageOrNative<CDocumentIsImageQuerySet>(m_pDB, contentId, kDocTypeImage, kDocTypeNative5, type))
            return false;
        break;
    case CBinderDataTypes::ePleading: {
        CPleadingPropsByIdQuerySet set(m_pDB, contentId);
        if (!set.Open() || !set.MoveFirst())
            return false;
        // The pleading set hands out its properties as a whole, so it does not fit the
        // ImageOrNative template.
        CPleadingProps props;
        set.GetPleadingProps(props);
        type = props.m_bIsImage ? kDocTypeImage6 : kDocTypeNative4;
        break;
    }
    case CBinderDataTypes::eResearch:
        if (!ImageOrNative<CResearchIsImageQuerySet>(m_pDB, contentId, kDocTypeImage7, kDocTypeNative3, type))
            return false;
        break;
    // Annotations, key facts and the like cannot be added to a search group through this method.
    default:
        return false;
    }
    return AddGroupMember(groupId, contentId, type);
}

// Brings the version table up to version 2, minor 2. The column must exist before the second
// update can name it, so failure to add it ends the call with the version unchanged.
bool CQVWordIndexDBDelegate::AddWIVersionMinor() {
    std::string error;
    if (!m_pDB->EnsureColumnExists(kWIVersion, WIVersion::Minor)) {
        SDLogPPErrorF("Could not add Minor version column to table WIVersion Error: %s", "the column could not be added");
        return false;
    }
    const WiSql q(m_pDB->GetDialect());
    // No WHERE clause: the version goes into whatever rows the table has, and an empty table stays
    // empty.
    Run("UPDATE " + q("WIVersion") + " SET " + q("Version") + " = " + q.P(1), {WiValue(2)});
    Run("UPDATE " + q("WIVersion") + " SET " + q("Minor") + " = " + q.P(1), {WiValue(2)});
    return true;
}

// Sets the status of the listed realtime transcripts in one statement. When fromStatus is given,
// only rows in that state change.
bool CQVWordIndexDBDelegate::UpdateRealtimeStatus(const std::vector<uint32_t>& ids, uint32_t status,
                                                  const uint32_t* fromStatus) {
    // An empty list would produce IN (), which is not valid SQL, and there is nothing to update
    // anyway.
    if (ids.empty())
        return true;
    const WiSql q(m_pDB->GetDialect());
    std::vector<ado::Variant> params{WiValue(status), WiValue(kDocTypeRealtime)};
    std::string sql = "UPDATE " + q("WIDocuments") + " SET " + q("Status") + " = " + q.P(1) + " WHERE " + q("Type") +
                      " = " + q.P(2);
    if (fromStatus) {
        params.push_back(WiValue(*fromStatus));
        sql += " AND " + q("Status") + " = " + q.P(3);
    }
    std::string list;
    // Numbers follow the values already bound: ids 10 and 11 become placeholders 3 and 4, or 4 and
    // 5 when fromStatus has taken the third.
    for (uint32_t id : ids) {
        params.push_back(WiValue(id));
        list += (list.empty() ? "" : ", ") + q.P(static_cast<int>(params.size()));
    }
    Run(sql + " AND " + q("LocalId") + " IN (" + list + ")", params);
    return true;
}

// Marks the rows with status 3 rather than deleting them, whatever state they were in;
// GetDocumentsToRemove lists them afterwards.
bool CQVWordIndexDBDelegate::RemoveRealtimeDocumentsFromDatabase(const std::vector<uint32_t>& transcriptIds) {
    SDLOG_DEBUG("bool CQVWordIndexDBDelegate::RemoveRealtimeDocumentsFromDatabase(const CTranscriptIdList &)");
    return UpdateRealtimeStatus(transcriptIds, kWiToRemove, nullptr);
}

bool CQVWordIndexDBDelegate::MarkRealtimeDocumentsForIndexing(const std::vector<uint32_t>& transcriptIds) {
    SDLOG_DEBUG("bool CQVWordIndexDBDelegate::MarkRealtimeDocumentsForIndexing(const CTranscriptIdList &)");
    // Limits the change to rows already indexed, so a transcript marked for removal is not brought
    // back to life by a request to index it again.
    const uint32_t indexed = kWiIndexed;
    return UpdateRealtimeStatus(transcriptIds, kWiToIndex, &indexed);
}
