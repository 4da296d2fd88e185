// CWizard: the modeless wizard window. A fixed frame (a white banner with
// heading, subheading and picture; the page place; Help, Back, Next and
// Cancel), the page list and the history of pages shown (for Back), the
// button texts that depend on the position in the list, the keyboard
// between frame and page, the window placement between runs (below the
// settings key) and the host's two notifications: 24 when the window is
// hidden, 130 once when it is destroyed. It knows nothing of transcripts.
//
// Lifetime: the concrete wizard makes its pages, adds them (AddPage) and
// calls Create. Finishing, Cancel or the close box hide the window (24) and
// destroy it: the page windows and the frame's controls are hidden for good
// and 130 follows, queued, once. The object itself lives on until its owner
// deletes it (the host's clean-up call); the frame does not delete pages.
//
// Commands: the buttons and keys run OnCommand(id); an id neither the
// wizard nor its subclasses handle goes on to the owner window when it is a
// command target (adapters/ui), else to the unhandled-command hook.
//
// Keys: an application event filter gives the page, then the wizard, every
// key of the window first (PreTranslateMessage). A key taken at the
// shortcut-override stage runs before any mnemonic of a page control, as an
// accelerator table does, and its key press is dropped, even while a box
// the step showed is up. Keys bound for a control of a page the wizard has
// left are dropped and the focus goes to the current page; keys for the
// window's focus control count as the wizard's even while the application
// has no focus control (the window not yet active again after a box).
// Enter is a new line in a multi-line box and Next elsewhere; Esc is Cancel;
// Tab follows Qt's focus chain from the frame's buttons through the page.
//
// Threads: the user-interface thread.
#pragma once

#include "util/settings.h"

#include <QDialog>
#include <QFont>
#include <QPointer>
#include <QSize>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CTimedDelayButton;
class CWizPage;
class QEvent;
class QLabel;
class QFrame;

// Control ids of the frame's template (332).
inline constexpr int kIddWizard = 332;
inline constexpr int kIdWizHeading = 1315;
inline constexpr int kIdWizSubheading = 203;
inline constexpr int kIdWizBanner = 1316;
inline constexpr int kIdWizPlaceholder = 1342;
inline constexpr int kIdWizViewAscii = 1019;
inline constexpr int kIdWizHelp = 1341;
inline constexpr int kIdWizNext = 1;
inline constexpr int kIdWizCancel = 2;
inline constexpr int kIdWizBack = 3;
inline constexpr int kIdWizClose = 8;

// The frame's own strings.
inline constexpr const char* kWizTextNext = "&Next >";      // 57668
inline constexpr const char* kWizTextCancel = "Cancel";     // 57669
inline constexpr const char* kWizTextClose = "Close";       // 57671
inline constexpr const char* kWizTextFinish = "&Finish";    // 57672
inline constexpr const char* kWizTextCloseButton = "&Close";
inline constexpr const char* kWizTextBack = "< &Back";
inline constexpr const char* kWizTextHelp = "Help";

// The host's notification (the import library's callback form).
using WizardNotifyCallback = int32_t (*)(int32_t code, uintptr_t user);
inline constexpr int32_t kWizNotifyHidden = 24;
inline constexpr int32_t kWizNotifyDestroyed = 130;

class CWizard : public QDialog, public CDrxSettings {
    Q_OBJECT
public:
    CWizard(const std::string& keyName, const std::string& caption, int templateId, QWidget* owner,
            WizardNotifyCallback notify, uintptr_t user, int32_t spare1 = 0, int32_t spare2 = 0);
    ~CWizard() override;
    CWizard(const CWizard&) = delete;
    CWizard& operator=(const CWizard&) = delete;

    // Appends a page (before Create).
    void AddPage(CWizPage* page);

    // Virtual operations of the frame.
    // Shows the window with page 0; false when there are no pages or the
    // window or page 0 cannot be made. finishText: Next's text on the last
    // page (none: "Close", which disables Next there).
    virtual bool Create(const char* finishText = nullptr);
    // Unused yes/no; true.
    virtual bool CanClose() { return true; }
    // Next pressed: false when the page refused or the move failed.
    virtual bool Next();
    // Back pressed: false when refused or there is nowhere to go.
    virtual bool Back();
    virtual void UpdateButtons();
    // The index that follows the current page; set finish to end the run.
    virtual int GetNextPage(bool& finish);
    virtual void OnHelp();
    // Cancel, Close, the close box: hide (24) and destroy the window.
    virtual void OnCancel();
    // A command of a button, key or page; false when not handled here.
    virtual bool OnCommand(int id);
    // The frame's keyboard rules; true when the event was handled.
    virtual bool PreTranslateMessage(QObject* receiver, QEvent* event);

    // A key event bound for receiver (this window or a child) through the
    // current page's rules when receiver lies in it, else the frame's; true
    // when consumed (the library's dialog-message export).
    bool TranslateKeyEvent(QObject* receiver, QEvent* event);

    CWizPage* GetCurrentPage() const;
    bool CreatePage(int index);
    void ShowPage(int index);

