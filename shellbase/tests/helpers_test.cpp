/*
 * Exercises the help calls and the combo-box string helper without a browser or a user. The
 * fixture lays out a small help folder and swaps in an opener that records page names, while
 * BoxRecorder answers message boxes and keeps their words. Each help test then compares what was
 * opened with what was reported. The string test works the same way with a replaced string source.
 */
#include "shellbase/helpers.h"

#include "adapters/help/help.h"
#include "adapters/ui/modal.h"
#include "adapters/ui/window.h"
#include "testsupport/tool.h"
#include "util/ui/dialoghelpers.h"
#include "util/ui/qttext.h"

#include <QComboBox>
#include <QMessageBox>
#include <QWidget>

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

namespace help = platform::help;

namespace {

// Message boxes are answered OK and their title and text kept.
struct BoxRecorder {
    std::vector<std::pair<std::string, std::string>> boxes;  // title, text
    // The hook captures this recorder, so the object must stay where it was made. Declared after
    // the list, it is destroyed before the list it writes to.
    CScopedModalHook hook{[this](QDialog& dialog) {
        auto* box = qobject_cast<QMessageBox*>(&dialog);
        EXPECT_NE(box, nullptr);
        if (box) {
            EXPECT_EQ(box->icon(), QMessageBox::Critical);
            boxes.emplace_back(FromQString(box->windowTitle()), FromQString(box->text()));
        }
        return int(QMessageBox::Ok);
    }};
};

class HelpTopics : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(mkdir((m_dir.Path() + "/Help_for_Bundles").c_str(), 0700), 0);
        for (const char* name : {"index.html", "104.html"})
            std::ofstream(m_dir.Path() + "/Help_for_Bundles/" + name) << "<html></html>";
        m_oldOpener = help::SetOpener([this](const std::string& page) {
            // Keeping what follows the last slash makes the checks independent of the temporary
            // folder: a path ending in "/Help_for_Bundles/104.html" is recorded as "104.html".
            m_opened.push_back(page.substr(page.rfind('/') + 1));
            return true;
        });
        // The case differs from the folder made above, so on a case-sensitive file system the
        // topics open only if the folder is matched without regard to case.
        SetHelpFilePath(m_dir.Path() + "/HELP_FOR_BUNDLES.CHM");
    }
    void TearDown() override
    {
        help::SetOpener(m_oldOpener);
        SetHelpFilePath("");
    }

    qvtest::TempDir m_dir{"qvhelptopic-"};
    std::vector<std::string> m_opened;
    help::Opener m_oldOpener;
};

TEST_F(HelpTopics, TopicOneOpensTheContentsAndOthersTheirContext)
{
    BoxRecorder boxes;
    // Topic 1 maps to index.html, while 104 maps to the page named after its number.
    EXPECT_NE(ShowHelpTopic(1), 0);
    EXPECT_NE(ShowHelpTopic(104), 0);
    EXPECT_EQ(m_opened, (std::vector<std::string>{"index.html", "104.html"}));
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(HelpTopics, MissingFileAndMissingTopicAreReported)
{
    BoxRecorder boxes;
    const std::string missing = m_dir.Path() + "/Nothing.chm";
    // The folder looked for is the help file's path without its extension, so "Nothing.chm" is
    // reported as the folder "Nothing".
    ShowHelpFile(missing, help::HH_DISPLAY_TOC, 0);
    // Here the folder exists but holds no page for 999, which gives the other message.
    ShowHelpTopic(999);
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[0].first, "Error");
    EXPECT_EQ(boxes.boxes[0].second, "Failed to locate help file " + missing +
                                         "\nThe help is not installed: there is no folder " + m_dir.Path() +
                                         "/Nothing of help pages.");
    EXPECT_EQ(boxes.boxes[1].second,
              "Failed to display help!\nThe help in " + m_dir.Path() + "/Help_for_Bundles has no page for this topic.");
    EXPECT_TRUE(m_opened.empty());
}

// F1 where no browser can be started (the opener ends with a failure):
// the user is told, with the page to open by hand.
TEST_F(HelpTopics, NoBrowserToShowThePageIsReported)
{
    // The returned opener can be dropped, since TearDown puts back the one from before SetUp.
    help::SetOpener([](const std::string&) { return false; });
    BoxRecorder boxes;
    // The failure is told through the box; the return value is still 1.
    EXPECT_EQ(ShowHelpTopic(1), 1);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].first, "Error");
    EXPECT_NE(boxes.boxes[0].second.find("Failed to display help!"), std::string::npos);
    EXPECT_NE(boxes.boxes[0].second.find("No web browser could be started"), std::string::npos)
        << boxes.boxes[0].second;
    EXPECT_NE(boxes.boxes[0].second.find("Help_for_Bundles/index.html"), std::string::npos)
        << boxes.boxes[0].second;
    // The help call's own numbers are no message for a user.
    EXPECT_EQ(boxes.boxes[0].second.find("Command ="), std::string::npos) << boxes.boxes[0].second;
}

TEST(StringResources, ComboGetsTheWholeString)
{
    const std::string longText(100, 'x');  // longer than the old 63-character room
    auto old = SetStringResourceSource([&](uint32_t id) -> std::optional<std::string> {
        if (id == 7)
            return longText;
        return std::nullopt;
    });
    QWidget dialog;
    auto* combo = new QComboBox(&dialog);
    SetControlId(combo, 1001);
    // The result is the string's length, not the new item's index, which would be 0.
    EXPECT_EQ(AddStringResourceToCombo(&dialog, 1001, 7), 100);
    ASSERT_EQ(combo->count(), 1);
    EXPECT_EQ(FromQString(combo->itemText(0)), longText);
    // Id 8 has no string and, on the next line, 1002 names no control; both answer -1 and add no
    // item.
    EXPECT_EQ(AddStringResourceToCombo(&dialog, 1001, 8), -1);
    EXPECT_EQ(AddStringResourceToCombo(&dialog, 1002, 7), -1);
    EXPECT_EQ(combo->count(), 1);
    // The source refers to this test's local string, so it must not outlive the test.
    SetStringResourceSource(old);
}

}  // namespace
