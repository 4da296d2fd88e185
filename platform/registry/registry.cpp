#include "platform/registry/registry.h"

#include "platform/codepage/codepage.h"
#include "platform/registry/registry_testing.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <pthread.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace platform::registry {

enum class Hive { CurrentUser = 0, LocalMachine = 1 };

class KeyObject {
public:
    Hive hive;
    int64_t id;        // row of the key in its store
    Access access;
    std::string file;  // store the id belongs to; empty for the roots
    bool root;
};

namespace {

// Which process this is: it changes in a forked child, whose copy of the
// parent's connection must never be used. Told by a fork handler rather
// than a system call on every read.
std::atomic<uint64_t> g_processGeneration{1};

uint64_t ProcessGeneration()
{
    static const int installed =
        pthread_atfork(nullptr, nullptr, [] { g_processGeneration.fetch_add(1, std::memory_order_relaxed); });
    (void)installed;
    return g_processGeneration.load(std::memory_order_relaxed);
}


constexpr int64_t kRootId = 1;
// 1: vals a rowid table with an index on (key, fold); 2: vals keyed by
// (key, fold) alone, one b-tree written per value instead of two; 3: key ids
// kept unique by a mark row in keys instead of AUTOINCREMENT, whose sequence
// table was one more page written per key made. The reads are the same on
// all of them, so a read-only file of any opens.
constexpr int kSchemaVersion = 3;
// Long enough for a burst of writers from many processes; a write that still
// finds the store locked reports ERROR_REGISTRY_IO_FAILED.
constexpr int kBusyTimeoutMs = 15000;

KeyObject g_roots[2] = {
    {Hive::CurrentUser, kRootId, KEY_ALL_ACCESS, {}, true},
    {Hive::LocalMachine, kRootId, KEY_READ, {}, true},
};

std::atomic<int> g_failAfter{-1};

// A statement prepared once per connection; busy while a Statement uses it
// (a second user of the same text at once prepares its own).
struct CachedStatement {
    sqlite3_stmt* stmt = nullptr;
    bool busy = false;
};

// A key's child by folded name.
struct ChildName {
    int64_t parent;
    std::string fold;
    bool operator==(const ChildName&) const = default;
};

struct ChildNameHash {
    size_t operator()(const ChildName& child) const
    {
        return std::hash<std::string>()(child.fold) ^ (std::hash<int64_t>()(child.parent) * 0x9e3779b97f4a7c15ULL);
    }
};

// More cached key ids than this and the cache starts again: a walk over a
// large tree must not keep all of it.
constexpr size_t kMaxCachedKeys = 20000;

// One connection per hive and process, reopened when the environment moves
// the file (tests do) or when the process is a fork of the one that opened it.
struct Store {
    // Recursive: an open Transaction holds it, and the calls made inside
    // take it again on the same thread.
    std::recursive_mutex mutex;
    sqlite3* db = nullptr;
    std::string path;
    uint64_t generation = 0;  // ProcessGeneration() when opened
    std::chrono::steady_clock::time_point busySince;  // for OnBusy
    // Open Transaction objects (of the thread holding the mutex), and what
    // spoiled the transaction they share: its begin failed, or SQLite
    // dropped it after an error. Calls made in a spoiled one fail with it.
    int batchDepth = 0;
    Status batchError = ERROR_SUCCESS;

    // Statements of this connection, by their SQL text (always a literal
    // or a static string, so the pointer names it).
    std::unordered_map<const char*, CachedStatement> statements;
    // Key ids this connection has seen: children by folded name and ids
    // known to exist. They hold for the store as of keysVersion, SQLite's
    // data_version, which moves when another connection (in any process)
    // commits; our own changes keep them up to date, a deletion or a write
    // rolled back empties them. keysVersion -1: nothing cached.
    std::unordered_map<ChildName, int64_t, ChildNameHash> children;
    std::unordered_set<int64_t> liveKeys;
    int64_t keysVersion = -1;

    void ForgetKeys()
    {
        children.clear();
        liveKeys.clear();
        keysVersion = -1;
    }

    // Deleted keys leave the cache, and every child entry that names one of
    // them or lies below one; the rest stays valid.
    void ForgetDeleted(const std::unordered_set<int64_t>& gone)
    {
        if (gone.empty())
            return;
        for (const int64_t id : gone)
            liveKeys.erase(id);
        for (auto it = children.begin(); it != children.end();) {
            if (gone.count(it->second) != 0 || gone.count(it->first.parent) != 0)
                it = children.erase(it);
            else
                ++it;
        }
    }

    // Ends the connection: closed when this process opened it; a fork's copy
    // of the parent's connection is only forgotten.
    void Drop()
    {
        const bool ours = db != nullptr && generation == ProcessGeneration();
        for (auto& entry : statements) {
            if (ours)
                sqlite3_finalize(entry.second.stmt);
        }
        statements.clear();
        ForgetKeys();
        if (ours)
            sqlite3_close_v2(db);
        db = nullptr;
    }

    ~Store() { Drop(); }
};

Store g_stores[2];

Status FromSqlite(int rc)
{
    switch (rc & 0xff) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE:
        return ERROR_SUCCESS;
    case SQLITE_NOMEM:
        return ERROR_OUTOFMEMORY;
    case SQLITE_FULL:
        return ERROR_DISK_FULL;
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return ERROR_ACCESS_DENIED;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_SCHEMA:
    case SQLITE_ERROR:  // "no such table" and the like: not one of our stores
        return ERROR_REGISTRY_CORRUPT;
    default:
        return ERROR_REGISTRY_IO_FAILED;
    }
}

// SQLite's own busy handler backs off to 100 ms sleeps, which makes a few
// processes writing at once crawl; short sleeps keep writes flowing, and the
// whole wait is still bounded by kBusyTimeoutMs.
int OnBusy(void* start, int count)
{
    using Clock = std::chrono::steady_clock;
    auto& since = *static_cast<Clock::time_point*>(start);
    const Clock::time_point now = Clock::now();
    if (count == 0)
        since = now;
    else if (now - since > std::chrono::milliseconds(kBusyTimeoutMs))
        return 0;
    std::this_thread::sleep_for(std::chrono::microseconds(count < 20 ? 100 : 1000));
    return 1;
}

std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

std::string PathOf(Hive hive)
{
    const std::string dir = Env("QUOVELLA_REGISTRY_DIR");
    if (!dir.empty())
        return dir + (hive == Hive::CurrentUser ? "/HKCU.sqlite" : "/HKLM.sqlite");
    if (hive == Hive::LocalMachine)
        return "/etc/xdg/quovella/registry.sqlite";
    std::string config = Env("XDG_CONFIG_HOME");
    if (config.empty() || config[0] != '/') {  // relative values are to be ignored
        const std::string home = Env("HOME");
        if (home.empty())
            return {};
        config = home + "/.config";
    }
    return config + "/quovella/registry.sqlite";
}

