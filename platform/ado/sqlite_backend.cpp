// The SQLite engine (and the in-memory copy of a Jet file).
#include "platform/ado/backend.h"

#include "platform/ado/ado_testing.h"

#include "base/lascii.h"
#include "platform/codepage/codepage.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <limits>
#include <string>
#include <thread>

namespace ado {

namespace {
std::atomic<int64_t> g_largestStatementSteps{0};
std::atomic<int64_t> g_statementStepLimit{kSqliteStatementStepLimit};
}  // namespace

int64_t testing::LargestStatementSteps() { return g_largestStatementSteps; }
void testing::ResetLargestStatementSteps() { g_largestStatementSteps = 0; }
void testing::SetStatementStepLimit(int64_t steps) {
    g_statementStepLimit = steps > 0 ? steps : kSqliteStatementStepLimit;
}

}  // namespace ado

namespace ado::detail {

namespace {

// Keeps the largest step count of a finished statement for the tests.
void NoteStatementSteps(sqlite3_stmt* st) {
    const int64_t steps = sqlite3_stmt_status(st, SQLITE_STMTSTATUS_VM_STEP, 0);
    int64_t largest = g_largestStatementSteps.load();
    while (steps > largest && !g_largestStatementSteps.compare_exchange_weak(largest, steps)) {
    }
}

enum class Kind { Any, Int, Bool, Date, Real, Text, Blob };

bool Contains(const std::string& upper, const char* word) { return upper.find(word) != std::string::npos; }

Kind KindOfDecl(const char* decl, int32_t* size) {
    *size = 0;
    if (!decl || !*decl)
        return Kind::Any;
    std::string upper;
    for (const char* p = decl; *p; ++p)
        upper += QVFC::AsciiUpper(*p);
    if (const auto open = upper.find('('); open != std::string::npos)
        *size = std::atoi(upper.c_str() + open + 1);
    if (Contains(upper, "BOOL") || upper == "BIT" || Contains(upper, "YESNO"))
        return Kind::Bool;
    if (Contains(upper, "INT"))
        return Kind::Int;
    if (Contains(upper, "DATE") || Contains(upper, "TIME"))
        return Kind::Date;
    if (Contains(upper, "CHAR") || Contains(upper, "CLOB") || Contains(upper, "TEXT") || Contains(upper, "GUID"))
        return Kind::Text;
    if (Contains(upper, "BLOB") || Contains(upper, "BINARY"))
        return Kind::Blob;
    if (Contains(upper, "REAL") || Contains(upper, "FLOA") || Contains(upper, "DOUB") || Contains(upper, "NUM") ||
        Contains(upper, "DEC") || Contains(upper, "MONEY"))
        return Kind::Real;
    return Kind::Any;
}

DataTypeEnum TypeOfKind(Kind kind) {
    switch (kind) {
    case Kind::Int:
        return adInteger;
    case Kind::Bool:
        return adBoolean;
    case Kind::Date:
        return adDate;
    case Kind::Real:
        return adDouble;
    case Kind::Text:
        return adVarWChar;
    case Kind::Blob:
        return adLongVarBinary;
    default:
        return adVariant;
    }
}

void AppendInteger(sqlite3_int64 v, RowStore* store) {
    const bool fits = v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
    store->AppendInteger(v, fits ? VT_I4 : VT_I8);
}

// One column of the current row, appended to the store. The column is read
// through its sqlite3_value: one column call instead of three or four, each
// of which takes the statement's checks again (the connection is used by one
// thread, so the unprotected value is safe until the next step).
// A text of the file in the system's form: as stored, or from UTF-8 for a
// database that keeps its texts as UTF-8.
void AppendStoredText(const char* text, size_t length, bool utf8Text, RowStore* store) {
    if (!utf8Text) {
        store->AppendText(text, length, VT_BSTR);
        return;
    }
    const std::string converted = codepage::TextFromUtf8(std::string_view(text, length));
    store->AppendText(converted.data(), converted.size(), VT_BSTR);
}

void ReadValue(sqlite3_stmt* st, int col, Kind kind, bool utf8Text, RowStore* store) {
    sqlite3_value* value = sqlite3_column_value(st, col);
    const int storage = sqlite3_value_type(value);
    if (storage == SQLITE_NULL) {
        store->AppendNull();
        return;
    }
    switch (kind) {
    case Kind::Bool:
        if (storage == SQLITE_INTEGER || storage == SQLITE_FLOAT) {
            store->AppendInteger(sqlite3_value_int64(value) != 0 ? -1 : 0, VT_BOOL);
            return;
        }
        break;
    case Kind::Date:
        if (storage == SQLITE_TEXT) {
            double d = 0;
            const char* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
            if (OleDateFromText(text, &d))
                store->AppendDouble(d, VT_DATE);
            else
                AppendStoredText(text, static_cast<size_t>(sqlite3_value_bytes(value)), utf8Text, store);
            return;
        }
        if (storage == SQLITE_FLOAT || storage == SQLITE_INTEGER) {
            store->AppendDouble(sqlite3_value_double(value), VT_DATE);
            return;
        }
        break;
    case Kind::Real:
        if (storage == SQLITE_INTEGER || storage == SQLITE_FLOAT) {
            store->AppendDouble(sqlite3_value_double(value), VT_R8);
            return;
        }
        break;
    default:
        break;
    }
    switch (storage) {
    case SQLITE_INTEGER:
        AppendInteger(sqlite3_value_int64(value), store);
        return;
    case SQLITE_FLOAT:
        store->AppendDouble(sqlite3_value_double(value), VT_R8);
        return;
    case SQLITE_BLOB: {
        const void* p = sqlite3_value_blob(value);
        store->AppendText(static_cast<const char*>(p), static_cast<size_t>(sqlite3_value_bytes(value)), VT_ARRAY_UI1);
        return;
    }
    default: {
        // Text first, then its length (the length of the text form).
        const char* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
        AppendStoredText(text, static_cast<size_t>(sqlite3_value_bytes(value)), utf8Text, store);
        return;
    }
    }
}

HRESULT CodeOf(int rc) {
    switch (rc & 0xff) {
    case SQLITE_CONSTRAINT:
        return DB_E_INTEGRITYVIOLATION;
    case SQLITE_READONLY:
        return DB_E_READONLY;
    default:
        return DB_E_ERRORSINCOMMAND;
    }
}

class SqliteBackend : public Backend {
public:
    SqliteBackend(Connection& owner, sqlite3* db, std::string name, bool jet, bool utf8Text = false)
        : Backend(owner), m_db(db), m_name(std::move(name)), m_jet(jet), m_utf8Text(utf8Text) {
        BoundStatements();
    }
    ~SqliteBackend() override { sqlite3_close_v2(m_db); }

