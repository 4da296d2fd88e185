/*
 * Drives a real navigation tree in a shown window with mouse, keyboard, command and event input,
 * and checks what reaches the items. Scripted items write each call they receive as a line to a
 * shared log, so most tests clear the log, act once and compare the lines in order. The fixture
 * points the log at itself and builds three root entries; a scripted item is adopted by the tree
 * first and then inserts its own entry. The tree owns the items, so the fixture's raw item
 * pointers dangle once their entry has been removed.
 */
#include "shell/navtree.h"

#include "adapters/ui/modal.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Points at the log of the living NavFixture and is null between fixtures. Only one fixture may
// exist at a time, since a second would take over the pointer.
std::vector<std::string>* g_log = nullptr;
void Log(const std::string& line)
{
    // Items destroyed after the fixture has cleared the pointer still call Log from their
    // destructors; their lines are dropped here.
    if (g_log)
        g_log->push_back(line);
}

// An item whose answers the test sets and whose calls it records.
class CScriptItem : public NavTreeItems::CTreeItem {
public:
    CScriptItem(CNavTreeCtrl* tree, std::string name, int sortValue = 0)
        : CTreeItem(tree), m_name(std::move(name)), m_nSort(sortValue)
    {
    }
    // The destructor line is how tests see when the tree deletes an item. The name is still
    // readable because members are destroyed after this body.
    ~CScriptItem() override { Log("~" + m_name); }

    // Inserts itself the way the item classes do.
    HTREEITEM Insert(HTREEITEM parent = TVI_ROOT)
    {
        // The handle must be stored before the object is bound, because RemoveSelf, SetId and
        // OnExpanding all work through m_hItem. The item must already have been adopted, or
        // nothing owns it.
        m_hItem = m_pTree->InsertItem(m_name, parent);
        m_pTree->SetItemObject(m_hItem, this);
        return m_hItem;
    }

    bool OnClick() override
    {
        Log("click " + m_name);
        // Reading m_name after RemoveSelf relies on the tree putting off the deletion until the
        // click has been dispatched. Were the object deleted inside RemoveEntry, the next Log
        // would read freed memory.
        if (removeOnGesture) {
            RemoveSelf();
            Log("after " + m_name);  // the object lives until the gesture ends
        }
        return true;
    }
    // The comma operator logs first and then yields true as the result.
    bool OnSelect() override { return Log("select " + m_name), true; }
    bool OnDoubleClick() override
    {
        Log("open " + m_name);
        if (removeOnGesture)
            RemoveSelf();
        return doubleClickAnswer;  // the object lives until the gesture ends
    }
    // What an item removing its own entry does.
    void RemoveSelf() { m_pTree->RemoveEntry(m_hItem); }
    // The argument is true when the entry has been expanded before. The child state is logged
    // before a child is added, so "children 0" on a first expansion proves that the placeholder
    // had already gone. Only the first expansion adds "<name>.child"; adding one each time would
    // pile up duplicates.
    void OnExpanding(bool before) override
    {
        Log("expanding " + m_name + (before ? " again" : "") + " children " +
            std::to_string(m_pTree->GetChildItem(m_hItem) ? 1 : 0));
        if (!before)
            m_pTree->Adopt(std::make_unique<CScriptItem>(m_pTree, m_name + ".child"))->Insert(m_hItem);
    }
    int32_t GetContextMenuId() override { return menuId; }
    // Key 1 compares names and every other key compares m_nSort by subtraction, which suits the
    // small values used here. With keepSign set, the caller is told through the absolute flag not
    // to reverse the result for a descending order. The cast has no check, so each item compared
    // must be a CScriptItem.
    int Compare(const CTreeItem& other, int32_t key, bool& absolute) override
    {
        absolute = keepSign;
        const auto& o = static_cast<const CScriptItem&>(other);
        return key == 1 ? m_name.compare(o.m_name) : m_nSort - o.m_nSort;
    }
    // Asking returns the deletable flag and leaves no trace. The real call only logs and reports
    // success; it does not remove the entry, so a test can go on using the item after a delete
    // command.
    bool Delete(bool onlyAsk) override { return onlyAsk ? deletable : (Log("delete " + m_name), true); }
    // The answer is the copy flag itself, so copying is allowed and cutting refused. A cut that is
    // run anyway is still logged, which shows whether the command arrived.
    bool CopyToClipboard(bool copy, bool onlyAsk) override
    {
        if (!onlyAsk)
            Log(std::string(copy ? "copy " : "cut ") + m_name);
        return copy;
    }
    void UpdateCommandUI(CCmdUI& ui) override { ui.Enable(true); }
    std::string GetKindName() override { return kindName; }
    const CContentId* GetContentId() override { return &id; }
    void UpdateText() override { Log("text " + m_name); }
    // A new id, bound again as the item classes do while they have an
    // entry (the tree finds roots by id).
    void SetId(const CContentId& newId)
    {
        id = newId;
        // Before insertion there is no entry to bind, and Insert will bind with the id held then.
        // Afterwards the tree has to be told, or lookups would go on answering for the old id.
        if (m_hItem)
            m_pTree->SetItemObject(m_hItem, this);
    }

