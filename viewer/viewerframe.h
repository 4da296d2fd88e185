// CViewerMainFrame: the viewer's main window over the frame base. It adds
// the menu bar (CViewerMenuBar, menu and accelerators 129), the "Bundle"
// toolbar, the navigation pane's window, the opening of files (a bundle
// package or bundle document, a lone or self-viewing transcript, a lone
// portable exhibit) from the command line or File > Open, the opening and
// activation of tab pages by content id, the signature consent screen and
// the caption.
//
// Lone transcripts: the file is made readable by OpenTranscriptWithPrompt
// (the password asked for when the transcript is protected) and the path
// it gives is opened; nothing is copied beside it and envelopes are read,
// never run. Its failures (a file that is no transcript or fails its
// checksum, ...) are shown.
//
// A transcript of a bundle whose file fails its checksum still opens, with
// a warning shown once per file and a note in its page's header.
//
// Pages come from one kit of functions (SetViewerPageKit) so that the
// program decides which page classes show transcripts and documents.
//
// Events consumed: options changed (9400/37, kind 8), open transcript
// (16600/1), open pane item (25100/21). Sent: navigation-pane actions
// (25100/37).
//
// Threads: the user-interface thread.
#pragma once

#include "adapters/ui/modal.h"
#include "shell/aboutbox.h"
#include "shell/mainframe.h"
#include "transcript/stream/auxdata.h"
#include "transcript/txfile.h"

#include <QDialog>
#include <QMenuBar>
#include <QPixmap>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>

class CTabPageWnd;
class OpenTranscriptForReading;
class CViewerBundleToolbar;
class CTranscriptRange;

// The viewer's menu and accelerator resource.
inline constexpr int kViewerMenuId = 129;
// Registers menu and accelerators 129 (once is enough; again replaces).
void RegisterViewerMenuResources();

// What the frame knows of its pages: how to make one for a data type and
// content id, and how to show a range in a transcript page.
struct CViewerPageKit {
    // A new page (not yet created) or null for a type it cannot show.
    std::function<CTabPageWnd*(int32_t dataType, const CContentId& id)> create;
    // Moves the page's transcript to the range; false when it cannot.
    std::function<bool(CTabPageWnd& page, const CTranscriptRange& range)> showRange;
};
// Installs the kit (an empty create: the built-in stand-in pages); answers
// the one before.
CViewerPageKit SetViewerPageKit(CViewerPageKit kit);
const CViewerPageKit& GetViewerPageKit();

// The consent screen (dialog 3603): bitmap 8177 with the consent text when
// the transcript is signed and its signature statement when it has one,
// the middle band cut out when there is less to say. Ends with 1 (I
// Accept) or 2 (Cancel).
class CSignatureConsentDlg : public CDialog {
public:
    static constexpr int kResourceId = 3603;
    static constexpr int kAccept = 1;
    static constexpr int kCancel = 2;
    static constexpr char kConsentText[] =
        "By opening this document I consent to the use of the electronic signature(s) attached to it pursuant to "
        "applicable uniform acts and statutory provisions.";

    CSignatureConsentDlg(const CTXAuxData& aux, QWidget* parent);

    // 85 without a statement, 51 with one but no signed flag, else 0.
    static int CutHeight(bool hasStatement, bool isSigned);
    int GetCut() const { return m_nCut; }
    const std::string& GetStatement() const { return m_strStatement; }
    bool IsSigned() const { return m_bSigned; }
    // Where the statement's rectangle begins (y), after the consent text.
    int StatementTop() const { return m_nStatementTop; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_bitmap;
    std::string m_strStatement;
    bool m_bSigned;
    int m_nCut;
    int m_nStatementTop = 89 + 10;
};

// The frame's menu bar; its map holds the bundle commands of File, View and
// Tools.
class CViewerMenuBar : public TWnd<QMenuBar>, public CEventProducer, public CEventConsumer {
    QV_DECLARE_MESSAGE_MAP()
public:
    explicit CViewerMenuBar(QWidget* parent = nullptr);
    std::string ProducerName() const override { return "CViewerMenuBar"; }
    std::string ConsumerName() const override { return "CViewerMenuBar"; }
    void Consume(CDrxEvent*) override {}

