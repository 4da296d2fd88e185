// The outline sets on a real engine: times stored in UTC and read in local
// time, the display query's restriction and orders, and the sorted list.
#include "binderengine.h"

#include "binderdb/binderschema.h"
#include "binderdb/outlinesets.h"
#include "binderdb/schemaddl.h"
#include "testsupport/env.h"

#include <ctime>
#include <memory>

namespace bindertest {
namespace {

// Switches the process to another time zone for the length of a scope. tzset has to follow each
// change of TZ, because the C library keeps the zone it last read.
class OutlineZone {
public:
    explicit OutlineZone(const char* zone) : m_env(std::make_unique<qvtest::ScopedEnv>("TZ", zone)) { tzset(); }
    ~OutlineZone() {
        // The variable is restored by hand first. Left to the member's own destruction, that would
        // happen after this body, and tzset would read the test's zone again.
        m_env.reset();
        tzset();
    }

private:
    std::unique_ptr<qvtest::ScopedEnv> m_env;
};

}  // namespace

TEST_P(BinderEngineTest, OutlineSetsStoreUtcAndListInOrder) {
    OutlineZone zone("EET-2");  // UTC+2 all year
    CBinderDB db;
    std::string error;
    ASSERT_TRUE(db.ConnectString(GetParam().connectionString(), &error)) << error;
    ASSERT_TRUE(bndSchema::CreateCaseSchema(db, &error)) << error;
    ASSERT_TRUE(db.RunStatement("INSERT INTO \"QvUser\" VALUES (1, 1, 'User', 'Local', 'LocalUser', '', 'g')"));
    struct Row {
        const char* title;
        int32_t type;
    };
    // The order of insertion sets the ids the later checks rely on: beta is 1, Alpha 2, gamma 3.
    for (const Row& r : {Row{"beta", 2}, Row{"Alpha", 1}, Row{"gamma", 2}}) {
        COutlineQuerySet set(&db);
        ASSERT_TRUE(set.Open());
        set.Data() = COutlineData();
        set.Data().Title = r.title;
        set.Data().OutlineType = r.type;
        set.Data().Created = COleDateTime(2024, 5, 6, 10, 0, 0);
        set.Data().Modified = COleDateTime(2024, 5, 6, 10, 0, 0);
        set.Data().GUID = "g";
        set.Data().Author = 1;
        ASSERT_TRUE(set.AddNewRecord()) << r.title;
        // Adding a record also writes the new id back into the set's data.
        EXPECT_EQ(set.Data().OutlineId, set.GetCurrentRowId());
    }
    // Read through the engine's own client, past the set's conversion: 10:00 at UTC+2 must be
    // stored as 08:00.
    const auto stored = Client(IsPostgres() ? "SELECT to_char(\"Created\", 'HH24:MI') FROM \"Outline\" WHERE \"OutlineId\" = 1;"
                                            : "SELECT strftime('%H:%M', Created) FROM Outline WHERE OutlineId = 1;");
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, "08:00\n");
    // The second argument restricts the set to outline 1, so there is no next row.
    COutlineQuerySet one(&db, 1);
    ASSERT_TRUE(one.Open() && one.MoveFirst());
    COutlineData data;
    ASSERT_TRUE(one.GetData(data));
    EXPECT_EQ(data.Created.GetHour(), 10);
    EXPECT_EQ(data.Title, "beta");
    EXPECT_FALSE(one.MoveNext());

    COutlineDisplayQuerySet display(&db);
    auto ids = [&] {
        std::vector<uint32_t> out;
        for (bool ok = display.MoveFirst(); ok && !display.IsEOF(); ok = display.MoveNext()) {
            COutlineDisplayInfo info;
            display.ReadDisplayInfo(info);
            out.push_back(info.OutlineId);
        }
        return out;
    };
    ASSERT_TRUE(display.Open(bndDefines::CBinderSorts{5, false}, 0)) << display.GetLastSQL();
    // Type 2 comes before type 1, so beta (1) and gamma (3) lead in title order and Alpha (2) is
    // last. The 0 passed to Open sets no restriction; the 3 used below leaves gamma alone.
    EXPECT_EQ(ids(), (std::vector<uint32_t>{1, 3, 2}));  // type descending, then title
    ASSERT_TRUE(display.Close());
    ASSERT_TRUE(display.Open(bndDefines::CBinderSorts{1, true}, 3));
    COutlineDisplayInfo info;
    ASSERT_TRUE(display.MoveFirst());
    display.ReadDisplayInfo(info);
    EXPECT_EQ(info.Title, "gamma");
    EXPECT_EQ(info.Modified.GetHour(), 10);
    ASSERT_TRUE(display.Close());
}

TEST(OutlineDisplayInfoVector, SortsByTimesThenTitleStably) {
    COutlineDisplayInfoVector list;
    auto item = [](uint32_t id, const char* title, int day) {
        COutlineDisplayInfo i;
        i.OutlineId = id;
        i.Title = title;
        i.Created = COleDateTime(2024, 1, day, 0, 0, 0);
        return i;
    };
    // The date still holds a day but is marked invalid, so the sort has to go by the status and
    // not by the stored value.
    COutlineDisplayInfo noDate = item(4, "zulu", 1);
    noDate.Created.SetStatus(COleDateTime::invalid);
    for (const COutlineDisplayInfo& i : {item(1, "b", 2), item(2, "B", 2), item(3, "a", 3), noDate})
        ASSERT_TRUE(list.AddOutlineDisplayData(&i, false));
    auto order = [&] {
        std::vector<uint32_t> ids;
        for (size_t i = 0; i < list.size(); ++i)
            ids.push_back(list.At(i)->OutlineId);
        return ids;
    };
    list.Sort(1, true);
    EXPECT_EQ(order(), (std::vector<uint32_t>{4, 1, 2, 3}));  // no date first; b and B keep their order
    list.Sort(0, true);
    // Column 0 is the title with letter case ignored: a, then b and B as equals in their earlier
    // order, then zulu.
    EXPECT_EQ(order(), (std::vector<uint32_t>{3, 1, 2, 4}));
    const COutlineDisplayInfo missing = item(9, "", 1);
    EXPECT_FALSE(list.UpdateOutlineDisplayData(&missing, true));
    uint32_t at = 0;
    // The item is found by its id, so a new title is a change and not a new entry. Sorted again,
    // "0 first" comes before the letters and moves from last place to index 0.
    const COutlineDisplayInfo renamed = item(4, "0 first", 1);
    ASSERT_TRUE(list.UpdateOutlineDisplayData(&renamed, true, &at));
    EXPECT_EQ(at, 0u);
    EXPECT_FALSE(list.AddOutlineDisplayData(nullptr, true));
    EXPECT_TRUE(list.Remove(3));
    // This value means not found and must be tested for before it is used as an index.
    EXPECT_EQ(list.FindIndex(3), 0xFFFFFFFFu);
}

}  // namespace bindertest
