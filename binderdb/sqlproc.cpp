// Numbered SQL batches.
#include "binderdb/sqlproc.h"

#include "base/sdlogger.h"
#include "binderdb/sqlbatches_p.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <mutex>

std::string EscapeSqlQuotes(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\'')
            out += '\'';
        out += c;
    }
    return out;
}

std::string EscapeSqlBrackets(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == ']')
            out += ']';
        out += c;
    }
    return out;
}

// ---- values -----------------------------------------------------------------

void CSqlFieldValueCollection::Add(const std::string& name, const ado::Variant& value) {
    // The entry keeps the default form, Value, so it goes into the remote text as a plain literal.
    SEntry entry;
    entry.value = value;
    AddEntry(name, std::move(entry));
}

void CSqlFieldValueCollection::AddEntry(const std::string& name, SEntry entry) {
    m_values.emplace(name, std::move(entry));  // a present name keeps its value
}

// An absent name and a stored null both come back as Null; Find tells them apart.
ado::Variant CSqlFieldValueCollection::Get(const std::string& name) const {
    const SEntry* entry = Find(name);
    return entry ? entry->value : ado::Variant::Null();
}

// The pointer leads into the map. It holds while other names are added, since map nodes do not
// move, and ends with Clear or with the collection.
const CSqlFieldValueCollection::SEntry* CSqlFieldValueCollection::Find(const std::string& name) const {
    const auto it = m_values.find(name);
    return it == m_values.end() ? nullptr : &it->second;
}

namespace {

// {4, 7, 9} gives "4,7,9" with no blanks; an empty list gives empty text, which is not the same as
// the "-1" used for no list.
std::string JoinIds(const std::vector<int32_t>& ids) {
    std::string out;
    for (size_t i = 0; i < ids.size(); ++i) {
        if (i)
            out += ',';
        out += std::to_string(ids[i]);
    }
    return out;
}

// The cast matters: isalnum is undefined for a negative char, which a byte above 127 can be. The
// characters accepted here decide where an @Name ends in ApplyTo.
bool IsNameChar(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return std::isalnum(u) || c == '_';
}

}  // namespace

// A null depends on the form: nothing at all for Verbatim, "IS NULL" for Condition, "NULL" for
// Value. Verbatim text gets no quoting or doubling, so whoever adds it answers for its being valid
// SQL at that place.
std::string CSqlFieldValueCollection::Literal(const SEntry& entry, const ado::Dialect& dialect) {
    switch (entry.form) {
    case EForm::Verbatim:
        return entry.value.IsEmptyOrNull() ? std::string() : entry.value.AsString();
    case EForm::Condition:
        return entry.value.IsEmptyOrNull() ? std::string("IS NULL") : "= " + dialect.Literal(entry.value);
    case EForm::IdList: {
        // The ids decide here, not entry.value: no list gives -1, an empty list gives empty text.
        // Quoting wraps the whole list as one string, not each id.
        const std::string list = entry.hasList ? JoinIds(entry.ids) : std::string("-1");
        return entry.quoted ? dialect.QuoteLiteral(list) : list;
    }
    case EForm::Value:
        break;
    }
    if (entry.value.IsEmptyOrNull())
        return "NULL";
    try {
        return dialect.Literal(entry.value);
    } catch (const ado::ComError&) {
        return {};  // a type with no literal: the statement fails on the server
    }
}

// Takes the longest run of name characters after each @ before looking it up. With DocId = 5, "id
// = @DocId" becomes "id = 5", while @DocIdList is looked up under its own full name and stays as
// written when there is no such value.
std::string CSqlFieldValueCollection::ApplyTo(const std::string& text, const ado::Dialect& dialect) const {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '@') {
            out += text[i++];
            continue;
        }
        size_t end = i + 1;
        while (end < text.size() && IsNameChar(text[end]))
            ++end;
        const SEntry* entry = Find(text.substr(i + 1, end - i - 1));
        // A lone @ has an empty name and is copied even if an entry with an empty name exists. In
        // "@@Name" the first @ is copied alone and the scan goes on at the second, so @Name is
        // still replaced.
        if (entry && end > i + 1) {
            out += Literal(*entry, dialect);
        } else {
            out.append(text, i, end - i);
        }
        // Goes on behind the name in the source text, not in the output, so an @ inside an
        // inserted value is never taken for a name.
        i = end;
    }
    return out;
}

// ---- the batch context ----------------------------------------------------------

CSqlBatchContext::CSqlBatchContext(CSandorianDB& db, const CSqlFieldValueCollection& values,
                                   std::map<std::string, ado::Variant>& results)
    : m_db(db), m_values(values), m_results(results) {}

