// The transcript window: the child that fills the left pane of a transcript
// tab page. It owns the transcript controller (CBaseTxUI) and is the hub
// between the control and the rest of the program: it answers the
// transcript commands of the frame's menus, keeps the search hits handed to
// it by the word index and search and gives the control those of each line
// it paints, tells the word index where the transcript lives, moves the
// control when asked, and passes zoom and option events to the control.
//
// The base makes no control (CreateTranscriptControl answers false), so only
// a subclass that overrides it yields a working tab; everything else here is
// shared by every transcript window.
//
// Hits: a range whose start is the null point (0:0:0) is a point hit at its
// end (the control marks the word that begins there); any other range is a
// text range.
//
// Threads: the user-interface thread.
#pragma once

#include "adapters/ui/cmdids.h"
#include "adapters/ui/window.h"
#include "shell/contentid.h"
#include "transcript/pageref.h"
#include "transcript/txpoint.h"
#include "util/eventbus.h"
#include "views/contentui.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CBaseTxUI;
class CCmdUI;
class OpenTranscriptForReading;
class CTXAuxData;
class CTXOptions;

// What the transcript toolbar calls back on its window.
class ITxToolBarCmd {
public:
    virtual ~ITxToolBarCmd() = default;
    // Moves the view to the page printed with this number (the first one
    // numbered at least that); the base window does nothing.
    virtual void GoToPageNumber(TxPageNumber number) = 0;
};

// What the transcript controller calls back on its window.
class ITxUiCmd {
public:
    virtual ~ITxUiCmd() = default;
    // The printed numbers of the first and last visible pages and of the
    // transcript's first and last pages.
    virtual void PageInfoChanged(int firstVisible, int lastVisible, int first, int last) = 0;
    virtual void TextSelected(const CTranscriptRange& range, const CTranscriptPoint& point) = 0;
};

// What the controller asks while it paints a line.
class ITranscriptSearchHitProvider {
public:
    virtual ~ITranscriptSearchHitProvider() = default;
    // Appends to out the hits that start or end on (page, line).
    virtual bool GetSearchHitsOnLine(int32_t contentNumber, std::vector<CTranscriptRange>& out, uint32_t page,
                                     uint32_t line) = 0;
};

// The process-wide transcript zoom (percent, 10 to 1000; 100 at start):
// every transcript window shares it and a new control starts at it.
int GetTranscriptZoom();
void SetTranscriptZoom(int percent);

