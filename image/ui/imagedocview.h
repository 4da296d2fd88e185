// The image document and its scroll view: the windows' half of the image
// library. CQvImageDoc owns one CQvImage and turns its changes (page, view
// properties, hilites) into update hints for its views; CQvImageView shows
// the current page zoomed (explicitly or fitted to the window), turned, with
// the page's hilites laid over it, and serves the paging, zoom, fit,
// rotation, zoom-percent and page-number commands, the two pointer tools
// (select: a rubber band makes the selection, a click picks a hilite; zoom
// selection: a rubber band zooms to its area), moving and resizing the
// selection, dragging its picture out, and copying it (as a picture, or
// with its citation as rich text).
//
// Hints: 1 page changed, 2 view properties changed, 3 hilite added, 4 a
// page's hilites changed, 5 hilite removed, 6 show this hilite. The
// document's own connections start blocked; the first view's first update
// unblocks them, so filling the document reaches no view.
//
// Ownership: the content window owns the document and the view (a child
// widget); the view must go before the document. The image lives as long as
// the document or any holder of GetImage's pointer.
//
// Printing: the print commands run the framework's print loop on the view
// (OnPreparePrinting, OnBeginPrinting, a sheet per page of the run through
// OnPrint and OnDraw on the printer's context, OnEndPrinting). No page range
// is set, so one sheet prints: the current page, whole, at the printer's
// resolution, from the printable area's corner. Print setup is not offered
// here: the view takes the command, logs that and shows nothing.
//
// Failures: drawing failures leave OnUpdate and OnDraw as the application
// exception (CSDException*, "Error encountered drawing image..."); the
// content-window operations raise it for a call the view cannot serve
// (copy without a selection, a page outside the file). A selection whose
// picture cannot be made copies nothing and says so in a message box.
//
// Threads: the user-interface thread; hints are delivered synchronously
// inside the call that changed the image.
#pragma once

#include "contentwnd/tnwax.h"
#include "image/hilites.h"
#include "image/qvimage.h"
#include "image/ui/recttracker.h"
#include "adapters/ui/cmdids.h"
#include "adapters/ui/window.h"
#include "platform/print/printers.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QRect>

#include <boost/signals2/connection.hpp>
#include <boost/signals2/shared_connection_block.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CQvImageView;
class QComboBox;
class QLineEdit;
class QRubberBand;

// A search hit on a page: inactive, so a click never picks it.
class CSearchHitHilite : public QvImage::CPageHilite {
public:
    CSearchHitHilite(QvImage::COLORREF colour, int32_t page, const QvImage::RectF& rect);
    bool IsSameKind(const CPageHilite& other) const override;
    bool IsEqual(const CPageHilite& other) const override;
};

// An annotation's hilite, found by its id on any page.
class CAnnotationHilite : public QvImage::CPageHilite {
public:
    explicit CAnnotationHilite(int32_t id);
    bool IsSameKind(const CPageHilite& other) const override;
    bool IsEqual(const CPageHilite& other) const override;
    bool HasSameId(const CAnnotationHilite& other) const { return m_nId == other.m_nId; }

    int32_t m_nId;
    int32_t m_nFurther = 0;
    std::string m_strText;
};

// What one run of the print loop knows: how it was started, the printer the
// user chose, and the sheet being printed (pages count from 1).
struct CPrintInfo {
    bool m_bDirect = false;   // no print dialog: the default printer
    bool m_bPreview = false;  // drawn for the preview window, not printed
    uint32_t m_nMinPage = 1;  // the view sets no range: one sheet
    uint32_t m_nMaxPage = 1;
    uint32_t m_nCurPage = 1;
    std::string m_strPrinter;
    qvprint::SDevMode m_devMode;
    std::string m_strOutputFile;  // printing to a file: the PDF written
};

class CQvImageDoc : public CCmdTarget {
public:
    enum Hint : int {
        kHintNone = 0,
        kHintPageChanged = 1,
        kHintViewProperties = 2,
        kHintHiliteAdded = 3,
        kHintHilitesChanged = 4,
        kHintHiliteRemoved = 5,
        kHintShowHilite = 6,
    };

    CQvImageDoc();
    // Over an image of the caller's (tests give one with fixed answers).
    explicit CQvImageDoc(std::shared_ptr<CQvImage> image);
    CQvImageDoc(const CQvImageDoc&) = delete;
    CQvImageDoc& operator=(const CQvImageDoc&) = delete;
    ~CQvImageDoc() override;

