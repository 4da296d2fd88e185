// CTranscriptUI: the control that shows one transcript as a continuous
// column of pages, each a block of numbered rows in a fixed-pitch font, with
// line numbers in a left margin, optional timestamps, bolding of questions
// and answers, optional rules, the transcript's electronic signatures and
// the current selection.
//
// The control exists before its window: construct it, then Create (or
// SetTranscript on a window that exists). The window is a scroll area whose
// viewport is the client area; every frame is rendered into a QImage kept by
// the control and copied to the viewport, and selection changes are shown by
// inverting (XOR) the frame's character cells without a repaint.
//
// The transcript controllers derive from it and override the virtual hooks
// (neutral defaults here). The control tells its owner of page, selection
// and signature events only through those hooks; the one message it sends
// its parent is the Tab key (WM_KEYDOWN).
//
// The control holds a transcript from Create or SetTranscript until
// ReleaseTranscript, Destroy or the next transcript, and gives it back
// through the process's transcript session manager.
//
// Threads: the user-interface thread.
#pragma once

#include "contentwnd/tnwax.h"
#include "transcript/pageref.h"
#include "transcript/txpoint.h"
#include "shellbase/mousewheel.h"
#include "txview/txsignatures.h"

#include <QColor>
#include <QCursor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QSize>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CTXFile;
class CTXAuxData;
class CTXOptions;
struct CTXDisplaySettings;
class CTXPrintHandler;
class CTranscriptPage;
class CNumberedLine;
class CSigBmp;
class CTranscriptWnd;
class QPainter;
class QWidget;

// Window messages and key codes the control speaks with its parent.
inline constexpr int kWmKeyDown = 0x0100;
inline constexpr int kVkTab = 0x09;

// Scroll-bar codes of OnVScroll and OnHScroll.
enum : int {
    SB_LINEUP = 0,
    SB_LINELEFT = 0,
    SB_LINEDOWN = 1,
    SB_LINERIGHT = 1,
    SB_PAGEUP = 2,
    SB_PAGELEFT = 2,
    SB_PAGEDOWN = 3,
    SB_PAGERIGHT = 3,
    SB_THUMBPOSITION = 4,
    SB_THUMBTRACK = 5,
    SB_TOP = 6,
    SB_BOTTOM = 7,
    SB_ENDSCROLL = 8,
};

// Key flags of the mouse handlers.
inline constexpr int kMkLButton = 0x0001;
inline constexpr int kMkShift = 0x0004;
inline constexpr int kMkControl = 0x0008;

// The text metrics painting works with, taken from a font.
struct TXTextMetrics {
    int tmHeight = 0;        // row height: ascent + descent
    int tmAscent = 0;
    int tmDescent = 0;
    int tmAveCharWidth = 0;  // the fixed pitch
};

class CTranscriptUI : public CDrxMouseWheel, public TnwAx::ITnwAxWindowBase {
public:
    // Keeps the options record (shared with the owner), builds the fonts at
    // zoom 100 and loads the cursors.
    explicit CTranscriptUI(std::shared_ptr<CTXOptions> options);
    CTranscriptUI(const CTranscriptUI&) = delete;
    CTranscriptUI& operator=(const CTranscriptUI&) = delete;
    ~CTranscriptUI() override;

    // Made on the first GetPrintHandler call for the transcript and its
    // auxiliary data (neither owned by the handler). The program installs
    // one at start-up; without one GetPrintHandler answers null.
    using PrintHandlerFactory = std::function<std::shared_ptr<CTXPrintHandler>(CTXFile*, CTXAuxData*)>;
    static void SetPrintHandlerFactory(PrintHandlerFactory factory);

    // --- virtual operations, in slot order ---

