// The import windows with a bundle import: the replace confirmation is the
// program's dialog, answered through the modal hook, and the run shows its
// progress dialog while it asks.
#include "shell/importprompts.h"

#include "bundlebuild/bundleimporter.h"
#include "bundlebuild/tests/importfixture.h"
#include "adapters/ui/modal.h"
#include "widgets/progressdlg.h"
#include "shell/replacedlg.h"
#include "util/xfilesys.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace {

constexpr char kTx[] = "0a1b2c3d-0000-4000-8000-00000000000a";
constexpr char kEx[] = "6f9619ff-8b86-d011-b42d-00c04fc964a1";

class ImportPromptsTest : public importtest::ImportFixture {
protected:
    void SetUp() override
    {
        ImportFixture::SetUp();
        InstallBundleImportPrompts();
        // The open bundle's own transcript and exhibit of the same GUIDs.
        importtest::WriteTranscript(P("own.ptx"), 1, P("scratch"));
        CPubBundleTranscript own;
        own.strGuid = kTx;
        own.strName = "Own deposition";
        own.strPath = std::string(".\\Transcripts\\") + kTx + ".ptx";
        own.strPathType = "RELATIVE";
        own.nPID = 0;
        ASSERT_TRUE(Bundle().AddTranscript(own));
        ASSERT_EQ(XFileSys::ReplaceWithCopy(P("own.ptx"), TranscriptFile(kTx)), 0);
        AddDocument(kEx, "Own exhibit");
        WriteSource({{kTx, "Deposition of A"}}, {{kEx, "Exhibit 1"}});
    }
    void TearDown() override
    {
        RemoveBundleImportPrompts();
        ImportFixture::TearDown();
    }
    static CGenericProgress* VisibleProgress()
    {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* progress = dynamic_cast<CGenericProgress*>(widget); progress && progress->isVisible())
                return progress;
        return nullptr;
    }
};

// "Yes to All" in the first dialog replaces the transcript and the exhibit
// with one question; the question names the item and is asked over the
// run's progress dialog.
TEST_F(ImportPromptsTest, YesToAllAsksOnce)
{
    std::vector<std::string> messages;
    std::string progressCaption;
    CScopedModalHook hook([&](QDialog& dialog) {
        auto* replace = dynamic_cast<CConfirmReplaceDlg*>(&dialog);
        EXPECT_NE(replace, nullptr);
        if (replace == nullptr)
            return 0;
        messages.push_back(replace->Message());
        if (CGenericProgress* progress = VisibleProgress())
            progressCaption = progress->windowTitle().toStdString();
        return CConfirmReplaceDlg::kIdYesToAll;
    });
    QWidget frame;
    CBundleImporter importer(false, &frame);
    CTxImportDataList items = Items();
    EXPECT_TRUE(importer.ImportBundle(items));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("Deposition of A"), std::string::npos) << messages[0];
    EXPECT_EQ(progressCaption, "Importing Bundle");
    EXPECT_EQ(importtest::PageCount(TranscriptFile(kTx)), 2);
    EXPECT_EQ(VisibleProgress(), nullptr) << "the progress dialog goes with the run";
}

// Closing the confirmation is Cancel: nothing is replaced and the run ends
// with the status text.
TEST_F(ImportPromptsTest, ClosingTheDialogCancels)
{
    int asked = 0;
    CScopedModalHook hook([&](QDialog& dialog) {
        ++asked;
        dialog.reject();
        return dialog.result();
    });
    CBundleImporter importer(false, nullptr);
    CTxImportDataList items = Items();
    EXPECT_FALSE(importer.ImportBundle(items));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(items[0].strStatus, "Operation canceled");
    EXPECT_EQ(importtest::PageCount(TranscriptFile(kTx)), 1);
}

}  // namespace
