#include "platform/ado/connection.h"

#include "base/lascii.h"
#include "platform/ado/ado_testing.h"
#include "platform/ado/backend.h"
#include "platform/ado/recordset.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <vector>

namespace ado {

namespace detail {

ConnEntries ParseConnectionString(const std::string& text) {
    ConnEntries entries;
    size_t i = 0;
    const size_t n = text.size();
    auto skipBlanks = [&] {
        while (i < n && (text[i] == ' ' || text[i] == '\t'))
            ++i;
    };
    while (i < n) {
        skipBlanks();
        std::string name;
        while (i < n && text[i] != '=' && text[i] != ';')
            name += text[i++];
        while (!name.empty() && (name.back() == ' ' || name.back() == '\t'))
            name.pop_back();
        std::string value;
        if (i < n && text[i] == '=') {
            ++i;
            skipBlanks();
            if (i < n && (text[i] == '"' || text[i] == '\'')) {
                const char q = text[i++];
                while (i < n) {
                    if (text[i] == q) {
                        if (i + 1 < n && text[i + 1] == q) {
                            value += q;
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    value += text[i++];
                }
                while (i < n && text[i] != ';')
                    ++i;
            } else {
                while (i < n && text[i] != ';')
                    value += text[i++];
                while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
                    value.pop_back();
            }
        }
        if (i < n && text[i] == ';')
            ++i;
        if (name.empty())
            continue;
        entries.emplace(QVFC::ToAsciiLower(std::move(name)), value);  // the first of a name counts
    }
    return entries;
}

}  // namespace detail

namespace {

bool IsFileProvider(const std::string& provider) {
    return provider.rfind("microsoft.jet.oledb", 0) == 0 || provider.rfind("microsoft.ace.oledb", 0) == 0 ||
           provider == "sqlite";
}

bool IsServerProvider(const std::string& provider) {
    return provider == "sqloledb" || provider.rfind("sqlncli", 0) == 0 || provider == "msoledbsql" ||
           provider == "postgresql" || provider == "postgres";
}

bool IsNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

std::string MaskConnectionString(const std::string& text) {
    static const char* const kKeys[] = {"user id", "uid", "password", "pwd"};
    std::string out;
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        bool masked = false;
        if (i == 0 || !IsNameChar(text[i - 1])) {
            for (const char* key : kKeys) {
                const size_t len = std::strlen(key);
                if (i + len > n || QVFC::ToAsciiLower(text.substr(i, len)) != key)
                    continue;
                size_t j = i + len;
                while (j < n && (text[j] == ' ' || text[j] == '\t'))
                    ++j;
                if (j >= n || text[j] != '=')
                    continue;
                ++j;  // the value starts after the equals sign
                out.append(text, i, j - i);
                out += "********";
                size_t k = j;
                while (k < n && (text[k] == ' ' || text[k] == '\t'))
                    ++k;
                if (k < n && (text[k] == '"' || text[k] == '\'')) {
                    const char q = text[k++];
                    while (k < n) {
                        if (text[k] == q) {
                            if (k + 1 < n && text[k + 1] == q) {
                                k += 2;
                                continue;
                            }
                            ++k;
                            break;
                        }
                        ++k;
                    }
                }
                while (k < n && text[k] != ';')
                    ++k;
                i = k;
                masked = true;
                break;
            }
        }
        if (!masked)
            out += text[i++];
    }
    return out;
}

namespace {

// The first bytes of a file (up to size), read through SQLite's own file
// layer. Opening and closing the file directly would drop every POSIX lock
// this process holds on it, those of its open connections included (the
// locks are the process's, not the descriptor's): another process could
// then take the database for unused, write over a reader or a writer's
// transaction, or roll back the journal of a commit under way. SQLite keeps
// such a descriptor open until its connections' locks are gone.
size_t ReadHead(const std::string& path, unsigned char* head, size_t size) {
    sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    if (!vfs)
        return 0;
    std::vector<char> name(static_cast<size_t>(vfs->mxPathname) + 1);
    if (vfs->xFullPathname(vfs, path.c_str(), vfs->mxPathname + 1, name.data()) != SQLITE_OK)
        return 0;
    auto* file = static_cast<sqlite3_file*>(sqlite3_malloc(vfs->szOsFile));
    if (!file)
        return 0;
    std::memset(file, 0, static_cast<size_t>(vfs->szOsFile));
    size_t n = 0;
    int flags = 0;
    if (vfs->xOpen(vfs, name.data(), file, SQLITE_OPEN_READONLY | SQLITE_OPEN_MAIN_DB, &flags) == SQLITE_OK) {
        sqlite3_int64 length = 0;
        if (file->pMethods->xFileSize(file, &length) == SQLITE_OK && length > 0) {
            n = std::min(size, static_cast<size_t>(length));
            if (file->pMethods->xRead(file, head, static_cast<int>(n), 0) != SQLITE_OK)
                n = 0;
        }
    }
    if (file->pMethods)
        file->pMethods->xClose(file);
    sqlite3_free(file);
    return n;
}

}  // namespace

std::string DetectFileFormat(const std::string& path) {
    unsigned char head[32] = {};
    const size_t n = ReadHead(path, head, sizeof head);
    if (n >= 16 && std::memcmp(head, "SQLite format 3", 16) == 0)
        return "SQLite";
    if (n >= 21 && std::memcmp(head + 4, "Standard Jet DB", 15) == 0)
        return head[20] == 0 ? "Jet3" : "Jet4";
    if (n >= 21 && std::memcmp(head + 4, "Standard ACE DB", 15) == 0)
        return "Jet4";
    return {};
}

bool CreateSqliteDatabaseFile(const std::string& path, std::string* error) {
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) {
        if (error)
            *error = "The file '" + path + "' exists already.";
        return false;
    }
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // An empty file is only made a database by its first write.
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, "PRAGMA user_version = 0; CREATE TABLE qv_init(x); DROP TABLE qv_init;", nullptr,
                          nullptr, nullptr);
    if (rc != SQLITE_OK && error)
        *error = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close_v2(db);
    return rc == SQLITE_OK;
}

namespace {
HRESULT g_failNextClose = S_OK;
HRESULT g_failNextBeginTrans = S_OK;
std::atomic<int> g_statementsUntilFailure{-1};
std::atomic<HRESULT> g_statementFailure{E_FAIL};
std::atomic<int> g_statementsRun{0};
}  // namespace

void testing::FailNextClose(HRESULT code) { g_failNextClose = code; }
void testing::FailNextBeginTrans(HRESULT code) { g_failNextBeginTrans = code; }

void testing::FailStatementAfter(int run, HRESULT code) {
    g_statementFailure = code;
    g_statementsRun = 0;
    g_statementsUntilFailure = run < 0 ? -1 : run;
}

int testing::StatementsRun() { return g_statementsRun; }

bool testing::StatementFailurePending() { return g_statementsUntilFailure >= 0; }

void detail::CountStatement(Connection& connection) {
    ++g_statementsRun;
    int left = g_statementsUntilFailure.load();
    while (left >= 0 && !g_statementsUntilFailure.compare_exchange_weak(left, left - 1)) {
    }
    if (left == 0)
        connection.Fail(g_statementFailure, "Injected failure of a statement");
}

Connection::Connection() = default;
Connection::~Connection() = default;

ConnectionPtr Connection::Create() { return ConnectionPtr(new Connection()); }

void Connection::Fail(HRESULT code, const std::string& description, const std::string& sqlState,
                      int32_t nativeError) {
    ErrorItem item;
    item.number = code;
    item.description = description.empty() ? DescriptionOf(code) : description;
    item.source = m_backend ? GetDialect().Name() : "ADODB.Connection";
    item.sqlState = sqlState;
    item.nativeError = nativeError;
    m_errors.Add(item);
    throw ComError(code, item.description, item.source);
}

void Connection::CheckThread(const char* call) const {
    const std::thread::id owner = m_owner.load(std::memory_order_relaxed);
    if (owner == std::thread::id{} || owner == std::this_thread::get_id())
        return;
    std::fprintf(stderr, "ado::Connection::%s: a connection kept to one thread was used from another thread\n", call);
    std::abort();
}

void Connection::Open(const std::string& connectionString, const std::string& userId, const std::string& password,
                      int32_t /*options*/) {
    CheckThread("Open");
    if (m_backend)
        Fail(adErrObjectOpen, {});
    const detail::ConnEntries entries = detail::ParseConnectionString(connectionString);
    const auto providerIt = entries.find("provider");
    const std::string provider =
        QVFC::ToAsciiLower(providerIt == entries.end() ? std::string("sqlite") : providerIt->second);
    if (IsFileProvider(provider)) {
        auto it = entries.find("data source");
        const std::string path = it == entries.end() ? std::string() : it->second;
        if (path.empty())
            Fail(E_FAIL, "No database file was given (Data Source).");
        auto create = entries.find("create");
        const bool mayCreate =
            create != entries.end() && (QVFC::ToAsciiLower(create->second) == "true" || create->second == "1" ||
                                        QVFC::ToAsciiLower(create->second) == "yes");
        const auto encoding = entries.find("text encoding");
        const bool utf8Text = encoding != entries.end() && QVFC::ToAsciiLower(encoding->second) == "utf-8";
        if (path == ":memory:") {
            m_backend = detail::OpenSqlite(*this, path, true, utf8Text);
        } else {
            const std::string format = DetectFileFormat(path);
            struct stat st {};
            const bool exists = stat(path.c_str(), &st) == 0;
            if (!exists && !mayCreate)
                Fail(E_FAIL, "Could not find file '" + path + "'.");
            if (format == "Jet3" || format == "Jet4")
                m_backend = detail::OpenJet(*this, path);
            else if (!exists || format == "SQLite" || st.st_size == 0)
                m_backend = detail::OpenSqlite(*this, path, mayCreate, utf8Text);
            else
                Fail(E_FAIL, "Unrecognized database format '" + path + "'.");
        }
    } else if (IsServerProvider(provider)) {
        m_backend = detail::OpenPostgres(*this, entries, userId, password);
    } else {
        Fail(adErrProviderNotFound, {});
    }
    m_connectionString = connectionString;
}

void Connection::Close() {
    if (!m_backend)
        Fail(adErrObjectClosed, {});
    if (g_failNextClose != S_OK) {
        const HRESULT code = g_failNextClose;
        g_failNextClose = S_OK;
        Fail(code, "Injected failure of Close");
    }
    m_backend.reset();  // an open transaction goes with the engine's connection
    m_inTransaction = false;
    m_refuseWrites = false;
    m_connectionString.clear();
}

ObjectStateEnum Connection::GetState() const { return m_backend ? adStateOpen : adStateClosed; }

detail::Backend& Connection::GetBackend() {
    CheckThread("GetBackend");
    if (!m_backend)
        Fail(adErrObjectClosed, {});
    return *m_backend;
}

RecordsetPtr Connection::Execute(const std::string& commandText, int32_t* recordsAffected, int32_t options) {
    return ExecuteParams(commandText, {}, recordsAffected, options);
}

RecordsetPtr Connection::ExecuteParams(const std::string& commandText, const std::vector<Variant>& params,
                                       int32_t* recordsAffected, int32_t options) {
    CheckThread("Execute");
    detail::Backend& backend = GetBackend();
    detail::CountStatement(*this);
    detail::QueryResult result;
    backend.Execute(commandText, params, &result);
    if (recordsAffected)
        *recordsAffected = static_cast<int32_t>(result.affected);
    if (options != adOptionUnspecified && (options & adExecuteNoRecords))
        return nullptr;
    return Recordset::FromRows(shared_from_this(), commandText, std::move(result.fields), std::move(result.values));
}

int32_t Connection::BeginTrans(Begin begin) {
    CheckThread("BeginTrans");
    detail::Backend& backend = GetBackend();
    if (m_inTransaction)
        Fail(adErrIllegalOperation, "A transaction is already open on this connection.");
    if (g_failNextBeginTrans != S_OK) {
        const HRESULT code = g_failNextBeginTrans;
        g_failNextBeginTrans = S_OK;
        Fail(code, "Injected failure of BeginTrans");
    }
    const bool immediate = begin == Begin::Immediate && backend.GetEngine() == Engine::Sqlite;
    backend.Execute(immediate ? "BEGIN IMMEDIATE" : "BEGIN", {}, nullptr);
    m_inTransaction = true;
    return 1;
}

void Connection::CommitTrans() {
    CheckThread("CommitTrans");
    detail::Backend& backend = GetBackend();
    if (!m_inTransaction)
        Fail(adErrNoTransaction, {});
    backend.Execute("COMMIT", {}, nullptr);
    m_inTransaction = false;
}

void Connection::RollbackTrans() {
    CheckThread("RollbackTrans");
    detail::Backend& backend = GetBackend();
    if (!m_inTransaction)
        Fail(adErrNoTransaction, {});
    m_inTransaction = false;
    backend.Execute("ROLLBACK", {}, nullptr);
}

bool Connection::InTransaction() const { return m_backend && m_inTransaction; }

void Connection::RefuseWrites(bool refuse) {
    CheckThread("RefuseWrites");
    detail::Backend& backend = GetBackend();
    backend.SetReadOnly(refuse);
    m_refuseWrites = refuse;
}

const Dialect& Connection::GetDialect() const {
    return m_backend && m_backend->GetEngine() == Engine::Postgres ? PostgresDialect() : SqliteDialect();
}

Engine Connection::GetEngine() const { return m_backend ? m_backend->GetEngine() : Engine::Sqlite; }

bool Connection::IsJetSnapshot() const { return m_backend && m_backend->IsJet(); }

std::string Connection::GetDatabaseName() const { return m_backend ? m_backend->DatabaseName() : std::string(); }

}  // namespace ado