    // The wheel's steps come here as SB_LINEUP and SB_LINEDOWN.
    virtual void OnVScroll(QWidget* window, int ignored, int code, int position);
    // Holds the transcript (a transcript held before is given back first),
    // reads its auxiliary data and creates the window in parent. An empty
    // rectangle means the parent's client area below y = 20. Always true.
    virtual bool Create(QWidget* parent, CTXFile* transcript, const std::string& text, const QRect& rect,
                        int ignored1, int ignored2, uint32_t style);
    // Destroys the window, frees the auxiliary data, gives the transcript back.
    virtual void Destroy();
    // Gives the transcript back through the session manager and clears it.
    virtual void ReleaseTranscript();
    // A new transcript (or null: keep the one held) and display settings.
    virtual void SetTranscript(CTXFile* transcript, const CTXDisplaySettings* settings);
    virtual void SetDisplayOptions(const CTXDisplaySettings* settings);
    virtual void SetFocus();
    virtual bool HasFocus();
    virtual bool IsShowTimestamps();
    virtual int GetBolding();
    virtual void Show(bool show);
    virtual void Move(int x, int y, int width, int height);
    // Null when no factory is installed; a factory's exception passes on.
    virtual CTXPrintHandler* GetPrintHandler(int ignored);
    virtual void SetZoom(int percentage);
    virtual int GetZoom();
    bool HasSelection() override;
    virtual bool CopySelection(bool withNumbers, int flag);
    virtual int GetCopyNums();
    virtual int GetCopyCite();
    // The selection's text block (what the clipboard would receive), empty
    // when there is no text.
    virtual std::string GetSelectionText(bool citation, bool numbers);
    virtual uint32_t GetPointValue(const CTranscriptPoint& point) { return point.GetPacked(); }
    virtual void Reserved1(intptr_t) {}
    virtual void GetSelection(CTranscriptRange& range);
    virtual void SetSelection(const CTranscriptRange& range);
    virtual void ClearSelection();
    virtual void Find(const std::string& text, bool fromStart, bool backwards, bool matchCase, bool wholeWord);
    virtual void GoToPageLine(uint32_t page, uint32_t line, bool repaint, bool atTop);
    // To the first page whose printed number is at least number (the page
    // labels' conversion run backwards); false when there is none.
    bool GoToPageNumber(TxPageNumber number);
    virtual void GetTopPosition(uint16_t& page, int& offset);
    virtual void SetTopPosition(uint16_t page, int offset);
    virtual bool Invalidate(bool erase = true);
    virtual bool RecalcLayout();
    virtual QSize GetClientSize();
    virtual void Reserved2() {}
    // Word 0 of the auxiliary data (its flags); 0 without auxiliary data.
    virtual int GetAuxWord();
    virtual void OnSize();
    virtual void OnVisiblePagesChanged() {}
    virtual void OnMouseSelectionDone() {}
    virtual void OnSelectionChanged(bool /*byMouse*/) {}
    virtual void SetTextCursor();
    virtual void OnSignatureClicked(int /*index*/) {}
    virtual QColor GetTextColor() { return m_textColor; }
    virtual QColor GetRuleColor(int ignored);
    virtual bool PageHasSignature(uint32_t page);
    virtual void OnCreated() {}
    virtual void Reserved3() {}
    virtual bool IsTimestampOwnRow() { return true; }
    // Paints the margin strip and answers true, or answers false to leave
    // it white.
    virtual bool DrawMarginBackground(QPainter& /*dc*/, const QRect& /*margin*/) { return false; }
    // The pen of the page's margin rule; false: the rule colour.
    virtual bool GetMarginRulePen(QColor& /*colour*/) { return false; }
    virtual void OnAfterDraw(QPainter& /*dc*/, const TXTextMetrics& /*tm*/) {}
    virtual bool Reserved4() { return false; }
    // Sets the margin, signature or text cursor for a position in the
    // client area; true when it set one.
    virtual bool OnSetCursor(const QPoint& client);
    virtual int GetTextLeft(int charWidth) { return 3 * charWidth; }
    virtual int GetPageNumberDigits();
    // Makes the normal and bold fonts; an override ends with
    // FitFontsToCells.
    virtual void CreateFonts(int zoom);
    // The character cell: the normal font's advance rounded to a whole
    // pixel. Both fonts get the letter spacing that makes each character
    // advance exactly one cell, so that a row drawn in one text output and
    // a row drawn piece by piece (links, bold labels) put every character
    // in the same cell, the cell the selection, hits and clicks use.
    void FitFontsToCells();
    // The transcript window's fonts: 12-point fixed pitch on this screen,
    // scaled by zoom (clamped), fitted to the cells.
    void CreateCellFonts(int zoom);
    virtual void SetTextColor(const QColor& colour) { m_textColor = colour; }
    // True when the hook drew the line number itself.
    virtual bool DrawLineNumber(QPainter& /*dc*/, uint32_t /*page*/, int /*line*/, const std::string& /*number*/,
                                const std::string& /*timestamp*/, int /*y*/, const TXTextMetrics& /*tm*/)
    {
        return false;
    }
    virtual void DrawRule(QPainter& dc, uint32_t page, int line, int x, int y, const TXTextMetrics& tm, int right,
                          const CNumberedLine& text, int firstColumn, int endColumn, bool numberDrawn);
    virtual int LineNumberOverride(int, int, int, int, int) { return 0; }
    virtual bool LineHasHighlights(uint32_t /*page*/, int /*line*/) { return false; }
    virtual void DrawLineText(QPainter& dc, int x, int y, const char* text, int count, int firstColumn,
                              int endColumn, uint32_t page, int line, const TXTextMetrics& tm);
    virtual void DrawLineDecorations(QPainter& /*dc*/, int /*y*/, const CNumberedLine& /*line*/, int /*firstColumn*/,
                                     int /*endColumn*/, uint32_t /*page*/, const TXTextMetrics& /*tm*/,
                                     int /*extraHeight*/)
    {
    }
    virtual void GetLineRect(uint32_t page, uint32_t line, QRect& rect);
    virtual void DrawAfterDecorations(QPainter&, int, const CNumberedLine&, int, int, uint32_t, const TXTextMetrics&)
    {
    }
    virtual void OnDraw(QPainter& dc);
    virtual void OnBeginRender() {}
    // A picture of the program's resources by id (":/bitmaps/<id>.png");
    // a null image when missing. The cursors are ":/cursors/<id>.png".
    virtual QImage LoadBitmapResource(int id);
    virtual bool OnClickSignature(int x, int y);
    virtual void OnLButtonDown(int x, int y, int keys);
    virtual void OnLButtonUp();
    virtual void OnRButtonDown(int /*x*/, int /*y*/) {}
    virtual void OnRButtonUp(int /*x*/, int /*y*/) {}
    virtual void OnMouseMove(int x, int y, int keys);
    virtual void OnVScrollChanged(int /*flag*/, int /*oldPosition*/, int /*newPosition*/) {}
    virtual bool AreSignaturesShown() { return true; }
    virtual bool IsSignatureShown(int /*index*/) { return true; }
    virtual void OnPageChanged(uint32_t /*page*/) {}

