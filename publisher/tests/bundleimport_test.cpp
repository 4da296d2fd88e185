// Another bundle merged into the open one through the program's own
// start-up: quorant's steps on the sample package, then a bundle written by
// the test imported twice with the windows start-up installed: the first
// run brings the transcript and the exhibit in without a question, the
// second asks once in the program's replace dialog ("Yes to All") over the
// run's progress dialog.
//
// The log's shut-down is final for a process: one test in an executable of
// its own.
#include "bundle/bundlemanager.h"
#include "bundle/pexfile.h"
#include "bundle/pubbundle.h"
#include "bundlebuild/bundleimporter.h"
#include "bundlebuild/tests/importfixture.h"
#include "adapters/ui/modal.h"
#include "publisher/tests/programtest.h"
#include "widgets/progressdlg.h"
#include "shell/quorantapp.h"
#include "shell/replacedlg.h"
#include "testsupport/files.h"
#include "testsupport/qtevents.h"
#include "viewer/viewerstart.h"

#include <QApplication>
#include <QMessageBox>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Both ids are fixed so that each run offers the same transcript and exhibit: the second run then
// meets items the bundle already holds, and the checks at the end can look the transcript up by
// kTx.
constexpr char kTx[] = "5d0c7f3e-2b41-4a8e-9c6d-0e1f2a3b4c5d";
constexpr char kEx[] = "5d0c7f3e-2b41-4a8e-9c6d-0e1f2a3b4c6e";

TEST(ProgramBundleImport, AnotherBundleComesIntoTheOpenOne)
{
    const std::string package = std::string(QV_SAMPLES_DIR) + "/sample-bundle.ptz";
    ASSERT_TRUE(qvtest::Exists(package)) << "build qvsamples_run first";
    qvprogramtest::CProgramHome home{"qvbundleimport-"};

    std::vector<std::string> questions;
    std::vector<std::string> boxes;
    std::string progressCaption;
    // The hook is set before InitInstance so that dialogs raised during start-up are answered too.
    // It captures the three variables above by reference, so they are declared first and outlive
    // it.
    CScopedModalHook answers([&](QDialog& dialog) {
        if (auto* replace = dynamic_cast<CConfirmReplaceDlg*>(&dialog)) {
            questions.push_back(replace->Message());
            // The progress caption can only be seen while the import is under way, so it is read
            // here, as the question is asked. If no question came up, it would stay empty and the
            // caption check below would fail.
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* progress = dynamic_cast<CGenericProgress*>(widget); progress && progress->isVisible())
                    progressCaption = progress->windowTitle().toStdString();
            return CConfirmReplaceDlg::kIdYesToAll;
        }
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            boxes.push_back(box->text().toStdString());
            return int(QMessageBox::Ok);
        }
        // Any other dialog is accepted, so that none waits for a user.
        return int(QDialog::Accepted);
    });

    CViewerAppSteps steps;
    CQuorantApp app(&steps);
    app.SetCommandLine({package});
    ASSERT_TRUE(app.InitInstance());
    ASSERT_NE(app.GetMainWnd(), nullptr);
    qvtest::Settle(3);
    CPubBundle* bundle = CBundleManager::GetInstance()->FindCurrentBundle();
    ASSERT_NE(bundle, nullptr);
    // The sample's own counts are the baseline, so the checks below hold whatever number of items
    // it has.
    const size_t transcripts = bundle->GetTranscripts().size();
    const size_t exhibits = bundle->GetExhibits().size();

    const std::string folder = home.Path() + "/source";
    ::mkdir((home.Path() + "/scratch").c_str(), 0700);
    qvtest::WriteText(home.Path() + "/brief.txt", "The brief.");
    importtest::SourceBundle source(folder, home.Path() + "/scratch");
    source.Write({{kTx, "Deposition of the carrier", true}}, {{kEx, "Bill of lading"}},
                 [&](const std::string& path, const std::string& guid, const std::string& name) {
                     CPexAuxData aux;
                     aux.GUID = guid;
                     aux.Name = name;
                     // An assertion that fails here returns from the lambda only, not from the
                     // test, which is why the lambda returns void.
                     ASSERT_EQ(CPEXFileFactory::ConstructStellantPEXFile(path, home.Path() + "/brief.txt", 1, &aux,
                                                                         {}, {}),
                               kPexBuildOk);
                 });

    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        CTxImportData first;
        first.dwFlags = kImportRunTranscripts | kImportRunExhibits;
        first.strSourcePath = source.XmlPath();
        first.nKind = kTxSourceOtherBundle;
        CTxImportDataList items{first};
        CBundleImporter importer(false, app.GetMainWnd());
        EXPECT_TRUE(importer.ImportBundle(items));
        EXPECT_FALSE(importer.HasErrors());
        // The list is not cleared between runs, so the count is cumulative: 0 after run 0 and 1
        // after run 1. A separate question for the exhibit in run 1 would make it 2.
        EXPECT_EQ(questions.size(), size_t(run));
    }
    // This one is an ASSERT because the next line indexes the first element.
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_NE(questions[0].find("Deposition of the carrier"), std::string::npos) << questions[0];
    EXPECT_EQ(progressCaption, "Importing Bundle");
    EXPECT_TRUE(boxes.empty()) << ::testing::PrintToString(boxes);

    // One more, not two, after two imports: the second run replaced the transcript instead of
    // adding a copy.
    EXPECT_EQ(bundle->GetTranscripts().size(), transcripts + 1);
    EXPECT_EQ(bundle->GetExhibits().size(), exhibits + 1);
    CPubBundleTranscript record;
    ASSERT_TRUE(bundle->GetTranscript(CContentId(0, kTx), record));
    EXPECT_TRUE(record.bIsMediaPresent);
    CBundleManager* manager = CBundleManager::GetInstance();
    EXPECT_EQ(importtest::PageCount(manager->GetTranscriptFilePath(CContentId(0, kTx))), 2);
    EXPECT_TRUE(qvtest::Exists(manager->GetTranscriptVideoPath(CContentId(0, kTx))));

    // The bundle and manager are last used above, before the window goes down. Each importer was
    // given this window but ended with its loop pass.
    app.DestroyMainWnd();
    EXPECT_EQ(app.ExitInstance(), 0);
}

}  // namespace
