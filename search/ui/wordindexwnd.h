// CWordIndexUI: the scrolling list window of a word index ("WordIndexWndClass").
// It shows the items of a word list (letter headings and words with their
// references, laid out by the screen renderer) in rows of different
// heights, scrolls by pixels across them, finds words by typing, gives press
// feedback on references and keeps the user's word-index options. The
// subclasses (the word-index controls) decide what a click on a reference
// does; this class is never used alone.
//
// The vertical scroll bar counts list items: range 0 .. count - 1, position
// the top row. A line step is 16 pixels, a page step the client height.
//
// Ownership: the object owns its window until the window's parent deletes
// it (the object then forgets it); the word list and the options record are
// shared. Threads: the user-interface thread.
#pragma once

#include "search/ui/wirenderer.h"
#include "shellbase/mousewheel.h"

#include <QCursor>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QRect>

#include <cstdint>
#include <memory>
#include <string>

class CBasePS;
class CWIOptions;
class QAbstractScrollArea;
class QEvent;
class QWidget;

namespace cui {
class CPubWIPrintHandler;
}

// What is rebuilt from its data on request.
// A device context for measuring and hit-testing outside a paint: the
// window's resolution and the stock font, on a scratch image.
class CWindowDC {
public:
    explicit CWindowDC(const QWidget* window);
    CWindowDC(const CWindowDC&) = delete;
    CWindowDC& operator=(const CWindowDC&) = delete;
    QPainter& dc() { return m_painter; }

private:
    QImage m_image;
    QPainter m_painter;
};

class CUpdatableUI {
public:
    virtual ~CUpdatableUI() = default;
    // force: rebuild even when nothing asked for it. False when the data
    // cannot be had.
    virtual bool Update(bool force) = 0;
};

// Scroll-bar requests (the platform's SB_* codes).
inline constexpr int kSbLineUp = 0;
inline constexpr int kSbLineDown = 1;
inline constexpr int kSbPageUp = 2;
inline constexpr int kSbPageDown = 3;
inline constexpr int kSbThumbPosition = 4;
inline constexpr int kSbThumbTrack = 5;
inline constexpr int kSbTop = 6;
inline constexpr int kSbBottom = 7;
inline constexpr int kSbEndScroll = 8;

inline constexpr char kWordTooCommonMessage[] =
    "This search word has been removed from the word index as it occurs too often. To change the maximum number of "
    "times a word may occur before being excluded, please change the Word Index Options from the Tools "
    "menu.\r\n\r\nDo you want to continue to display this message?";

class CWordIndexUI : public CWIScreenRenderer, public CUpdatableUI, public CDrxMouseWheel {
public:
    static constexpr int kLineStep = 16;
    static constexpr uint32_t kTypeAheadPauseMs = 1250;
    static constexpr int kMaxPrefix = 32;
    static constexpr int kLinkCursorId = 679;

    // header: the header renderer the layout consults (may be null).
    explicit CWordIndexUI(CWIHeaderRenderer* header = nullptr);
    ~CWordIndexUI() override;

    // None here; the controls make a print handler (owned by the caller).
    virtual cui::CPubWIPrintHandler* CreatePrintHandler(const CBasePS* setup);
    // Takes every value of options and saves them; when "AutoExclude"
    // changed, the list is rebuilt first. True when it was rebuilt.
    virtual bool SetOptions(const CWIOptions& options);
    // Shows the word text, or the item before the first word that sorts
    // after it; a word not found warns that it is too common (when
    // "DisplayExcludeMsg" is on; answering No turns that off for good).
    virtual void GoToWord(const std::string& text);
    // Type-ahead: the typed prefix (32 characters at most, emptied after a
    // pause of 1250 ms) brings its first item to the top.
    virtual void OnChar(unsigned char ch);
    // Every event of the window and its client area; true when handled.
    virtual bool WindowProc(QEvent& event);
    // A pressed reference released over itself.
    virtual void OnReferenceClicked(bool rightButton, int x, int y) = 0;
    // The link cursor over a reference, else the arrow.
    virtual void UpdateCursor();
    virtual void OnButtonUp(int x, int y, bool rightButton);

