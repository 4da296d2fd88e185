/*
 * Tests a tree control's gesture reports, the styled captions painted on its entries, the mark-up
 * renderer and the sort-by toolbar. A recording subclass turns notifications into lines of text,
 * and a fixture shows that tree in an active window with three entries and an empty log; a test
 * acts, then compares the log. Selecting and expanding write to the log as well, so tests clear it
 * between preparation and the step they examine. Painting is judged by searching grabbed or drawn
 * images for colours.
 */
#include "shellbase/popupbutton.h"
#include "shell/sortbar.h"
#include "shell/styledtree.h"
#include "shell/xhtmldraw.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records every gesture operation the facade calls.
class CRecordingTree : public CTextStyleTreeCtrl {
public:
    // One line per notification in the order they arrive, such as "Expanded Alpha". Comparing the
    // whole vector therefore also proves that nothing else was reported.
    std::vector<std::string> calls;
    // This and the next two switches are the answers the overrides below give to the tree. As set
    // here, expansion is allowed, activation is left to the tree and the focus is not kept
    // elsewhere.
    bool allowExpand = true;
    bool handleActivation = false;
    bool keepFocus = false;
    // When set, a click moves the focus to this widget, as a handler that opens another window
    // would.
    QWidget* focusOnClick = nullptr;
    // The context item is cleared again after the menu call, so it is copied here while the call
    // is still running.
    HTREEITEM contextDuringCall = nullptr;

    using CTreeCtrlFacade::DeleteTreeItem;

protected:
    bool CanExpand(HTREEITEM item, bool once) override
    {
        // The once suffix is the only trace of the second argument, so tests can tell a first
        // expansion from a repeated one.
        calls.push_back("CanExpand " + GetItemText(item) + (once ? " once" : ""));
        return allowExpand;
    }
    void OnItemExpanded(HTREEITEM item) override { calls.push_back("Expanded " + GetItemText(item)); }
    void OnItemCollapsing(HTREEITEM item) override { calls.push_back("Collapsing " + GetItemText(item)); }
    void OnItemCollapsed(HTREEITEM item) override { calls.push_back("Collapsed " + GetItemText(item)); }
    void OnItemClicked(HTREEITEM item) override
    {
        calls.push_back("Clicked " + GetItemText(item));
        if (focusOnClick)
            focusOnClick->setFocus();
    }
    void OnSelectionChanged(HTREEITEM item) override { calls.push_back("Selected " + GetItemText(item)); }
    void OnItemActivated(HTREEITEM item, bool& handled) override
    {
        calls.push_back("Activated " + GetItemText(item));
        // Setting handled to true stops the tree's own reaction to the double click, which is to
        // toggle the entry.
        handled = handleActivation;
    }
    void OnItemContextMenu(HTREEITEM item, const QPoint&) override
    {
        calls.push_back("Menu " + GetItemText(item));
        contextDuringCall = GetContextItem();
    }
    void OnBackgroundContextMenu(const QPoint&) override { calls.push_back("Background menu"); }
    // Not logged, so a test that compares the whole log need not expect a line for this question.
    bool KeepFocusElsewhere(HTREEITEM, bool) override { return keepFocus; }
};

// The tree is a child of window, which deletes it with the fixture. The three entry pointers are
// valid only while their entries stay in the tree.
struct TreeFixture {
    QWidget window;
    CRecordingTree* tree;
    HTREEITEM a;
    HTREEITEM a1;
    HTREEITEM b;

    TreeFixture()
    {
        tree = new CRecordingTree;
        tree->setParent(&window);
        tree->setGeometry(0, 0, 300, 240);
        a = tree->InsertItem("Alpha");
        a1 = tree->InsertItem("Alpha one", a);
        b = tree->InsertItem("Beta");
        window.resize(300, 240);
        window.show();
        // A fatal ASSERT cannot be used in a constructor, because it expands to a return statement
        // with an operand.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        tree->setFocus();
        // Activation and focus changes may still be waiting as events. They are handled before the
        // log is cleared, so that nothing from the set-up shows up in a test.
        QApplication::processEvents();
        tree->calls.clear();
    }
    QPoint Centre(HTREEITEM item) const
    {
        QRect rect;
        // Passing true asks for the rectangle of the text alone, so a click at its centre hits the
        // label and not the expand sign. The point is in viewport coordinates, which is why the
        // mouse events go to the viewport.
        EXPECT_TRUE(tree->GetItemRect(item, &rect, true));
        return rect.center();
    }
    QWidget* Viewport() const { return tree->viewport(); }
};

