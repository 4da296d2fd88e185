// The statement texts that query sets and their modifiers build, on an
// unopened database (the SQLite dialect: names in double quotes). The same
// statements run on real engines in queryset_test.cpp.
#include "querytestdb.h"

#include <gtest/gtest.h>

#include <memory>

using namespace qvdbtest;

namespace {

std::string Text(const CDataModifier& m, CSandorianQuerySet& set) {
    std::string text;
    return m.BuildText(text, &set);
}

std::string Sql(CSandorianQuerySet& set) {
    std::string sql;
    return set.BuildSQL(sql);
}

struct RestrictionCase {
    const char* name;
    CDataRestriction restriction;
    const char* text;
};

CDataRestriction WithBrackets(CDataRestriction r, int open, int close) {
    r.m_nOpenBrackets = open;
    r.m_nCloseBrackets = close;
    return r;
}

}  // namespace

// Every operator's fragment: names quoted, values written as numbers or
// quoted literals, one blank at the end.
TEST(RestrictionText, EachOperator) {
    QueryTestDB db;
    ASet set(&db);
    const RestrictionCase cases[] = {
        {"equals", CDataRestriction(kTA, kC, 5L), R"("A"."c" = 5 )"},
        {"text equals doubles quotes", CDataRestriction(kTA, kC, std::string("O'Neil"), false),
         R"("A"."c" = 'O''Neil' )"},
        {"true", CDataRestriction(kTA, kC, true), R"("A"."c" != 0 )"},
        {"false", CDataRestriction(kTA, kC, false), R"("A"."c" = 0 )"},
        {"not equals", CDataRestriction(kTA, kC, 5L, kOpNotEquals), R"("A"."c" <> 5 )"},
        {"less or equal", CDataRestriction(kTA, kC, -3L, kOpLessEqual), R"("A"."c" <= -3 )"},
        {"two columns", CDataRestriction(kTA, kX, kTB, kBY, kOpColumnEquals), R"("A"."x" = "B"."y" )"},
        {"like", CDataRestriction(kTA, kC, std::string("it's%"), true), R"("A"."c" LIKE 'it''s%' )"},
        {"not empty", CDataRestriction(kTA, kC, kOpNotEmpty), R"("A"."c" IS NOT NULL AND "A"."c" != '' )"},
        {"empty", CDataRestriction(kTA, kC, kOpEmpty), R"(("A"."c" IS NULL OR "A"."c" = '') )"},
        {"in list", CDataRestriction(kTA, kC, std::vector<int>{1, 2, 3}, kOpInList), R"("A"."c" IN ( 1,2,3 ) )"},
        {"not in list", CDataRestriction(kTA, kC, std::vector<int>{7}, kOpNotInList), R"("A"."c" NOT IN ( 7 ) )"},
        {"empty in list matches nothing", CDataRestriction(kTA, kC, std::vector<int>{}, kOpInList), "1 = 0 "},
        {"null in brackets", WithBrackets(CDataRestriction(kTA, kC, kOpIsNull), 1, 1), R"(( ("A"."c" IS NULL) ) )"},
        {"not null", CDataRestriction(kTA, kC, kOpIsNotNull), R"(("A"."c" IS NOT NULL) )"},
        {"unknown operator is equals", CDataRestriction(kTA, kC, 9L, 99), R"("A"."c" = 9 )"},
    };
    for (const RestrictionCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Text(c.restriction, set), c.text);
    }
}

