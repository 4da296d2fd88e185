// Query sets on a real engine: the statements the modifiers build run for
// real, navigation, search, counting, deletion and the updateable form.
#include "queryset_engine.h"

#include "testsupport/env.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace qvdbtest {

using Ids = std::vector<std::string>;

// TA (id, x, y, c, name, flags, u):
//   1:  5 30 "O'Neil"   "alpha" 5 1
//   2:  5 10 "smith"    "beta"  4 2
//   3:  7 20 ""         "gamma" 2 1
//   4:  9 40 NULL       "delta" 0 9
//   5: -2 50 "Smithers" "eps"   7 2
// TB (y, v, label): (5 1 "five-one") (5 2 "five-two") (7 1 "seven") (100 1 "orphan")
void EngineTest::SetUp() {
    std::string error;
    ASSERT_TRUE(GetParam().open(m_db, &error)) << error;
    ASSERT_TRUE(m_db.CreateTables(&error)) << error;
    ASSERT_TRUE(m_db.InsertA(1, 5, 30, "O'Neil", "alpha", 5, 1));
    ASSERT_TRUE(m_db.InsertA(2, 5, 10, "smith", "beta", 4, 2));
    ASSERT_TRUE(m_db.InsertA(3, 7, 20, "", "gamma", 2, 1));
    ASSERT_TRUE(m_db.InsertA(4, 9, 40, nullptr, "delta", 0, 9));
    ASSERT_TRUE(m_db.InsertA(5, -2, 50, "Smithers", "eps", 7, 2));
    ASSERT_TRUE(m_db.InsertB(5, 1, "five-one"));
    ASSERT_TRUE(m_db.InsertB(5, 2, "five-two"));
    ASSERT_TRUE(m_db.InsertB(7, 1, "seven"));
    ASSERT_TRUE(m_db.InsertB(100, 1, "orphan"));
}

namespace {

// The ids a restriction selects, in id order.
Ids Select(QueryTestDB& db, CDataRestriction r) {
    ASet set(&db, {kId});
    CSortInfo byId(kTA, kId, true);
    EXPECT_TRUE(set.AddModifier(&r));
    set.AddModifier(&byId);
    if (!set.Open()) {
        ADD_FAILURE() << "cannot open: " << set.GetLastSQL();
        return {"open failed"};
    }
    return Column(set, kId);
}

// TZ for one scope, with the C library told before and after.
class ZoneScope {
public:
    explicit ZoneScope(const char* zone) : m_env(std::make_unique<qvtest::ScopedEnv>("TZ", zone)) { tzset(); }
    ~ZoneScope() {
        m_env.reset();
        tzset();
    }

private:
    std::unique_ptr<qvtest::ScopedEnv> m_env;
};

long CountRows(QueryTestDB& db) {
    ado::Variant v;
    EXPECT_TRUE(db.ExecuteScalar("SELECT COUNT(*) FROM " + db.GetDialect().QuoteIdentifier("TA"), v));
    return v.IsInteger() ? static_cast<long>(v.AsInt64()) : -1;
}

}  // namespace

