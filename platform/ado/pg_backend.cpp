// The PostgreSQL engine (the SQL Server role).
#include "platform/ado/backend.h"

#include <libpq-fe.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace ado::detail {

namespace {

// Type OIDs of the built-in types.
constexpr Oid kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kOid = 26, kFloat4 = 700,
              kFloat8 = 701, kBpchar = 1042, kVarchar = 1043, kDate = 1082, kTimestamp = 1114,
              kTimestamptz = 1184, kNumeric = 1700, kUuid = 2950;

// Picks the ADO type a column is announced with. kNumeric is announced as adDouble because
// ReadValue reads it with strtod. A type without a case becomes adVarWChar, and the default branch
// of ReadValue then hands its text over unchanged, so a case added here needs its counterpart
// there.
DataTypeEnum TypeOf(Oid type) {
    switch (type) {
    case kBool:
        return adBoolean;
    case kInt2:
    case kInt4:
    case kOid:
        return adInteger;
    case kInt8:
        return adBigInt;
    case kFloat4:
    case kFloat8:
    case kNumeric:
        return adDouble;
    case kDate:
    case kTimestamp:
    case kTimestamptz:
        return adDate;
    case kBytea:
        return adLongVarBinary;
    case kUuid:
        return adGUID;
    default:
        return adVarWChar;
    }
}

// Reads one cell from libpq's text form, which Run gets from PQexec by default and asks of
// PQexecParams with result format 0. The NULL test has to come first: PQgetvalue returns an empty
// string for a NULL, which would otherwise read as 0, false or an empty text.
Variant ReadValue(PGresult* res, int row, int col, Oid type) {
    if (PQgetisnull(res, row, col))
        return Variant::Null();
    const char* text = PQgetvalue(res, row, col);
    switch (type) {
    case kBool:
        return Variant(text[0] == 't');
    case kInt2:
    case kInt4:
    case kOid:
    // The size of the value, not the column's OID, picks the variant. An int8 of 5 comes back as
    // int32_t although TypeOf announces adBigInt, while 3000000000 stays int64_t.
    case kInt8: {
        const long long v = std::strtoll(text, nullptr, 10);
        // Integers that fit are 4-byte (COUNT(*) is int8 here and int in SQL Server).
        if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max())
            return Variant(static_cast<int32_t>(v));
        return Variant(static_cast<int64_t>(v));
    }
    case kFloat4:
    case kFloat8:
    case kNumeric:
        return Variant(std::strtod(text, nullptr));
    case kDate:
    case kTimestamp:
    case kTimestamptz: {
        double d = 0;
        if (OleDateFromText(text, &d))
            return Variant::Date(d);
        return Variant(std::string(text));
    }
    case kBytea: {
        size_t size = 0;
        // PQunescapeBytea allocates the decoded buffer. The bytes are copied with their explicit
        // size, since a zero byte may stand among them, and the buffer goes back through
        // PQfreemem.
        unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &size);
        std::string data(reinterpret_cast<const char*>(bytes), size);
        PQfreemem(bytes);
        return Variant::Bytes(std::move(data));
    }
    default:
        return Variant(std::string(text, static_cast<size_t>(PQgetlength(res, row, col))));
    }
}

// One open session, which owns its PGconn and closes it in the destructor. Run binds the
// parameters, executes, reports a failure through the owner and copies the result into
// QueryResult, so no PGresult outlives the call.
class PgBackend : public Backend {
public:
    PgBackend(Connection& owner, PGconn* conn, ConnEntries login) : Backend(owner), m_conn(conn), m_login(std::move(login)) {}
    ~PgBackend() override { PQfinish(m_conn); }

    Engine GetEngine() const override { return Engine::Postgres; }
    std::string DatabaseName() const override { return PQdb(m_conn); }
    pg_conn* PgHandle() override { return m_conn; }
    ConnEntries LoginEntries() const override { return m_login; }
    // Every later transaction of the session (an autocommitted statement
    // is one) is read-only.
    void SetReadOnly(bool readOnly) override {
        Execute(readOnly ? "SET default_transaction_read_only = on" : "SET default_transaction_read_only = off", {},
                nullptr);
    }

