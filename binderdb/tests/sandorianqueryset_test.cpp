// The issue sort orders and GUID texts.
#include "binderdb/binderschema.h"
#include "binderdb/sandorianqueryset.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>

namespace {

// A minimal set over the issue table that selects one column, so the SQL checked below comes
// almost wholly from the modifiers.
class IssueNames : public CSandorianQuerySet {
public:
    explicit IssueNames(CSandorianDB* db) : CSandorianQuerySet(db) {
        AddField(bndSchema::kIssue, bndSchema::Issue::IssueId);
    }
};

TEST(CaseQuerySets, IssueSortOrdersAndReset) {
    CBinderSchemaDB db;
    IssueNames set(&db);
    std::shared_ptr<CSortInfo> number = std::make_shared<CIssueSortByNumber>();
    CIssueSortByName name;
    ASSERT_TRUE(set.AddModifier(number.get()));
    // Sort terms appear in the order they are added: the number sorts first and the name settles
    // ties.
    ASSERT_TRUE(set.AddModifier(&name));
    std::string sql;
    set.BuildSQL(sql);
    EXPECT_NE(sql.find("ORDER BY \"IU\".\"SortOrder\" , \"IU\".\"Name\" "), std::string::npos) << sql;
    // The clone is owned by the caller. The cast checks that it keeps its concrete type behind the
    // base pointer.
    std::unique_ptr<CSortInfo> clone(name.Clone());
    EXPECT_NE(dynamic_cast<CIssueSortByName*>(clone.get()), nullptr);
    // Re-targeted: no sort order, no restriction, a fresh window.
    CDataRestriction r(bndSchema::kIssue, bndSchema::Issue::Color, 3L);
    ASSERT_TRUE(set.AddModifier(&r));
    set.ResetModifiers();
    set.BuildSQL(sql);
    EXPECT_EQ(sql.find("ORDER BY"), std::string::npos) << sql;
    EXPECT_EQ(sql.find("WHERE"), std::string::npos) << sql;
    // Resetting the modifiers leaves the columns in place, so they are cleared separately.
    // Otherwise IssueId would still be selected beside Name.
    set.ResetFields();
    set.AddField(bndSchema::kIssue, bndSchema::Issue::Name);
    set.BuildSQL(sql);
    EXPECT_EQ(sql, "SELECT \"IU\".\"Name\"  FROM \"Issue\" AS \"IU\"  ");
}

TEST(CaseQuerySets, GuidTextsAreLowerCaseWithoutBraces) {
    std::string a, b;
    bnd::MakeGuidText(a);
    bnd::MakeGuidText(b);
    // The pattern must match the whole text, so a brace or a capital letter fails it.
    EXPECT_TRUE(std::regex_match(a, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}"))) << a;
    EXPECT_NE(a, b);
}

}  // namespace