// Every operator's statement runs on the engine and selects what it says.
TEST_P(EngineTest, EveryOperatorSelectsItsRows) {
    const struct {
        const char* name;
        CDataRestriction r;
        Ids ids;
    } cases[] = {
        {"equals", CDataRestriction(kTA, kX, 5L), {"1", "2"}},
        {"not equals", CDataRestriction(kTA, kX, 5L, kOpNotEquals), {"3", "4", "5"}},
        {"greater", CDataRestriction(kTA, kX, 5L, kOpGreater), {"3", "4"}},
        {"less", CDataRestriction(kTA, kX, 5L, kOpLess), {"5"}},
        {"greater or equal", CDataRestriction(kTA, kX, 7L, kOpGreaterEqual), {"3", "4"}},
        {"less or equal", CDataRestriction(kTA, kX, 5L, kOpLessEqual), {"1", "2", "5"}},
        {"text with a quote", CDataRestriction(kTA, kC, std::string("O'Neil"), false), {"1"}},
        {"like", CDataRestriction(kTA, kC, std::string("%ith%"), true), {"2", "5"}},
        {"like ignores case", CDataRestriction(kTA, kC, std::string("SMITH%"), true), {"2", "5"}},
        {"truth true", CDataRestriction(kTA, kFlags, true), {"1", "2", "3", "5"}},
        {"truth false", CDataRestriction(kTA, kFlags, false), {"4"}},
        {"yes/no true", CDataRestriction(kTA, kDone, true), {"1", "3", "5"}},
        {"yes/no false", CDataRestriction(kTA, kDone, false), {"2", "4"}},
        {"two columns", CDataRestriction(kTA, kX, kTA, kU, kOpColumnEquals), {"4"}},
        {"not empty", CDataRestriction(kTA, kC, kOpNotEmpty), {"1", "2", "5"}},
        {"empty", CDataRestriction(kTA, kC, kOpEmpty), {"3", "4"}},
        {"in text list", CDataRestriction(kTA, kC, std::string("'smith', 'O''Neil'"), kOpInText), {"1", "2"}},
        {"in text list of numbers", CDataRestriction(kTA, kX, std::string("7, 9"), kOpInText), {"3", "4"}},
        {"not in text list", CDataRestriction(kTA, kC, std::string("'smith'"), kOpNotInText), {"1", "3", "5"}},
        {"bit 4 set", CDataRestriction(kTA, kFlags, 4L, kOpBitSet), {"1", "2", "5"}},
        {"bit 4 clear", CDataRestriction(kTA, kFlags, 4L, kOpBitClear), {"3", "4"}},
        {"bit 1 set", CDataRestriction(kTA, kFlags, 1L, kOpBitSet), {"1", "5"}},
        {"bit 2 clear", CDataRestriction(kTA, kFlags, 2L, kOpBitClear), {"1", "2", "4"}},
        {"null", CDataRestriction(kTA, kC, kOpIsNull), {"4"}},
        {"not null", CDataRestriction(kTA, kC, kOpIsNotNull), {"1", "2", "3", "5"}},
        {"in list", CDataRestriction(kTA, kX, std::vector<int>{7, 9}, kOpInList), {"3", "4"}},
        {"not in list", CDataRestriction(kTA, kX, std::vector<int>{5}, kOpNotInList), {"3", "4", "5"}},
        {"empty in list", CDataRestriction(kTA, kX, std::vector<int>{}, kOpInList), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Select(m_db, c.r), c.ids);
    }
}

// Text that tries to leave its literal selects nothing and changes nothing.
TEST_P(EngineTest, InjectedTextStaysAValue) {
    const std::string attempts[] = {
        "x'); DELETE FROM \"TA\"; --",
        "1) OR 1=1 --",
        "'a') OR ('1'='1",
    };
    for (const std::string& text : attempts) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Select(m_db, CDataRestriction(kTA, kC, text, kOpInText)), Ids{});
        EXPECT_EQ(Select(m_db, CDataRestriction(kTA, kC, text, false)), Ids{});
        EXPECT_EQ(Select(m_db, CDataRestriction(kTA, kC, text, true)), Ids{});
    }
    EXPECT_EQ(CountRows(m_db), 5);
}

TEST_P(EngineTest, OrGroupInsideWhere) {
    ASet set(&m_db, {kId});
    CDataRestriction r1(kTA, kX, 7L), r2(kTA, kX, 9L), r3(kTA, kY, 30L, kOpGreater);
    r1.m_nOpenBrackets = 1;
    r1.m_bOrWithNext = true;
    r2.m_nCloseBrackets = 1;
    CSortInfo byId(kTA, kId, true);
    for (CDataModifier* m : std::initializer_list<CDataModifier*>{&r1, &r2, &r3, &byId})
        ASSERT_TRUE(set.AddModifier(m));
    ASSERT_TRUE(set.Open()) << set.GetLastSQL();
    EXPECT_EQ(Column(set, kId), Ids{"4"});
}

