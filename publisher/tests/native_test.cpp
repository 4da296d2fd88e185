// A native exhibit as a reader opens it through the program's own start-up:
// quorant's steps on the sample package, the kit's viewer library beside
// the program (as `make run` has it) converting the exhibit through
// LibreOffice, the tab showing it in the native window with its pages, its
// word index (the native kind) listing its words, and a clean shut-down.
//
// The log's shut-down is final for a process: one test in an executable of
// its own.
#include "bundle/bundlemanager.h"
#include "docviewer/ui/viewertechwndex.h"
#include "docviewer/viewertechkit.h"
#include "adapters/ui/modal.h"
#include "samples/samplebundle.h"
#include "search/ui/wordindexctl.h"
#include "shell/quorantapp.h"
#include "shell/wordindexhost.h"
#include "publisher/tests/programtest.h"
#include "testsupport/env.h"
#include "testsupport/files.h"
#include "testsupport/qtevents.h"
#include "testsupport/tool.h"
#include "util/process.h"
#include "viewer/viewerframe.h"
#include "viewer/viewerstart.h"
#include "views/docpage.h"
#include "views/vtcontentui.h"

#include <QMessageBox>

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

namespace {

bool OnPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "";
    for (size_t at = 0; at <= folders.size();) {
        const size_t end = std::min(folders.find(':', at), folders.size());
        if (qvtest::Exists(folders.substr(at, end - at) + "/" + program))
            return true;
        at = end + 1;
    }
    return false;
}

TEST(ProgramNative, ANativeExhibitOpensWithItsWordIndex)
{
    const std::string package = std::string(QV_SAMPLES_DIR) + "/sample-bundle.ptz";
    ASSERT_TRUE(qvtest::Exists(package)) << "build qvsamples_run first";
    if (!qvtest::Exists(GetProgramFolder() + "/" + kViewerKitLibraryName))
        GTEST_SKIP() << "no viewer kit beside the program";
    if (!OnPath("soffice"))
        GTEST_SKIP() << "no LibreOffice";
    qvprogramtest::CProgramHome home{"qvnative-"};

    std::vector<std::string> boxes;
    CScopedModalHook answers([&](QDialog& dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            boxes.push_back(box->text().toStdString());
            return int(QMessageBox::Ok);
        }
        return int(QDialog::Accepted);
    });

    CViewerAppSteps steps;
    CQuorantApp app(&steps);
    app.SetCommandLine({package});
    ASSERT_TRUE(app.InitInstance());
    EXPECT_TRUE(IsViewerKitLoaded());
    auto* frame = dynamic_cast<CViewerMainFrame*>(app.GetMainWnd());
    ASSERT_NE(frame, nullptr);
    qvtest::Settle(3);

    const CContentId agreement(0, kSampleExhibits[kFirstNativeSampleExhibit].guid);
    ASSERT_TRUE(frame->OpenTabPage(CPubDataTypes::Document, agreement, false)) << ::testing::PrintToString(boxes);
    auto* page = dynamic_cast<CDocumentPageWnd*>(frame->GetActivePage());
    ASSERT_NE(page, nullptr);
    CVTContentUI* vt = page->GetVTWnd();
    ASSERT_NE(vt, nullptr);
    EXPECT_TRUE(boxes.empty()) << ::testing::PrintToString(boxes);
    EXPECT_TRUE(vt->IsDocumentLoaded());
    EXPECT_TRUE(vt->IsPagedDocument());
    EXPECT_GE(vt->GetPageCount(), 1);
    // The kit's own page and word information came with the showing.
    EXPECT_NE(vt->GetViewer().GetPageInfo(), nullptr);
    EXPECT_NE(vt->GetViewer().GetWordInfo(), nullptr);
    const std::string start = vt->GetViewer().GetText(vt->GetViewer().GetDocumentStart(), 40);
    EXPECT_NE(start.find("CARRIAGE"), std::string::npos) << start;

    CPubWordIndexWnd* index = page->GetWordIndexWnd();
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(index->GetKind(), CPubWordIndexWnd::kKindNativeDocument);
    ASSERT_NE(index->GetControl(), nullptr);
    std::set<std::string> words;
    const std::shared_ptr<CSimpleWordList>& list = index->GetControl()->GetSimpleWordList();
    for (uint32_t i = 0; list != nullptr && list->GetEntry(i) != nullptr; ++i)
        if (list->GetEntry(i)->dwKind == WORDLIST_WORD)
            words.insert(list->GetEntry(i)->pWord->GetText());
    for (const char* word : {"carriage", "agreement", "carrier", "seal"})
        EXPECT_EQ(words.count(word), 1u) << word;

    app.DestroyMainWnd();
    EXPECT_EQ(app.ExitInstance(), 0);
    EXPECT_FALSE(IsViewerKitLoaded());
}

}  // namespace