// The ready lists of operators 14 and 15 never reach the statement as they
// stand: numbers stay numbers, every other item becomes a quoted literal.
TEST(RestrictionText, TextListsAreRequoted) {
    QueryTestDB db;
    ASet set(&db);
    const struct {
        const char* list;
        const char* text;
    } cases[] = {
        {"1, 2,3", R"("A"."c" IN ( 1,2,3 ) )"},
        {"'a', 'it''s', -4.5", R"("A"."c" IN ( 'a','it''s',-4.5 ) )"},
        {"'a,b'", R"("A"."c" IN ( 'a,b' ) )"},
        {"0) OR 1=1 --", R"("A"."c" IN ( '0) OR 1=1 --' ) )"},
        {"1); DROP TABLE TA; --", R"("A"."c" IN ( '1); DROP TABLE TA; --' ) )"},
        {"'x' OR 'a'='a'", "1 = 0 "},  // text after a closing quote
        {"'unterminated", "1 = 0 "},
        {"1,,2", "1 = 0 "},
        {"", "1 = 0 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        EXPECT_EQ(Text(CDataRestriction(kTA, kC, std::string(c.list), kOpInText), set), c.text);
    }
    EXPECT_EQ(Text(CDataRestriction(kTA, kC, std::string("'a'"), kOpNotInText), set), R"("A"."c" NOT IN ( 'a' ) )");
    EXPECT_EQ(Text(CDataRestriction(kTA, kC, std::string("'"), kOpNotInText), set), "1 = 0 ");
}

TEST(SortText, AscendingAndDescending) {
    QueryTestDB db;
    ASet set(&db);
    EXPECT_EQ(Text(CSortInfo(kTA, kY, true), set), R"("A"."y" )");
    EXPECT_EQ(Text(CSortInfo(kTA, kY, false), set), R"("A"."y" DESC )");
    CSortInfo original(kTB, kBV, false);
    std::unique_ptr<CSortInfo> copy(original.Clone());
    EXPECT_EQ(copy->m_nTable, kTB);
    EXPECT_EQ(copy->m_nField, kBV);
    EXPECT_FALSE(copy->m_bAscending);
    EXPECT_TRUE(copy->m_bActive);
}

TEST(JoinText, OneAndTwoColumnPairs) {
    QueryTestDB db;
    ASet set(&db);
    EXPECT_EQ(Text(CJoinRestriction(kTA, kX, kTB, kBY, kJoinInner), set),
              R"(INNER JOIN "TB" AS "B" ON "A"."x" = "B"."y" )");
    EXPECT_EQ(Text(CJoinRestriction(kTA, {kX, kU}, kTB, {kBY, kBV}, kJoinInner), set),
              R"(INNER JOIN "TB" AS "B" ON ("A"."x" = "B"."y"  AND "A"."u" = "B"."v" ) )");
    EXPECT_EQ(Text(CJoinRestriction(kTA, kX, kTB, kBY, kJoinLeftOuter), set),
              R"(LEFT OUTER JOIN "TB" AS "B" ON "A"."x" = "B"."y" )");
    EXPECT_EQ(Text(CJoinRestriction(kTA, kX, kTB, kBY, 7), set), "");
    // Lists of different lengths cannot be joined: refused, and no text.
    CJoinRestriction uneven(kTA, {kX, kU}, kTB, {kBY}, kJoinInner);
    EXPECT_FALSE(uneven.IsValid());
    EXPECT_EQ(Text(uneven, set), "");
    EXPECT_FALSE(set.AddModifier(&uneven));
}

// The statement of a set with two columns, a restriction and a sort order,
// blank for blank.
TEST(QuerySetSql, SelectWithWhereAndOrder) {
    QueryTestDB db;
    ASet set(&db, {kX, kY});
    CDataRestriction r(kTA, kX, 5L);
    CSortInfo s(kTA, kY, true);
    ASSERT_TRUE(set.AddModifier(&r));
    ASSERT_TRUE(set.AddModifier(&s));
    EXPECT_EQ(Sql(set), R"(SELECT "A"."x" , "A"."y"  FROM "TA" AS "A"  WHERE "A"."x" = 5  ORDER BY "A"."y"  )");

    set.SetDistinct(true);
    EXPECT_EQ(Sql(set).rfind(R"(SELECT DISTINCT "A"."x" )", 0), 0u);
    set.SetDistinct(false);

    CDataModifier count(kModifierCount);
    ASSERT_TRUE(set.AddModifier(&count));
    EXPECT_EQ(Sql(set), R"(SELECT COUNT(*)  FROM "TA" AS "A"  WHERE "A"."x" = 5  )");
    set.SetCountMode(true, kTA, kY, true);
    EXPECT_EQ(Sql(set).rfind(R"(SELECT COUNT(DISTINCT "A"."y")  FROM)", 0), 0u);
}

TEST(QuerySetSql, OrGroupAndAnd) {
    QueryTestDB db;
    ASet set(&db, {kX});
    CDataRestriction r1(kTA, kC, 1L), r2(kTA, kC, 2L), r3(kTA, kC, 3L), r4(kTA, kX, 0L, kOpGreater);
    r1.m_nOpenBrackets = 1;
    r1.m_bOrWithNext = true;
    r2.m_bOrWithNext = true;
    r3.m_nCloseBrackets = 1;
    for (CDataRestriction* r : {&r1, &r2, &r3, &r4})
        ASSERT_TRUE(set.AddModifier(r));
    EXPECT_EQ(Sql(set), R"(SELECT "A"."x"  FROM "TA" AS "A"  )"
                        R"(WHERE ( "A"."c" = 1 OR "A"."c" = 2 OR "A"."c" = 3 ) AND "A"."x" > 0  )");
}

// A table reached only through a join is not in the FROM list; a sort order
// on a table no selected column uses is left out.
TEST(QuerySetSql, JoinsAndUnusedSortOrders) {
    QueryTestDB db;
    ASet set(&db, {kX});
    set.AddField(kTB, kLabel);
    CJoinRestriction j(kTA, kX, kTB, kBY, kJoinInner);
    ASSERT_TRUE(set.AddModifier(&j));
    EXPECT_EQ(Sql(set), R"(SELECT "A"."x" , "B"."label"  FROM "TA" AS "A"  INNER JOIN "TB" AS "B" ON "A"."x" = "B"."y" )");

    ASet alone(&db, {kX});
    CSortInfo elsewhere(kTB, kBV, true);
    ASSERT_TRUE(alone.AddModifier(&elsewhere));
    EXPECT_EQ(Sql(alone), R"(SELECT "A"."x"  FROM "TA" AS "A"  )");
}

// The old "*=" and "=*" restrictions become ANSI outer joins; grouped or
// ORed they cannot be expressed and are refused.
TEST(QuerySetSql, OuterJoinOperatorsBecomeJoins) {
    QueryTestDB db;
    ASet left(&db, {kX});
    left.AddField(kTB, kLabel);
    CDataRestriction star(kTA, kX, kTB, kBY, kOpLeftOuterColumn);
    ASSERT_TRUE(left.AddModifier(&star));
    EXPECT_EQ(Sql(left), R"(SELECT "A"."x" , "B"."label"  FROM "TA" AS "A"  LEFT OUTER JOIN "TB" AS "B" ON "A"."x" = "B"."y" )");

    ASet right(&db, {kX});
    right.AddField(kTB, kLabel);
    CDataRestriction rstar(kTA, kX, kTB, kBY, kOpRightOuterColumn);
    ASSERT_TRUE(right.AddModifier(&rstar));
    EXPECT_EQ(Sql(right), R"(SELECT "A"."x" , "B"."label"  FROM "TA" AS "A"  RIGHT OUTER JOIN "TB" AS "B" ON "A"."x" = "B"."y" )");

    CDataRestriction ored = star;
    ored.m_bOrWithNext = true;
    EXPECT_FALSE(ored.IsValid());
    EXPECT_FALSE(left.AddModifier(&ored));
}

TEST(QuerySetSql, ClearModifiersKeepsJoinsAndCount) {
    QueryTestDB db;
    ASet set(&db, {kX});
    set.AddField(kTB, kLabel);
    CDataRestriction r(kTA, kX, 5L);
    CSortInfo s(kTA, kX, false);
    CJoinRestriction j(kTA, kX, kTB, kBY, kJoinInner);
    set.AddModifier(&r);
    set.AddModifier(&s);
    set.AddModifier(&j);
    set.SetDistinct(true);
    set.SetCountMode(true);
    set.ClearModifiers();
    // Count mode and the join stay; DISTINCT and the restriction go.
    EXPECT_EQ(Sql(set), R"(SELECT COUNT(*)  FROM "TA" AS "A"  INNER JOIN "TB" AS "B" ON "A"."x" = "B"."y" )");
    // Out of count mode: the sort order is gone too.
    set.SetCountMode(false);
    EXPECT_EQ(Sql(set), R"(SELECT "A"."x" , "B"."label"  FROM "TA" AS "A"  INNER JOIN "TB" AS "B" ON "A"."x" = "B"."y" )");
    set.ClearFields();
    EXPECT_EQ(set.GetFieldIndex(kTA, kX), -1);
    EXPECT_FALSE(set.UsesTable(kTA));
}

TEST(QuerySetSql, WithoutDatabase) {
    ASet set(nullptr, {kX});
    EXPECT_FALSE(set.Open());
    std::string error = "old";
    EXPECT_FALSE(set.RunQueryAsDelete(error));
    EXPECT_EQ(error, "");
    EXPECT_EQ(set.GetTableName(kTA), "");
    EXPECT_EQ(set.GetFieldName(kTA, kX), "");
    EXPECT_FALSE(set.MoveFirst());
    EXPECT_TRUE(set.IsEOF());
    EXPECT_EQ(set.GetSize(), 0);
    EXPECT_FALSE(set.AddModifier(nullptr));
}

// Statements are logged in pieces of at most 80 characters cut after a
// blank; a run without blanks longer than that stays whole.
TEST(QuerySetSql, StatementLogPieces) {
    const std::string word(100, 'w');
    const struct {
        std::string sql;
        std::vector<std::string> pieces;
    } cases[] = {
        {"SELECT 1", {"SELECT 1 "}},
        {std::string(79, 'a'), {std::string(79, 'a') + " "}},
        {std::string(70, 'a') + " " + std::string(20, 'b'), {std::string(70, 'a') + " ", std::string(20, 'b') + " "}},
        {word + " tail", {word.substr(0, 80), word.substr(80) + " tail "}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(SplitStatementForLog(c.sql), c.pieces);
    }
}
