// Tab pages: every transcript or document the main frame shows is a child
// of its tabbed client (shell/tabwnd.h) of class CTabPageWnd. This header
// holds the page base, which implements the frame's IFramePage
// (shell/framepage.h, with the page event), and the header strip drawn
// above a page's content.
//
// Contract, in the order it runs: the frame builds the page from a content
// id and calls LoadFrame (resource id = GetIconId); a failure of the page's
// own creation (OnCreate answers -1 or throws a CSDException*, the
// content-open exception among them) fails LoadFrame silently and the frame
// reports it, unless the page says the user cancelled its opening. On success the page joins the client and becomes active.
// Each activation runs OnActivatePage and fires CTabPageEvent code 2. A
// close request asks CanClose; only on true does the page go: it fires code
// 22, leaves the client and deletes itself (deferred, so that a page may
// close itself from its own handlers).
//
// Threads: the user-interface thread.
#pragma once

#include "adapters/ui/window.h"
#include "shell/framepage.h"
#include "util/eventbus.h"

#include <QImage>

#include <cstdint>
#include <string>

class CQvTabWnd;

class CTabPageWnd : public CWnd, public IFramePage, private CEventProducer {
    QV_DECLARE_MESSAGE_MAP()
public:
    static constexpr int kTranscriptIconId = 8145;
    static constexpr int kDocumentIconId = 8146;

    CTabPageWnd();
    ~CTabPageWnd() override;

    CWindow* GetPageWindow() override { return this; }
    std::string GetTitle() const override = 0;
    // The resource id of the page frame and its tab icon.
    int GetIconId() const override { return kTranscriptIconId; }
    std::string GetContentIdText() const override { return {}; }
    bool CanClose() override { return true; }
    // Each time the page becomes the active child.
    virtual void OnActivatePage() {}
    bool IsDocumentPage() const override = 0;

    // Creates the page's window (OnCreate) and puts it into the client;
    // false, with the page outside the client, when creation fails.
    bool LoadFrame(int resourceId, CQvTabWnd* client) override;
    // Shows and activates the page (the frame's initial update).
    void InitialUpdateFrame() override;
    // Brings the page forward.
    virtual void ActivateFrame();
    // The shared menu and accelerator resources of the frame.
    void SetSharedMenu(int menuId, int acceleratorId) override;
    int GetSharedMenu() const { return m_nMenuId; }
    int GetHelpId() const { return m_nHelpId; }
    // The title the page and its tab show.
    void SetFrameTitle(const std::string& title) override;
    // Goes without asking: fires code 22, leaves the client, deletes itself.
    void DestroyWindow() override;
    // The page's creation failed because the user said no (a dialog it
    // asked cancelled): nothing went wrong, so nothing is to be reported.
    bool OpenCancelledByUser() const override { return m_bOpenCancelled; }

    std::string ProducerName() const override { return "CTabPageWnd"; }

protected:
    // WM_MDIACTIVATE
    intptr_t OnMDIActivate(intptr_t activated, intptr_t);
    // WM_CLOSE: goes only when CanClose says so.
    intptr_t OnClose(intptr_t, intptr_t);
    // WM_GETTEXT: wParam the buffer's room in bytes, lParam the buffer,
    // cleared whole, the title copied within its room (cut, zero-ended);
    // the answer is the length copied.
    intptr_t OnGetText(intptr_t room, intptr_t buffer);
    intptr_t OnGetTextLength(intptr_t, intptr_t);
    // Runs before the page leaves the client.
    virtual void OnDestroy();
    // Called by OnCreate before it answers -1 for a user's cancel.
    void SetOpenCancelledByUser() { m_bOpenCancelled = true; }

private:
    CQvTabWnd* m_client = nullptr;
    int m_nHelpId = 0;
    int m_nMenuId = 0;
    int m_nAcceleratorId = 0;
    bool m_bDestroyed = false;
    bool m_bOpenCancelled = false;
};

// The strip above a page's content: a blue gradient, a line below, an
// optional 16 x 16 icon at (5, 7) and the title in bold, 10 pixels in (25
// with an icon).
class CTabHeaderWnd : public CWnd {
public:
    explicit CTabHeaderWnd(QWidget* parent = nullptr);
    virtual void SetIcon(const QImage& icon);
    void SetTitle(const std::string& title);

protected:
    void OnPaint(QPainter& painter) override;

private:
    QImage m_icon;
};
