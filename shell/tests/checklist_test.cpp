// The check-box selection lists: row states and the header's summary,
// clicks and their notifications, the header check box, sorting, the
// column layout, and what the check cells show.
#include "widgets/checklist.h"

#include "util/ui/dialoghelpers.h"

#include <QCoreApplication>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// The dialog a list sits in: records what the list tells it.
class Owner : public CWnd {
    QV_DECLARE_MESSAGE_MAP()
public:
    intptr_t OnNotify(intptr_t id, intptr_t record)
    {
        const auto* nm = reinterpret_cast<const CNmListView*>(record);
        EXPECT_EQ(nm->hdr.idFrom, id);
        EXPECT_EQ(nm->hdr.code, kLvnSelectionToggled);
        notified.emplace_back(nm->iItem, int(nm->uNewState));
        return 0;
    }
    intptr_t OnClicked(intptr_t, intptr_t)
    {
        ++clicks;
        return 0;
    }
    intptr_t OnDblClick(intptr_t row, intptr_t column)
    {
        doubles.emplace_back(int(row), int(column));
        return 0;
    }
    std::vector<std::pair<int, int>> notified;
    std::vector<std::pair<int, int>> doubles;
    int clicks = 0;
};

// Rows listed in disabled are not enabled.
class List : public CCheckboxSelectionListCtrlEx {
public:
    using CCheckboxSelectionListCtrlEx::CCheckboxSelectionListCtrlEx;
    bool IsItemEnabled(int row) override { return disabled.count(row) == 0; }
    std::set<int> disabled;
};

}  // namespace

QV_BEGIN_MESSAGE_MAP(Owner, CWnd)
    QV_ON_MESSAGE(kWmNotify, OnNotify)
    QV_ON_MESSAGE(kWmChecklistClicked, OnClicked)
    QV_ON_MESSAGE(kWmChecklistDblClick, OnDblClick)
QV_END_MESSAGE_MAP()

namespace {

class ChecklistTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_owner.resize(400, 300);
        m_list = new List(true, 3, &m_owner);
        SetControlId(m_list, 1234);
        m_list->setGeometry(0, 0, 400, 300);
        m_list->SetColumnLabel("Title", 1);
        m_list->SetColumnLabel("Kind", 2);
        m_owner.show();
    }
    void Fill(const std::vector<std::string>& titles)
    {
        for (const std::string& title : titles)
            m_list->InsertItemWithSubitem(m_list->GetItemCount(), title.c_str(), false, 0, -1);
    }
    std::vector<std::string> Titles() const
    {
        std::vector<std::string> titles;
        for (int row = 0; row < m_list->GetItemCount(); ++row)
            titles.push_back(m_list->GetItemText(row, 1));
        return titles;
    }
    // A click in a row's cell of the column (x: offset from its left edge;
    // -1 the middle).
    void ClickCell(int row, int column, int x = -1)
    {
        const QRect cell = m_list->visualRect(m_list->model()->index(row, column));
        const QPoint at(x < 0 ? cell.center().x() : m_list->columnViewportPosition(column) + x, cell.center().y());
        QTest::mouseClick(m_list->viewport(), Qt::LeftButton, {}, at);
        QCoreApplication::sendPostedEvents();
    }
    void ClickHeader(int section)
    {
        QHeaderView* header = m_list->header();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                                 header->height() / 2));
    }

    Owner m_owner;
    List* m_list = nullptr;
};