    std::string kindName;
    // Returned by OnDoubleClick: true lets the tree go on to toggle the expansion, false stops it.
    bool doubleClickAnswer = true;
    // Applies to click and double click alike, so the first of the two to arrive removes the
    // entry.
    bool removeOnGesture = false;
    bool deletable = true;
    bool keepSign = false;
    // -1 means that the item has no context menu, and a right click then only selects it.
    int32_t menuId = -1;
    CContentId id;
    std::string m_name;
    int m_nSort;
};

// Behaves exactly like its base and differs only in type, so that lookups by class can tell two
// roots with the same id apart.
class COtherItem : public CScriptItem {
public:
    using CScriptItem::CScriptItem;
};

class CTestNavTree : public CNavTreeCtrl {
public:
    std::vector<int32_t> menus;
    int opened = 0;
    int closing = 0;
    int32_t defaultMenu = -1;

protected:
    // Records each requested id, even when no menu is opened. By default it returns null, so a
    // right click leaves only this record; with openMenus set it returns a menu owned by the tree,
    // which the test can then show and hide itself.
    QMenu* PopupMenu(int32_t menuId, const QPoint&) override
    {
        menus.push_back(menuId);
        if (!openMenus)
            return nullptr;
        lastMenu = new QMenu(this);
        return lastMenu;
    }

public:
    bool openMenus = false;
    QMenu* lastMenu = nullptr;
    int32_t GetDefaultContextMenuId() override { return defaultMenu; }
    void OnBundleOpened() override { ++opened; }
    void OnBundleClosing() override { ++closing; }
};

// Holds the log, the window and a tree with three roots. The log is declared before the window and
// therefore outlives it during destruction.
struct NavFixture {
    std::vector<std::string> log;
    QWidget window;
    CTestNavTree* tree = new CTestNavTree;
    CScriptItem* alpha;
    CScriptItem* beta;
    CScriptItem* gamma;

    NavFixture()
    {
        g_log = &log;
        window.resize(300, 240);
        // The tree is created on the heap as a child of the window, so it goes with the window
        // unless a test deletes it first.
        EXPECT_TRUE(tree->Create(&window, 1001, WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT));
        tree->setGeometry(0, 0, 300, 240);
        // Names and values are chosen so that the orders differ: insertion gives gamma, alpha,
        // beta; names give alpha, beta, gamma; values give gamma 1, beta 2, alpha 3. A sort that
        // did nothing or used the wrong key therefore shows in the result.
        gamma = tree->Adopt(std::make_unique<CScriptItem>(tree, "gamma", 1));
        alpha = tree->Adopt(std::make_unique<CScriptItem>(tree, "alpha", 3));
        beta = tree->Adopt(std::make_unique<CScriptItem>(tree, "beta", 2));
        gamma->Insert();
        alpha->Insert();
        beta->Insert();
        window.show();
        // Item rectangles and synthetic mouse input need a window that is laid out and on screen,
        // and the command tests need the tree to hold the focus. The pending events are processed
        // last so that both have settled.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        tree->setFocus();
        QApplication::processEvents();
    }
    // Runs before the members are destroyed, so the items deleted along with the window log
    // nothing.
    ~NavFixture() { g_log = nullptr; }
    QPoint Centre(CScriptItem* item) const
    {
        QRect rect;
        // The last argument asks for the rectangle of the text alone, so that a click at its
        // centre lands on the caption and not on the expand button or the state image.
        EXPECT_TRUE(tree->GetItemRect(item->GetTreeItem(), &rect, true));
        return rect.center();
    }
    // Walks the siblings from the first root, so the names come in tree order and include entries
    // that have no item object.
    std::vector<std::string> RootNames() const
    {
        std::vector<std::string> names;
        for (HTREEITEM h = tree->GetRootItem(); h; h = tree->GetNextSiblingItem(h))
            names.push_back(tree->GetItemText(h));
        return names;
    }
};

TEST(NavTree, CreateCutsTheStateImagesAndTakesGreenAsTransparent)
{
    NavFixture f;
    const std::vector<QPixmap>* images = f.tree->GetImageList(TVSIL_STATE);
    ASSERT_NE(images, nullptr);
    ASSERT_EQ(images->size(), static_cast<size_t>(NavTreeImage::kCount));
    EXPECT_EQ((*images)[0].size(), QSize(16, 16));
    EXPECT_EQ(f.tree->GetImageList(TVSIL_NORMAL), nullptr);
    // The folder's corner is background: transparent, not green.
    EXPECT_EQ(qAlpha((*images)[NavTreeImage::kFolder].toImage().pixel(0, 15)), 0);
    // A new tree starts with key 1, ascending. The sorting tests depend on this when they ask for
    // the same order again.
    EXPECT_EQ(f.tree->GetSortOrder(), (TreeSortOrder{1, 1}));
}

