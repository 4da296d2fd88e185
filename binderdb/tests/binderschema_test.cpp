// The schema table's lookups and their edges.
#include "binderdb/binderschema.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace bndSchema;

TEST(BinderSchema, LookupsAndRanges) {
    EXPECT_EQ(GetTableName(37), "#QVRptIssues");
    // 37 is the last table, so 38 and -1 lie just outside on either side; both give an empty name
    // instead of an access out of range.
    EXPECT_EQ(GetTableName(38), "");
    EXPECT_EQ(GetTableName(-1), "");
    EXPECT_EQ(GetFieldName(0, 16), "CaseNumber");
    EXPECT_EQ(GetFieldName(0, 17), "");  // Transcript has 17 columns
    // Column 35 is past the widest table, whose columns run from 0 to 34, so it is out of range
    // whatever the table.
    EXPECT_EQ(GetFieldName(0, 35), "");
    EXPECT_EQ(GetFieldType(20, 0), kTypeIdentity);
    // A type lookup has no empty string to return, so 0 stands for no such column.
    EXPECT_EQ(GetFieldType(38, 0), 0);
    EXPECT_EQ(GetFieldSize(2, 7), 1025);
    EXPECT_EQ(GetFieldSize(14, 17), 1);  // Character.Active defaults to 1
    EXPECT_EQ(GetFieldSize(kQVReportResultItems, QVReportResultItems::ReportGUID), 1);
    EXPECT_EQ(GetFieldType(kQVReportResultItems, QVReportResultItems::ReportGUID), kTypeGuid);
    EXPECT_EQ(GetFieldName(kAnnotation, Annotation::RawLocation5), "RawLocation5");
    EXPECT_EQ(GetFieldName(kCaseInfo, CaseInfo::MinorVersion), "MinorVersion");
    // Each call returns the same object, so callers may keep the reference.
    EXPECT_EQ(&GetSchemaInfo(), &GetSchemaInfo());
    // One fewer than the tables that can be looked up: index 37 is valid above, which makes 38.
    EXPECT_EQ(GetSchemaInfo().tableCount, 37);
    EXPECT_EQ(GetSchemaInfo().columnSizes, GetSchemaInfo().columnSizes2);
}

// Aliases are unique but for KC, which two tables share.
TEST(BinderSchema, AliasesAreUniqueButForKC) {
    // A multiset keeps repeated aliases, so the count below can tell one use from two; a set would
    // hide the duplicate.
    std::multiset<std::string> aliases;
    for (int t = 0; t < kSchemaTableCount; ++t)
        aliases.insert(GetTableAlias(t));
    for (const std::string& a : aliases)
        EXPECT_EQ(aliases.count(a), a == "KC" ? 2u : 1u) << a;
    EXPECT_EQ(GetTableAlias(kKeyFactsCharacters), "KC");
    EXPECT_EQ(GetTableAlias(kQuillmarkFlags), "KC");
}

// The column enumerations agree with the table, column by column.
TEST(BinderSchema, EnumerationsMatchTheTable) {
    // The enumerations are written by hand beside the table, so a column added to only one of them
    // shows up as a difference here.
    EXPECT_EQ(GetColumnCount(kTranscript), Transcript::ColumnCount);
    EXPECT_EQ(GetColumnCount(kAnnotation), Annotation::ColumnCount);
    EXPECT_EQ(GetColumnCount(kCharacter), Character::ColumnCount);
    EXPECT_EQ(GetColumnCount(kQVRptIssues), 1);
    EXPECT_EQ(FindTable("ContentLocks"), kContentLocks);
    EXPECT_EQ(FindColumn(kContentLocks, "LockOwner"), ContentLocks::LockOwner);
    int columns = 0;
    for (int t = 0; t < kSchemaTableCount; ++t)
        columns += GetColumnCount(t);
    // The sum covers the tables not compared by name above: a column added to or dropped from one
    // of them changes the total.
    EXPECT_EQ(columns, 315);
    EXPECT_TRUE(IsKeyColumn(kIssueKeyFacts, IssueKeyFacts::KeyFactId));
    EXPECT_TRUE(IsKeyColumn(kTranscript, Transcript::TranscriptId));
    // The name does not decide: ReplicateKey is not a key column, while both columns checked
    // before it are.
    EXPECT_FALSE(IsKeyColumn(kReplicateInfo, ReplicateInfo::ReplicateKey));
}

}  // namespace