// Text restrictions (equality and LIKE) reach the engine as bound values:
// the statement carries a placeholder, and a value that reads as SQL is only
// ever compared with; the text shown for display keeps its literal; a
// deletion by restriction binds the same way.
TEST_P(EngineTest, TextRestrictionsAreBound) {
    for (const bool like : {false, true}) {
        SCOPED_TRACE(like ? "like" : "equals");
        ASet set(&m_db, {kId});
        CDataRestriction r(kTA, kName, std::string("x' OR 'a'='a"), like);
        ASSERT_TRUE(set.AddModifier(&r));
        ASSERT_TRUE(set.Open()) << set.GetLastSQL();
        EXPECT_TRUE(set.IsEmpty());
        EXPECT_EQ(set.GetLastSQL().find("OR 'a'"), std::string::npos) << set.GetLastSQL();
        ASSERT_EQ(set.GetLastParameters().size(), 1u);
        EXPECT_EQ(set.GetLastParameters()[0].AsString(), "x' OR 'a'='a");
        std::string shown;
        set.BuildSQL(shown);
        EXPECT_NE(shown.find("'x'' OR ''a''=''a'"), std::string::npos) << shown;
    }
    ASet first(&m_db, {kId, kName});
    ASSERT_TRUE(first.Open());
    ASSERT_TRUE(first.MoveFirst());
    const std::string name = first.GetFieldString(kTA, kName);
    ASet del(&m_db, {kId});
    CDataRestriction r(kTA, kName, name, false);
    ASSERT_TRUE(del.AddModifier(&r));
    std::string error;
    const long before = CountRows(m_db);
    ASSERT_TRUE(del.RunQueryAsDelete(error)) << error;
    EXPECT_EQ(del.GetLastParameters().size(), 1u);
    EXPECT_LT(CountRows(m_db), before);
}

TEST_P(EngineTest, JoinsInnerAndOuter) {
    auto rows = [&](CDataModifier& join) {
        ASet set(&m_db, {kId});
        set.AddField(kTB, kLabel);
        CSortInfo byId(kTA, kId, true), byLabel(kTB, kLabel, true);
        EXPECT_TRUE(set.AddModifier(&join));
        set.AddModifier(&byId);
        set.AddModifier(&byLabel);
        EXPECT_TRUE(set.Open()) << set.GetLastSQL();
        Ids out;
        if (set.IsEmpty())
            return out;
        do
            out.push_back(set.GetFieldString(kTA, kId) + ":" + set.GetFieldString(kTB, kLabel));
        while (set.MoveNext());
        return out;
    };
    CJoinRestriction inner(kTA, kX, kTB, kBY, kJoinInner);
    EXPECT_EQ(rows(inner), (Ids{"1:five-one", "1:five-two", "2:five-one", "2:five-two", "3:seven"}));
    CJoinRestriction twoPairs(kTA, {kX, kU}, kTB, {kBY, kBV}, kJoinInner);
    EXPECT_EQ(rows(twoPairs), (Ids{"1:five-one", "2:five-two", "3:seven"}));
    // The old "*=": every row of TA.
    CDataRestriction left(kTA, kX, kTB, kBY, kOpLeftOuterColumn);
    EXPECT_EQ(rows(left), (Ids{"1:five-one", "1:five-two", "2:five-one", "2:five-two", "3:seven", "4:", "5:"}));
    // The old "=*": every row of TB (the unmatched one sorts first, NULL id).
    CDataRestriction right(kTA, kX, kTB, kBY, kOpRightOuterColumn);
    Ids r = rows(right);
    EXPECT_EQ(r.size(), 6u);
    EXPECT_NE(std::find(r.begin(), r.end(), ":orphan"), r.end());
}

