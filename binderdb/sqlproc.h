// Numbered SQL batches: work that must happen in one round trip and one
// transaction (new identities, lists of ids, race-free decisions), run
// through a procedure object.
//
// A batch is a function of its number (SSqlBatch): it runs bound statements
// (one text per dialect where the engines differ) through a CSqlBatchContext,
// inside one CTransaction that Execute opens, and reports its results as
// the named columns of one row. Values are kept as variants and bound; they
// become SQL literals (the dialect's) only in the remote form, where SQL text
// travels to the remote access server: the batch's remote text with every
// @Name replaced (BuildSql).
//
// Ownership: the procedure does not own its database. Threads: one object on
// one thread, with its database. Failures: Execute answers false (logged) when
// the batch is unknown, a statement fails or the batch refuses; the
// transaction is then rolled back whole and the results stay empty. Nothing
// throws but std::bad_alloc.
#pragma once

#include "platform/ado/ado.h"
#include "util/db/sandoriandb.h"
#include "util/oledate.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

// Quoting for server-side SQL text built by the administration code:
// ' doubled (between quotes), ] doubled (between square brackets).
std::string EscapeSqlQuotes(const std::string& text);
std::string EscapeSqlBrackets(const std::string& text);

// Named values of a batch, ordered by name (byte order); adding a name that
// is present keeps the first value.
class CSqlFieldValueCollection {
public:
    // How a value is put into the remote text (and how a batch reads it).
    enum class EForm {
        Value,          // the value's literal
        Verbatim,       // text put in as it stands (an unquoted AddText)
        Condition,      // "= n" or "IS NULL"
        IdList,         // "1,2,3" ("-1" for no list), optionally quoted
    };
    struct SEntry {
        ado::Variant value;
        EForm form = EForm::Value;
        std::vector<int32_t> ids;
        bool hasList = false;  // IdList: false stands for "no list" (-1)
        bool quoted = false;   // IdList: the list text in quotes
    };

    CSqlFieldValueCollection() = default;
    virtual ~CSqlFieldValueCollection() = default;

    // By variant type: empty or null NULL; integers; dates (an invalid
    // date is NULL); text; yes/no. Other types are kept and have no literal.
    void Add(const std::string& name, const ado::Variant& value);
    void AddEntry(const std::string& name, SEntry entry);
    bool Has(const std::string& name) const { return m_values.count(name) != 0; }
    // The value of a name; Null when absent.
    ado::Variant Get(const std::string& name) const;
    const SEntry* Find(const std::string& name) const;
    const std::map<std::string, SEntry>& Entries() const { return m_values; }
    bool IsEmpty() const { return m_values.empty(); }
    void Clear() { m_values.clear(); }

    // The dialect's literal of one entry (the remote form).
    static std::string Literal(const SEntry& entry, const ado::Dialect& dialect);
    // text with every whole-word @Name replaced by its literal, in one pass
    // from left to right (text put in is never searched again; @DocId does
    // not touch @DocIdList). For the remote form only.
    std::string ApplyTo(const std::string& text, const ado::Dialect& dialect) const;

private:
    std::map<std::string, SEntry> m_values;
};

// What a batch function works with: the database (inside the procedure's
// transaction), its values, and the row of results it fills.
class CSqlBatchContext {
public:
    CSqlBatchContext(CSandorianDB& db, const CSqlFieldValueCollection& values,
                     std::map<std::string, ado::Variant>& results);

    CSandorianDB& DB() { return m_db; }
    const ado::Dialect& Dialect() const { return m_db.GetDialect(); }
    bool IsPostgres() const { return Dialect().GetEngine() == ado::Engine::Postgres; }
    // "?n" or "$n".
    std::string P(int n) const { return Dialect().Placeholder(n); }
    std::string Q(const std::string& name) const { return Dialect().QuoteIdentifier(name); }

    const CSqlFieldValueCollection& Values() const { return m_values; }
    ado::Variant Value(const std::string& name) const { return m_values.Get(name); }
    // An IdList value: false for "no list" (the null pointer form).
    bool IdList(const std::string& name, std::vector<int32_t>& ids) const;

