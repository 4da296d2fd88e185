// The case database object on each engine: the CaseInfo checks (no row,
// two rows, another version), the version check without an upgrader, the
// Flags bits set and cleared in place (read back with the engine's client),
// and the MinorVersion column added to an older CaseInfo.
#include "binderengine.h"

#include "binderdb/binderdb.h"
#include "binderdb/schemaddl.h"

namespace bindertest {
namespace {

struct SCaseRows {
    const char* name;
    const char* rows;  // VALUES of (CaseId, Version, MinorVersion, Flags, AutoTagColor), "" for none
    bool caseInfo;     // SetCaseInfo
    bool version;      // CheckVersionAndUpgrade
};

}  // namespace

TEST_P(BinderEngineTest, BinderDBChecksTheCaseInfoRow) {
    const SCaseRows cases[] = {
        {"no row", "", false, false},
        {"two rows", "(1, 17, 6, 0, 5), (2, 17, 6, 0, 5)", false, false},
        {"version 16", "(1, 16, 2, 0, 5)", false, false},
        {"17.5", "(1, 17, 5, 0, 5)", true, false},
        {"17.6", "(7, 17, 6, 8, 255)", true, true},
        {"17.9, a newer minor version", "(7, 17, 9, 8, 255)", true, true},
        {"18.0", "(7, 18, 0, 8, 255)", false, false},
    };
    for (const SCaseRows& c : cases) {
        SCOPED_TRACE(c.name);
        CBinderDB db;
        std::string error;
        ASSERT_TRUE(db.ConnectString(GetParam().connectionString(), &error)) << error;
        ASSERT_TRUE(db.RunStatement("DROP TABLE IF EXISTS \"CaseInfo\"", &error)) << error;
        ASSERT_TRUE(db.RunStatement("CREATE TABLE \"CaseInfo\" (\"CaseId\" integer, \"Version\" integer, \"MinorVersion\" "
                                    "integer, \"Flags\" integer, \"GUID\" varchar(40), \"AutoTagColor\" integer)",
                                    &error))
            << error;
        if (*c.rows) {
            ASSERT_TRUE(db.RunStatement(std::string("INSERT INTO \"CaseInfo\" (\"CaseId\", \"Version\", \"MinorVersion\", "
                                                    "\"Flags\", \"AutoTagColor\") VALUES ") + c.rows,
                                        &error))
                << error;
        }
        EXPECT_EQ(db.SetCaseInfo(), c.caseInfo);
        const bool oneRow = std::string(c.rows).find("), (") == std::string::npos && *c.rows;
        EXPECT_EQ(db.HasFlag(8), oneRow && std::string(c.rows).find(", 8, ") != std::string::npos);
        EXPECT_EQ(db.CheckVersionAndUpgrade(), c.version);
        EXPECT_EQ(db.HasUpgradeIssue(), oneRow && !c.version);
        if (c.version) {
            EXPECT_EQ(db.GetCaseId(), 7);
            EXPECT_EQ(db.GetAutoTagColor(), 255);
            EXPECT_EQ(db.GetMajorVersion(), 17);
        }
        ASSERT_TRUE(db.Close());
    }
}

TEST_P(BinderEngineTest, BinderDBFlagsAreSetAndClearedInPlace) {
    CBinderDB db;
    std::string error;
    ASSERT_TRUE(db.ConnectString(GetParam().connectionString(), &error)) << error;
    ASSERT_TRUE(bndSchema::CreateCaseSchema(db, &error)) << error;
    ASSERT_TRUE(db.RunStatement("UPDATE \"CaseInfo\" SET \"Flags\" = 3", &error)) << error;
    EXPECT_FALSE(db.HasFlag(8));
    ASSERT_TRUE(db.SetFlag(true, 8));
    EXPECT_TRUE(db.HasFlag(8));
    EXPECT_TRUE(db.SetFlag(false, 4)) << "clearing a bit that is not set writes nothing";
    auto flags = Client("SELECT \"Flags\" FROM \"CaseInfo\";");
    ASSERT_TRUE(flags);
    EXPECT_EQ(*flags, "11\n");
    ASSERT_TRUE(db.SetFlag(false, 8 | 1));
    EXPECT_FALSE(db.HasFlag(8));
    flags = Client("SELECT \"Flags\" FROM \"CaseInfo\";");
    ASSERT_TRUE(flags);
    EXPECT_EQ(*flags, "2\n");
    ASSERT_TRUE(db.Close());
}

TEST_P(BinderEngineTest, BinderDBAddsTheMinorVersionColumn) {
    CBinderDB db;
    std::string error;
    ASSERT_TRUE(db.ConnectString(GetParam().connectionString(), &error)) << error;
    ASSERT_TRUE(db.RunStatement("CREATE TABLE \"CaseInfo\" (\"CaseId\" integer, \"Version\" integer)", &error));
    ASSERT_TRUE(db.RunStatement("INSERT INTO \"CaseInfo\" VALUES (1, 17)", &error));
    EXPECT_TRUE(db.EnsureMinorVersion());
    EXPECT_TRUE(db.EnsureMinorVersion()) << "a second time finds it there";
    const auto minor = Client("SELECT \"MinorVersion\" FROM \"CaseInfo\";");
    ASSERT_TRUE(minor);
    EXPECT_EQ(*minor, "0\n");
    ASSERT_TRUE(db.Close());
}

}  // namespace bindertest