// A user's double click: press, release, the double-click event, release.
void DoubleClick(QWidget* viewport, const QPoint& point)
{
    QTest::mousePress(viewport, Qt::LeftButton, {}, point);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, point);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, point);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, point);
}

TEST(FormatHtmlColor, QuotesTheHexTriplet)
{
    // The quotes are part of the result, so it can be put straight after an attribute's equals
    // sign.
    EXPECT_EQ(FormatHtmlColor(ColorRef(255, 0, 128)), "\"#FF0080\"");
    // Each channel takes two digits, red first; without the leading zeros 1, 2, 3 would shrink to
    // 123.
    EXPECT_EQ(FormatHtmlColor(ColorRef(1, 2, 3)), "\"#010203\"");
    EXPECT_EQ(FormatHtmlColor(ColorRef(255, 255, 255)), "\"#FFFFFF\"");
}

// A double click acts only on the entry the first click already selected;
// handling it keeps the tree from toggling the expansion.
TEST(TreeFacade, DoubleClickActivatesOnlyTheSelectedEntry)
{
    TreeFixture f;
    // The first of the two clicks selects Alpha, so the double-click event finds it selected and
    // activates it once.
    DoubleClick(f.Viewport(), f.Centre(f.a));
    ASSERT_EQ(f.tree->GetSelectedItem(), f.a);
    EXPECT_EQ(std::count(f.tree->calls.begin(), f.tree->calls.end(), "Activated Alpha"), 1);
    // Not handled: the tree's own toggle expanded it.
    EXPECT_TRUE(f.a->isExpanded());

    f.tree->calls.clear();
    f.tree->handleActivation = true;
    // Alpha is open at this point, so the tree's own toggle would close it. That it stays open
    // shows that the handled flag was obeyed.
    DoubleClick(f.Viewport(), f.Centre(f.a));
    EXPECT_EQ(std::count(f.tree->calls.begin(), f.tree->calls.end(), "Activated Alpha"), 1);
    EXPECT_TRUE(f.a->isExpanded()) << "a handled double click must not collapse";

    // A double click whose first click lands elsewhere: the double-click
    // event finds an entry that is not the selected one.
    f.tree->calls.clear();
    f.tree->SelectItem(f.a);
    // Sent alone, without a press on Beta before it, so that Alpha is still the selected entry
    // when the event arrives.
    QMouseEvent dbl(QEvent::MouseButtonDblClick, f.Centre(f.b), f.Viewport()->mapToGlobal(f.Centre(f.b)),
                    Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(f.Viewport(), &dbl);
    EXPECT_EQ(std::count(f.tree->calls.begin(), f.tree->calls.end(), "Activated Beta"), 0);
}

TEST(TreeFacade, EnterActivatesTheSelectedEntry)
{
    TreeFixture f;
    QTest::keyClick(f.tree, Qt::Key_Return);
    // The selection has not been set yet, so Enter must not activate the first entry. Other log
    // lines are tolerated, and the empty case is tested first because back() needs at least one
    // element.
    EXPECT_TRUE(f.tree->calls.empty() || f.tree->calls.back() != "Activated Alpha");
    f.tree->SelectItem(f.b);
    f.tree->calls.clear();
    QTest::keyClick(f.tree, Qt::Key_Return);
    EXPECT_EQ(f.tree->calls, std::vector<std::string>{"Activated Beta"});
}

// CanExpand can refuse an expansion; a collapse always goes through.
TEST(TreeFacade, ExpansionCanBeCancelledCollapseCannot)
{
    TreeFixture f;
    f.tree->allowExpand = false;
    f.a->setExpanded(true);
    EXPECT_FALSE(f.a->isExpanded());
    EXPECT_EQ(f.tree->calls, std::vector<std::string>{"CanExpand Alpha"});
    // A refused expansion does not count: the expanded-once state is set only after one that went
    // through, as the same check below shows.
    EXPECT_EQ(f.tree->GetItemState(f.a, TVIS_EXPANDEDONCE), 0u);

    f.tree->calls.clear();
    f.tree->allowExpand = true;
    f.a->setExpanded(true);
    EXPECT_TRUE(f.a->isExpanded());
    EXPECT_EQ(f.tree->calls, (std::vector<std::string>{"CanExpand Alpha", "Expanded Alpha"}));
    EXPECT_EQ(f.tree->GetItemState(f.a, TVIS_EXPANDEDONCE), TVIS_EXPANDEDONCE);

    f.tree->calls.clear();
    f.a->setExpanded(false);
    EXPECT_FALSE(f.a->isExpanded());
    // No CanExpand line appears here: a collapse is announced before and after, but never asked
    // for.
    EXPECT_EQ(f.tree->calls, (std::vector<std::string>{"Collapsing Alpha", "Collapsed Alpha"}));

    // The user's next expansion says it was expanded once before; the
    // program's Expand of such an entry runs quietly.
    f.tree->calls.clear();
    f.a->setExpanded(true);
    EXPECT_EQ(f.tree->calls.front(), "CanExpand Alpha once");
    f.tree->calls.clear();
    // Collapsed first so that the expansion has something to do. Unlike setExpanded, neither call
    // reports to the log.
    f.tree->Expand(f.a, TVE_COLLAPSE);
    f.tree->Expand(f.a, TVE_EXPAND);
    EXPECT_TRUE(f.a->isExpanded());
    EXPECT_TRUE(f.tree->calls.empty());
}

TEST(TreeFacade, SelectionByMouseIsTheClicksSelectionByKeyOrProgramIsReported)
{
    TreeFixture f;
    QTest::mouseClick(f.Viewport(), Qt::LeftButton, {}, f.Centre(f.b));
    EXPECT_EQ(f.tree->GetSelectedItem(), f.b);
    // The click also changes the selection, but it is reported as the click alone, so a handler
    // does not act twice on one gesture.
    EXPECT_EQ(f.tree->calls, std::vector<std::string>{"Clicked Beta"});

    f.tree->calls.clear();
    // Alpha is collapsed, so one step up from Beta passes over the hidden child and lands on
    // Alpha.
    QTest::keyClick(f.tree, Qt::Key_Up);
    EXPECT_EQ(f.tree->calls, std::vector<std::string>{"Selected Alpha"});

    f.tree->calls.clear();
    f.tree->SelectItem(f.b);
    EXPECT_EQ(f.tree->calls, std::vector<std::string>{"Selected Beta"});
}

TEST(TreeFacade, RightClickLeavesTheSelectionAndNamesTheContextItemDuringTheCall)
{
    TreeFixture f;
    f.tree->SelectItem(f.a);
    f.tree->calls.clear();
    // The point lies near the bottom of a view 240 high, below the two visible entries, so it hits
    // the background.
    QTest::mouseClick(f.Viewport(), Qt::RightButton, {}, QPoint(150, 230));
    EXPECT_EQ(f.tree->calls, std::vector<std::string>{"Background menu"});
    QTest::mouseClick(f.Viewport(), Qt::RightButton, {}, f.Centre(f.b));
    // Only the last line is compared, as the background line from the click before is still in the
    // log.
    EXPECT_EQ(f.tree->calls.back(), "Menu Beta");
    EXPECT_EQ(f.tree->contextDuringCall, f.b);
    // The context item is valid during the handler's call only. A handler that needs it later has
    // to keep it itself, as the recording tree does.
    EXPECT_EQ(f.tree->GetContextItem(), nullptr);
    EXPECT_EQ(f.tree->GetSelectedItem(), f.a);
}

// A click handler that opened another window keeps the focus there, even
// when the tree's own mouse handling takes it back afterwards.
TEST(TreeFacade, FocusGoesBackToTheWindowTheClickOpened)
{
    for (bool keep : {true, false}) {
        SCOPED_TRACE(keep);
        TreeFixture f;
        auto* edit = new QLineEdit(&f.window);
        // Kept to a 10 by 10 corner so that it does not cover Beta, where the click is aimed.
        edit->setGeometry(0, 0, 10, 10);
        edit->show();
        f.tree->setFocus();
        QApplication::processEvents();
        f.tree->keepFocus = keep;
        f.tree->focusOnClick = edit;
        QTest::mouseClick(f.Viewport(), Qt::LeftButton, {}, f.Centre(f.b));
        f.tree->setFocus();  // as a tree's own button-up handling does
        // Lets the message posted by the click run. That message moves the focus back to the edit
        // field after the tree has taken it, so the check must come after this.
        QApplication::processEvents();
        // Compares two truths: with keep set the edit field must have the focus, without it the
        // edit field must not.
        EXPECT_EQ(QApplication::focusWidget() == edit, keep);
    }
}

// The focus message names a window by address: only the one the tree
// remembered, while it lives, is ever touched.
TEST(TreeFacade, AFocusMessageForAGoneOrStrangeWindowDoesNothing)
{
    TreeFixture f;
    auto* edit = new QLineEdit(&f.window);
    edit->show();
    f.tree->keepFocus = true;
    f.tree->focusOnClick = edit;
    QTest::mouseClick(f.Viewport(), Qt::LeftButton, {}, f.Centre(f.b));
    // Turned into a number while the field still exists; after the delete it serves as a message
    // parameter and is never followed as a pointer.
    const intptr_t address = reinterpret_cast<intptr_t>(edit);
    delete edit;  // gone before the posted message runs
    f.tree->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), f.tree);
    // Alive, but not the window the tree remembered. Being declared after the fixture, it is
    // destroyed first and leaves its parent's child list, so the parent does not delete it too.
    QLineEdit stranger(&f.window);
    stranger.show();
    // An answer of 0 rather than an empty optional means the message was handled, yet the focus
    // stays where it was.
    EXPECT_EQ(SendMessage(f.tree, WM_TREE_RESTORE_FOCUS, 0, reinterpret_cast<intptr_t>(&stranger)),
              std::optional<intptr_t>(0));
    EXPECT_EQ(SendMessage(f.tree, WM_TREE_RESTORE_FOCUS, 0, address), std::optional<intptr_t>(0));
    EXPECT_EQ(QApplication::focusWidget(), f.tree);
}

