// What the main frame needs of a page of its tabbed client, so that the
// frame base knows no page class: the page's content id and data type, its
// creation into the client, the initial update, and whether it may close.
// The tab pages of views/ (CTabPageWnd) implement it; the page events are
// declared here because the shell's panels listen to them.
//
// Threads: the user-interface thread.
#pragma once

#include "util/eventbus.h"

#include <cstdint>
#include <string>

class CQvTabWnd;
class CWindow;

// A tab page became active (2) or its window is going (22) (type 16000).
class CTabPageEvent : public CDrxEvent {
public:
    static constexpr int32_t kType = DrxEventType::kTabPage;
    static constexpr int32_t kActivated = 2;
    static constexpr int32_t kDestroyed = DrxEventCode::kClose;

    CTabPageEvent(int32_t code, int32_t pageKind, std::string contentId);
    ~CTabPageEvent() override;

    int32_t nPageKind;  // 0 transcript, 1 document
    std::string strContentId;
};

class IFramePage {
public:
    virtual ~IFramePage() = default;

    // The page's window, a child of the tabbed client once loaded.
    virtual CWindow* GetPageWindow() = 0;
    virtual std::string GetTitle() const = 0;
    // The resource id of the page frame and its tab icon.
    virtual int GetIconId() const = 0;
    virtual std::string GetContentIdText() const = 0;
    // The data type: a document page, or a transcript page.
    virtual bool IsDocumentPage() const = 0;
    virtual bool CanClose() = 0;

    // The shared menu and accelerator resources of the frame.
    virtual void SetSharedMenu(int menuId, int acceleratorId) = 0;
    // Creates the page's window and puts it into the client; false, with
    // the page outside the client, when creation fails.
    virtual bool LoadFrame(int resourceId, CQvTabWnd* client) = 0;
    virtual void SetFrameTitle(const std::string& title) = 0;
    // Shows and activates the page.
    virtual void InitialUpdateFrame() = 0;
    // Goes without asking: leaves the client and deletes itself.
    virtual void DestroyWindow() = 0;
    // The creation failed because the user said no: nothing to report.
    virtual bool OpenCancelledByUser() const = 0;
};