    void Run(const std::string& sql, const std::vector<Variant>& params, QueryResult* out) override {
        PGresult* res = nullptr;
        // The two calls differ in more than binding: PQexec accepts several statements separated
        // by semicolons, PQexecParams accepts one. Adding a parameter to a batch of statements
        // therefore makes it fail.
        if (params.empty()) {
            res = PQexec(m_conn, sql.c_str());
        } else {
            // All four arrays get their full size up front. values points into the strings of
            // texts, so a texts vector that grew in the loop could move them and leave dangling
            // pointers.
            std::vector<std::string> texts(params.size());
            std::vector<const char*> values(params.size());
            std::vector<int> lengths(params.size()), formats(params.size());
            for (size_t i = 0; i < params.size(); ++i) {
                const Variant& v = params[i];
                if (v.IsEmptyOrNull() || v.IsMissing()) {
                    values[i] = nullptr;
                    continue;
                }
                // Parameters go as text and the server infers their types, since no type list is
                // passed. A byte array is the exception: format 1 sends it as binary, where its
                // length counts and zero bytes survive.
                if (v.Type() == VT_BOOL)
                    texts[i] = v.GetBool() ? "true" : "false";
                else if (v.Type() == VT_ARRAY_UI1)
                    formats[i] = 1, texts[i] = v.GetText();
                else if (v.Type() == VT_R8 || v.Type() == VT_R4) {
                    char number[64];
                    // Seventeen significant digits are enough for any double to read back as the
                    // same value: 0.1 is sent as 0.10000000000000001.
                    std::snprintf(number, sizeof number, "%.17g", v.AsDouble());
                    texts[i] = number;
                }
                else
                    texts[i] = v.AsString();
                values[i] = texts[i].c_str();
                lengths[i] = static_cast<int>(texts[i].size());
            }
            res = PQexecParams(m_conn, sql.c_str(), static_cast<int>(params.size()), nullptr, values.data(),
                               lengths.data(), formats.data(), 0);
        }
        // A null result, which libpq returns when it runs out of memory, has the status
        // PGRES_FATAL_ERROR. It therefore takes the failure branch, where the message comes from
        // the connection instead.
        const ExecStatusType status = PQresultStatus(res);
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK && status != PGRES_EMPTY_QUERY) {
            std::string message = res ? PQresultErrorMessage(res) : PQerrorMessage(m_conn);
            const char* state = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
            // The message and the state are copied into strings because both point into the result
            // that PQclear frees next.
            std::string sqlState = state ? state : "";
            PQclear(res);
            while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
                message.pop_back();
            // SQLSTATE class 23 covers the constraint violations, so 23505 (a duplicate key)
            // becomes DB_E_INTEGRITYVIOLATION, and 42P01 (no such table) becomes
            // DB_E_ERRORSINCOMMAND.
            m_owner.Fail(sqlState.rfind("23", 0) == 0 ? DB_E_INTEGRITYVIOLATION : DB_E_ERRORSINCOMMAND, message,
                         sqlState);
        }
        if (out) {
            out->fields.clear();
            out->values.Reset(0);
            out->rowCount = 0;
            // The -1 stays for a statement that returns rows, an INSERT with RETURNING included,
            // and for an empty query. A plain command replaces it below.
            out->affected = -1;
            if (status == PGRES_TUPLES_OK) {
                const int ncols = PQnfields(res);
                const int nrows = PQntuples(res);
                std::vector<Oid> types(static_cast<size_t>(ncols));
                for (int c = 0; c < ncols; ++c) {
                    FieldInfo f;
                    f.name = PQfname(res, c);
                    types[static_cast<size_t>(c)] = PQftype(res, c);
                    f.type = TypeOf(PQftype(res, c));
                    const int mod = PQfmod(res, c);
                    // For these two types the modifier is the declared length plus 4, so
                    // varchar(20) reports 24 and gives 20. A column without a declared length
                    // reports -1 and leaves definedSize alone.
                    if ((PQftype(res, c) == kVarchar || PQftype(res, c) == kBpchar) && mod > 4)
                        f.definedSize = mod - 4;
                    // This may run a query of its own on the same connection while res is being
                    // read. That works because libpq has already collected the whole of res in
                    // memory.
                    BaseColumn(PQftable(res, c), PQftablecol(res, c), &f);
                    out->fields.push_back(std::move(f));
                }
                out->values.Reset(static_cast<size_t>(ncols));
                for (int r = 0; r < nrows; ++r) {
                    for (int c = 0; c < ncols; ++c)
                        out->values.Append(ReadValue(res, r, c, types[static_cast<size_t>(c)]));
                    out->values.EndRow();
                }
                out->rowCount = nrows;
            } else if (status == PGRES_COMMAND_OK) {
                // PQcmdTuples returns the count as text, and an empty text for commands that count
                // no rows, such as CREATE TABLE. Those report 0.
                const char* tuples = PQcmdTuples(res);
                out->affected = tuples && *tuples ? std::atoll(tuples) : 0;
            }
        }
        PQclear(res);
    }