// --- styled captions --------------------------------------------------------

TEST(TextStyleTree, DisplayTextFollowsSelectionAndFocus)
{
    CTextStyleTreeCtrl tree;
    HTREEITEM full = tree.InsertItem("plain");
    HTREEITEM twoForms = tree.InsertItem("plain2");
    HTREEITEM none = tree.InsertItem("plain3");
    // The three forms are normal, selected and selected without focus. The last is optional, and
    // the next entry goes without it.
    tree.SetItemStyledText(full, "N", "S", std::string("U"));
    tree.SetItemStyledText(twoForms, "N2", "S2");
    // An unselected entry shows N whatever the focus. Selected without focus gives U, or the
    // selected form when there is no U, as with S2. An entry without captions falls back on its
    // plain text.
    struct Row {
        HTREEITEM item;
        bool selected;
        bool focus;
        const char* shown;
    } rows[] = {
        {full, false, true, "N"},     {full, true, true, "S"},       {full, true, false, "U"},
        {full, false, false, "N"},    {twoForms, true, false, "S2"}, {twoForms, false, false, "N2"},
        {none, true, true, "plain3"}, {none, false, false, "plain3"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.shown);
        EXPECT_EQ(tree.GetDisplayText(row.item, row.selected, row.focus), row.shown);
    }
}