    // The framework's open: nothing is read here; true.
    virtual bool OnOpenDocument(const std::string& path);
    // The image saved to the path (through the file layer's replacement: a
    // failed write leaves the file as it was); on failure the image
    // library's last message is shown. The image's result.
    virtual int OnSaveDocument(const std::string& path);
    virtual void OnCloseDocument() {}

    virtual bool BlockNotifications();
    virtual bool UnblockNotifications();
    // Hint 6 to every view.
    virtual void ScrollViewsToHilite(QvImage::CPageHilite& hilite);
    // Active hilites of the current page under the point (page pixels).
    virtual bool GetHilitesAt(QvImage::HiliteList& hits, const QvImage::PointF& point);
    virtual bool AddHilite(QvImage::HilitePtr hilite);
    // The hilite gets the rectangle (page pixels) and says it changed; true.
    virtual bool SetHiliteRect(QvImage::CPageHilite& hilite, const QvImage::RectF& rect);
    // Asks "Delete hilite?"; on Yes removes the first equal hilite of its
    // page. False when declined or when the page holds no such hilite.
    virtual bool DeleteHilite(QvImage::CPageHilite& hilite);
    virtual void RemoveEqualHilites(QvImage::CPageHilite& prototype);
    virtual void RemoveHilitesOfKind(QvImage::CPageHilite& prototype);
    virtual float GetHiliteScale() const { return m_fHiliteScale; }
    virtual void SetHiliteScale(float scale);
    virtual void OnGlobalViewPropertiesChanged(QvImage::CGlobalViewProperties&);
    virtual void OnPageChanged(int page);
    virtual void OnPageViewPropertiesChanged(QvImage::CPageViewProperties&);
    virtual void OnHilitesChanged(QvImage::CPageHilites&, QvImage::CPageHilite& hilite);
    virtual void OnHiliteAdded(QvImage::CPageHilites&, QvImage::CPageHilite& hilite);
    virtual void OnHiliteRemoved(QvImage::CPageHilites&, QvImage::CPageHilite& hilite);
    // Every view again from the page (hint 1).
    void Refresh();

    std::shared_ptr<CQvImage> GetImage() const { return m_pImageOwner; }
    CQvImage* Image() const { return m_pImage; }

    void AddView(CQvImageView* view);
    void RemoveView(CQvImageView* view);
    const std::vector<CQvImageView*>& Views() const { return m_views; }
    // Every view, in the order they were added; hilite only for 3 to 6.
    void UpdateAllViews(int hint, QvImage::CPageHilite* hilite = nullptr);

    const std::string& GetTitle() const { return m_strTitle; }
    void SetTitle(const std::string& title) { m_strTitle = title; }
    const std::string& GetPathName() const { return m_strPath; }

protected:
    CQvImage* m_pImage;
    std::shared_ptr<CQvImage> m_pImageOwner;
    boost::signals2::scoped_connection m_pageChanged;
    boost::signals2::scoped_connection m_globalChanged;
    boost::signals2::shared_connection_block m_pageBlock;
    boost::signals2::shared_connection_block m_globalBlock;
    float m_fHiliteScale = 1.0f;
    float m_fInverseHiliteScale = 1.0f;
    std::string m_strTitle;
    std::string m_strPath;

private:
    std::vector<CQvImageView*> m_views;
};

class CQvImageView : public TWnd<QAbstractScrollArea>, public TnwAx::ITnwAxWindowBase {
    QV_DECLARE_MESSAGE_MAP()
public:
    static constexpr int kCmdPrevPage = ID_IMAGE_PREVIOUSPAGE;
    static constexpr int kCmdNextPage = ID_IMAGE_NEXTPAGE;
    static constexpr int kCmdFirstPage = ID_IMAGE_FIRSTPAGE;
    static constexpr int kCmdLastPage = ID_IMAGE_LASTPAGE;
    static constexpr int kCmdZoomIn = ID_IMAGE_ZOOMIN;
    static constexpr int kCmdZoomOut = ID_IMAGE_ZOOMOUT;
    static constexpr int kCmdFitWidth = ID_IMAGE_FITTOWIDTH;
    static constexpr int kCmdFitHeight = ID_IMAGE_BESTFIT;
    static constexpr int kCmdRotateLeft = ID_IMAGE_ROTATELEFT;
    static constexpr int kCmdRotateRight = ID_IMAGE_ROTATERIGHT;
    static constexpr int kCmdRotate180 = ID_IMAGE_ROTATE180;
    static constexpr int kCmdSelect = ID_IMAGE_SELECT;
    static constexpr int kCmdSelectMode = ID_IMAGE_SELECTMODE;
    static constexpr int kCmdZoomPercent = ID_IMAGE_ZOOMPERCENT;
    static constexpr int kCmdPageNumber = ID_IMAGE_PAGENUMBER;
    static constexpr int kCmdSelectZoom = ID_IMAGE_SELECTZOOM;
    static constexpr int kCmdDelete = ID_EDIT_CLEAR;
    static constexpr int kCmdCopy = ID_EDIT_COPY;
    static constexpr int kCmdPrintSetup = ID_FILE_PRINT_SETUP;
    static constexpr int kCmdPrint = ID_FILE_PRINT;
    static constexpr int kCmdPrintDirect = 57608;  // the framework's print without its dialog
    static constexpr int kCmdPrintPreview = ID_FILE_PRINT_PREVIEW;
    // Painted where there is no page.
    static constexpr QRgb kBackground = 0xFFBEBEBE;  // RGB(190, 190, 190)
    // A rubber band must be wider or taller than this to count.
    static constexpr int kMinRubberBand = 25;
    // The tracker's styles: dotted outline, handles outside.
    static constexpr unsigned kTrackerStyle = CRectTracker::dottedLine | CRectTracker::resizeOutside;

