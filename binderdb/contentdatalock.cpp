/*
 * Grants, renews and releases locks on content, kept as rows with an expiry time in the
 * ContentLocks table. Each operation is a numbered batch with a local function and a remote T-SQL
 * text, which must follow the same rules. CContentDataLock runs them through CSqlProc; a grant
 * starts a timer whose Trigger moves the expiry on, so the lock of a process that dies lapses by
 * itself. The object's state is under m_guard and the shared renewal connection under
 * g_renewalTurns, always taken in that order.
 */
#include "binderdb/contentdatalock.h"

#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "binderdb/binderdb.h"
#include "binderdb/binderdbmanager.h"
#include "binderdb/binderschema.h"
#include "binderdb/sqlproc.h"
#include "base/lascii.h"
#include "util/guid.h"

#include <mutex>

namespace {

// The numbers link the CSqlProc calls of CContentDataLock with the entries made in
// RegisterContentLockBatches.
enum : int {
    kLockExclusiveBatch = 1016,
    kLockReadWriteBatch = 1017,
    kLockReadBatch = 1018,
    kUnlockBatch = 1019,
    kIsLockedByMeBatch = 1026,
};

// Names and the server's UTC clock in the dialect of the context.
struct LockSql {
    // Holds the context by reference, so it lives no longer than the batch call. The numbers given
    // to its helpers are 1-based positions in the parameter list of the one statement being built.
    explicit LockSql(CSqlBatchContext& c) : c(c) {}
    std::string T() const { return c.Q("ContentLocks"); }
    std::string C(const char* column) const { return c.Q(column); }
    // The database's clock in UTC is used for both writing and comparing, so clocks and time zones
    // of the client machines do not matter. In SQLite the value is text from year down to second,
    // which compares correctly as text.
    std::string Now() const { return c.IsPostgres() ? "(now() AT TIME ZONE 'UTC')" : "datetime('now')"; }
    // Now plus the minutes of placeholder n.
    std::string Expiry(int n) const {
        // The minutes stay a bound value. For 15, PostgreSQL adds an interval of 15 minutes, while
        // SQLite gets the modifier '+15 minutes' put together from text; the casts make sure that
        // a whole number goes in.
        return c.IsPostgres() ? "((now() AT TIME ZONE 'UTC') + make_interval(mins => " + c.P(n) + "::integer))"
                              : "datetime('now', '+' || CAST(" + c.P(n) + " AS INTEGER) || ' minutes')";
    }
    // "ContentId = ?a AND ContentType = ?b"
    std::string OfContent(int a, int b) const {
        return C("ContentId") + " = " + c.P(a) + " AND " + C("ContentType") + " = " + c.P(b);
    }
    // False means the query failed, which callers must keep apart from a count of 0: taken as 0, a
    // failure would look like "no conflict".
    bool Count(const std::string& where, const std::vector<ado::Variant>& params, int64_t& count) const {
        ado::Variant v;
        if (!c.Scalar("SELECT COUNT(*) FROM " + T() + " WHERE " + where, params, v))
            return false;
        count = v.IsEmptyOrNull() ? 0 : v.AsLong();
        return true;
    }
    CSqlBatchContext& c;
};

// 1016 to 1018: with ReAcquire 2 only the expiry of this owner's rows moves;
// otherwise this owner's and the expired rows of the content go, and a row
// of the kind is inserted when no live row conflicts.
bool LockBatch(CSqlBatchContext& c, int32_t kind) {
    const LockSql s(c);
    // ReAcquire may be missing and then counts as a plain request; the other four values are
    // required.
    const ado::Variant id = c.Value("ContentId"), type = c.Value("ContentType"), owner = c.Value("LockOwner"),
                       minutes = c.Value("LockDuration"), reacquire = c.Value("ReAcquire");
    if (id.IsEmptyOrNull() || type.IsEmptyOrNull() || owner.IsEmptyOrNull() || minutes.IsEmptyOrNull())
        return c.Fail("A content lock needs its content, type, owner and duration.");
    // Comes before the delete, the count and the insert, which have to act as one step against a
    // rival request. It goes by the content id without the type, because the read-write test looks
    // at all types of that content.
    if (!c.LockRow(bndSchema::kContentLocks, id.AsLong()))
        return false;
    // Nothing is inserted here: if this owner's row is already gone, the update moves no row, the
    // count at the end finds none and the result is 0.
    if (!reacquire.IsEmptyOrNull() && reacquire.AsLong() == 2) {
        if (!c.Exec("UPDATE " + s.T() + " SET " + s.C("Expiration") + " = " + s.Expiry(1) + " WHERE " +
                        s.C("LockOwner") + " = " + c.P(2) + " AND " + s.OfContent(3, 4),
                    {minutes, owner, id, type}))
            return false;
    } else {
        // This owner's row has to go first, or it would count as a conflict with the new request.
        // A refused change of kind therefore also costs the owner the row held before; the result
        // 0 tells the caller so.
        if (!c.Exec("DELETE FROM " + s.T() + " WHERE " + s.OfContent(1, 2) + " AND (" + s.C("LockOwner") + " = " +
                        c.P(3) + " OR " + s.C("Expiration") + " < " + s.Now() + ")",
                    {id, type, owner}))
            return false;
        // Only live rows conflict: an abandoned lock blocks nobody once it expired.
        const std::string live = " AND " + s.C("Expiration") + " >= " + s.Now();
        // The lock types are 1 read, 2 read-write and 3 exclusive. A read request is stopped only
        // by an exclusive row, a read-write request by a type above 1 under any content type, an
        // exclusive request by any row of the content and type. Say another owner holds a read
        // lock: a read or read-write request counts 0 and is granted, an exclusive one counts 1
        // and is refused.
        int64_t conflicts = 0;
        bool counted = false;
        if (kind == BinderDBLockRequirements::eReadOnly)
            counted = s.Count(s.OfContent(1, 2) + " AND " + s.C("LockType") + " = 3" + live, {id, type}, conflicts);
        else if (kind == BinderDBLockRequirements::eReadWrite)
            counted = s.Count(s.C("ContentId") + " = " + c.P(1) + " AND " + s.C("LockType") + " > 1" + live, {id},
                              conflicts);
        else
            counted = s.Count(s.OfContent(1, 2) + live, {id, type}, conflicts);
        if (!counted)
            return false;
        // A conflict is no error: the insert is left out, the batch still succeeds and
        // LockAcquired comes back as 0.
        if (conflicts == 0 &&
            !c.Exec("INSERT INTO " + s.T() + " (" + s.C("ContentId") + ", " + s.C("LockType") + ", " +
                        s.C("Expiration") + ", " + s.C("LockOwner") + ", " + s.C("ContentType") + ") VALUES (" +
                        c.P(1) + ", " + c.P(2) + ", " + s.Expiry(3) + ", " + c.P(4) + ", " + c.P(5) + ")",
                    {id, ado::Variant(kind), minutes, owner, type}))
            return false;
    }
    // Both paths are judged by what the table now holds. The type is part of the test, so a row of
    // another kind does not pass for the one asked for.
    int64_t mine = 0;
    if (!s.Count(s.C("LockOwner") + " = " + c.P(1) + " AND " + s.OfContent(2, 3) + " AND " + s.C("LockType") +
                     " = " + c.P(4),
                 {owner, id, type, ado::Variant(kind)}, mine))
        return false;
    c.SetResult("LockAcquired", ado::Variant(int32_t(mine > 0 ? 1 : 0)));
    return true;
}

bool LockExclusiveBatch(CSqlBatchContext& c) { return LockBatch(c, BinderDBLockRequirements::eExclusive); }
bool LockReadWriteBatch(CSqlBatchContext& c) { return LockBatch(c, BinderDBLockRequirements::eReadWrite); }
bool LockReadBatch(CSqlBatchContext& c) { return LockBatch(c, BinderDBLockRequirements::eReadOnly); }

bool UnlockBatch(CSqlBatchContext& c) {
    const LockSql s(c);
    const ado::Variant id = c.Value("ContentId"), type = c.Value("ContentType"), owner = c.Value("LockOwner");
    if (id.IsEmptyOrNull() || type.IsEmptyOrNull() || owner.IsEmptyOrNull())
        return c.Fail("A content lock needs its content, type and owner.");
    if (!c.LockRow(bndSchema::kContentLocks, id.AsLong()))
        return false;
    // Expired rows of other owners on this content are cleared as well, so LockReleased can be 1
    // although this owner had no row.
    int32_t deleted = 0;
    if (!c.Exec("DELETE FROM " + s.T() + " WHERE " + s.OfContent(1, 2) + " AND (" + s.C("LockOwner") + " = " +
                    c.P(3) + " OR " + s.C("Expiration") + " < " + s.Now() + ")",
                {id, type, owner}, &deleted))
        return false;
    c.SetResult("LockReleased", ado::Variant(int32_t(deleted > 0 ? 1 : 0)));
    return true;
}

bool IsLockedByMeBatch(CSqlBatchContext& c) {
    const LockSql s(c);
    const ado::Variant id = c.Value("ContentId"), type = c.Value("ContentType"), owner = c.Value("LockOwner");
    // A row of any lock type counts, and the expiry is not looked at.
    int64_t mine = 0;
    if (!s.Count(s.C("LockOwner") + " = " + c.P(1) + " AND " + s.OfContent(2, 3), {owner, id, type}, mine))
        return false;
    c.SetResult("LockAcquired", ado::Variant(int32_t(mine > 0 ? 1 : 0)));
    return true;
}

// The remote forms (T-SQL, values put in by the remote text builder).
#define QV_LOCK_REMOTE(CONFLICT, KIND)                                                                            \
    "SET NOCOUNT ON\r\n"                                                                                          \
    "DECLARE @LockAcquired int\r\n"                                                                               \
    "BEGIN TRY\r\n"                                                                                               \
    "BEGIN TRANSACTION\r\n"                                                                                       \
    "IF @ReAcquire = 2\r\n"                                                                                       \
    "  UPDATE ContentLocks SET Expiration = DATEADD(minute, @LockDuration, GETUTCDATE())"                       \
    " WHERE LockOwner = @LockOwner AND ContentId = @ContentId AND ContentType = @ContentType\r\n"                \
    "ELSE BEGIN\r\n"                                                                                              \
    "  DELETE FROM ContentLocks WITH (TABLOCKX, HOLDLOCK) WHERE ContentId = @ContentId AND ContentType ="        \
    " @ContentType AND (LockOwner = @LockOwner OR Expiration < GETUTCDATE())\r\n"                               \
    "  IF NOT EXISTS (SELECT 1 FROM ContentLocks WHERE " CONFLICT " AND Expiration >= GETUTCDATE())\r\n"         \
    "    INSERT INTO ContentLocks (ContentId, LockType, Expiration, LockOwner, ContentType) VALUES (@ContentId, " \
    KIND ", DATEADD(minute, @LockDuration, GETUTCDATE()), @LockOwner, @ContentType)\r\n"                         \
    "END\r\n"                                                                                                     \
    "COMMIT TRANSACTION\r\n"                                                                                      \
    "SELECT @LockAcquired = CASE WHEN EXISTS (SELECT 1 FROM ContentLocks WHERE LockOwner = @LockOwner AND"       \
    " ContentId = @ContentId AND ContentType = @ContentType AND LockType = " KIND ") THEN 1 ELSE 0 END\r\n"      \
    "SELECT @LockAcquired AS LockAcquired\r\n"                                                                    \
    "END TRY\r\n"                                                                                                 \
    "BEGIN CATCH\r\n"                                                                                             \
    "IF @@TRANCOUNT > 0 ROLLBACK TRANSACTION\r\n"                                                                 \
    "DECLARE @Msg nvarchar(2048) = ERROR_MESSAGE(), @Sev int = ERROR_SEVERITY()\r\n"                              \
    "RAISERROR(@Msg, @Sev, 1)\r\n"                                                                                \
    "END CATCH\r\n"

// The first argument is the conflict test, the second the lock type; they must agree with the
// three branches in LockBatch. TABLOCKX with HOLDLOCK on the delete keeps the table locked until
// the commit, even when no row matches, so no other request can slip in between the test and the
// insert. On an error the transaction is rolled back and the message raised again.
const char* const kLockExclusiveRemote =
    QV_LOCK_REMOTE("ContentId = @ContentId AND ContentType = @ContentType", "3");
// Leaves out the content type on purpose of the rule: a read-write or exclusive row of this
// content blocks under whichever type it was taken.
const char* const kLockReadWriteRemote = QV_LOCK_REMOTE("ContentId = @ContentId AND LockType > 1", "2");
const char* const kLockReadRemote =
    QV_LOCK_REMOTE("ContentId = @ContentId AND ContentType = @ContentType AND LockType = 3", "1");
#undef QV_LOCK_REMOTE

// @@ROWCOUNT has to be read in the statement right after the DELETE, as the next statement
// overwrites it. The result column has the same name as in UnlockBatch, so the caller reads both
// forms alike.
const char* const kUnlockRemote =
    "SET NOCOUNT ON\r\n"
    "BEGIN TRY\r\n"
    "BEGIN TRANSACTION\r\n"
    "DELETE FROM ContentLocks WHERE ContentId = @ContentId AND ContentType = @ContentType"
    " AND (LockOwner = @LockOwner OR Expiration < GETUTCDATE())\r\n"
    "DECLARE @LockReleased int = CASE WHEN @@ROWCOUNT > 0 THEN 1 ELSE 0 END\r\n"
    "COMMIT TRANSACTION\r\n"
    "SELECT @LockReleased AS LockReleased\r\n"
    "END TRY\r\n"
    "BEGIN CATCH\r\n"
    "IF @@TRANCOUNT > 0 ROLLBACK TRANSACTION\r\n"
    "DECLARE @Msg nvarchar(2048) = ERROR_MESSAGE(), @Sev int = ERROR_SEVERITY()\r\n"
    "RAISERROR(@Msg, @Sev, 1)\r\n"
    "END CATCH\r\n";

// The same test as IsLockedByMeBatch: any lock type, without regard to the expiry.
const char* const kIsLockedByMeRemote =
    "SET NOCOUNT ON\r\n"
    "SELECT CASE WHEN EXISTS (SELECT 1 FROM ContentLocks WHERE LockOwner = @LockOwner AND ContentId = @ContentId"
    " AND ContentType = @ContentType) THEN 1 ELSE 0 END AS LockAcquired\r\n";

std::string NewOwnerText() { return QVFC::ToAsciiLower(FormatGuid(CreateGuid())); }

// Every lock's renewal runs on the one renewal connection: they take turns.
std::mutex g_renewalTurns;
// Counts the closes of the case databases' connections (under
// g_renewalTurns): a lock whose renewal connection was found before the last
// close no longer has it.
uint64_t g_renewalConnections = 0;

}  // namespace