// mkdir -p of the folders above path, new ones private to the user.
bool MakeParents(const std::string& path)
{
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        const std::string dir = path.substr(0, slash);
        if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

int Exec(sqlite3* db, const char* sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// The store whose lock this thread holds for the call under way (set by
// Session and Transaction), so that statements find their cache without
// reading the other hive's store.
thread_local Store* t_current = nullptr;

class CurrentStore {
public:
    explicit CurrentStore(Store& store) : previous_(t_current) { t_current = &store; }
    ~CurrentStore() { t_current = previous_; }
    CurrentStore(const CurrentStore&) = delete;
    CurrentStore& operator=(const CurrentStore&) = delete;

private:
    Store* previous_;
};

// The store whose connection db is, when it is the current one.
Store* StoreOf(sqlite3* db)
{
    return t_current != nullptr && db != nullptr && t_current->db == db ? t_current : nullptr;
}

class Statement {
public:
    // write: the statement changes the store, so the test seam may fail it.
    // Statements of a store's connection are prepared once and kept.
    Statement(sqlite3* db, const char* sql, bool write = false) : write_(write)
    {
        Store* store = StoreOf(db);
        if (store != nullptr) {
            CachedStatement& cached = store->statements[sql];
            if (!cached.busy) {
                if (cached.stmt == nullptr)
                    rc_ = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &cached.stmt, nullptr);
                else
                    rc_ = SQLITE_OK;
                if (rc_ != SQLITE_OK)
                    return;
                cached_ = &cached;
                cached.busy = true;
                stmt_ = cached.stmt;
                return;
            }
        }
        rc_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr);
    }
    ~Statement()
    {
        if (cached_ == nullptr) {
            sqlite3_finalize(stmt_);
            return;
        }
        // Reset ends the statement's read, so the next call sees new data.
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
        cached_->busy = false;
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& Bind(int index, int64_t value)
    {
        if (rc_ == SQLITE_OK)
            rc_ = sqlite3_bind_int64(stmt_, index, value);
        return *this;
    }
    Statement& Bind(int index, std::string_view text)
    {
        if (rc_ == SQLITE_OK)
            rc_ = sqlite3_bind_text(stmt_, index, text.empty() ? "" : text.data(), static_cast<int>(text.size()),
                                    SQLITE_TRANSIENT);
        return *this;
    }
    Statement& BindBlob(int index, const void* data, uint32_t size)
    {
        // A null pointer would bind SQL NULL; an empty value is an empty blob.
        if (rc_ == SQLITE_OK)
            rc_ = sqlite3_bind_blob64(stmt_, index, size == 0 ? "" : data, size, SQLITE_TRANSIENT);
        return *this;
    }

    // SQLITE_ROW, SQLITE_DONE or an error code.
    int Step()
    {
        if (rc_ != SQLITE_OK && rc_ != SQLITE_ROW)
            return rc_;
        // The seam counts statements: the rows of one come without it.
        if (write_ && !stepped_) {
            int left = g_failAfter.load();
            if (left == 0) {
                g_failAfter = -1;
                return rc_ = SQLITE_IOERR;
            }
            if (left > 0)
                g_failAfter = left - 1;
        }
        stepped_ = true;
        const int rc = sqlite3_step(stmt_);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            rc_ = rc;
        return rc;
    }

    int64_t Int(int column) const { return sqlite3_column_int64(stmt_, column); }
    bool IsNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
    std::string_view Text(int column) const
    {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        return text != nullptr ? std::string_view(text, sqlite3_column_bytes(stmt_, column)) : std::string_view();
    }
    std::string_view Blob(int column) const
    {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt_, column));
        return data != nullptr ? std::string_view(data, sqlite3_column_bytes(stmt_, column)) : std::string_view();
    }

private:
    sqlite3_stmt* stmt_ = nullptr;
    CachedStatement* cached_ = nullptr;
    int rc_;
    bool write_;
    bool stepped_ = false;
};

// Runs one statement without rows through the statement cache (one SQL
// statement only; Exec for several).
int ExecOne(sqlite3* db, const char* sql)
{
    Statement statement(db, sql);
    const int rc = statement.Step();
    return rc == SQLITE_DONE || rc == SQLITE_ROW ? SQLITE_OK : rc;
}

// Brings the store's key cache to the data version of the transaction just
// begun (its snapshot); SQLITE_OK or the error.
int SyncKeys(Store& store)
{
    Statement version(store.db, "PRAGMA data_version");
    const int rc = version.Step();
    if (rc != SQLITE_ROW) {
        store.ForgetKeys();
        return rc;
    }
    const int64_t now = version.Int(0);
    if (now != store.keysVersion || store.children.size() > kMaxCachedKeys) {
        store.ForgetKeys();
        store.keysVersion = now;
    }
    return SQLITE_OK;
}

// Runs one statement that returns no rows; SQLITE_OK or the error.
int Run(Statement& statement)
{
    const int rc = statement.Step();
    return rc == SQLITE_DONE || rc == SQLITE_ROW ? SQLITE_OK : rc;
}

// One call's changes as a unit: a transaction of its own, or, inside an open
// Transaction of the caller (store in a batch), a savepoint within it (or,
// for a call of one changing statement, that statement), so that a call
// that fails takes back its own part and no more.
class Work {
public:
    // How much a call changes: one statement is taken back by SQLite itself
    // when it fails, so inside a batch it needs no savepoint of its own (nor
    // does a call that only reads).
    enum class Changes { Several, OneStatement };

    // The begin also brings the store's key cache to the snapshot.
    Work(Store& store, bool write, Changes changes = Changes::Several)
        : db_(store.db), cache_(store), store_(store.batchDepth > 0 ? &store : nullptr), write_(write),
          savepoint_(store_ != nullptr && write && changes == Changes::Several)
    {
        if (store_ != nullptr && !savepoint_) {
            rc_ = SQLITE_OK;
            open_ = true;  // the statement is its own unit: nothing to begin
            return;
        }
        rc_ = ExecOne(db_, store_ != nullptr ? "SAVEPOINT call" : write ? "BEGIN IMMEDIATE" : "BEGIN");
        open_ = rc_ == SQLITE_OK;
        // Inside a batch the hive is locked by it: no other connection has
        // committed since the batch began and brought the cache up to date.
        if (open_ && store_ == nullptr)
            rc_ = SyncKeys(store);
    }
    ~Work()
    {
        if (!open_)
            return;
        // Key ids cached during a write that is taken back may be gone.
        if (write_)
            cache_.ForgetKeys();
        if (store_ != nullptr && !savepoint_) {
            NoteLost();
            return;
        }
        if (store_ == nullptr) {
            ExecOne(db_, "ROLLBACK");
            return;
        }
        ExecOne(db_, "ROLLBACK TO call");
        ExecOne(db_, "RELEASE call");
        NoteLost();
    }
    Work(const Work&) = delete;
    Work& operator=(const Work&) = delete;

    int BeginResult() const { return rc_; }
    int Commit()
    {
        if (store_ != nullptr && !savepoint_) {
            open_ = false;
            return SQLITE_OK;
        }
        const int rc = ExecOne(db_, store_ != nullptr ? "RELEASE call" : "COMMIT");
        if (rc == SQLITE_OK)
            open_ = false;
        return rc;
    }

private:
    // SQLite ends a transaction by itself after some errors (I/O, full disk,
    // memory); the calls after it would each commit alone.
    void NoteLost()
    {
        if (sqlite3_get_autocommit(db_) != 0 && store_->batchError == ERROR_SUCCESS)
            store_->batchError = ERROR_REGISTRY_IO_FAILED;
    }