// The colours of one entry's text area, sampled from the painted window.
struct Painted {
    QImage image;
    QRect text;
    // QRect's right() and bottom() still belong to the rectangle, hence the <=. The rectangle must
    // lie inside the image, which Paint sees to by clipping it.
    bool Has(const QColor& color) const
    {
        for (int y = text.top(); y <= text.bottom(); ++y)
            for (int x = text.left(); x <= text.right(); ++x)
                if (image.pixelColor(x, y) == color)
                    return true;
        return false;
    }
    // Dark pixels inside the focus frame's line.
    bool HasDark() const
    {
        // One pixel is cut off on each side to leave out the focus frame, which may be dark
        // itself. The limit of 80 keeps pure red from counting as dark: qGray gives 255 * 11 / 32
        // = 87 for it, and 0 for black.
        const QRect inner = text.adjusted(1, 1, -1, -1);
        for (int y = inner.top(); y <= inner.bottom(); ++y)
            for (int x = inner.left(); x <= inner.right(); ++x)
                if (qGray(image.pixel(x, y)) < 80)
                    return true;
        return false;
    }
};

Painted Paint(TreeFixture& f, HTREEITEM item)
{
    // repaint() draws at once, whereas update() would wait for the event loop and the grab could
    // come before it.
    f.tree->viewport()->repaint();
    Painted painted;
    painted.image = f.tree->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(f.tree->GetItemRect(item, &painted.text, true));
    // An entry may reach beyond the visible part of the view, where the image has no pixels to
    // read.
    painted.text = painted.text.intersected(QRect(QPoint(0, 0), painted.image.size()));
    return painted;
}

