// Tables made by the creator from a schema on each engine, read back with
// the engine's own client: the columns' kinds and defaults, the index
// named after the table, the existence test without regard to letter case,
// and a name that is SQL text staying a name.
#include "binderengine.h"

#include "util/db/sandoriandbcreator.h"

namespace bindertest {
namespace {

DB_SCHEMA SmallSchema() {
    DB_SCHEMA schema;
    schema.tables.push_back({"Docket", {{"DocketId", 5, 0, true},
                                        {"Title", 1, 20, false},
                                        {"Note", 7, 50, false},
                                        {"Stamp", 4, 0, false},
                                        {"Seen", 8, 0, false},
                                        {"YesFlag", 3, 1, false},
                                        {"NoFlag", 3, 2, false},
                                        {"Plain", 3, 0, false},
                                        {"Count", 6, 7, false},
                                        {"Owner", 2, 0, true},
                                        {"Key", 10, 0, true}}});
    // The second place has no type: a table of one column.
    schema.tables.push_back({"Lone", {{"Only", 2, 0, false}, {"Ignored", 0, 0, false}, {"After", 1, 10, false}}});
    schema.tables.push_back({"x\"); DROP TABLE \"Docket", {{"Id", 2, 0, false}}});
    return schema;
}

}  // namespace

TEST_P(BinderEngineTest, CreatorMakesTheTablesOfASchema) {
    CSandorianDBCreator creator;
    ASSERT_TRUE(creator.OpenTableSession(GetParam().connectionString()));
    const DB_SCHEMA schema = SmallSchema();
    EXPECT_TRUE(creator.CreateTables(schema));
    EXPECT_TRUE(creator.TableExists("docket"));
    EXPECT_TRUE(creator.TableExists("LONE"));
    EXPECT_TRUE(creator.TableExists("x\"); DROP TABLE \"Docket"));
    EXPECT_FALSE(creator.TableExists("Docket' OR '1'='1"));
    EXPECT_TRUE(creator.CreateTableFromSchema(0, schema, true)) << "an existing table is skipped";
    EXPECT_FALSE(creator.CreateTableFromSchema(0, schema, false)) << "made twice";
    creator.CloseTableSession();

    const std::string uuid = IsPostgres() ? "'6f9619ff-8b86-d011-b42d-00c04fc964ff'" : "'{6F9619FF}'";
    const std::string values = "'2011-02-03 14:05:09', 4, " + uuid;
    // Plain is NOT NULL without a default: an insert must give it.
    EXPECT_FALSE(Client("INSERT INTO \"Docket\" (\"Title\", \"Stamp\", \"Owner\", \"Key\") VALUES ('A', " +
                        values + ");"));
    ASSERT_TRUE(Client("INSERT INTO \"Docket\" (\"Title\", \"Stamp\", \"Owner\", \"Key\", \"Plain\") VALUES ('A', " +
                       values + ", " + (IsPostgres() ? "true" : "1") + ");"));
    const auto row = Client(IsPostgres()
        ? "SELECT \"DocketId\" > 0, \"YesFlag\"::int, \"NoFlag\"::int, \"Count\", \"Note\" IS NULL FROM \"Docket\";"
        : "SELECT DocketId > 0, YesFlag, NoFlag, Count, Note IS NULL FROM Docket;");
    ASSERT_TRUE(row);
    EXPECT_EQ(*row, IsPostgres() ? "t|1|0|7|t\n" : "1|1|0|7|1\n");

    const auto index = Client(IsPostgres()
        ? "SELECT indexdef FROM pg_indexes WHERE indexname = 'DocketIndex';"
        : "SELECT group_concat(name, ',') FROM pragma_index_info('DocketIndex');");
    ASSERT_TRUE(index);
    if (IsPostgres())
        EXPECT_NE(index->find("(\"DocketId\", \"Owner\", \"Key\")"), std::string::npos) << *index;
    else
        EXPECT_EQ(*index, "DocketId,Owner,Key\n");
    const auto lone = Client(IsPostgres()
        ? "SELECT count(*) FROM information_schema.columns WHERE table_name = 'Lone';"
        : "SELECT count(*) FROM pragma_table_info('Lone');");
    ASSERT_TRUE(lone);
    EXPECT_EQ(*lone, "1\n");
    const auto tables = Client(IsPostgres()
        ? "SELECT count(*) FROM information_schema.tables WHERE table_schema = 'public';"
        : "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name <> 'sqlite_sequence';");
    ASSERT_TRUE(tables);
    EXPECT_EQ(*tables, "3\n");
}

TEST_P(BinderEngineTest, CreatorBoolColumnsTakeTheirDefaultCode) {
    CSDTableProps props(3, "T");
    EXPECT_EQ(CSandorianDBCreator::AddColumnBool(nullptr, "A", 1), 0);
    EXPECT_EQ(CSandorianDBCreator::AddColumnBool(&props, "A", 0), 1);
    EXPECT_EQ(CSandorianDBCreator::AddColumnBool(&props, "B", 1), 1);
    EXPECT_EQ(CSandorianDBCreator::AddColumnBool(&props, "C", 2), 1);
    EXPECT_EQ(CSandorianDBCreator::AddColumnBool(&props, "D", 1), 0) << "capacity reached";
    const std::string sql = props.CreateTableStatement(m_db.GetDialect());
    const bool pg = IsPostgres();
    EXPECT_EQ(sql, pg ? "CREATE TABLE \"T\" (\"A\" boolean NOT NULL, \"B\" boolean DEFAULT true NOT NULL, "
                        "\"C\" boolean DEFAULT false NOT NULL)"
                      : "CREATE TABLE \"T\" (\"A\" BOOLEAN NOT NULL, \"B\" BOOLEAN DEFAULT 1 NOT NULL, "
                        "\"C\" BOOLEAN DEFAULT 0 NOT NULL)");
    EXPECT_TRUE(m_db.RunStatement(sql));
}

}  // namespace bindertest