    sqlite3* db_;
    Store& cache_;
    Store* store_;
    bool write_;
    bool savepoint_;
    int rc_;
    bool open_;
};

int UserVersion(sqlite3* db, int* version)
{
    Statement statement(db, "PRAGMA user_version");
    const int rc = statement.Step();
    if (rc != SQLITE_ROW)
        return rc;
    *version = static_cast<int>(statement.Int(0));
    return SQLITE_OK;
}

// The values: per key, by folded name; id orders a key's values as first
// set (the next is one above the key's highest).
#define QV_REGISTRY_VALUES_TABLE(name)                                                                   \
    "CREATE TABLE " name "(id INTEGER NOT NULL, key INTEGER NOT NULL, name TEXT NOT NULL,"               \
    " fold TEXT NOT NULL, type INTEGER NOT NULL, data BLOB NOT NULL, PRIMARY KEY(key, fold)) WITHOUT ROWID;"
// The keys: name keeps the case of first creation; fold (the Windows-1252
// upper case) is what lookups and the enumeration order use. Key ids are
// never reused, so that a handle to a deleted key cannot reach a newer one:
// a new key takes one above the highest row, and when the key with the
// highest id goes, a mark row (parent NULL, not the root) takes the next id
// so that it is not handed out again; the next key made takes the mark's id
// and row. The mark lies beside the rows it replaces and, outside the child
// index, costs no page of its own.
#define QV_REGISTRY_KEYS_TABLE(name)                                                                     \
    "CREATE TABLE " name "(id INTEGER PRIMARY KEY, parent INTEGER, name TEXT NOT NULL, fold TEXT NOT NULL);"
#define QV_REGISTRY_KEYS_INDEX "CREATE UNIQUE INDEX keys_child ON keys(parent, fold) WHERE parent IS NOT NULL;"

int CreateSchema(Store& store)
{
    sqlite3* db = store.db;
    Work transaction(store, true);
    if (transaction.BeginResult() != SQLITE_OK)
        return transaction.BeginResult();
    int version = 0;
    int rc = UserVersion(db, &version);
    if (rc != SQLITE_OK || version != 0)
        return rc;  // another process made it meanwhile
    rc = Exec(db, QV_REGISTRY_KEYS_TABLE("keys") QV_REGISTRY_KEYS_INDEX QV_REGISTRY_VALUES_TABLE("vals")
              "INSERT INTO keys(id, parent, name, fold) VALUES(1, NULL, '', '');"
              "PRAGMA user_version = 3;");
    if (rc != SQLITE_OK)
        return rc;
    return transaction.Commit();
}

// Brings a store of an earlier layout to the current one in one
// transaction. Layout 1: the values move to the table keyed by (key, fold),
// their ids (unique, in the order set) kept as the order. Layouts 1 and 2:
// the keys move to a table without AUTOINCREMENT, ids kept; the highest id
// its sequence handed out, when its key is gone, becomes the mark.
int MigrateSchema(Store& store)
{
    sqlite3* db = store.db;
    Work transaction(store, true);
    if (transaction.BeginResult() != SQLITE_OK)
        return transaction.BeginResult();
    int version = 0;
    int rc = UserVersion(db, &version);
    if (rc != SQLITE_OK || version < 1 || version >= kSchemaVersion)
        return rc;  // another process brought it over meanwhile
    if (version == 1)
        rc = Exec(db, QV_REGISTRY_VALUES_TABLE("vals_new")
                  "INSERT INTO vals_new(id, key, name, fold, type, data) SELECT id, key, name, fold, type, data FROM vals;"
                  "DROP TABLE vals;"
                  "ALTER TABLE vals_new RENAME TO vals;");
    if (rc == SQLITE_OK)
        rc = Exec(db, QV_REGISTRY_KEYS_TABLE("keys_new")
                  "INSERT INTO keys_new(id, parent, name, fold) SELECT id, parent, name, fold FROM keys;"
                  "INSERT INTO keys_new(id, parent, name, fold) SELECT seq + 1, NULL, '', '' FROM sqlite_sequence"
                  " WHERE name = 'keys' AND seq > (SELECT max(id) FROM keys_new);"
                  "DROP TABLE keys;"
                  "ALTER TABLE keys_new RENAME TO keys;"
                  QV_REGISTRY_KEYS_INDEX
                  "PRAGMA user_version = 3;");
    if (rc != SQLITE_OK)
        return rc;
    return transaction.Commit();
}
#undef QV_REGISTRY_KEYS_INDEX
#undef QV_REGISTRY_KEYS_TABLE
#undef QV_REGISTRY_VALUES_TABLE

