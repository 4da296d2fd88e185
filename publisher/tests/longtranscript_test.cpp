// A very long lone transcript through the program's own start-up, named on
// the command line as a user opens one: the transcript view paints its
// first page while the transcript's word index is still being built on its
// own thread (the open does not wait for it); Find from the menu meanwhile
// waits for the build with its progress shown: cancelled, it searches
// nothing and the build goes on; left to run, it finds the word on the last
// page once the build is handed over, and the word list lists it.
//
// The log's shut-down is final for a process, so the walk is one test in
// an executable of its own.
#include "adapters/ui/modal.h"
#include "ptxfixture.h"
#include "publisher/tests/programtest.h"
#include "search/ui/simplewordlist.h"
#include "search/ui/wordindexctl.h"
#include "search/wordindexmanager.h"
#include "shell/contentfinddlg.h"
#include "shell/quorantapp.h"
#include "shell/wordindexhost.h"
#include "viewer/viewerframe.h"
#include "viewer/viewerstart.h"
#include "views/txpage.h"
#include "txcontrol/txwindow.h"
#include "views/viewertxui.h"
#include "views/wordindexclient.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Pages of ten lines; the word on the last page's last line. Long enough
// that the index takes many times what the first page's paint does.
std::string WriteLongTranscript(const std::string& folder, uint32_t pages, const std::string& word)
{
    ptxfixture::Spec spec;
    for (uint32_t n = 1; n <= pages; ++n) {
        ptxfixture::Record record;
        for (uint8_t line = 1; line <= 10; line += 2) {
            record.lines.push_back(
                {line, "Q.  And where were you on the night of the fourteenth, page " + std::to_string(n) + "?", {}});
            record.lines.push_back({uint8_t(line + 1), "A.  At home with my family, as I said before.", {}});
        }
        if (n == pages)
            record.lines.back().text = "A.  I saw the " + word + " by the door.";
        spec.pages.push_back({n, ptxfixture::EncodeRecord(record), {}, 0});
    }
    const std::string path = folder + "/long deposition.ptx";
    return ptxfixture::WriteFile(path, ptxfixture::Build(spec, folder)) ? path : std::string();
}

EWordIndexState IndexState(const std::string& item)
{
    return CSimpleWordIndexManager::HasInstance() ? CSimpleWordIndexManager::GetInstance()->GetItemState(item)
                                                  : EWordIndexState::kNone;
}

// The transcript view's first paint, and what the word index of the view's
// transcript was doing then.
class FirstTranscriptPaint : public QObject {
public:
    FirstTranscriptPaint() { QCoreApplication::instance()->installEventFilter(this); }
    ~FirstTranscriptPaint() override { QCoreApplication::instance()->removeEventFilter(this); }

    bool seen = false;
    Clock::time_point at;
    EWordIndexState stateThen = EWordIndexState::kNone;

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (seen || event->type() != QEvent::Paint)
            return false;
        auto* view = dynamic_cast<CTranscriptWnd*>(object->parent());
        auto* control = view != nullptr ? dynamic_cast<CViewerTxUI*>(view->Control()) : nullptr;
        if (control != nullptr) {
            seen = true;
            at = Clock::now();
            stateThen = IndexState(control->GetContentId().GetIdText());
        }
        return false;
    }
};

