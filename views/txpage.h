// The transcript tab page: one page of the main frame's tabbed client per
// open transcript. A 27-pixel header strip with the transcript's name sits
// above the splitter "TranscriptSplitter": the transcript window on the
// left, the transcript's word index on the right. The page follows renames
// of its transcript in the bundle, shows or hides the word-index column as
// the word-index display options say, and offers commands to its two panes
// before its own map.
//
// CViewerTranscriptPageWnd is the page the program makes: its panes are the
// viewer's, it confirms the opening of a transcript whose signatures are
// addressed to recipients, and it carries View > Word Index.
//
// Creation fails (the frame then has no page) when the open is not
// confirmed, or when the bundle holds the transcript but its window makes no
// controller. A transcript the bundle no longer holds gives a page without
// header and with an empty transcript pane.
//
// Threads: the user-interface thread.
#pragma once

#include "adapters/ui/cmdids.h"
#include "shell/contentid.h"
#include "shell/wordindexhost.h"
#include "transcript/txfile.h"
#include "util/eventbus.h"
#include "views/contentui.h"
#include "views/tabpage.h"

#include <string>

class CBaseTranscriptUIWnd;
class CCmdUI;
class CQvSplitterWnd;

class CBaseTranscriptPageWnd : public CTabPageWnd, public CEventConsumer {
public:
    static constexpr int kHeaderHeight = 27;
    static constexpr int kFirstPaneId = AFX_IDW_PANE_FIRST;
    static constexpr char kSplitterName[] = "TranscriptSplitter";

    // Dynamic creation: number -1 and empty id text.
    CBaseTranscriptPageWnd();
    explicit CBaseTranscriptPageWnd(const CContentId& id);
    ~CBaseTranscriptPageWnd() override;

    // CTabPageWnd
    std::string GetTitle() const override { return m_title; }
    std::string GetContentIdText() const override { return m_contentId.GetIdText(); }
    void OnActivatePage() override;
    bool IsDocumentPage() const override { return false; }

    // --- virtual operations, in slot order ---
    // Whether the transcript may be opened; false fails the page.
    virtual bool ConfirmOpen(const std::string& idText);
    // The splitter's left pane, created 600 by 200; the base makes a plain
    // transcript window (which makes no controller).
    virtual CBaseTranscriptUIWnd* CreateTranscriptPane();
    // The right pane, 200 by 200.
    virtual CPubWordIndexWnd* CreateWordIndexPane();
    // Shows the word-index column when both "GeneralWIDisplay" and
    // "TranscriptWIDisplay" are on, hides it otherwise.
    virtual void UpdateWordIndexPane();

    // CEventConsumer: renames (25000/16) and word-index options (9400/37).
    void Consume(CDrxEvent* event) override;
    std::string ConsumerName() const override { return "CBaseTranscriptPageWnd"; }

    // Panes before the page's own map.
    std::vector<CCmdTarget*> RouteBefore() const override;

    const CContentId& GetContentId() const { return m_contentId; }
    CTabHeaderWnd* GetHeader() const { return m_header; }
    CQvSplitterWnd* GetSplitter() const { return m_splitter; }
    CBaseTranscriptUIWnd* GetTranscriptWnd() const { return m_transcriptWnd; }
    CPubWordIndexWnd* GetWordIndexWnd() const { return m_wordIndexWnd; }
    // Whether the word-index column shows.
    bool IsWordIndexShown() const;
    // The header's text for a transcript's name: the name, and what is
    // damaged when the file's checksums say so.
    static std::string HeaderText(const std::string& name, TXFileIntegrity integrity);

protected:
    int OnCreate() override;
    void OnDestroy() override;
    void resizeEvent(QResizeEvent* event) override;
    // Lays out header and splitter for the page's size.
    void LayoutChildren(int cx, int cy);

    CContentId m_contentId;
    CTabHeaderWnd* m_header = nullptr;
    std::string m_title;
    CBaseTranscriptUIWnd* m_transcriptWnd = nullptr;
    CPubWordIndexWnd* m_wordIndexWnd = nullptr;
    CQvSplitterWnd* m_splitter = nullptr;

private:
    void DestroyChildren();
};

class CViewerTranscriptPageWnd : public CBaseTranscriptPageWnd {
    QV_DECLARE_MESSAGE_MAP()
public:
    static constexpr int kCmdWordIndex = ID_VIEW_WORD_INDEX;

    using CBaseTranscriptPageWnd::CBaseTranscriptPageWnd;

    // The signature-recipients check: asked once per transcript while the
    // program runs; a file that cannot be read or a cancelled dialog
    // refuses the open.
    bool ConfirmOpen(const std::string& idText) override;
    CBaseTranscriptUIWnd* CreateTranscriptPane() override;
    CPubWordIndexWnd* CreateWordIndexPane() override;
    std::string ConsumerName() const override { return "CViewerTranscriptPageWnd"; }

    // View > Word Index: flips "TranscriptWIDisplay" and announces it.
    void OnWordIndex();
    void OnUpdateWordIndex(CCmdUI& ui);
};