// The state image stands before the entry's text; the styled caption moves
// right of it.
TEST(NavTree, StateImagesStandBeforeTheText)
{
    NavFixture f;
    HTREEITEM entry = f.alpha->GetTreeItem();
    QRect before;
    ASSERT_TRUE(f.tree->GetItemRect(entry, &before, true));
    f.tree->SetItemStateImage(entry, NavTreeImage::kFolder);
    EXPECT_EQ(f.tree->GetItemStateImage(entry), NavTreeImage::kFolder);
    // The image index is also visible through the classic state bits, so both ways of reading it
    // must agree.
    EXPECT_EQ(f.tree->GetItemState(entry, TVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(NavTreeImage::kFolder));
    QRect after;
    ASSERT_TRUE(f.tree->GetItemRect(entry, &after, true));
    // The images are 16 pixels wide, so the text has to move right by at least that much.
    EXPECT_GE(after.left(), before.left() + 16);
    // The folder's yellow is painted in the row.
    f.tree->viewport()->repaint();
    const QImage image = f.tree->viewport()->grab().toImage();
    bool yellow = false;
    // Scans one pixel row through the middle of the entry, only left of the text, so that a match
    // can come from the image but not from the caption.
    for (int x = 0; x < after.left(); ++x)
        yellow |= image.pixelColor(x, after.center().y()) == QColor(0xF8, 0xD8, 0x68);
    EXPECT_TRUE(yellow);

    // Index 0 in the state bits means no image and reads back as -1. An index outside the image
    // list, such as 99, also reads as -1, while a valid index written through the bits comes back
    // unchanged.
    f.tree->SetItemState(entry, INDEXTOSTATEIMAGEMASK(0), TVIS_STATEIMAGEMASK);
    EXPECT_EQ(f.tree->GetItemStateImage(entry), -1);
    f.tree->SetItemStateImage(entry, 99);
    EXPECT_EQ(f.tree->GetItemStateImage(entry), -1);
    f.tree->SetItemState(entry, INDEXTOSTATEIMAGEMASK(2), TVIS_STATEIMAGEMASK);
    EXPECT_EQ(f.tree->GetItemStateImage(entry), NavTreeImage::kPageWithTag);
}

// The first expansion removes the placeholder before the item fills its
// children; later ones leave the children alone.
TEST(NavTree, FirstExpansionRemovesThePlaceholderOnce)
{
    NavFixture f;
    f.alpha->SetHasChildren(true);
    HTREEITEM entry = f.alpha->GetTreeItem();
    // Cleared after the set-up so that the comparison sees only what the expansion causes.
    f.log.clear();
    entry->setExpanded(true);
    EXPECT_EQ(f.log, std::vector<std::string>{"expanding alpha children 0"});
    ASSERT_NE(f.tree->GetChildItem(entry), nullptr);
    EXPECT_EQ(f.tree->GetItemText(f.tree->GetChildItem(entry)), "alpha.child");

    entry->setExpanded(false);
    f.log.clear();
    entry->setExpanded(true);
    EXPECT_EQ(f.log, std::vector<std::string>{"expanding alpha again children 1"});
    EXPECT_EQ(f.tree->GetItemText(f.tree->GetChildItem(entry)), "alpha.child");
}

// A real child that arrived before the first expansion (no placeholder)
// is no placeholder: the expansion keeps it.
TEST(NavTree, FirstExpansionKeepsARealFirstChild)
{
    NavFixture f;
    auto* child = f.tree->Adopt(std::make_unique<CScriptItem>(f.tree, "early"));
    child->Insert(f.alpha->GetTreeItem());
    HTREEITEM entry = f.alpha->GetTreeItem();
    entry->setExpanded(true);
    ASSERT_NE(f.tree->GetChildItem(entry), nullptr);
    // Compares the object and not just the presence of a child: the scripted item may add
    // "alpha.child" during this expansion, which would hide the loss of the early one.
    EXPECT_EQ(f.tree->GetItemObject(f.tree->GetChildItem(entry)), child);
}

TEST(NavTree, DoubleClickOpensAndExpandsUnlessTheItemHandledIt)
{
    for (bool answer : {true, false}) {
        SCOPED_TRACE(answer);
        // A fresh fixture for each answer, because the expanded state left by the first round
        // would decide the second.
        NavFixture f;
        f.alpha->SetHasChildren(true);
        f.alpha->doubleClickAnswer = answer;
        f.log.clear();
        const QPoint point = f.Centre(f.alpha);
        // Sends the full press, release, double click, release sequence, as a real double click
        // arrives, so the tree also handles the single click that comes first.
        QTest::mousePress(f.tree->viewport(), Qt::LeftButton, {}, point);
        QTest::mouseRelease(f.tree->viewport(), Qt::LeftButton, {}, point);
        QTest::mouseDClick(f.tree->viewport(), Qt::LeftButton, {}, point);
        QTest::mouseRelease(f.tree->viewport(), Qt::LeftButton, {}, point);
        // Searched for instead of compared as a whole, since the click and the expansion write
        // lines of their own.
        EXPECT_NE(std::find(f.log.begin(), f.log.end(), "open alpha"), f.log.end());
        EXPECT_EQ(f.alpha->GetTreeItem()->isExpanded(), answer);
    }
}

// An item may remove its own entry in its gesture operation; the tree must
// not touch the entry afterwards.
TEST(NavTree, AnItemThatRemovesItsEntryOnAGestureLeavesTheTreeSound)
{
    NavFixture f;
    f.alpha->removeOnGesture = true;
    QTest::mouseClick(f.tree->viewport(), Qt::LeftButton, {}, f.Centre(f.alpha));
    EXPECT_EQ(f.RootNames(), (std::vector<std::string>{"gamma", "beta"}));

    f.beta->removeOnGesture = true;
    f.beta->doubleClickAnswer = true;  // would ask for the expand toggle
    const QPoint point = f.Centre(f.beta);
    f.tree->SelectItem(f.beta->GetTreeItem());
    // The double click is sent on its own. A press and release before it would reach OnClick,
    // which would already remove beta, and the double click would find no entry. The answer true
    // then asks the tree to toggle an entry that has just gone.
    QMouseEvent dbl(QEvent::MouseButtonDblClick, point, f.tree->viewport()->mapToGlobal(point), Qt::LeftButton,
                    Qt::LeftButton, {});
    QApplication::sendEvent(f.tree->viewport(), &dbl);
    EXPECT_EQ(f.RootNames(), (std::vector<std::string>{"gamma"}));
}

// Objects removed during a gesture or an event delivery are deleted when it
// has ended, not under the code that removed them; outside any dispatch at
// once.
TEST(NavTree, RemovedObjectsLiveUntilTheDispatchEnds)
{
    NavFixture f;
    f.alpha->removeOnGesture = true;
    f.log.clear();
    QTest::mouseClick(f.tree->viewport(), Qt::LeftButton, {}, f.Centre(f.alpha));
    EXPECT_EQ(f.log, (std::vector<std::string>{"click alpha", "after alpha", "~alpha"}));

    // Removes an entry from inside an event delivery and then reads the item's name. Like the
    // click case, this holds only while the deletion waits for the delivery to end.
    struct Remover : CEventConsumer {
        NavFixture* f = nullptr;
        CScriptItem* item = nullptr;
        void Consume(CDrxEvent*) override
        {
            f->tree->RemoveEntry(item->GetTreeItem());
            Log("removed " + item->m_name);
        }
        std::string ConsumerName() const override { return "remover"; }
    } remover;
    remover.f = &f;
    remover.item = f.beta;
    remover.Subscribe(DrxEventType::kBundle, BundleEvent::kBundleSaved);
    f.log.clear();
    struct News : CEventProducer {
        std::string ProducerName() const override { return "test"; }
    } news;
    news.FireSimple(DrxEventType::kBundle, BundleEvent::kBundleSaved);
    // "removed beta" before "~beta" shows that the object outlived the consumer's code, and both
    // lines being there right after FireSimple shows that the deletion did not wait for the event
    // loop.
    EXPECT_EQ(f.log, (std::vector<std::string>{"removed beta", "~beta"}));
    EXPECT_EQ(f.RootNames(), (std::vector<std::string>{"gamma"}));

    f.log.clear();
    f.tree->RemoveEntry(f.gamma->GetTreeItem());
    EXPECT_EQ(f.log, std::vector<std::string>{"~gamma"});
    EXPECT_EQ(f.tree->GetCount(), 0u);
}

TEST(NavTree, ClickAndKeyboardSelectionReachTheItem)
{
    NavFixture f;
    f.log.clear();
    QTest::mouseClick(f.tree->viewport(), Qt::LeftButton, {}, f.Centre(f.alpha));
    // A mouse click reports only OnClick, without an extra "select alpha", although the selection
    // moves to alpha.
    EXPECT_EQ(f.log, std::vector<std::string>{"click alpha"});
    f.log.clear();
    // Moves from alpha to the next entry in insertion order, which is beta. Selection by keyboard
    // goes to OnSelect, and Return goes to the same handler as a double click.
    QTest::keyClick(f.tree, Qt::Key_Down);
    EXPECT_EQ(f.log, std::vector<std::string>{"select beta"});
    f.log.clear();
    QTest::keyClick(f.tree, Qt::Key_Return);
    EXPECT_EQ(f.log, std::vector<std::string>{"open beta"});
}

TEST(NavTree, RightClickShowsTheItemsMenuOrOnlySelects)
{
    NavFixture f;
    f.tree->SelectItem(f.gamma->GetTreeItem());
    // Empty space without a default menu: nothing, the selection stays.
    QTest::mouseClick(f.tree->viewport(), Qt::RightButton, {}, QPoint(150, 230));
    // The point lies below the three rows in the 240 pixel high tree, so it hits no entry.
    EXPECT_TRUE(f.tree->menus.empty());
    EXPECT_EQ(f.tree->GetSelectedItem(), f.gamma->GetTreeItem());
    // An item without a menu is only selected.
    QTest::mouseClick(f.tree->viewport(), Qt::RightButton, {}, f.Centre(f.beta));
    EXPECT_TRUE(f.tree->menus.empty());
    EXPECT_EQ(f.tree->GetSelectedItem(), f.beta->GetTreeItem());
    // An item with a menu shows it and leaves the selection.
    f.alpha->menuId = 8200;
    // The test's tree returns no menu here, but the requested id is recorded. Beta stays selected
    // from the step before.
    QTest::mouseClick(f.tree->viewport(), Qt::RightButton, {}, f.Centre(f.alpha));
    EXPECT_EQ(f.tree->menus, std::vector<int32_t>{8200});
    EXPECT_EQ(f.tree->GetSelectedItem(), f.beta->GetTreeItem());
    f.tree->defaultMenu = 8300;
    QTest::mouseClick(f.tree->viewport(), Qt::RightButton, {}, QPoint(150, 230));
    // The same empty spot now asks for the tree's own menu, because a default id has been set.
    EXPECT_EQ(f.tree->menus.back(), 8300);
}

// The tree's commands act on its target only while it has the focus;
// without it they pass on along the route, undecided.
TEST(NavTree, CommandsNeedTheFocusAndATarget)
{
    NavFixture f;
    f.tree->SelectItem(f.alpha->GetTreeItem());
    f.log.clear();

    struct Row {
        int id;
        const char* logged;
    } rows[] = {{ID_EDIT_CLEAR, "delete alpha"}, {ID_EDIT_COPY, "copy alpha"}, {ID_EDIT_CUT, "cut alpha"},
                {ID_NAVTREE_OPEN, "open alpha"}};
    // All four commands can run on the same target because the scripted Delete only logs and
    // leaves the entry in place. The empty kind name keeps the delete command from asking first.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        f.log.clear();
        // A null second argument runs the command; with a CCmdUI the same call only asks for its
        // state.
        EXPECT_TRUE(f.tree->OnCmdMsg(row.id, nullptr));
        EXPECT_EQ(f.log, std::vector<std::string>{row.logged});
    }
    CCmdUI cut(ID_EDIT_CUT);
    EXPECT_TRUE(f.tree->OnCmdMsg(ID_EDIT_CUT, &cut));
    EXPECT_EQ(cut.Enabled(), std::optional<bool>(false));  // the item cannot cut
    CCmdUI clear(ID_EDIT_CLEAR);
    f.tree->OnCmdMsg(ID_EDIT_CLEAR, &clear);
    EXPECT_EQ(clear.Enabled(), std::optional<bool>(true));

    // No target: delete disabled, properties left as it was.
    f.tree->SelectItem(nullptr);
    CCmdUI none(ID_EDIT_CLEAR);
    EXPECT_TRUE(f.tree->OnCmdMsg(ID_EDIT_CLEAR, &none));
    EXPECT_EQ(none.Enabled(), std::optional<bool>(false));
    CCmdUI props(ID_NAVTREE_PROPERTIES);
    EXPECT_TRUE(f.tree->OnCmdMsg(ID_NAVTREE_PROPERTIES, &props));
    // The call reports the command as handled but leaves the state unset, which is different from
    // disabling it.
    EXPECT_FALSE(props.Enabled().has_value());

    // Another window has the focus: nothing handled, nothing decided.
    f.tree->SelectItem(f.alpha->GetTreeItem());
    // A sibling widget that accepts the focus takes it from the tree; the target stays selected,
    // so the focus alone accounts for the different results below.
    auto* other = new QWidget(&f.window);
    other->setFocusPolicy(Qt::StrongFocus);
    other->show();
    other->setFocus();
    QApplication::processEvents();
    ASSERT_FALSE(f.tree->hasFocus());
    f.log.clear();
    EXPECT_FALSE(f.tree->OnCmdMsg(ID_EDIT_CLEAR, nullptr));
    CCmdUI away(ID_EDIT_CLEAR);
    EXPECT_FALSE(f.tree->OnCmdMsg(ID_EDIT_CLEAR, &away));
    EXPECT_FALSE(away.Enabled().has_value());
    EXPECT_FALSE(f.tree->HasCommandHandler(ID_EDIT_COPY));
    EXPECT_TRUE(f.log.empty());
}

