#include "fakeviewer.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPointer>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace fakeviewer {

namespace {

CFakeViewer* g_viewer = nullptr;

CFakeViewer* From(SccVwWindow* window)
{
    return reinterpret_cast<CFakeViewer*>(window);
}

// The display: a press puts the caret at x / 10, a drag extends the
// selection, as the kit's own display does.
class CFakeDisplay : public QWidget {
public:
    CFakeDisplay(QWidget* parent, CFakeViewer* owner) : QWidget(parent), m_owner(owner)
    {
        setObjectName(QStringLiteral("SCCDISPLAY"));
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        m_owner->anchor = m_owner->selectionEnd = Offset(event);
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
    static uint32_t Offset(QMouseEvent* event) { return static_cast<uint32_t>(event->position().x()) / 10; }
    CFakeViewer* m_owner;
};

uint32_t Off(const SViewerPosition& position)
{
    return position.words[0];
}

bool IsWordChar(char c)
{
    return c != ' ' && c != '\n' && c != '\r' && c != '\t';
}

}  // namespace

CFakeViewer::CFakeViewer()
{
    g_viewer = this;
    m_table.createWindow = [](const char* className, void* parent, uint32_t style, SccVwNotifyProc notify,
                              void* context, SccVwWindow** window) -> uint32_t {
        if (className == nullptr || std::strcmp(className, "SCCVIEWER") != 0 || window == nullptr)
            return kKitBadParameter;
        return g_viewer->Create(parent, style, notify, context, window);
    };
    m_table.sendMessage = [](SccVwWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam) -> intptr_t {
        return From(window)->Handle(message, wParam, lParam);
    };
    m_table.widget = [](SccVwWindow* window) -> void* { return From(window)->viewer; };
    m_table.displayWidget = [](SccVwWindow* window) -> void* { return From(window)->display; };
    m_table.destroyWindow = [](SccVwWindow* window) { From(window)->Destroy(); };
    m_scope = new CVTScopedWindowFunctions(&m_table);
}

CFakeViewer::~CFakeViewer()
{
    delete m_scope;
    g_viewer = nullptr;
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

SViewerPosition CFakeViewer::Pos(uint32_t offset)
{
    SViewerPosition position{};
    position.words[0] = offset;
    position.words[1] = 0x5A5A;
    return position;
}

uint32_t CFakeViewer::Create(void* parent, uint32_t, SccVwNotifyProc notify, void* context, SccVwWindow** window)
{
    if (createCode != kKitOk)
        return createCode;
    m_notify = notify;
    m_context = context;
    viewer = new QWidget(static_cast<QWidget*>(parent));
    viewer->setObjectName(QStringLiteral("SCCVIEWER"));
    display = new CFakeDisplay(viewer, this);
    display->setGeometry(0, 0, 640, 480);
    m_created = true;
    *window = reinterpret_cast<SccVwWindow*>(this);
    return kKitOk;
}

void CFakeViewer::Destroy()
{
    messages.push_back({0xFFFF0000u, 0, 0, 0, {}});
    delete viewer;
    viewer = nullptr;
    display = nullptr;
    m_notify = nullptr;
}

intptr_t CFakeViewer::Notify(uint32_t notification, uintptr_t wParam, intptr_t lParam)
{
    return m_notify != nullptr ? m_notify(m_context, notification, wParam, lParam) : 0;
}

void CFakeViewer::Queue(uint32_t notification, uintptr_t wParam, intptr_t lParam)
{
    QPointer<QWidget> alive = viewer;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [this, alive, notification, wParam, lParam] {
            if (alive)
                (void)Notify(notification, wParam, lParam);
        },
        Qt::QueuedConnection);
}

void CFakeViewer::QueueLoad()
{
    Queue(kVnDocumentReady);
    Queue(kVnFileLoading, 0, static_cast<intptr_t>(text.size() / 2));
    Queue(kVnFileLoading, 0, kVnFileLoadingComplete);
}

intptr_t CFakeViewer::Handle(uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    SMessage m;
    m.message = message;
    m.a = static_cast<uint32_t>(wParam);
    intptr_t answer = kKitOk;
    if (auto it = codes.find(message); it != codes.end())
        answer = it->second;
    const uint32_t end = endOffset >= 0 ? static_cast<uint32_t>(endOffset) : static_cast<uint32_t>(text.size());

    switch (message) {
    case kVwViewFile: {
        auto* r = reinterpret_cast<SViewerViewFile*>(lParam);
        m.a = r->size;
        m.text = r->spec ? r->spec : "";
        answer = viewFileCode;
        if (answer == kKitOk && autoLoad)
            QueueLoad();
        break;
    }
    case kVwFileInformation: {
        auto* r = reinterpret_cast<SViewerFileInformation*>(lParam);
        m.a = r->size;
        r->typeNumber = fileType;
        std::strcpy(r->displayName, "Fake kind");
        std::strcpy(r->formatName, "application/x-fake");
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
        if (r->page < pages.size()) {
            r->width = pages[r->page].first;
            r->height = pages[r->page].second;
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
        // A mark of the page drawn in the first pixel's blue.
        if (r->target != nullptr && r->target->bits != nullptr)
            r->target->bits[0] = static_cast<uint8_t>(r->page);
        break;
    }
    case kVwGetPosition: {
        auto* r = reinterpret_cast<SViewerGetPosition*>(lParam);
        m.a = r->kind;
        uint32_t at = 0;
        switch (r->kind) {
        case kVwPositionStart: at = documentStart; break;
        case kVwPositionEnd: at = end; break;
        case kVwPositionSelectionAnchor: at = anchor; break;
        case kVwPositionSelectionEnd: at = selectionEnd; break;
        case kVwPositionFirstDisplayed: at = firstShown; break;
        case kVwPositionLastDisplayed: at = lastShown; break;
        case kVwPositionWordStart:
            at = Off(r->from);
            if (at < text.size() && IsWordChar(text[at]))
                while (at > 0 && IsWordChar(text[at - 1]))
                    --at;
            break;
        case kVwPositionWordEnd:
            at = Off(r->from);
            while (at < text.size() && IsWordChar(text[at]))
                ++at;
            break;
        case kVwPositionAtPoint:
            if (!hitTest)
                answer = kKitNoneFound;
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
        else
            r->offset = Off(r->position);
        break;
    }
    case kVwSetSelection: {
        auto* r = reinterpret_cast<SViewerSetSelection*>(lParam);
        anchor = Off(r->anchor);
        selectionEnd = Off(r->end);
        m.a = anchor;
        m.b = selectionEnd;
        break;
    }
    case kVwGoToPosition: {
        auto* r = reinterpret_cast<SViewerGoToPosition*>(lParam);
        m.a = r->mode;
        m.b = Off(r->position);
        break;
    }
    case kVwGetText: {
        auto* r = reinterpret_cast<SViewerGetText*>(lParam);
        const uint32_t from = std::min<uint32_t>(Off(r->start), static_cast<uint32_t>(text.size()));
        const uint32_t to = std::min<uint32_t>(Off(r->end), static_cast<uint32_t>(text.size()));
        m.a = from;
        m.b = to;
        r->text = nullptr;
        if (to > from) {
            r->text = static_cast<char*>(std::malloc(to - from + 1));
            std::memcpy(r->text, text.data() + from, to - from);
            r->text[to - from] = '\0';
        }
        break;
    }
    case kVwComparePositions: {
        auto* r = reinterpret_cast<SViewerComparePositions*>(lParam);
        const uint32_t a = Off(r->a), b = Off(r->b);
        answer = a < b ? -1 : (a > b ? 1 : 0);
        break;
    }
    case kVwAddAnnotation: {
        auto* r = reinterpret_cast<SViewerAddAnnotation*>(lParam);
        m.a = Off(r->start);
        m.b = Off(r->end);
        m.c = r->style;
        break;
    }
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
        if (m_walk >= annotations.size()) {
            answer = kKitNoneFound;
            break;
        }
        const SAnnotation& found = annotations[m_walk];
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
        for (const SAnnotation& found : annotations) {
            if (found.data == r->data && found.user == r->user) {
                std::strncpy(r->buffer, found.text.c_str(), r->bufferSize - 1);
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
    messages.push_back(m);
    return answer;
}

}  // namespace fakeviewer