// An entry without a caption is drawn by the tree itself; one with a
// caption hides the plain text and shows the caption's mark-up.
TEST(TextStyleTree, CaptionsReplaceThePlainTextOnlyWhereTheyAreSet)
{
    TreeFixture f;
    // Both forms hold the same mark-up, so the result does not hang on whether Alpha is selected.
    f.tree->SetItemStyledText(f.a, "<font color=\"#FF0000\">Red</font>", "<font color=\"#FF0000\">Red</font>");
    const QColor red(255, 0, 0);
    Painted styled = Paint(f, f.a);
    EXPECT_TRUE(styled.Has(red));
    EXPECT_FALSE(styled.HasDark()) << "the plain text must be invisible under the caption";
    Painted plain = Paint(f, f.b);
    EXPECT_TRUE(plain.HasDark());
    EXPECT_FALSE(plain.Has(red));
}

// While selected, the caption is drawn on the highlight when the tree has
// the focus and on the button face when it has not (the unfocused form when
// there is one).
TEST(TextStyleTree, ASelectedCaptionIsDrawnOnTheHighlight)
{
    TreeFixture f;
    // Only the normal form is red, so finding no red later proves that the selected form was
    // drawn.
    f.tree->SetItemStyledText(f.b, "<font color=\"#FF0000\">Beta</font>", "Beta");
    f.tree->SelectItem(f.b);
    const QColor highlight = f.tree->palette().color(QPalette::Active, QPalette::Highlight);
    const QColor face = f.tree->palette().color(QPalette::Active, QPalette::Button);
    Painted painted = Paint(f, f.b);
    EXPECT_TRUE(painted.Has(highlight));
    EXPECT_TRUE(painted.HasDark());
    EXPECT_FALSE(painted.Has(QColor(255, 0, 0)));

    auto* other = new QLineEdit(&f.window);
    other->show();
    other->setFocus();
    QApplication::processEvents();
    ASSERT_FALSE(f.tree->hasFocus());
    // Where a palette uses one colour for both, the two checks inside would contradict each other,
    // so they are skipped.
    if (face != highlight) {
        painted = Paint(f, f.b);
        EXPECT_TRUE(painted.Has(face));
        EXPECT_FALSE(painted.Has(highlight));
    }
}

TEST(TextStyleTree, TheDropTargetIsDrawnSelectedInsteadOfTheSelection)
{
    TreeFixture f;
    f.tree->SetItemStyledText(f.a, "Alpha", "Alpha");
    f.tree->SetItemStyledText(f.b, "Beta", "Beta");
    f.tree->SelectItem(f.a);
    f.tree->SelectDropTarget(f.b);
    const QColor highlight = f.tree->palette().color(QPalette::Active, QPalette::Highlight);
    EXPECT_FALSE(Paint(f, f.a).Has(highlight));
    EXPECT_TRUE(Paint(f, f.b).Has(highlight));
    f.tree->SelectDropTarget(nullptr);
    // Clearing the drop target gives the highlight back to Alpha without selecting it again, so
    // the selection itself was never changed.
    EXPECT_TRUE(Paint(f, f.a).Has(highlight));
}

TEST(TextStyleTree, LinkRectangleIsKeptWhenTheNewCaptionHasNone)
{
    TreeFixture f;
    f.tree->SetItemStyledText(f.b, "go <a href=\"x\">here</a>", "go <a href=\"x\">here</a>");
    // Painted before the question, so that the caption has been laid out and the place of its link
    // is known.
    Paint(f, f.b);
    QRect link;
    ASSERT_TRUE(f.tree->GetItemLinkRect(f.b, link));
    QRect text;
    ASSERT_TRUE(f.tree->GetItemRect(f.b, &text, true));
    // The word before the link takes up room, so the link must start to the right of the text's
    // own left edge.
    EXPECT_GT(link.left(), text.left());
    EXPECT_GT(link.width(), 0);

    f.tree->ChangeItemStyledText(f.b, "no link", "no link");
    Paint(f, f.b);
    QRect after;
    ASSERT_TRUE(f.tree->GetItemLinkRect(f.b, after));
    EXPECT_EQ(after, link);

    // The kept rectangle belongs to Beta alone: an entry that never had a caption has no link to
    // report.
    EXPECT_FALSE(f.tree->GetItemLinkRect(f.a, after));
}