    // --- CDrxMouseWheel ---
    void OnWheelStep(QWidget* window, int, bool down, int) override
    {
        OnVScroll(window, 0, down ? SB_LINEDOWN : SB_LINEUP, 0);
    }

    // --- TnwAx::ITnwAxWindowBase ---
    QWidget* GetHwnd() override;
    // Transcripts carry no annotations or exhibit links to scroll to.
    void ScrollToAnnotation(int32_t) override {}
    void ScrollToExhibitLink() override {}
    // A transcript location shows its line a third down the window; other
    // locations are ignored.
    void ScrollTo(const std::shared_ptr<IContentLocation>& location) override;
    void PrevPage() override;
    void NextPage() override;
    void PrevReportItem() override;
    void NextReportItem() override;
    void FitToWidth() override;
    void FitToHeight() override;
    // The zoom is a percentage of the font size: there is no natural size.
    void ActualSize() override {}
    void Zoom(float factor) override;
    void GetZoom(float& factor) override;
    void CopySelectionToClipboard() override;
    void CopySelectionToClipboardWithCitation() override;
    void CopyActiveReportItemToClipboardWithCitation() override;
    void CopyFullReportToClipboardWithCitation() override;
    // Pages of the transcript; 0 without one.
    void GetPageCount(uint32_t& count) override;
    // The printed number of the top page; 0 without a transcript.
    void GetCurrentPage(uint32_t& number) override;
    // A printed page number, between the first and the last page's.
    void SetPageAt(uint32_t number) override;
    void GetReportItems(intptr_t) override;
    void GetActiveReportItem(intptr_t) override;
    void SetActiveReportItem(intptr_t) override;