    std::string GetKeyName() const override { return m_keyName; }
    void SetKeyName(const std::string& keyName) { m_keyName = keyName; }

    // Destroys the window (once; later calls do nothing). Notification 130
    // comes at once, or queued (from the wizard's own handlers, so that the
    // host's clean-up does not delete the object under them).
    void DestroyWindow(bool queueNotification = false);
    // True from Create's success until the window was destroyed.
    bool IsWindowAlive() const { return m_windowCreated && !m_windowDestroyed; }
    bool IsWindowDestroyed() const { return m_windowDestroyed; }

    // Sends a command as a key or a page does: OnCommand, then on to the
    // owner; Back and Next only while their buttons are on.
    void SendCommand(int id);
    // Runs the command whatever the buttons' state (their own clicks).
    void RunCommand(int id);

    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    CWizPage* GetPage(int index) const;
    int GetPageIndex(const CWizPage* page) const;
    int GetCurrentIndex() const { return m_currentIndex; }
    const std::vector<uint16_t>& GetHistory() const { return m_history; }
    int GetHistoryPosition() const { return m_historyPosition; }
    QSize GetPageSize() const { return m_pageSize; }
    const std::string& GetFinishText() const { return m_finishText; }
    bool IsNextEnabled() const { return m_bNextEnabled; }
    void SetNextEnabled(bool enabled) { m_bNextEnabled = enabled; }
    QWidget* GetOwner() const { return m_owner; }
    uintptr_t GetUserValue() const { return m_user; }

    CTimedDelayButton* GetNextButton() const { return m_next; }
    CTimedDelayButton* GetBackButton() const { return m_back; }
    CTimedDelayButton* GetCancelButton() const { return m_cancel; }
    CTimedDelayButton* GetHelpButton() const { return m_help; }
    // The View ASCII button (the import wizard shows or hides it).
    QWidget* GetViewAsciiButton() const { return m_viewAscii; }
    QLabel* GetHeadingLabel() const { return m_heading; }
    QLabel* GetSubheadingLabel() const { return m_subheading; }
    QFrame* GetPlaceholder() const { return m_placeholder; }
    // The frame's control with the id (this window's own controls), or none.
    QWidget* GetDlgItem(int id) const;

    // The wizard's dialog font ("MS Shell Dlg" 8) and its heading font.
    const QFont& GetDialogFont() const { return m_dialogFont; }
    const QFont& GetHeadingFont() const { return m_headingFont; }

    // Where unhandled commands go when the owner is no command target
    // (tests, hosts without maps).
    using UnhandledCommandHook = std::function<void(int id)>;
    void SetUnhandledCommandHook(UnhandledCommandHook hook) { m_unhandled = std::move(hook); }

    // What opens the contents of the help file when a page has no help of
    // its own (the library installs its help; none: only logged).
    using HelpContentsHook = std::function<void(QWidget* window, const std::string& helpFile)>;
    static void SetHelpContentsHook(HelpContentsHook hook);

    // The wizard whose window (or a child of it) the object lies in; none.
    static CWizard* FromObject(QObject* object);

protected:
    // Builds the frame's controls from the template, restores the
    // placement, sets the heading font and the caption.
    virtual void OnInitDialog();
    // The last step of destroying the window: notification 130.
    virtual void PostNcDestroy();

    void Notify(int32_t code);

    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

    std::string m_keyName;
    std::string m_caption;
    int m_templateId;
    QPointer<QWidget> m_owner;
    WizardNotifyCallback m_notify;
    uintptr_t m_user;
    int32_t m_spare1;
    int32_t m_spare2;
    std::string m_finishText;
    std::vector<CWizPage*> m_pages;
    int m_currentIndex = -1;
    QSize m_pageSize;
    std::vector<uint16_t> m_history;
    int m_historyPosition = 0;
    bool m_bNextEnabled = true;
    // A command's step is running (see OnCommand).
    bool m_bInStep = false;
    QFont m_dialogFont;
    QFont m_headingFont;

    QLabel* m_heading = nullptr;
    QLabel* m_subheading = nullptr;
    QFrame* m_banner = nullptr;
    QLabel* m_picture = nullptr;
    QFrame* m_placeholder = nullptr;
    QWidget* m_viewAscii = nullptr;
    CTimedDelayButton* m_cancel = nullptr;
    CTimedDelayButton* m_next = nullptr;
    CTimedDelayButton* m_back = nullptr;
    CTimedDelayButton* m_help = nullptr;

private:
    void HideWindow();
    void SaveWindowPlacementNow();
    bool ForwardToOwner(int id);
    bool IsInCurrentPage(QObject* object) const;
    // The focus to the current page's first control that takes it (else
    // Next), as when the page is entered.
    void FocusCurrentPage();

    bool m_windowCreated = false;
    bool m_windowDestroyed = false;
    bool m_destroyNotified = false;
    bool m_hiding = false;
    UnhandledCommandHook m_unhandled;
    // The key press that follows a shortcut override the wizard took.
    int m_swallowKey = 0;
    Qt::KeyboardModifiers m_swallowModifiers;
};