// False covers an absent name, an entry that is not an id list and a list given as null; ids is
// then left untouched. An empty list answers true with no ids.
bool CSqlBatchContext::IdList(const std::string& name, std::vector<int32_t>& ids) const {
    const CSqlFieldValueCollection::SEntry* entry = m_values.Find(name);
    if (!entry || !entry->hasList)
        return false;
    ids = entry->ids;
    return true;
}

ado::RecordsetPtr CSqlBatchContext::Query(const std::string& sql, const std::vector<ado::Variant>& params) {
    ado::ConnectionPtr connection = m_db.GetConnection();
    try {
        if (!connection)
            throw ado::ComError(ado::E_POINTER, {});
        return connection->ExecuteParams(sql, params, nullptr, ado::adCmdText);
    } catch (const ado::ComError& e) {
        m_error = e.Description();
        SDLogPPErrorF("SQL batch statement failed:\n %s\nError: %s", sql.c_str(), m_error.c_str());
        connection->GetErrors().Clear();
        return nullptr;
    }
}

// A missing connection is raised as a ComError so that it takes the same path as a failed
// statement: error kept, logged, false. A later success does not clear the kept error, so a batch
// that recovers and goes on still carries its text.
bool CSqlBatchContext::Exec(const std::string& sql, const std::vector<ado::Variant>& params, int32_t* affected) {
    ado::ConnectionPtr connection = m_db.GetConnection();
    try {
        if (!connection)
            throw ado::ComError(ado::E_POINTER, {});
        connection->ExecuteParams(sql, params, affected, ado::adExecuteNoRecords);
        return true;
    } catch (const ado::ComError& e) {
        m_error = e.Description();
        SDLogPPErrorF("SQL batch statement failed:\n %s\nError: %s", sql.c_str(), m_error.c_str());
        // The throw above also lands here with no connection, hence the test.
        if (connection)
            connection->GetErrors().Clear();
        return false;
    }
}

// On failure value stays as it was. On success it is set to Null first, so a statement without
// rows cannot leave the caller's old value in place.
bool CSqlBatchContext::Scalar(const std::string& sql, const std::vector<ado::Variant>& params, ado::Variant& value) {
    ado::RecordsetPtr rs = Query(sql, params);
    if (!rs)
        return false;
    value = ado::Variant::Null();
    if (rs->FieldCount() > 0 && !rs->IsEOF())
        value = rs->GetValue(0);
    return true;
}

// Has to follow its INSERT directly, on the same connection, before another INSERT changes the
// answer.
int32_t CSqlBatchContext::LastIdentity() {
    ado::Variant id;
    if (!Scalar(Dialect().LastIdentitySql(), {}, id) || id.IsEmptyOrNull())
        return -1;
    return static_cast<int32_t>(id.AsLong());
}

// Waits until the other holder's transaction ends; there is no unlock, since PostgreSQL frees the
// lock at commit or rollback. It therefore protects nothing beyond its own statement in a batch
// run without a transaction. The call yields no useful value, so only its success counts.
bool CSqlBatchContext::LockRow(int32_t table, int32_t id) {
    if (!IsPostgres())
        return true;
    ado::Variant ignored;
    return Scalar("SELECT pg_advisory_xact_lock(" + P(1) + ", " + P(2) + ")", {ado::Variant(table), ado::Variant(id)},
                  ignored);
}

void CSqlBatchContext::SetResult(const std::string& name, const ado::Variant& value) {
    m_results.emplace(name, value);
}

// Always answers false, so a batch can end with "return context.Fail(...)"; the message then
// becomes the procedure's error.
bool CSqlBatchContext::Fail(const std::string& message) {
    m_error = message;
    SDLOG_ERROR(message);
    return false;
}

// When SAVEPOINT fails m_bSet stays false, and neither Release nor the destructor sends a
// statement for a savepoint that does not exist. The context is held by reference and must outlive
// this object.
CSqlSavepoint::CSqlSavepoint(CSqlBatchContext& context, const char* name) : m_context(context), m_name(name) {
    m_bSet = m_context.Exec("SAVEPOINT " + m_context.Q(m_name));
}

bool CSqlSavepoint::Release() {
    if (!m_bSet)
        return false;
    // Cleared before the statement runs, so the destructor does not roll back after Release, even
    // when the RELEASE itself fails.
    m_bSet = false;
    return m_context.Exec("RELEASE SAVEPOINT " + m_context.Q(m_name));
}

// ROLLBACK TO undoes the work but leaves the savepoint standing, so it is released as well. On
// PostgreSQL the rollback also makes a transaction usable again after a failed statement, which is
// why the batch can go on afterwards.
CSqlSavepoint::~CSqlSavepoint() {
    if (!m_bSet)
        return;
    m_context.Exec("ROLLBACK TO SAVEPOINT " + m_context.Q(m_name));
    m_context.Exec("RELEASE SAVEPOINT " + m_context.Q(m_name));
}