// Delete asks first when the item's kind has a name; No leaves it alone.
TEST(NavTree, DeleteAsksAndNoKeepsTheItem)
{
    NavFixture f;
    f.alpha->kindName = "transcript";
    f.tree->SelectItem(f.alpha->GetTreeItem());
    // The previous report hook is kept and put back at the end, so later tests do not inherit this
    // one.
    const SDReportHook oldReport = InstallModalReportHook();
    for (QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
        std::vector<std::string> asked;
        // Stands in for the user: it records the question, clicks the wanted button and returns
        // that button as the dialog's result. The hook is scoped to one round and refers to the
        // list declared just before it, which outlives it.
        CScopedModalHook hook([&](QDialog& shown) {
            auto* box = qobject_cast<QMessageBox*>(&shown);
            if (!box)
                return 0;
            asked.push_back(box->text().toStdString());
            box->button(answer)->click();
            return static_cast<int>(answer);
        });
        f.log.clear();
        EXPECT_TRUE(f.tree->OnCmdMsg(ID_EDIT_CLEAR, nullptr));
        EXPECT_EQ(asked, std::vector<std::string>{"Permanently delete the selected transcript?"});
        // The log must be empty for No and must not be empty for Yes.
        EXPECT_EQ(f.log.empty(), answer == QMessageBox::No);
    }
    SetSDReportHook(oldReport);
}

