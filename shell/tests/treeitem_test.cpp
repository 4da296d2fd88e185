/*
 * Checks the tree item base class in three parts: the question asked before a delete, the answers
 * an item gives when nothing is overridden, and the placeholder entry that makes a node look
 * expandable. The delete test runs under a scripted hook that answers each message box and notes
 * its text and default button. The placeholder test needs entry and item linked in both directions
 * before SetHasChildren can act.
 */
#include "shell/navtree.h"
#include "shell/treeitem.h"

#include "adapters/ui/modal.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// The base class returns an empty kind name, and ConfirmDelete asks nothing for an empty one, so
// the tests need a subclass that can supply a name.
class CKindItem : public NavTreeItems::CTreeItem {
public:
    CKindItem(CNavTreeCtrl* tree, std::string kind) : CTreeItem(tree), m_kind(std::move(kind)) {}
    std::string GetKindName() override { return m_kind; }
    using CTreeItem::m_hItem;

private:
    std::string m_kind;
};

// Answers every message box with the button and records what it asked.
struct BoxScript {
    QMessageBox::StandardButton answer;
    std::vector<std::string> texts;
    std::vector<QMessageBox::StandardButton> defaults;
    SDReportHook oldReport = InstallModalReportHook();
    // The lambda captures this, so a BoxScript must stay where it was built. The vectors are
    // declared above the hook and therefore exist before it and are destroyed after it.
    CScopedModalHook hook{[this](QDialog& shown) {
        auto* box = qobject_cast<QMessageBox*>(&shown);
        if (!box)
            return 0;
        texts.push_back(box->text().toStdString());
        defaults.push_back(box->standardButton(box->defaultButton()));
        // button() gives null when the box does not offer the scripted answer; nothing is clicked
        // then, but the answer is still returned.
        if (QAbstractButton* button = box->button(answer))
            button->click();
        return static_cast<int>(answer);
    }};
    explicit BoxScript(QMessageBox::StandardButton a) : answer(a) {}
    ~BoxScript() { SetSDReportHook(oldReport); }
};

TEST(TreeItem, ConfirmDeleteAsksWithNoAsTheDefaultUnlessTheKindIsUnnamed)
{
    CNavTreeCtrl tree;
    {
        BoxScript script(QMessageBox::Yes);
        CKindItem unnamed(&tree, "");
        EXPECT_TRUE(unnamed.ConfirmDelete());
        // The scripted Yes would also make ConfirmDelete return true, so only the empty list shows
        // that no box appeared.
        EXPECT_TRUE(script.texts.empty());
    }
    struct Row {
        QMessageBox::StandardButton answer;
        bool confirmed;
    } rows[] = {{QMessageBox::Yes, true}, {QMessageBox::No, false}};
    for (const Row& row : rows) {
        BoxScript script(row.answer);
        CKindItem folder(&tree, "folder");
        EXPECT_EQ(folder.ConfirmDelete(), row.confirmed);
        ASSERT_EQ(script.texts.size(), 1u);
        EXPECT_EQ(script.texts[0], "Permanently delete the selected folder?");
        EXPECT_EQ(script.defaults[0], QMessageBox::No);
    }
}

TEST(TreeItem, BaseOperationsAreNeutral)
{
    CNavTreeCtrl tree;
    NavTreeItems::CTreeItem item(&tree);
    EXPECT_TRUE(item.OnClick());
    EXPECT_TRUE(item.OnSelect());
    EXPECT_TRUE(item.OnDoubleClick());
    EXPECT_EQ(item.GetContextMenuId(), -1);
    EXPECT_EQ(item.OnContextCmd(32845), 0);
    EXPECT_FALSE(item.Delete(true));
    EXPECT_FALSE(item.ShowProperties(true));
    EXPECT_FALSE(item.CopyToClipboard(true, true));
    EXPECT_EQ(item.GetAnnotID(), 0xFFFFFFFFu);
    EXPECT_EQ(item.GetContentNumber(), 0);
    EXPECT_EQ(item.GetContentId(), nullptr);
    EXPECT_EQ(item.GetKindName(), "");
    bool absolute = false;
    EXPECT_EQ(item.Compare(item, 1, absolute), 0);
    CCmdUI ui(32845);
    item.UpdateCommandUI(ui);
    // Comparing with an optional that holds false fails on an empty one, so the item must have
    // disabled the command itself.
    EXPECT_EQ(ui.Enabled(), std::optional<bool>(false));
    EXPECT_EQ(item.GetTree(), &tree);
    EXPECT_EQ(item.GetTreeItem(), nullptr);
    item.SetHasChildren(true);  // no entry yet: nothing happens
}

TEST(TreeItem, SetHasChildrenAddsAndRemovesOnlyThePlaceholder)
{
    CNavTreeCtrl tree;
    auto* item = tree.Adopt(std::make_unique<CKindItem>(&tree, "x"));
    HTREEITEM entry = tree.InsertItem("item");
    // Links the entry to its item; SetTreeItem then gives the item its entry, without which
    // SetHasChildren does nothing.
    tree.SetItemObject(entry, item);
    item->SetTreeItem(entry);

    // No child: marked expanded once, so no placeholder is expected.
    item->SetHasChildren(false);
    EXPECT_EQ(tree.GetItemState(entry, TVIS_EXPANDEDONCE), TVIS_EXPANDEDONCE);

    // Real children stay.
    auto* child = tree.Adopt(std::make_unique<CKindItem>(&tree, "child"));
    HTREEITEM real = tree.InsertItem("real", entry);
    tree.SetItemObject(real, child);
    tree.Expand(entry, TVE_EXPAND);
    item->SetHasChildren(false);
    EXPECT_EQ(tree.GetChildItem(entry), real);

    // true on an expanded entry: collapsed, an empty second child added.
    ASSERT_TRUE(entry->isExpanded());
    item->SetHasChildren(true);
    EXPECT_FALSE(entry->isExpanded());
    HTREEITEM placeholder = tree.GetNextSiblingItem(real);
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(tree.GetItemText(placeholder), "");
    // Item data of 0 and an empty text are what mark this entry as the placeholder.
    EXPECT_EQ(tree.GetItemData(placeholder), 0u);
    EXPECT_EQ(tree.GetNextSiblingItem(placeholder), nullptr);

    // A placeholder first child goes, and the entry collapses.
    HTREEITEM lone = tree.InsertItem("lone");
    auto* loneItem = tree.Adopt(std::make_unique<CKindItem>(&tree, "y"));
    tree.SetItemObject(lone, loneItem);
    loneItem->SetTreeItem(lone);
    loneItem->SetHasChildren(true);
    ASSERT_NE(tree.GetChildItem(lone), nullptr);
    // Here the placeholder is the first child, so it is removed; above, a real first child made
    // the same call leave the children alone.
    loneItem->SetHasChildren(false);
    EXPECT_EQ(tree.GetChildItem(lone), nullptr);
    EXPECT_FALSE(lone->isExpanded());
}

}  // namespace
