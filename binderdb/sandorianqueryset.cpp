// The case library's query-set additions.
#include "binderdb/sandorianqueryset.h"

#include "base/sdlogger.h"
#include "binderdb/binderschema.h"
#include "binderdb/schemaddl.h"
#include "base/lascii.h"
#include "util/guid.h"

CIssueSortByNumber::CIssueSortByNumber() : CSortInfo(bndSchema::kIssue, bndSchema::Issue::SortOrder, true) {}

CIssueSortByName::CIssueSortByName() : CSortInfo(bndSchema::kIssue, bndSchema::Issue::Name, true) {}

void bnd::MakeGuidText(std::string& text) {
    FormatGuid(CreateGuid(), text);
    text = QVFC::ToAsciiLower(text);
}

std::string CBinderSchemaDB::GetTableAlias(int table) { return bndSchema::GetTableAlias(table); }
std::string CBinderSchemaDB::GetTableName(int table) { return bndSchema::GetTableName(table); }
std::string CBinderSchemaDB::GetFieldName(int table, int field) { return bndSchema::GetFieldName(table, field); }
int CBinderSchemaDB::GetFieldType(int table, int field) { return bndSchema::GetFieldType(table, field); }
int CBinderSchemaDB::GetFieldSize(int table, int field) { return bndSchema::GetFieldSize(table, field); }
bool CBinderSchemaDB::EnsureColumnExists(int table, int field) { return bndSchema::AddMissingColumn(*this, table, field); }

namespace {

std::string Trim(const std::string& text) {
    const size_t b = text.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return {};
    const size_t e = text.find_last_not_of(" \t\r\n");
    return text.substr(b, e - b + 1);
}

// Tables are looked for up to this index (the case schema has 38).
constexpr int kMaxTables = 256;

[[noreturn]] void Refuse(const std::string& why) {
    SDLOG_ERROR("CDirectSQLUpdateableRecordset: " + why);
    throw ado::ComError(ado::E_FAIL, why);
}

}  // namespace

std::string CDirectSQLUpdateableRecordset::TablePart() const {
    const std::string lower = QVFC::ToAsciiLower(m_source);
    const size_t as = lower.find(" as ");
    return Trim(as == std::string::npos ? m_source : m_source.substr(0, as));
}

int CDirectSQLUpdateableRecordset::TableIndex() const {
    if (m_nTable >= 0 || !m_pDB)
        return m_nTable;
    const std::string part = TablePart();
    const ado::Dialect& d = m_pDB->GetDialect();
    for (int t = 0; t < kMaxTables; ++t) {
        const std::string name = m_pDB->GetTableName(t);
        if (name.empty())
            break;
        if (part == name || part == d.QuoteIdentifier(name))
            return t;
    }
    return -1;
}

void CDirectSQLUpdateableRecordset::SetValue(int table, int field, const ado::Variant& /*index*/,
                                             const ado::Variant& value) {
    if (!m_pDB)
        Refuse("no database");
    m_nTable = table;
    m_values.Add(m_pDB->GetFieldName(table, field), value);
}

bool CDirectSQLUpdateableRecordset::RowCondition(std::string& where, std::string* reason) {
    const int table = TableIndex();
    if (table < 0) {
        *reason = "the table of the set is not known";
        return false;
    }
    const ado::RecordsetPtr& rs = *m_rs;
    if (!rs || rs->GetState() != ado::adStateOpen || rs->IsEOF() || rs->IsBOF()) {
        *reason = "there is no current row";
        return false;
    }
    const ado::Dialect& d = m_pDB->GetDialect();
    std::string keys;
    for (int c = 0; c < bndSchema::kMaxColumnCount; ++c) {
        const int type = m_pDB->GetFieldType(table, c);
        const bool key = type == bndSchema::kTypeIdentity ||
                         ((type == bndSchema::kTypeInt || type == bndSchema::kTypeGuid) &&
                          m_pDB->GetFieldSize(table, c) == 1);
        if (!key)
            continue;
        const std::string name = m_pDB->GetFieldName(table, c);
        ado::Variant value;
        try {
            value = rs->GetValue(name);
        } catch (const ado::ComError&) {
            *reason = "the key column " + name + " is not in the set";
            return false;
        }
        if (value.IsEmptyOrNull()) {
            *reason = "the key column " + name + " has no value";
            return false;
        }
        keys += (keys.empty() ? "" : " AND ") + d.QuoteIdentifier(name) + " = " + d.Literal(value);
    }
    if (keys.empty()) {
        *reason = "the table has no key columns";
        return false;
    }
    std::string restriction = Trim(m_condition);
    if (restriction.size() >= 5 && QVFC::ToAsciiLower(restriction.substr(0, 5)) == "where")
        restriction = Trim(restriction.substr(5));
    where = restriction.empty() ? "WHERE " + keys : "WHERE (" + restriction + ") AND " + keys;
    return true;
}

void CDirectSQLUpdateableRecordset::Update() {
    if (!m_pDB)
        Refuse("no database");
    const ado::Dialect& d = m_pDB->GetDialect();
    const std::string table = TablePart();
    const bool insert = m_bNewRow;
    CSqlFieldValueCollection values;
    std::swap(values, m_values);
    m_bNewRow = false;
    if (values.IsEmpty())
        Refuse("nothing to write");
    std::string reason;
    bool ok = false;
    if (insert) {
        std::string names, literals;
        for (const auto& [name, entry] : values.Entries()) {
            names += (names.empty() ? "" : ", ") + d.QuoteIdentifier(name);
            literals += (literals.empty() ? "" : ", ") + CSqlFieldValueCollection::Literal(entry, d);
        }
        m_lastSql = "INSERT INTO " + table + " (" + names + ") VALUES (" + literals + ")";
        m_nNewId = -1;
        std::string identity;
        const int t = TableIndex();
        for (int c = 0; t >= 0 && c < bndSchema::kMaxColumnCount; ++c)
            if (m_pDB->GetFieldType(t, c) == bndSchema::kTypeIdentity)
                identity = m_pDB->GetFieldName(t, c);
        if (identity.empty()) {
            ok = m_pDB->RunStatement(m_lastSql, &reason);
        } else {
            m_lastSql += " RETURNING " + d.QuoteIdentifier(identity);
            ado::Variant id;
            ok = m_pDB->ExecuteScalar(m_lastSql, id);
            if (ok && !id.IsEmptyOrNull())
                m_nNewId = static_cast<int32_t>(id.AsLong());
        }
    } else {
        std::string where;
        if (!RowCondition(where, &reason))
            Refuse("the row cannot be named: " + reason);
        std::string set;
        for (const auto& [name, entry] : values.Entries())
            set += (set.empty() ? "" : ", ") + d.QuoteIdentifier(name) + " = " + CSqlFieldValueCollection::Literal(entry, d);
        m_lastSql = "UPDATE " + table + " SET " + set + " " + where;
        ok = m_pDB->RunStatement(m_lastSql, &reason);
    }
    if (!ok)
        Refuse("the write failed: " + reason);
}

void CDirectSQLUpdateableRecordset::DeleteCurrent() {
    if (!m_pDB)
        Refuse("no database");
    std::string where, reason;
    if (!RowCondition(where, &reason))
        Refuse("the row cannot be named: " + reason);
    m_lastSql = "DELETE FROM " + TablePart() + " " + where;
    if (!m_pDB->RunStatement(m_lastSql, &reason))
        Refuse("the delete failed: " + reason);
}
