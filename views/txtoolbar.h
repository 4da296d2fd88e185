// The transcript toolbars: CMainTranscriptToolBar (page indicator with the
// go-to-page dialog, the zoom box and zoom steps) and the viewer's
// CViewerTranscriptToolbar (its own set of buttons). A toolbar talks to its
// window through ITxToolBarCmd and to every other transcript window through
// the zoom events of the bus.
//
// The zoom steps keep the process-wide transcript zoom (views/txwnd.h)
// within 10-1000 however often they are taken: a zoom of 0 or less would
// give empty fonts and divisions by zero.
//
// Threads: the user-interface thread.
#pragma once

#include "adapters/ui/cmdids.h"
#include "adapters/ui/commands.h"
#include "util/eventbus.h"

#include <QAction>
#include <QString>

#include <cstdint>
#include <string>

class CXTPZoomComboBox;
class ITxToolBarCmd;
class QWidget;

// 16400/16: the zoom was set; 16400/37: a zoom step (CTxZoomEvent).
inline constexpr int32_t kTxZoomEventType = DrxEventType::kTxZoom;
inline constexpr int32_t kTxZoomSetCode = DrxEventCode::kUpdated;
inline constexpr int32_t kTxZoomStepCode = DrxEventCode::kNotify;
// 16300/13: refresh the page caption (nothing sends it).
inline constexpr int32_t kTxPageCaptionType = DrxEventType::kTxPageCaption;
inline constexpr int32_t kTxPageCaptionCode = DrxEventCode::kChanged;

class CTxZoomEvent : public CDrxEvent {
public:
    enum Kind : int32_t { kZoomIn = 1, kZoomOut = 2 };
    explicit CTxZoomEvent(int32_t kind);
    int32_t m_kind;
};

// Toolbar command ids.
inline constexpr int kIdTxToolBar = AFX_IDW_TOOLBAR;
inline constexpr int kIdGoToPage = ID_EDIT_GOTO;
inline constexpr int kIdZoomCombo = ID_ZOOM_COMBO;
inline constexpr int kIdZoomStepIn = ID_ZOOM_STEP_IN;
inline constexpr int kIdZoomStepOut = ID_ZOOM_STEP_OUT;
inline constexpr int kIdTxPropertiesMenu = ID_TX_PROPERTIES;
inline constexpr int kIdTxProperties = ID_EDIT_PROPERTIES;
inline constexpr int kIdLinkCommand = ID_LINK;
inline constexpr int kIdMediaSync = ID_MEDIASYNC;
inline constexpr int kIdSaveAs = ID_TX_SAVE_AS;
inline constexpr int kIdPrintPreview = ID_TX_PRINT_PREVIEW;
inline constexpr int kIdPrint = ID_TX_PRINT;
inline constexpr int kIdPlayVideo = ID_TX_PLAY_VIDEO;

class CMainTranscriptToolBar : public CToolBar, public CEventProducer, public CEventConsumer {
    QV_DECLARE_MESSAGE_MAP()
public:
    // owner: the window the toolbar hands unhandled commands to (the
    // transcript window); cmd: its ITxToolBarCmd. Subscribes to 16400/16.
    CMainTranscriptToolBar(ITxToolBarCmd* cmd, CCmdTarget* owner = nullptr);
    ~CMainTranscriptToolBar() override;

    std::string ProducerName() const override { return "CMainTranscriptToolBar"; }
    std::string ConsumerName() const override { return "CMainTranscriptToolBar"; }
    void Consume(CDrxEvent* event) override;

    // Builds the controls in parent; false when there is no parent.
    virtual bool CreateTranscriptToolBar(QWidget* parent);

    // "Page %d of %d" with the first visible and the last page, tooltip
    // "Go to Specific Page"; nothing before the controls exist.
    void SetPageCaption();
    // The four printed numbers the window reports (PageInfoChanged).
    void SetPageInfo(int currentPage, int currentPos, int firstPage, int lastPage);

    // Command handlers.
    void OnGoToPage();
    void OnZoomCombo();
    void OnZoomIn();
    void OnZoomOut();

    CXTPZoomComboBox* GetZoomCombo() const { return m_zoomCombo; }
    QAction* GetPageButton() const { return m_pageButton; }
    int GetCurrentPage() const { return m_currentPage; }
    int GetCurrentPos() const { return m_currentPos; }
    int GetFirstPage() const { return m_firstPage; }
    int GetLastPage() const { return m_lastPage; }

protected:
    // Adds the zoom box (mode 1) set to the process-wide zoom.
    void AddZoomCombo();
    // Adds the page indicator, right-aligned, caption only.
    void AddPageButton();
    // A button of id showing the icon of iconId; begins a group when asked.
    QAction* AddButton(int id, int iconId, const QString& text, bool beginGroup, bool withCaption = false);
    void ZoomStep(int delta, int32_t kind);

    ITxToolBarCmd* m_toolBarCmd;
    CXTPZoomComboBox* m_zoomCombo = nullptr;
    QAction* m_pageButton = nullptr;
    int m_currentPage = 0;
    int m_currentPos = 0;
    int m_firstPage = 0;
    int m_lastPage = 0;
};

class CViewerTranscriptToolbar : public CMainTranscriptToolBar {
public:
    using CMainTranscriptToolBar::CMainTranscriptToolBar;
    std::string ProducerName() const override { return "CViewerTranscriptToolBar"; }
    bool CreateTranscriptToolBar(QWidget* parent) override;
};