// Deleting an entry takes the captions of the entries below it too; left
// behind, they would dress a later entry that reuses an address.
TEST(TextStyleTree, DeletingAnEntryForgetsTheCaptionsBelowIt)
{
    TreeFixture f;
    f.tree->SetItemStyledText(f.a, "A", "A");
    f.tree->SetItemStyledText(f.a1, "A1", "A1", std::string("u"));
    // Serves only as the address to ask about. The entry it named is gone once its parent is
    // deleted.
    HTREEITEM child = f.a1;
    f.tree->DeleteItem(f.a);
    EXPECT_FALSE(f.tree->HasNormalCaption(child));
    // Three entries less Alpha and its child leave Beta.
    EXPECT_EQ(f.tree->GetCount(), 1u);
    EXPECT_TRUE(f.tree->DeleteAllItems());
    EXPECT_EQ(f.tree->GetCount(), 0u);
}

TEST(TreeFacade, SortKeepsSelectionAndExpansion)
{
    TreeFixture f;
    // Put first, so the order is Gamma, Alpha, Beta with the keys 3, 1, 2, and the sort really has
    // to move entries.
    HTREEITEM c = f.tree->InsertItem("Gamma", nullptr, TVI_FIRST);
    f.tree->SetItemData(c, 3);
    f.tree->SetItemData(f.a, 1);
    f.tree->SetItemData(f.b, 2);
    f.a->setExpanded(true);
    f.tree->SelectItem(f.b);
    f.tree->calls.clear();
    // The callback gets the entries' data, not the entries. It converts to int before subtracting,
    // since 1 - 2 in the unsigned type would wrap round to a huge number.
    f.tree->SortChildrenCB(nullptr, [](uintptr_t x, uintptr_t y) { return static_cast<int>(x) - static_cast<int>(y); });
    EXPECT_EQ(f.tree->GetRootItem(), f.a);
    EXPECT_EQ(f.tree->GetNextSiblingItem(f.a), f.b);
    EXPECT_EQ(f.tree->GetNextSiblingItem(f.b), c);
    EXPECT_TRUE(f.a->isExpanded());
    EXPECT_EQ(f.tree->GetSelectedItem(), f.b);
    // Moving the rows must not look like a gesture: neither a selection nor an expansion is
    // reported.
    EXPECT_TRUE(f.tree->calls.empty());
}

// --- the renderer -----------------------------------------------------------

