/*
 * Registers a small menu, loads it into the button and compares the caption and the drop-down's
 * commands with it. A second load and an unknown menu id cover replacement and absence.
 */
#include "shellbase/popupbutton.h"

#include "adapters/ui/commands.h"
#include "util/ui/qttext.h"

#include <QMenu>

#include <gtest/gtest.h>

namespace {

TEST(PopupButton, CaptionAndCommandsComeFromTheMenuResource)
{
    // The single top-level entry gives the caption, and its three children become the commands.
    // The entry itself does not appear in the drop-down.
    RegisterMenuResource(8137, {{0, "Key Facts Sort Menu",
                                 {{32909, "Sort by Title", {}}, {32910, "Sort by Date", {}},
                                  {32911, "Sort by Reverse Date", {}}}}});
    std::vector<int> ran;
    CCommandRouter router({}, [&](int id) {
        ran.push_back(id);
        return true;
    });
    CQvXTPControlPopup button;
    button.LoadPopupMenu(router, 8137, 2);
    EXPECT_EQ(FromQString(button.text()), "Key Facts Sort Menu");
    EXPECT_EQ(button.GetPlacementMode(), 2);
    ASSERT_NE(button.GetPopupBar(), nullptr);
    std::vector<std::string> texts;
    for (QAction* action : button.GetPopupBar()->actions())
        texts.push_back(FromQString(action->text()));
    EXPECT_EQ(texts, (std::vector<std::string>{"Sort by Title", "Sort by Date", "Sort by Reverse Date"}));

    // Loading again replaces the commands rather than adding to them.
    button.LoadPopupMenu(router, 8137, 2);
    // Three rather than six, because each load fills a bar of its own.
    EXPECT_EQ(button.GetPopupBar()->actions().size(), 3);

    // A menu that is not registered: empty caption, no commands.
    CQvXTPControlPopup missing;
    // A caption is set beforehand so that the empty text below proves the load cleared it.
    missing.setText("old");
    missing.LoadPopupMenu(router, 4242, 2);
    EXPECT_TRUE(missing.text().isEmpty());
    EXPECT_TRUE(missing.GetPopupBar()->actions().isEmpty());
}

}  // namespace
