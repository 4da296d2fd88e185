// A fake of the kit's viewer window, installed through the kit loader's seam
// (CVTScopedWindowFunctions). It answers the viewer's messages over a
// document the test scripts (text, file type, page sizes, annotations) and
// records every message it gets. Offset o is text[o - documentStart]; a
// position holds its offset in word 0.
//
// Notifications go to the newest window as the kit sends them: queued on the
// event loop (Queue), or at once (Notify) where a test drives a handler.
//
// CFakeKitViewer is the same fake as the windows above the native window
// meet it: the test viewer library as the kit, each file shown with its own
// bytes, numbered from 1 as the kit does, and the kit's exports failing at
// once (no office program), so the extended window has no page or word XML.
//
// One at a time; the user-interface thread.
#pragma once

#include "docviewer/viewertechkit.h"
#include "adapters/docview/docviewkit.h"
#include "adapters/docview/viewerrecords.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fakeviewer {

struct SAnnotation {
    int32_t data = 0;
    uint32_t user = 0;
    uint32_t start = 0;
    uint32_t end = 0;
    uint32_t kind = kVwAnnotationKindHighlight;
    std::string text;
    uint32_t style = 0;
};

// One message the viewer got, with the record's values that tests look at.
struct SMessage {
    uint32_t message = 0;
    uint32_t a = 0;  // option id, page, kind, mode, style id, data ...
    uint32_t b = 0;  // flags, output width, ...
    uint32_t c = 0;  // value, output height, ...
    std::string text;  // the path of view file
};

// What a view file shows when documentFor is set.
struct SDocument {
    std::string text;
    uint32_t typeNumber = 4000;  // ASCII text
    uint32_t viewResult = kKitOk;  // the view-file message's answer
    uint32_t pages = 2;            // letter pages
    uint32_t start = 1;            // the offset of text[0]
    std::vector<SAnnotation> annotations;  // the document's own
};

class CFakeViewer {
public:
    CFakeViewer();
    virtual ~CFakeViewer();
    CFakeViewer(const CFakeViewer&) = delete;
    CFakeViewer& operator=(const CFakeViewer&) = delete;

    static CFakeViewer* Current();

    // --- the document ---
    std::string text;
    uint32_t fileType = 1005;
    uint32_t documentStart = 0;
    // The end the loading-complete handler reads; by default text's size.
    int64_t endOffset = -1;
    // Page sizes in twips, per kit page from 0.
    std::vector<std::pair<int32_t, int32_t>> pages;
    // The document's own annotations, walked in this order.
    std::vector<SAnnotation> annotations;
    // Positions of the display's first and last shown characters.
    uint32_t firstShown = 0;
    uint32_t lastShown = 0;
    // Selection (anchor, end).
    uint32_t anchor = 0;
    uint32_t selectionEnd = 0;
    // The offset under a display point (kind 11): x / 10.
    bool hitTest = true;
    // When set, each view file replaces the document above with its answer.
    std::function<SDocument(const std::string& path)> documentFor;

    // --- answers ---
    uint32_t createCode = kKitOk;
    uint32_t viewFileCode = kKitOk;
    std::map<uint32_t, uint32_t> codes;  // message -> answer instead of 0
    std::map<uint32_t, uint32_t> drawPageCodes;  // page (from 0) -> the draw-page answer
    // When set, a view-file that succeeds queues ready, progress, complete.
    bool autoLoad = true;

    // --- what happened ---
    std::vector<SMessage> messages;
    int Count(uint32_t message) const;
    std::vector<SMessage> Of(uint32_t message) const;
    void ClearMessages() { messages.clear(); }
    std::vector<std::string> viewed;  // the paths of every view file
    bool open = false;                // a file is shown
    int windows = 0;                  // windows alive
    // The last go-to-position's offset and mode.
    uint32_t goToOffset = 0;
    uint32_t goToMode = 0;
    // Highlights added since the last remove-all, close or view file.
    std::vector<SAnnotation> added;
    // The document's own annotations, then those added by start.
    std::vector<SAnnotation> AllAnnotations() const;

    // The newest window's viewer widgets, once created.
    QWidget* viewer = nullptr;
    QWidget* display = nullptr;

    // Sends a notification to the newest window now / from the event loop.
    intptr_t Notify(uint32_t notification, uintptr_t wParam = 0, intptr_t lParam = 0);
    void Queue(uint32_t notification, uintptr_t wParam = 0, intptr_t lParam = 0);
    // The queued loading notifications of a view file.
    void QueueLoad();

    static SViewerPosition Pos(uint32_t offset);

    intptr_t Handle(SccVwWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
    uint32_t Create(void* parent, uint32_t style, SccVwNotifyProc notify, void* context, SccVwWindow** window);
    void Destroy(SccVwWindow* window);

private:
    uint32_t End() const;
    char At(uint32_t offset) const;
    void Show(const SDocument& document);

    SViewerKitWindowFunctions m_table{};
    std::unique_ptr<CVTScopedWindowFunctions> m_scope;
    CFakeViewer* m_previous = nullptr;
    SccVwWindow* m_window = nullptr;  // the newest
    size_t m_walk = 0;
};

class CFakeKitViewer : public CFakeViewer {
public:
    // kitFolder: the test viewer library's folder (QV_TESTKIT_DIR).
    explicit CFakeKitViewer(const std::string& kitFolder);
    ~CFakeKitViewer() override;

private:
    CVTScopedKitFolder m_folder;
};

}  // namespace fakeviewer
