// Saves of the send-annotation options and the default sort orders with
// each registry statement failing in turn: a failed save answers false and
// leaves the stored settings as they were, read back past the settings
// layer.
#include "caselib/framework/defaultsorter.h"
#include "caselib/framework/launchoptions.h"
#include "caselib/framework/sendannotoptions.h"
#include "caselib/framework/tests/frameworkfixture.h"
#include "testsupport/registrysnapshot.h"

#include <gtest/gtest.h>

namespace {

// Runs a save over and over through FailEachRegistryStatement, which gets three callables: one
// that reads the stored tree, one that puts the starting state in place, and the save whose answer
// is judged. Each test ends by reading the registry again, which must then hold the new settings,
// so the last save has to be a complete one. The fixture gives every test its own registry folder.
class FailingSavesTest : public fwtest::FrameworkTest {
protected:
    // Takes the whole tree below the key, so a stray subkey shows up as well as a changed value.
    static qvtest::RegistryTree Stored(const std::string& keyName)
    {
        return qvtest::ReadRegistryTree(platform::registry::HKEY_CURRENT_USER, fwtest::FullKey(keyName));
    }
};

TEST_F(FailingSavesTest, SendAnnotOptionsAreStoredWholeOrNotAtAll)
{
    CSendAnnotOptions original;
    original.LoadAll();
    CSendAnnotOptions changed;
    changed.LoadAll();
    changed.TrialDirector.Set("Enabled", false);
    // Inverted rather than set to a fixed value, so it differs from the original whatever LoadAll
    // found.
    changed.Timeline.Set("Enabled", !changed.Timeline.Enabled());
    for (auto& text : changed.CaseMap.Texts)
        text.text += " changed";
    // ASSERT_TRUE returns from its own lambda, not from the test, and needs that lambda to return
    // nothing.
    EXPECT_GT(qvtest::FailEachRegistryStatement([] { return Stored("\\Settings\\AnnotSend"); },
                                                [&] { ASSERT_TRUE(original.SaveAll()); },
                                                [&] { return changed.SaveAll(); }),
              1);

    CSendAnnotOptions loaded;
    loaded.LoadAll();
    EXPECT_FALSE(loaded.TrialDirector.Enabled());
    EXPECT_EQ(loaded.Timeline.Enabled(), changed.Timeline.Enabled());
}

TEST_F(FailingSavesTest, DefaultSortOrdersAreStoredWholeOrNotAtAll)
{
    CDefaultSorter sorter;
    // The starting state is no key at all, so a failed save must not leave even an empty one. The
    // result is dropped because the key may already be missing.
    const auto none = [] {
        (void)platform::registry::DeleteTree(platform::registry::HKEY_CURRENT_USER, fwtest::FullKey("CDefaultSorter"));
    };
    EXPECT_GT(qvtest::FailEachRegistryStatement([] { return Stored("CDefaultSorter"); }, none,
                                                [&] { return sorter.Save(); }),
              1);
    EXPECT_EQ(fwtest::StoredDword("CDefaultSorter", "Issue_Default_SortDes1"), 1u);
}

// The whole subtree is rewritten, key deletions included.
TEST_F(FailingSavesTest, LaunchToolsAreReplacedWholeOrNotAtAll)
{
    CLaunchOptions original;
    // Between them the two lists cover each kind of change: Alpha is overwritten, Gamma is added,
    // and the tool with a backslash in its name has to go.
    original.Tools = {{"Alpha", "/opt/a", "", 0, false, false}, {"Tools\\Beta", "/opt/b", "-x", 1, true, false}};
    CLaunchOptions changed;
    changed.Tools = {{"Gamma", "/opt/g", "", 0, false, true}, {"Alpha", "/opt/a2", "", 2, false, false}};
    EXPECT_GT(qvtest::FailEachRegistryStatement([] { return Stored("\\Settings\\Launch"); },
                                                [&] { ASSERT_TRUE(original.Save()); },
                                                [&] { return changed.Save(); }),
              1);
    // The tools were given as Gamma, Alpha; the list expected here is in the order EnumKey
    // reports, not the order of Tools.
    EXPECT_EQ(fwtest::SubkeyNames("\\Settings\\Launch"), (std::vector<std::string>{"Alpha", "Gamma"}));
}

}  // namespace