    explicit CQvImageView(QWidget* parent = nullptr);
    ~CQvImageView() override;

    // Attaches the view to the document (it is updated from then on).
    void SetDocument(CQvImageDoc* doc);
    CQvImageDoc* GetDocument() const { return m_pDoc; }
    const std::shared_ptr<CQvImage>& Image() const { return m_image; }
    bool IsLoaded() const { return m_image && m_image->IsLoaded(); }
    // A document is open: its pages turn, the current one shown or not.
    bool HasPages() const { return m_image && m_image->GetPageCount() > 0; }
    // The current page of an open document failed to load.
    bool IsPageFailed() const { return HasPages() && !m_image->IsLoaded(); }
    // What a page that fails to load shows.
    static constexpr char kPageNotShown[] = "This page cannot be shown.";

    // The first update: takes the document's image and unblocks it.
    virtual void OnInitialUpdate();
    virtual void OnUpdate(int hint, QvImage::CPageHilite* hilite);
    // Paints the page into the client area; inside OnPrint, the whole page
    // onto the printer's context instead (see Printing above).
    virtual void OnDraw(QPainter& painter);

    // The print loop's steps. OnPreparePrinting answers the framework's
    // DoPreparePrinting: false when the user cancelled or there is no
    // printer. OnBeginPrinting and OnEndPrinting only log.
    virtual bool OnPreparePrinting(CPrintInfo& info);
    virtual void OnBeginPrinting(qvprint::CDC& dc, CPrintInfo& info);
    virtual void OnEndPrinting(qvprint::CDC& dc, CPrintInfo& info);
    // The scroll view's preparation: printing ignores the scroll position.
    virtual void OnPrepareDC(qvprint::CDC& dc, CPrintInfo* info);
    // One sheet: OnDraw with the context's painter.
    virtual void OnPrint(qvprint::CDC& dc, CPrintInfo& info);
    // The framework's: the print dialog through the modal hook (print), or
    // the default printer (direct print, preview). False when cancelled or
    // when no printer is there.
    bool DoPreparePrinting(CPrintInfo& info);
    // The print loop on a printer context, or onto a picture for the
    // preview; the drawing exception leaves it after the run was ended.
    void PrintJob(CPrintInfo& info);

    virtual void ScrollToHilite(const QvImage::CPageHilite& hilite);
    bool HasSelectedHilite() const { return static_cast<bool>(m_selected); }
    const QvImage::HilitePtr& GetSelectedHilite() const { return m_selected; }
    // ID_IMAGE_SELECTZOOM in zoom-selection mode, else ID_IMAGE_SELECTMODE.
    virtual int GetSelectModeIconId() const;
    // Throws the drawing exception unless ok.
    virtual void ThrowIfDrawError(int status);
    virtual std::string GetCitationTitle() const { return "[Untitled]"; }
    // The client rectangle recorded at the last size computation.
    virtual QRect GetClientRect() const { return m_client; }

    // The zoom model: the page at its physical size times the zoom (or the
    // fitted zoom), in device pixels, turned.
    void SetScaledImageSize();
    // The same at a device's resolution (a printer's dots per inch); the
    // display rectangle stays the window's client rectangle.
    virtual void SetScaledImageSize(float dpiX, float dpiY);
    void UpdateScrollSizes();
    float GetScaledImageWidth() const { return m_scaledW; }
    float GetScaledImageHeight() const { return m_scaledH; }
    int GetClientWidth() const { return m_client.width(); }
    int GetClientHeight() const { return m_client.height(); }
    // The image's zoom scale, then the sizes again.
    virtual void SetZoomScale(float scale);