TEST_P(EngineTest, CountDistinctAndWindow) {
    ASet count(&m_db, {kId});
    CDataRestriction five(kTA, kX, 5L);
    CDataModifier marker(kModifierCount);
    count.AddModifier(&five);
    count.AddModifier(&marker);
    ASSERT_TRUE(count.Open()) << count.GetLastSQL();
    EXPECT_EQ(count.GetCount(), 2);

    ASet distinct(&m_db, {kX});
    distinct.SetDistinct(true);
    ASSERT_TRUE(distinct.Open()) << distinct.GetLastSQL();
    EXPECT_EQ(distinct.GetSize(), 4);
    EXPECT_EQ(distinct.GetCount(), 4);

    ASet window(&m_db, {kId});
    CDataModifier w(kModifierWindow);
    w.m_bActive = true;
    CSortInfo byY(kTA, kY, true);
    window.AddModifier(&w);
    window.AddModifier(&byY);
    window.SetWindowRows(2);
    ASSERT_TRUE(window.Open()) << window.GetLastSQL();
    EXPECT_EQ(Column(window, kId), (Ids{"2", "3"}));
}

TEST_P(EngineTest, NavigationAtTheEnds) {
    ASet set(&m_db, {kId});
    CSortInfo byId(kTA, kId, true);
    set.AddModifier(&byId);
    ASSERT_TRUE(set.Open());
    EXPECT_EQ(set.GetSize(), 5);
    EXPECT_TRUE(set.MoveLast());
    EXPECT_EQ(set.GetCurrentIndex(), 4);
    // Past the last row: false, and the last row stays current.
    EXPECT_FALSE(set.MoveNext());
    EXPECT_FALSE(set.IsEOF());
    EXPECT_EQ(set.GetFieldLong(kTA, kId), 5);
    EXPECT_TRUE(set.MoveFirst());
    EXPECT_FALSE(set.MovePrevious());
    EXPECT_EQ(set.GetFieldLong(kTA, kId), 1);

    EXPECT_TRUE(set.GoToRecord(3));
    EXPECT_EQ(set.GetFieldLong(kTA, kId), 4);
    EXPECT_FALSE(set.GoToRecord(5));
    EXPECT_FALSE(set.GoToRecord(-1));
    EXPECT_TRUE(set.GoToRecord(0));
    EXPECT_EQ(set.GetFieldLong(kTA, kId), 1);
    EXPECT_TRUE(set.Move(2));
    EXPECT_EQ(set.GetAbsolutePosition(), 3);

    // A set that does not step back is left at EOF.
    struct NoStepBack : ASet {
        using ASet::ASet;
        bool StepBackAtEnds() override { return false; }
    } plain(&m_db, {kId});
    ASSERT_TRUE(plain.Open());
    ASSERT_TRUE(plain.MoveLast());
    EXPECT_FALSE(plain.MoveNext());
    EXPECT_TRUE(plain.IsEOF());

    ASet empty(&m_db, {kId});
    CDataRestriction none(kTA, kX, 1000L);
    empty.AddModifier(&none);
    ASSERT_TRUE(empty.Open());
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_FALSE(empty.MoveFirst());
    EXPECT_EQ(empty.GetSize(), 0);
    EXPECT_FALSE(empty.GoToRecord(0));

    EXPECT_TRUE(set.Close());
    EXPECT_FALSE(set.MoveFirst());
    EXPECT_TRUE(set.IsEOF());
    EXPECT_EQ(set.GetSize(), 0);
    // ReQuery opens a closed set again.
    EXPECT_TRUE(set.ReQuery());
    EXPECT_EQ(set.GetSize(), 5);
}

