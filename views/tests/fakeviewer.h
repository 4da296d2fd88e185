// A fake of the kit's viewer window for the tests of the windows above it:
// installed as the loader's window calls (CVTScopedWindowFunctions) with the
// test viewer library as the kit (CVTScopedKitFolder), it opens a document
// whose text the test gives, answers the messages the native window sends
// over that text (offset o, from 1, is text[o - 1]; a position holds its
// offset in its first word), records what it is sent and posts the loading
// notifications as the kit does, after the view-file message answered.
//
// The kit's export is made to fail fast (no office program), so the
// extended window shows documents without page and word information.
//
// One at a time; the user-interface thread.
#pragma once

#include "platform/docview/docviewkit.h"
#include "docviewer/viewertechkit.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fakeviewer {

struct SAnnotation {
    int32_t data = 0;
    uint32_t user = 0;
    uint32_t start = 0;
    uint32_t end = 0;
    uint16_t kind = 0;
    std::string text;
    uint32_t style = 0;
};

// What the fake shows for a file.
struct SDocument {
    std::string text;
    uint32_t typeNumber = 4000;  // ASCII text
    uint32_t viewResult = 0;     // the view-file message's answer
    uint32_t pages = 2;
    std::vector<SAnnotation> annotations;  // the document's own
};

class CFakeViewer {
public:
    // folder: the test viewer library's folder (QV_TESTKIT_DIR).
    explicit CFakeViewer(const std::string& kitFolder);
    ~CFakeViewer();
    CFakeViewer(const CFakeViewer&) = delete;
    CFakeViewer& operator=(const CFakeViewer&) = delete;

    static CFakeViewer* Current();

    // By default the file's own bytes as text.
    std::function<SDocument(const std::string& path)> documentFor;

    // Messages in the order sent, and how many of one.
    std::vector<uint32_t> messages;
    size_t Count(uint32_t message) const;
    std::vector<std::string> viewed;
    // Highlights added since the last remove-all.
    std::vector<SAnnotation> added;
    // The document's own annotations plus those added.
    std::vector<SAnnotation> AllAnnotations() const;

    SDocument document;
    bool open = false;
    uint32_t selectionAnchor = 0;
    uint32_t selectionEnd = 0;
    uint32_t firstDisplayed = 1;
    uint32_t lastDisplayed = 0;  // 0: the document's end
    uint32_t goToOffset = 0;
    uint32_t goToMode = 0;
    size_t walk = 0;
    int windows = 0;

private:
    std::unique_ptr<CVTScopedKitFolder> m_folder;
    std::unique_ptr<CVTScopedWindowFunctions> m_functions;
    CFakeViewer* m_previous;
};

}  // namespace fakeviewer
