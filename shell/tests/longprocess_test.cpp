/*
 * Tests the dialog that starts a job, polls it every 500 ms and answers with its end, together
 * with the worker-thread job, the file replace question and the loading of libraries. Scripted
 * jobs count the dialog's calls, and modal hooks either run the real event loop or answer in its
 * place. Several tests measure real time, so their waits are tied to the polling period.
 */
#include "shell/longprocess.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <set>
#include <thread>
#include <stdexcept>

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

// A job whose answers are scripted: it ends after `polls` polls.
class ScriptedJob : public ILongProcess {
public:
    // The count includes the poll that ends the job: with 3, two polls answer false and the third
    // reports the result. With starts false, Start is still counted but refuses.
    ScriptedJob(int polls, bool succeeds, bool starts = true) : m_polls(polls), m_succeeds(succeeds), m_starts(starts) {}
    bool Start() override
    {
        ++starts;
        return m_starts;
    }
    bool WaitForCompletion(bool& succeeded) override
    {
        ++waits;
        if (waits < m_polls)
            return false;
        // The result is written only when the job has ended; until then the caller's variable is
        // left alone.
        succeeded = m_succeeds;
        return true;
    }
    void Cancel() override { ++cancels; }
    std::string GetDescription() const override { return "Creating video clip..."; }

    int starts = 0;
    int waits = 0;
    int cancels = 0;

private:
    int m_polls;
    bool m_succeeds;
    bool m_starts;
};

// Runs the dialog's real loop; `during` runs once it is shown.
int RunLoop(CLongProcessDlg& dialog, std::function<void(QDialog&)> during = {})
{
    CScopedModalHook hook([&](QDialog& shown) {
        // A zero timer fires only once exec has begun to handle events, so the callback finds the
        // dialog open. The reference to it stays good because exec does not return before the
        // dialog ends.
        if (during)
            QTimer::singleShot(0, &shown, [&] { during(shown); });
        return shown.exec();
    });
    return dialog.DoModal();
}

// Keeps handling events while it waits. A plain sleep would hold back a poll timer left running,
// and the test could not notice it.
void Spin(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The job's end decides the answer; the first poll comes 500 ms after the
// dialog opened even for a job that is done at once.
TEST(LongProcessDialog, AnswersTheJobsEnd)
{
    struct Case {
        int polls;
        bool succeeds;
        int answer;
    } cases[] = {{1, true, CLongProcessDlg::kSucceeded}, {3, false, CLongProcessDlg::kFailed}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.polls);
        ScriptedJob job(c.polls, c.succeeds);
        CLongProcessDlg dialog(&job);
        QElapsedTimer clock;
        clock.start();
        std::string text;
        bool playing = false;
        EXPECT_EQ(RunLoop(dialog,
                          [&](QDialog&) {
                              // Text and animation are read while the dialog is open, since
                              // playing has stopped by the time it has closed.
                              text = dialog.Text()->text().toStdString();
                              playing = dialog.Animation()->IsPlaying();
                          }),
                  c.answer);
        // Three polls must take at least 1480 ms: 500 each, less 20 for timers that fire slightly
        // early. There is no upper bound, so a slow machine does not fail.
        EXPECT_GE(clock.elapsed(), 500 * c.polls - 20);
        EXPECT_EQ(job.starts, 1);
        EXPECT_EQ(job.waits, c.polls);
        EXPECT_EQ(job.cancels, 0);
        EXPECT_EQ(text, "Creating video clip...");
        EXPECT_TRUE(playing);
        EXPECT_FALSE(dialog.IsPolling());
    }
}

// Cancel calls the job's Cancel once, answers 2, and no poll follows.
TEST(LongProcessDialog, CancelOnceAndNoPollAfter)
{
    // So many polls would take over eight minutes, so only Cancel can end this run.
    ScriptedJob job(1000, true);
    CLongProcessDlg dialog(&job);
    EXPECT_EQ(RunLoop(dialog,
                      [&](QDialog&) {
                          dialog.CancelButton()->click();
                          dialog.reject();  // Escape right after
                      }),
              CLongProcessDlg::kCancelled);
    EXPECT_EQ(job.cancels, 1);
    // The spin is longer than one polling period, so a timer that was still running would raise
    // the count.
    const int waits = job.waits;
    Spin(700);
    EXPECT_EQ(job.waits, waits);
    EXPECT_FALSE(dialog.Animation()->IsPlaying());
}