private:
    // The table and column a result column comes from (cached).
    void BaseColumn(Oid table, int column, FieldInfo* f) {
        // A computed column has no table and column number 0. Its base names stay empty, which is
        // how Recordset recognizes a column it cannot write back.
        if (table == InvalidOid || column <= 0)
            return;
        const auto key = std::make_pair(table, column);
        auto it = m_baseNames.find(key);
        if (it == m_baseNames.end()) {
            const std::string t = std::to_string(table), c = std::to_string(column);
            const char* values[] = {t.c_str(), c.c_str()};
            PGresult* res = PQexecParams(m_conn,
                                         "SELECT c.relname, a.attname FROM pg_attribute a JOIN pg_class c ON "
                                         "c.oid = a.attrelid WHERE a.attrelid = $1::oid AND a.attnum = $2::int2",
                                         2, nullptr, values, nullptr, nullptr, 0);
            // A lookup that finds nothing is cached as well, as two empty names, and the field
            // then counts as one without a base table.
            std::pair<std::string, std::string> names;
            if (PQresultStatus(res) == PGRES_TUPLES_OK && PQntuples(res) == 1)
                names = {PQgetvalue(res, 0, 0), PQgetvalue(res, 0, 1)};
            PQclear(res);
            it = m_baseNames.emplace(key, names).first;
        }
        f->baseTable = it->second.first;
        f->baseColumn = it->second.second;
    }

    PGconn* m_conn;
    // The parameters as OpenPostgres resolved them, password included, not the entries the caller
    // passed in.
    ConnEntries m_login;
    std::map<std::pair<Oid, int>, std::pair<std::string, std::string>> m_baseNames;
};

// Replaces libpq's default processor, which prints the server's notices to stderr.
void NoticeSink(void*, const char*) {}

}  // namespace

namespace {

std::string Trimmed(const std::string& text) {
    size_t b = 0, e = text.size();
    while (b < e && (text[b] == ' ' || text[b] == '\t'))
        ++b;
    while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t'))
        --e;
    return text.substr(b, e - b);
}

// At most five digits reach atoi, so it cannot overflow. The range test then refuses 0 and values
// such as 70000.
bool IsPort(const std::string& text) {
    if (text.empty() || text.size() > 5)
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return std::atoi(text.c_str()) > 0 && std::atoi(text.c_str()) <= 65535;
}

}  // namespace