// Has to run before the connections are really closed. Once it returns, no tick is still using one
// of them, and later ticks drop their pointer before using it.
void CContentDataLock::RenewalConnectionsClosing() {
    // Waits for a renewal under way; a later one sees the count moved.
    std::lock_guard turn(g_renewalTurns);
    // A count rather than a flag, so that old and new locks can be told apart: a lock granted at
    // count 4 sees 5 after a close and gives up its connection, while one granted afterwards notes
    // 5 and goes on renewing.
    ++g_renewalConnections;
}

void RegisterContentLockBatches() {
    // Every lock object calls this from its constructor; the flag lets the first call register the
    // batches and makes the rest do nothing, also when several threads start at once.
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterSqlBatch({kLockExclusiveBatch, &LockExclusiveBatch, kLockExclusiveRemote, true});
        RegisterSqlBatch({kLockReadWriteBatch, &LockReadWriteBatch, kLockReadWriteRemote, true});
        RegisterSqlBatch({kLockReadBatch, &LockReadBatch, kLockReadRemote, true});
        RegisterSqlBatch({kUnlockBatch, &UnlockBatch, kUnlockRemote, true});
        RegisterSqlBatch({kIsLockedByMeBatch, &IsLockedByMeBatch, kIsLockedByMeRemote, true});
    });
}