TEST_F(ChecklistTest, StatesAndTheHeaderSummary)
{
    // Empty: uniform without a value; the header shows none.
    bool selected = true;
    EXPECT_TRUE(m_list->GetUniformSelection(selected));
    EXPECT_TRUE(selected) << "left as it was";
    EXPECT_EQ(m_list->GetHeaderCheckboxState(), kHeaderNoneSelected);
    EXPECT_FALSE(m_list->AreAllSelected());
    EXPECT_TRUE(m_list->AreNoneSelected());

    Fill({"a", "b", "c"});
    EXPECT_FALSE(m_list->SelectItem(1, false)) << "not selected: nothing to clear";
    struct Row {
        const char* name;
        std::vector<int> states;  // per row: 0, 1 or 2
        int header;
        bool allSelected;
    } rows[] = {
        {"none", {0, 0, 0}, kHeaderNoneSelected, false},
        {"all", {1, 1, 1}, kHeaderAllSelected, true},
        {"one partly among selected", {1, 2, 1}, kHeaderSomeSelected, true},
        {"fewer selected than rows", {1, 0, 1}, kHeaderSomeSelected, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_list->DeselectAll();
        for (int i = 0; i < 3; ++i) {
            if (row.states[size_t(i)] == 1)
                m_list->SelectItem(i, true);
            else if (row.states[size_t(i)] == 2)
                m_list->SetItemPartial(i);
        }
        EXPECT_EQ(m_list->GetHeaderCheckboxState(), row.header);
        EXPECT_EQ(m_list->GetCheckboxHeader()->GetCheckState(), row.header) << "the header follows";
        EXPECT_EQ(m_list->AreAllSelected(), row.allSelected);
    }
    // Only states 1 and 2 are stored.
    EXPECT_EQ(m_list->GetRowStates(), (std::map<int, uint8_t>{{0, 1}, {2, 1}}));

    // States left past the last row by a deletion do not count: every row
    // there is selected, and a stale state does not fill a gap.
    m_list->SelectAll();
    delete m_list->takeTopLevelItem(2);
    EXPECT_EQ(m_list->GetHeaderCheckboxState(), kHeaderAllSelected);
    m_list->SelectItem(1, false);
    EXPECT_EQ(m_list->GetHeaderCheckboxState(), kHeaderSomeSelected) << "two states stored, one of them stale";
}

TEST_F(ChecklistTest, ClicksToggleAndNotify)
{
    Fill({"a", "b", "c"});
    m_list->SetItemPartial(1);
    m_list->disabled = {2};

    ClickCell(0, 1);
    EXPECT_EQ(m_list->GetItemTriState(0), 1);
    EXPECT_EQ(m_list->GetCurrentRow(), 0);
    ClickCell(1, 1);  // partly selected becomes not selected
    EXPECT_EQ(m_list->GetItemTriState(1), 0);
    ClickCell(2, 0);  // a row that is not enabled still toggles
    EXPECT_EQ(m_list->GetItemTriState(2), 1);
    EXPECT_EQ(m_owner.notified, (std::vector<std::pair<int, int>>{{0, 1}, {1, 0}, {2, 1}}));
    EXPECT_EQ(m_owner.clicks, 3);

    // Below the rows: nothing changes, the click is still posted.
    QTest::mouseClick(m_list->viewport(), Qt::LeftButton, {}, QPoint(100, 250));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(m_owner.clicks, 4);
    EXPECT_EQ(m_owner.notified.size(), 3u);

    // Read only: the current row moves and the click is posted; no toggle.
    m_list->SetReadOnly(true);
    ClickCell(1, 1);
    EXPECT_EQ(m_list->GetCurrentRow(), 1);
    EXPECT_EQ(m_list->GetItemTriState(1), 0);
    EXPECT_EQ(m_owner.clicks, 5);
    EXPECT_EQ(m_owner.notified.size(), 3u);

    // A double click names the row and column.
    m_owner.doubles.clear();
    const QRect cell = m_list->visualRect(m_list->model()->index(2, 1));
    QTest::mouseDClick(m_list->viewport(), Qt::LeftButton, {}, cell.center());
    QCoreApplication::sendPostedEvents();
    ASSERT_FALSE(m_owner.doubles.empty());
    EXPECT_EQ(m_owner.doubles.back(), std::make_pair(2, 1));
}

// With toggling on row clicks off, only a click strictly inside the check
// column toggles.
TEST_F(ChecklistTest, CheckColumnEdgesDoNotToggle)
{
    Fill({"a"});
    m_list->m_bToggleOnRowClick = false;
    const int width = m_list->columnWidth(0);
    ASSERT_EQ(width, 20);
    struct Row {
        int column;
        int x;
        int state;
    } rows[] = {{0, 0, 0}, {1, 0, 0} /* the right edge: column 1's left */, {1, 30, 0}, {0, 10, 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.column) + "+" + std::to_string(row.x));
        ClickCell(0, row.column, row.x);
        EXPECT_EQ(m_list->GetItemTriState(0), row.state);
    }
}

