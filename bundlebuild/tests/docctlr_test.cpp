#include "bundlebuild/buildservices.h"
#include "bundlebuild/docctlr.h"
#include "bundlebuild/pubtxinfo.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "bundle/bundleevents.h"
#include "bundle/bundlemanager.h"
#include "bundle/bundlerecords.h"
#include "bundle/pexauxdata.h"
#include "bundle/pexfile.h"
#include "bundle/pubbundle.h"
#include "testsupport/env.h"
#include "testsupport/files.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

class DocControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here leaves SetUp early, and GoogleTest then skips the test body, so no
        // test runs without a folder.
        ASSERT_FALSE(m_dir.Path().empty());
        qvtest::WriteText(P("brief.txt"), "The brief.");
    }
    void TearDown() override
    {
        // Both instances outlive the fixture object unless they are dropped here. The bundle tests
        // first expect a lookup to fail for want of a manager, which would not hold if an earlier
        // test's open bundle were still around.
        cui::CPubDocController::DestroyInstance();
        CBundleManager::DeleteInstance();
    }

    std::string P(const std::string& name) const { return m_dir.Path() + "/" + name; }

    // A text package with the fields of a document.
    std::string MakePackage(const std::string& name, bool dated)
    {
        CPexAuxData aux;
        aux.GUID = "6F9619FF-8B86-D011-B42D-00C04FC964FF";
        aux.Name = "Letter of intent";
        aux.Type = "Letter";
        aux.Author = "A. Writer";
        aux.Recipient = "B. Reader";
        aux.BatesStart = "ACME0001";
        aux.BatesEnd = "ACME0004";
        if (dated) {
            const COleDateTime date(2021, 6, 30, 14, 45, 10);
            aux.SetDateTime(&date);
        }
        // EXPECT and not ASSERT, because ASSERT returns without a value and this helper returns a
        // string. A failed build is therefore reported, but the path still goes back to the
        // caller.
        EXPECT_EQ(CPEXFileFactory::ConstructStellantPEXFile(P(name), P("brief.txt"), 4, &aux, {}, {}), kPexBuildOk);
        return P(name);
    }

    qvtest::TempDir m_dir{"docctlr-"};
    // Must stay below m_dir: members are initialized in order of declaration and this one reads
    // the folder's path. Destruction runs the other way, so the variable's scope ends before the
    // folder object goes.
    qvtest::ScopedEnv m_registry{"QUOVELLA_REGISTRY_DIR", m_dir.Path()};
};

TEST_F(DocControllerTest, ReadsTheFieldsOfAPackage)
{
    cui::CPubDocController* controller = cui::CPubDocController::GetInstance();
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller, cui::CPubDocController::GetInstance());

    cui::CDocumentData data;
    ASSERT_TRUE(controller->GetDocumentData(data, MakePackage("doc.pex", true)));
    EXPECT_EQ(data.strGuid, "6F9619FF-8B86-D011-B42D-00C04FC964FF");
    EXPECT_EQ(data.strTitle, "Letter of intent");
    EXPECT_EQ(data.strType, "Letter");
    EXPECT_EQ(data.strAuthor, "A. Writer");
    EXPECT_EQ(data.strRecipient, "B. Reader");
    EXPECT_EQ(data.strBatesStart, "ACME0001");
    EXPECT_EQ(data.strBatesEnd, "ACME0004");
    EXPECT_FALSE(data.bIsImage);
    EXPECT_FALSE(data.bOcr);
    // The time of day is dropped.
    EXPECT_EQ(data.date.GetStatus(), COleDateTime::valid);
    // The package was stamped 2021-06-30 14:45:10, and midnight of that day comes back.
    EXPECT_TRUE(data.date == COleDateTime(2021, 6, 30, 0, 0, 0));

    // A fresh object, so the invalid status cannot be mixed up with the date read into the first
    // one.
    cui::CDocumentData undated;
    ASSERT_TRUE(controller->GetDocumentData(undated, MakePackage("undated.pex", false)));
    EXPECT_EQ(undated.date.GetStatus(), COleDateTime::invalid);
}

TEST_F(DocControllerTest, AnythingButAPackageAnswersFalse)
{
    cui::CPubDocController* controller = cui::CPubDocController::GetInstance();
    cui::CDocumentData data;
    EXPECT_FALSE(controller->GetDocumentData(data, P("missing.pex")));
    EXPECT_FALSE(controller->GetDocumentData(data, P("brief.txt")));
    // Keeps at most the first 100 bytes of a good package, so the file begins like a package but
    // ends too soon.
    qvtest::WriteText(P("cut.pex"), qvtest::ReadText(MakePackage("whole.pex", true)).substr(0, 100));
    EXPECT_FALSE(controller->GetDocumentData(data, P("cut.pex")));
}

