// The video pane and the clip pane of the Transcripts panel.
//
// CHistoricalVideoPane shows one transcript's video: from top to bottom a
// caption bar whose one node "Video" shows or hides the rest, the video
// window, the command toolbar (play, pause, stop, volume, mute, full
// screen, close) and the position toolbar (one slider over the
// synchronisation points). It owns the transcript's synchronisation
// document, routes commands to its parts, lays them out and says what
// height it wants; its visibility signal tells the panel to lay itself out
// again when the caption node is expanded or collapsed.
//
// The clip pane below it is video/ui/mediaclippane.h.
//
// Ownership: the panel owns the panes; each pane owns its children.
// Threads: the user-interface thread.
#pragma once

#include "bundle/bundleevents.h"
#include "adapters/ui/commands.h"
#include "adapters/ui/window.h"
#include "util/eventbus.h"
#include "video/historicalvideodoc.h"
#include "video/ui/panecaption.h"

#include <QTreeWidget>

#include <boost/signals2/signal.hpp>

#include <string>

class CHistoricalVideoWnd;
class QSlider;
class QTimer;

// The caption bar: one node, "Video", whose expansion shows the video.
class CHistoricalVideoHeader : public CPaneCaptionBar {
public:
    // Non-zero on success.
    int Create(QWidget* parent, unsigned id = 0);
};

class CHistoricalVideoCmdToolBar : public CToolBar, private CEventProducer {
    QV_DECLARE_MESSAGE_MAP()
public:
    // Commands it does not handle go to the video window.
    explicit CHistoricalVideoCmdToolBar(CCmdTarget* videoWindow);
    std::string ProducerName() const override { return "CHistoricalVideoCmdToolBar"; }
    int Create(QWidget* parent);
    void OnVideoClose();
    QSlider* GetVolumeSlider() const { return m_pVolume; }
    QAction* GetMuteButton() const { return m_pMute; }
    QAction* GetButton(int id) const;

private:
    QAction* m_pPlay = nullptr;
    QAction* m_pPause = nullptr;
    QAction* m_pStop = nullptr;
    QSlider* m_pVolume = nullptr;
    QAction* m_pMute = nullptr;
    QAction* m_pFullScreen = nullptr;
    QAction* m_pClose = nullptr;
};

class CHistoricalVideoPosToolBar : public CToolBar {
public:
    explicit CHistoricalVideoPosToolBar(CCmdTarget* videoWindow);
    int Create(QWidget* parent);
    QSlider* GetSlider() const { return m_pSlider; }

private:
    QSlider* m_pSlider = nullptr;
};

class CHistoricalVideoPane : public CWnd {
public:
    CHistoricalVideoPane();
    ~CHistoricalVideoPane() override;

    // Opens the transcript's synchronisation document; false when it does
    // not read (the panel then shows why and drops the pane).
    bool Init(CContentId id);
    bool Create(QWidget* parent, unsigned id = 0);
    void PlayVideo(int32_t beginPage, int32_t beginLine, int32_t beginColumn, int32_t endPage, int32_t endLine,
                   int32_t endColumn);
    // Whether the pane shows that transcript (exact id text).
    bool IsPlaying(const std::string& contentId) const;
    // The media file loaded last, or the one being looked for.
    std::string GetCurrentVideoPath() const;
    // The height wanted at that width (the height is not used).
    int GetDesiredHeight(int width, int height) const;
    void Layout(int width, int height);
    void OnVideoVisibleChanged(bool visible);
    bool OnCmdMsg(int id, CCmdUI* ui) override;

    boost::signals2::signal<void(bool)>& GetVisibilitySignal() { return m_visibilitySignal; }
    const CHistoricalVideoDocument& GetDocument() const { return m_document; }
    CHistoricalVideoWnd* GetVideoWnd() const { return m_pVideoWnd; }
    CHistoricalVideoHeader* GetHeader() const { return m_pHeader; }
    CHistoricalVideoCmdToolBar* GetCmdToolBar() const { return m_pCmdToolBar; }
    CHistoricalVideoPosToolBar* GetPosToolBar() const { return m_pPosToolBar; }
    bool IsVideoVisible() const { return m_bVideoVisible; }
    // The toolbars' update pass and the sliders (run when idle).
    void UpdateControls();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void OnPaint(QPainter& painter) override;

private:
    boost::signals2::signal<void(bool)> m_visibilitySignal;
    CContentId m_contentId;
    CHistoricalVideoDocument m_document;
    CHistoricalVideoHeader* m_pHeader = nullptr;
    CHistoricalVideoWnd* m_pVideoWnd = nullptr;
    CHistoricalVideoCmdToolBar* m_pCmdToolBar = nullptr;
    CHistoricalVideoPosToolBar* m_pPosToolBar = nullptr;
    bool m_bVideoVisible = false;
    boost::signals2::connection m_captionConnection;
    QTimer* m_pIdleTimer = nullptr;
};
