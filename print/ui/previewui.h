// The print-and-preview window and the modal preview dialogs.
//
// CNewPreviewUI shows one sheet of a print handler at a time, at a zoom, on
// a grey desk with a framed and shadowed sheet, pages and zooms, asks for
// the page setup and prints. Every print job runs through it: it is the
// print engine whose page operations draw the handler's sheets. Made
// without an owner it has no window and only prints (the default printer's
// information context counts the sheets; no progress window).
//
// CQvPreviewUI (transcripts, word indexes, cover pages, native documents)
// and CQvImagePreviewUI (images) frame it with a tool bar and a status bar;
// a page setup applied meanwhile (code 13 of the page-setup events) lays
// the preview out again.
//
// Ownership: the handler belongs to the caller and must outlive its use;
// Reset lets go of it. The window belongs to its owner.
// Threads: the user-interface thread.
#pragma once

#include "print/ui/previewbars.h"
#include "print/ui/printengine.h"
#include "util/eventbus.h"

#include <QAbstractScrollArea>
#include <QDialog>
#include <QIcon>
#include <QPointer>

#include <memory>
#include <string>
#include <vector>

class CPreviewHandler;
class QFrame;

class IRenderPagePreview {
public:
    virtual ~IRenderPagePreview() = default;
    virtual void Render(qvprint::CDC& dc) = 0;
};

// The child that shows the sheet: white, then the renderer's drawing.
class CPreviewCanvasWnd : public QWidget {
public:
    CPreviewCanvasWnd(IRenderPagePreview* render, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    IRenderPagePreview* m_pRender;
};

class CNewPreviewUI;

// The preview's own window ("PrintPreview"): the desk, the scroll bars and
// the wheel.
class CPreviewWnd : public QAbstractScrollArea {
public:
    CPreviewWnd(CNewPreviewUI& preview, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    CNewPreviewUI& m_preview;
    int m_nWheel = 0;
};

inline constexpr char kNothingToPreviewText[] = "Nothing to preview.";

class CNewPreviewUI : public CPrintEngine, public CEventProducer, public IRenderPagePreview {
public:
    static constexpr int kNoPrinter = -1;
    static constexpr int kNothingToPreview = 0;
    static constexpr int kShown = 1;
    // A line of scrolling (pixels).
    static constexpr int kLineY = 16;
    static constexpr int kLineX = 32;
    // The page range "as the print dialog says".
    static constexpr int kDialogRange = 65535;

    // The bars are not owned (null: none).
    CNewPreviewUI(CPreviewToolbarSD* toolBar, CDrxStatusBar* statusBar);
    ~CNewPreviewUI() override;

    std::string ProducerName() const override { return "CNewPreviewUI"; }

    void SetOwner(QWidget* owner) { m_pOwner = owner; }
    QWidget* GetOwner() const { return m_pOwner; }

    // Shows the handler from the sheet on in the rectangle of the owner.
    // kShown, kNothingToPreview ("Nothing to preview." was shown) or
    // kNoPrinter (the engine's error was shown).
    int ShowPreview(const QRect& rect, CPreviewHandler* handler, int firstSheet);
    // A print job of the handler. first and last kDialogRange with pageRange
    // set: the range the print dialog gives. record: the caller's print
    // dialog record (null: one of the job's own). False when the handler
    // is refused, the printer choice fails or is cancelled, or the job
    // stops. A handler without sheets is refused with "Nothing to
    // preview." before any dialog. Pages the handler could not draw are
    // printed blank, named in a message after the job, and make it false.
    bool Print(CPreviewHandler* handler, int first, int last, bool pageRange, bool continueJob, SPrintDlg* record);
    void GoToSheet(int index, bool force);
    // 0 means 75; below 25 means 25.
    void SetPreviewZoom(int percent);
    void Relayout();
    void OnPreviewCommand(int id);
    // The handler's content or setup changed: counted and shown again.
    void Refresh();
    // Lets go of the handler and the screen's information context.
    void Reset();