class CBaseTranscriptUIWnd : public CWnd,
                             public ITxToolBarCmd,
                             public ITxUiCmd,
                             public CEventConsumer,
                             public IBaseContentDisplayRequest,
                             public ITranscriptSearchHitProvider,
                             public CEventProducer {
    QV_DECLARE_MESSAGE_MAP()
public:
    // Command ids of the window's map.
    enum : int {
        kCmdProperties = ID_EDIT_PROPERTIES,
        kCmdTranscriptProperties = ID_TX_PROPERTIES,
        kCmdPageSetupFull = ID_TX_PAGESETUP_FULL,
        kCmdPageSetupCondensed = ID_TX_PAGESETUP_CONDENSED,
        kCmdPageSetupWordIndex = ID_TX_PAGESETUP_WORDINDEX,
        kCmdPreviewFull = ID_TX_PREVIEW_FULL,
        kCmdPreviewCondensed = ID_TX_PREVIEW_CONDENSED,
        kCmdPreviewWordIndex = ID_TX_PREVIEW_WORDINDEX,
        kCmdPrintFull = ID_TX_PRINT_FULL,
        kCmdPrintCondensed = ID_TX_PRINT_CONDENSED,
        kCmdPrintWordIndex = ID_TX_PRINT_WORDINDEX,
        kCmdPageSetupCoverPage = ID_TX_PAGESETUP_COVERPAGE,
        kCmdPreviewCoverPage = ID_TX_PREVIEW_COVERPAGE,
        kCmdPrintCoverPage = ID_TX_PRINT_COVERPAGE,
        kCmdPageSetupErrata = ID_TX_PAGESETUP_ERRATA,
        kCmdPreviewErrata = ID_TX_PREVIEW_ERRATA,
        kCmdPrintErrata = ID_TX_PRINT_ERRATA,
        kCmdSaveAs = ID_TX_SAVE_AS,
        kCmdSaveAsParvex = ID_SAVE_TX_PARVEX,
        kCmdSaveAsAscii = ID_SAVE_TX_ASCII,
        kCmdSaveAsRtf = ID_SAVE_TX_RTF,
        kCmdSaveAsXml = ID_SAVE_TX_XML,
        kCmdSaveAsPtf = ID_SAVE_TX_PTF,
        kCmdSaveAsSbf = ID_SAVE_TX_SBF,
        kCmdSaveAsMdb = ID_SAVE_TX_MDB,
        kCmdSaveBundleAs = ID_SAVE_BUNDLE_QEF,
    };

    explicit CBaseTranscriptUIWnd(QWidget* parent = nullptr);
    ~CBaseTranscriptUIWnd() override;

    // --- virtual operations, in slot order ---
    virtual void SetZoom(int percent);
    virtual int GetZoom();
    // Makes the controller over the transcript of m_contentId; the base
    // makes none and answers false.
    virtual bool CreateTranscriptControl();
    virtual void OnSizeImpl(int type, int cx, int cy);
    // Deletes the private copy of the transcript.
    virtual void OnDestroyImpl();
    // Subscribes to the zoom and options events; -1 fails the window.
    virtual int OnCreateImpl();

    // The tab page sets the transcript before CreateTranscriptControl.
    void SetContentId(const CContentId& id) { m_contentId = id; }
    CBaseTxUI* GetControl() const { return m_control.get(); }
    OpenTranscriptForReading* GetTempCopy() const { return m_tempCopy.get(); }
    const std::vector<CTranscriptRange>& GetSearchHits() const { return m_searchHits; }

    // Selects the range (an empty range: from its point to the end of its
    // line) and shows its start a third of the way down the view.
    void ShowRange(const CTranscriptRange& range);

    // The zoom steps (the toolbar made the step before its event).
    void OnZoomIn();
    void OnZoomOut();

    // Runs the window's destroy step once (WM_DESTROY); the destructor
    // runs it when nobody did.
    void DestroyWindow();

    // ITxToolBarCmd
    void GoToPageNumber(TxPageNumber number) override;
    // ITxUiCmd
    void PageInfoChanged(int firstVisible, int lastVisible, int first, int last) override;
    void TextSelected(const CTranscriptRange& range, const CTranscriptPoint& point) override;

    // CEventConsumer
    void Consume(CDrxEvent* event) override;
    std::string ConsumerName() const override;
    // CEventProducer
    std::string ProducerName() const override;

    // IBaseContentDisplayRequest
    const CContentId& GetContentId() const override { return m_contentId; }
    bool DisplayLocation(int32_t kind, int32_t location, int32_t b, int32_t c, int32_t d, int32_t e) override;
    void ClearSearchHits() override;
    bool SetSearchHits(const std::vector<CTranscriptRange>& hits) override;
    bool AddSearchHitPoints(const std::vector<CTranscriptPoint>& points, int32_t term) override;
    bool GetSearchHitStarts(std::vector<CTranscriptPoint>& out) override;
    bool ShowPageHits(const std::vector<CPageHitRect>&, int32_t) override { return false; }
    bool ShowTextHits(const std::vector<int32_t>&, const std::string&) override { return false; }
    std::string GetContentFilePath() override;
    std::string GetSearchFilesFolder() override;

    // ITranscriptSearchHitProvider
    bool GetSearchHitsOnLine(int32_t contentNumber, std::vector<CTranscriptRange>& out, uint32_t page,
                             uint32_t line) override;

    // Command handlers (the print and save front ends).
    void OnProperties();
    void OnPageSetup(int id);
    void OnPreview(int id);
    void OnPrint(int id);
    void OnCoverPage(int id);
    void OnErrata(int id);
    void OnSaveAs(int id);
    void OnSaveBundleAs();
    // Enabled once the window has its controller and the transcript
    // operations controller exists.
    void OnUpdateSaveAs(CCmdUI& ui);
    void OnUpdateCoverPage(CCmdUI& ui);
    void OnUpdateErrata(CCmdUI& ui);
    // Enables the commands that only reach the print front end.
    void OnUpdateFrontEnd(CCmdUI& ui);

    // Whether the print front end answers.
    virtual bool HasFrontEnds() const;

protected:
    int OnCreate() override;
    void resizeEvent(QResizeEvent* event) override;
    // The auxiliary data of the controller's transcript, or null.
    CTXAuxData* AuxData() const;

    CContentId m_contentId;
    std::shared_ptr<CTXOptions> m_txOptions;
    std::unique_ptr<OpenTranscriptForReading> m_tempCopy;
    std::unique_ptr<CBaseTxUI> m_control;
    std::vector<CTranscriptRange> m_searchHits;

private:
    bool m_bDestroyed = false;
};