TEST(NavTree, SortingFollowsTheOrderAndForce)
{
    NavFixture f;
    // Key 1 ascending is already the stored order, so without force the entries would stay as
    // inserted: gamma, alpha, beta.
    f.tree->SortChildren(nullptr, {1, 1}, true);
    EXPECT_EQ(f.RootNames(), (std::vector<std::string>{"alpha", "beta", "gamma"}));

    // Same order without force: a disturbed tree stays as it is.
    HTREEITEM moved = f.tree->InsertItem("zeta", nullptr, TVI_FIRST);
    f.tree->SortChildren(nullptr, {1, 1}, false);
    EXPECT_EQ(f.RootNames().front(), "zeta");
    f.tree->DeleteItem(moved);
    // Reverse first, then force: re-sorted.
    f.tree->SortChildren(nullptr, {1, 0}, false);
    // A changed order sorts even without force.
    EXPECT_EQ(f.RootNames(), (std::vector<std::string>{"gamma", "beta", "alpha"}));
    // An item that keeps its sign is not reversed.
    for (CScriptItem* item : {f.alpha, f.beta, f.gamma})
        item->keepSign = true;
    f.tree->SortChildren(nullptr, {1, 0}, true);
    // The order is descending, yet the result is ascending, because each comparison asked for its
    // sign to be kept.
    EXPECT_EQ(f.RootNames(), (std::vector<std::string>{"alpha", "beta", "gamma"}));
    // Key 0: stored, nothing sorted.
    f.tree->SortChildren(nullptr, {0, 1}, false);
    // Key 0 is stored as the new order while the entries stay as the previous sort left them.
    EXPECT_EQ(f.tree->GetSortOrder().nSortKey, 0);
    EXPECT_EQ(f.RootNames(), (std::vector<std::string>{"alpha", "beta", "gamma"}));
    // By date (the second key).
    for (CScriptItem* item : {f.alpha, f.beta, f.gamma})
        item->keepSign = false;
    f.tree->SortChildren(nullptr, {2, 1}, false);
    // Key 2 compares the values 1, 2 and 3, which puts gamma first and alpha last.
    EXPECT_EQ(f.RootNames(), (std::vector<std::string>{"gamma", "beta", "alpha"}));

    f.log.clear();
    f.tree->SortChildren(nullptr, {1, 1}, false);
    f.tree->InsertItem("aaa", nullptr, TVI_LAST);
    f.tree->RefreshItems();
    // Each item is refreshed once, in tree order. The entry "aaa" has no item, so it logs nothing
    // but must survive the refresh.
    EXPECT_EQ(f.log, (std::vector<std::string>{"text alpha", "text beta", "text gamma"}));
    EXPECT_EQ(f.RootNames().size(), 4u) << "an entry without an item is kept";
}