    // --- not virtual ---

    // The first and last printed page numbers with a fully visible row, as
    // the last paint found them.
    void GetVisiblePageNumbers(int& first, int& last) const;

    // Metrics of the current fonts: the normal font's height and the
    // character cell's width (see FitFontsToCells).
    int GetLineHeight() const;
    int GetCharWidth() const;
    TXTextMetrics GetTextMetrics() const;
    // A page's height in pixels: its rows, its timestamp rows when those
    // have their own row, and the 8-pixel separator when that is on.
    int GetPageHeight(const CTranscriptPage& page);
    int GetPageHeight(uint32_t pageIndex);
    // Font height in logical units at a zoom: -(12 * zoom / 100), truncated.
    static int FontHeightForZoom(int zoom);
    // Zoom percentages are kept within these bounds.
    static constexpr int kMinZoom = 10;
    static constexpr int kMaxZoom = 1000;

    CTXFile* GetTranscript() const { return m_pTranscript; }
    CTXAuxData* GetAuxData() const { return m_pAuxData.get(); }
    const std::shared_ptr<CTXOptions>& GetOptions() const { return m_options; }
    const QFont& GetNormalFont() const { return m_normalFont; }
    const QFont& GetBoldFont() const { return m_boldFont; }
    // The rendered frame: the last paint, with the selection's cells inverted.
    // A copy of the frame: the frame itself lives in a store that later
    // sizes reuse.
    QImage GetFrame() const { return m_frame.copy(); }
    // The client area (the viewport), null before Create.
    QWidget* GetClientWidget() const;

    // Page-separator flag, text indent and focus-on-scroll flag.
    void SetPageSeparator(bool on) { m_bPageSeparator = on ? 1 : 0; }
    bool GetPageSeparator() const { return m_bPageSeparator != 0; }
    void SetTextIndent(int pixels) { m_nTextIndent = pixels; }
    int GetTextIndentValue() const { return m_nTextIndent; }
    void SetFocusOnScroll(bool on) { m_bFocusOnScroll = on ? 1 : 0; }

    // --- signatures ---

    // Where signature index lies: a placement table entry with a page index
    // of 0 or more places it; an index past the end of a shorter table, or
    // an entry below 0, leaves it unplaced.
    TXSignaturePlacement GetSignaturePlacement(int index) const;
    // The signature on a page for the cursor and a click: see txsignatures.h.
    bool FindSignatureOnPage(uint32_t page, int& index);
    // Whether the hook shows signature index; a hook that fails (the
    // application manager's out-of-range lookup) counts as not shown.
    bool SignatureShownSafely(int index);
    // The signature pictures and the seal of one page, before its rows.
    void DrawPageSignatures(QPainter& dc, const CTranscriptPage& page, uint32_t pageIndex, int y,
                            const TXTextMetrics& tm);
    // Draws one signature or seal picture: scaled by zoom, clipped.
    virtual void DrawSignaturePicture(QPainter& dc, int x, int y, CSigBmp& picture, const QRect& clip, float zoom,
                                      bool seal);

    // --- window plumbing (the scroll area and its bars) ---