// A job that does not start shows nothing and answers 2.
TEST(LongProcessDialog, JobThatDoesNotStart)
{
    ScriptedJob job(1, true, false);
    CLongProcessDlg dialog(&job);
    bool shown = false;
    CScopedModalHook hook([&](QDialog&) {
        shown = true;
        return 1;
    });
    EXPECT_EQ(dialog.DoModal(), CLongProcessDlg::kCancelled);
    EXPECT_FALSE(shown);
    // The dialog must not poll a job that refused to start.
    EXPECT_EQ(job.waits, 0);
}

// The animation turns: frames advance and wrap while it plays.
TEST(LongProcessDialog, AnimationPlaysItsFrames)
{
    CAnimateCtrl animation;
    // An id without an animation is refused, and the same control can still open a good one
    // afterwards.
    EXPECT_FALSE(animation.Open(1));
    ASSERT_TRUE(animation.Open(kLongProcessAnimation));
    ASSERT_GT(animation.FrameCount(), 2);
    // As with the Windows control, this plays from the first frame to the last and repeats without
    // end.
    ASSERT_TRUE(animation.Play(0, -1, -1));
    std::set<int> seen;
    QElapsedTimer timer;
    timer.start();
    // Runs for one full turn and three frames more, so that the wrap back to the start is
    // included.
    while (timer.elapsed() < CAnimateCtrl::kFrameMs * (animation.FrameCount() + 3)) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        seen.insert(animation.CurrentFrame());
    }
    // The set must hold exactly as many numbers as there are frames: fewer means one was skipped,
    // more that the count ran past the end.
    EXPECT_EQ(static_cast<int>(seen.size()), animation.FrameCount());
    const QImage first = DrawAnimationFrames(kLongProcessAnimation)[0].toImage();
    const QImage second = DrawAnimationFrames(kLongProcessAnimation)[1].toImage();
    // Without this a picture that stands still while its frame number advances would pass.
    EXPECT_NE(first, second);
}

// ---- a job on a worker thread --------------------------------------------------------

TEST(ThreadLongProcess, SucceedsFailsWithTheErrorAndCancels)
{
    {
        // The work is over long before the first poll at 500 ms, which then finds it done.
        CThreadLongProcess job("Cutting", [](const std::atomic<bool>&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            return true;
        });
        CLongProcessDlg dialog(&job);
        EXPECT_EQ(RunLoop(dialog), CLongProcessDlg::kSucceeded);
        EXPECT_EQ(job.GetErrorText(), "");
        EXPECT_FALSE(job.Start());  // once only
    }
    {
        // The return type is written out because a body that only throws would be deduced as void.
        // The exception must not leave the worker thread; it comes back as the failed answer and
        // the error text.
        CThreadLongProcess job("Cutting", [](const std::atomic<bool>&) -> bool {
            throw std::runtime_error("The helper program is missing.");
        });
        CLongProcessDlg dialog(&job);
        EXPECT_EQ(RunLoop(dialog), CLongProcessDlg::kFailed);
        EXPECT_EQ(job.GetErrorText(), "The helper program is missing.");
    }
    {
        // Declared before the job, so it is destroyed after it and the worker can still write to
        // it.
        std::atomic<bool> sawCancel{false};
        CThreadLongProcess job("Cutting", [&](const std::atomic<bool>& cancelled) {
            while (!cancelled)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            sawCancel = true;
            return true;
        });
        CLongProcessDlg dialog(&job);
        // At 600 ms the first poll has already found the job running, so this cancels in the
        // middle of polling.
        EXPECT_EQ(RunLoop(dialog, [&](QDialog&) { QTimer::singleShot(600, &dialog, [&] { dialog.reject(); }); }),
                  CLongProcessDlg::kCancelled);
        // Read as soon as the dialog has answered, so the worker must have seen the flag by then.
        EXPECT_TRUE(sawCancel);
        EXPECT_TRUE(job.WasCancelled());
    }
}

// ---- confirm file replace ---------------------------------------------------------------