std::string CContentDataLock::ProcessLockOwner() {
    // Settled once per process; the first object stores it for the user's
    // later processes.
    static const std::string owner = [] {
        class COwnerSettings : public CDrxSettings {
        public:
            std::string GetKeyName() const override { return "ContentLocks"; }
        } settings;
        // The fresh text serves as the default of the look-up, so getting it back means that
        // nothing was stored yet and it has to be written. As later processes read the same owner,
        // they treat rows left by a crashed one as their own and can clear them without waiting
        // for the expiry.
        const std::string fresh = NewOwnerText();
        std::string stored;
        settings.GetString("ContentDataLockOwner", stored, fresh.c_str(), 256);
        if (stored == fresh && !settings.WriteString("ContentDataLockOwner", fresh))
            SDLogPPWarn("The content lock owner could not be stored; this process keeps its own.");
        return stored.empty() ? fresh : stored;
    }();
    return owner;
}

CContentDataLock::DatabaseFinder CContentDataLock::CaseDatabases(CSandorianDB* db,
                                                                std::shared_ptr<ObjReg::CObjectRegistry> registry) {
    // The finder keeps the registry alive but holds the database as a plain pointer, so the
    // database must outlive each lock that uses this finder.
    return [db, registry](int32_t usage) -> CSandorianDB* {
        if (usage == IBinderDBManager::eMainInstance)
            return db;
        if (!db || !registry)
            return nullptr;
        // Instance 0 is compared with db to make sure that the manager still serves the same case;
        // otherwise a renewal could go to another case's table.
        auto manager = std::dynamic_pointer_cast<IBinderDBManager>(
            registry->GetRegisteredObject(ObjReg::TypeId(typeid(IBinderDBManager))));
        // IsOpen first: asking a closed manager for instance 0 would make one.
        if (!manager || !manager->IsOpen() || static_cast<CSandorianDB*>(manager->GetBinderDB(0)) != db)
            return nullptr;
        // The manager may answer with the main connection itself. That is accepted only for remote
        // access; for a local database null is returned, so the timer's thread does not share the
        // main connection.
        CSandorianDB* own = manager->GetBinderDB(usage);
        return own != db || db->IsRemoteAccess() ? own : nullptr;
    };
}