// ---- the batch table ------------------------------------------------------------

namespace {

std::mutex g_batchMutex;

// A local static is built on first use, so a batch can be registered from another file's static
// initialiser. Callers hold g_batchMutex.
std::map<int, SSqlBatch>& Registered() {
    static std::map<int, SSqlBatch> batches;
    return batches;
}

}  // namespace

// Registered batches are searched before the built-in table, so one registered under a built-in
// number takes its place.
const SSqlBatch* FindSqlBatch(int number) {
    {
        std::lock_guard<std::mutex> lock(g_batchMutex);
        const auto it = Registered().find(number);
        // The pointer outlives the lock: adding other numbers does not move a map node.
        // Registering the same number again overwrites the object it points to.
        if (it != Registered().end())
            return &it->second;
    }
    size_t count = 0;
    const SSqlBatch* builtIn = binderdb_detail::BuiltInSqlBatches(count);
    for (size_t i = 0; i < count; ++i)
        if (builtIn[i].number == number)
            return &builtIn[i];
    return nullptr;
}

// The struct is copied, but remoteText only as a pointer: the text must live as long as the batch
// can be found.
void RegisterSqlBatch(const SSqlBatch& batch) {
    std::lock_guard<std::mutex> lock(g_batchMutex);
    Registered()[batch.number] = batch;
}

// ---- the procedure --------------------------------------------------------------

CSqlProc::CSqlProc(CSandorianDB* db, int number) : m_pDB(db), m_nNumber(number) {}

// The variant is text either way; quote only picks the form for the remote text. With quote off an
// apostrophe is not doubled.
void CSqlProc::AddText(const std::string& name, const std::string& text, bool quote) {
    CSqlFieldValueCollection::SEntry entry;
    entry.value = ado::Variant(text);
    entry.form = quote ? CSqlFieldValueCollection::EForm::Value : CSqlFieldValueCollection::EForm::Verbatim;
    m_values.AddEntry(name, std::move(entry));
}

void CSqlProc::AddLong(const std::string& name, int32_t number) { m_values.Add(name, ado::Variant(number)); }

// The number is copied, so the pointer need only be good during the call.
void CSqlProc::AddLongOrNull(const std::string& name, const int32_t* number) {
    m_values.Add(name, number ? ado::Variant(*number) : ado::Variant::Null());
}

// 7 gives "= 7" and null gives "IS NULL", so the remote text writes the column and then the name,
// with no operator between them.
void CSqlProc::AddLongCondition(const std::string& name, const int32_t* number) {
    CSqlFieldValueCollection::SEntry entry;
    entry.value = number ? ado::Variant(*number) : ado::Variant::Null();
    entry.form = CSqlFieldValueCollection::EForm::Condition;
    m_values.AddEntry(name, std::move(entry));
}

void CSqlProc::AddDate(const std::string& name, const COleDateTime& date) {
    // Day 0.0, midnight of 30 December 1899, counts as empty although its status is valid.
    const bool usable = date.GetStatus() == COleDateTime::valid && date.GetDate() != 0.0;
    m_values.Add(name, usable ? ado::Variant::Date(date.GetDate()) : ado::Variant::Null());
}

void CSqlProc::AddIdList(const std::string& name, const std::vector<int32_t>* ids, bool quote) {
    CSqlFieldValueCollection::SEntry entry;
    entry.form = CSqlFieldValueCollection::EForm::IdList;
    entry.hasList = ids != nullptr;
    if (ids)
        entry.ids = *ids;
    entry.quoted = quote;
    // The list is kept twice: ids for CSqlBatchContext::IdList, and the same text as a value for
    // batches that read it through Value.
    entry.value = ado::Variant(entry.hasList ? JoinIds(entry.ids) : std::string("-1"));
    m_values.AddEntry(name, std::move(entry));
}

// Does not call PrepareValues: what a derived class adds there shows only once Execute has run.
// Empty text stands for an unknown batch, one without remote text or a missing database.
std::string CSqlProc::BuildSql() const {
    const SSqlBatch* batch = FindSqlBatch(m_nNumber);
    if (!batch || !batch->remoteText || !m_pDB)
        return {};
    return m_values.ApplyTo(batch->remoteText, m_pDB->GetDialect());
}

