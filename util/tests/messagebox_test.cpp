// Formatted message boxes reach the report hook whole, with their type, and
// hand back its answer.
#include "util/messagebox.h"

#include "base/sdexception.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct HookScope {
    std::string text;
    unsigned style = 99;
    int answer = 1;
    SDReportHook previous;
    HookScope()
    {
        previous = SetSDReportHook([this](const std::string& t, unsigned s) {
            text = t;
            style = s;
            return answer;
        });
    }
    ~HookScope() { SetSDReportHook(previous); }
};

}  // namespace

TEST(MessageBoxF, FormatsAndShowsWithTheType)
{
    HookScope hook;
    MessageBoxF("Page %d of %s", 3, "exhibit.tif");
    EXPECT_EQ(hook.text, "Page 3 of exhibit.tif");
    EXPECT_EQ(hook.style, kSDMessageBoxOK);

    hook.answer = 2;  // Cancel
    EXPECT_EQ(MessageBoxTypeF(1, "Extract %u pictures?", 12u), 2);
    EXPECT_EQ(hook.text, "Extract 12 pictures?");
    EXPECT_EQ(hook.style, 1u);

    // A long text (a long path, say) is not cut.
    const std::string longPath(3000, 'p');
    MessageBoxF("Cannot open %s.", longPath.c_str());
    EXPECT_EQ(hook.text, "Cannot open " + longPath + ".");
    // Percent signs in values are shown as they are.
    MessageBoxF("%s", "100% done");
    EXPECT_EQ(hook.text, "100% done");
}
