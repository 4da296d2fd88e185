// The image document and its scroll view: the windows' half of the image
// library. CQvImageDoc owns one CQvImage and turns its changes (page, view
// properties, hilites) into update hints for its views; CQvImageView shows
// the current page zoomed (explicitly or fitted to the window), turned, with
// the page's hilites laid over it, and serves the paging, zoom, fit,
// rotation, zoom-percent and page-number commands.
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
// Failures: drawing failures leave OnUpdate and OnDraw as the application
// exception (CSDException*, "Error encountered drawing image...").
//
// Threads: the user-interface thread; hints are delivered synchronously
// inside the call that changed the image.
#pragma once

#include "image/hilites.h"
#include "image/qvimage.h"
#include "platform/ui/window.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QRect>

#include <boost/signals2/connection.hpp>
#include <boost/signals2/shared_connection_block.hpp>

#include <memory>
#include <string>
#include <vector>

class CQvImageView;
class QComboBox;
class QLineEdit;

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
    virtual void OnCloseDocument() {}

    virtual bool BlockNotifications();
    virtual bool UnblockNotifications();
    // Hint 6 to every view.
    virtual void ScrollViewsToHilite(QvImage::CPageHilite& hilite);
    // Active hilites of the current page under the point (page pixels).
    virtual bool GetHilitesAt(QvImage::HiliteList& hits, const QvImage::PointF& point);
    virtual bool AddHilite(QvImage::HilitePtr hilite);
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

class CQvImageView : public TWnd<QAbstractScrollArea> {
    QV_DECLARE_MESSAGE_MAP()
public:
    static constexpr int kCmdPrevPage = 1438;
    static constexpr int kCmdNextPage = 1439;
    static constexpr int kCmdZoomIn = 1443;
    static constexpr int kCmdZoomOut = 1431;
    static constexpr int kCmdFitWidth = 1433;
    static constexpr int kCmdFitHeight = 1434;
    static constexpr int kCmdRotateLeft = 1444;
    static constexpr int kCmdRotateRight = 1445;
    static constexpr int kCmdZoomPercent = 1449;
    static constexpr int kCmdPageNumber = 1450;
    // Painted where there is no page.
    static constexpr QRgb kBackground = 0xFFBEBEBE;  // RGB(190, 190, 190)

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
    // Paints the page into the client area.
    virtual void OnDraw(QPainter& painter);

    virtual void ScrollToHilite(const QvImage::CPageHilite& hilite);
    bool HasSelectedHilite() const { return static_cast<bool>(m_selected); }
    const QvImage::HilitePtr& GetSelectedHilite() const { return m_selected; }
    // Throws the drawing exception unless ok.
    virtual void ThrowIfDrawError(int status);
    virtual std::string GetCitationTitle() const { return "[Untitled]"; }
    // The client rectangle recorded at the last size computation.
    virtual QRect GetClientRect() const { return m_client; }

    // The zoom model: the page at its physical size times the zoom (or the
    // fitted zoom), in device pixels, turned.
    void SetScaledImageSize();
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
    bool HitTestHilites(const QPoint& clientPoint, QvImage::HilitePtr& hit);
    void SelectHiliteAt(const QPoint& clientPoint);
    bool HasSelection() const { return m_hasTracker; }
    QRect GetTrackerRect() const { return m_tracker; }

    // The toolbar's zoom list and page-number box the view fills and
    // reads; none when there are none.
    void SetToolBarControls(QComboBox* zoomPercent, QLineEdit* pageNumber);

    // Commands.
    void OnPrevPage();
    void OnNextPage();
    void OnZoomIn();
    void OnZoomOut();
    void OnFitWidth();
    void OnFitHeight();
    void OnRotateLeft();
    void OnRotateRight();
    void OnZoomPercent();
    void OnPageNumber();
    void OnUpdatePrevPage(CCmdUI& ui);
    void OnUpdateNextPage(CCmdUI& ui);
    void OnUpdateLoaded(CCmdUI& ui);
    void OnUpdateFitWidth(CCmdUI& ui);
    void OnUpdateFitHeight(CCmdUI& ui);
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
    void mouseReleaseEvent(QMouseEvent* event) override;
    // Right button released at the client point (the base does nothing).
    virtual void OnRightButtonUp(const QPoint& point);

private:
    // The zoom list: the presets and the zoom in force, ascending, "%3d%%"
    // with the percentage as item data, the zoom in force selected; made
    // again only when the zoom changed. Emptied when nothing is loaded.
    void ShowZoomInForce();
    int RebuildPicture();
    QImage PageImage() const;

    CQvImageDoc* m_pDoc = nullptr;
    std::shared_ptr<CQvImage> m_image;
    QRect m_client;
    float m_scaledW = 0;
    float m_scaledH = 0;
    bool m_dirty = true;
    QImage m_picture;  // the page zoomed, hilited and turned
    QvImage::HilitePtr m_selected;
    bool m_hasTracker = false;
    QRect m_tracker;               // client coordinates
    QvImage::RectF m_trackerPage;  // page pixels
    int m_pageShown = -1;
    int m_zoomShown = -1;
    QComboBox* m_zoomBox = nullptr;
    QLineEdit* m_pageBox = nullptr;
};

// The picture of a page as the image holds it (a DIB of 1, 8, 24 or 32
// bits); null for anything else.
QImage PageImageFromDib(const BITMAPINFO* info, const uint8_t* bits);