    Engine GetEngine() const override { return Engine::Sqlite; }
    std::string DatabaseName() const override { return m_name; }
    bool IsJet() const override { return m_jet; }
    sqlite3* SqliteHandle() override { return m_db; }
    // A Jet copy stays read-only whatever is asked.
    void SetReadOnly(bool readOnly) override {
        const bool on = readOnly || m_jet;
        StartStatementBudget();
        const int rc = sqlite3_exec(m_db, on ? "PRAGMA query_only = 1" : "PRAGMA query_only = 0", nullptr, nullptr,
                                    nullptr);
        if (rc != SQLITE_OK)
            Fail(rc);
    }

    void Run(const std::string& text, const std::vector<Variant>& params, QueryResult* out) override {
        const std::string sql = m_utf8Text ? codepage::TextToUtf8(text) : text;
        const char* tail = sql.c_str();
        const char* end = tail + sql.size();
        bool any = false;
        while (tail < end) {
            sqlite3_stmt* st = nullptr;
            const char* next = nullptr;
            int rc = sqlite3_prepare_v2(m_db, tail, static_cast<int>(end - tail), &st, &next);
            if (rc != SQLITE_OK)
                Fail(rc);
            tail = next;
            if (!st)
                continue;  // blank or comment
            any = true;
            RunOne(st, params, out);
            if (!params.empty())
                break;  // parameters belong to one statement
        }
        if (!any && out) {
            out->fields.clear();
            out->values.Reset(0);
            out->rowCount = 0;
        }
    }

private:
    // The statement bound (kSqliteStatementStepLimit): the engine calls
    // back every kStepsPerCheck steps of a statement, and the call that
    // finds the budget spent stops it (SQLITE_INTERRUPT).
    static constexpr int kStepsPerCheck = 1000;
    void BoundStatements() { sqlite3_progress_handler(m_db, kStepsPerCheck, &SqliteBackend::OnSteps, this); }
    void StartStatementBudget() {
        m_stepLimit = g_statementStepLimit;
        m_checksLeft = std::max<int64_t>(m_stepLimit / kStepsPerCheck, 1);
        m_stopped = false;
    }
    static int OnSteps(void* self) {
        auto* backend = static_cast<SqliteBackend*>(self);
        if (--backend->m_checksLeft > 0)
            return 0;
        backend->m_stopped = true;
        return 1;
    }

