// Progress of long operations, in two forms.
//
// The modeless progress window (CreateProgressWindow and its three
// companions): a small "Progress" window over an owner that it disables
// while it lives, with a bar that prints its percentage, hidden until the
// first step and optionally with a Cancel button that sets the caller's
// flag. Bar repaints are limited to ten a second across all bars; the last
// one (when the window goes) always paints. CProgressWindowFactory hands
// it to the transcript library, which asks for progress windows through
// its factory.
//
// CGenericProgress: the progress dialog behind uicore::IProgress, with two
// message lines, a bar (or a marquee for a negative range) and a Cancel
// button whose press the next Step or SetPos answers with false.
//
// Both pump the thread's pending events at most every 100 ms while the
// caller works. Threads: the user-interface thread. Nothing throws except
// std::bad_alloc.
#pragma once

#include "transcript/bundleservices.h"
#include "util/progress.h"
#include "util/ui/xdlg.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>

class QDialog;
class QLabel;
class QProgressBar;
class QPushButton;

// ---- the modeless window --------------------------------------------------------

// The filled width and the printed percentage of a bar clientWidth pixels
// wide at position of total: a negative total counts as 0, the position is
// kept to 0..total, a total of 0 fills the bar (100%); totals above 1000
// are halved (with the position) until they are not.
struct ProgressFill {
    int filledWidth = 0;
    int percent = 0;
};
ProgressFill ComputeProgressFill(int32_t position, int32_t total, int clientWidth);

// The bar of the modeless window (the program's "ProgressBar" class): it
// keeps its position and total and paints only what they say.
class CProgressBarWnd : public QWidget {
public:
    explicit CProgressBarWnd(QWidget* parent = nullptr);

    // Stores the values; unless forced, nothing is painted when a bar was
    // painted less than 100 ms ago.
    void UpdateBar(int32_t position, int32_t total, bool forced);

    int32_t Position() const { return m_position; }
    int32_t Total() const { return m_total; }
    // Updates that painted (not held back by the limit); tests count them.
    int PaintCount() const { return m_paints; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int32_t m_position = 0;
    int32_t m_total = 0;
    int m_paints = 0;
};

inline constexpr int kProgressWindowWithCancel = 676;
inline constexpr int kProgressWindowPlain = 1563;
inline constexpr int kIdcProgressCancel = 2;

// The window over owner (may be null) with the caption; with a cancel flag
// (owned by the caller, who keeps it alive until the window is destroyed)
// the Cancel button sets it to 1 and leaves the window open. The window
// stays hidden until the first step; the owner is disabled meanwhile.
QDialog* CreateProgressWindow(QWidget* owner, const std::string& caption, int32_t* cancelFlag);
// Shows the window when hidden, then updates its bar (not forced).
void ShowProgressWindowStep(QDialog* window, int32_t position, int32_t total);
// Paints 100 of 100, enables the owner and destroys the window.
void DestroyProgressWindow(QDialog* window, QWidget* owner);
// At most every 100 ms: dispatches every pending event of the thread.
void PumpProgressMessages();
// The bar of a window made by CreateProgressWindow; null for another one.
CProgressBarWnd* ProgressWindowBar(QDialog* window);

// The milliseconds the throttles measure with (a steady clock unless
// replaced; tests). Answers the source before.
using ProgressTickSource = std::function<uint64_t()>;
ProgressTickSource SetProgressTickSource(ProgressTickSource source);

// The transcript library's progress windows, made as above (no cancel
// flag: its callers offer none). The program installs one at start-up.
class CProgressWindowFactory : public IProgressWindowFactory {
public:
    std::unique_ptr<IProgressWindow> Create(void* owner, const std::string& caption, bool withCancel) override;
};

// ---- the progress dialog -----------------------------------------------------------

class CGenericProgress : public XDlg, public uicore::IProgress {

public:
    static constexpr int kIdd = 2024;
    static constexpr int kIdcBar = 6869;
    static constexpr int kIdcMessage = 6870;
    static constexpr int kIdcDetail = 6871;
    static constexpr int kIdcCancel = 2;
    // The private end request the dialog posts itself after a cancel.
    static constexpr int kEndRequestMessage = 1279;

    // cancellable false hides the Cancel button and shrinks the dialog by
    // the room it took; hideCancel hides it and keeps the room; hiddenStart
    // keeps the dialog hidden after Create.
    CGenericProgress(QWidget* parent = nullptr, bool cancellable = false, bool hideCancel = false,
                     bool hiddenStart = false);
    // Ends the dialog with cancel (2) when it is still shown and was not
    // cancelled.
    ~CGenericProgress() override;

    void Create() override;
    void Show() override;
    void Hide() override;
    void Start(const std::string& caption, int32_t range) override;
    bool Step(int32_t delta) override;
    bool SetPos(int32_t position) override;
    void SetMessage(const std::string& text) override;
    void SetDetail(const std::string& text) override;

    bool OnInitDialog() override;
    // Cancel and Escape only mark the cancel; the next step ends the dialog.
    void OnCancel() override;

    bool IsCancelled() const { return m_bCancelled; }
    bool IsMarquee() const { return m_bMarquee; }
    int MarqueeInterval() const { return m_nMarqueeMs; }

    QProgressBar* Bar() const { return m_pBar; }
    QLabel* MessageLine() const { return m_pMessage; }
    QLabel* DetailLine() const { return m_pDetail; }
    QPushButton* CancelButton() const { return m_pCancel; }

private:
    // After a cancel: posts the end request and answers false.
    bool AfterStep();
    void PumpMessages();
    void OnEndRequest(int result);

    QProgressBar* m_pBar;
    QLabel* m_pMessage;
    QLabel* m_pDetail;
    QPushButton* m_pCancel;
    bool m_bHiddenStart;
    bool m_bCancellable;
    bool m_bHideCancel;
    bool m_bCancelled = false;
    bool m_bMarquee = false;
    bool m_bInitDone = false;
    int m_nMarqueeMs = 0;
    uint64_t m_lastPump = 0;
    bool m_bPumped = false;
};
