// The kit's viewer window driven as plain operations: CViewerTechApi
// compares viewer positions, maps them to character offsets, reads and sets
// the selection and walks the viewer's annotations, each over one message
// to the "SCCVIEWER" window (the typed wrappers in viewermessages.h).
//
// CViewerTechSubclassedWnd changes how the mouse behaves over the viewer's
// drawing child "SCCDISPLAY" (an event filter on that widget): a left press
// inside the selection keeps the selection and arms a drag of the selected
// text (a QDrag of text, started on the next move); a right click keeps a
// selection it falls in, moves the caret otherwise and opens the program's
// context menu; a double click goes to the native document window instead
// of the viewer.
//
// Threads: the user-interface thread only. The busy flag keeps the
// synthetic button events a handler sends to its own display from being
// handled again: they go straight to the viewer.
#pragma once

#include "adapters/docview/viewerrecords.h"

#include <QEvent>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

typedef struct SccVwWindow SccVwWindow;
class CViewerTechWnd;
class QMouseEvent;

class CViewerTechApi {
public:
    explicit CViewerTechApi(SccVwWindow* viewer) : m_hViewer(viewer) {}
    virtual ~CViewerTechApi() = default;

    // Negative when a lies before b, 0 when equal, positive after.
    int32_t Compare(const SViewerPosition& a, const SViewerPosition& b) const;
    // The position's character offset (0 when the viewer cannot map it).
    uint32_t MapToOffset(const SViewerPosition& position) const;
    // The position of a kind (5 and 6: the selection's two ends).
    SViewerPosition GetPosition(uint32_t kind) const;
    void GetSelection(SViewerPosition& end5, SViewerPosition& end6) const;
    // The selection's ends as offsets, start <= end.
    void GetSelectionOffsets(uint32_t& start, uint32_t& end) const;
    // True, with end 5, when the selection is only a caret.
    bool GetCaret(SViewerPosition& position) const;
    bool IsPositionInRange(const SViewerPosition& position, const SViewerPosition& a, const SViewerPosition& b) const;
    bool IsPositionInSelection(const SViewerPosition& position) const;
    void Select(const SViewerPosition& first, const SViewerPosition& second) const;

    // One walk over the viewer's annotations; annotations with a negative
    // data value are passed over.
    struct SEnumeration {
        explicit SEnumeration(SccVwWindow* viewer);
        SccVwWindow* viewer;
        SViewerNextAnnotation record;
        bool done = false;
    };
    static void NextAnnotation(SEnumeration& enumeration);

    bool FindAnnotationAtOffset(const SViewerPosition& position, int32_t& data, SViewerPosition& start,
                                SViewerPosition& end) const;
    // The data value of the annotation matching the selection within one
    // character at each end; 0 when none (or no selection).
    int32_t FindAnnotationForSelection() const;

    SccVwWindow* GetViewer() const { return m_hViewer; }

private:
    SccVwWindow* m_hViewer;
};

class CViewerTechSubclassedWnd : public QObject {
public:
    CViewerTechSubclassedWnd();
    ~CViewerTechSubclassedWnd() override;

    // Filters the viewer's display child (through the kit's
    // SccVwDisplayWidget); nothing when there is none.
    void SubclassDisplay(SccVwWindow* viewer);
    QWidget* GetDisplay() const { return m_display; }
    // The native document window above the display, or null.
    CViewerTechWnd* GetViewerTechWnd() const;

    bool GetUserSelection() const { return m_bUserSelection; }
    void SetUserSelection(bool on) { m_bUserSelection = on; }
    bool IsDragArmed() const { return m_bDragArmed; }
    bool HasCaret() const { return m_bCaret; }
    const SViewerPosition& GetCaretPosition() const { return m_caret; }
    QPoint GetLastPoint() const { return m_lastPoint; }

    // How a drag of selected text starts (a QDrag by default); tests count.
    using DragStarter = std::function<void(QWidget* source, const std::string& text)>;
    static DragStarter SetDragStarter(DragStarter starter);

    // The handlers, also called by the event filter.
    bool OnLButtonDown(QMouseEvent* event);
    bool OnLButtonUp(QMouseEvent* event);
    bool OnRButtonDown(QMouseEvent* event);
    bool OnRButtonUp(QMouseEvent* event);
    bool OnLButtonDblClk(QMouseEvent* event);
    bool OnMouseMove(QMouseEvent* event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Sends a synthetic button event of type to the display, unfiltered.
    void SendButton(QEvent::Type type, Qt::MouseButton button, const QMouseEvent& like);

    bool m_bUserSelection = false;
    QPoint m_lastPoint{-1, -1};
    bool m_bDragArmed = false;
    SViewerPosition m_selection5{};
    SViewerPosition m_selection6{};
    bool m_bCaret = false;
    SViewerPosition m_caret{};
    bool m_bBusy = false;
    std::unique_ptr<CViewerTechApi> m_pApi;
    QPointer<QWidget> m_display;
};
