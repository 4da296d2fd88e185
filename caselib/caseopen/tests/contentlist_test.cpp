// The content selection list and its data sources over a case made from the
// template; rows are seeded with SQL and the selection is read from the
// content set the list is bound to.
#include "caselib/caseopen/contentlist.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "binderdb/datagroup.h"
#include "caselib/caseopen/contentsources.h"
#include "caselib/framework/bndctrlevent.h"
#include "caselib/framework/keyfactctlr.h"
#include "caselib/framework/replicationevents.h"
#include "caselib/framework/tests/casefixture.h"
#include "adapters/ui/commands.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using List = CContentSelectionListCtrl;

class Producer : public CEventProducer {
public:
    std::string ProducerName() const override { return "Test"; }
};

// The list's parent, counting the refresh messages it is posted.
class Owner : public CWnd {
    QV_DECLARE_MESSAGE_MAP()
public:
    intptr_t OnRefreshed(intptr_t, intptr_t)
    {
        ++refreshed;
        return 0;
    }
    int refreshed = 0;
};

}  // namespace

QV_BEGIN_MESSAGE_MAP(Owner, CWnd)
    QV_ON_MESSAGE(CContentSelectionListCtrl::kWmContentListRefreshed, OnRefreshed)
QV_END_MESSAGE_MAP()

namespace {

class ContentListTest : public casetest::CaseTest {
protected:
    void SetUp() override
    {
        CaseTest::SetUp();
        m_list = std::make_unique<List>(m_registry, 3);
        m_list->SetParent(m_shell);
        m_list->resize(400, 300);
    }
    void TearDown() override
    {
        m_list.reset();
        CaseTest::TearDown();
    }

    // Research items (id, title, date or NULL).
    void SeedResearch(const std::vector<std::tuple<int, std::string, std::string>>& rows)
    {
        std::vector<std::string> sql;
        for (const auto& [id, title, date] : rows)
            sql.push_back("INSERT INTO Research (ResearchId, GUID, Title, Type, Author, Comments, Date) VALUES (" +
                          std::to_string(id) + ", 'r" + std::to_string(id) + "', '" + title + "', '', '', '', " +
                          (date.empty() ? "NULL" : "'" + date + "'") + ")");
        Exec(sql);
    }
    void SeedTranscripts(const std::vector<std::pair<int, std::string>>& rows)
    {
        std::vector<std::string> sql;
        for (const auto& [id, name] : rows)
            sql.push_back("INSERT INTO Transcript (TranscriptId, GUID, IsRealtime, DocumentType, Name, Comment, "
                          "Deponent, DepoAttorney, DepoParty, Volume, Defendant, Plaintiff, CaseNumber) VALUES (" +
                          std::to_string(id) + ", '{T" + std::to_string(id) + "}', 0, 0, '" + name +
                          "', '', '', '', '', '', '', '', '')");
        Exec(sql);
    }

    std::vector<std::string> Column(int column)
    {
        std::vector<std::string> texts;
        for (int row = 0; row < m_list->GetItemCount(); ++row)
            texts.push_back(m_list->GetItemText(row, column));
        return texts;
    }
    std::vector<int32_t> Ids()
    {
        std::vector<int32_t> ids;
        for (int row = 0; row < m_list->GetItemCount(); ++row)
            ids.push_back(m_list->GetRowItemId(row));
        return ids;
    }
    void ClickCheck(int row)
    {
        m_list->show();
        const QRect cell = m_list->visualRect(m_list->model()->index(row, 0));
        QTest::mouseClick(m_list->viewport(), Qt::LeftButton, {}, cell.center());
        QCoreApplication::sendPostedEvents();
    }