TEST(NavTree, FindRootItemMatchesClassAndId)
{
    NavFixture f;
    f.alpha->SetId(CContentId(7, "guid-a"));
    f.beta->SetId(CContentId(-1, "guid-b"));
    auto* other = f.tree->Adopt(std::make_unique<COtherItem>(f.tree, "other"));
    // Set directly, without SetId, because the item has no entry yet; Insert binds it with this
    // id.
    other->id = CContentId(-1, "guid-b");
    other->Insert();

    // A positive id decides alone: 7 matches whatever the text says, and 8 fails although its text
    // is alpha's. With -1 the text decides, and it is case-sensitive.
    EXPECT_EQ(f.tree->FindRootItem<CScriptItem>(CContentId(7, "anything")), f.alpha->GetTreeItem());
    EXPECT_EQ(f.tree->FindRootItem<CScriptItem>(CContentId(8, "guid-a")), nullptr);
    EXPECT_EQ(f.tree->FindRootItem<CScriptItem>(CContentId(-1, "guid-b")), f.beta->GetTreeItem());
    // Beta has the same id and stands earlier in the tree, so the search must pass over it because
    // of its class.
    EXPECT_EQ(f.tree->FindRootItem<COtherItem>(CContentId(-1, "guid-b")), other->GetTreeItem());
    EXPECT_EQ(f.tree->FindRootItem<CScriptItem>(CContentId(-1, "GUID-B")), nullptr);
    EXPECT_EQ(f.tree->FindRootItemByText<COtherItem>("guid-b"), other->GetTreeItem());
    EXPECT_EQ(f.tree->FindRootItemByText<COtherItem>("guid-a"), nullptr);
}

