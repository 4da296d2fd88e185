// The case database's foreign keys: descriptors by schema index, the
// formatters that name them, and the appender that adds a missing one to a
// database (idempotently: a key present under its name is left alone).
//
// The 47 keys of a case: 25 under short names ("FK_<table>_<referenced>",
// BuildBaseForeignKeyList) and 22 that the upgrade to version 2.0 adds under
// long names ("FK_<table>_<referenced>_On_<column>", BuildVersion2ForeignKeyList).
// A new case names all 47 in its CREATE TABLE statements (schemaddl.h).
//
// On PostgreSQL a key is added with ALTER TABLE ... ADD CONSTRAINT. SQLite
// cannot add a constraint to a table: the appender rebuilds the table with
// the key (foreign-key checks off for the rebuild, in one transaction, the
// rows checked against the new key before it commits), so the caller must
// not be inside a transaction.
//
// Threads: one appender on its database's thread. Failures: logged
// ("CForeignKeyAppender::AppendKey failed: ..."), answered false.
#pragma once

#include "util/db/sandoriandb.h"

#include <memory>
#include <string>
#include <vector>

namespace SDDBForeignKey {

// What stands between the outer parentheses of a SQLite table's CREATE
// text (its columns and keys); false, with the error, when the table or a
// readable text is missing. The rebuilds of a table start from it.
bool ReadSqliteTableBody(ado::Connection& connection, const std::string& table, std::string& body,
                         std::string* error);

struct SForeignKey {
    enum ECascadeDBAction : int32_t {
        eOnCascadeDoNothing = 0,
        eOnCascadeCascade = 1,
        eOnCascadeSetNull = 2,
        eOnCascadeSetDefault = 3,
    };
    SForeignKey() = default;
    SForeignKey(int32_t table, int32_t column, int32_t refTable, int32_t refColumn, ECascadeDBAction action)
        : m_nTable(table), m_nColumn(column), m_nRefTable(refTable), m_nRefColumn(refColumn), m_eAction(action) {}
    // The same key: the four indexes (the action is not compared).
    bool SameKey(const SForeignKey& other) const {
        return m_nTable == other.m_nTable && m_nColumn == other.m_nColumn && m_nRefTable == other.m_nRefTable &&
               m_nRefColumn == other.m_nRefColumn;
    }
    int32_t m_nTable = 0;
    int32_t m_nColumn = 0;
    int32_t m_nRefTable = 0;
    int32_t m_nRefColumn = 0;
    ECascadeDBAction m_eAction = eOnCascadeDoNothing;
};

// An owning list, in append order.
class CForeignKeyMgr {
public:
    CForeignKeyMgr() = default;
    virtual ~CForeignKeyMgr() = default;
    void Add(const SForeignKey& key) { m_keys.push_back(std::make_unique<SForeignKey>(key)); }
    size_t GetCount() const { return m_keys.size(); }
    const SForeignKey& Get(size_t i) const { return *m_keys[i]; }

private:
    std::vector<std::unique_ptr<SForeignKey>> m_keys;
};

class IForeignKeyFormatter {
public:
    virtual ~IForeignKeyFormatter() = default;
    virtual std::string FormatName(const SForeignKey& key) = 0;
};

// "FK_%s_%s_On_%s": table, referenced table, column. Names come from the
// database's schema (the case schema when the database is null).
class SStdForeignKeyFormatter : public IForeignKeyFormatter {
public:
    explicit SStdForeignKeyFormatter(CSandorianDB* db = nullptr) : m_pDB(db) {}
    std::string FormatName(const SForeignKey& key) override;

protected:
    std::string TableName(int table) const;
    std::string ColumnName(int table, int column) const;
    CSandorianDB* m_pDB;
};

// The short form "FK_%s_%s" for the keys of its list (filled on first use).
class SStdForeignKeyFormatterEx : public SStdForeignKeyFormatter {
public:
    explicit SStdForeignKeyFormatterEx(CSandorianDB* db = nullptr) : SStdForeignKeyFormatter(db) {}
    std::string FormatName(const SForeignKey& key) override;
    virtual void FillShortNameKeys(CForeignKeyMgr& /*list*/) {}

private:
    std::unique_ptr<CForeignKeyMgr> m_shortNames;
};

class CForeignKeyAppender {
public:
    explicit CForeignKeyAppender(CSandorianDB* db) : m_pDB(db) {}
    // The key under the formatter's name unless a key of that name exists.
    bool AppendKey(const SForeignKey& key, IForeignKeyFormatter& formatter);
    // Every key in order, going on after a failure; true when all succeeded.
    bool AppendKeys(const CForeignKeyMgr& list, IForeignKeyFormatter& formatter);
    // " ON UPDATE ... ON DELETE ..." of an action (an unknown one logged and
    // taken as no action).
    static std::string GetConstraintOptions(int32_t action);
    // Whether the table has a foreign key of that name.
    bool HasKey(const std::string& table, const std::string& name, bool& has);

private:
    bool AppendSqlite(const SForeignKey& key, const std::string& name, std::string* error);
    CSandorianDB* m_pDB;
};

}  // namespace SDDBForeignKey

// The case database's formatter: the 25 short-named keys.
class CBinderForeignKeyFormatter : public SDDBForeignKey::SStdForeignKeyFormatterEx {
public:
    explicit CBinderForeignKeyFormatter(CSandorianDB* db = nullptr) : SStdForeignKeyFormatterEx(db) {}
    void FillShortNameKeys(SDDBForeignKey::CForeignKeyMgr& list) override;
};

// The 25 short-named keys, and the 22 of the upgrade to version 2.0, in order.
void BuildBaseForeignKeyList(SDDBForeignKey::CForeignKeyMgr& list);
void BuildVersion2ForeignKeyList(SDDBForeignKey::CForeignKeyMgr& list);
// The CREATE TABLE clause of a key: CONSTRAINT "name" FOREIGN KEY ("c")
// REFERENCES "t" ("r") ON UPDATE ... ON DELETE ....
std::string ForeignKeyClause(const SDDBForeignKey::SForeignKey& key, const std::string& name,
                             const ado::Dialect& dialect);
// The same with db's table and column names (the case schema's where db
// names none).
std::string ForeignKeyClause(const SDDBForeignKey::SForeignKey& key, const std::string& name,
                             const ado::Dialect& dialect, CSandorianDB* db);
// Appends the list with the formatter (a CBinderForeignKeyFormatter when none).
bool AddForeignKeyList(CSandorianDB* db, const SDDBForeignKey::CForeignKeyMgr& list,
                       SDDBForeignKey::IForeignKeyFormatter* formatter = nullptr);
// The upgrade's step: the 22 keys when minor is 0, else nothing (true).
bool AddVersion2ForeignKeys(CSandorianDB* db, int minor);