    std::unique_ptr<List> m_list;
};

// The header follows the bound set: everything selected through the all
// flag is state 0 with every row ticked, every row excluded is 1, anything
// between is 2; without a set the state is 2.
TEST_F(ContentListTest, HeaderStateFollowsTheSelection)
{
    SeedTranscripts({{1, "Adams"}, {2, "Baker"}, {3, "Clark"}});
    m_list->SetDataSource(new List::CTranscriptDataSource(m_list.get()), true);
    ASSERT_EQ(m_list->GetItemCount(), 3);
    EXPECT_EQ(m_list->GetHeaderCheckboxState(), kHeaderSomeSelected);

    CGroupContentSet set;
    set.SelectAll();
    m_list->SetSelection(&set);
    EXPECT_EQ(m_list->GetHeaderCheckboxState(), kHeaderAllSelected);
    for (int row = 0; row < 3; ++row)
        EXPECT_TRUE(m_list->IsItemSelected(row)) << row;

    set.SetSelected(2, false);
    m_list->RedrawList();
    EXPECT_EQ(m_list->GetHeaderCheckboxState(), kHeaderSomeSelected);
    std::vector<int32_t> checked;
    m_list->GetCheckedItemIds(checked);
    EXPECT_EQ(checked, (std::vector<int32_t>{1, 3}));

    set.SetSelected(1, false);
    set.SetSelected(3, false);
    m_list->RedrawList();
    EXPECT_EQ(m_list->GetHeaderCheckboxState(), kHeaderNoneSelected);
    checked.clear();
    m_list->GetCheckedItemIds(checked);
    EXPECT_TRUE(checked.empty());
}

// A click on a row's check adds its id to the included ids, or with the
// all flag takes it off the excluded ids; the header check selects all
// through the all flag rather than by listing ids.
TEST_F(ContentListTest, ChecksChangeTheBoundSet)
{
    SeedTranscripts({{1, "Adams"}, {2, "Baker"}});
    m_list->SetDataSource(new List::CTranscriptDataSource(m_list.get()), true);
    CGroupContentSet set;
    m_list->SetSelection(&set);
    ClickCheck(1);
    EXPECT_EQ(set.GetIncluded(), std::set<int32_t>{2});
    EXPECT_FALSE(set.GetAllFlag());

    m_list->OnHeaderClick(0, Qt::LeftButton);  // some selected: clears
    EXPECT_FALSE(set.GetAllFlag());
    EXPECT_TRUE(set.GetIncluded().empty());
    m_list->OnHeaderClick(0, Qt::LeftButton);  // none: selects all
    EXPECT_TRUE(set.SelectsAll());
    EXPECT_TRUE(set.GetIncluded().empty());

    ClickCheck(0);
    EXPECT_EQ(set.GetExcluded(), std::set<int32_t>{1});
    EXPECT_EQ(m_list->GetHeaderCheckboxState(), kHeaderSomeSelected);
    ClickCheck(1);
    EXPECT_EQ(set.GetExcluded(), (std::set<int32_t>{1, 2}));
    EXPECT_TRUE(set.GetAllFlag());
    EXPECT_EQ(m_list->GetHeaderCheckboxState(), kHeaderNoneSelected);
}

// Sorting by title ignores case; ascending then descending reverses the
// order, and rows with equal keys keep their previous order.
TEST_F(ContentListTest, SortingIsStableAndReversible)
{
    SeedResearch({{1, "beta", "2001-05-01"}, {2, "Alpha", "1999-01-02"}, {3, "alpha", "2001-05-01"},
                  {4, "Gamma", ""}});
    m_list->SetDataSource(new List::CResearchDataSource(m_list.get()), true);
    EXPECT_EQ(Column(1), (std::vector<std::string>{"Alpha", "alpha", "beta", "Gamma"}));

    m_list->SetSortColumn(2, true);
    // No date sorts as 0; equal dates keep the title order they had.
    EXPECT_EQ(Ids(), (std::vector<int32_t>{4, 2, 3, 1}));
    EXPECT_EQ(Column(2), (std::vector<std::string>{"", "Jan 02, 1999", "May 01, 2001", "May 01, 2001"}));
    m_list->SetSortColumn(2, false);
    EXPECT_EQ(Ids(), (std::vector<int32_t>{3, 1, 2, 4}));

    m_list->SetSortColumn(1, true);
    const std::vector<int32_t> ascending = Ids();
    m_list->SetSortColumn(1, false);
    std::vector<int32_t> descending = Ids();
    // The two "alpha" rows are equal keys: each sort keeps them in the order
    // they had (3 before 2, from the date order), so the reverse is not a
    // mirror there.
    EXPECT_EQ(ascending, (std::vector<int32_t>{3, 2, 1, 4}));
    EXPECT_EQ(descending, (std::vector<int32_t>{4, 1, 3, 2}));
}

// Each content table's source lists its rows with ids, GUIDs and the data
// type of the content.
TEST_F(ContentListTest, EachTableSourceListsItsRows)
{
    SeedContent();
    struct Row {
        const char* name;
        List::IDataSource* source;
        int count;
        int32_t dataType;
    };
    const Row rows[] = {
        {"transcripts", new List::CTranscriptDataSource(m_list.get()), 2, 0},
        {"documents", new List::CDocumentDataSource(m_list.get()), 4, 12},
        {"research", new List::CResearchDataSource(m_list.get()), 2, 20},
        {"pleadings", new List::CPleadingDataSource(m_list.get()), 2, 19},
        {"key facts", new List::CKeyFactDataSource(m_list.get(), true, true), 2, 21},
        {"characters", new List::CCharacterDataSource(m_list.get(), 7, true, 2, true), 2, 22},
        {"outlines", new List::COutlineDataSource(m_list.get()), 2, 30},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_list->SetDataSource(row.source, true);
        EXPECT_EQ(m_list->GetItemCount(), row.count);
        EXPECT_EQ(row.source->GetDataType(), row.dataType);
        EXPECT_EQ(row.source->GetItemId(row.count), -1);
        EXPECT_EQ(row.source->GetContentId(-1).GetNumber(), -1);
        EXPECT_GT(row.source->GetItemId(0), 0);
    }
    List::CTranscriptDataSource transcripts(m_list.get());
    transcripts.Reset(true);
    EXPECT_EQ(transcripts.GetContentId(0).GetGuid(), "t1");
}

// A table that does not open throws the source's text from SetDataSource.
TEST_F(ContentListTest, ClosedCaseFailsWithTheTablesText)
{
    ASSERT_TRUE(m_db->Close());
    struct Row {
        List::IDataSource* source;
        const char* text;
    };
    const Row rows[] = {
        {new List::CTranscriptDataSource(m_list.get()), "Failed to open transcript table."},
        {new List::CDocumentDataSource(m_list.get()), "Failed to open document table."},
        {new List::CResearchDataSource(m_list.get()), "Failed to open research table!"},
        {new List::CPleadingDataSource(m_list.get()), "Failed to open pleading table!"},
        {new List::CKeyFactDataSource(m_list.get(), true, true), "Failed to open the key facts table."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        try {
            m_list->SetDataSource(row.source, true);
            ADD_FAILURE() << "no exception";
        } catch (CSDException* caught) {
            const auto e = TakeException(caught);
            EXPECT_EQ(e->GetType(), 3);
            EXPECT_EQ(e->GetError(), row.text);
        }
    }
    m_list->SetDataSource(nullptr, false);
}

// Key facts added elsewhere reach the list through the key-fact event.
TEST_F(ContentListTest, KeyFactEventRereadsTheList)
{
    SeedContent();
    m_list->SetDataSource(new List::CKeyFactDataSource(m_list.get(), true, true), true);
    ASSERT_EQ(m_list->GetItemCount(), 2);
    Exec({"INSERT INTO KeyFact (KeyFactId, Title, Description, UserId) VALUES (3, 'A first', '', 1)"});
    Producer producer;
    bnd::CKeyFactCtlrEvent added(bnd::CKeyFactCtlrEvent::kInserted, 3, nullptr, 0, 0);
    producer.Fire(&added);
    ASSERT_EQ(m_list->GetItemCount(), 3);
    EXPECT_EQ(m_list->GetItemText(0, 1), "A first");
}

// Characters: the active ones only, titled from the string resources (the
// library's own texts), an organization with its picture.
TEST_F(ContentListTest, CharactersAreActiveAndTitledFromResources)
{
    SeedContent();
    // The display list's titles are the sort names the case keeps.
    Exec({"UPDATE Character SET Type = 1, Organization = 'Acme', SortCache = 'Acme' WHERE CharacterId = 3",
          "UPDATE Character SET LastName = 'Smith', Role = 'Witness', SortCache = 'Smith' WHERE CharacterId = 1"});
    m_list->SetColumnLayout(5);
    auto* source = new List::CCharacterDataSource(m_list.get(), 7, true, 2, true);
    m_list->SetDataSource(source, true);
    ASSERT_TRUE(source->DefineColumns());
    EXPECT_EQ(m_list->headerItem()->text(2).toStdString(), "Name");
    EXPECT_EQ(m_list->headerItem()->text(4).toStdString(), "Role");
    EXPECT_EQ(Column(2), (std::vector<std::string>{"Acme", "Smith"}));
    ASSERT_EQ(Ids(), (std::vector<int32_t>{3, 1}));  // "Acme" before "Smith"
    EXPECT_EQ(Column(3), (std::vector<std::string>{"Acme", ""}));
    EXPECT_EQ(Column(4), (std::vector<std::string>{"", "Witness"}));
    EXPECT_EQ(source->GetImage(0), 7);
    EXPECT_EQ(source->GetImage(1), -1);
}

// Outlines added, renamed and deleted elsewhere reach the list through the
// content controllers' events; an event about another content type is not
// an outline's.
TEST_F(ContentListTest, OutlineEventsKeepTheListCurrent)
{
    SeedContent();
    Exec({"UPDATE Outline SET Title = 'Beta' WHERE OutlineId = 1", "UPDATE Outline SET Title = 'Delta' WHERE OutlineId = 2"});
    m_list->SetDataSource(new List::COutlineDataSource(m_list.get()), true);
    ASSERT_EQ(Column(1), (std::vector<std::string>{"Beta", "Delta"}));
    Producer producer;
    auto send = [&](int32_t code, int32_t id, int32_t dataType) {
        CBndCtrlEvent event(10600, code);
        event.m_nId = id;
        event.m_nValue = dataType;
        producer.Fire(&event);
    };
    Exec({"INSERT INTO Outline (OutlineId, LastName, FirstName, DeponentType, Title, OutlineType, Comment, Created, "
          "Modified, Author, GUID) VALUES (3, '', '', 0, 'Charlie', 0, '', '2020-01-01', '2020-01-01', 1, 'o3')"});
    send(11, 3, 30);
    EXPECT_EQ(Column(1), (std::vector<std::string>{"Beta", "Charlie", "Delta"}));
    ASSERT_NE(m_list->currentItem(), nullptr);
    EXPECT_EQ(m_list->indexOfTopLevelItem(m_list->currentItem()), 1);

    Exec({"UPDATE Outline SET Title = 'Alpha' WHERE OutlineId = 2"});
    send(13, 2, 30);
    EXPECT_EQ(Column(1), (std::vector<std::string>{"Alpha", "Beta", "Charlie"}));
    EXPECT_EQ(m_list->indexOfTopLevelItem(m_list->currentItem()), 0);

    send(9, 1, 19);  // a pleading of the same id
    EXPECT_EQ(m_list->GetItemCount(), 3);
    send(9, 1, 30);
    EXPECT_EQ(Column(1), (std::vector<std::string>{"Alpha", "Charlie"}));
}

// Characters added, changed and deleted elsewhere reach the active list
// through the character controller's events, in the list's order, with the
// new or changed row selected; an inactive character stays out until it is
// made active.
TEST_F(ContentListTest, CharacterEventsKeepTheListCurrent)
{
    SeedContent();
    Exec({"UPDATE Character SET LastName = 'Smith', SortCache = 'Smith' WHERE CharacterId = 1",
          "UPDATE Character SET LastName = 'Abbot', SortCache = 'Abbot' WHERE CharacterId = 2",
          "UPDATE Character SET LastName = 'Young', SortCache = 'Young' WHERE CharacterId = 3"});
    m_list->SetDataSource(new List::CCharacterDataSource(m_list.get(), 7, true, 2, true), true);
    ASSERT_EQ(Column(2), (std::vector<std::string>{"Smith", "Young"}));
    const auto add = [](int id, const std::string& name, int active) {
        return "INSERT INTO Character (CharacterId, Type, FirstName, LastName, Role, Organization, Phone, Fax, Cell, "
               "Email, StreetAddress, City, StateProvince, PostalCode, CountryRegion, Comments, Active, SortCache) "
               "VALUES (" +
               std::to_string(id) + ", 0, '', '" + name + "', '', '', '', '', '', '', '', '', '', '', '', '', " +
               std::to_string(active) + ", '" + name + "')";
    };
    struct Row {
        const char* name;
        std::vector<std::string> sql;
        int32_t code;
        int32_t id;
        std::vector<std::string> names;
        int selected;  // -1: the event selects nothing
    };
    const std::vector<Row> rows = {
        {"an active character is added in order", {add(4, "Miller", 1)}, 11, 4, {"Miller", "Smith", "Young"}, 0},
        {"an inactive one is not", {add(5, "Baker", 0)}, 11, 5, {"Miller", "Smith", "Young"}, -1},
        {"a change to an unlisted inactive one", {}, 13, 2, {"Miller", "Smith", "Young"}, -1},
        {"a change that makes it active lists it",
         {"UPDATE Character SET Active = 1 WHERE CharacterId = 2"},
         13,
         2,
         {"Abbot", "Miller", "Smith", "Young"},
         0},
        {"a listed one is renamed and moves",
         {"UPDATE Character SET LastName = 'Nash', SortCache = 'Nash' WHERE CharacterId = 3"},
         13,
         3,
         {"Abbot", "Miller", "Nash", "Smith"},
         2},
        {"a deleted one goes", {"DELETE FROM Character WHERE CharacterId = 4"}, 9, 4, {"Abbot", "Nash", "Smith"}, -1},
        {"deleting one never listed", {}, 9, 99, {"Abbot", "Nash", "Smith"}, -1},
    };
    Producer producer;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (!row.sql.empty())
            Exec(row.sql);
        m_list->clearSelection();
        m_list->setCurrentItem(nullptr);
        CCharacterCtlrEvent event(row.code, row.id);
        producer.Fire(&event);
        EXPECT_EQ(Column(2), row.names);
        QTreeWidgetItem* current = m_list->currentItem();
        EXPECT_EQ(current != nullptr ? m_list->indexOfTopLevelItem(current) : -1, row.selected);
    }
}

// A refresh reads the row count again and tells the parent window.
TEST_F(ContentListTest, RefreshRereadsTheCountAndTellsTheParent)
{
    SeedTranscripts({{1, "Adams"}});
    Owner owner;
    m_list->setParent(&owner);
    auto* source = new List::CTranscriptDataSource(m_list.get());
    m_list->SetDataSource(source, true);
    ASSERT_EQ(m_list->GetItemCount(), 1);
    SeedTranscripts({{2, "Baker"}});
    source->Reset(true);
    m_list->Refresh();
    EXPECT_EQ(m_list->GetItemCount(), 2);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(owner.refreshed, 1);
    m_list->setParent(nullptr);
}

// A source that fails while its rows are shown leaves the list empty.
TEST_F(ContentListTest, FailingSourceEmptiesTheList)
{
    class Failing : public List::IDataSource {
    public:
        int Reset(bool) override { return 3; }
        int GetCount() override { return 3; }
        std::string GetText(int row, int) override
        {
            if (row == 2)
                ThrowSDExceptionFn(kSDErrorDatabase, "Failed to move to transcript record.", nullptr, "test", 1);
            return "row";
        }
        int32_t GetItemId(int row) override { return row + 1; }
        CContentId GetContentId(int row) override { return CContentId(row + 1, ""); }
        int32_t GetDataType() override { return 0; }
    };
    m_list->SetDataSource(new Failing, true);
    EXPECT_EQ(m_list->GetItemCount(), 0);
}

// Column layouts start with the ratios of their column count.
TEST_F(ContentListTest, ColumnLayoutsHaveTheirRatios)
{
    const struct {
        int columns;
        std::vector<float> ratios;
    } rows[] = {
        {3, {0.0f, 0.75f, 0.25f}},
        {4, {0.0f, 0.5f, 0.25f, 0.25f}},
        {5, {0.0f, 0.5f, 0.17f, 0.17f, 0.16f}},
        {2, {1.0f, 1.0f}},
    };
    for (const auto& row : rows) {
        List list(m_registry, row.columns);
        EXPECT_EQ(list.GetColumnRatios(), row.ratios) << row.columns;
        EXPECT_EQ(list.GetColumnLabels()[1], "Title");
    }
}

}  // namespace