// The roots are found through an index: it follows removals, new ids,
// moves by sorting and the deletion of everything; of two roots with one id
// the first in tree order answers, and entries below the roots are never
// found.
TEST(NavTree, FindRootItemFollowsRemovalsNewIdsAndTreeOrder)
{
    NavFixture f;
    f.alpha->SetId(CContentId(7, "guid-a"));
    f.beta->SetId(CContentId(-1, "guid-b"));
    auto* delta = f.tree->Adopt(std::make_unique<CScriptItem>(f.tree, "delta", 5));
    auto* epsilon = f.tree->Adopt(std::make_unique<CScriptItem>(f.tree, "epsilon", 4));
    delta->id = CContentId(9, "guid-d");
    epsilon->id = CContentId(9, "guid-e");
    delta->Insert();
    epsilon->Insert();
    auto* child = f.tree->Adopt(std::make_unique<CScriptItem>(f.tree, "child"));
    child->id = CContentId(11, "guid-c");
    child->Insert(f.gamma->GetTreeItem());
    // Accepts every item, so a null result below comes from the id or the position and not from
    // the class.
    const auto anyItem = [](NavTreeItems::CTreeItem&) { return true; };

    // Delta and epsilon share the number 9, and delta was inserted first. The text "none" plays no
    // part because the number decides.
    EXPECT_EQ(f.tree->FindRootItem<CScriptItem>(CContentId(9, "none")), delta->GetTreeItem());
    f.tree->SortChildren(nullptr, {2, 1}, true);  // epsilon (4) before delta (5)
    EXPECT_EQ(f.tree->FindRootItem<CScriptItem>(CContentId(9, "none")), epsilon->GetTreeItem());
    EXPECT_EQ(f.tree->FindRootItem(anyItem, CContentId(11, "guid-c")), nullptr);
    EXPECT_EQ(f.tree->FindRootItemByText(anyItem, "guid-c"), nullptr);

    f.tree->RemoveEntry(f.alpha->GetTreeItem());
    EXPECT_EQ(f.tree->FindRootItem(anyItem, CContentId(7, "guid-a")), nullptr);
    EXPECT_EQ(f.tree->FindRootItemByText(anyItem, "guid-a"), nullptr);

    // Both halves of the id change, so neither the old text nor the old number may lead to beta
    // any more.
    f.beta->SetId(CContentId(3, "guid-b2"));
    EXPECT_EQ(f.tree->FindRootItem(anyItem, CContentId(-1, "guid-b")), nullptr);
    EXPECT_EQ(f.tree->FindRootItem(anyItem, CContentId(3, "other")), f.beta->GetTreeItem());
    EXPECT_EQ(f.tree->FindRootItemByText(anyItem, "guid-b2"), f.beta->GetTreeItem());

    f.tree->DeleteAllItems();
    EXPECT_EQ(f.tree->FindRootItem(anyItem, CContentId(9, "none")), nullptr);
    EXPECT_EQ(f.tree->FindRootItemByText(anyItem, "guid-b2"), nullptr);
}

// A new last entry goes where a forced (stable) sort would put it: after
// the entries it ties with, reversed orders and kept signs included; the
// selection stays where it was.
TEST(NavTree, PlaceSortedPutsANewEntryWhereAForcedSortWould)
{
    struct Case {
        TreeSortOrder order;
        bool keepSign;
        const char* name;
        int value;  // the key-2 value; alpha 3, beta 2, gamma 1
        std::vector<std::string> expected;
    };
    // A tie goes after its equal in either direction: delta with value 2 follows beta (2) both in
    // gamma 1, beta 2, delta 2, alpha 3 and in alpha 3, beta 2, delta 2, gamma 1. With kept signs,
    // the descending order puts delta (0) first. With key 0 the new entry stays last.
    const Case cases[] = {
        {{1, 1}, false, "beta", 9, {"alpha", "beta", "beta", "gamma"}},
        {{1, 1}, false, "aardvark", 9, {"aardvark", "alpha", "beta", "gamma"}},
        {{1, 1}, false, "zulu", 9, {"alpha", "beta", "gamma", "zulu"}},
        {{1, 0}, false, "delta", 9, {"gamma", "delta", "beta", "alpha"}},
        {{2, 1}, false, "delta", 2, {"gamma", "beta", "delta", "alpha"}},
        {{2, 0}, false, "delta", 2, {"alpha", "beta", "delta", "gamma"}},
        {{2, 0}, true, "delta", 0, {"delta", "gamma", "beta", "alpha"}},
        {{0, 1}, false, "aardvark", 0, {"alpha", "beta", "gamma", "aardvark"}},
    };
    for (const Case& c : cases) {
        NavFixture f;
        // Gives each case the same starting order. The key 0 case depends on it, since its own
        // sort moves nothing.
        f.tree->SortChildren(nullptr, {1, 1}, true);
        for (CScriptItem* item : {f.alpha, f.beta, f.gamma})
            item->keepSign = c.keepSign;
        f.tree->SortChildren(nullptr, c.order, true);
        f.tree->SelectItem(f.beta->GetTreeItem());
        auto* added = f.tree->Adopt(std::make_unique<CScriptItem>(f.tree, c.name, c.value));
        added->keepSign = c.keepSign;
        HTREEITEM entry = added->Insert();
        f.tree->PlaceSorted(entry);
        const std::string label = std::string(c.name) + " key " + std::to_string(c.order.nSortKey) +
                                  (c.order.bAscending ? " up" : " down");
        EXPECT_EQ(f.RootNames(), c.expected) << label;
        // The handle must still name the same entry after the move, with its item bound to it.
        EXPECT_EQ(f.tree->GetItemObject(entry), added) << label;
        EXPECT_EQ(f.tree->GetSelectedItem(), f.beta->GetTreeItem()) << label;
    }
}

