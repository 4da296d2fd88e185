// The viewer's transcript window, the one the program makes: the transcript
// toolbar across the top and the viewer's controller below it, over a
// private temporary copy of the transcript file that is deleted when the
// window goes. The copy is made through the file layer's one seam, so a
// copy that cannot be written whole is never opened.
//
// Threads: the user-interface thread.
#pragma once

#include "adapters/ui/cmdids.h"
#include "views/txwnd.h"

#include <memory>
#include <string>

class CViewerTranscriptToolbar;
class CViewerTxUI;

class CViewerTranscriptUIWnd : public CBaseTranscriptUIWnd {
    QV_DECLARE_MESSAGE_MAP()
public:
    enum : int {
        kCmdPrintPreview = ID_TX_PRINT_PREVIEW,
        kCmdPrint = ID_TX_PRINT,
        kCmdPlayVideo = ID_TX_PLAY_VIDEO,
        kCmdVideoPlayer = ID_VIDEO_PLAYER,
        kCmdSignature = ID_VIEW_SIGNATURE,
        kCmdZoomIn = ID_TX_ZOOM_IN,
        kCmdZoomOut = ID_TX_ZOOM_OUT,
        kCmdZoomCustom = ID_TX_ZOOM_CUSTOM,
        kCmdCopy = ID_EDIT_COPY,
        kCmdGoTo = ID_EDIT_GOTO,
        kCmdCoverPage = ID_VIEW_TX_COVERPAGE,
        kCmdErrataSheet = ID_VIEW_ERRATA_SHEET,
        kCmdFind = ID_FIND,
        kCmdFindNext = ID_FIND_NEXT,
        kCmdFindPrevious = ID_FIND_PREVIOUS,
    };

    // Makes the window's options record; subscribes to the video events.
    explicit CViewerTranscriptUIWnd(QWidget* parent = nullptr);
    ~CViewerTranscriptUIWnd() override;

    // --- CBaseTranscriptUIWnd ---
    void SetZoom(int percent) override;
    int GetZoom() override;
    // Copies the bundle's transcript, opens the copy and makes the
    // controller over it. True also when no controller could be made (the
    // tab page then finds none).
    bool CreateTranscriptControl() override;
    void OnSizeImpl(int type, int cx, int cy) override;
    void OnDestroyImpl() override;
    int OnCreateImpl() override;

    void GoToPageNumber(TxPageNumber number) override;
    void PageInfoChanged(int firstVisible, int lastVisible, int first, int last) override;
    void Consume(CDrxEvent* event) override;

    CViewerTranscriptToolbar* GetToolBar() const { return m_toolBar.get(); }
    CViewerTxUI* GetViewerControl() const;

    // Commands.
    void OnPrintPreviewCmd();
    void OnPrintCmd();
    void OnPlayVideo();
    void OnVideoPlayer();
    bool VideoPaneShowing() const;
    void OnSignature();
    void OnCmdZoomIn();
    void OnCmdZoomOut();
    void OnCmdZoomCustom();
    void OnCopy();
    void OnGoTo();
    void OnCoverPageView();
    void OnErrataSheetView();
    void OnFind();
    void OnFindNext();
    void OnFindPrevious();

    void OnUpdateZoom(CCmdUI& ui);
    void OnUpdateMedia(CCmdUI& ui);
    void OnUpdateVideoPlayer(CCmdUI& ui);
    void OnUpdateSignature(CCmdUI& ui);
    void OnUpdateCopy(CCmdUI& ui);
    void OnUpdateCoverPageView(CCmdUI& ui);
    void OnUpdateErrataSheetView(CCmdUI& ui);
    void OnUpdateFindNext(CCmdUI& ui);
    void OnUpdateFindPrevious(CCmdUI& ui);

private:
    // Whether the bundle's record of the transcript says media is present.
    bool HasMedia() const;
    // The zoom z everywhere: the controller, the process, the toolbar.
    void ApplyZoom(int z);

    std::unique_ptr<CViewerTranscriptToolbar> m_toolBar;
};
