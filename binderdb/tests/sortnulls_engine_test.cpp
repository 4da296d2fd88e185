// Sorts over columns with NULLs give one row order on both engines: NULLs
// first ascending and last descending, as the engine the sorts were written
// for has them (the key facts' date sort, undated key facts among dated).
#include "binderengine.h"
#include "keyfactfixture.h"

#include "binderdb/keyfactsets.h"

namespace bindertest {

TEST_P(BinderEngineTest, KeyFactDateSortPutsUndatedFirstAscendingLastDescending) {
    CBinderDB db;
    std::string error;
    ASSERT_TRUE(db.ConnectString(GetParam().connectionString(), &error)) << error;
    ASSERT_TRUE(bndSchema::CreateCaseSchema(db, &error)) << error;
    KeyFactCase k(db);
    k.User(1, "local");
    const struct {
        const char* title;
        int year;  // 0: undated
    } facts[] = {{"A", 2009}, {"B", 0}, {"C", 2001}, {"D", 0}};
    for (const auto& f : facts) {
        CKeyFactInfo info;
        info.Title = f.title;
        if (f.year)
            info.Date.SetDateTime(f.year, 3, 1, 10, 0, 0);
        CKeyFactSqlProc proc(&db, true);
        ASSERT_TRUE(proc.Insert(info, nullptr, nullptr, nullptr)) << proc.GetError();
    }
    const struct {
        bool ascending;
        const char* order;
    } cases[] = {{true, "BDCA"}, {false, "ACDB"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ascending ? "ascending" : "descending");
        CKeyFactQuerySet set(&db, false);
        ASSERT_TRUE(set.SetSortOrder(bndDefines::CBinderSorts{2, c.ascending}));
        std::string order;
        for (bool ok = set.MoveFirst(); ok; ok = set.MoveNext())
            order += set.Info().Title;
        EXPECT_EQ(order, c.order);
    }
    EXPECT_TRUE(db.Close());
}

}  // namespace bindertest
