// The default sort orders: the issue list's defaults, what the registry
// changes of them, what destroying the sorter stores (read back through
// the registry calls), and the order a case query set built without a
// sort gets from them.
#include "caselib/framework/defaultsorter.h"

#include "binderdb/binderqueryset.h"
#include "binderdb/binderschema.h"
#include "caselib/framework/tests/casefixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace bndSchema;

// The issue names in the order a set of the query kind, built without a
// sort, reads them.
class IssueNameSet : public CBinderQuerySet {
public:
    IssueNameSet(CBinderDB* db, int kind) : CBinderQuerySet(db, 1), m_kind(kind)
    {
        AddField(kIssue, Issue::IssueId);
        AddField(kIssue, Issue::Name);
        SetSortOrder(kIssue, Issue::IssueId);
    }
    int32_t GetDataKind() override { return CBinderDataTypes::eNone; }
    int GetSortContext() override { return m_kind; }
    bool LoadCurrentRecord() override
    {
        name = GetFieldString(kIssue, Issue::Name);
        return true;
    }
    bool SetDataToRecordset() override { return false; }
    std::string name;

private:
    int m_kind;
};

class DefaultSorterTest : public casetest::CaseTest {
protected:
    void SetUp() override
    {
        CaseTest::SetUp();
        InstallDefaultSorter();
    }
    void TearDown() override
    {
        SetDefaultSortProvider(nullptr);
        DestroyCachedSettings();
        CaseTest::TearDown();
    }
    std::vector<std::string> Names(int kind)
    {
        IssueNameSet set(m_db.get(), kind);
        std::vector<std::string> names;
        if (!set.Open())
            return {"(not opened)"};
        for (bool more = set.MoveFirst(); more; more = set.MoveNext())
            names.push_back(set.name);
        return names;
    }
    void SeedIssues() { Exec({"INSERT INTO Issue (IssueId, Color, Name) VALUES (1, 0, 'Beta'), (2, 0, 'Alpha'), (3, 0, 'Gamma')"}); }
    // The sorter the next request makes, after these values were stored
    // (the sorter there is saves its own values as it goes).
    CDefaultSorter* Fresh(const std::vector<std::pair<std::string, uint32_t>>& values)
    {
        DestroyCachedSettings();
        for (const auto& [name, value] : values)
            fwtest::PutDword("CDefaultSorter", name, value);
        return GetDefaultSorter();
    }
};

// Without stored values the issue list is by name, descending; nothing
// else has a default.
TEST_F(DefaultSorterTest, EmptyRegistrySortsTheIssueListByNameDescending)
{
    SeedIssues();
    EXPECT_EQ(Names(CDefaultSorter::eQueryDefault), (std::vector<std::string>{"Gamma", "Beta", "Alpha"}));
    EXPECT_EQ(Names(CDefaultSorter::eQueryDetails), (std::vector<std::string>{"Beta", "Alpha", "Gamma"}));

    std::unique_ptr<CSortInfo> sort;
    CDefaultSorter* sorter = GetDefaultSorter();
    ASSERT_TRUE(sorter->GetPrimarySort(kIssue, sort, CDefaultSorter::eQueryDefault));
    EXPECT_EQ(sort->m_nTable, kIssue);
    EXPECT_EQ(sort->m_nField, Issue::Name);
    EXPECT_FALSE(sort->m_bAscending);
    EXPECT_FALSE(sorter->GetSecondarySort(kIssue, sort, CDefaultSorter::eQueryDefault)) << "the same column";
    EXPECT_EQ(sort, nullptr);
    struct Pair {
        int table;
        int kind;
    };
    for (const Pair& p : {Pair{kIssue, 2}, Pair{kIssue, 3}, Pair{kQvGroup, 1}, Pair{kTranscript, 1}, Pair{-1, 1}}) {
        SCOPED_TRACE(std::to_string(p.table) + "/" + std::to_string(p.kind));
        EXPECT_FALSE(sorter->GetPrimarySort(p.table, sort, p.kind));
        EXPECT_FALSE(sorter->GetSecondarySort(p.table, sort, p.kind));
        EXPECT_EQ(sort, nullptr);
    }
}

// Stored values take effect at the next creation; one that names no
// column of the schema is passed over.
TEST_F(DefaultSorterTest, StoredValuesChangeTheOrderAtTheNextCreation)
{
    SeedIssues();
    ASSERT_EQ(Names(1).front(), "Gamma");
    Fresh({{"Issue_Default_SortDes1", 0}});
    EXPECT_EQ(Names(1), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));

    // A secondary sort on another column: by colour (all the same), then by
    // id descending.
    CDefaultSorter* sorter = Fresh({{"Issue_Default_SortFld1", Issue::Color},
                                    {"Issue_Default_SortFld2", Issue::IssueId},
                                    {"Issue_Default_SortDes2", 1}});
    std::unique_ptr<CSortInfo> sort;
    ASSERT_TRUE(sorter->GetSecondarySort(kIssue, sort, 1));
    EXPECT_EQ(sort->m_nField, Issue::IssueId);
    EXPECT_FALSE(sort->m_bAscending);
    EXPECT_EQ(Names(1), (std::vector<std::string>{"Gamma", "Alpha", "Beta"}));

    // A table or column the schema does not have: the default pair stays
    // (a stored column is not taken with another pair's table).
    sorter = Fresh({{"Issue_Default_SortTbl1", 99}, {"Issue_Default_SortFld1", Issue::Color},
                    {"Issue_Default_SortTbl2", kIssue}, {"Issue_Default_SortFld2", 40}});
    ASSERT_TRUE(sorter->GetPrimarySort(kIssue, sort, 1));
    EXPECT_EQ(sort->m_nTable, kIssue);
    EXPECT_EQ(sort->m_nField, Issue::Name);
    EXPECT_FALSE(sorter->GetSecondarySort(kIssue, sort, 1));
    EXPECT_EQ(Names(1), (std::vector<std::string>{"Alpha", "Beta", "Gamma"})) << "the stored direction still holds";
}

// Destroying the sorter stores the issue slot's six values, and only them.
TEST_F(DefaultSorterTest, DestroyingTheSorterStoresTheIssueSlot)
{
    GetDefaultSorter();
    DestroyCachedSettings();
    const char* const names[] = {"Issue_Default_SortTbl1", "Issue_Default_SortFld1", "Issue_Default_SortDes1",
                                 "Issue_Default_SortTbl2", "Issue_Default_SortFld2", "Issue_Default_SortDes2"};
    const uint32_t values[] = {3, 2, 1, 3, 2, 1};
    for (size_t i = 0; i < std::size(names); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(fwtest::StoredDword("CDefaultSorter", names[i]), values[i]);
    }
    EXPECT_EQ(fwtest::ValueCount("CDefaultSorter"), 6);
}

// A case database going away stores the sorter's values and drops it.
TEST_F(DefaultSorterTest, CaseDatabaseGoingAwayStoresTheSorter)
{
    GetDefaultSorter();
    EXPECT_EQ(fwtest::ValueCount("CDefaultSorter"), 0);
    { CBinderDB other; }
    EXPECT_EQ(fwtest::ValueCount("CDefaultSorter"), 6);
    EXPECT_EQ(fwtest::StoredDword("CDefaultSorter", "Issue_Default_SortFld1"), uint32_t(Issue::Name));
}

}  // namespace
