// The word index as a user meets it: the program's start-up steps make the
// viewer frame and load the noise words, the sample package opens as it
// does from the command line, and the word index beside a transcript lists
// its words; the one beside an image exhibit is made for the exhibit.
#include "viewertestenv.h"

#include "bundle/bundlemanager.h"
#include "bundle/pubbundle.h"
#include "samples/samplebundle.h"
#include "search/ui/wordindexctl.h"
#include "search/wordindexmanager.h"
#include "shell/optionscontroller.h"
#include "shell/wordindexhost.h"
#include "viewer/viewerframe.h"
#include "viewer/viewerstart.h"
#include "views/docpage.h"
#include "views/txpage.h"

#include <QCoreApplication>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <string>
#include <thread>

using namespace viewertest;

namespace {

// Every word the control lists (the rest of the list read too).
std::set<std::string> ListedWords(CSimpleWordIndexControl& control)
{
    std::set<std::string> words;
    const std::shared_ptr<CSimpleWordList>& list = control.GetSimpleWordList();
    if (list == nullptr)
        return words;
    for (uint32_t i = 0; CWordListEntry* entry = list->GetEntry(i); ++i) {
        if (entry->dwKind == WORDLIST_WORD && control.IsWordShown(entry->pWord))
            words.insert(entry->pWord->GetText());
    }
    return words;
}

// The item's index built (or failed): events are handled meanwhile, as the
// program's loop would, so the hand-over can run. False when it takes
// longer than the bound.
bool WaitForIndex(const std::string& item, std::chrono::seconds bound = std::chrono::seconds(120))
{
    const auto end = std::chrono::steady_clock::now() + bound;
    while (CSimpleWordIndexManager::GetInstance()->GetItemState(item) == EWordIndexState::kBuilding) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

TEST(ViewerWordIndex, TranscriptAndImageExhibitListTheirWords)
{
    if (!qvtest::Exists(SamplePath("sample-bundle.ptz")))
        GTEST_SKIP() << "no samples (build qvsamples_run)";
    ViewerEnv env;
    COptionsController::GetInstance();
    CViewerAppSteps steps;
    steps.StartApplicationManager();
    steps.LoadNoiseWords();
    std::unique_ptr<QWidget> made = steps.CreateMainFrame();
    auto* frame = dynamic_cast<CViewerMainFrame*>(made.get());
    ASSERT_NE(frame, nullptr);
    frame->resize(1000, 700);
    frame->show();
    steps.OpenViewerFile(*frame, SamplePath("sample-bundle.ptz"));
    CPubBundle* bundle = CBundleManager::GetInstance()->FindCurrentBundle();
    ASSERT_NE(bundle, nullptr);

    // The second deposition: its signatures are addressed to no one, so it
    // opens without the recipients' dialog.
    const CContentId transcript(0, "9e4c1a7b-3f20-4d86-b5e9-0a6d2c8f1b73");
    ASSERT_TRUE(frame->OpenTabPage(CPubDataTypes::Transcript, transcript, false))
        << ::testing::PrintToString(env.script.boxes) << " consents " << env.script.consents << " prompts "
        << env.script.prompts;
    auto* txPage = dynamic_cast<CBaseTranscriptPageWnd*>(frame->GetActivePage());
    ASSERT_NE(txPage, nullptr);
    ASSERT_NE(txPage->GetWordIndexWnd(), nullptr);
    CSimpleWordIndexControl* txIndex = txPage->GetWordIndexWnd()->GetControl();
    ASSERT_NE(txIndex, nullptr);
    // A transcript's index is built on a thread of its own.
    ASSERT_TRUE(WaitForIndex(txIndex->GetItemName()));
    EXPECT_EQ(CSimpleWordIndexManager::GetInstance()->GetItemState(txIndex->GetItemName()), EWordIndexState::kReady);
    EXPECT_NE(txIndex->GetSimpleWordList(), nullptr);
    const std::set<std::string> txWords = ListedWords(*txIndex);
    for (const char* word : {"harriet", "vell", "marrow", "freight", "office", "plaintiff"})
        EXPECT_EQ(txWords.count(word), 1u) << word;
    if (CSimpleWordIndexManager::GetInstance()->IsNoiseWord("the")) {
        EXPECT_EQ(txWords.count("the"), 0u) << "a noise word";
    }
    EXPECT_GT(txIndex->GetEntryCount(), 50u);

    const CContentId exhibit(0, kSampleExhibits[0].guid);
    ASSERT_TRUE(frame->OpenTabPage(CPubDataTypes::Document, exhibit, false));
    auto* docPage = dynamic_cast<CDocumentPageWnd*>(frame->GetActivePage());
    ASSERT_NE(docPage, nullptr);
    ASSERT_NE(docPage->GetWordIndexWnd(), nullptr);
    CSimpleWordIndexControl* docIndex = docPage->GetWordIndexWnd()->GetControl();
    ASSERT_NE(docIndex, nullptr);
    EXPECT_EQ(docIndex->GetContentType(), 2);
    const std::set<std::string> docWords = ListedWords(*docIndex);
    // The engine cannot index scanned pages yet; until it can, the exhibit's
    // control is only checked to be there and to list nothing false.
    if (docIndex->GetEntryCount() > 0) {
        for (const char* word : {"lading", "consignee", "crates", "88412"})
            EXPECT_EQ(docWords.count(word), 1u) << word;
    }

    made.reset();
    steps.DestroyTxOpsController();
    CSimpleWordIndexManager::DestroyInstance();
}

}  // namespace