    // Bound statements; false (logged, the error kept) on failure.
    bool Exec(const std::string& sql, const std::vector<ado::Variant>& params = {}, int32_t* affected = nullptr);
    ado::RecordsetPtr Query(const std::string& sql, const std::vector<ado::Variant>& params = {});
    // The first column of the first row; false when the statement failed
    // (Null when it gave no row).
    bool Scalar(const std::string& sql, const std::vector<ado::Variant>& params, ado::Variant& value);
    // The identity the last INSERT made (the dialect's form); -1 on failure.
    int32_t LastIdentity();
    // Serialises deciders of one row across connections for the rest of the
    // transaction: PostgreSQL's transaction-level advisory lock on (table,
    // id); nothing on SQLite, whose immediate begin already holds the write
    // lock.
    bool LockRow(int32_t table, int32_t id);

    // A result column (the first value of a name stays).
    void SetResult(const std::string& name, const ado::Variant& value);
    // Refuses the batch with a message (as a batch's RAISERROR would).
    bool Fail(const std::string& message);
    const std::string& Error() const { return m_error; }

private:
    CSandorianDB& m_db;
    const CSqlFieldValueCollection& m_values;
    std::map<std::string, ado::Variant>& m_results;
    std::string m_error;
};

// A savepoint for a batch's own recovery inside its transaction (what a
// TRY/CATCH around part of a batch does): rolled back to unless released.
class CSqlSavepoint {
public:
    CSqlSavepoint(CSqlBatchContext& context, const char* name);
    ~CSqlSavepoint();
    CSqlSavepoint(const CSqlSavepoint&) = delete;
    CSqlSavepoint& operator=(const CSqlSavepoint&) = delete;
    bool IsSet() const { return m_bSet; }
    bool Release();

private:
    CSqlBatchContext& m_context;
    std::string m_name;
    bool m_bSet = false;
};

// A numbered batch: its function, and its text for the remote form (empty
// when the batch has none: it then fails on a remote-access database).
// ownTransaction false: the batch manages none (it works on files only).
struct SSqlBatch {
    int number = 0;
    bool (*run)(CSqlBatchContext&) = nullptr;
    const char* remoteText = nullptr;
    bool ownTransaction = true;
};

// The batch of a number; null when none. Built-in batches come from the
// library's table; RegisterSqlBatch adds or replaces one (tests, plug-ins).
const SSqlBatch* FindSqlBatch(int number);
void RegisterSqlBatch(const SSqlBatch& batch);

class CSqlProc {
public:
    CSqlProc(CSandorianDB* db, int number);
    virtual ~CSqlProc() = default;
    CSqlProc(const CSqlProc&) = delete;
    CSqlProc& operator=(const CSqlProc&) = delete;

    // Values, by name without the @. quote off: the text is put into the
    // remote text as it stands (and bound as text).
    void AddText(const std::string& name, const std::string& text, bool quote = true);
    void AddLong(const std::string& name, int32_t number);
    void AddLongOrNull(const std::string& name, const int32_t* number);
    // "= n" or "IS NULL" in the remote text; a batch compares with it.
    void AddLongCondition(const std::string& name, const int32_t* number);
    // NULL when empty or invalid; bound as a date, seconds kept.
    void AddDate(const std::string& name, const COleDateTime& date);
    // null: no list (-1, which matches no id); an empty list: empty text.
    void AddIdList(const std::string& name, const std::vector<int32_t>* ids, bool quote = false);
    void AddValue(const std::string& name, const ado::Variant& value) { m_values.Add(name, value); }

    // PrepareValues, the batch in one transaction (or the remote text on a
    // remote-access database), then ProcessResults. Run once.
    bool Execute();
    // The remote form's text: the batch's remote text with every value put in.
    std::string BuildSql() const;

    virtual ado::Variant GetResult(const std::string& name) const;
    std::string GetResultString(const std::string& name) const;
    int32_t GetResultLong(const std::string& name) const;  // -1 when absent
    bool GetResultBool(const std::string& name) const;      // false when absent
    // The result text split at ",", pieces trimmed and read as numbers; 0 and
    // pieces that are no number are left out.
    std::set<int32_t> GetResultIdSet(const std::string& name) const;

    const std::string& GetError() const { return m_error; }
    int GetNumber() const { return m_nNumber; }
    const CSqlFieldValueCollection& GetValues() const { return m_values; }

protected:
    virtual void PrepareValues() {}
    virtual void ProcessResults() {}

    CSandorianDB* m_pDB;
    int m_nNumber;
    CSqlFieldValueCollection m_values;
    std::map<std::string, ado::Variant> m_results;
    std::string m_error;
};