    void OnFileOpen();
    void OnUpdateFileOpen(CCmdUI& ui);
    // Bundle saves through the transcript operations controller.
    void OnBundleSave(int id);
    void OnUpdateBundleSave(CCmdUI& ui);
    void OnScheduleReporter();
    void OnViewBundleCoverPage();
    void OnUpdateViewBundleCoverPage(CCmdUI& ui);
    // Bundle properties, as the "Bundle" toolbar runs them.
    void OnBundleProperties();
    void OnUpdateBundleProperties(CCmdUI& ui);
    void OnToolsOptions();
};

class CViewerMainFrame : public CBasePubMainFrm, public ISelectedTranscriptSource {
    QV_DECLARE_MESSAGE_MAP()
public:
    // First, and so chosen when the dialog opens: every kind LoadViewerFile
    // opens, a loose bundle document too.
    static constexpr char kFileFilter[] =
        "All supported files|*.ptz;*.ptx;*.pex;bundle.xml|"
        "Parvex Bundle (*.ptz)|*.ptz|Parvex File (*.ptx)|*.ptx|Portable Exhibit File (*.pex)|*.pex||";
    static constexpr char kPasswordMessage[] = "%s requires a valid password.  Unable to load transcript";
    static constexpr char kTranscriptMissingMessage[] = "The transcript file is damaged or missing.";
    static constexpr char kDocumentMissingMessage[] = "The document file is damaged or missing.";
    // The warning and the header's note for a damaged transcript: what the
    // checksums say is damaged.
    static std::string DamagedWarning(const std::string& name, TXFileIntegrity integrity);
    static std::string DamagedHeaderNote(TXFileIntegrity integrity);
    // The active page as the viewer makes its pages: a tab page of views/.
    CTabPageWnd* GetActivePage() const;

    CViewerMainFrame();
    ~CViewerMainFrame() override;

    int GetMenuResourceId() const override { return kViewerMenuId; }
    void UpdateTitle() override;
    int OnCreateFrame() override;
    intptr_t OnDockingPaneNotify(intptr_t code, QDockWidget* pane) override;
    void Consume(CDrxEvent* event) override;
    std::vector<CCmdTarget*> GetCommandRoute() override;

    // Opens the page of the data type and content id, or activates the one
    // open; true when a page shows it.
    virtual bool OpenTabPage(int32_t dataType, const CContentId& id, bool forceNew);

    // Stores the path and, once the window exists, loads it (then the
    // cover page when the bundle asks for it).
    void OpenViewerFile(const std::string& path);
    void LoadViewerFile();
    void LoadTranscriptFile();
    void LoadDocumentFile();
    void ShowCoverPage();
    void OpenTranscriptAt(const CContentId& id, const CTranscriptRange* range, bool select);
    bool GetActiveTranscriptId(CContentId& id) const;
    // The consent screen over the auxiliary data; true when accepted.
    bool ShowSignatureConsent(const CTXAuxData& aux);

    void OnFileOpen();
    void OnScheduleReporter();
    void OnViewBundleCoverPage();
    void OnHelpAbout();
    // The Options sheet; its pages are applied when it ends with OK or
    // Finish.
    void OnToolsOptions();
    void OnHelpContents();
    void OnFileExit();
    void OnUpdateSaveQef(CCmdUI& ui);
    void OnSaveQef();
    // Ctrl+P (ID_FILE_PRINT): the active tab's own full-sized Print (a transcript's,
    // or a document's or exhibit's), enabled as that command is.
    void OnUpdateFilePrint(CCmdUI& ui);
    void OnFilePrint();
    // That command's id; 0 without an active tab.
    int GetActivePagePrintCommand() const;

    const std::string& GetFileName() const { return m_strFileName; }
    bool IsLoadStarted() const { return m_bLoadStarted; }
    const CTXAuxData& GetAuxData() const { return *m_pAuxData; }
    CViewerMenuBar* GetMenuBar() const { return m_pMenuBar; }
    CViewerBundleToolbar* GetBundleToolbar() const { return m_pBundleToolbar; }
    // The readable path of the last lone transcript (empty when none).
    std::string GetLoneTranscriptPath() const;

    // Where web addresses go (default: OpenWithDesktop); tests replace it.
    using DesktopOpener = std::function<bool(std::string_view)>;
    static DesktopOpener SetDesktopOpenerForTest(DesktopOpener opener);
    // The scheduling page the command would open (before the scheme check).
    std::string GetSchedulingPage();

    // The active transcript page's transcript, else the navigation pane's.
    std::optional<CContentId> GetSelectedTranscript() override;

private:
    void FireNavPaneAction(int32_t panel, int32_t action);
    // Warns once per file, and notes it in the page's header.
    void CheckDamagedTranscript(const std::string& path, CTabPageWnd& page);

    std::unique_ptr<OpenTranscriptForReading> m_pUnlocked;
    std::string m_strFileName;
    bool m_bLoadStarted = false;
    bool m_bWindowMade = false;
    std::unique_ptr<CTXAuxData> m_pAuxData;
    CViewerMenuBar* m_pMenuBar = nullptr;
    CViewerBundleToolbar* m_pBundleToolbar = nullptr;
    std::set<std::string> m_warnedDamaged;
};
