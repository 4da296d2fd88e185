// The character sets on a real engine: sort names as stored, the active
// and group restrictions, the display query's unions, filters and orders,
// and the sorted display list.
#include "binderengine.h"

#include "binderdb/binderschema.h"
#include "binderdb/charactersets.h"
#include "binderdb/schemaddl.h"

namespace bindertest {
namespace {

// The last field is the expected result, not an input.
struct CharacterRow {
    int32_t type;
    const char* first;
    const char* last;
    const char* organization;
    const char* sortName;
};

// The numbers beside the rows are the ids they get from being inserted in this order into an empty
// table. The id lists in the test below depend on them, so a new row belongs at the end.
const CharacterRow kCharacters[] = {
    {0, "Ann", "Lee", "", "Lee, Ann"},  // 1
    {0, "Ann", "", "", "Ann"},          // 2
    {0, "", "Lee", "", "Lee"},          // 3
    {1, "Bob", "Roe", "Acme", "Acme"},  // 4: an organisation
    {0, "  ", "Moe", "", "Moe,"},       // 5: blanks count as a first name
};

std::vector<uint32_t> Ids(CCharacterQuerySet& set) {
    std::vector<uint32_t> ids;
    for (bool ok = set.MoveFirst(); ok; ok = set.MoveNext())
        ids.push_back(set.GetCurrentRowId());
    return ids;
}

// Unlike the helper above, this one also tests IsEOF before it reads a row. The info is created
// afresh for each row, so nothing lingers from the previous one.
std::vector<uint32_t> DisplayIds(CCharacterDisplayQuerySet& set) {
    std::vector<uint32_t> ids;
    for (bool ok = set.MoveFirst(); ok && !set.IsEOF(); ok = set.MoveNext()) {
        CCharacterDisplayInfo info;
        set.ReadDisplayInfo(info);
        ids.push_back(info.CharacterId);
    }
    return ids;
}

}  // namespace

TEST_P(BinderEngineTest, CharacterSetsStoreSortNamesAndFilterActive) {
    CBinderDB db;
    std::string error;
    ASSERT_TRUE(db.ConnectString(GetParam().connectionString(), &error)) << error;
    ASSERT_TRUE(bndSchema::CreateCaseSchema(db, &error)) << error;
    for (const CharacterRow& r : kCharacters) {
        CCharacterQuerySet set(&db);
        ASSERT_TRUE(set.Open());
        set.Info().Type = r.type;
        set.Info().FirstName = r.first;
        set.Info().LastName = r.last;
        set.Info().Organization = r.organization;
        // No sort name is set here: AddNewRecord works it out and stores it.
        set.Info().Role = "Witness";
        ASSERT_TRUE(set.AddNewRecord()) << r.sortName;
    }
    const auto names = Client("SELECT \"SortCache\" FROM \"Character\" ORDER BY \"CharacterId\";");
    ASSERT_TRUE(names);
    // Built in table order to match the query's order by id. The fifth row gives "Moe," because
    // its blank first name adds the comma and is then trimmed away.
    std::string expected;
    for (const CharacterRow& r : kCharacters)
        expected += std::string(r.sortName) + "\n";
    EXPECT_EQ(*names, expected);

    // 3 NULL (active), 4 inactive, 5 hidden.
    ASSERT_TRUE(db.RunStatement("UPDATE \"Character\" SET \"Active\" = NULL WHERE \"CharacterId\" = 3"));
    ASSERT_TRUE(db.RunStatement("UPDATE \"Character\" SET \"Active\" = 0 WHERE \"CharacterId\" = 4"));
    ASSERT_TRUE(db.RunStatement("UPDATE \"Character\" SET \"Active\" = 2 WHERE \"CharacterId\" = 5"));
    // Sorting by id makes the lists below comparable position by position.
    CSortInfo byId(bndSchema::kCharacter, bndSchema::Character::CharacterId, true);
    CActiveCharactersQuerySet active(&db, 1, &byId);
    ASSERT_TRUE(active.Open()) << active.GetLastSQL();
    EXPECT_EQ(Ids(active), (std::vector<uint32_t>{1, 2, 3}));
    // Opens the same set again for one character, without a Close between.
    ASSERT_TRUE(active.OpenForCharacter(3));
    ASSERT_TRUE(active.MoveFirst());
    EXPECT_EQ(active.Info().Active, 1);  // NULL loads as active
    EXPECT_EQ(Ids(active), std::vector<uint32_t>{3});
    ASSERT_TRUE(active.OpenForCharacter(4));  // the active filter went too
    EXPECT_EQ(Ids(active), std::vector<uint32_t>{4});

    ASSERT_TRUE(db.RunStatement("INSERT INTO \"QvGroup\" (\"Name\") VALUES ('Team')"));
    // Character 4 is a member but inactive, so the group's list holds only 1.
    ASSERT_TRUE(db.RunStatement("INSERT INTO \"GroupMembers\" (\"GroupId\", \"CharacterId\") VALUES (1, 1), (1, 4)"));
    CActiveCharactersQuerySetByGroupId group(&db, 0, 1);
    ASSERT_TRUE(group.Open()) << group.GetLastSQL();
    EXPECT_EQ(Ids(group), std::vector<uint32_t>{1});

    // Display: persons with a first name, without, organisations; by title.
    CCharacterDisplayQuerySet display(&db);
    bndDefines::CBinderSorts byTypeDesc{5, false};
    struct Case {
        int32_t state;
        std::vector<uint32_t> ids;
    };
    // The type sorts first and descending, so organisation 4 leads, and titles go upward within a
    // type. State -1 takes everyone. State 1 takes only a stored 1, which leaves out character 3
    // with its NULL although the active set above accepts it. State 3 takes the stored 0 and 2, so
    // the number is a choice and not a column value.
    for (const Case& k : {Case{-1, {4, 2, 3, 1, 5}}, Case{1, {2, 1}}, Case{3, {4, 5}}}) {
        ASSERT_TRUE(display.Open(byTypeDesc, CCharacterDisplayQuerySet::eAllCharacters,
                                 CCharacterDisplayQuerySet::kAllKeyFacts, k.state))
            << display.GetLastSQL();
        EXPECT_EQ(DisplayIds(display), k.ids) << k.state << display.GetLastSQL();
        // The one display set is used for every case, so it is closed before the next Open.
        ASSERT_TRUE(display.Close());
    }
    ASSERT_TRUE(db.RunStatement("INSERT INTO \"QvUser\" VALUES (1, 1, 'User', 'Local', 'LocalUser', '', 'g')"));
    ASSERT_TRUE(db.RunStatement("INSERT INTO \"KeyFact\" (\"Title\", \"Description\", \"UserId\") VALUES "
                                "('k1', '', 1), ('k2', '', 1)"));
    // Each pair is a key fact and then a character, so fact 1 has 4 and 2, and fact 2 has 1 and 2.
    ASSERT_TRUE(db.RunStatement("INSERT INTO \"KeyFactsCharacters\" VALUES (2, 1), (1, 4), (1, 2), (2, 2)"));
    // State -1 lets the inactive character 4 through here; the call for all key facts below drops
    // it.
    ASSERT_TRUE(display.Open(byTypeDesc, CCharacterDisplayQuerySet::eKeyFactCharacters, 1, -1));
    EXPECT_EQ(DisplayIds(display), (std::vector<uint32_t>{4, 2}));  // type descending
    ASSERT_TRUE(display.Close());
    ASSERT_TRUE(display.OpenForAllKeyfacts());
    std::vector<std::pair<uint32_t, uint32_t>> rows;
    for (bool ok = display.MoveFirst(); ok && !display.IsEOF(); ok = display.MoveNext()) {
        CCharacterDisplayInfo info;
        display.ReadDisplayInfo(info);
        rows.emplace_back(info.KeyFactId, info.CharacterId);
    }
    // Active characters only (4 is not), grouped by key fact.
    EXPECT_EQ(rows, (std::vector<std::pair<uint32_t, uint32_t>>{{1, 2}, {2, 2}, {2, 1}}));
}

TEST(CharacterDisplayInfoVector, SortsStablyAndFindsById) {
    CCharacterDisplayInfoVector list;
    auto info = [](uint32_t id, int32_t type, const char* title, const char* org) {
        CCharacterDisplayInfo i;
        i.CharacterId = id;
        i.Type = type;
        i.Title = title;
        i.Organization = org;
        return i;
    };
    // Character 3 is added first but ends last: "beta" and "Beta" compare equal without regard to
    // case, and then the lower id wins.
    for (const CCharacterDisplayInfo& i : {info(3, 1, "beta", "x"), info(1, 0, "Beta", "Y"), info(2, 0, "alpha", "z")})
        ASSERT_TRUE(list.AddCharacter(&i, true));
    auto order = [&] {
        std::vector<uint32_t> ids;
        for (size_t i = 0; i < list.size(); ++i)
            ids.push_back(list.At(i)->CharacterId);
        return ids;
    };
    EXPECT_EQ(order(), (std::vector<uint32_t>{2, 1, 3}));  // title, then id
    list.Sort(1, false);
    // Descending order turns the tie around as well, so 3 now comes before 1.
    EXPECT_EQ(order(), (std::vector<uint32_t>{3, 1, 2}));
    list.Sort(0, true);
    // Both persons have type 0, and "alpha" before "Beta" decides between them.
    EXPECT_EQ(order(), (std::vector<uint32_t>{2, 1, 3}));  // persons first
    list.Sort(2, false);
    // Case is ignored here too; by character codes "x" would come before "Y" in descending order.
    EXPECT_EQ(order(), (std::vector<uint32_t>{2, 1, 3}));  // z, Y, x
    uint32_t at = 0;
    const CCharacterDisplayInfo renamed = info(3, 1, "Aardvark", "x");
    list.Sort(1, true);
    // The entry is found by its id and then moved to fit its new title, and the index handed back
    // is the one after the move.
    ASSERT_TRUE(list.UpdateCharacter(&renamed, true, &at));
    EXPECT_EQ(at, 0u);
    const CCharacterDisplayInfo missing = info(9, 0, "", "");
    EXPECT_FALSE(list.UpdateCharacter(&missing, true));
    EXPECT_FALSE(list.AddCharacter(nullptr, true));
    // The largest 32-bit value means not found, so it must be tested before it is used as an
    // index.
    EXPECT_EQ(list.FindIndex(9), 0xFFFFFFFFu);
    // The argument is an id and not a position: the second call fails although two entries remain.
    EXPECT_TRUE(list.Remove(1));
    EXPECT_FALSE(list.Remove(1));
    // A position past the end gives a null pointer, which callers have to check.
    EXPECT_EQ(list.At(5), nullptr);
}

}  // namespace bindertest