TEST(XHtmlDraw, DrawsColoursBoldAndImagesAndReportsTheLink)
{
    QImage image(200, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QPixmap picture(16, 16);
    picture.fill(QColor(0, 128, 0));
    // The list starts with an empty picture, so index 1 in the mark-up has to count from zero to
    // reach the green one.
    std::vector<QPixmap> images{QPixmap(), picture};
    XHTMLDRAWSTRUCT settings;
    settings.crBackground = QColor(250, 250, 250);
    settings.pImageList = &images;
    settings.rect = QRect(0, 0, 200, 20);
    CXHtmlDraw draw;
    // Mixes quoted and unquoted attribute values and leaves the last tag open; both have to be
    // accepted.
    const int width = draw.Draw(painter,
                                "<IMG INDEX=1/><font color=\"#FF0000\" bgcolor=#0000FF>R &amp; R</font> "
                                "<a href=\"h\">link</a> <b>bold",
                                settings);
    painter.end();
    EXPECT_GT(width, 16);
    EXPECT_EQ(image.pixelColor(8, 10), QColor(0, 128, 0));
    // The far corner lies beyond the text, so the background must fill the whole rectangle and not
    // just the part drawn on.
    EXPECT_EQ(image.pixelColor(199, 0), QColor(250, 250, 250));
    ASSERT_TRUE(draw.GotAnchor());
    EXPECT_GT(draw.GetAnchorRect().left(), 16);
    EXPECT_EQ(draw.GetAnchorHref(), "h");
    // A single point could hit a red letter, so one blue pixel anywhere along the row right of the
    // picture is enough.
    bool blueBehind = false;
    for (int x = 16; x < 40; ++x)
        blueBehind |= image.pixelColor(x, 3) == QColor(0, 0, 255);
    EXPECT_TRUE(blueBehind);
}

// A title from a bundle, escaped, is drawn as the text it is: no link, no
// picture, the same width as the plain characters.
TEST(XHtmlDraw, EscapedTextAddsNoMarkup)
{
    const std::string title = "<a href=\"file:///etc\">Smith & \"Jones\"</a><IMG INDEX=0/>";
    EXPECT_EQ(EscapeMarkupText("a<b>&\"c\""), "a&lt;b&gt;&amp;&quot;c&quot;");
    XHTMLDRAWSTRUCT settings;
    settings.rect = QRect(0, 0, 600, 20);
    QPixmap picture(16, 16);
    // A picture does exist at index 0, so an IMG tag that slipped through would be drawn and would
    // make the text wider.
    std::vector<QPixmap> images{picture};
    settings.pImageList = &images;
    QImage image(600, 20, QImage::Format_RGB32);
    QPainter painter(&image);
    CXHtmlDraw draw;
    const int width = draw.Draw(painter, "<b>" + EscapeMarkupText(title) + "</b>", settings);
    EXPECT_FALSE(draw.GotAnchor());
    QFont bold = painter.font();
    bold.setBold(true);
    // Measured in bold because the bold tags around the title are real mark-up; only the title
    // between them is escaped. Equal widths mean each character was drawn as itself.
    EXPECT_EQ(width, QFontMetrics(bold).horizontalAdvance(QString::fromLatin1(title.c_str())));
}

TEST(XHtmlDraw, OddMarkupIsDrawnNotTrusted)
{
    XHTMLDRAWSTRUCT settings;
    settings.rect = QRect(0, 0, 100, 20);
    // One renderer draws the whole list, so whatever an odd piece leaves behind also meets the
    // next one. These runs only have to return; the two measurements after them check results.
    CXHtmlDraw draw;
    // Stray brackets, unclosed tags, images past the list, huge sizes.
    for (const char* markup : {"a < b", "<", "<font", "</b></b>x", "<IMG INDEX=99/>", "<IMG INDEX=-1/>",
                               "<font size=99999>x</font>", "&#0;&#99999999;&bogus;", "<a>x"}) {
        SCOPED_TRACE(markup);
        QImage image(100, 20, QImage::Format_RGB32);
        QPainter painter(&image);
        draw.Draw(painter, markup, settings);
    }
    // A stray bracket must take the same room as its escaped form, and a picture outside the list
    // takes none.
    EXPECT_EQ(draw.Measure("a < b", settings), draw.Measure("a &lt; b", settings));
    EXPECT_EQ(draw.Measure("<IMG INDEX=99/>", settings), 0);
}

// --- the sort-by toolbar ----------------------------------------------------

TEST(SortByToolBar, OneButtonNamesTheOrderAndOpensTheSortMenu)
{
    QWidget pane;
    CSortByToolBar bar(ColorRef(255, 255, 255), ColorRef(180, 210, 248), kIdrSortMenu);
    ASSERT_TRUE(bar.Create(&pane));
    CQvXTPControlPopup* button = bar.GetPopupButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->property("controlId").toInt(), kIdSortPopupButton);
    ASSERT_NE(button->GetPopupBar(), nullptr);
    std::vector<std::string> texts;
    for (QAction* action : button->GetPopupBar()->actions())
        texts.push_back(action->text().toStdString());
    EXPECT_EQ(texts, (std::vector<std::string>{"Sort by Title", "Sort by Date", "Sort by Reverse Date"}));

    // The caption id stays 0 until an order is set, although the menu already exists.
    EXPECT_EQ(bar.GetSortCaptionId(), 0);
    bar.SetPopupIcon(kIdiSortPopup);
    // With false the button keeps the icon chosen just before; with true, further down, the icon
    // changes to that of the order.
    bar.SetSortCaption(ID_SORT_BY_TITLE, false);
    EXPECT_EQ(bar.GetSortCaptionId(), ID_SORT_BY_TITLE);
    EXPECT_EQ(button->text(), "Sort by Title");
    EXPECT_EQ(button->toolTip(), "Sort by Title");
    EXPECT_EQ(bar.GetPopupIconId(), kIdiSortPopup);
    EXPECT_FALSE(button->icon().isNull());
    bar.SetSortCaption(ID_SORT_BY_DATE, true);
    EXPECT_EQ(button->text(), "Sort by Date");
    EXPECT_EQ(bar.GetPopupIconId(), ID_SORT_BY_DATE);

    CSortByToolBar orphan(0, 0, kIdrSortMenu);
    EXPECT_FALSE(orphan.Create(nullptr));
}

}  // namespace