// The renewal interval must stay well below the duration, or the row expires between two ticks: a
// duration of 15 minutes gives 900 seconds, so an interval of 300 leaves room for a missed tick. A
// contentId of -1 stands for no content yet.
CContentDataLock::CContentDataLock(DatabaseFinder databases, int32_t contentId, int32_t contentType,
                                   int32_t renewalSeconds, int32_t durationMinutes)
    : m_databases(std::move(databases)),
      m_contentId(contentId),
      m_contentType(contentType),
      m_renewalSeconds(renewalSeconds),
      m_durationMinutes(durationMinutes),
      m_owner(ProcessLockOwner()) {
    RegisterContentLockBatches();
}

CContentDataLock::~CContentDataLock() {
    // If the row cannot be deleted here, it stays until its expiry or until a later request of the
    // same owner removes it.
    if (IsHeld())
        UnlockData(0);
    {
        std::lock_guard lock(m_guard);
        // Set again because UnlockData clears it when it succeeds. Stop must then end the timer
        // before the members a tick uses are destroyed, and it runs without the guard that such a
        // tick may be waiting for.
        m_stopping = true;
    }
    Stop();
}

int32_t CContentDataLock::GetCurrentLockType() const {
    std::lock_guard lock(m_guard);
    return m_lockType;
}