// Splits a data source into host and port. "db1,5433" and "db1:5433" both give db1 and 5433, while
// "db1" leaves the port empty. On failure only error is written; host and port keep what they
// held.
bool ParsePgDataSource(const std::string& dataSource, std::string* host, std::string* port, std::string* error) {
    std::string h = Trimmed(dataSource);
    std::string p;
    size_t sep = h.rfind(',');
    // The colon is tried only when there is no comma, and not for a path, which names a socket
    // folder. "[::1]:5432" is split after the bracket, while a bare "::1" has two colons and stays
    // whole as a host.
    if (sep == std::string::npos && !h.empty() && h[0] != '/') {
        if (h[0] == '[') {
            const size_t close = h.find(']');
            if (close != std::string::npos && close + 1 < h.size() && h[close + 1] == ':')
                sep = close + 1;
        } else if (h.find(':') == h.rfind(':')) {
            sep = h.rfind(':');  // one colon: host:port (more is a v6 address)
        }
    }
    if (sep != std::string::npos) {
        p = Trimmed(h.substr(sep + 1));
        h = Trimmed(h.substr(0, sep));
        if (!IsPort(p)) {
            *error = "The port of the data source '" + dataSource + "' is not a port number.";
            return false;
        }
    }
    if (h.size() >= 2 && h.front() == '[' && h.back() == ']')
        h = h.substr(1, h.size() - 2);
    // The split was made at the last comma, so a comma still left here means a list: "a,b,5432"
    // arrives as "a,b".
    if (h.find(',') != std::string::npos) {
        *error = "The data source '" + dataSource + "' names more than one host or a folder with a comma.";
        return false;
    }
    // The SQL Server names for the local machine become an empty host, which OpenPostgres leaves
    // out so that libpq uses its default.
    if (h == "(local)" || h == ".")
        h.clear();
    *host = h;
    *port = p;
    return true;
}

std::unique_ptr<Backend> OpenPostgres(Connection& owner, const ConnEntries& entries, const std::string& user,
                                      const std::string& password) {
    // Returns the value of the first name that is present, even when that value is empty; later
    // names are then not tried.
    auto get = [&](std::initializer_list<const char*> names) -> std::string {
        for (const char* n : names)
            if (auto it = entries.find(n); it != entries.end())
                return it->second;
        return {};
    };
    std::string host, port, error;
    if (!ParsePgDataSource(get({"data source", "server", "host", "address"}), &host, &port, &error))
        owner.Fail(E_FAIL, error);
    // A port written in the data source wins over a separate port entry.
    if (port.empty())
        port = get({"port"});
    std::string database = get({"initial catalog", "database"});
    // master is SQL Server's default database; postgres takes its place here.
    if (database.empty() || database == "master")
        database = "postgres";
    const std::string login = !user.empty() ? user : get({"user id", "uid", "user"});
    const std::string secret = !password.empty() ? password : get({"password", "pwd"});

    // keys and values hold pointers into this container, so it must stay alive and unchanged until
    // PQconnectdbParams returns.
    ConnEntries used{{"host", host}, {"port", port}, {"dbname", database}, {"user", login}, {"password", secret}};
    std::vector<const char*> keys, values;
    for (const auto& [k, v] : used) {
        if (v.empty())
            continue;
        keys.push_back(k.c_str());
        values.push_back(v.c_str());
    }
    keys.push_back("client_encoding");
    values.push_back("WIN1252");
    keys.push_back("connect_timeout");
    values.push_back("10");
    // libpq finds the end of both arrays by the null key, so the pair must come last.
    keys.push_back(nullptr);
    values.push_back(nullptr);
    // The final 0 turns off expansion of dbname, so a database name that looks like a connection
    // string is taken literally.
    PGconn* conn = PQconnectdbParams(keys.data(), values.data(), 0);
    if (!conn || PQstatus(conn) != CONNECTION_OK) {
        std::string message = conn ? PQerrorMessage(conn) : "out of memory";
        // The message was copied first because it belongs to the connection. A failed connection
        // still has to be released, and PQfinish accepts null.
        PQfinish(conn);
        while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
            message.pop_back();
        // The kind of failure is judged by the message text, so a message like "no password
        // supplied" also counts as a failed login.
        const bool auth = message.find("authentication failed") != std::string::npos ||
                          message.find("password") != std::string::npos;
        owner.Fail(auth ? DB_SEC_E_AUTH_FAILED : E_FAIL, message);
    }
    PQsetNoticeProcessor(conn, NoticeSink, nullptr);
    return std::make_unique<PgBackend>(owner, conn, used);
}

}  // namespace ado::detail