    QPoint GetScrollPosition() const;
    // Within the scroll range; the page's stored position follows.
    void ScrollToPosition(QPoint position);
    void ScrollToPoint(const QvImage::PointF& point);
    void CenterOnRect(const QvImage::RectF& contentRect);

    // Page pixels <-> content (zoomed, turned) and client coordinates.
    QvImage::RectF ImageRectToView(const QvImage::RectF& pageRect) const;
    QvImage::RectF ViewRectToImage(const QRect& clientRect) const;
    QvImage::PointF ViewPointToImage(const QPoint& clientPoint) const;

    // Selection.
    void ClearSelection(bool notify);
    void SelectHilite(const QvImage::HilitePtr& hilite);
    // A tracker over the page rectangle (callers clear the selection first).
    void CreateTracker(const QvImage::RectF& pageRect);
    bool HitTestHilites(const QPoint& clientPoint, QvImage::HilitePtr& hit);
    void SelectHiliteAt(const QPoint& clientPoint);
    const CRectTracker* GetTracker() const { return m_tracker.get(); }
    QRect GetTrackerRect() const { return m_tracker ? m_tracker->m_rect : QRect(); }
    // The selection in page pixels.
    const QvImage::RectF& GetSelectionRect() const { return m_trackerPage; }
    bool IsDragPending() const { return m_dragPending; }
    // The selected part of the page as the view shows it (its scale and
    // turn; hilites left out), 32-bit with alpha. Null without a selection,
    // or when the picture cannot be made (GetSelectionFailure says why).
    QImage GetSelectionBitmap();
    const std::string& GetSelectionFailure() const { return m_selectionFailure; }
    // The rubber band's area (client coordinates) made the zoom: it fills
    // the window from its top-left corner, within the zoom limits.
    void ZoomToSelection(const QRectF& clientRect);
    // A tracker part hit at the point was dragged to the tracker's present
    // rectangle; changed: whether it moved. False in a mode without one.
    virtual bool OnSelectionHit(int hit, const QPoint& point, bool& changed);
    // A rubber band (client coordinates, normalised) was drawn.
    virtual bool OnNewSelection(const QRect& clientRect);

    // The toolbar's zoom list and page-number box the view fills and
    // reads; none when there are none.
    void SetToolBarControls(QComboBox* zoomPercent, QLineEdit* pageNumber);

    // The content-window operations (what the frame and the word index
    // call). Those that need a page do nothing without one.
    QWidget* GetHwnd() override { return this; }
    void ScrollToAnnotation(int32_t annotation) override;
    void ScrollToExhibitLink() override;
    void ScrollTo(const std::shared_ptr<IContentLocation>& location) override;
    void PrevPage() override;
    void NextPage() override;
    void PrevReportItem() override;
    void NextReportItem() override;
    void FitToWidth() override;
    void FitToHeight() override;
    void ActualSize() override;
    // Zooms keeping the point at the window's centre where it is.
    void Zoom(float factor) override;
    // The zoom step (the image's zoom factor).
    void GetZoom(float& factor) override;
    bool HasSelection() override { return static_cast<bool>(m_tracker); }
    void CopySelectionToClipboard() override;
    void CopySelectionToClipboardWithCitation() override;
    void CopyActiveReportItemToClipboardWithCitation() override;
    void CopyFullReportToClipboardWithCitation() override;
    void GetPageCount(uint32_t& count) override;
    void GetCurrentPage(uint32_t& page) override;
    void SetPageAt(uint32_t page) override;
    void GetReportItems(intptr_t items) override;
    void GetActiveReportItem(intptr_t item) override;
    void SetActiveReportItem(intptr_t item) override;

    // The rich text copy with citation puts on the clipboard: the picture
    // group of the bitmap, then the citation.
    static std::string SelectionRtf(const QImage& bitmap, const std::string& citation);

