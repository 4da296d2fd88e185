// Long jobs and the windows around them, and binding libraries at run time.
//
// CLongProcessDlg shows an animation and the job's description while a job
// (util/process.h's ILongProcess) runs, polls the job every 500 ms from the
// user-interface thread and lets the user cancel it. CThreadLongProcess is
// such a job over a worker std::thread: the work gets a cancel flag, and
// what it throws becomes the job's failure with its text.
//
// CConfirmFileReplaceDialog asks, file by file, whether a file of the same
// name in the target folder is to be replaced.
//
// LoadDll and ImportDllFunction bind a library of the program's own folder
// (never a path from data: a name with a folder part is refused) and one
// of its functions; a failure shows its message box and throws
// kDllBindFailure, which the caller catches to go on without the support.
//
// Threads: the dialogs and the library functions on the user-interface
// thread; a CThreadLongProcess's work runs on its own thread.
#pragma once

#include "adapters/ui/modal.h"
#include "util/process.h"

#include <QLabel>
#include <QTimer>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class QPushButton;

// ---- the animation ----------------------------------------------------------------

// A label that plays one of the program's animations, frame by frame on a
// timer (the frames are drawn by the program itself).
class CAnimateCtrl : public QLabel {
public:
    static constexpr int kFrameMs = 100;

    explicit CAnimateCtrl(QWidget* parent = nullptr);

    // Takes the animation with that resource id; false (nothing shown) for
    // an id the program has no animation for.
    bool Open(int resourceId);
    // Plays frames from..to (-1: the last), repeat times (-1: without end).
    bool Play(int from, int to, int repeat);
    void Stop();

    bool IsPlaying() const { return m_timer.isActive(); }
    int CurrentFrame() const { return m_current; }
    int FrameCount() const { return static_cast<int>(m_frames.size()); }

private:
    void ShowFrame(int index);
    void NextFrame();

    std::vector<QPixmap> m_frames;
    QTimer m_timer;
    int m_current = -1;
    int m_from = 0;
    int m_to = 0;
    int m_repeat = 0;
};

// The frames of the long-process animation (resource 754): a turning reel.
inline constexpr int kLongProcessAnimation = 754;
std::vector<QPixmap> DrawAnimationFrames(int resourceId);

// ---- the long-process dialog ----------------------------------------------------------

class CLongProcessDlg : public CDialog {
public:
    static constexpr int kIdd = 752;
    static constexpr int kIdcAnimation = 6998;
    static constexpr int kIdcText = 6997;
    static constexpr int kIdcCancel = 2;
    static constexpr int kPollMs = 500;

    // The answers of DoModal.
    enum Result { kFailed = 0, kSucceeded = 1, kCancelled = 2 };

    // job: not owned; the caller deletes it after the dialog has ended.
    CLongProcessDlg(ILongProcess* job, QWidget* parent = nullptr);
    ~CLongProcessDlg() override;

    // Starts the job; when it does not start nothing is shown and the
    // answer is kCancelled. Otherwise the dialog runs until the job ends
    // (kSucceeded or kFailed) or the user cancels (kCancelled).
    int DoModal();

    // Cancel and Escape: stop polling, cancel the job (once), end with 2.
    void reject() override;
    // Ending stops the poll for good: the job may be gone after that.
    void done(int result) override;

    bool IsPolling() const { return m_pollTimer.isActive(); }
    QLabel* Text() const { return m_pText; }
    CAnimateCtrl* Animation() const { return m_pAnimate; }
    QPushButton* CancelButton() const { return m_pCancel; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnInitDialog();
    void OnPollTimer();

    ILongProcess* m_pJob;
    QTimer m_pollTimer;
    CAnimateCtrl* m_pAnimate;
    QLabel* m_pText;
    QPushButton* m_pCancel;
    bool m_bInitDone = false;
    bool m_bEnded = false;
};

// ---- a job on a worker thread -------------------------------------------------------------

class CThreadLongProcess : public ILongProcess {
public:
    // The work answers its success; it should look at the flag often and
    // return soon after it is set. What it throws is its failure.
    using Work = std::function<bool(const std::atomic<bool>& cancelled)>;

    CThreadLongProcess(std::string description, Work work);
    // Cancels and waits for a work that still runs.
    ~CThreadLongProcess() override;
    CThreadLongProcess(const CThreadLongProcess&) = delete;
    CThreadLongProcess& operator=(const CThreadLongProcess&) = delete;

    // Starts the worker; false when it already ran or the thread cannot be
    // made.
    bool Start() override;
    // Never blocks: false while the work runs; then true with its success.
    bool WaitForCompletion(bool& succeeded) override;
    // Sets the flag and waits for the work to return.
    void Cancel() override;
    std::string GetDescription() const override { return m_description; }

    // The text of what the work threw (empty when it threw nothing).
    std::string GetErrorText() const;
    bool WasCancelled() const { return m_cancelled.load(); }

private:
    void Run();

    std::string m_description;
    Work m_work;
    std::thread m_thread;
    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_done{false};
    bool m_started = false;
    bool m_succeeded = false;  // written before m_done is set
    mutable std::mutex m_mutex;
    std::string m_error;
};

// ---- confirm file replace -------------------------------------------------------------------

class CConfirmFileReplaceDialog : public CDialog {
public:
    static constexpr int kIdd = 755;
    static constexpr int kIdcFileName = 7003;
    static constexpr int kIdYes = 6;
    static constexpr int kIdNo = 7;
    static constexpr int kIdYesToAll = 2020;
    static constexpr int kIdCancel = 2;

    // existingPath: the stored path of the file that exists; lastFile: the
    // last file of the batch ("Yes to All" is disabled then).
    CConfirmFileReplaceDialog(const std::string& existingPath, bool lastFile, QWidget* parent = nullptr);

    // 6 yes, 7 no, 2020 yes to all, 2 cancel.
    int DoModal() { return RunModal(*this); }

    QLabel* FileName() const { return m_pFileName; }
    QPushButton* Button(int id) const;

    void reject() override { done(kIdCancel); }

private:
    QLabel* m_pFileName;
    std::vector<QPushButton*> m_buttons;
};

// ---- binding libraries ------------------------------------------------------------------------

// What LoadDll and ImportDllFunction throw after their message.
inline constexpr int kDllBindFailure = 0;

// Loads <program folder>/fileName and answers its handle; never null. A
// name with a folder part ("/" or "\") is refused. Failure: the message
// "Failed to load <name>\n<system text>", then throws kDllBindFailure.
void* LoadDll(const std::string& fileName);
// The address of an exported function of a loaded library; never null.
// Failure: "Failed to import DLL function <name>\n<system text>", then
// throws kDllBindFailure.
void* ImportDllFunction(void* module, const std::string& functionName);
