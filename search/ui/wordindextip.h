// The word-index control with a preview tooltip, as the viewer's word-index
// window has it: when the mouse rests 500 ms on a reference, a small
// pale-yellow popup beside it shows the text round that occurrence with the
// word in bold: transcript lines, lines of a native document's text
// ("[Text Unavailable]" without the document's text requests), or "[Image]"
// for a word on an image page. While a tooltip is shown, or within 500 ms
// after it closed, the next reference shows at once. Typing, resizing,
// hiding and clicking a reference close it. The popup never takes the focus
// and lets clicks through.
//
// CTipWindow is the popup's record (its two timers, the area that keeps it
// open); CTipHandler is what fills it. The display options (preview on,
// lines of context, question-and-answer units) come from the host through
// SetPreviewOptionsSource, read each time.
//
// Ownership: the control owns its tip record, the record its popup.
// Threads: the user-interface thread.
#pragma once

#include "search/ui/wordindexctl.h"

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QPainter;
class QWidget;

class CTipHandler {
public:
    virtual ~CTipHandler() = default;
    // A tooltip for what lies under the screen point.
    virtual void ShowTipAt(int screenX, int screenY) = 0;
    virtual void PaintTip(QWidget* tip, QPainter& dc) = 0;
    // Sizes the popup to what it will show.
    virtual void MeasureTip(QWidget* tip) = 0;
    // Keeps the popup inside the work area.
    virtual void PlaceTip(QWidget* tip) = 0;
};

class CTipWindow {
public:
    static constexpr int kShowTimer = 1;
    static constexpr int kGraceTimer = 2;
    static constexpr int kDelayMs = 500;
    static constexpr char kClassName[] = "TipWndClass";
    // COLORREF 0xE0FFFF.
    static constexpr unsigned kBackground = 0xFFFFE0;

    // owner: the window that owns the popups (the main window; may be null).
    explicit CTipWindow(QWidget* owner);
    ~CTipWindow();
    CTipWindow(const CTipWindow&) = delete;
    CTipWindow& operator=(const CTipWindow&) = delete;

    void Attach(CTipHandler* handler, QWidget* control);
    // A popup (the one shown before goes) at (x, y), 100 by 30 until the
    // handler sizes it; area: what keeps it open, in screen coordinates.
    void Show(const std::string& text, QWidget* owner, int x, int y, const QRect& area);
    void Hide();
    // Each mouse move over the control, at the screen point.
    void OnMouseMove(const QPoint& screen);
    void OnTimer(int id);
    bool IsShown() const { return m_tip != nullptr; }
    bool IsRecentlyShown() const { return m_bRecentlyShown; }
    bool IsTimerRunning(int id) const;
    QWidget* GetTip() const { return m_tip.data(); }
    const QRect& GetArea() const { return m_area; }

    // Seams: whether the owner is the active window, and whether the control
    // lies under a screen point.
    std::function<bool()> ownerActive;
    std::function<bool(const QPoint&)> controlUnder;

private:
    void DestroyTip();
    void ShowAtRemembered();

    CTipHandler* m_pHandler = nullptr;
    QPointer<QWidget> m_control;
    QPointer<QWidget> m_owner;
    QTimer m_showTimer;
    QTimer m_graceTimer;
    bool m_bRecentlyShown = false;
    QPoint m_ptLast{-1, -1};
    bool m_bHaveLast = false;
    QPointer<QWidget> m_tip;
    QRect m_area;
};

// What the preview reads of the display options.
struct SWIPreviewOptions {
    bool showPreview = false;
    bool previewByQA = false;
    int32_t numLines = 2;
};

// One line of the preview: pieces, the bold one the word.
struct SWIPreviewPiece {
    std::string text;
    bool bold = false;
};
struct SWIPreview {
    int x = 0;  // where the lines start
    std::vector<std::vector<SWIPreviewPiece>> lines;
};

class CTooltipWordIndexControl : public CSimpleWordIndexControl, public CTipHandler {
public:
    // Transcript lines are read up to this many characters.
    static constexpr size_t kMaxLineChars = 512;
    static constexpr char kTextUnavailable[] = "[Text Unavailable]";
    static constexpr char kImage[] = "[Image]";

    CTooltipWordIndexControl();
    ~CTooltipWordIndexControl() override;

    // The tip record first (owned by the application's main window).
    bool Create(IWordIndexDisplayRequest* displayRequest, IWordSelectionNotifier* notifier, const SWIItem& item,
                const std::string& text, QWidget* parent, const SWIRect& rect, int32_t contentType) override;
    void OnMouseMove(int x, int y, int keys) override;
    using CSimpleWordIndexControl::OnMouseMove;
    bool WindowProc(QEvent& event) override;
    void OnReferenceClicked(bool rightButton, int x, int y) override;

    void ShowTipAt(int screenX, int screenY) override;
    void PaintTip(QWidget* tip, QPainter& dc) override;
    void MeasureTip(QWidget* tip) override;
    void PlaceTip(QWidget* tip) override;

    // What the tooltip shows for the selected reference (empty without
    // one): by content type, round the tip's point.
    SWIPreview BuildPreview();

    void SetPreviewOptionsSource(std::function<SWIPreviewOptions()> source) { m_optionsSource = std::move(source); }
    SWIPreviewOptions GetPreviewOptions() const;
    CTipWindow* GetTipWindow() const { return m_pTip.get(); }
    // The work area the tooltip stays in (screen coordinates).
    std::function<QRect()> workArea;

private:
    // Paints (dc) or measures (no dc) the preview; the widest line and the
    // total height.
    QSize RenderPreview(QPainter* dc);

    std::unique_ptr<CTipWindow> m_pTip;
    std::function<SWIPreviewOptions()> m_optionsSource;
    SWIRect m_rcTipHit;
};