TEST_F(ChecklistTest, HeaderCheckBoxSetsEveryRow)
{
    Fill({"a", "b", "c"});
    m_list->SelectItem(1, true);
    ASSERT_EQ(m_list->GetCheckboxHeader()->GetCheckState(), kHeaderSomeSelected);
    ClickHeader(0);
    EXPECT_TRUE(m_list->GetRowStates().empty());
    EXPECT_EQ(m_list->GetCheckboxHeader()->GetCheckState(), kHeaderNoneSelected);
    ClickHeader(0);
    EXPECT_TRUE(m_list->AreAllSelected());
    EXPECT_EQ(m_list->GetCheckboxHeader()->GetCheckState(), kHeaderAllSelected);
    EXPECT_EQ(m_owner.notified, (std::vector<std::pair<int, int>>{{-1, 0}, {-1, 1}}));

    m_list->SetReadOnly(true);
    EXPECT_TRUE(m_list->GetCheckboxHeader()->IsDisabled());
    ClickHeader(0);
    EXPECT_TRUE(m_list->AreAllSelected());
    EXPECT_EQ(m_owner.notified.size(), 2u);

    // The check box's item takes no sort arrow; the sort column keeps its.
    ClickHeader(1);
    ASSERT_EQ(m_list->GetHeaderSortFlags(1), kHdfSortUp);
    ClickHeader(0);
    EXPECT_EQ(m_list->GetHeaderSortFlags(1), kHdfSortUp);
    EXPECT_EQ(m_list->GetHeaderSortFlags(0), 0);
}

TEST_F(ChecklistTest, SortingCarriesSelectionAndCurrentRow)
{
    Fill({"pear", "Apple", "fig", "banana"});
    m_list->SelectItem(0, true);     // pear
    m_list->SetItemPartial(2);       // fig
    m_list->SetCurrentRow(3);        // banana

    ClickHeader(1);  // title, ascending (case-insensitive)
    EXPECT_EQ(Titles(), (std::vector<std::string>{"Apple", "banana", "fig", "pear"}));
    EXPECT_EQ(m_list->GetHeaderSortFlags(1), kHdfSortUp);
    EXPECT_EQ(m_list->GetItemTriState(3), 1);  // pear
    EXPECT_EQ(m_list->GetItemTriState(0), 0);  // Apple
    EXPECT_EQ(m_list->GetItemTriState(2), 2) << "fig stays partly selected";
    EXPECT_EQ(m_list->GetCurrentRow(), 1);   // banana
    ClickHeader(1);
    EXPECT_EQ(Titles(), (std::vector<std::string>{"pear", "fig", "banana", "Apple"}));
    EXPECT_EQ(m_list->GetHeaderSortFlags(1), kHdfSortDown);
    EXPECT_EQ(m_list->GetCurrentRow(), 2);
    EXPECT_EQ(m_list->GetItemTriState(1), 2) << "moved, fig is still partly selected";
    EXPECT_EQ(m_list->GetHeaderCheckboxState(), kHeaderSomeSelected);

    // By the check column (through the sortable layer: the header's item 0
    // is the check box): selected rows first, then last.
    m_list->SetSortColumn(0, true);
    EXPECT_EQ(m_list->GetHeaderSortFlags(1), 0) << "the old arrow goes";
    EXPECT_TRUE(m_list->IsItemSelected(0));
    EXPECT_TRUE(m_list->IsItemSelected(1));
    EXPECT_FALSE(m_list->IsItemSelected(2));
    EXPECT_FALSE(m_list->IsItemSelected(3));
    m_list->SetSortColumn(0, false);
    EXPECT_FALSE(m_list->IsItemSelected(0));
    EXPECT_TRUE(m_list->IsItemSelected(3));

    EXPECT_FALSE(m_list->SortTextItems(3, true, 0, -1)) << "no such column";
    EXPECT_FALSE(m_list->SortTextItems(1, true, 2, 2)) << "one row";
}