    // Commands.
    void OnPrevPage();
    void OnNextPage();
    void OnFirstPage();
    void OnLastPage();
    void OnZoomIn();
    void OnZoomOut();
    void OnFitWidth();
    void OnFitHeight();
    void OnRotateLeft();
    void OnRotateRight();
    void OnRotate180();
    void OnSelect();
    void OnSelectZoom();
    void OnZoomPercent();
    void OnPageNumber();
    void OnEditCopy();
    void OnEditClear();
    // Print setup is not offered in an image view: logged, nothing shown.
    void OnFilePrintSetup();
    void OnFilePrint();
    void OnFilePrintDirect();
    void OnFilePrintPreview();
    void OnUpdatePrevPage(CCmdUI& ui);
    void OnUpdateNextPage(CCmdUI& ui);
    void OnUpdateFirstPage(CCmdUI& ui);
    void OnUpdateLastPage(CCmdUI& ui);
    void OnUpdateLoaded(CCmdUI& ui);
    void OnUpdateFitWidth(CCmdUI& ui);
    void OnUpdateFitHeight(CCmdUI& ui);
    void OnUpdateSelect(CCmdUI& ui);
    void OnUpdateSelectZoom(CCmdUI& ui);
    void OnUpdateSelectMode(CCmdUI& ui);
    void OnUpdateEditCopy(CCmdUI& ui);
    void OnUpdateEditClear(CCmdUI& ui);
    void OnUpdateZoomPercent(CCmdUI& ui);
    void OnUpdatePageNumber(CCmdUI& ui);

    // The zoom in force as the zoom list shows it (fitted zooms included):
    // the image's zoom scale in percent, truncated; -1 when nothing is
    // loaded.
    int ZoomPercentInForce() const;
    // The presets the zoom list holds beside the zoom in force.
    static constexpr int kZoomPresets[] = {87, 100, 125, 150, 200};

    // The text of a drawing status.
    static std::string DrawErrorText(int status);

protected:
    void OnPaint(QPainter& painter) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // Right button released at the client point (the base does nothing).
    virtual void OnRightButtonUp(const QPoint& point);
    // Drags the picture out (copy, move or link); the base runs a QDrag.
    virtual void StartDrag(const QImage& picture);
    // The host's notification sink is told; nothing without one.
    virtual void NotifySelectionMade();
    virtual void NotifySelectionCleared();
    virtual void NotifySelectionCopied();

private:
    enum class Tracking { None, Tracker, RubberBand };

    // The zoom list: the presets and the zoom in force, ascending, "%3d%%"
    // with the percentage as item data, the zoom in force selected; made
    // again only when the zoom changed. Emptied when nothing is loaded.
    void ShowZoomInForce();
    // The zoomed picture; one above 120 million pixels is refused with the
    // out-of-memory status rather than allocated.
    int RebuildPicture();
    // OnDraw's printing road: the page laid out in the printer's dots.
    void DrawOnPrinter(QPainter& painter, qvprint::CDC& dc);
    // The sheet drawn onto a picture at the printer's capabilities.
    QImage PreviewSheet(CPrintInfo& info);
    QImage PageImage() const;
    // The tracker's rectangle from the selection in page pixels.
    QRect TrackerRectFromPage() const;
    // The picture for the clipboard: the selection over opaque black.
    QImage OpaqueSelection(const QImage& bitmap) const;
    // Throws "Copy called without a selection." without a tracker.
    void RequireSelection(const char* operation) const;
    // Says why a selection could not be copied.
    void ReportSelectionFailure() const;
    void EndTracking(const QPoint& point);
    void SetPointer(const QPoint& point);
    static const QCursor& ZoomCursor();
    // The zoom step, keeping the point at the window's centre in place
    // (axes without a scroll bar start at 0).
    void ZoomKeepingCentre(const std::function<void()>& zoom);
    void Rotate(void (CQvImage::*turn)());

    CQvImageDoc* m_pDoc = nullptr;
    std::shared_ptr<CQvImage> m_image;
    bool m_paintSuppressed = false;
    QRect m_client;
    float m_scaledW = 0;
    float m_scaledH = 0;
    bool m_dirty = true;
    QImage m_picture;  // the page zoomed, hilited and turned
    std::unique_ptr<CRectTracker> m_tracker;  // client coordinates
    QvImage::RectF m_trackerPage;             // page pixels
    QvImage::HilitePtr m_selected;
    bool m_dragPending = false;
    Tracking m_tracking = Tracking::None;
    QPoint m_pressPoint;
    int m_trackHit = CRectTracker::hitNothing;
    QRect m_trackStart;
    QRubberBand* m_rubberBand = nullptr;
    std::string m_selectionFailure;
    int m_pageShown = -1;
    int m_zoomShown = -1;
    QComboBox* m_zoomBox = nullptr;
    QLineEdit* m_pageBox = nullptr;
    qvprint::CDC* m_pPrintDC = nullptr;  // while OnPrint draws
};

// The picture of a page as the image holds it (a DIB of 1, 8, 24 or 32
// bits); null for anything else.
QImage PageImageFromDib(const BITMAPINFO* info, const uint8_t* bits);
