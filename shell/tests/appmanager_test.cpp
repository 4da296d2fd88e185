/*
 * Tests the single application manager: its lifetime, the titles each edition gives, the recent
 * files it keeps in the settings and the signature selections it holds per key. The recent files
 * are read when the instance is created and written when it is destroyed. Tests of them therefore
 * fill the settings before the first GetInstance and look at the stored values after
 * DestroyInstance.
 */
#include "shell/appmanager.h"

#include "platform/registry/registry_testing.h"
#include "shell/tests/logwatch.h"
#include "transcript/shellservices.h"
#include "util/tests/settings_fixture.h"

#include <gtest/gtest.h>

namespace reg = platform::registry;

namespace {

class AppManager : public SettingsTest {
protected:
    void TearDown() override
    {
        // Destroying the manager can write recent files, so it has to happen while the settings of
        // the base fixture still exist. It does no harm when the test has destroyed the manager
        // already.
        CPublisherAppManager::DestroyInstance();
        SettingsTest::TearDown();
    }
    void StoreRecent(int n, const std::string& text)
    {
        EXPECT_TRUE(NamedSettings("Recent Files").WriteString(Name(n).c_str(), text));
    }
    std::string StoredRecent(int n) const
    {
        std::string text;
        // The default tells a value that was never stored from one stored as empty text.
        NamedSettings("Recent Files").GetString(Name(n).c_str(), text, "<missing>");
        return text;
    }
    // Stored names count from 1 and Entries from 0: File3 is Entries[2].
    static std::string Name(int n) { return "File" + std::to_string(n); }

    // Makes one signature record per argument, in order: {0, 1, 1} gives three records, of which 1
    // and 2 are selected.
    static std::unique_ptr<CTXAuxData> AuxWithSelections(std::initializer_list<uint32_t> selections)
    {
        auto aux = std::make_unique<CTXAuxData>();
        for (uint32_t selected : selections)
            aux->Signatures[aux->SignatureCount++].dwValue = selected;
        return aux;
    }
};

TEST_F(AppManager, InstallsItsSessionManagerAndRemovesItAtExit)
{
    CPublisherAppManager* manager = CPublisherAppManager::GetInstance();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(CPublisherAppManager::GetInstance(), manager);
    ASSERT_NE(manager->GetSessionManager(), nullptr);
    EXPECT_EQ(GetSessionManager(), manager->GetSessionManager());
    EXPECT_FALSE(manager->IsViewerEdition());
    CPublisherAppManager::DestroyInstance();
    EXPECT_EQ(GetSessionManager(), nullptr);
    // ExistingInstance is asked because GetInstance would create a new manager.
    EXPECT_EQ(CPublisherAppManager::ExistingInstance(), nullptr);
    CPublisherAppManager::DestroyInstance();  // nothing to do
    EXPECT_EQ(GetPublisherAppName(), kPublisherProductTitle);
}

TEST_F(AppManager, EditionGivesTitlesAndCaption)
{
    CPublisherAppManager* manager = CPublisherAppManager::GetInstance();
    // A case title wins over the package name. Without one, the package's file name is used, less
    // its folder and its last extension only: C:\bundles\Smith.Case.ptz gives "Smith.Case". With
    // neither, the viewer shows its product title alone.
    struct Row {
        bool viewer;
        const char* caseTitle;
        const char* package;
        std::string expected;
    } rows[] = {
        {true, "", "", kViewerProductTitle},
        {false, "", "", std::string("Untitled - ") + kPublisherProductTitle},
        {true, "Smith v Jones", "/b/pkg.ptz", std::string("Smith v Jones - ") + kViewerProductTitle},
        {true, "", "C:\\bundles\\Smith.Case.ptz", std::string("Smith.Case - ") + kViewerProductTitle},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.expected);
        manager->SetViewerEdition(row.viewer);
        EXPECT_EQ(manager->BuildWindowTitle(row.caseTitle, row.package), row.expected);
    }
    manager->SetViewerEdition(true);
    EXPECT_EQ(manager->GetWindowTitle(), kViewerProductTitle);  // no bundle open
    EXPECT_EQ(GetPublisherAppName(), kViewerProductTitle);
    EXPECT_EQ(GetSettingsStoreName(), "Registry");
    EXPECT_EQ(GetSettingsRootKeyPath(), kRoot);
    EXPECT_NE(manager->GetCommonAppDataFolder().find("quorant"), std::string::npos);
}

