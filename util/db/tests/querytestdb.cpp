#include "querytestdb.h"

namespace qvdbtest {

bool QueryTestDB::CreateTables(std::string* error) {
    const ado::Dialect& d = GetDialect();
    const std::string stamp = d.ColumnType(ado::kColumnDateTime, 0);
    return RunStatement("CREATE TABLE " + d.QuoteIdentifier("TA") + " (" + d.QuoteIdentifier("id") +
                            " INTEGER PRIMARY KEY, " + d.QuoteIdentifier("x") + " INTEGER, " + d.QuoteIdentifier("y") +
                            " INTEGER, " + d.QuoteIdentifier("c") + " VARCHAR(40), " + d.QuoteIdentifier("name") +
                            " VARCHAR(40), " + d.QuoteIdentifier("flags") + " INTEGER, " + d.QuoteIdentifier("u") +
                            " INTEGER, " + d.QuoteIdentifier("stamp") + " " + stamp + ", " +
                            d.QuoteIdentifier("done") + " " + d.ColumnType(ado::kColumnBit, 0) + ")",
                        error) &&
           RunStatement("CREATE TABLE " + d.QuoteIdentifier("TB") + " (" + d.QuoteIdentifier("y") + " INTEGER, " +
                            d.QuoteIdentifier("v") + " INTEGER, " + d.QuoteIdentifier("label") + " VARCHAR(40))",
                        error);
}

bool QueryTestDB::InsertA(int id, int x, int y, const char* c, const char* name, int flags, int u) {
    const ado::Dialect& d = GetDialect();
    std::string sql = "INSERT INTO " + d.QuoteIdentifier("TA") + " (" + d.QuoteIdentifier("id") + ", " +
                      d.QuoteIdentifier("x") + ", " + d.QuoteIdentifier("y") + ", " + d.QuoteIdentifier("c") + ", " +
                      d.QuoteIdentifier("name") + ", " + d.QuoteIdentifier("flags") + ", " + d.QuoteIdentifier("u") +
                      ", " + d.QuoteIdentifier("done") + ") VALUES (";
    for (int i = 1; i <= 8; ++i)
        sql += d.Placeholder(i) + (i < 8 ? ", " : ")");
    try {
        GetConnection()->ExecuteParams(
            sql, {ado::Variant(int32_t(id)), ado::Variant(int32_t(x)), ado::Variant(int32_t(y)),
                  c ? ado::Variant(c) : ado::Variant::Null(), name ? ado::Variant(name) : ado::Variant::Null(),
                  ado::Variant(int32_t(flags)), ado::Variant(int32_t(u)), ado::Variant(id % 2 == 1)},
            nullptr, ado::adCmdText | ado::adExecuteNoRecords);
    } catch (const ado::ComError&) {
        GetConnection()->GetErrors().Clear();
        return false;
    }
    return true;
}

bool QueryTestDB::InsertB(int y, int v, const char* label) {
    const ado::Dialect& d = GetDialect();
    const std::string sql = "INSERT INTO " + d.QuoteIdentifier("TB") + " (" + d.QuoteIdentifier("y") + ", " +
                            d.QuoteIdentifier("v") + ", " + d.QuoteIdentifier("label") + ") VALUES (" +
                            d.Placeholder(1) + ", " + d.Placeholder(2) + ", " + d.Placeholder(3) + ")";
    try {
        GetConnection()->ExecuteParams(sql, {ado::Variant(int32_t(y)), ado::Variant(int32_t(v)), ado::Variant(label)},
                                       nullptr, ado::adCmdText | ado::adExecuteNoRecords);
    } catch (const ado::ComError&) {
        GetConnection()->GetErrors().Clear();
        return false;
    }
    return true;
}

std::vector<std::string> Column(CSandorianQuerySet& set, int field, int table) {
    std::vector<std::string> values;
    if (set.IsEmpty())
        return values;
    do {
        values.push_back(set.GetFieldString(table, field));
    } while (set.MoveNext());
    return values;
}

}  // namespace qvdbtest