    // Vertical and horizontal bars: range, position and tracking position.
    void SetScrollRange(bool vertical, int minimum, int maximum, bool redraw);
    void SetScrollPos(bool vertical, int position, bool redraw);
    int GetScrollPos(bool vertical) const;
    // False before the window exists.
    bool GetScrollInfo(bool vertical, int& minimum, int& maximum, int& position, int& trackPosition) const;
    // Moves the rendered contents; here the next paint renders them anew.
    void ScrollWindow(int dx, int dy);
    // Paints now when something is invalid.
    void UpdateWindow();
    // Begins a painter on the frame with the normal font selected; false
    // when there is no frame yet. EndFrameDraw shows what was drawn.
    bool BeginFrameDraw(QPainter& painter);
    void EndFrameDraw(QPainter& painter);
    // XORs the rectangle of the frame with white (inversion; twice undoes).
    static void InvertRect(QPainter& dc, const QRect& rect);
    // Mouse capture while a drag lasts.
    void SetCapture();
    void ReleaseCapture();
    bool HasCapture() const;
    // The cursor position in client coordinates.
    QPoint GetCursorClientPos() const;
    // Timer 1 (drag scrolling): its ticks call OnTimer (1).
    void StartDragTimer(int milliseconds);
    void KillDragTimer();
    // Sets the client area's cursor unless it is already the current one.
    void SetClientCursor(const QCursor& cursor);
    const QCursor& GetMarginCursor() const { return m_marginCursor; }
    const QCursor& GetSignatureCursor() const { return m_signatureCursor; }
    // The parent window (owner of message boxes), null without a window.
    QWidget* GetParentWidget() const;

    // Event entry points of the window.
    void HandlePaint(QPainter& painter, const QRect& exposed);
    // The frame at a new size over the store (grown when too small); a null
    // frame when the memory is not there.
    void ResizeFrame(const QSize& size);
    void ReleaseFrame();
    void HandleLButtonDown(int x, int y, int keys);
    void HandleWheel(int delta);
    void HandleScrollAction(bool vertical, int code);

    // --- scrolling, selection and find ---
    // Implemented beside the scrolling and selection code.

    int ComputeScrollRange();
    void ScrollToPosition(int position);
    void UpdateScrollPosition(int flag);
    void ScrollByPixels(int dy, bool repaint);
    void ScrollHorizontally(int dx);
    void OnHScroll(int ignored, int code, int position);
    // Keys are Qt key codes; flags the repeat and key flags handed on.
    void OnKeyDown(int key, int repeatCount, int flags);
    void GetTopLine(uint32_t& page, uint32_t& line, int mode);
    void GetBottomLine(uint32_t& page, uint32_t& line, int mode);
    // m_nScrollPageSize for a count of pages: round(124000 / max(count, 1)).
    static int ScrollPageSizeFor(int pageCount);
    void HitTest(int x, int y, CTranscriptPoint& point);
    void InvertSelectionCells(QPainter& dc, int y, const CNumberedLine& line, int firstColumn, int endColumn,
                              uint32_t page, const TXTextMetrics& tm, const CTranscriptRange& range);
    void InvertSelection(const CTranscriptRange& range);
    void OnTimer(int id);

    // Rows and timestamp rows of each page, read when a page is first
    // measured (a page a view shows, steps over or is told to go to) and
    // kept for the transcript (forgotten when its state is read anew or its
    // page count changes), so sizing and scrolling decode a page at most
    // once and the open decodes none but what it shows. A page not yet read
    // counts as one with rows until it is.
    struct NavPageRows {
        uint16_t rows = 0;
        uint16_t timestampRows = 0;
        bool known = false;
    };
    // The table, sized to the transcript's page count (entries unread).
    std::vector<NavPageRows>& GetPageRowCounts();
    // A page's entry, read now when it was not.
    const NavPageRows& GetPageRows(uint32_t pageIndex);
    // A page's height from those counts; 0 past the last page.
    int GetCachedPageHeight(uint32_t pageIndex);
    // Sets the top page and offset; OnPageChanged hears of a new page (of
    // any page when notify).
    void SetTopPair(uint32_t page, int offset, bool notify);
    // Sets the vertical bar and tells OnVScrollChanged.
    void SetScrollPosition(int position, int flag);
    // The page at the view's top, counting a top offset at the end of its
    // page as the next page (pixel steps leave the top there at the start
    // of the last page).
    uint32_t GetVisibleTopPage();