bool CContentDataLock::IsHeld() const {
    std::lock_guard lock(m_guard);
    return m_held;
}

bool CContentDataLock::LockData(int32_t lockType, bool reacquire, int32_t usage) {
    SDLOG_DEBUG("CContentDataLock::LockData");
    // m_guard has to be recursive: Trigger calls this with the guard held, and LockKind takes it
    // once more.
    std::lock_guard lock(m_guard);
    CSandorianDB* db = DatabaseFor(usage);
    // Noted before the answer is known; LockKind sets it back to 0 when the lock is not held.
    // Trigger later passes it back in to renew the same kind.
    m_lockType = lockType;
    switch (lockType) {
    case BinderDBLockRequirements::eReadOnly:
        return LockRead(db, reacquire);
    case BinderDBLockRequirements::eReadWrite:
        return LockReadWrite(db, reacquire);
    case BinderDBLockRequirements::eExclusive:
        return LockExclusive(db, reacquire);
    default:
        return false;
    }
}

CSandorianDB* CContentDataLock::DatabaseFor(int32_t usage) {
    // The renewals' connection is the one found when the timer started: a
    // look-up from the timer's thread could make an instance there.
    if (usage == IBinderDBManager::eTimerInstance)
        return m_renewalDb;
    return m_databases ? m_databases(usage) : nullptr;
}

