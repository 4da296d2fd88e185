/*
 * Stands in for the kit's viewer window in tests: a table of window functions is installed at
 * construction, and calls through it reach the newest fake through one global pointer. Handle
 * answers each message from the scripted document and appends it to the message log, and mouse
 * input on the display widget lands in the same log and selection. Loading a file queues
 * notifications on the Qt event loop, so a test must run that loop before a handler sees them.
 * Fakes nest, so they must be destroyed in the reverse order of their creation.
 */
#include "fakeviewer.h"

#include "adapters/docview/viewerkit.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPointer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

struct SccVwWindow {
    // Becomes null by itself when a parent widget deletes the viewer first, so the widget lookup
    // then answers null and destroying the window does not delete it twice.
    QPointer<QWidget> widget;
    // A child of widget and deleted with it; this plain pointer may be handed out only while
    // widget is still set.
    QWidget* display = nullptr;
    SccVwNotifyProc notify = nullptr;
    void* context = nullptr;
    // Queued notifications of a destroyed window are dropped.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

namespace fakeviewer {

namespace {

// The table holds plain function pointers, which cannot capture an object, so its functions find
// the current fake here.
CFakeViewer* g_viewer = nullptr;
// Put in word 1 of the positions made by Pos. Only the map-position message checks it; the other
// handlers read word 0 as it stands.
constexpr uint32_t kMark = 0x5A5A;

// The display: a press puts the caret at x / 10, a drag extends the
// selection, as the kit's own display does.
class CFakeDisplay : public QWidget {
public:
    // The owner is kept as a plain pointer, so the fake must still exist whenever this widget
    // receives mouse events.
    CFakeDisplay(QWidget* parent, CFakeViewer* owner) : QWidget(parent), m_owner(owner)
    {
        setObjectName(QStringLiteral("SCCDISPLAY"));
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        // Anchor and end start out equal, an empty selection; a later drag moves only the end, so
        // dragging to the left leaves the end below the anchor.
        m_owner->anchor = m_owner->selectionEnd = Offset(event);
        // Mouse input has no kit message of its own here, so it is logged under made-up numbers
        // from 0xFFFF0000 up, the offset in a. Tests can thereby check its order against real
        // messages.
        m_owner->messages.push_back({0xFFFF0001u, Offset(event), 0, 0, {}});
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (event->buttons() & Qt::LeftButton)
            m_owner->selectionEnd = Offset(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        m_owner->messages.push_back({0xFFFF0002u, Offset(event), 0, 0, {}});
    }

private:
    // The fraction is cut before the division: x = 57.9 becomes 57 and then offset 5. The
    // document's start offset is not added.
    static uint32_t Offset(QMouseEvent* event) { return static_cast<uint32_t>(event->position().x()) / 10; }
    CFakeViewer* m_owner;
};

uint32_t Off(const SViewerPosition& position)
{
    return position.words[0];
}

bool Valid(const SViewerPosition& position)
{
    return position.words[1] == kMark;
}

// As the kit reads words: anything but blanks and controls.
bool IsWordChar(char c)
{
    // Where char is signed, a byte such as 0xA0 would be negative and fail the first comparison,
    // hence the cast. Punctuation and the other bytes above 0x7F count as word characters.
    const auto u = static_cast<unsigned char>(c);
    return u > 0x20 && u != 0x7F && u != 0xA0;
}

}  // namespace

// The fake that was current is remembered before this one takes its place, so that the destructor
// can put it back.
CFakeViewer::CFakeViewer() : m_previous(g_viewer)
{
    g_viewer = this;
    // Only the exact class name SCCVIEWER with a non-null result pointer is accepted; anything
    // else is refused before a window is made or counted.
    m_table.createWindow = [](const char* className, void* parent, uint32_t style, SccVwNotifyProc notify,
                              void* context, SccVwWindow** window) -> uint32_t {
        if (g_viewer == nullptr || className == nullptr || std::strcmp(className, "SCCVIEWER") != 0 ||
            window == nullptr)
            return kKitBadParameter;
        return g_viewer->Create(parent, style, notify, context, window);
    };
    m_table.sendMessage = [](SccVwWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam) -> intptr_t {
        if (g_viewer == nullptr || window == nullptr)
            return kKitBadParameter;
        return g_viewer->Handle(window, message, wParam, lParam);
    };
    m_table.widget = [](SccVwWindow* window) -> void* { return window != nullptr ? window->widget.data() : nullptr; };
    m_table.displayWidget = [](SccVwWindow* window) -> void* {
        return window != nullptr && window->widget ? window->display : nullptr;
    };
    m_table.destroyWindow = [](SccVwWindow* window) {
        if (window == nullptr)
            return;
        // The fake goes first because it still writes to the window record. Deleting the widget
        // takes its display child along, and the record goes last.
        if (g_viewer != nullptr)
            g_viewer->Destroy(window);
        delete window->widget.data();
        delete window;
    };
    // Installed only once every entry used above is filled in. The table is a member, so it stays
    // valid for as long as the scope refers to it.
    m_scope = std::make_unique<CVTScopedWindowFunctions>(&m_table);
}

CFakeViewer::~CFakeViewer()
{
    // The table is taken out before the global pointer moves back, so no call arrives through this
    // object's table while another fake is current.
    m_scope.reset();
    g_viewer = m_previous;
}

CFakeViewer* CFakeViewer::Current()
{
    return g_viewer;
}

int CFakeViewer::Count(uint32_t message) const
{
    return static_cast<int>(std::count_if(messages.begin(), messages.end(),
                                          [&](const SMessage& m) { return m.message == message; }));
}

std::vector<SMessage> CFakeViewer::Of(uint32_t message) const
{
    std::vector<SMessage> out;
    for (const SMessage& m : messages)
        if (m.message == message)
            out.push_back(m);
    return out;
}

std::vector<SAnnotation> CFakeViewer::AllAnnotations() const
{
    std::vector<SAnnotation> ours = added;
    // Stable, so highlights with the same start keep the order they were added in. The document's
    // own annotations are not sorted: own at 40 with added 30 and 10 gives 40, 10, 30.
    std::stable_sort(ours.begin(), ours.end(),
                     [](const SAnnotation& a, const SAnnotation& b) { return a.start < b.start; });
    std::vector<SAnnotation> all = annotations;
    all.insert(all.end(), ours.begin(), ours.end());
    return all;
}

SViewerPosition CFakeViewer::Pos(uint32_t offset)
{
    SViewerPosition position{};
    position.words[0] = offset;
    position.words[1] = kMark;
    return position;
}

uint32_t CFakeViewer::End() const
{
    // A negative endOffset means the test set none. The text's size is then the answer, without
    // documentStart added.
    return endOffset >= 0 ? static_cast<uint32_t>(endOffset) : static_cast<uint32_t>(text.size());
}

char CFakeViewer::At(uint32_t offset) const
{
    // The start is checked before the subtraction, which would otherwise wrap for a smaller
    // offset. Outside the text a blank is answered, which ends a word.
    return offset >= documentStart && offset - documentStart < text.size() ? text[offset - documentStart] : ' ';
}

void CFakeViewer::Show(const SDocument& document)
{
    text = document.text;
    fileType = document.typeNumber;
    viewFileCode = document.viewResult;
    // Twips are 1440 to the inch, so each page is 8.5 by 11 inches.
    pages.assign(document.pages, {12240, 15840});
    documentStart = document.start;
    annotations = document.annotations;
    // Must be reset, and text already replaced, before End is called below; otherwise lastShown
    // would come from the previous document.
    endOffset = -1;
    firstShown = document.start;
    lastShown = End();
    anchor = selectionEnd = document.start;
}

uint32_t CFakeViewer::Create(void* parent, uint32_t style, SccVwNotifyProc notify, void* context,
                             SccVwWindow** window)
{
    // A scripted failure leaves the caller's window pointer unwritten and the window count
    // unchanged.
    if (createCode != kKitOk)
        return createCode;
    auto* w = new SccVwWindow;
    w->notify = notify;
    w->context = context;
    // The parent must be null or a pointer that was a QWidget* before it became void*, as the cast
    // cannot check it.
    w->widget = new QWidget(static_cast<QWidget*>(parent));
    w->widget->setObjectName(QStringLiteral("SCCVIEWER"));
    w->widget->setVisible((style & kSccVwStyleVisible) != 0);
    w->display = new CFakeDisplay(w->widget, this);
    w->display->setGeometry(0, 0, 640, 480);
    viewer = w->widget;
    display = w->display;
    // From here on notifications go to this window, until a newer one is created or another is
    // sent a file.
    m_window = w;
    ++windows;
    *window = w;
    return kKitOk;
}

void CFakeViewer::Destroy(SccVwWindow* window)
{
    // A made-up message number that marks the destruction in the log, so tests can check what came
    // before it.
    messages.push_back({0xFFFF0000u, 0, 0, 0, {}});
    *window->alive = false;
    --windows;
    open = false;
    added.clear();
    // Destroying an older window leaves the newest one's pointers in place.
    if (window == m_window) {
        m_window = nullptr;
        viewer = nullptr;
        display = nullptr;
    }
}

intptr_t CFakeViewer::Notify(uint32_t notification, uintptr_t wParam, intptr_t lParam)
{
    // Calls the handler at once, inside the caller's stack, and returns its answer; 0 when there
    // is no window or no handler.
    SccVwWindow* w = m_window;
    return w != nullptr && w->notify != nullptr ? w->notify(w->context, notification, wParam, lParam) : 0;
}

void CFakeViewer::Queue(uint32_t notification, uintptr_t wParam, intptr_t lParam)
{
    SccVwWindow* w = m_window;
    if (w == nullptr)
        return;
    // Only a weak reference travels with the queued call, so the window record remains the flag's
    // sole lasting owner.
    std::weak_ptr<bool> alive = w->alive;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [alive, w, notification, wParam, lParam] {
            // The captured window pointer may dangle by now and must not be read before this
            // check. The lock fails once the record is deleted, and the flag is false from Destroy
            // onwards.
            const std::shared_ptr<bool> live = alive.lock();
            if (live && *live && w->notify != nullptr)
                (void)w->notify(w->context, notification, wParam, lParam);
        },
        Qt::QueuedConnection);
}

void CFakeViewer::QueueLoad()
{
    // The three arrive in this order. The progress value is fixed now: a text of 100 characters
    // reports 50.
    Queue(kVnDocumentReady);
    Queue(kVnFileLoading, 0, static_cast<intptr_t>(text.size() / 2));
    Queue(kVnFileLoading, 0, kVnFileLoadingComplete);
}

intptr_t CFakeViewer::Handle(SccVwWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    SMessage m;
    m.message = message;
    m.a = static_cast<uint32_t>(wParam);
    intptr_t answer = kKitOk;
    // A scripted code replaces the default answer, but the case below still runs and may set its
    // own: view file, compare and annotation data always do.
    if (auto it = codes.find(message); it != codes.end())
        answer = it->second;

    switch (message) {
    case kVwViewFile: {
        auto* r = reinterpret_cast<SViewerViewFile*>(lParam);
        m.a = r->size;
        m.text = r->spec ? r->spec : "";
        viewed.push_back(m.text);
        // Runs before viewFileCode is read below, because Show sets that code from the new
        // document.
        if (documentFor)
            Show(documentFor(m.text));
        m_walk = 0;
        added.clear();
        answer = viewFileCode;
        open = answer == kKitOk;
        // The notifications go to the window that was sent the file.
        m_window = window;
        if (open && autoLoad)
            QueueLoad();
        break;
    }
    case kVwCloseFile:
        // Text, pages and selection stay, so later queries still answer from the closed document.
        open = false;
        added.clear();
        break;
    case kVwFileInformation: {
        auto* r = reinterpret_cast<SViewerFileInformation*>(lParam);
        m.a = r->size;
        r->typeNumber = fileType;
        std::snprintf(r->displayName, sizeof r->displayName, "%s", "Fake kind");
        std::snprintf(r->formatName, sizeof r->formatName, "%s", "application/x-fake");
        break;
    }
    case kVwSetOption: {
        auto* r = reinterpret_cast<SViewerSetOption*>(lParam);
        m.a = r->optionId;
        m.b = r->flags;
        m.c = r->value;
        break;
    }
    case kVwPageInformation: {
        auto* r = reinterpret_cast<SViewerPageInformation*>(lParam);
        m.a = r->page;
        m.b = r->unitsPerInch;
        // Example: a width of 12240 twips at 100 units per inch gives 12240 * 100 / 1440 = 850. A
        // page past the end leaves the sizes untouched and reports no such page, unless a scripted
        // failure is already the answer.
        if (r->page < pages.size()) {
            // Sizes are kept in twips and answered in the units asked for.
            const int64_t units = r->unitsPerInch != 0 ? r->unitsPerInch : 1440;
            r->width = static_cast<int32_t>(pages[r->page].first * units / 1440);
            r->height = static_cast<int32_t>(pages[r->page].second * units / 1440);
        } else if (answer == kKitOk) {
            answer = kKitNoSuchPage;
        }
        break;
    }
    case kVwDrawPage: {
        auto* r = reinterpret_cast<SViewerDrawPage*>(lParam);
        m.a = r->page;
        m.b = static_cast<uint32_t>(r->outputWidth);
        m.c = static_cast<uint32_t>(r->outputHeight);
        // A code scripted for this page wins over one scripted for the whole message, and the
        // bitmap is then left untouched.
        if (auto it = drawPageCodes.find(r->page); it != drawPageCodes.end()) {
            answer = it->second;
            break;
        }
        // A mark of the page drawn in the first pixel's blue.
        if (r->target != nullptr && r->target->bits != nullptr)
            r->target->bits[0] = static_cast<uint8_t>(r->page);
        break;
    }
    case kVwGetPosition: {
        auto* r = reinterpret_cast<SViewerGetPosition*>(lParam);
        m.a = r->kind;
        // The offset just past the text. With start 1 and "ab cd", last is 6: the word around
        // offset 5 starts at 4 and ends at 6, while the blank at 3 gives 3 for both.
        const uint32_t first = documentStart, last = documentStart + static_cast<uint32_t>(text.size());
        uint32_t at = 0;
        switch (r->kind) {
        case kVwPositionStart: at = documentStart; break;
        case kVwPositionEnd: at = End(); break;
        case kVwPositionSelectionAnchor: at = anchor; break;
        case kVwPositionSelectionEnd: at = selectionEnd; break;
        case kVwPositionFirstDisplayed: at = firstShown; break;
        case kVwPositionLastDisplayed: at = lastShown; break;
        case kVwPositionWordStart:
            at = Off(r->from);
            if (at < last && IsWordChar(At(at)))
                while (at > first && IsWordChar(At(at - 1)))
                    --at;
            break;
        case kVwPositionWordEnd:
            at = Off(r->from);
            while (at < last && IsWordChar(At(at)))
                ++at;
            break;
        case kVwPositionAtPoint:
            if (!hitTest)
                answer = kKitNoneFound;
            // Here the incoming position's word 0 is an x coordinate, not an offset. The result is
            // filled in even when the answer is none found.
            at = r->from.words[0] / 10;
            break;
        default: answer = kKitBadParameter;
        }
        r->position = Pos(at);
        break;
    }
    case kVwMapPosition: {
        auto* r = reinterpret_cast<SViewerMapPosition*>(lParam);
        m.a = r->option;
        if (r->option == kVwMapOffsetToPosition)
            r->position = Pos(r->offset);
        else if (!Valid(r->position))
            answer = kKitBadParameter;  // not one of ours
        else
            r->offset = Off(r->position);
        break;
    }
    case kVwSetSelection: {
        auto* r = reinterpret_cast<SViewerSetSelection*>(lParam);
        // Stored as given, not put in order, so a backward selection keeps its anchor above its
        // end.
        anchor = Off(r->anchor);
        selectionEnd = Off(r->end);
        m.a = anchor;
        m.b = selectionEnd;
        break;
    }
    case kVwGoToPosition: {
        auto* r = reinterpret_cast<SViewerGoToPosition*>(lParam);
        goToMode = m.a = r->mode;
        // Only recorded: the first and last shown offsets do not move with it.
        goToOffset = m.b = Off(r->position);
        break;
    }
    case kVwGetText: {
        auto* r = reinterpret_cast<SViewerGetText*>(lParam);
        const uint32_t last = documentStart + static_cast<uint32_t>(text.size());
        // Both ends are held within the text, so the copy below cannot read outside it. An empty
        // or reversed range gives a null text, not an empty string.
        const uint32_t from = std::clamp(Off(r->start), documentStart, last);
        const uint32_t to = std::clamp(Off(r->end), documentStart, last);
        m.a = from;
        m.b = to;
        r->text = nullptr;
        if (to > from) {
            // One byte more for the terminator. The fake keeps no pointer to the buffer, so
            // whoever receives it must release it with free.
            r->text = static_cast<char*>(std::malloc(to - from + 1));
            std::memcpy(r->text, text.data() + (from - documentStart), to - from);
            r->text[to - from] = '\0';
        }
        break;
    }
    case kVwComparePositions: {
        auto* r = reinterpret_cast<SViewerComparePositions*>(lParam);
        const uint32_t a = Off(r->a), b = Off(r->b);
        // Compared rather than subtracted, since a difference of unsigned offsets would wrap when
        // a is the smaller.
        answer = a < b ? -1 : (a > b ? 1 : 0);
        break;
    }
    case kVwAddAnnotation: {
        auto* r = reinterpret_cast<SViewerAddAnnotation*>(lParam);
        m.a = Off(r->start);
        m.b = Off(r->end);
        m.c = r->style;
        // With a scripted failure no highlight is kept, though the attempt is still logged.
        if (answer == kKitOk) {
            SAnnotation a;
            a.data = r->data;
            a.user = r->user;
            a.start = Off(r->start);
            a.end = Off(r->end);
            a.style = r->style;
            added.push_back(a);
        }
        break;
    }
    case kVwRemoveAllAnnotations:
        added.clear();
        break;
    case kVwAnnotationStyle: {
        auto* r = reinterpret_cast<SViewerAnnotationStyle*>(lParam);
        m.a = r->styleId;
        m.b = r->flags;
        m.c = r->textColour;
        break;
    }
    case kVwNextAnnotation: {
        auto* r = reinterpret_cast<SViewerNextAnnotation*>(lParam);
        m.a = r->flags;
        if (r->flags == kVwAnnotationFirst)
            m_walk = 0;
        else
            ++m_walk;
        // Built anew for each step, so a highlight added during a walk can shift what the current
        // index points at. Past the end the answer stays none found until a walk starts again with
        // the first flag.
        const std::vector<SAnnotation> all = AllAnnotations();
        if (m_walk >= all.size()) {
            answer = kKitNoneFound;
            break;
        }
        const SAnnotation& found = all[m_walk];
        r->data = found.data;
        r->user = found.user;
        r->start = Pos(found.start);
        r->end = Pos(found.end);
        break;
    }
    case kVwAnnotationData: {
        auto* r = reinterpret_cast<SViewerAnnotationData*>(lParam);
        m.a = static_cast<uint32_t>(r->data);
        answer = kKitNoneFound;
        for (const SAnnotation& found : AllAnnotations()) {
            // Both numbers must match, since a document's own annotation and an added one may
            // share the same data value. The first match in walk order wins, and its text is cut
            // to the buffer's size.
            if (found.data == r->data && found.user == r->user) {
                if (r->buffer != nullptr && r->bufferSize > 0)
                    std::snprintf(r->buffer, r->bufferSize, "%s", found.text.c_str());
                r->kind = static_cast<uint16_t>(found.kind);
                answer = kKitOk;
                break;
            }
        }
        break;
    }
    default:
        break;
    }
    // Logged after the case has filled in its values, whatever the answer; messages without a case
    // are logged too, with wParam in a.
    messages.push_back(m);
    return answer;
}

}  // namespace fakeviewer