    // Clamps the top row, scrolls to it and repaints. True.
    bool Update(bool force) override;
    // SB_* requests; thumb is the tracking position.
    virtual void OnVScroll(int code, int thumb);
    void OnWheelStep(QWidget* window, int reserved, bool down, int reserved2) override;

    // Makes the (hidden) window inside parent at (rect.left, rect.top),
    // rect.right wide and rect.bottom high; loads the options from the
    // settings store. False when no window was made.
    bool CreateWordIndexWindow(QWidget* parent, const SWIRect& rect, std::shared_ptr<CWIOptions> options,
                               std::shared_ptr<IWIWordList> list);
    // Destroys the window and forgets it (nothing when there is none).
    void DestroyWordIndexWindow();
    void OnButtonDown(int x, int y);
    void OnMouseMove(int x, int y);
    // Qt key codes; false for keys that do nothing.
    bool OnKeyDown(int key);
    // Scrolls the content by delta pixels (positive: down) across rows of
    // any height, down until the last item has left the window, up to the
    // first item. False when a row cannot be measured.
    bool ScrollByPixels(int delta);
    // A row's height in pixels for the client width; 0 past the end and for
    // a word not shown; -1 when it cannot be laid out.
    int MeasureRow(uint32_t row);

    QAbstractScrollArea* GetWindow() const;
    QWidget* GetClientWindow() const;
    QWidget* GetParentWindow() const { return m_hParent; }
    const std::shared_ptr<CWIOptions>& GetOptions() const { return m_pOptions; }
    uint32_t GetTopRow() const { return m_nTopRow; }
    int GetTopOffset() const { return m_nTopOffset; }
    std::string GetPrefix() const { return std::string(m_szPrefix, m_nPrefixLen); }
    bool IsInverted() const { return m_bInverted; }
    bool IsTracking() const { return m_bTracking; }
    const QCursor& GetLinkCursor() const { return m_hLinkCursor; }
    uint32_t GetEntryCount() const;

protected:
    // How a hit test of the visible rows ended.
    enum class EVisibleHit { Hit, NoMoreRows, None };
    // HitTestRow on each row from the top row down (the first at minus the
    // pixel offset) at the test point, until a row hits, a row reports no
    // further rows or the client area ends.
    EVisibleHit HitTestVisibleRows(QPainter& dc, bool record);

    // Milliseconds of a steady clock (tests step it).
    virtual uint32_t GetTickCount();
    // The client area's painting: rows from the top row down.
    void OnPaint(QPainter& dc, int clientWidth, int clientHeight);
    // Top row and offset set, scroll position, whole window repainted.
    void ShowRowAtTop(uint32_t row);
    void SetScrollPosition();
    void InvalidateWindow();
    void InvalidateRect(const SWIRect& rect);
    int ClientWidth() const;
    int ClientHeight() const;
    // The window's client area holds the mouse for a tracked press.
    bool HasCapture() const { return m_bCaptured; }
    void ReleaseCapture() { m_bCaptured = false; }

    class CWindow;
    friend class CWindow;

    QPointer<CWindow> m_hWnd;
    QWidget* m_hParent = nullptr;
    QCursor m_hLinkCursor;
    std::shared_ptr<CWIOptions> m_pOptions;
    uint32_t m_dwLastCharTick = 0;
    char m_szPrefix[kMaxPrefix + 1] = {};
    int m_nPrefixLen = 0;
    bool m_bInverted = false;
    bool m_bTracking = false;
    bool m_bCaptured = false;
    uint32_t m_nTopRow = 0;
    int m_nTopOffset = 0;
    QPoint m_ptCursor;
};
