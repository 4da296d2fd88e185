// The viewer window "SCCVIEWER": a scroll area over the open document's
// pages, one below the other, whose viewport is the drawing child
// "SCCDISPLAY". It answers the kit's messages (viewerkit.h) and tells its
// parent what happens through the notification procedure it was made with,
// always through Qt's queued invocation (the selection change of the
// set-selection message alone comes during it).
//
// The mouse selects (press and drag, shift-click extends, a double click
// takes a word), a click on an annotation is an annotation event, the right
// button is reported with its point; the keys page and scroll, and copy and
// select all ask the parent first (command query).
//
// Threads: the user-interface thread only.
#pragma once

#include "adapters/docview/viewerdocument.h"
#include "adapters/docview/viewerkit.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QRect>

#include <cstdint>
#include <map>
#include <vector>

namespace docview {

class ViewerWindow : public QAbstractScrollArea {
public:
    ViewerWindow(QWidget* parent, SccVwNotifyProc notify, void* context);
    ~ViewerWindow() override;

    // One message of docviewkit.h's ViewerMessage; lParam its record.
    intptr_t Message(uint32_t message, uintptr_t wParam, intptr_t lParam);

    const ViewerDocument& Document() const { return m_doc; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The messages.
    uint32_t ViewFile(intptr_t lParam);
    uint32_t CloseFile();
    uint32_t FileInformation(intptr_t lParam);
    uint32_t SetOption(intptr_t lParam);
    uint32_t PageInformation(intptr_t lParam);
    uint32_t DrawPage(intptr_t lParam);
    uint32_t GetPosition(intptr_t lParam);
    uint32_t MapPosition(intptr_t lParam);
    uint32_t SetSelection(intptr_t lParam);
    uint32_t GoToPosition(intptr_t lParam);
    uint32_t GetText(intptr_t lParam);
    intptr_t ComparePositions(intptr_t lParam);
    uint32_t AddAnnotation(intptr_t lParam);
    uint32_t AnnotationStyle(intptr_t lParam);
    uint32_t NextAnnotation(intptr_t lParam);
    uint32_t AnnotationData(intptr_t lParam);
    uint32_t Copy();

    // Queued to the parent; dropped when the file changed meanwhile.
    void Post(uint32_t notification, uintptr_t wParam, intptr_t lParam);
    void PostDisplayRange();
    void PostAnnotationEvent(const ViewerAnnotation& annotation);
    // Asked now (a command query); 0 lets the kit run the command.
    intptr_t Ask(uint32_t notification, uintptr_t wParam, intptr_t lParam);

    // Layout: each page's rectangle in the content's pixels. A page's side
    // and the whole layout are capped, since sizes come from the file; a
    // page above 24 M pixels on screen is drawn smaller and stretched.
    void Relayout();
    double BaseScale() const;
    QPoint ContentOrigin() const;
    int PageAtContentY(int y) const;
    // The point of the viewport as the page's points; false without pages.
    bool ToPage(QPoint viewportPoint, int* page, double* x, double* y) const;
    uint32_t CaretAt(QPoint viewportPoint) const;
    // The first and last offsets shown; false when no text is shown.
    bool DisplayedRange(uint32_t* first, uint32_t* last) const;
    void ScrollToOffset(uint32_t offset, bool toTop);
    const QImage& Rendered(int page);
    void SelectAll();
    void SetSelectionRange(uint32_t anchor, uint32_t end);

    ViewerDocument m_doc;
    SccVwNotifyProc m_notify;
    void* m_context;

    // Options of the set-option message.
    uint32_t m_fit = kVwFitActualSize;
    uint32_t m_continuous = 1;
    uint32_t m_annotationEvents = 1;
    uint32_t m_charSet = 0;
    uint32_t m_textWrap = 0;

    std::vector<QRect> m_pages;
    double m_scale = 1;
    QSize m_content;
    std::map<int, QImage> m_rendered;
    double m_renderedScale = 0;

    uint32_t m_anchor = 1;
    uint32_t m_end = 1;
    uint32_t m_beforeAnchor = 1;
    uint32_t m_beforeEnd = 1;
    QPoint m_pressPoint;
    bool m_selecting = false;
    bool m_afterDoubleClick = false;
    bool m_rangePending = false;
    bool m_displaySent = false;
    int m_drawing = 0;  // begin-page-drawing messages not yet ended
};

}  // namespace docview
