// How handlers find the case database: own, parent, registry; a shell that
// is its own parent does not recurse.
#include "binderdb/binderdb.h"

#include <gtest/gtest.h>

namespace {

TEST(BinderDBShell, FindsTheCaseOwnThenParentThenRegistry) {
    CBinderDB own;
    CBinderDBShell direct(&own);
    EXPECT_EQ(direct.GetBinderDB(0), &own);
    EXPECT_FALSE(direct.IsBinderDBOpen());  // not connected
    auto copy = direct.GetManager();
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetBinderDB(2), &own);

    auto parent = std::make_shared<CBinderDBShell>(&own);
    CBinderDBShell child(parent);
    EXPECT_EQ(child.GetBinderDB(0), &own);
    EXPECT_EQ(child.GetManager(), parent);

    // Registered: the case database is its own manager.
    auto registry = std::make_shared<ObjReg::CObjectRegistry>();
    auto registered = std::make_shared<CBinderDB>();
    ASSERT_TRUE(registry->Register(registered, false));
    auto self = std::make_shared<CBinderDBShell>();
    self->SetParent(self);  // its own parent: not followed
    self->SetObjectRegistry(registry);
    EXPECT_EQ(self->GetBinderDB(1), registered.get());
    EXPECT_FALSE(self->IsBinderDBOpen());
    self->SetParent(nullptr);  // break the cycle the test made

    CBinderDBShell alone;
    EXPECT_EQ(alone.GetBinderDB(0), nullptr);
    EXPECT_FALSE(alone.IsBinderDBOpen());
    EXPECT_FALSE(alone.GetManager());
}

// The case database answers its schema from the table, without a server.
TEST(BinderDB, SchemaQuestionsNeedNoServer) {
    CBinderDB db;
    EXPECT_EQ(db.GetSchemaTableCount(), 38);
    EXPECT_EQ(db.GetTableCount(), 37);
    EXPECT_EQ(db.GetMaxColumnCount(), 35);
    EXPECT_EQ(db.GetTableName(37), "#QVRptIssues");
    EXPECT_EQ(db.GetTableNameByIndex(21), "CaseInfo");
    EXPECT_EQ(db.GetColumnNameByIndex(0, 20), "");
    EXPECT_EQ(db.GetColumnTypes()[20][0], 5);
    EXPECT_EQ(db.GetSchemaInfo().tableNames, db.GetTableNames());
    EXPECT_EQ(db.GetFieldSize(14, 17), 1);
    EXPECT_EQ(db.IsOpen(), false);
}

}  // namespace