bool CContentDataLock::LockRead(CSandorianDB* db, bool reacquire) {
    SDLOG_DEBUG("CContentDataLock::LockRead");
    return LockKind(db, reacquire, BinderDBLockRequirements::eReadOnly);
}

bool CContentDataLock::LockReadWrite(CSandorianDB* db, bool reacquire) {
    SDLOG_DEBUG("CContentDataLock::LockReadWrite");
    return LockKind(db, reacquire, BinderDBLockRequirements::eReadWrite);
}

bool CContentDataLock::LockExclusive(CSandorianDB* db, bool reacquire) {
    SDLOG_DEBUG("CContentDataLock::LockExclusive");
    return LockKind(db, reacquire, BinderDBLockRequirements::eExclusive);
}

bool CContentDataLock::LockKind(CSandorianDB* db, bool reacquire, int32_t kind) {
    // Common path of first requests and renewals. A renewal comes with reacquire true and so
    // passes the shortcut below, which would otherwise keep it from moving the expiry.
    std::lock_guard lock(m_guard);
    // Only a row of this very kind makes asking the server needless: a
    // request for another kind must be decided there.
    if (!reacquire && m_held && m_heldKind == kind)
        return true;
    // Without a connection nothing was asked, so m_held stays as it was.
    if (!db)
        return false;
    CSqlProc proc(db, kind == BinderDBLockRequirements::eExclusive   ? kLockExclusiveBatch
                      : kind == BinderDBLockRequirements::eReadWrite ? kLockReadWriteBatch
                                                                     : kLockReadBatch);
    proc.AddLong("ContentId", m_contentId);
    proc.AddLong("LockDuration", m_durationMinutes);
    // A read-write renewal sends 2, and LockBatch then only moves the expiry. Renewals of the
    // other kinds send 1, which LockBatch treats like 0: the row is deleted, the conflicts are
    // tested again and a new row is inserted.
    proc.AddLong("ReAcquire", kind == BinderDBLockRequirements::eReadWrite ? (reacquire ? 2 : 1) : (reacquire ? 1 : 0));
    proc.AddText("LockOwner", m_owner);
    proc.AddLong("ContentType", m_contentType);
    // A failed call leaves m_held alone, so a broken renewal does not give up the lock and the
    // next tick tries again. An answer of 0, in contrast, ends it.
    if (proc.Execute()) {
        m_held = proc.GetResultLong("LockAcquired") == 1;
        m_heldKind = m_held ? kind : 0;
    }
    if (!m_held) {
        // With the lock gone, no kind is current any more.
        m_lockType = 0;
    } else if (!IsRunning() && !m_stopping) {
        // Still on the granting thread (a tick finds the timer running): the
        // renewals' connection is found here, before the first tick.
        {
            // The look-up and the count are taken in the same turn, so the count really belongs to
            // the connection found. A tick must not get here: it already holds g_renewalTurns,
            // which is a plain mutex and cannot be locked twice by one thread.
            std::lock_guard turn(g_renewalTurns);
            m_renewalDb = m_databases ? m_databases(IBinderDBManager::eTimerInstance) : nullptr;
            m_renewalGeneration = g_renewalConnections;
        }
        if (!m_renewalDb)
            SDLogPPWarn("CContentDataLock: no case database for renewals; the lock will not be renewed.");
        // The timer takes milliseconds: 300 seconds become 300000.
        StartPeriodic(static_cast<uint32_t>(m_renewalSeconds) * 1000u);
    }
    return m_held;
}

bool CContentDataLock::IsLockedByMe(int32_t usage) {
    SDLOG_DEBUG("CContentDataLock::IsLockedByMe");
    // Asks the database rather than trusting m_held. False can also mean that there was no
    // connection or that the call failed.
    std::lock_guard lock(m_guard);
    CSandorianDB* db = DatabaseFor(usage);
    if (!db)
        return false;
    CSqlProc proc(db, kIsLockedByMeBatch);
    proc.AddLong("ContentId", m_contentId);
    proc.AddText("LockOwner", m_owner);
    proc.AddLong("ContentType", m_contentType);
    return proc.Execute() && proc.GetResultLong("LockAcquired") != 0;
}

