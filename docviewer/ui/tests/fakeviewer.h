// A fake of the kit's viewer window for the native window's tests: it is
// installed through the kit loader's seam (CVTScopedWindowFunctions) and
// answers the viewer's messages over a document the test scripts (text, one
// offset per character from 0, file type, page sizes, annotations),
// recording every message it gets. A position is the offset in word 0.
//
// Notifications go to the window as the kit sends them: queued on the event
// loop (Queue), or at once (Notify) where a test drives a handler directly.
#pragma once

#include "docviewer/viewertechkit.h"
#include "platform/docview/docviewkit.h"
#include "platform/docview/viewerrecords.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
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
};

// One message the viewer got, with the record's values that tests look at.
struct SMessage {
    uint32_t message = 0;
    uint32_t a = 0;  // option id, page, kind, mode, style id, data ...
    uint32_t b = 0;  // flags, output width, ...
    uint32_t c = 0;  // value, output height, ...
    std::string text;  // the path of view file
};

class CFakeViewer {
public:
    CFakeViewer();
    ~CFakeViewer();
    CFakeViewer(const CFakeViewer&) = delete;
    CFakeViewer& operator=(const CFakeViewer&) = delete;

    // --- the document ---
    std::string text;
    uint32_t fileType = 1005;
    uint32_t documentStart = 0;
    // The end the loading-complete handler reads; by default text's size.
    int64_t endOffset = -1;
    // Page sizes in twips, per kit page from 0.
    std::vector<std::pair<int32_t, int32_t>> pages;
    std::vector<SAnnotation> annotations;
    // Positions of the display's first and last shown characters.
    uint32_t firstShown = 0;
    uint32_t lastShown = 0;
    // Selection (anchor, end).
    uint32_t anchor = 0;
    uint32_t selectionEnd = 0;
    // The offset under a display point (kind 11): x / 10.
    bool hitTest = true;

    // --- answers ---
    uint32_t createCode = kKitOk;
    uint32_t viewFileCode = kKitOk;
    std::map<uint32_t, uint32_t> codes;  // message -> answer instead of 0
    // When set, a view-file that succeeds queues ready, progress, complete.
    bool autoLoad = true;

    // --- what happened ---
    std::vector<SMessage> messages;
    int Count(uint32_t message) const;
    std::vector<SMessage> Of(uint32_t message) const;
    void ClearMessages() { messages.clear(); }

    // The window's viewer widgets, once created.
    QWidget* viewer = nullptr;
    QWidget* display = nullptr;

    // Sends a notification to the window now / from the event loop.
    intptr_t Notify(uint32_t notification, uintptr_t wParam = 0, intptr_t lParam = 0);
    void Queue(uint32_t notification, uintptr_t wParam = 0, intptr_t lParam = 0);
    // The queued loading notifications of a view file.
    void QueueLoad();

    static SViewerPosition Pos(uint32_t offset);

    intptr_t Handle(uint32_t message, uintptr_t wParam, intptr_t lParam);
    uint32_t Create(void* parent, uint32_t style, SccVwNotifyProc notify, void* context, SccVwWindow** window);
    void Destroy();

private:
    SViewerKitWindowFunctions m_table{};
    CVTScopedWindowFunctions* m_scope = nullptr;
    SccVwNotifyProc m_notify = nullptr;
    void* m_context = nullptr;
    size_t m_walk = 0;
    bool m_created = false;
};

}  // namespace fakeviewer
