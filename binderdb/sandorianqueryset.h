// The case library's additions to the query-set layer of util/db: the fixed
// issue sort orders, GUID texts, a database that answers from the case
// schema, and the direct-SQL write strategy of remote-access cases.
#pragma once

#include "binderdb/binderdb_export.h"
#include "binderdb/sqlproc.h"
#include "util/db/datamodifier.h"
#include "util/db/queryset.h"
#include "util/db/sandoriandb.h"
#include "util/db/updateablerecordset.h"

#include <string>

// Issue.SortOrder ascending.
class CIssueSortByNumber : public CSortInfo {
public:
    CIssueSortByNumber();
    CSortInfo* Clone() const override { return new CIssueSortByNumber(*this); }
};

// Issue.Name ascending.
class CIssueSortByName : public CSortInfo {
public:
    CIssueSortByName();
    CSortInfo* Clone() const override { return new CIssueSortByName(*this); }
};

namespace bnd {
// A new GUID's text without braces in the RPC run time's form: 36
// characters, lower-case hexadecimal, hyphens.
void MakeGuidText(std::string& text);
}  // namespace bnd

// A connection whose schema questions the case schema answers (the
// overrides the case database makes; tests and tools that work on a case
// without opening it as one use it as it stands).
class BINDERDB_EXPORT CBinderSchemaDB : public CSandorianDB {
public:
    std::string GetTableAlias(int table) override;
    std::string GetTableName(int table) override;
    std::string GetFieldName(int table, int field) override;
    int GetFieldType(int table, int field) override;
    int GetFieldSize(int table, int field) override;
    // In the schema's own column forms (bndSchema::AddMissingColumn).
    bool EnsureColumnExists(int table, int field) override;
};

// Writes by statements instead of editing the recordset: the form a
// remote-access case hands out, where SQL text travels to the server (so
// values are the dialect's literals here, and only here).
//
// An UPDATE or DELETE names its row by the row's key columns (the table's
// identity, or its integer and GUID key columns) read from the recordset's
// current row, joined to the set's restriction: it never touches another
// row. A row without a key column in the select list, or with no current
// row, is refused: Update and DeleteCurrent then throw (E_FAIL), as they do
// when the statement fails or changes no row.
class CDirectSQLUpdateableRecordset : public IUpdateableRecordset {
public:
    // rs: the query set's own recordset handle, read each time a row is
    // named (a remote open puts the reply's recordset into it); it lives as
    // long as the set, which owns this strategy.
    CDirectSQLUpdateableRecordset(CSandorianDB* db, const ado::RecordsetPtr& rs) : m_pDB(db), m_rs(&rs) {}
    ~CDirectSQLUpdateableRecordset() override = default;

    void SetTableText(const std::string& text) override { m_source = text; }
    void SetRestrictionText(const std::string& text) override { m_condition = text; }
    void AddNew() override { m_bNewRow = true; }
    void Update() override;
    void DeleteCurrent() override;
    void SetValue(int table, int field, const ado::Variant& index, const ado::Variant& value) override;
    // The identity of the last inserted row; -1 when the insert gave none.
    int32_t GetFirstColumnValue() override { return m_nNewId; }
    bool OpensByItself() override { return true; }
    void CancelUpdate() override {}

    // The table part of the source text ("Annotation AS AN " gives Annotation).
    std::string TablePart() const;
    // The statements the last write ran (for diagnostics and tests).
    const std::string& GetLastSQL() const { return m_lastSql; }

private:
    // The WHERE text naming the current row; false when it cannot be named.
    bool RowCondition(std::string& where, std::string* reason);
    int TableIndex() const;

    CSandorianDB* m_pDB;
    const ado::RecordsetPtr* m_rs;
    std::string m_condition;
    std::string m_source;
    CSqlFieldValueCollection m_values;
    int32_t m_nNewId = -1;
    bool m_bNewRow = false;
    int m_nTable = -1;
    std::string m_lastSql;
};