TEST_P(EngineTest, ColumnReads) {
    ASet set(&m_db, {kId, kC, kFlags, kName});
    CDataRestriction four(kTA, kId, 4L);
    set.AddModifier(&four);
    ASSERT_TRUE(set.Open());
    EXPECT_TRUE(set.IsFieldNull(kTA, kC));
    EXPECT_EQ(set.GetFieldString(kTA, kC), "");
    EXPECT_EQ(set.GetFieldLong(kTA, kC), 0);
    unsigned long out = 77;
    EXPECT_FALSE(set.GetFieldULong(&out, kTA, kC));
    EXPECT_EQ(out, 77u);
    EXPECT_TRUE(set.GetFieldULong(&out, kTA, kId));
    EXPECT_EQ(out, 4u);
    EXPECT_FALSE(set.GetFieldBool(kTA, kFlags));
    EXPECT_EQ(set.GetFieldString(kTA, kName), "delta");
    // A column the set does not select is unreadable.
    ado::Variant v;
    EXPECT_FALSE(set.GetFieldVar(v, kTA, kY));
    EXPECT_EQ(set.GetFieldString(kTA, kY), "");
    EXPECT_EQ(m_db.GetConnection()->GetErrors().Count(), 0);
    COleDateTime none = set.GetFieldDate(kTA, kC, false);
    EXPECT_EQ(none.GetStatus(), COleDateTime::invalid);
}

// The typed reads read the kept value in place, at positions worked out when
// the set opened: they must follow a pending edit, convert other types the
// way the value would, and use the new select list after a reopen.
TEST_P(EngineTest, TypedReadsFollowEditsConversionsAndReopens) {
    AUpdSet set(&m_db);
    CSortInfo byId(kTA, kId, true);
    set.AddModifier(&byId);
    ASSERT_TRUE(set.Open());
    ASSERT_TRUE(set.MoveFirst());
    EXPECT_EQ(set.GetFieldString(kTA, kId), "1");
    EXPECT_EQ(set.GetFieldLong(kTA, kName), 0);
    EXPECT_TRUE(set.GetFieldBool(kTA, kId));
    ASSERT_TRUE(set.SetFieldLong(77, kTA, kX));
    ASSERT_TRUE(set.SetFieldString("edited", kTA, kName));
    EXPECT_EQ(set.GetFieldLong(kTA, kX), 77);
    EXPECT_EQ(set.GetFieldString(kTA, kName), "edited");
    EXPECT_EQ(set.GetFieldLong(kTA, kId), 1);
    ASSERT_TRUE(set.SaveCurrentRecordset());
    EXPECT_EQ(set.GetFieldString(kTA, kName), "edited");

    // The index is read when asked for, after any kind of move.
    ASSERT_TRUE(set.MoveNext());
    ASSERT_TRUE(set.MoveNext());
    EXPECT_EQ(set.GetCurrentIndex(), 2);
    ASSERT_TRUE(set.MovePrevious());
    EXPECT_EQ(set.GetCurrentIndex(), 1);
    // ... and outlives Close, as before.
    EXPECT_TRUE(set.Close());
    EXPECT_EQ(set.GetCurrentIndex(), 1);

    // Another select list, another position for the same column.
    set.ClearFields();
    set.AddField(kTA, kName);
    set.AddField(kTA, kX);
    ASSERT_TRUE(set.Open());
    ASSERT_TRUE(set.MoveFirst());
    EXPECT_EQ(set.GetFieldLong(kTA, kX), 77);
    EXPECT_EQ(set.GetFieldString(kTA, kName), "edited");
    EXPECT_EQ(set.GetFieldString(kTA, kId), "");
}