    [[noreturn]] void Fail(int rc) {
        if ((rc & 0xff) == SQLITE_INTERRUPT && m_stopped)
            m_owner.Fail(DB_E_ABORTLIMITREACHED,
                         "The statement was stopped after " + std::to_string(m_stepLimit) +
                             " steps of the database engine, the most one may take on '" + m_name +
                             "': the file makes it run without end or too long.",
                         {}, sqlite3_extended_errcode(m_db));
        const int ext = sqlite3_extended_errcode(m_db);
        m_owner.Fail(CodeOf(rc), sqlite3_errmsg(m_db), {}, ext);
    }

    void Bind(sqlite3_stmt* st, const std::vector<Variant>& params) {
        const int count = sqlite3_bind_parameter_count(st);
        for (int i = 1; i <= count && i <= static_cast<int>(params.size()); ++i) {
            const Variant& v = params[static_cast<size_t>(i - 1)];
            int rc = SQLITE_OK;
            switch (v.Type()) {
            case VT_EMPTY:
            case VT_NULL:
            case VT_ERROR:
                rc = sqlite3_bind_null(st, i);
                break;
            case VT_BOOL:
                rc = sqlite3_bind_int(st, i, v.GetBool() ? 1 : 0);
                break;
            case VT_R4:
            case VT_R8:
                rc = sqlite3_bind_double(st, i, v.AsDouble());
                break;
            case VT_DATE: {
                const std::string text = OleDateToText(v.GetDate());
                rc = sqlite3_bind_text(st, i, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
                break;
            }
            case VT_BSTR:
                if (m_utf8Text) {
                    const std::string text = codepage::TextToUtf8(v.GetText());
                    rc = sqlite3_bind_text(st, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
                } else {
                    rc = sqlite3_bind_text(st, i, v.GetText().data(), static_cast<int>(v.GetText().size()),
                                           SQLITE_TRANSIENT);
                }
                break;
            case VT_ARRAY_UI1:
                rc = sqlite3_bind_blob(st, i, v.GetText().data(), static_cast<int>(v.GetText().size()), SQLITE_TRANSIENT);
                break;
            default:
                rc = sqlite3_bind_int64(st, i, v.AsInt64());
                break;
            }
            if (rc != SQLITE_OK) {
                sqlite3_finalize(st);
                Fail(rc);
            }
        }
    }

    void RunOne(sqlite3_stmt* st, const std::vector<Variant>& params, QueryResult* out) {
        StartStatementBudget();
        Bind(st, params);
        const int ncols = sqlite3_column_count(st);
        std::vector<Kind> kinds(static_cast<size_t>(ncols));
        if (out) {
            out->fields.assign(static_cast<size_t>(ncols), FieldInfo{});
            out->values.Reset(static_cast<size_t>(ncols));
            out->rowCount = 0;
            for (int c = 0; c < ncols; ++c) {
                FieldInfo& f = out->fields[static_cast<size_t>(c)];
                f.name = sqlite3_column_name(st, c);
                kinds[static_cast<size_t>(c)] = KindOfDecl(sqlite3_column_decltype(st, c), &f.definedSize);
                f.type = TypeOfKind(kinds[static_cast<size_t>(c)]);
                if (const char* t = sqlite3_column_table_name(st, c))
                    f.baseTable = t;
                if (const char* o = sqlite3_column_origin_name(st, c))
                    f.baseColumn = o;
            }
        }
        const int changesBefore = sqlite3_total_changes(m_db);
        for (;;) {
            const int rc = sqlite3_step(st);
            if (rc == SQLITE_DONE)
                break;
            if (rc != SQLITE_ROW) {
                NoteStatementSteps(st);
                sqlite3_finalize(st);
                Fail(rc);
            }
            if (!out)
                continue;
            for (int c = 0; c < ncols; ++c)
                ReadValue(st, c, kinds[static_cast<size_t>(c)], m_utf8Text, &out->values);
            out->values.EndRow();
            if (out->rowCount == 0) {
                // Columns without a declared type take the type of the first row's value.
                for (int c = 0; c < ncols; ++c) {
                    FieldInfo& f = out->fields[static_cast<size_t>(c)];
                    if (f.type != adVariant)
                        continue;
                    const Variant v = out->values.Get(0, static_cast<size_t>(c));
                    f.type = v.IsInteger() ? adInteger : v.Type() == VT_R8 ? adDouble
                                                       : v.Type() == VT_BSTR ? adVarWChar
                                                       : v.Type() == VT_ARRAY_UI1 ? adLongVarBinary : adVariant;
                }
            }
            ++out->rowCount;
        }
        if (out)
            // The statement's own rows: sqlite3_changes leaves out what
            // triggers and foreign-key actions changed besides (but keeps
            // the previous statement's count after one that changes none).
            out->affected = ncols > 0 ? -1 : sqlite3_total_changes(m_db) == changesBefore ? 0 : sqlite3_changes(m_db);
        NoteStatementSteps(st);
        sqlite3_finalize(st);
    }

    sqlite3* m_db;
    std::string m_name;
    bool m_jet;
    // Texts are UTF-8 in the file and the system's form outside it.
    bool m_utf8Text;
    // The running statement's budget, in checks left; m_stopped when the
    // bound, not the caller, interrupted it.
    int64_t m_stepLimit = kSqliteStatementStepLimit;
    int64_t m_checksLeft = kSqliteStatementStepLimit / kStepsPerCheck;
    bool m_stopped = false;
};

}  // namespace

namespace {

using LockClock = std::chrono::steady_clock;

std::atomic<int> g_lockWaitMs{Connection::kSqliteLockWaitMs};

std::chrono::milliseconds LockWait() { return std::chrono::milliseconds(g_lockWaitMs.load()); }

// The start of the lock wait the calling thread is in: the busy handler runs
// on the thread of the statement that waits, which runs nothing else
// meanwhile.
thread_local LockClock::time_point t_waitingSince;

// SQLite's own timeout handler backs off to 100 ms sleeps: among many
// writers a waiter then seldom looks while the lock is free, and others
// pass it until its time is up. Short sleeps keep every waiter looking, so
// that writers take turns; the whole wait is still bounded. SQLite asks it
// for a writer's begin and commit and for a reader meeting a writer's
// pending or exclusive lock; not where waiting could deadlock (a
// transaction that has read asking for the write lock another holds),
// which fails at once.
int OnLocked(void* /*unused*/, int count) {
    const LockClock::time_point now = LockClock::now();
    if (count == 0)
        t_waitingSince = now;
    else if (now - t_waitingSince >= LockWait())
        return 0;
    std::this_thread::sleep_for(std::chrono::microseconds(count < 20 ? 100 : 1000));
    return 1;
}

}  // namespace

std::unique_ptr<Backend> OpenSqlite(Connection& owner, const std::string& path, bool create, bool utf8Text) {
    sqlite3* db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        std::string text = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close_v2(db);
        owner.Fail(E_FAIL, "Could not open the database '" + path + "': " + text);
    }
    // Before the first statement that reads the file, so that an open meeting
    // a writer's lock waits for it as every later statement does.
    sqlite3_busy_handler(db, OnLocked, nullptr);
    sqlite3_exec(db, "PRAGMA foreign_keys=ON", nullptr, nullptr, nullptr);
    // A file that is not a database fails here rather than at the first statement.
    char* message = nullptr;
    if (sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, &message) != SQLITE_OK) {
        std::string text = message ? message : "not a database";
        sqlite3_free(message);
        sqlite3_close_v2(db);
        owner.Fail(E_FAIL, "Could not open the database '" + path + "': " + text);
    }
    return std::make_unique<SqliteBackend>(owner, db, path, false, utf8Text);
}

std::unique_ptr<Backend> OpenJet(Connection& owner, const std::string& path) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
        sqlite3_close_v2(db);
        owner.Fail(E_OUTOFMEMORY, "Could not make the in-memory database for '" + path + "'");
    }
    std::string error;
    if (!LoadJetIntoSqlite(path, db, &error)) {
        sqlite3_close_v2(db);
        owner.Fail(E_FAIL, "Could not read the Jet database '" + path + "': " + error);
    }
    // The copy in memory is only a way to query the file: a write to it
    // would answer success and be gone at Close, so writes are refused.
    if (sqlite3_exec(db, "PRAGMA query_only = 1", nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        owner.Fail(E_FAIL, "Could not make the copy of the Jet database '" + path + "' read-only");
    }
    return std::make_unique<SqliteBackend>(owner, db, path, true);
}

}  // namespace ado::detail

void ado::testing::SetSqliteLockWait(int milliseconds) {
    detail::g_lockWaitMs = milliseconds < 0 ? Connection::kSqliteLockWaitMs : milliseconds;
}