bool CSqlProc::Execute() {
    m_error.clear();
    if (!m_pDB) {
        m_error = "The database has not been set for this procedure.";
        return false;
    }
    // Runs before the values are read by either form, so a derived class can still add some here.
    PrepareValues();
    const SSqlBatch* batch = FindSqlBatch(m_nNumber);
    // The function is required on a remote-access database too, although only the text is used
    // there.
    if (!batch || !batch->run) {
        m_error = "There is no SQL batch " + std::to_string(m_nNumber) + ".";
        SDLOG_ERROR(m_error);
        return false;
    }
    std::map<std::string, ado::Variant> results;
    bool ok = false;
    if (m_pDB->IsRemoteAccess()) {
        // SQL text travels: the batch's remote text with its values put in.
        if (!batch->remoteText || !*batch->remoteText) {
            m_error = "SQL batch " + std::to_string(m_nNumber) + " has no remote form.";
            SDLOG_ERROR(m_error);
            return false;
        }
        ok = m_pDB->GetFirstRowValues(BuildSql(), results);
    } else if (!batch->ownTransaction) {
        // No transaction is opened here, so statements that ran before a failure are not undone by
        // the procedure.
        CSqlBatchContext context(*m_pDB, m_values, results);
        ok = batch->run(context);
        m_error = context.Error();
    } else {
        // Leaving this block without Commit rolls the work back. The batch is not run at all when
        // the begin failed, as its statements would then take effect one by one.
        CTransaction transaction(m_pDB);
        CSqlBatchContext context(*m_pDB, m_values, results);
        ok = transaction.IsBegun() && batch->run(context);
        m_error = context.Error();
        // A failed commit turns the batch's success into a failure; an error the batch left is
        // kept in preference to the general message.
        if (ok && !transaction.Commit()) {
            ok = false;
            if (m_error.empty())
                m_error = "The transaction of SQL batch " + std::to_string(m_nNumber) + " could not be committed.";
        }
        if (!transaction.IsBegun() && m_error.empty())
            m_error = "The transaction of SQL batch " + std::to_string(m_nNumber) + " could not be begun.";
    }
    if (!ok) {
        SDLogPPErrorF("SQL batch %d failed: %s", m_nNumber, m_error.c_str());
        return false;
    }
    // Results sit in a local map until the batch has succeeded and committed, so a failed run
    // leaves m_results alone. Names already present keep their first value.
    for (auto& [name, value] : results)
        m_results.emplace(name, std::move(value));
    // Comes after the commit: what a derived class does here can no longer undo the batch.
    ProcessResults();
    return true;
}

ado::Variant CSqlProc::GetResult(const std::string& name) const {
    const auto it = m_results.find(name);
    return it == m_results.end() ? ado::Variant() : it->second;
}

std::string CSqlProc::GetResultString(const std::string& name) const {
    const ado::Variant v = GetResult(name);
    return v.IsEmptyOrNull() ? std::string() : v.AsString();
}

// Reads m_results directly, unlike the text and yes/no forms, which go through the virtual
// GetResult. A null, or a value that is no number, also gives -1, so a stored -1 cannot be told
// from an absent one.
int32_t CSqlProc::GetResultLong(const std::string& name) const {
    const auto it = m_results.find(name);
    if (it == m_results.end())
        return -1;
    try {
        return it->second.IsEmptyOrNull() ? -1 : static_cast<int32_t>(it->second.AsLong());
    } catch (const ado::ComError&) {
        return -1;
    }
}

namespace {

// A value that cannot be read as yes/no counts as false instead of throwing.
bool GetResultBoolOf(const ado::Variant& v) {
    try {
        return !v.IsEmptyOrNull() && v.AsBool();
    } catch (const ado::ComError&) {
        return false;
    }
}

}  // namespace

bool CSqlProc::GetResultBool(const std::string& name) const { return GetResultBoolOf(GetResult(name)); }

// " 4, 7,,0,x,4" gives {4, 7}: blanks are trimmed, the empty piece, 0 and x are dropped, and the
// set takes the second 4 as a duplicate.
std::set<int32_t> CSqlProc::GetResultIdSet(const std::string& name) const {
    std::set<int32_t> ids;
    const std::string text = GetResultString(name);
    size_t start = 0;
    // The last piece has no comma, so comma becomes the text's size and start ends one past it,
    // which stops the loop. Empty text makes one pass with an empty piece.
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string::npos)
            comma = text.size();
        std::string piece = text.substr(start, comma - start);
        const size_t b = piece.find_first_not_of(" \t\r\n");
        const size_t e = piece.find_last_not_of(" \t\r\n");
        piece = b == std::string::npos ? std::string() : piece.substr(b, e - b + 1);
        if (!piece.empty()) {
            // strtol sets errno on overflow but never resets it, so an old error would reject a
            // good number. The range test is still needed where long has 64 bits.
            errno = 0;
            char* end = nullptr;
            const long value = std::strtol(piece.c_str(), &end, 10);
            if (end != piece.c_str() && errno == 0 && value != 0 && value >= INT32_MIN && value <= INT32_MAX)
                ids.insert(static_cast<int32_t>(value));
        }
        start = comma + 1;
    }
    return ids;
}