// Find quotes its text: a quote inside is searched for, not a syntax error.
TEST_P(EngineTest, FindNumAndFindString) {
    ASet set(&m_db, {kId, kC, kX});
    CSortInfo byId(kTA, kId, true);
    set.AddModifier(&byId);
    ASSERT_TRUE(set.Open());
    EXPECT_TRUE(set.FindString(kTA, kC, "O'Neil", false));
    EXPECT_EQ(set.GetFieldLong(kTA, kId), 1);
    EXPECT_TRUE(set.FindString(kTA, kC, "smith%", true));
    EXPECT_EQ(set.GetFieldLong(kTA, kId), 2);
    EXPECT_FALSE(set.FindString(kTA, kC, "Smit", false));
    EXPECT_FALSE(set.FindString(kTA, kC, "x' OR c LIKE '%", false));
    EXPECT_TRUE(set.FindNum(kTA, kX, 9));
    EXPECT_EQ(set.GetFieldLong(kTA, kId), 4);
    EXPECT_EQ(set.GetCurrentIndex(), 3);
    EXPECT_FALSE(set.FindNum(kTA, kX, 1234));
}

TEST_P(EngineTest, DeleteUsesTableNamesAndRestrictions) {
    ASet set(&m_db, {kId, kX});
    CDataRestriction five(kTA, kX, 5L);
    CSortInfo byId(kTA, kId, true);
    set.AddModifier(&five);
    set.AddModifier(&byId);
    std::string error;
    ASSERT_TRUE(set.RunQueryAsDelete(error)) << error;
    EXPECT_EQ(set.GetLastSQL(), R"(DELETE FROM "TA" WHERE "TA"."x" = 5  )");
    EXPECT_EQ(CountRows(m_db), 3);
    // The set itself still selects with aliases afterwards.
    ASSERT_TRUE(set.Open());
    EXPECT_TRUE(set.IsEmpty());
}

TEST_P(EngineTest, UpdateableAddUpdateDelete) {
    AUpdSet set(&m_db);
    CSortInfo byId(kTA, kId, true);
    set.AddModifier(&byId);
    ASSERT_TRUE(set.Open()) << set.GetLastSQL();
    ASSERT_TRUE(set.MoveFirst());
    set.LoadCurrentRecord();
    EXPECT_EQ(set.m_x, 5);
    set.m_x = 55;
    set.m_name = "changed";
    ASSERT_TRUE(set.UpdateCurrentRecord());
    EXPECT_FALSE(set.HadConcurrencyConflict());

    set.m_x = 66;
    set.m_name = "new";
    ASSERT_TRUE(set.MakeNewRecord());
    ASSERT_TRUE(set.SetFieldLong(6, kTA, kId));
    ASSERT_TRUE(set.SetDataToRecordset());
    ASSERT_TRUE(set.SaveCurrentRecordset());
    EXPECT_EQ(CountRows(m_db), 6);

    ASet check(&m_db, {kId, kX, kName});
    CDataRestriction changed(kTA, kX, 55L);
    check.AddModifier(&changed);
    ASSERT_TRUE(check.Open());
    EXPECT_EQ(Column(check, kName), Ids{"changed"});

    ASSERT_TRUE(set.ReQuery());
    ASSERT_TRUE(set.MoveLast());
    EXPECT_EQ(set.GetFieldLong(kTA, kId), 6);
    ASSERT_TRUE(set.DeleteCurrentRecord());
    EXPECT_EQ(CountRows(m_db), 5);
}

// A save over a row someone else changed since it was read is a conflict,
// reported as a failure; the other writer's value is kept.
TEST_P(EngineTest, LostUpdateIsReportedNotSwallowed) {
    AUpdSet set(&m_db);
    CDataRestriction one(kTA, kId, 1L);
    set.AddModifier(&one);
    ASSERT_TRUE(set.Open());
    ASSERT_TRUE(set.MoveFirst());
    const ado::Dialect& d = m_db.GetDialect();
    ASSERT_TRUE(m_db.RunStatement("UPDATE " + d.QuoteIdentifier("TA") + " SET " + d.QuoteIdentifier("x") +
                                  " = 500 WHERE " + d.QuoteIdentifier("id") + " = 1"));
    set.m_x = 42;
    set.m_name = "mine";
    EXPECT_FALSE(set.UpdateCurrentRecord());
    EXPECT_TRUE(set.HadConcurrencyConflict());
    EXPECT_EQ(m_db.GetConnection()->GetErrors().Count(), 0);

    ASet check(&m_db, {kId, kX});
    check.AddModifier(&one);
    ASSERT_TRUE(check.Open());
    EXPECT_EQ(check.GetFieldLong(kTA, kX), 500);

    // After a fresh read the save goes through.
    ASSERT_TRUE(set.ReQuery());
    ASSERT_TRUE(set.MoveFirst());
    EXPECT_TRUE(set.UpdateCurrentRecord());
    EXPECT_FALSE(set.HadConcurrencyConflict());
}