// Texts equal but for case keep the order the exchanges of the quicksort
// give them (it is not stable), item data and states travel with their
// rows, and a sort of part of the list leaves the rest where it was.
TEST_F(ChecklistTest, SortOrderOfCaseTwinsAndOfARange)
{
    const std::vector<std::string> titles{"b", "A", "a", "B", "c", "a", "C", "A"};
    for (size_t i = 0; i < titles.size(); ++i)
        m_list->InsertItemWithSubitem(int(i), titles[i].c_str(), false, intptr_t(i), -1);
    m_list->SelectItem(3, true);  // "B"
    m_list->SetItemPartial(6);    // "C"
    m_list->SetCurrentRow(1);     // "A"
    ASSERT_TRUE(m_list->SortTextItems(1, true, 0, -1));
    EXPECT_EQ(Titles(), (std::vector<std::string>{"a", "a", "A", "A", "b", "B", "c", "C"}));
    std::vector<intptr_t> data;
    for (int row = 0; row < m_list->GetItemCount(); ++row)
        data.push_back(m_list->GetItemData(row));
    EXPECT_EQ(data, (std::vector<intptr_t>{5, 2, 1, 7, 0, 3, 4, 6}));
    EXPECT_EQ(m_list->GetItemTriState(5), 1) << "B";
    EXPECT_EQ(m_list->GetItemTriState(7), 2) << "C";
    EXPECT_EQ(m_list->GetCurrentRow(), 2) << "the first A";
    EXPECT_EQ(m_list->GetHeaderCheckboxState(), kHeaderSomeSelected);

    // Rows 2 to 5 only, descending: rows 0, 1, 6 and 7 stay.
    ASSERT_TRUE(m_list->SortTextItems(1, false, 2, 5));
    EXPECT_EQ(Titles(), (std::vector<std::string>{"a", "a", "b", "B", "A", "A", "c", "C"}));
    EXPECT_EQ(m_list->GetItemData(5), 1);
    EXPECT_EQ(m_list->GetItemTriState(3), 1) << "B";
    EXPECT_EQ(m_list->GetItemTriState(7), 2) << "C, outside the range";
    EXPECT_EQ(m_list->GetCurrentRow(), 5) << "the first A";
}

// Sorting off: a header click neither sorts nor shows an arrow.
TEST(UnsortableChecklist, HeaderClicksDoNotSort)
{
    Owner owner;
    auto* list = new CCheckboxSelectionListCtrlEx(false, 2, &owner);
    list->setGeometry(0, 0, 300, 200);
    owner.show();
    for (const char* title : {"b", "a"})
        list->InsertItemWithSubitem(list->GetItemCount(), title, false, 0, -1);
    QHeaderView* header = list->header();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(1) + 10, header->height() / 2));
    EXPECT_EQ(list->GetItemText(0, 1), "b");
    EXPECT_EQ(list->GetSortColumn(), -1);
    EXPECT_EQ(list->GetHeaderSortFlags(1), 0);
}

TEST_F(ChecklistTest, InsertedRowsLeaveStatesWhereTheyWere)
{
    Fill({"a", "b"});
    m_list->SelectItem(1, true);
    m_list->InsertItemWithSubitem(0, "new", true, 0, -1);
    EXPECT_EQ(Titles(), (std::vector<std::string>{"new", "a", "b"}));
    EXPECT_TRUE(m_list->IsItemSelected(1)) << "the state stays on its index";
    EXPECT_FALSE(m_list->IsItemSelected(2));
    EXPECT_EQ(m_list->GetItemText(0, 0), "1") << "the flag is only the cell's text";
    EXPECT_FALSE(m_list->IsItemSelected(0));
}