TEST(ConfirmFileReplace, NameButtonsAndTheLastFile)
{
    // Only the part after the last separator is shown, with backslashes here and slashes below.
    CConfirmFileReplaceDialog dialog("C:\\Clips\\Smith Deposition.wmv", false);
    EXPECT_EQ(dialog.FileName()->text(), "Smith Deposition.wmv");
    EXPECT_TRUE(dialog.Button(CConfirmFileReplaceDialog::kIdYesToAll)->isEnabled());
    CConfirmFileReplaceDialog last("/tmp/clips/b.wmv", true);
    EXPECT_EQ(last.FileName()->text(), "b.wmv");
    // With no further file to ask about, Yes to All is disabled.
    EXPECT_FALSE(last.Button(CConfirmFileReplaceDialog::kIdYesToAll)->isEnabled());

    // The answer is the id of the button clicked. The hook clicks without a loop and passes on the
    // result the click left.
    for (int id : {6, 7, 2020, 2}) {
        SCOPED_TRACE(id);
        CConfirmFileReplaceDialog asked("/tmp/a.wmv", false);
        CScopedModalHook hook([&](QDialog& shown) {
            asked.Button(id)->click();
            return shown.result();
        });
        EXPECT_EQ(asked.DoModal(), id);
    }
    CConfirmFileReplaceDialog escaped("/tmp/a.wmv", false);
    CScopedModalHook hook([&](QDialog& shown) {
        shown.reject();
        return shown.result();
    });
    // Plain QDialog::reject leaves 0, yet the answer must be 2, the same as for the Cancel button.
    EXPECT_EQ(escaped.DoModal(), 2);
}

// ---- binding libraries -------------------------------------------------------------------

// The message boxes shown while a scope lives.
class Boxes {
public:
    // The hook writes to texts, which is declared before it and so exists first and goes last. The
    // report hook that was installed before is kept, and the destructor puts it back.
    Boxes()
        : m_hook([this](QDialog& shown) {
              if (auto* box = qobject_cast<QMessageBox*>(&shown))
                  texts.push_back(box->text().toStdString());
              return 1;
          })
    {
        m_report = InstallModalReportHook();
    }
    ~Boxes() { SetSDReportHook(m_report); }
    std::vector<std::string> texts;

private:
    CScopedModalHook m_hook;
    SDReportHook m_report;
};

TEST(DllBinding, LoadsFromTheProgramFolderOnly)
{
    Boxes boxes;
    void* module = LoadDll("qvdialogs_bindtest.so");
    ASSERT_NE(module, nullptr);
    // The import gives an untyped address, so the cast has to match the signature in the test
    // library.
    auto* answer = reinterpret_cast<int (*)()>(ImportDllFunction(module, "QvBindTestAnswer"));
    EXPECT_EQ(answer(), 42);
    EXPECT_TRUE(boxes.texts.empty());

    // A missing function: its message, once, then the caller goes on.
    bool thrown = false;
    try {
        ImportDllFunction(module, "QvNoSuchFunction");
    } catch (int value) {
        // Only the expected number counts; another int is caught as well but leaves the flag
        // false.
        thrown = value == kDllBindFailure;
    }
    EXPECT_TRUE(thrown);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_THAT(boxes.texts[0], StartsWith("Failed to import DLL function QvNoSuchFunction\n"));
    EXPECT_THAT(boxes.texts[0], HasSubstr("QvNoSuchFunction"));
}

TEST(DllBinding, MissingAndForeignLibrariesAreRefused)
{
    // Two of these name the library that loads in the test above, but with a folder in front. A
    // backslash counts as a separator too, and an empty name is refused like a missing file.
    for (const char* name : {"libqv_not_there.so", "../qvdialogs_bindtest.so", "/usr/lib/libc.so.6",
                             "sub\\qvdialogs_bindtest.so", ""}) {
        SCOPED_TRACE(name);
        Boxes boxes;
        bool thrown = false;
        try {
            LoadDll(name);
        } catch (int value) {
            thrown = value == kDllBindFailure;
        }
        EXPECT_TRUE(thrown);
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_THAT(boxes.texts[0], StartsWith(std::string("Failed to load ") + name + "\n"));
        // Some reason must follow the first line. For the empty name that line has 16 characters,
        // so the message needs at least 17.
        EXPECT_GT(boxes.texts[0].size(), std::string("Failed to load \n").size() + std::strlen(name));
    }
}

}  // namespace