    void Render(qvprint::CDC& dc) override;

    // The message for pages (numbers as printed) a job could not draw.
    static std::string PagesNotDrawnText(const std::vector<int>& pages);

    // --- engine ---
    bool StartDoc(qvprint::CDC* dc, const std::string& title, bool& stop) override;
    void PreparePage(qvprint::CDC* dc, int page, void* job) override;
    bool DrawPage(qvprint::CDC* dc, int page, int side, void* job) override;

    // --- state, for the window and the tests ---
    CPreviewHandler* GetHandler() const { return m_pHandler; }
    int GetCurrentSheet() const { return m_nCurrentSheet; }
    int GetSheetCount() const { return m_nSheetCount; }
    float GetZoom() const { return m_fZoom; }
    int GetZoomPercent() const { return static_cast<int>(m_fZoom * 50); }
    const QRect& GetPaperRect() const { return m_paper; }
    CPreviewWnd* GetWindow() const { return m_pWnd; }
    CPreviewCanvasWnd* GetCanvas() const { return m_pCanvas; }

    // The window's painting: desk, frame and shadow around the paper.
    void PaintDesk(QPainter& painter, const QRect& client);
    void OnScroll();
    void OnWindowResized();

private:
    std::unique_ptr<qvprint::CDC> WindowDC() const;
    void CountSheets();
    void SendPageSetupRequest();

    QWidget* m_pOwner = nullptr;
    CPreviewToolbarSD* m_pToolBar;
    CDrxStatusBar* m_pStatusBar;
    QPointer<CPreviewWnd> m_pWnd;
    QPointer<CPreviewCanvasWnd> m_pCanvas;
    CPreviewHandler* m_pHandler = nullptr;
    int m_nCurrentSheet = 0;
    int m_nSheetCount = 0;
    std::unique_ptr<qvprint::CDC> m_pScreenIC;
    float m_fZoom = 1.50075f;
    QRect m_paper;
    QRect m_printable;
    bool m_bCounting = false;
    bool m_bCreating = false;
    bool m_bRelayout = false;
};

// The modal preview dialog ("Print Preview").
class CQvPreviewUI : public QDialog, public CEventConsumer {
public:
    static constexpr int kFrameId = 7005;

    CQvPreviewUI(CPreviewHandler* handler, const QIcon& icon, QWidget* owner);
    ~CQvPreviewUI() override;

    std::string ConsumerName() const override { return "CQvPreviewUI"; }
    void Consume(CDrxEvent* event) override;

    // Runs the dialog through the program's modal hook.
    int DoModal();
    // The preview window (null until the dialog is shown).
    QWidget* GetPreviewWindow() const;
    CNewPreviewUI* GetPreview() const { return m_pPreview.get(); }
    CPreviewToolbarSD* GetToolBar() const { return m_pToolBar; }
    CDrxStatusBar* GetStatusBar() const { return m_pStatusBar.get(); }
    // Routes a command of the bar or the dialog.
    void OnCommand(int id);
    // Makes the bars and the preview and shows the handler from sheet 0
    // (done when the dialog is first shown; callable earlier).
    void Open();

protected:
    virtual CPreviewToolbarSD* CreateToolBar();
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void done(int result) override;

private:
    void LayOut();

    CPreviewHandler* m_pHandler;
    QFrame* m_pFrame = nullptr;
    CPreviewToolbarSD* m_pToolBar = nullptr;
    std::unique_ptr<CPreviewStatusBar> m_pStatusBar;
    std::unique_ptr<CNewPreviewUI> m_pPreview;
    bool m_bOpened = false;
    bool m_bLayingOut = false;
};

class CQvImagePreviewUI : public CQvPreviewUI {
public:
    using CQvPreviewUI::CQvPreviewUI;

protected:
    CPreviewToolbarSD* CreateToolBar() override;
};