// A set that does not select the key, over two rows alike in what it
// selects: a save or a delete would reach both, so it fails (not as a
// conflict) and neither row changes.
TEST_P(EngineTest, SaveOverIdenticalRowsFailsAndChangesNothing) {
    ASSERT_TRUE(m_db.InsertA(6, 3, 60, "twin", "twin", 0, 0));
    ASSERT_TRUE(m_db.InsertA(7, 3, 60, "twin", "twin", 0, 0));
    struct KeylessSet : CSandorianUpdateableQuerySet {
        explicit KeylessSet(CSandorianDB* db) : CSandorianUpdateableQuerySet(db) {
            AddField(kTA, kX);
            AddField(kTA, kName);
        }
        bool SetDataToRecordset() override { return SetFieldLong(4, kTA, kX); }
    } set(&m_db);
    CDataRestriction twins(kTA, kY, 60L);
    set.AddModifier(&twins);
    ASSERT_TRUE(set.Open());
    ASSERT_EQ(set.GetSize(), 2);
    ASSERT_TRUE(set.MoveFirst());
    EXPECT_FALSE(set.UpdateCurrentRecord());
    EXPECT_FALSE(set.HadConcurrencyConflict());
    EXPECT_FALSE(set.DeleteCurrentRecord());
    EXPECT_EQ(m_db.GetConnection()->GetErrors().Count(), 0);

    ASet check(&m_db, {kId, kX});
    check.AddModifier(&twins);
    ASSERT_TRUE(check.Open());
    EXPECT_EQ(check.GetSize(), 2);
    EXPECT_EQ(Column(check, kX), (Ids{"3", "3"}));
}

