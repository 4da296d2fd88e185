/*
 * Stands in for the viewer window's function table so that tests can run without a real viewer.
 * The functions in the table take no fake as argument, so they reach the live CFakeViewer through
 * one file-level pointer, which its constructor sets and its destructor puts back. Window creation
 * makes plain Qt widgets; after that, SendFake answers messages by reading and changing the fake's
 * public fields, which a test can set beforehand or inspect afterwards. Notifications go through
 * the Qt event loop, so a test sees them only once events are processed.
 */
#include "views/tests/fakeviewer.h"

#include "platform/docview/docviewkit.h"
#include "platform/docview/kit.h"
#include "platform/docview/viewerkit.h"
#include "platform/docview/viewerrecords.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

// The widget may be deleted by its Qt parent first, in which case the QPointer reads null. The
// window holds the only strong reference to alive, so deleting the window expires the weak copies
// held by queued notifications.
struct SccVwWindow {
    QPointer<QWidget> widget;
    SccVwNotifyProc notify = nullptr;
    void* context = nullptr;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

namespace fakeviewer {

namespace {

CFakeViewer* g_current = nullptr;
constexpr uint32_t kMark = 0xF00Du;

// The mark in the second word lets Valid reject a position that was not built here, such as a
// zeroed one.
SViewerPosition At(uint32_t offset)
{
    SViewerPosition p{};
    p.words[0] = offset;
    p.words[1] = kMark;
    return p;
}

bool Valid(const SViewerPosition& p)
{
    return p.words[1] == kMark;
}

uint32_t Size(const CFakeViewer& f)
{
    return static_cast<uint32_t>(f.document.text.size());
}

// Punctuation counts as part of a word, so "end." is one word. The cast matters because the
// character functions are undefined for negative char values.
bool IsWordChar(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return std::isalnum(u) || std::ispunct(u);
}

// Offsets outside the text read as a space, which ends the word scans at either edge without a
// bounds check of their own.
char CharAt(const CFakeViewer& f, uint32_t offset)
{
    return offset >= 1 && offset <= Size(f) ? f.document.text[offset - 1] : ' ';
}

// The lambda holds the raw window pointer but reads it only after the weak reference locks, so a
// notification still queued when the window is destroyed does nothing.
void Post(SccVwWindow* window, uint32_t notification, intptr_t lParam)
{
    std::weak_ptr<bool> alive = window->alive;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [alive, window, notification, lParam] {
            if (alive.lock() && window->notify != nullptr)
                window->notify(window->context, notification, 0, lParam);
        },
        Qt::QueuedConnection);
}

uint32_t CreateWindowFake(const char* className, void* parent, uint32_t style, SccVwNotifyProc notify, void* context,
                          SccVwWindow** window)
{
    if (g_current == nullptr || window == nullptr || className == nullptr || std::strcmp(className, "SCCVIEWER") != 0)
        return kKitBadParameter;
    auto* w = new SccVwWindow;
    w->widget = new QWidget(static_cast<QWidget*>(parent));
    w->widget->setObjectName(QStringLiteral("SCCVIEWER"));
    // DisplayWidgetFake finds this child by its object name; the outer widget owns it and deletes
    // it.
    auto* display = new QWidget(w->widget);
    display->setObjectName(QStringLiteral("SCCDISPLAY"));
    w->widget->setVisible((style & kSccVwStyleVisible) != 0);
    w->notify = notify;
    w->context = context;
    ++g_current->windows;
    *window = w;
    return kKitOk;
}

void DestroyWindowFake(SccVwWindow* window)
{
    if (window == nullptr)
        return;
    // Null if the Qt parent has already deleted the widget, and then the delete does nothing.
    delete window->widget.data();
    if (g_current != nullptr) {
        --g_current->windows;
        g_current->open = false;
    }
    delete window;
}

void* WidgetFake(SccVwWindow* window)
{
    return window != nullptr ? window->widget.data() : nullptr;
}

void* DisplayWidgetFake(SccVwWindow* window)
{
    return window != nullptr && window->widget ? window->widget->findChild<QWidget*>(QStringLiteral("SCCDISPLAY"))
                                               : nullptr;
}

intptr_t SendFake(SccVwWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    CFakeViewer* f = g_current;
    if (f == nullptr || window == nullptr)
        return kKitBadParameter;
    // Recorded before handling, so refused messages count too.
    f->messages.push_back(message);
    void* record = reinterpret_cast<void*>(lParam);
    switch (message) {
    case kVwViewFile: {
        auto* r = static_cast<SViewerViewFile*>(record);
        const std::string path = r->spec != nullptr ? r->spec : "";
        f->viewed.push_back(path);
        f->document = f->documentFor ? f->documentFor(path) : SDocument{};
        if (f->document.viewResult != kKitOk)
            return f->document.viewResult;
        f->open = true;
        f->walk = 0;
        f->added.clear();
        Post(window, kVnDocumentReady, 0);
        Post(window, kVnFileLoading, kVnFileLoadingComplete);
        return kKitOk;
    }
    case kVwCloseFile:
        f->open = false;
        f->added.clear();
        return kKitOk;
    case kVwFileInformation: {
        auto* r = static_cast<SViewerFileInformation*>(record);
        if (!f->open)
            return kKitBadParameter;
        r->typeNumber = f->document.typeNumber;
        std::snprintf(r->displayName, sizeof r->displayName, "%s", "Fake");
        std::snprintf(r->formatName, sizeof r->formatName, "%s", "text/plain");
        return kKitOk;
    }
    case kVwGetPosition: {
        auto* r = static_cast<SViewerGetPosition*>(record);
        if (!f->open)
            return kKitBadParameter;
        // The offset of the last character, not one past it; an empty text gives 0.
        const uint32_t end = Size(*f);
        uint32_t at = 0;
        switch (r->kind) {
        case kVwPositionStart: at = 1; break;
        case kVwPositionEnd: at = end; break;
        case kVwPositionSelectionAnchor: at = f->selectionAnchor; break;
        case kVwPositionSelectionEnd: at = f->selectionEnd; break;
        case kVwPositionFirstDisplayed: at = f->firstDisplayed; break;
        case kVwPositionLastDisplayed: at = f->lastDisplayed != 0 ? f->lastDisplayed : end; break;
        case kVwPositionWordStart:
            at = r->from.words[0];
            while (at > 1 && IsWordChar(CharAt(*f, at - 1)))
                --at;
            break;
        // Stops one past the word's last character. In "ab cd", a word end asked from 4 gives 6
        // and a word start asked from 5 gives 4; kVwGetText over 4 to 6 then returns "cd".
        case kVwPositionWordEnd:
            at = r->from.words[0];
            while (at <= end && IsWordChar(CharAt(*f, at)))
                ++at;
            break;
        default: return kKitBadParameter;
        }
        r->position = At(at);
        return kKitOk;
    }
    case kVwMapPosition: {
        auto* r = static_cast<SViewerMapPosition*>(record);
        if (!f->open)
            return kKitBadParameter;
        if (r->option == kVwMapOffsetToPosition) {
            // One past the last character is accepted, since a range's exclusive end may lie
            // there.
            if (r->offset > Size(*f) + 1)
                return kKitBadParameter;
            r->position = At(r->offset);
            return kKitOk;
        }
        if (!Valid(r->position))
            return kKitBadParameter;
        r->offset = r->position.words[0];
        return kKitOk;
    }
    case kVwGetText: {
        auto* r = static_cast<SViewerGetText*>(record);
        // An empty or reversed range, or no open document, still answers kKitOk; the null text is
        // what tells the caller.
        r->text = nullptr;
        const uint32_t start = std::max<uint32_t>(r->start.words[0], 1);
        const uint32_t end = std::min<uint32_t>(r->end.words[0], Size(*f) + 1);
        if (!f->open || end <= start)
            return kKitOk;
        const std::string text = f->document.text.substr(start - 1, end - start);
        // Allocated with malloc, so it has to be released with free. The extra byte takes the
        // terminating zero.
        r->text = static_cast<char*>(std::malloc(text.size() + 1));
        std::memcpy(r->text, text.c_str(), text.size() + 1);
        return kKitOk;
    }
    case kVwComparePositions: {
        auto* r = static_cast<SViewerComparePositions*>(record);
        // The answer is the ordering itself (-1, 0 or 1), not a status code.
        return r->a.words[0] < r->b.words[0] ? -1 : r->a.words[0] > r->b.words[0] ? 1 : 0;
    }
    case kVwSetSelection: {
        auto* r = static_cast<SViewerSetSelection*>(record);
        f->selectionAnchor = r->anchor.words[0];
        f->selectionEnd = r->end.words[0];
        return kKitOk;
    }
    case kVwGoToPosition: {
        auto* r = static_cast<SViewerGoToPosition*>(record);
        f->goToMode = r->mode;
        f->goToOffset = r->position.words[0];
        return kKitOk;
    }
    // Kind and text keep their defaults, so an added annotation reports kind 0 and no text.
    case kVwAddAnnotation: {
        auto* r = static_cast<SViewerAddAnnotation*>(record);
        SAnnotation a;
        a.data = r->data;
        a.user = r->user;
        a.start = r->start.words[0];
        a.end = r->end.words[0];
        a.style = r->style;
        f->added.push_back(a);
        return kKitOk;
    }
    case kVwRemoveAllAnnotations:
        f->added.clear();
        return kKitOk;
    case kVwNextAnnotation: {
        auto* r = static_cast<SViewerNextAnnotation*>(record);
        if (r->flags == kVwAnnotationFirst)
            f->walk = 0;
        // The merged list is rebuilt on each call and walk is an index into it, so the walk
        // follows start offsets rather than the order of adding.
        const std::vector<SAnnotation> all = f->AllAnnotations();
        if (f->walk >= all.size())
            return kKitAtLastPage;
        const SAnnotation& a = all[f->walk++];
        r->data = a.data;
        r->user = a.user;
        r->start = At(a.start);
        r->end = At(a.end);
        return kKitOk;
    }
    case kVwAnnotationData: {
        auto* r = static_cast<SViewerAnnotationData*>(record);
        for (const SAnnotation& a : f->AllAnnotations())
            if (a.data == r->data && a.user == r->user) {
                r->kind = a.kind;
                // Text longer than the caller's buffer is cut and still terminated.
                std::snprintf(r->buffer, r->bufferSize, "%s", a.text.c_str());
                return kKitOk;
            }
        return kKitBadParameter;
    }
    case kVwPageInformation: {
        auto* r = static_cast<SViewerPageInformation*>(record);
        // Multiplying before dividing keeps the half inch: at 300 units per inch, 12240 * 300 /
        // 1440 is 2550, and the height is 3300.
        r->width = 12240 * int32_t(r->unitsPerInch) / 1440;
        r->height = 15840 * int32_t(r->unitsPerInch) / 1440;
        // Pages count from 0: with two pages, 0 and 1 succeed and 2 answers kKitAtLastPage, though
        // the size is filled in either way.
        return r->page < f->document.pages ? kKitOk : kKitAtLastPage;
    }
    // Other messages succeed without effect but remain in the recorded list.
    default:
        (void)wParam;
        return kKitOk;
    }
}

// Filled by position, so the entries must follow the member order of SViewerKitWindowFunctions.
const SViewerKitWindowFunctions kFunctions = {CreateWindowFake, SendFake, WidgetFake, DisplayWidgetFake,
                                              DestroyWindowFake};

// Binary mode keeps line endings as they are, so offsets match the file's bytes. A file that
// cannot be read gives an empty text, not a failing viewResult.
SDocument FileDocument(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    SDocument d;
    d.text = text.str();
    return d;
}

}  // namespace

CFakeViewer::CFakeViewer(const std::string& kitFolder)
    : documentFor(FileDocument),
      m_folder(std::make_unique<CVTScopedKitFolder>(kitFolder)),
      m_functions(std::make_unique<CVTScopedWindowFunctions>(&kFunctions)),
      m_previous(g_current)
{
    g_current = this;
    // The extended window's exports fail at once instead of converting.
    docview::SetOfficeProgram("/bin/false");
}

// The body runs before the members are destroyed, so g_current is put back first; then the window
// functions are released, and the kit folder last.
CFakeViewer::~CFakeViewer()
{
    docview::SetOfficeProgram("soffice");
    g_current = m_previous;
}

CFakeViewer* CFakeViewer::Current()
{
    return g_current;
}

size_t CFakeViewer::Count(uint32_t message) const
{
    return static_cast<size_t>(std::count(messages.begin(), messages.end(), message));
}

std::vector<SAnnotation> CFakeViewer::AllAnnotations() const
{
    std::vector<SAnnotation> all = document.annotations;
    all.insert(all.end(), added.begin(), added.end());
    // Stability keeps the document's own annotations ahead of added ones with the same start.
    std::stable_sort(all.begin(), all.end(),
                     [](const SAnnotation& a, const SAnnotation& b) { return a.start < b.start; });
    return all;
}

}  // namespace fakeviewer