// Opens the connection and brings the store to the current layout; on
// failure the connection is closed again.
int OpenStoreConnection(Store& store)
{
    int rc = sqlite3_open_v2(store.path.c_str(), &store.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_busy_handler(store.db, OnBusy, &store.busySince);
    int version = 0;
    if (rc == SQLITE_OK)
        rc = UserVersion(store.db, &version);
    if (rc == SQLITE_OK)
        rc = Exec(store.db, "PRAGMA journal_mode = WAL");
    if (rc == SQLITE_OK)
        rc = Exec(store.db, "PRAGMA synchronous = NORMAL");
    if (rc == SQLITE_OK && version == 0)
        rc = CreateSchema(store);
    if (rc == SQLITE_OK && version >= 1 && version < kSchemaVersion)
        rc = MigrateSchema(store);
    if (rc == SQLITE_OK && version > kSchemaVersion)
        rc = SQLITE_NOTADB;  // a newer layout than this build knows
    if (rc != SQLITE_OK)
        store.Drop();
    return rc;
}

Status OpenReadWrite(Store& store)
{
    if (!MakeParents(store.path))
        return ERROR_REGISTRY_IO_FAILED;
    // Made by hand first so that the file (and SQLite's -wal and -shm, which
    // copy its mode) is private to the user: enciphered logins live in it.
    const int fd = open(store.path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_REGISTRY_IO_FAILED;
    close(fd);
    // Processes opening a new store at once can meet in SQLite's deadlock
    // guard while switching it to WAL: one of them gets SQLITE_BUSY at once,
    // without its busy handler being asked. Such an open is tried again.
    const auto start = std::chrono::steady_clock::now();
    for (int attempt = 0;; ++attempt) {
        const int rc = OpenStoreConnection(store);
        if (rc != SQLITE_BUSY ||
            std::chrono::steady_clock::now() - start > std::chrono::milliseconds(kBusyTimeoutMs))
            return FromSqlite(rc);
        std::this_thread::sleep_for(std::chrono::microseconds(200 * (1 + attempt % 10)));
    }
}

Status OpenReadOnly(Store& store)
{
    struct stat info;
    if (stat(store.path.c_str(), &info) != 0)
        return errno == ENOENT ? ERROR_SUCCESS : ERROR_REGISTRY_IO_FAILED;  // missing: an empty hive
    int rc = sqlite3_open_v2(store.path.c_str(), &store.db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_busy_handler(store.db, OnBusy, &store.busySince);
    int version = 0;
    if (rc == SQLITE_OK)
        rc = UserVersion(store.db, &version);
    if (rc == SQLITE_OK && version == 0) {
        // An empty file, not yet a store: an empty hive as well.
        store.Drop();
    }
    if (rc == SQLITE_OK && version > kSchemaVersion)
        rc = SQLITE_NOTADB;
    return FromSqlite(rc);
}

// The hive's connection, held under its lock for the length of one call.
class Session {
public:
    explicit Session(Hive hive)
        : hive_(hive), store_(g_stores[static_cast<int>(hive)]), lock_(store_.mutex), current_(store_)
    {
    }
    ~Session()
    {
        // A failed read can end the caller's transaction as well.
        if (store_.batchDepth > 0 && store_.db != nullptr && store_.batchError == ERROR_SUCCESS &&
            sqlite3_get_autocommit(store_.db) != 0)
            store_.batchError = ERROR_REGISTRY_IO_FAILED;
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // db() is null afterwards only for a missing HKEY_LOCAL_MACHINE file.
    Status Open()
    {
        const std::string path = PathOf(hive_);
        if (store_.batchDepth > 0) {
            // Inside the caller's transaction: its connection or nothing.
            if (store_.batchError != ERROR_SUCCESS)
                return store_.batchError;
            const bool same = store_.db != nullptr && store_.path == path && store_.generation == ProcessGeneration();
            return same ? ERROR_SUCCESS : ERROR_REGISTRY_IO_FAILED;
        }
        if (store_.db != nullptr && store_.generation != ProcessGeneration())
            store_.Drop();  // the parent's connection: never touch it in a fork
        if (store_.db != nullptr && store_.path == path)
            return ERROR_SUCCESS;
        store_.Drop();
        store_.path = path;
        store_.generation = ProcessGeneration();
        if (path.empty())
            return ERROR_REGISTRY_IO_FAILED;  // neither HOME nor XDG_CONFIG_HOME
        const Status status = hive_ == Hive::CurrentUser ? OpenReadWrite(store_) : OpenReadOnly(store_);
        if (status != ERROR_SUCCESS)
            store_.Drop();
        return status;
    }

    sqlite3* db() const { return store_.db; }
    const std::string& path() const { return store_.path; }
    Store* store() const { return &store_; }

private:
    Hive hive_;
    Store& store_;
    std::lock_guard<std::recursive_mutex> lock_;
    CurrentStore current_;
};

std::string Fold(std::string_view name)
{
    return codepage::AnsiUpper(name);
}

bool ValidValueName(std::string_view name)
{
    return name.size() <= kMaxValueNameLength && name.find('\0') == std::string_view::npos;
}

Status SplitPath(std::string_view path, std::vector<std::string_view>* parts)
{
    parts->clear();
    if (!path.empty() && path.back() == '\\')
        path.remove_suffix(1);
    if (path.empty())
        return ERROR_SUCCESS;
    size_t start = 0;
    for (;;) {
        const size_t end = path.find('\\', start);
        const std::string_view part = path.substr(start, end == std::string_view::npos ? end : end - start);
        if (part.empty())
            return ERROR_BAD_PATHNAME;
        if (part.size() > kMaxKeyNameLength || part.find('\0') != std::string_view::npos)
            return ERROR_INVALID_PARAMETER;
        parts->push_back(part);
        if (end == std::string_view::npos)
            return ERROR_SUCCESS;
        start = end + 1;
    }
}

// Checks a handle against the open store. The roots always exist. cached:
// the caller's transaction has brought the key cache to its snapshot (a
// Work), so a known id needs no look-up and a found one is kept.
Status CheckKey(const Session& session, HKEY key, bool cached = false)
{
    if (key->root)
        return ERROR_SUCCESS;
    if (key->file != session.path())
        return ERROR_INVALID_HANDLE;
    if (session.db() == nullptr)
        return key->id == kRootId ? ERROR_SUCCESS : ERROR_KEY_DELETED;
    Store& store = *session.store();
    if (cached && store.liveKeys.count(key->id) != 0)
        return ERROR_SUCCESS;
    Statement statement(session.db(), "SELECT 1 FROM keys WHERE id = ?");
    statement.Bind(1, key->id);
    const int rc = statement.Step();
    if (rc == SQLITE_ROW) {
        if (cached)
            store.liveKeys.insert(key->id);
        return ERROR_SUCCESS;
    }
    return rc == SQLITE_DONE ? ERROR_KEY_DELETED : FromSqlite(rc);
}

// The child called name below parent: ERROR_SUCCESS with *id, or
// ERROR_FILE_NOT_FOUND. Called inside a Work only: the answer is cached.
Status FindChild(Store& store, int64_t parent, std::string_view name, int64_t* id)
{
    ChildName child{parent, Fold(name)};
    const auto known = store.children.find(child);
    if (known != store.children.end()) {
        *id = known->second;
        return ERROR_SUCCESS;
    }
    Statement statement(store.db, "SELECT id FROM keys WHERE parent = ? AND fold = ?");
    statement.Bind(1, parent).Bind(2, child.fold);
    const int rc = statement.Step();
    if (rc == SQLITE_ROW) {
        *id = statement.Int(0);
        store.liveKeys.insert(*id);
        store.children.emplace(std::move(child), *id);
        return ERROR_SUCCESS;
    }
    return rc == SQLITE_DONE ? ERROR_FILE_NOT_FOUND : FromSqlite(rc);
}

// Resolution from the cache alone, without a transaction: true with *id
// when parent and every level are cached and no other connection has
// committed since they were (one data_version read; none inside the
// caller's Transaction, which brought the cache to its snapshot and keeps
// every other writer out). False sends the caller to the look-up in a
// transaction.
bool ResolveCached(Store& store, HKEY parent, const std::vector<std::string_view>& parts, int64_t* id)
{
    if (store.keysVersion < 0 || (!parent->root && store.liveKeys.count(parent->id) == 0))
        return false;
    int64_t at = parent->id;
    for (const std::string_view part : parts) {
        const auto known = store.children.find(ChildName{at, Fold(part)});
        if (known == store.children.end())
            return false;
        at = known->second;
    }
    if (store.batchDepth == 0) {
        Statement version(store.db, "PRAGMA data_version");
        if (version.Step() != SQLITE_ROW || version.Int(0) != store.keysVersion)
            return false;
    }
    *id = at;
    return true;
}

// The key at parts below start. resolved, when given, gets how many levels
// were found; on ERROR_FILE_NOT_FOUND *id is then the deepest of them.
Status Resolve(Store& store, int64_t start, const std::vector<std::string_view>& parts, int64_t* id,
               size_t* resolved = nullptr)
{
    *id = start;
    if (resolved != nullptr)
        *resolved = 0;
    for (const std::string_view part : parts) {
        const Status status = FindChild(store, *id, part, id);
        if (status != ERROR_SUCCESS)
            return status;
        if (resolved != nullptr)
            ++*resolved;
    }
    return ERROR_SUCCESS;
}

Status CopyName(std::string_view source, char* name, uint32_t* nameChars)
{
    if (source.size() + 1 > *nameChars)
        return ERROR_MORE_DATA;
    std::memcpy(name, source.data(), source.size());
    name[source.size()] = '\0';
    *nameChars = static_cast<uint32_t>(source.size());
    return ERROR_SUCCESS;
}

Status CopyData(std::string_view source, uint8_t* data, uint32_t* dataSize)
{
    const auto size = static_cast<uint32_t>(source.size());
    if (data == nullptr) {
        if (dataSize != nullptr)
            *dataSize = size;
        return ERROR_SUCCESS;
    }
    if (dataSize == nullptr)
        return ERROR_INVALID_PARAMETER;
    if (size > *dataSize) {
        *dataSize = size;
        return ERROR_MORE_DATA;
    }
    if (size > 0)
        std::memcpy(data, source.data(), size);
    *dataSize = size;
    return ERROR_SUCCESS;
}

// Opening and creating share everything but the creating.
Status OpenOrCreate(HKEY parent, std::string_view subKey, Access access, HKEY* result, bool create,
                    Disposition* disposition)
{
    if (result == nullptr)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    if (parent == nullptr)
        return ERROR_INVALID_HANDLE;
    if ((access & KEY_ALL_ACCESS) == 0 || (access & ~KEY_ALL_ACCESS) != 0)
        return ERROR_INVALID_PARAMETER;
    std::vector<std::string_view> parts;
    Status status = SplitPath(subKey, &parts);
    if (status != ERROR_SUCCESS)
        return status;
    if (parent->hive == Hive::LocalMachine && (access & KEY_WRITE) != 0)
        return ERROR_ACCESS_DENIED;

    Session session(parent->hive);
    status = session.Open();
    if (status != ERROR_SUCCESS)
        return status;
    if (!parent->root && parent->file != session.path())
        return ERROR_INVALID_HANDLE;

    int64_t id = kRootId;
    bool created = false;
    // How far the look-up found the path, and the deepest key it found.
    size_t found = 0;
    int64_t deepest = kRootId;
    if (session.db() == nullptr) {
        status = CheckKey(session, parent);
        if (status != ERROR_SUCCESS)
            return status;
        if (!parts.empty())
            return create ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND;
    } else if (!ResolveCached(*session.store(), parent, parts, &id)) {
        {
            // Most opens find the key: look first without taking the write lock.
            Work reading(*session.store(), false);
            if (reading.BeginResult() != SQLITE_OK)
                return FromSqlite(reading.BeginResult());
            status = CheckKey(session, parent, true);
            if (status != ERROR_SUCCESS)
                return status;
            status = Resolve(*session.store(), parent->id, parts, &id, &found);
            deepest = id;
        }
        if (status == ERROR_FILE_NOT_FOUND && create) {
            if (parent->hive == Hive::LocalMachine || (parent->access & KEY_WRITE) == 0)
                return ERROR_ACCESS_DENIED;
            // One level made is one statement.
            Work writing(*session.store(), true,
                         parts.size() == 1 ? Work::Changes::OneStatement : Work::Changes::Several);
            if (writing.BeginResult() != SQLITE_OK)
                return FromSqlite(writing.BeginResult());
            Store& store = *session.store();
            // Inside the caller's transaction the look-up above still holds:
            // the hive has been locked since, so the making starts where it
            // stopped. Otherwise another process may have written meanwhile.
            const bool held = store.batchDepth > 0;
            if (!held) {
                status = CheckKey(session, parent, true);  // it may have gone since
                if (status != ERROR_SUCCESS)
                    return status;
            }
            id = held ? deepest : parent->id;
            for (size_t level = held ? found : 0; level < parts.size(); ++level) {
                const std::string_view part = parts[level];
                status = held ? ERROR_FILE_NOT_FOUND : FindChild(store, id, part, &id);
                if (status == ERROR_FILE_NOT_FOUND) {
                    std::string fold = Fold(part);
                    // One above the highest row, or the mark's id and row.
                    Statement insert(session.db(),
                                     "INSERT INTO keys(id, parent, name, fold) VALUES((SELECT CASE WHEN parent IS NULL"
                                     " AND id <> 1 THEN id ELSE id + 1 END FROM keys ORDER BY id DESC LIMIT 1),"
                                     " ?1, ?2, ?3) ON CONFLICT(id) DO UPDATE SET parent = excluded.parent,"
                                     " name = excluded.name, fold = excluded.fold"
                                     " WHERE keys.parent IS NULL AND keys.id <> 1 RETURNING id",
                                     true);
                    insert.Bind(1, id).Bind(2, part).Bind(3, fold);
                    const int rc = insert.Step();
                    if (rc != SQLITE_ROW)
                        return rc == SQLITE_DONE ? ERROR_REGISTRY_CORRUPT : FromSqlite(rc);
                    const int64_t parentId = id;
                    id = insert.Int(0);
                    // Taken back with the write if it fails (Work forgets the cache).
                    store.liveKeys.insert(id);
                    store.children.emplace(ChildName{parentId, std::move(fold)}, id);
                    created = true;
                    status = ERROR_SUCCESS;
                }
                if (status != ERROR_SUCCESS)
                    return status;
            }
            const int rc = writing.Commit();
            if (rc != SQLITE_OK)
                return FromSqlite(rc);
        }
        if (status != ERROR_SUCCESS)
            return status;
    }
    if (disposition != nullptr)
        *disposition = created ? Disposition::CreatedNewKey : Disposition::OpenedExistingKey;
    *result = new KeyObject{parent->hive, id, access, session.path(), false};
    return ERROR_SUCCESS;
}

// Common start of a call on one key: handle, access and store. check false:
// the caller checks the key itself, inside its transaction.
Status Begin(Session& session, HKEY key, Access need, bool check = true)
{
    if ((key->access & need) != need)
        return ERROR_ACCESS_DENIED;
    const Status status = session.Open();
    if (status != ERROR_SUCCESS)
        return status;
    if (!check)
        return key->root || key->file == session.path() ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
    return CheckKey(session, key);
}

// Deletes the tree at id; with keepTop, id itself and its row stay.
int DeleteSubtree(Store& store, int64_t id, bool keepTop)
{
#define QV_REGISTRY_TREE \
    "WITH RECURSIVE tree(id) AS (SELECT ?1 UNION ALL SELECT keys.id FROM keys JOIN tree ON keys.parent = tree.id) "
    // Literals, so that the statement cache knows them by their text.
    static constexpr const char* kValues = QV_REGISTRY_TREE "DELETE FROM vals WHERE key IN tree";
    static constexpr const char* kKeys = QV_REGISTRY_TREE "DELETE FROM keys WHERE id IN tree AND id <> ?2 RETURNING id";
#undef QV_REGISTRY_TREE
    sqlite3* db = store.db;
    Statement values(db, kValues, true);
    values.Bind(1, id);
    int rc = Run(values);
    if (rc != SQLITE_OK) {
        store.ForgetKeys();
        return rc;
    }
    // The ids deleted leave the cache; the rest of it holds.
    Statement keys(db, kKeys, true);
    keys.Bind(1, id).Bind(2, keepTop ? id : int64_t{-1});
    std::unordered_set<int64_t> gone;
    int64_t highest = 0;
    while ((rc = keys.Step()) == SQLITE_ROW) {
        gone.insert(keys.Int(0));
        highest = std::max(highest, keys.Int(0));
    }
    if (rc == SQLITE_DONE && highest != 0) {
        // The highest id went: the mark keeps it from being handed out again.
        Statement mark(db,
                       "INSERT INTO keys(id, parent, name, fold) SELECT ?1 + 1, NULL, '', ''"
                       " WHERE ?1 > (SELECT max(id) FROM keys)",
                       true);
        mark.Bind(1, highest);
        rc = mark.Step();
    }
    if (rc != SQLITE_DONE) {
        store.ForgetKeys();
        return rc;
    }
    store.ForgetDeleted(gone);
    return SQLITE_OK;
}

// Deletion shared by DeleteKey and DeleteTree.
Status DeleteKeyOrTree(HKEY parent, std::string_view subKey, bool tree)
{
    if (parent == nullptr)
        return ERROR_INVALID_HANDLE;
    std::vector<std::string_view> parts;
    Status status = SplitPath(subKey, &parts);
    if (status != ERROR_SUCCESS)
        return status;
    if (parent->hive == Hive::LocalMachine)
        return ERROR_ACCESS_DENIED;
    const bool emptyParent = tree && parts.empty();
    Session session(parent->hive);
    status = Begin(session, parent, emptyParent ? KEY_WRITE : 0);
    if (status != ERROR_SUCCESS)
        return status;
    Work writing(*session.store(), true);
    if (writing.BeginResult() != SQLITE_OK)
        return FromSqlite(writing.BeginResult());
    int64_t id = 0;
    status = Resolve(*session.store(), parent->id, parts, &id);
    if (status != ERROR_SUCCESS)
        return status;
    if (id == kRootId && !emptyParent)
        return ERROR_ACCESS_DENIED;
    if (!tree) {
        Statement children(session.db(), "SELECT 1 FROM keys WHERE parent = ? LIMIT 1");
        children.Bind(1, id);
        const int rc = children.Step();
        if (rc == SQLITE_ROW)
            return ERROR_ACCESS_DENIED;
        if (rc != SQLITE_DONE)
            return FromSqlite(rc);
    }
    int rc = DeleteSubtree(*session.store(), id, emptyParent);
    if (rc == SQLITE_OK)
        rc = writing.Commit();
    return FromSqlite(rc);
}

}  // namespace

HKEY const HKEY_CURRENT_USER = &g_roots[0];
HKEY const HKEY_LOCAL_MACHINE = &g_roots[1];

Status CreateKey(HKEY parent, std::string_view subKey, Access access, HKEY* result, Disposition* disposition)
{
    return OpenOrCreate(parent, subKey, access, result, true, disposition);
}

Status OpenKey(HKEY parent, std::string_view subKey, Access access, HKEY* result)
{
    return OpenOrCreate(parent, subKey, access, result, false, nullptr);
}

Status CloseKey(HKEY key)
{
    if (key == nullptr)
        return ERROR_INVALID_HANDLE;
    if (!key->root)
        delete key;
    return ERROR_SUCCESS;
}

Status QueryValue(HKEY key, std::string_view name, uint32_t* type, uint8_t* data, uint32_t* dataSize)
{
    if (key == nullptr)
        return ERROR_INVALID_HANDLE;
    if (!ValidValueName(name) || (data != nullptr && dataSize == nullptr))
        return ERROR_INVALID_PARAMETER;
    Session session(key->hive);
    Status status = Begin(session, key, KEY_READ, false);
    if (status != ERROR_SUCCESS)
        return status;
    if (session.db() == nullptr)
        return key->root || key->id == kRootId ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
    // The key and its value in one statement (one snapshot): no row, the key
    // is gone; a row without a type, the value is missing.
    Statement statement(session.db(),
                        "SELECT vals.type, vals.data FROM keys LEFT JOIN vals ON vals.key = keys.id AND vals.fold = ?2 "
                        "WHERE keys.id = ?1");
    statement.Bind(1, key->id).Bind(2, Fold(name));
    const int rc = statement.Step();
    if (rc != SQLITE_ROW)
        return rc == SQLITE_DONE ? ERROR_KEY_DELETED : FromSqlite(rc);
    if (statement.IsNull(0))
        return ERROR_FILE_NOT_FOUND;
    if (type != nullptr)
        *type = static_cast<uint32_t>(statement.Int(0));
    return CopyData(statement.Blob(1), data, dataSize);
}

Status QueryValue(HKEY key, std::string_view name, uint32_t* type, std::vector<uint8_t>* data)
{
    if (data == nullptr)
        return QueryValue(key, name, type, nullptr, nullptr);
    // Another process may grow the value between sizing and reading: size again.
    uint32_t size = 0;
    Status status = QueryValue(key, name, type, nullptr, &size);
    while (status == ERROR_SUCCESS) {
        data->resize(size + 1);  // never empty, so data() is a real buffer
        size = static_cast<uint32_t>(data->size());
        status = QueryValue(key, name, type, data->data(), &size);
        if (status == ERROR_SUCCESS) {
            data->resize(size);
            break;
        }
        if (status == ERROR_MORE_DATA)
            status = ERROR_SUCCESS;
    }
    return status;
}

std::string QueryUserOrMachineText(std::string_view subKey, std::string_view name)
{
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        HKEY key = nullptr;
        if (OpenKey(root, subKey, KEY_READ, &key) != ERROR_SUCCESS)
            continue;
        UniqueKey holder(key);
        uint32_t type = 0;
        std::vector<uint8_t> data;
        if (QueryValue(key, name, &type, &data) != ERROR_SUCCESS || type != REG_SZ)
            continue;
        std::string text(data.begin(), data.end());
        while (!text.empty() && text.back() == '\0')
            text.pop_back();
        return text;
    }
    return {};
}

Status SetValue(HKEY key, std::string_view name, uint32_t type, const void* data, uint32_t dataSize)
{
    if (key == nullptr)
        return ERROR_INVALID_HANDLE;
    if (!ValidValueName(name) || (data == nullptr && dataSize != 0))
        return ERROR_INVALID_PARAMETER;
    Session session(key->hive);
    Status status = Begin(session, key, KEY_WRITE, false);
    if (status != ERROR_SUCCESS)
        return status;
    Work writing(*session.store(), true, Work::Changes::OneStatement);
    if (writing.BeginResult() != SQLITE_OK)
        return FromSqlite(writing.BeginResult());
    status = CheckKey(session, key, true);
    if (status != ERROR_SUCCESS)
        return status;
    Statement upsert(session.db(),
                     "INSERT INTO vals(id, key, name, fold, type, data) "
                     "VALUES((SELECT ifnull(max(id), 0) + 1 FROM vals WHERE key = ?1), ?1, ?2, ?3, ?4, ?5) "
                     "ON CONFLICT(key, fold) DO UPDATE SET type = excluded.type, data = excluded.data",
                     true);
    upsert.Bind(1, key->id).Bind(2, name).Bind(3, Fold(name)).Bind(4, int64_t{type}).BindBlob(5, data, dataSize);
    int rc = Run(upsert);
    if (rc == SQLITE_OK)
        rc = writing.Commit();
    return FromSqlite(rc);
}

namespace {

// Values written by one SetValues statement at most.
constexpr size_t kValuesPerStatement = 8;

// The statement writing count values (1 .. kValuesPerStatement) of key ?1,
// the orders of new ones above ?2: value i binds name, fold, type and data
// at ?(4i + 3) .. ?(4i + 6). (A multi-row VALUES with the orders bound is
// several times faster than reading the key's highest inside the statement,
// which makes SQLite buffer the rows.)
const char* SetValuesSql(size_t count)
{
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> made(kValuesPerStatement + 1);
        for (size_t n = 1; n <= kValuesPerStatement; ++n) {
            std::string& sql = made[n];
            sql = "INSERT INTO vals(id, key, name, fold, type, data) VALUES";
            for (size_t i = 0; i < n; ++i) {
                const size_t first = 4 * i + 3;
                sql += (i == 0 ? "(?2 + " : ", (?2 + ") + std::to_string(i + 1) + ", ?1";
                for (size_t k = 0; k < 4; ++k)
                    sql += ", ?" + std::to_string(first + k);
                sql += ")";
            }
            sql += " ON CONFLICT(key, fold) DO UPDATE SET type = excluded.type, data = excluded.data";
        }
        return made;
    }();
    return texts[count].c_str();
}

}  // namespace

Status SetValues(HKEY key, const ValueData* values, size_t count)
{
    if (key == nullptr)
        return ERROR_INVALID_HANDLE;
    if (values == nullptr && count != 0)
        return ERROR_INVALID_PARAMETER;
    for (size_t i = 0; i < count; ++i) {
        if (!ValidValueName(values[i].name) || (values[i].data == nullptr && values[i].dataSize != 0))
            return ERROR_INVALID_PARAMETER;
    }
    Session session(key->hive);
    Status status = Begin(session, key, KEY_WRITE, false);
    if (status != ERROR_SUCCESS)
        return status;
    Work writing(*session.store(), true,
                 count <= kValuesPerStatement ? Work::Changes::OneStatement : Work::Changes::Several);
    if (writing.BeginResult() != SQLITE_OK)
        return FromSqlite(writing.BeginResult());
    status = CheckKey(session, key, true);
    if (status != ERROR_SUCCESS)
        return status;
    // New values take orders above the key's highest, in the call's order
    // (a replaced value keeps its own).
    int64_t highest = 0;
    {
        Statement order(session.db(), "SELECT ifnull(max(id), 0) FROM vals WHERE key = ?");
        order.Bind(1, key->id);
        const int rc = order.Step();
        if (rc != SQLITE_ROW)
            return FromSqlite(rc);
        highest = order.Int(0);
    }
    for (size_t done = 0; done < count;) {
        const size_t n = std::min(count - done, kValuesPerStatement);
        Statement upsert(session.db(), SetValuesSql(n), true);
        upsert.Bind(1, key->id).Bind(2, highest + static_cast<int64_t>(done));
        for (size_t i = 0; i < n; ++i) {
            const ValueData& value = values[done + i];
            const int first = static_cast<int>(4 * i + 3);
            upsert.Bind(first, value.name)
                .Bind(first + 1, Fold(value.name))
                .Bind(first + 2, int64_t{value.type})
                .BindBlob(first + 3, value.data, value.dataSize);
        }
        const int rc = Run(upsert);
        if (rc != SQLITE_OK)
            return FromSqlite(rc);
        done += n;
    }
    return FromSqlite(writing.Commit());
}

Status SetString(HKEY key, std::string_view name, std::string_view text)
{
    std::string stored(text);
    return SetValue(key, name, REG_SZ, stored.c_str(), static_cast<uint32_t>(stored.size() + 1));
}

Status SetDword(HKEY key, std::string_view name, uint32_t value)
{
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    return SetValue(key, name, REG_DWORD, bytes, sizeof bytes);
}

Status DeleteValue(HKEY key, std::string_view name)
{
    if (key == nullptr)
        return ERROR_INVALID_HANDLE;
    if (!ValidValueName(name))
        return ERROR_INVALID_PARAMETER;
    Session session(key->hive);
    Status status = Begin(session, key, KEY_WRITE, false);
    if (status != ERROR_SUCCESS)
        return status;
    Work writing(*session.store(), true);
    if (writing.BeginResult() != SQLITE_OK)
        return FromSqlite(writing.BeginResult());
    status = CheckKey(session, key, true);
    if (status != ERROR_SUCCESS)
        return status;
    Statement remove(session.db(), "DELETE FROM vals WHERE key = ? AND fold = ?", true);
    remove.Bind(1, key->id).Bind(2, Fold(name));
    int rc = Run(remove);
    if (rc != SQLITE_OK)
        return FromSqlite(rc);
    if (sqlite3_changes(session.db()) == 0)
        return ERROR_FILE_NOT_FOUND;
    return FromSqlite(writing.Commit());
}

Status DeleteKey(HKEY parent, std::string_view subKey)
{
    return DeleteKeyOrTree(parent, subKey, false);
}

Status DeleteTree(HKEY parent, std::string_view subKey)
{
    return DeleteKeyOrTree(parent, subKey, true);
}

Status RenameKey(HKEY parent, std::string_view subKey, std::string_view newName)
{
    if (parent == nullptr)
        return ERROR_INVALID_HANDLE;
    std::vector<std::string_view> parts;
    Status status = SplitPath(subKey, &parts);
    if (status != ERROR_SUCCESS)
        return status;
    std::vector<std::string_view> target;
    status = SplitPath(newName, &target);
    if (status != ERROR_SUCCESS)
        return status;
    if (target.size() != 1 || target.front().size() != newName.size())
        return ERROR_INVALID_PARAMETER;
    if (parent->hive == Hive::LocalMachine || parts.empty())
        return ERROR_ACCESS_DENIED;
    Session session(parent->hive);
    status = Begin(session, parent, KEY_WRITE);
    if (status != ERROR_SUCCESS)
        return status;
    Work writing(*session.store(), true, Work::Changes::OneStatement);
    if (writing.BeginResult() != SQLITE_OK)
        return FromSqlite(writing.BeginResult());
    Store& store = *session.store();
    const std::string_view oldName = parts.back();
    parts.pop_back();
    int64_t above = 0;
    status = Resolve(store, parent->id, parts, &above);
    int64_t id = 0;
    if (status == ERROR_SUCCESS)
        status = FindChild(store, above, oldName, &id);
    if (status != ERROR_SUCCESS)
        return status;
    std::string fold = Fold(newName);
    Statement rename(session.db(), "UPDATE keys SET name = ?2, fold = ?3 WHERE id = ?1", true);
    rename.Bind(1, id).Bind(2, newName).Bind(3, fold);
    int rc = Run(rename);
    if ((rc & 0xff) == SQLITE_CONSTRAINT)
        return ERROR_ACCESS_DENIED;  // a sibling has the name
    // The key is known by its new name below the same parent (taken back
    // with the write if it fails: Work forgets the cache).
    store.children.erase(ChildName{above, Fold(oldName)});
    if (rc == SQLITE_OK)
        store.children.insert_or_assign(ChildName{above, std::move(fold)}, id);
    if (rc == SQLITE_OK)
        rc = writing.Commit();
    return FromSqlite(rc);
}

Status EnumKey(HKEY key, uint32_t index, std::string* name)
{
    if (key == nullptr)
        return ERROR_INVALID_HANDLE;
    if (name == nullptr)
        return ERROR_INVALID_PARAMETER;
    Session session(key->hive);
    Status status = Begin(session, key, KEY_READ);
    if (status != ERROR_SUCCESS)
        return status;
    if (session.db() == nullptr)
        return ERROR_NO_MORE_ITEMS;
    Statement statement(session.db(), "SELECT name FROM keys WHERE parent = ? ORDER BY fold LIMIT 1 OFFSET ?");
    statement.Bind(1, key->id).Bind(2, int64_t{index});
    const int rc = statement.Step();
    if (rc != SQLITE_ROW)
        return rc == SQLITE_DONE ? ERROR_NO_MORE_ITEMS : FromSqlite(rc);
    name->assign(statement.Text(0));
    return ERROR_SUCCESS;
}

Status EnumKey(HKEY key, uint32_t index, char* name, uint32_t* nameChars)
{
    if (key != nullptr && (name == nullptr || nameChars == nullptr))
        return ERROR_INVALID_PARAMETER;
    std::string found;
    const Status status = EnumKey(key, index, &found);
    return status != ERROR_SUCCESS ? status : CopyName(found, name, nameChars);
}

Status EnumValue(HKEY key, uint32_t index, std::string* name, uint32_t* type, std::vector<uint8_t>* data)
{
    if (key == nullptr)
        return ERROR_INVALID_HANDLE;
    if (name == nullptr)
        return ERROR_INVALID_PARAMETER;
    Session session(key->hive);
    Status status = Begin(session, key, KEY_READ);
    if (status != ERROR_SUCCESS)
        return status;
    if (session.db() == nullptr)
        return ERROR_NO_MORE_ITEMS;
    Statement statement(session.db(), "SELECT name, type, data FROM vals WHERE key = ? ORDER BY id LIMIT 1 OFFSET ?");
    statement.Bind(1, key->id).Bind(2, int64_t{index});
    const int rc = statement.Step();
    if (rc != SQLITE_ROW)
        return rc == SQLITE_DONE ? ERROR_NO_MORE_ITEMS : FromSqlite(rc);
    name->assign(statement.Text(0));
    if (type != nullptr)
        *type = static_cast<uint32_t>(statement.Int(1));
    if (data != nullptr) {
        const std::string_view bytes = statement.Blob(2);
        data->assign(bytes.begin(), bytes.end());
    }
    return ERROR_SUCCESS;
}

Status EnumValue(HKEY key, uint32_t index, char* name, uint32_t* nameChars, uint32_t* type, uint8_t* data,
                 uint32_t* dataSize)
{
    if (key != nullptr && (name == nullptr || nameChars == nullptr || (data != nullptr && dataSize == nullptr)))
        return ERROR_INVALID_PARAMETER;
    std::string foundName;
    std::vector<uint8_t> foundData;
    Status status = EnumValue(key, index, &foundName, type, &foundData);
    if (status != ERROR_SUCCESS)
        return status;
    status = CopyName(foundName, name, nameChars);
    if (status != ERROR_SUCCESS)
        return status;
    return CopyData(std::string_view(reinterpret_cast<const char*>(foundData.data()), foundData.size()), data,
                    dataSize);
}

void CloseStores()
{
    for (Store& store : g_stores) {
        std::lock_guard<std::recursive_mutex> lock(store.mutex);
        if (store.batchDepth > 0)
            continue;  // this thread's open Transaction still needs it
        store.Drop();
        store.path.clear();
    }
}

std::string HiveFilePath(HKEY root)
{
    return PathOf(root != nullptr && root->hive == Hive::LocalMachine ? Hive::LocalMachine : Hive::CurrentUser);
}

std::string_view StatusName(Status status)
{
    switch (status) {
    case ERROR_SUCCESS: return "ERROR_SUCCESS";
    case ERROR_FILE_NOT_FOUND: return "ERROR_FILE_NOT_FOUND";
    case ERROR_ACCESS_DENIED: return "ERROR_ACCESS_DENIED";
    case ERROR_INVALID_HANDLE: return "ERROR_INVALID_HANDLE";
    case ERROR_OUTOFMEMORY: return "ERROR_OUTOFMEMORY";
    case ERROR_DISK_FULL: return "ERROR_DISK_FULL";
    case ERROR_INVALID_PARAMETER: return "ERROR_INVALID_PARAMETER";
    case ERROR_BAD_PATHNAME: return "ERROR_BAD_PATHNAME";
    case ERROR_MORE_DATA: return "ERROR_MORE_DATA";
    case ERROR_NO_MORE_ITEMS: return "ERROR_NO_MORE_ITEMS";
    case ERROR_REGISTRY_CORRUPT: return "ERROR_REGISTRY_CORRUPT";
    case ERROR_REGISTRY_IO_FAILED: return "ERROR_REGISTRY_IO_FAILED";
    case ERROR_KEY_DELETED: return "ERROR_KEY_DELETED";
    default: return "ERROR_UNKNOWN";
    }
}

// ---- Transaction ------------------------------------------------------------

Transaction::Transaction(HKEY root)
    : hive_(static_cast<int>(root != nullptr && root->hive == Hive::LocalMachine ? Hive::LocalMachine
                                                                                  : Hive::CurrentUser))
{
    Store& store = g_stores[hive_];
    store.mutex.lock();
    if (store.batchDepth++ > 0)
        return;  // joins the open one
    outer_ = true;
    Status status = ERROR_ACCESS_DENIED;
    if (static_cast<Hive>(hive_) == Hive::CurrentUser) {
        Session session(Hive::CurrentUser);
        store.batchDepth = 0;  // opened as an ordinary call
        status = session.Open();
        store.batchDepth = 1;
        if (status == ERROR_SUCCESS)
            status = FromSqlite(ExecOne(session.db(), "BEGIN IMMEDIATE"));
        // The calls inside take the cache as this snapshot has it.
        if (status == ERROR_SUCCESS)
            status = FromSqlite(SyncKeys(store));
    }
    store.batchError = status;
}

Transaction::~Transaction()
{
    if (ended_)
        return;
    Store& store = g_stores[hive_];
    const CurrentStore current(store);
    if (outer_) {
        store.ForgetKeys();  // ids cached inside may be taken back
        if (store.db != nullptr && sqlite3_get_autocommit(store.db) == 0)
            ExecOne(store.db, "ROLLBACK");
    } else if (store.batchError == ERROR_SUCCESS) {
        store.batchError = ERROR_REGISTRY_IO_FAILED;
    }
    End();
}

void Transaction::End()
{
    Store& store = g_stores[hive_];
    ended_ = true;
    if (--store.batchDepth == 0)
        store.batchError = ERROR_SUCCESS;
    store.mutex.unlock();
}

Status Transaction::State() const
{
    return ended_ ? ERROR_INVALID_HANDLE : g_stores[hive_].batchError;
}

Status Transaction::Commit()
{
    if (ended_)
        return ERROR_INVALID_HANDLE;
    Store& store = g_stores[hive_];
    const CurrentStore current(store);
    Status status = store.batchError;
    if (outer_) {
        const bool open = store.db != nullptr && sqlite3_get_autocommit(store.db) == 0;
        if (status == ERROR_SUCCESS)
            status = open ? FromSqlite(ExecOne(store.db, "COMMIT")) : ERROR_REGISTRY_IO_FAILED;
        if (status != ERROR_SUCCESS)
            store.ForgetKeys();
        // A COMMIT that failed (busy, I/O) may leave the transaction open.
        if (status != ERROR_SUCCESS && store.db != nullptr && sqlite3_get_autocommit(store.db) == 0)
            ExecOne(store.db, "ROLLBACK");
    }
    End();
    return status;
}

namespace testing {

void FailWriteStatementAfter(int n)
{
    g_failAfter = n < 0 ? -1 : n;
}

}  // namespace testing

}  // namespace platform::registry
