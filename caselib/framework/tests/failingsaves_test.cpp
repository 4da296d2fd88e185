// Saves of the send-annotation options and the default sort orders with
// each registry statement failing in turn: a failed save answers false and
// leaves the stored settings as they were, read back past the settings
// layer.
#include "caselib/framework/defaultsorter.h"
#include "caselib/framework/sendannotoptions.h"
#include "caselib/framework/tests/frameworkfixture.h"
#include "testsupport/registrysnapshot.h"

#include <gtest/gtest.h>

namespace {

class FailingSavesTest : public fwtest::FrameworkTest {
protected:
    static qvtest::RegistryTree Stored(const std::string& keyName)
    {
        return qvtest::ReadRegistryTree(platform::registry::HKEY_CURRENT_USER, fwtest::FullKey(keyName));
    }
};

TEST_F(FailingSavesTest, SendAnnotOptionsAreStoredWholeOrNotAtAll)
{
    CSendAnnotOptions options;
    options.LoadAll();
    ASSERT_TRUE(options.SaveAll());
    options.TrialDirector.Set("Enabled", false);
    options.Timeline.Set("Enabled", !options.Timeline.Enabled());
    for (auto& text : options.CaseMap.Texts)
        text.text += " changed";
    const int failed = qvtest::FailEachRegistryStatement([] { return Stored("\\Settings\\AnnotSend"); },
                                                         [&] { return options.SaveAll(); });
    EXPECT_GT(failed, 1);

    CSendAnnotOptions loaded;
    loaded.LoadAll();
    EXPECT_FALSE(loaded.TrialDirector.Enabled());
    EXPECT_EQ(loaded.Timeline.Enabled(), options.Timeline.Enabled());
}

TEST_F(FailingSavesTest, DefaultSortOrdersAreStoredWholeOrNotAtAll)
{
    CDefaultSorter sorter;
    const int failed = qvtest::FailEachRegistryStatement([] { return Stored("CDefaultSorter"); },
                                                         [&] { return sorter.Save(); });
    EXPECT_GT(failed, 1);
    EXPECT_EQ(fwtest::StoredDword("CDefaultSorter", "Issue_Default_SortDes1"), 1u);
}

}  // namespace
