// The free-SQL sets and the direct-SQL write strategy on a real engine,
// over a new case's Issue table.
#include "binderengine.h"
#include "issuesetfixture.h"

#include "binderdb/binderschema.h"
#include "binderdb/openqueryset.h"
#include "binderdb/sandorianqueryset.h"
#include "binderdb/schemaddl.h"

namespace bindertest {
namespace {

using namespace bndSchema;

// A remote-access case's write strategy on a local connection: every write
// becomes a statement.
class DirectDB : public CBinderSchemaDB {
public:
    IUpdateableRecordset* CreateUpdateableRecordset(const ado::RecordsetPtr& rs) override {
        return new CDirectSQLUpdateableRecordset(this, rs);
    }
};


class DirectSqlTest {
public:
    static void Fill(CSandorianDB& db) {
        std::string error;
        ASSERT_TRUE(CreateCaseSchema(db, &error)) << error;
        for (const char* row : {"(1, 'A')", "(1, 'B')", "(2, 'C')"})
            ASSERT_TRUE(db.RunStatement(std::string("INSERT INTO \"Issue\" (\"Color\", \"Name\") VALUES ") + row));
    }
    static std::string Names(CSandorianDB& db) {
        CSimpleQuerySet set(&db);
        std::string names;
        EXPECT_TRUE(set.Open("SELECT \"Name\", \"Color\" FROM \"Issue\" ORDER BY \"IssueId\""));
        for (bool ok = set.MoveFirst(); ok; ok = set.MoveNext()) {
            std::string name;
            EXPECT_EQ(set.GetFieldString("Name", name), CSimpleQuerySet::kReadValue);
            names += name + std::to_string(set.GetFieldLong("Color")) + " ";
        }
        return names;
    }
};

}  // namespace

// The remote UPDATE and DELETE name the row by its key: unrestricted or
// restricted, only the current row changes; a set that cannot name its row
// refuses to write and delete instead of touching every row or none.
TEST_P(BinderEngineTest, DirectSqlWritesOnlyTheCurrentRow) {
    DirectDB db;
    std::string error;
    ASSERT_TRUE(db.OpenGeneric(GetParam().connectionString().c_str(), &error)) << error;
    DirectSqlTest::Fill(db);
    {
        IssueSet all(&db);
        ASSERT_TRUE(all.Open());
        ASSERT_TRUE(all.GoToName("B"));
        all.m_color = 5;
        all.m_name = "B2";
        EXPECT_TRUE(all.UpdateCurrentRecord());
    }
    EXPECT_EQ(DirectSqlTest::Names(db), "A1 B25 C2 ");
    {
        IssueSet restricted(&db);
        CDataRestriction color(kIssue, Issue::Color, 2L);
        ASSERT_TRUE(restricted.AddModifier(&color));
        ASSERT_TRUE(restricted.Open());
        ASSERT_TRUE(restricted.GoToName("C"));
        restricted.m_color = 2;
        restricted.m_name = "C'2";
        EXPECT_TRUE(restricted.UpdateCurrentRecord());
    }
    EXPECT_EQ(DirectSqlTest::Names(db), "A1 B25 C'22 ");
    {
        IssueSet all(&db);
        ASSERT_TRUE(all.Open());
        ASSERT_TRUE(all.GoToName("A"));
        EXPECT_TRUE(all.DeleteCurrentRecord());
    }
    EXPECT_EQ(DirectSqlTest::Names(db), "B25 C'22 ");
    {
        IssueSet keyless(&db, false);
        ASSERT_TRUE(keyless.Open());
        ASSERT_TRUE(keyless.MoveFirst());
        keyless.m_name = "lost";
        EXPECT_FALSE(keyless.UpdateCurrentRecord());
        EXPECT_FALSE(keyless.DeleteCurrentRecord());
    }
    EXPECT_EQ(DirectSqlTest::Names(db), "B25 C'22 ");
    {
        IssueSet add(&db);
        ASSERT_TRUE(add.Open());
        add.m_color = 7;
        add.m_name = "D";
        EXPECT_TRUE(add.AddNewRecord());
    }
    EXPECT_EQ(DirectSqlTest::Names(db), "B25 C'22 D7 ");
}

TEST_P(BinderEngineTest, DirectSqlInsertGivesTheNewIdentity) {
    DirectDB db;
    std::string error;
    ASSERT_TRUE(db.OpenGeneric(GetParam().connectionString().c_str(), &error)) << error;
    DirectSqlTest::Fill(db);
    ado::RecordsetPtr rs = ado::Recordset::Create();
    CDirectSQLUpdateableRecordset direct(&db, rs);
    direct.SetTableText("\"Issue\" AS \"IU\" ");
    EXPECT_EQ(direct.TablePart(), "\"Issue\"");
    direct.AddNew();
    direct.SetValue(kIssue, Issue::Name, ado::Variant(int32_t(0)), ado::Variant("E"));
    direct.SetValue(kIssue, Issue::Color, ado::Variant(int32_t(1)), ado::Variant(int32_t(3)));
    direct.SetValue(kIssue, Issue::Color, ado::Variant(int32_t(1)), ado::Variant(int32_t(9)));  // the first stays
    direct.Update();
    EXPECT_EQ(direct.GetFirstColumnValue(), 4);
    // Names come in byte order of the column names.
    EXPECT_NE(direct.GetLastSQL().find("(\"Color\", \"Name\") VALUES (3, 'E')"), std::string::npos)
        << direct.GetLastSQL();
    // Nothing pending: refused.
    EXPECT_THROW(direct.Update(), ado::ComError);
    // No current row: a delete is refused, not skipped.
    EXPECT_THROW(direct.DeleteCurrent(), ado::ComError);
}

// The free-SQL set reads by column name with bound values, telling a value,
// NULL and failure apart.
TEST_P(BinderEngineTest, SimpleQuerySetReadsBoundQueries) {
    CBinderSchemaDB db;
    std::string error;
    ASSERT_TRUE(db.OpenGeneric(GetParam().connectionString().c_str(), &error)) << error;
    DirectSqlTest::Fill(db);
    CSimpleQuerySet set(&db);
    const ado::Dialect& d = db.GetDialect();
    ASSERT_TRUE(set.Open("SELECT \"Name\", \"Numbering\", \"Color\" FROM \"Issue\" WHERE \"Name\" = " + d.Placeholder(1),
                         {ado::Variant("b' OR '1'='1")}, &error));
    EXPECT_FALSE(set.MoveFirst());  // the value is a value, not SQL
    ASSERT_TRUE(set.Open("SELECT \"Name\", \"Numbering\", \"Color\" FROM \"Issue\" WHERE \"Name\" = " + d.Placeholder(1),
                         {ado::Variant("b")}, &error));  // texts ignore case
    ASSERT_TRUE(set.MoveFirst());
    std::string text = "untouched";
    EXPECT_EQ(set.GetFieldString("Numbering", text), CSimpleQuerySet::kReadNull);
    EXPECT_EQ(text, "untouched");
    EXPECT_EQ(set.GetFieldString("Name", text), CSimpleQuerySet::kReadValue);
    EXPECT_EQ(text, "B");
    EXPECT_EQ(set.GetFieldString("NoSuchColumn", text), CSimpleQuerySet::kReadFailed);
    int32_t color = 0;
    EXPECT_EQ(set.ReadFieldLong("Color", color), CSimpleQuerySet::kReadValue);
    EXPECT_EQ(color, 1);
    EXPECT_FALSE(set.MoveNext());
    EXPECT_FALSE(set.GetFieldValue(*std::make_unique<ado::Variant>(), "Name"));  // past the end
    CSimpleQuerySet none(nullptr);
    EXPECT_FALSE(none.Open("SELECT 1", &error));
    EXPECT_EQ(error, "The database has not been set for this query object.");
}

}  // namespace bindertest
