// Numbered batches on a real engine: bound values (quotes, line breaks and
// seconds of dates kept), one transaction that a failure midway rolls back
// whole, and a batch's own savepoint.
#include "binderengine.h"

#include "binderdb/sqlproc.h"

#include <map>

namespace bindertest {
namespace {

constexpr int kInsertTwo = 9101;
constexpr int kSavepoint = 9102;

// Inserts (Id, Name, Stamp) and then (Id2, Name): the second insert fails
// when Id2 repeats Id, after the first has run.
bool InsertTwo(CSqlBatchContext& c) {
    const std::string insert = "INSERT INTO " + c.Q("T") + " (" + c.Q("Id") + ", " + c.Q("Name") + ", " +
                               c.Q("Stamp") + ") VALUES (" + c.P(1) + ", " + c.P(2) + ", " + c.P(3) + ")";
    if (!c.Exec(insert, {c.Value("Id"), c.Value("Name"), c.Value("Stamp")}))
        return false;
    if (!c.Exec(insert, {c.Value("Id2"), c.Value("Name"), ado::Variant::Null()}))
        return false;
    ado::Variant count;
    if (!c.Scalar("SELECT COUNT(*) FROM " + c.Q("T"), {}, count))
        return false;
    c.SetResult("Count", count);
    return true;
}

// The first insert is undone by the batch's own recovery; the second stays.
bool SavepointBatch(CSqlBatchContext& c) {
    const std::string insert = "INSERT INTO " + c.Q("T") + " (" + c.Q("Id") + ", " + c.Q("Name") + ") VALUES (" +
                               c.P(1) + ", " + c.P(2) + ")";
    {
        CSqlSavepoint attempt(c, "attempt");
        if (!attempt.IsSet() || !c.Exec(insert, {ado::Variant(int32_t(1)), ado::Variant("tried")}))
            return false;
        c.Exec(insert, {ado::Variant(int32_t(1)), ado::Variant("again")});  // fails: the savepoint rolls back
    }
    return c.Exec(insert, {ado::Variant(int32_t(2)), ado::Variant("kept")});
}

// The batches' table T, and its row count.
void MakeBatchTable(CSandorianDB& db, bool postgres) {
    RegisterSqlBatch({kInsertTwo, &InsertTwo, nullptr, true});
    RegisterSqlBatch({kSavepoint, &SavepointBatch, nullptr, true});
    const std::string stamp = postgres ? "timestamp" : "datetime";
    ASSERT_TRUE(db.RunStatement("CREATE TABLE \"T\" (\"Id\" integer PRIMARY KEY, \"Name\" varchar(255), \"Stamp\" " +
                                stamp + ")"));
}

long RowCount(CSandorianDB& db) {
    ado::Variant v;
    EXPECT_TRUE(db.ExecuteScalar("SELECT COUNT(*) FROM \"T\"", v));
    return v.IsEmptyOrNull() ? -1 : v.AsLong();
}

}  // namespace

TEST_P(BinderEngineTest, SqlProcValuesAreBoundAndDatesKeepTheirSeconds) {
    MakeBatchTable(m_db, IsPostgres());
    CSqlProc proc(&m_db, kInsertTwo);
    const std::string name = "O'Brien; DROP TABLE \"T\" --\r\nsecond line";
    proc.AddLong("Id", 1);
    proc.AddLong("Id2", 2);
    proc.AddText("Name", name);
    proc.AddDate("Stamp", COleDateTime(2024, 2, 29, 23, 59, 58));
    ASSERT_TRUE(proc.Execute()) << proc.GetError();
    EXPECT_EQ(proc.GetResultLong("Count"), 2);
    EXPECT_EQ(m_db.GetTransactionLevel(), 0);

    ado::Variant v;
    ASSERT_TRUE(m_db.ExecuteScalar("SELECT \"Name\" FROM \"T\" WHERE \"Id\" = 1", v));
    EXPECT_EQ(v.AsString(), name);
    ASSERT_TRUE(m_db.ExecuteScalar("SELECT \"Stamp\" FROM \"T\" WHERE \"Id\" = 1", v));
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    ASSERT_TRUE(ado::OleDateToParts(v.AsDate(), &y, &mo, &d, &h, &mi, &s));
    EXPECT_EQ(std::vector<int>({y, mo, d, h, mi, s}), std::vector<int>({2024, 2, 29, 23, 59, 58}));
    // The outside client reads the same text.
    const auto out = Client("SELECT \"Stamp\" FROM \"T\" WHERE \"Id\" = 1");
    ASSERT_TRUE(out);
    EXPECT_NE(out->find("2024-02-29 23:59:58"), std::string::npos) << *out;
}

// A statement failing after another has run leaves nothing of the batch.
TEST_P(BinderEngineTest, SqlProcAFailureMidwayRollsTheBatchBackWhole) {
    MakeBatchTable(m_db, IsPostgres());
    CSqlProc proc(&m_db, kInsertTwo);
    proc.AddLong("Id", 1);
    proc.AddLong("Id2", 1);  // the second insert repeats the key
    proc.AddText("Name", "x");
    EXPECT_FALSE(proc.Execute());
    EXPECT_FALSE(proc.GetError().empty());
    EXPECT_EQ(proc.GetResultLong("Count"), -1);
    EXPECT_EQ(RowCount(m_db), 0);
    EXPECT_EQ(m_db.GetTransactionLevel(), 0);
    EXPECT_FALSE(m_db.GetConnection()->InTransaction());

    // Inside a caller's transaction the failed batch dooms it as well.
    {
        CTransaction outer(&m_db);
        ASSERT_TRUE(m_db.RunStatement("INSERT INTO \"T\" (\"Id\", \"Name\") VALUES (7, 'outer')"));
        CSqlProc again(&m_db, kInsertTwo);
        again.AddLong("Id", 1);
        again.AddLong("Id2", 1);
        EXPECT_FALSE(again.Execute());
        EXPECT_FALSE(outer.Commit());
    }
    EXPECT_EQ(RowCount(m_db), 0);
}

TEST_P(BinderEngineTest, SqlProcABatchsSavepointUndoesOnlyItsPart) {
    MakeBatchTable(m_db, IsPostgres());
    CSqlProc proc(&m_db, kSavepoint);
    ASSERT_TRUE(proc.Execute()) << proc.GetError();
    ado::Variant v;
    ASSERT_TRUE(m_db.ExecuteScalar("SELECT \"Name\" FROM \"T\" ORDER BY \"Id\"", v));
    EXPECT_EQ(RowCount(m_db), 1);
    EXPECT_EQ(v.AsString(), "kept");
}

TEST_P(BinderEngineTest, SqlProcAnUnknownBatchFails) {
    CSqlProc proc(&m_db, 9199);
    EXPECT_FALSE(proc.Execute());
    EXPECT_EQ(m_db.GetTransactionLevel(), 0);
}

// A batch's row lock holds another connection off the same (table, id)
// until the batch's transaction ends (PostgreSQL's advisory lock; SQLite's
// immediate begin already serialises the writers).
TEST_P(BinderEngineTest, SqlProcRowLockHoldsOthersOffUntilTheEnd) {
    if (!IsPostgres())
        GTEST_SKIP() << "SQLite serialises writers at the begin";
    CSandorianDB other;
    std::string error;
    ASSERT_TRUE(other.OpenGeneric(GetParam().connectionString().c_str(), &error)) << error;
    auto othersTry = [&] {
        ado::Variant got;
        CTransaction t(&other);
        EXPECT_TRUE(other.ExecuteScalar("SELECT pg_try_advisory_xact_lock(35, 7)", got));
        return !got.IsEmptyOrNull() && got.AsBool();
    };
    std::map<std::string, ado::Variant> results;
    CSqlFieldValueCollection values;
    {
        CTransaction held(&m_db);
        CSqlBatchContext context(m_db, values, results);
        ASSERT_TRUE(context.LockRow(35, 7));
        EXPECT_FALSE(othersTry());
        ASSERT_TRUE(held.Commit());
    }
    EXPECT_TRUE(othersTry());
}

}  // namespace bindertest