bool CContentDataLock::UnlockData(int32_t usage) {
    SDLOG_DEBUG("CContentDataLock::UnlockData");
    bool released = false;
    {
        // The inner block gives up the guard before Stop is called. Without a connection the
        // method returns early and the timer keeps running.
        std::lock_guard lock(m_guard);
        CSandorianDB* db = DatabaseFor(usage);
        if (!db)
            return false;
        CSqlProc proc(db, kUnlockBatch);
        proc.AddLong("ContentId", m_contentId);
        proc.AddText("LockOwner", m_owner);
        proc.AddLong("ContentType", m_contentType);
        // Once the batch ran, no row of ours is left, whether or not it
        // found one to delete (LockReleased tells only that).
        if (proc.Execute())
            m_held = false;
        // The delete failed while a lock is held: the state and the timer stay as they are, so the
        // lock goes on being renewed and the caller can try again.
        if (m_held)
            return false;
        m_lockType = 0;
        m_heldKind = 0;
        released = true;
        // Set while the guard is still held, so a tick waiting for it finds the flag and returns
        // without renewing.
        m_stopping = true;
    }
    // Outside the guard: a tick waiting for it must be able to end.
    Stop();
    std::lock_guard lock(m_guard);
    // Cleared once the timer has ended, so that the object can be used again; while it is set,
    // LockKind would not start a timer.
    m_stopping = false;
    return released;
}

bool CContentDataLock::LockContent(int32_t contentId, int32_t lockType, bool reacquire, int32_t usage) {
    // Going from content 12 to 15 first releases 12. This must come before m_contentId changes,
    // because UnlockData deletes the row of whatever id is stored there.
    if (m_contentId != -1 && m_contentId != contentId) {
        SDLogPPWarnF("Reusing lock object for ContentId: %d (was previously ContentId: %d)", contentId, m_contentId);
        UnlockContent(m_contentId, usage);
    }
    {
        std::lock_guard lock(m_guard);
        m_contentId = contentId;
    }
    return LockData(lockType, reacquire, usage);
}

bool CContentDataLock::UnlockContent(int32_t contentId, int32_t usage) {
    // An object that has no content yet (-1) takes on the given id, which lets it release a row
    // this owner took through another object. An id that differs from the one stored is an error
    // of the caller.
    if (contentId != m_contentId && m_contentId != -1)
        ThrowSDExceptionFn(kSDErrorGeneral, "Error unlocking Content file",
                           "Attempting to unlock a lock established by a different Content", __FILE__, __LINE__, true);
    {
        std::lock_guard lock(m_guard);
        m_contentId = contentId;
    }
    return UnlockData(usage);
}

void CContentDataLock::Trigger() {
    SDLOG_DEBUG("CContentDataLock::Trigger");
    // The whole renewal under the guard: an unlock cannot come between the
    // test and the request, so a renewal never brings back a released lock.
    std::lock_guard lock(m_guard);
    // An unlock was under way while this tick waited for the guard.
    if (m_stopping)
        return;
    if (!m_held) {
        SDLogPPError("Attempting to update a nonexistant Content lock");
        return;
    }
    // Held until the request is done, so that a closing of the connections waits for it. It is
    // taken after m_guard, as in LockKind; RenewalConnectionsClosing takes no guard of a lock, so
    // the two cannot block each other.
    std::lock_guard turn(g_renewalTurns);
    if (m_renewalDb && m_renewalGeneration != g_renewalConnections) {
        // The case's connections were closed since the lock was granted.
        SDLogPPWarn("CContentDataLock: the case database was closed; the lock is no longer renewed.");
        // The old pointer is not used again. LockKind now gets null and returns false without
        // asking the database, and the row runs out at its last expiry.
        m_renewalDb = nullptr;
    }
    // Passes the noted kind with reacquire true, and the timer instance makes DatabaseFor return
    // m_renewalDb instead of looking a connection up on this thread.
    const bool held = LockData(m_lockType, true, IBinderDBManager::eTimerInstance);
    SDLogPPDebugF("CContentDataLock::Trigger, LockData(): %d", held ? 1 : 0);
}