// Handles events until done() or the bound; false at the bound.
template <class Done>
bool RunUntil(Done done, std::chrono::seconds bound)
{
    const Clock::time_point end = Clock::now() + bound;
    while (!done()) {
        if (Clock::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

TEST(Program, ALongTranscriptShowsBeforeItsWordIndexIsBuilt)
{
    qvprogramtest::CProgramHome home{"qvlongtx-"};
    const std::string path = WriteLongTranscript(home.Path(), 30000, "zebracorn");
    ASSERT_FALSE(path.empty());

    std::vector<std::string> boxes;
    std::string findText;
    // The find's wait: cancelled once the bar has moved, or run to its end
    // (bounded: a wait that never ends is cancelled and fails below).
    bool cancelWait = true;
    int waits = 0;
    std::vector<int> barValues;
    std::string waitText;
    CScopedModalHook answers([&](QDialog& dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            boxes.push_back(box->text().toStdString());
            return int(QMessageBox::Ok);
        }
        if (auto* wait = dynamic_cast<CWordIndexWaitDlg*>(&dialog)) {
            ++waits;
            waitText = wait->findChild<QLabel*>()->text().toStdString();
            QTimer watch;
            const Clock::time_point bound = Clock::now() + std::chrono::seconds(120);
            QObject::connect(&watch, &QTimer::timeout, wait, [&, wait] {
                if (wait->Bar()->maximum() > 0)
                    barValues.push_back(wait->Bar()->value());
                const bool moved = barValues.size() >= 2 && barValues.back() > barValues.front();
                if ((cancelWait && moved) || Clock::now() > bound)
                    wait->CancelButton()->click();
            });
            watch.start(20);
            return wait->exec();
        }
        if (auto* find = dynamic_cast<CContentFindDlg*>(&dialog)) {
            find->Edit()->setText(QString::fromStdString(findText));
            find->OnFind();
            return find->result();
        }
        return int(QDialog::Accepted);
    });

    FirstTranscriptPaint paint;
    const Clock::time_point start = Clock::now();
    CViewerAppSteps steps;
    CQuorantApp app(&steps);
    app.SetCommandLine({path});
    ASSERT_TRUE(app.InitInstance());
    auto* frame = dynamic_cast<CViewerMainFrame*>(app.GetMainWnd());
    ASSERT_NE(frame, nullptr);

    ASSERT_TRUE(RunUntil([&] { return paint.seen; }, std::chrono::seconds(60)));
    EXPECT_EQ(paint.stateThen, EWordIndexState::kBuilding) << "the first paint waited for the word index";
    // Generous for a loaded machine: the open itself takes a fraction of a
    // second, the index seconds.
    EXPECT_LT(paint.at - start, std::chrono::seconds(10));

    auto* page = dynamic_cast<CBaseTranscriptPageWnd*>(frame->GetActivePage());
    ASSERT_NE(page, nullptr);
    CTranscriptWnd* window = FindTranscriptWindow(page);
    ASSERT_NE(window, nullptr);
    auto* control = dynamic_cast<CViewerTxUI*>(window->Control());
    ASSERT_NE(control, nullptr);
    ASSERT_NE(page->GetWordIndexWnd(), nullptr);
    CSimpleWordIndexControl* wordIndex = page->GetWordIndexWnd()->GetControl();
    ASSERT_NE(wordIndex, nullptr);
    const std::string item = control->GetContentId().GetIdText();
    EXPECT_EQ(wordIndex->GetItemName(), item);

    // Find while the index is being built: the wait shows the build going
    // on; Cancel gives up the find, not the build.
    ASSERT_EQ(IndexState(item), EWordIndexState::kBuilding);
    findText = "zebracorn";
    ASSERT_TRUE(qvprogramtest::PickFromMenu(*frame, kIdFind));
    EXPECT_EQ(waits, 1);
    EXPECT_NE(waitText.find("still being built"), std::string::npos) << waitText;
    ASSERT_GE(barValues.size(), 2u) << "the wait showed no progress of the build";
    EXPECT_GT(barValues.back(), barValues.front());
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_EQ(control->GetSearchResults(), nullptr);
    ASSERT_EQ(IndexState(item), EWordIndexState::kBuilding) << "the build ended before the wait was cancelled";

    // Find again, left to wait: it runs once the build is handed over and
    // finds the last page's word.
    cancelWait = false;
    barValues.clear();
    ASSERT_EQ(IndexState(item), EWordIndexState::kBuilding);
    ASSERT_TRUE(qvprogramtest::PickFromMenu(*frame, kIdFind));
    EXPECT_EQ(waits, 2);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_EQ(IndexState(item), EWordIndexState::kReady);
    ASSERT_NE(control->GetSearchResults(), nullptr);
    EXPECT_EQ(control->GetSearchResults()->GetRowCount(), 1u);

    // The list has it too.
    bool listed = false;
    if (const std::shared_ptr<CSimpleWordList>& list = wordIndex->GetSimpleWordList())
        for (uint32_t i = 0; CWordListEntry* entry = list->GetEntry(i); ++i)
            listed = listed || (entry->dwKind == WORDLIST_WORD && std::string(entry->pWord->GetText()) == "zebracorn");
    EXPECT_TRUE(listed);
    boxes.clear();
    ASSERT_TRUE(qvprogramtest::PickFromMenu(*frame, kIdFind));
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    ASSERT_NE(control->GetSearchResults(), nullptr);
    EXPECT_EQ(control->GetSearchResults()->GetRowCount(), 1u);

    app.DestroyMainWnd();
    EXPECT_EQ(app.ExitInstance(), 0);
}

}  // namespace