// The context menu's command acts on the right-clicked entry, not on the
// selection, although the menu outlives the click.
TEST(NavTree, TheContextMenusCommandActsOnTheClickedEntry)
{
    NavFixture f;
    f.tree->SelectItem(f.beta->GetTreeItem());
    f.alpha->menuId = 8200;
    f.tree->openMenus = true;
    QTest::mouseClick(f.tree->viewport(), Qt::RightButton, {}, f.Centre(f.alpha));
    ASSERT_NE(f.tree->lastMenu, nullptr);
    // The click has returned while the menu still exists, so the tree must remember the clicked
    // entry separately from the selection.
    EXPECT_EQ(f.tree->GetCommandTarget(), f.alpha->GetTreeItem());
    EXPECT_EQ(f.tree->GetSelectedItem(), f.beta->GetTreeItem());
    // The menu closes, then its command runs.
    f.tree->lastMenu->show();
    f.tree->lastMenu->hide();
    f.log.clear();
    EXPECT_TRUE(f.tree->OnCmdMsg(ID_EDIT_CLEAR, nullptr));
    // The target has to survive the hiding of the menu, because the command arrives only after
    // that.
    EXPECT_EQ(f.log, std::vector<std::string>{"delete alpha"});
    QApplication::processEvents();
    // The mark on the clicked entry is checked only after pending events have run, and the
    // original selection must be intact.
    EXPECT_EQ(f.tree->GetDropHilightItem(), nullptr);
    EXPECT_EQ(f.tree->GetSelectedItem(), f.beta->GetTreeItem());
    // The expected name includes the anonymous namespace, so renaming or moving the class changes
    // it.
    EXPECT_EQ(f.tree->ConsumerName(), "(anonymous namespace)::CTestNavTree");
}

class CBundleNews : public CEventProducer {
public:
    std::string ProducerName() const override { return "test"; }
};

TEST(NavTree, BundleEventsReachTheTree)
{
    NavFixture f;
    CBundleNews news;
    news.FireSimple(DrxEventType::kBundle, BundleEvent::kBundleOpened);
    news.FireSimple(DrxEventType::kBundle, BundleEvent::kBundleClosing);
    // The saved event must move neither counter. No event loop runs before the checks, so delivery
    // has to happen within FireSimple.
    news.FireSimple(DrxEventType::kBundle, BundleEvent::kBundleSaved);
    EXPECT_EQ(f.tree->opened, 1);
    EXPECT_EQ(f.tree->closing, 1);
}

// The tree owns its items: deleting all entries and destroying the window
// delete every item object, children included.
TEST(NavTree, ItemObjectsGoWithTheEntries)
{
    {
        NavFixture f;
        f.alpha->SetHasChildren(true);
        // Expanding creates alpha.child, so four objects have to go, not three.
        f.alpha->GetTreeItem()->setExpanded(true);
        f.log.clear();
        EXPECT_TRUE(f.tree->DeleteAllItems());
        // Sorted because the order of deletion is not part of what is checked.
        std::sort(f.log.begin(), f.log.end());
        EXPECT_EQ(f.log, (std::vector<std::string>{"~alpha", "~alpha.child", "~beta", "~gamma"}));
        EXPECT_EQ(f.tree->GetCount(), 0u);
    }
    std::vector<std::string> log;
    {
        NavFixture f;
        f.log.clear();
        // Deletes the tree directly while the log is still connected, so the destructor lines are
        // recorded. The window, destroyed later, no longer has it as a child.
        delete f.tree;
        // Copied out because the fixture's log ends with this block.
        log = f.log;
    }
    EXPECT_EQ(log.size(), 3u);
}

}  // namespace