    std::vector<NavPageRows> m_navPageRows;
    const CTXFile* m_navRowsOf = nullptr;
    const CTXAuxData* m_navRowsAux = nullptr;
    // A page read since the last range was found to have no rows.
    bool m_bRangeStale = false;
    // The widest row and timestamp text of the pages this view has read
    // (drawn or measured), in characters: the page width follows them
    // rather than a scan of every page.
    int m_nWidestRead = 0;
    int m_nWidestStampRead = 0;
    void NotePageRead(const CTranscriptPage& page);
    // The widths and ranges brought up to the pages read since the last
    // call (after a paint): wider rows widen the page, a wider timestamp
    // moves the text, a page without rows changes the vertical range.
    void FollowPagesRead();

protected:
    friend class CTranscriptWnd;

    // Painting's steps.
    void RenderPages(QPainter& dc, int right, int bottom, int& first, int& last, const TXTextMetrics& tm);
    bool AdvancePage(QPainter& dc, int right, CTranscriptPage*& page, uint32_t& pageIndex, int& y);
    // Draws one line's rows; y advances past them. fullyVisible: a row lay
    // wholly inside the client area.
    void DrawLine(QPainter& dc, int right, int bottom, const TXTextMetrics& tm, uint32_t pageIndex,
                  const CTranscriptPage& page, const CNumberedLine& line, const CTranscriptRange& selection,
                  bool& fullyVisible, int& y);
    // Characters of the bold label prefix of a line's first row for a
    // bolding code and the line's flags; 0 when none applies.
    static int LabelPrefixLength(const CNumberedLine& line, int bolding);
    // Whether a line is drawn wholly bold for a bolding code.
    static bool LineIsBold(const CNumberedLine& line, int bolding, bool colloquyBold);
    // Reads the auxiliary data and page numbers of the transcript held.
    void ReadTranscriptState();
    // Deletes the window only.
    void DestroyWindow();
    // The window was deleted by someone else (its parent went first).
    void OnWindowGone();
    void FillSignatureCache();

    // Members, in the control's order.
    QColor m_textColor{0, 0, 0};
    int m_nZoom = 100;
    CTranscriptWnd* m_window = nullptr;
    CTXFile* m_pTranscript = nullptr;
    std::unique_ptr<CTXAuxData> m_pAuxData;
    int m_bPageSeparator = 1;
    std::vector<std::unique_ptr<CSigBmp>> m_sigCache;  // by signature index; null: no picture
    bool m_sigCacheFilled = false;
    int m_nScrollPageSize = 0;
    int m_nPageWidth = 0;
    int m_bFocusOnScroll = 1;
    uint16_t m_wTopPage = 0;
    int m_nFirstVisiblePage = 1;
    int m_nLastVisiblePage = 1;
    int m_nFirstPageNumber = 0;
    int m_nLastPageNumber = 0;
    int m_nTopOffset = 0;
    int m_nTextLeft = 0;
    int m_nColumns = 88;
    int m_nPageNumberDigits = 0;
    int m_nTimestampWidth = 0;
    int m_nHorzOffset = 0;
    int m_nTextIndent = 4;
    CTranscriptPoint m_anchor;
    CTranscriptPoint m_active;
    int m_bMarginSelection = 0;
    int m_bDragging = 0;
    int m_bPendingSigClick = 0;
    int m_nPendingSigIndex = -1;
    std::shared_ptr<CTXOptions> m_options;
    std::shared_ptr<CTXPrintHandler> m_printHandler;
    QFont m_normalFont;
    QFont m_boldFont;
    int m_nCellWidth = 1;
    QCursor m_marginCursor;
    QCursor m_signatureCursor;

    // DrawRule's answer of PageHasSignature for one page of the frame.
    int64_t m_rulePage = -1;
    bool m_rulePageSigned = false;

    // The frame and whether it shows the current state.
    // The frame's pixels live in a store that only grows while the window
    // lives: a resize does not map and fault in a fresh buffer each time.
    QImage m_frame;
    std::unique_ptr<uchar[]> m_frameStore;
    size_t m_frameStoreBytes = 0;
    bool m_frameValid = false;
    bool m_captured = false;
};