TEST_F(DocControllerTest, DocumentsOfTheOpenBundle)
{
    cui::CPubDocController* controller = cui::CPubDocController::GetInstance();
    const CContentId id(0, "6F9619FF-8B86-D011-B42D-00C04FC964FF");
    cui::CDocumentData data;
    // No bundle manager yet.
    EXPECT_FALSE(controller->GetDocument(id, data));

    CBundleManager* manager = CBundleManager::GetInstance();
    ASSERT_NE(manager, nullptr);
    std::string folder;
    ASSERT_TRUE(manager->CreateWorkingFolder(folder));
    CPubBundleExhibit exhibit;
    exhibit.strGuid = id.GetIdText();
    CPubBundleLocator locator;
    // The package lies in the test's own folder, so the locator holds its whole path with the type
    // FULL, and nothing has to be put into the bundle's Exhibits folder.
    locator.strPath = MakePackage("doc.pex", true);
    locator.strPathType = "FULL";
    locator.strImageType = "PEX";
    exhibit.AddLocator(locator);
    ASSERT_TRUE(manager->GetCurrentBundle()->AddExhibit(exhibit));

    ASSERT_TRUE(controller->GetDocument(id, data));
    EXPECT_EQ(data.strTitle, "Letter of intent");
    cui::CDocumentData typed;
    EXPECT_TRUE(controller->GetDocument(id, 1, typed));
    EXPECT_FALSE(controller->GetDocument(id, 0, typed)) << "only the document data type";
    EXPECT_FALSE(controller->GetDocument(CContentId(0, "00000000-0000-0000-0000-000000000000"), data));

    // The exhibit's package gone: false, no throw.
    ASSERT_EQ(::unlink(locator.strPath.c_str()), 0);
    // The bundle still has the record, so this failure comes from the file, unlike the one for the
    // unknown id above.
    EXPECT_FALSE(controller->GetDocument(id, data));
}

TEST_F(DocControllerTest, TranscriptSummariesOfTheOpenBundle)
{
    const CContentId id(0, "11111111-2222-3333-4444-555555555555");
    cui::CPubTranscriptInfo info;
    // A marker: a failed lookup must leave the caller's object alone, which the title check after
    // the unknown id confirms.
    info.SetTitle("kept");
    EXPECT_FALSE(cui::GetTranscriptInfo(id, info)) << "no bundle manager";

    CBundleManager* manager = CBundleManager::GetInstance();
    ASSERT_NE(manager, nullptr);
    std::string folder;
    ASSERT_TRUE(manager->CreateWorkingFolder(folder));
    CPubBundleTranscript record;
    record.strName = "Trial day 1";
    record.strGuid = id.GetIdText();
    record.bIsSigned = true;
    ASSERT_TRUE(manager->GetCurrentBundle()->AddTranscript(record));

    EXPECT_FALSE(cui::GetTranscriptInfo(CContentId(0, "99999999-2222-3333-4444-555555555555"), info));
    EXPECT_EQ(info.GetTitle(), "kept");
    ASSERT_TRUE(cui::GetTranscriptInfo(id, info));
    EXPECT_EQ(info.GetTitle(), "Trial day 1");
    EXPECT_TRUE(info.m_bSigned);
}

// A plain TEST has no fixture to clean up after it, so each of these tests destroys the instances
// it asks for.
TEST(BuildStandIns, ShutDownWithoutStartUpIsHarmless)
{
    cui::CPubDocController::DestroyInstance();
    cui::CPubDocUIController::DestroyInstance();
    cui::CTxCtlr::DestroyInstance();
    cui::CTxImportUI::DestroyInstance();
    EXPECT_NE(cui::CPubDocUIController::GetInstance(), nullptr);
    cui::CPubDocUIController::DestroyInstance();
    // The second call finds the instance already gone, so repeated shutdown is covered as well as
    // shutdown before any start.
    cui::CPubDocUIController::DestroyInstance();
}

// What is not in this build says so to the caller, naming the operation.
TEST(BuildStandIns, MissingOperationsRaiseTheApplicationException)
{
    const CContentId id(0, "6F9619FF-8B86-D011-B42D-00C04FC964FF");
    struct Case {
        const char* operation;
        std::function<void()> call;
    };
    const Case cases[] = {
        // Without the add-transcript dialog.
        {"cui::CTxImportUI::AddFromTranscriptManager",
         [&] { cui::CTxImportUI::GetInstance()->AddTranscriptsToItem(0, id); }},
    };
    for (const Case& c : cases) {
        try {
            c.call();
            // Reached only when the call returns normally. It records a failure without leaving
            // the loop, so later rows still run.
            ADD_FAILURE() << c.operation << " did not raise";
        } catch (CSDException* caught) {
            const auto e = TakeException(caught);
            EXPECT_EQ(e->GetDetails(), c.operation);
            const std::string text = e->GetError();
            EXPECT_NE(text.find(" is not available in this version."), std::string::npos) << text;
        }
    }
    cui::CTxImportUI::DestroyInstance();
}

}  // namespace
