// The bundle's Save As dialog: which list it shows, what it preselects,
// whether it asks before replacing, and the kind and title it answers.
#include "bundlebuild/exports/bundlesaveas.h"

#include "bundlebuild/saveas.h"
#include "bundlebuild/tests/scriptedprompts.h"
#include "testsupport/env.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using qvtest::ScriptedPrompts;

class SaveAsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_dir.Path().empty());
        ASSERT_EQ(mkdir(Out().c_str(), 0700), 0);
        // The earlier prompts are kept and put back in TearDown, because m_prompts ends with the
        // fixture and must not stay installed.
        m_before = SetSaveAsPrompts(&m_prompts);
    }
    void TearDown() override { SetSaveAsPrompts(m_before); }
    std::string Out() const { return m_dir.Path() + "/out"; }

    // Declared before m_registry, whose initializer takes this directory's path.
    qvtest::TempDir m_dir{"bundlesaveas-"};
    qvtest::ScopedEnv m_registry{"QUOVELLA_REGISTRY_DIR", m_dir.Path()};
    ScriptedPrompts m_prompts;
    ISaveAsPrompts* m_before = nullptr;
};

TEST_F(SaveAsTest, BundleDialogKindsAndTitles)
{
    // The chosen index is a position in the list shown, not a kind: index 2 answers kind 3 in the
    // short list but kind 2 in the full one. A preselected index of 0 is expected where the short
    // list is opened with kind 2.
    struct Row {
        const char* name;
        int32_t opened;
        bool shortList;
        int32_t preselected;
        int32_t chosen;
        int32_t kind;
        bool asks;
        const char* title;
    } rows[] = {
        {"short list, Sanction", 6, true, 5, 2, 3, true, "Save As Sanction"},
        {"full list, disk", 1, false, 1, 2, 2, true, "Save As Parvex Bundle"},
        {"opened as disk", 2, false, 2, 1, 1, false, "Save As Parvex Bundle Disk"},
        {"short list, disk word", 2, true, 0, 1, 1, false, "Save As Parvex Bundle"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Cleared for each row, so that the count of one and requests[0] concern this row's dialog
        // alone.
        m_prompts.requests.clear();
        m_prompts.answer = Out() + "/Smith. .xml";
        m_prompts.index = row.chosen;
        CBundleSaveAsDlgEx dialog(row.opened, "Smith", nullptr, row.shortList);
        ASSERT_EQ(dialog.DoModal(), 1);
        ASSERT_EQ(m_prompts.requests.size(), 1u);
        EXPECT_EQ(m_prompts.requests[0].filterIndex, row.preselected);
        EXPECT_EQ(m_prompts.requests[0].overwritePrompt, row.asks);
        EXPECT_EQ(m_prompts.requests[0].title, row.title);
        EXPECT_EQ(dialog.GetFormat(), row.kind);
        EXPECT_EQ(dialog.GetPath(), Out() + "/Smith. .xml");
        EXPECT_EQ(dialog.GetTitle(), "Smith");
    }
    // The case database keeps the title as typed.
    m_prompts.index = 7;
    // The scripted answer is still "Smith. .xml" from the loop. There the title lost its trailing
    // dot and blank; here only the extension goes.
    CBundleSaveAsDlgEx caseDb(7, "Smith", nullptr, false);
    ASSERT_EQ(caseDb.DoModal(), 1);
    EXPECT_EQ(caseDb.GetTitle(), "Smith. ");

    // An empty answer stands for a cancelled dialog: DoModal returns 2 instead of 1 and no path is
    // kept.
    m_prompts.answer.clear();
    CBundleSaveAsDlgEx cancelled(1, "Smith", nullptr, false);
    EXPECT_EQ(cancelled.DoModal(), 2);
    EXPECT_TRUE(cancelled.GetPath().empty());
}

}  // namespace