TEST_P(EngineTest, TextAndGuidWrites) {
    struct Truncating : AUpdSet {
        using AUpdSet::AUpdSet;
        bool TruncateLongStrings() override { return true; }
    } set(&m_db);
    CDataRestriction two(kTA, kId, 2L);
    set.AddModifier(&two);
    ASSERT_TRUE(set.Open());
    ASSERT_TRUE(set.MoveFirst());
    // The schema gives the name column 8 characters.
    ASSERT_TRUE(set.SetFieldString("abcdefghijkl", kTA, kName));
    ASSERT_TRUE(set.SaveCurrentRecordset());
    ASSERT_TRUE(set.ReQuery());
    EXPECT_EQ(set.GetFieldString(kTA, kName), "abcdefgh");

    AUpdSet guid(&m_db);
    guid.AddModifier(&two);
    ASSERT_TRUE(guid.Open());
    const struct {
        const char* in;
        const char* stored;
    } cases[] = {
        {"{0A1B}", "{0A1B}"},
        {"0A1B", "{0A1B}"},
        {"{0A1B", "{0A1B}"},
        {"0A1B}", "{0A1B}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        ASSERT_TRUE(guid.MoveFirst());
        ASSERT_TRUE(guid.SetFieldGUIDString(c.in, kTA, kName));
        ASSERT_TRUE(guid.SaveCurrentRecordset());
        ASSERT_TRUE(guid.ReQuery());
        EXPECT_EQ(guid.GetFieldString(kTA, kName), c.stored);
    }
}

// Dates written from local time are stored in UTC and read back as local.
TEST_P(EngineTest, DatesBetweenLocalAndUtc) {
    ZoneScope zone("America/New_York");
    AUpdSet set(&m_db);
    CDataRestriction three(kTA, kId, 3L);
    set.AddModifier(&three);
    ASSERT_TRUE(set.Open());
    ASSERT_TRUE(set.MoveFirst());
    const COleDateTime local(2004, 3, 5, 9, 30, 0);  // EST, UTC-5
    ASSERT_TRUE(set.SetFieldDate(local, kTA, kStamp, true));
    ASSERT_TRUE(set.SaveCurrentRecordset());
    ASSERT_TRUE(set.ReQuery());
    const COleDateTime utc = set.GetFieldDate(kTA, kStamp, false);
    ASSERT_EQ(utc.GetStatus(), COleDateTime::valid);
    EXPECT_NEAR(utc.GetDate(), COleDateTime(2004, 3, 5, 14, 30, 0).GetDate(), 1e-6);
    const COleDateTime back = set.GetFieldDate(kTA, kStamp, true);
    EXPECT_NEAR(back.GetDate(), local.GetDate(), 1e-6);

    COleDateTime bad;
    bad.SetStatus(COleDateTime::invalid);
    ASSERT_TRUE(set.SetFieldDate(bad, kTA, kStamp, false));
    ASSERT_TRUE(set.SaveCurrentRecordset());
    ASSERT_TRUE(set.ReQuery());
    EXPECT_TRUE(set.IsFieldNull(kTA, kStamp));
    EXPECT_EQ(set.GetFieldDate(kTA, kStamp, true).GetStatus(), COleDateTime::invalid);
}

TEST_P(EngineTest, BadStatementFailsOpenCleanly) {
    struct Broken : ASet {
        using ASet::ASet;
        void AppendAtEnd(std::string& sql) override { sql += "NOT SQL"; }
    } set(&m_db, {kId});
    EXPECT_FALSE(set.Open());
    EXPECT_FALSE(set.IsOpen());
    EXPECT_EQ(m_db.GetConnection()->GetErrors().Count(), 0);
    EXPECT_FALSE(set.MoveFirst());
}

// NULLs sort first ascending and last descending on every engine, as on
// the engine the sorts were written for; the text column keeps to ASCII
// that every collation orders alike.
TEST_P(EngineTest, NullsSortFirstAscendingLastDescending) {
    std::string error;
    ASSERT_TRUE(m_db.RunStatement("UPDATE " + m_db.GetDialect().QuoteIdentifier("TA") + " SET " +
                                      m_db.GetDialect().QuoteIdentifier("u") + " = NULL WHERE " +
                                      m_db.GetDialect().QuoteIdentifier("id") + " IN (2, 4)",
                                  &error))
        << error;
    struct Case {
        int field;
        bool ascending;
        Ids ids;
    };
    const Case cases[] = {
        {kU, true, {"2", "4", "1", "3", "5"}},
        {kU, false, {"5", "1", "3", "2", "4"}},
        {kStamp, true, {"1", "2", "3", "4", "5"}},  // all NULL: the next term decides
        {kStamp, false, {"1", "2", "3", "4", "5"}},
        {kC, true, {"4", "3"}},  // NULL, then ""
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.field) + (c.ascending ? " ascending" : " descending"));
        ASet set(&m_db, {kId});
        CSortInfo first(kTA, c.field, c.ascending);
        CSortInfo byId(kTA, kId, true);
        set.AddModifier(&first);
        set.AddModifier(&byId);
        ASSERT_TRUE(set.Open()) << set.GetLastSQL();
        Ids ids = Column(set, kId);
        if (c.ids.size() < ids.size())
            ids.resize(c.ids.size());
        EXPECT_EQ(ids, c.ids);
    }
}

}  // namespace qvdbtest