// Three configured columns over a header of five: three remain, the third
// built again from its label and ratio.
TEST_F(ChecklistTest, SetupColumnsTrimsAndRebuildsTheLast)
{
    m_list->SetColumnCount(5);
    m_list->SetupColumns();
    ASSERT_EQ(m_list->columnCount(), 5);
    m_list->SetColumnCount(3);
    m_list->SetColumnLabel("Title", 1);
    m_list->SetColumnLabel("Kind", 2);
    m_list->SetColumnRatio(1, 0.75f);
    m_list->SetColumnRatio(2, 0.25f);
    m_list->setColumnWidth(1, 33);  // a configured column that exists keeps its width
    m_list->SetupColumns();
    EXPECT_EQ(m_list->columnCount(), 3);
    EXPECT_EQ(m_list->GetColumnCount(), 3);
    QTreeWidgetItem* head = m_list->headerItem();
    EXPECT_EQ(head->text(0), "Selected");
    EXPECT_EQ(m_list->columnWidth(0), 20);
    EXPECT_EQ(m_list->columnWidth(1), 33);
    EXPECT_EQ(head->text(2), "Kind");
    EXPECT_EQ(m_list->columnWidth(2), int(float(m_list->viewport()->width() - 20) * 0.25f));
    EXPECT_EQ(m_list->GetCheckColumn(), 0);

    // Deleting every column makes the next insertion build them again.
    m_list->DeleteAllColumns();
    EXPECT_EQ(m_list->columnCount(), 0);
    Fill({"x"});
    EXPECT_EQ(m_list->columnCount(), 3);
    EXPECT_EQ(m_list->GetItemText(0, 1), "x");
}

TEST(CheckCellLook, StatesRowsAndWindow)
{
    using Look = CCheckboxSelectionListCtrl::CheckLook;
    struct Row {
        const char* name;
        int state;
        bool rowEnabled;
        bool windowEnabled;
        bool readOnly;
        Look look;
    } rows[] = {
        {"not selected", 0, true, true, false, {Qt::Unchecked, true}},
        {"selected", 1, true, true, false, {Qt::Checked, true}},
        {"partly", 2, true, true, false, {Qt::PartiallyChecked, true}},
        {"row not enabled", 1, false, true, false, {Qt::PartiallyChecked, true}},
        {"read only", 1, true, true, true, {Qt::Checked, false}},
        {"window disabled", 0, true, false, false, {Qt::Unchecked, false}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CCheckboxSelectionListCtrl::CheckCellLook(row.state, row.rowEnabled, row.windowEnabled, row.readOnly),
                  row.look);
    }
}

// The three states draw three different boxes in the check cells.
TEST_F(ChecklistTest, CheckCellsShowTheirStates)
{
    Fill({"a", "b", "c"});
    m_list->SelectItem(1, true);
    m_list->SetItemPartial(2);
    QCoreApplication::processEvents();
    const QImage image = m_list->grab().toImage();
    const QPoint origin = m_list->viewport()->mapTo(m_list, QPoint(0, 0));
    std::vector<QImage> boxes;
    for (int row = 0; row < 3; ++row) {
        const QRect cell = m_list->GetCellRect(row, 0);
        ASSERT_EQ(cell.width(), 20);
        boxes.push_back(image.copy(origin.x() + cell.left() + 3, origin.y() + cell.center().y() - 7, 14, 14));
    }
    EXPECT_NE(boxes[0], boxes[1]);
    EXPECT_NE(boxes[1], boxes[2]);
    EXPECT_NE(boxes[0], boxes[2]);
}

TEST_F(ChecklistTest, ImagesComeFromTheProgramsPictures)
{
    EXPECT_EQ(m_list->AddImage(1), -1) << "no such picture";
    const int first = m_list->AddImage(8131);
    EXPECT_EQ(first, 0);
    ASSERT_FALSE(m_list->GetImageList().empty());
    EXPECT_EQ(m_list->GetImageList()[0].size(), QSize(16, 16));
    m_list->InsertItemWithSubitem(0, "pictured", false, 0x0000FF, 0);
    EXPECT_FALSE(m_list->topLevelItem(0)->icon(1).isNull());
    EXPECT_EQ(m_list->GetItemTextColor(0, 1), QColor(255, 0, 0)) << "item data is a colour value";
}

}  // namespace