TEST_F(AppManager, RecentFilesAreReadAtStartAndWrittenAtExit)
{
    StoreRecent(1, "/b/one.ptz");
    StoreRecent(3, "/b/three.ptz");
    CPublisherAppManager* manager = CPublisherAppManager::GetInstance();
    const auto& entries = manager->GetRecentFiles()->Entries;
    EXPECT_EQ(entries[0], "/b/one.ptz");
    // The missing File2 leaves an empty entry; File3 does not move up into its place.
    EXPECT_EQ(entries[1], "");
    EXPECT_EQ(entries[2], "/b/three.ptz");
    manager->GetRecentFiles()->Entries[0] = "/b/new.ptz";
    CPublisherAppManager::DestroyInstance();
    EXPECT_EQ(StoredRecent(1), "/b/new.ptz");
    EXPECT_EQ(StoredRecent(3), "/b/three.ptz");
}

// With the first entry empty nothing is written: the second keeps its old
// stored value.
TEST_F(AppManager, EmptyFirstRecentFileWritesNothing)
{
    StoreRecent(2, "/old/two.ptz");
    CPublisherAppManager* manager = CPublisherAppManager::GetInstance();
    manager->GetRecentFiles()->Entries[1] = "/new/two.ptz";
    CPublisherAppManager::DestroyInstance();
    EXPECT_EQ(StoredRecent(1), "<missing>");
    EXPECT_EQ(StoredRecent(2), "/old/two.ptz");
}

TEST_F(AppManager, FailedRecentFilesWriteKeepsTheEarlierList)
{
    StoreRecent(1, "/b/one.ptz");
    StoreRecent(2, "/b/two.ptz");
    CMRUHelper recent;
    recent.Load();
    recent.Entries[0] = "/b/changed.ptz";
    recent.Entries[1] = "/b/changed2.ptz";
    shelltest::LogWatch log;
    // The failure is armed for this one Save and disarmed before anything is checked, so that it
    // cannot reach later writes. Both old values must survive: the list is replaced as a whole or
    // not at all.
    reg::testing::FailWriteStatementAfter(1);
    const bool saved = recent.Save();
    reg::testing::FailWriteStatementAfter(-1);
    EXPECT_FALSE(saved);
    EXPECT_NE(log.Text().find("Failed to store the recent files"), std::string::npos);
    EXPECT_EQ(StoredRecent(1), "/b/one.ptz");
    EXPECT_EQ(StoredRecent(2), "/b/two.ptz");
}

TEST_F(AppManager, SignatureSelections)
{
    CPublisherAppManager* manager = CPublisherAppManager::GetInstance();
    // Nothing stored: every signature counts as selected.
    EXPECT_TRUE(manager->IsSignatureSelected("{T}", 0));
    // A key with nothing stored counts 0 although IsSignatureSelected says true for it, so a count
    // of 0 does not mean that nothing is drawn.
    EXPECT_EQ(manager->CountSelectedSignatures("{T}"), 0);
    EXPECT_EQ(manager->FirstSelectedSignature("{T}"), 0);

    // Record 0 is off, 1 and 2 are on: the count is 2 and the first selected is 1. Had the second
    // store replaced this one, the count would be 4.
    manager->StoreSignatureSelection("{T}", *AuxWithSelections({0, 1, 1}));
    // Stored once: a second store of the key changes nothing.
    manager->StoreSignatureSelection("{T}", *AuxWithSelections({1, 1, 1, 1}));
    EXPECT_TRUE(manager->HasSignatureSelection("{T}"));
    EXPECT_FALSE(manager->IsSignatureSelected("{T}", 0));
    EXPECT_TRUE(manager->IsSignatureSelected("{T}", 2));
    EXPECT_EQ(manager->CountSelectedSignatures("{T}"), 2);
    EXPECT_EQ(manager->FirstSelectedSignature("{T}"), 1);
    manager->CollectSelectedSignatures("{T}");
    EXPECT_EQ(manager->GetSelectedSignatures().size(), 2u);

    // Fewer records stored than the transcript shows: the others are not
    // selected (not drawn) instead of an error reaching the painting.
    EXPECT_FALSE(manager->IsSignatureSelected("{T}", 3));
    EXPECT_FALSE(manager->IsSignatureSelected("{T}", -1));

    manager->StoreSignatureSelection("{N}", *AuxWithSelections({0, 0}));
    // With no record selected the answer is 0, the same as when record 0 is selected;
    // CountSelectedSignatures tells the two apart.
    EXPECT_EQ(manager->FirstSelectedSignature("{N}"), 0);
    manager->StoreSignatureSelection("{F}", *AuxWithSelections({1, 0}));
    EXPECT_EQ(manager->FirstSelectedSignature("{F}"), 0);

    CPublisherAppManager::SignatureList* list = manager->FindSignatureSelection("{T}");
    ASSERT_NE(list, nullptr);
    EXPECT_NE(CPublisherAppManager::GetSignatureRecord(*list, 2), nullptr);
    EXPECT_EQ(CPublisherAppManager::GetSignatureRecord(*list, 3), nullptr);
    EXPECT_EQ(manager->FindSignatureSelection("{X}"), nullptr);
}

}  // namespace
