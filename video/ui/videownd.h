// CHistoricalVideoWnd: the window in which a transcript's video plays. It
// hosts a player (adapters/media), plays a range of the transcript on
// request, watches the player every 79 ms and, whenever the video reaches
// the next synchronisation point, tells the transcript views which page and
// line is spoken (the location-change event). It rolls on from one media
// source to the next, obeys the pane's commands and reports player errors.
//
// Finding a source's file: first the folder of the file loaded last (the
// root of the first allowed drive before any), then the folder remembered
// for the transcript in the bundle's "VideoLocations.xml", then the root of
// each allowed drive, then the user (CFindVideoFileDlg). Only the file name
// and extension of the synchronisation data's Source are used, so a path
// from the data never picks the folder. A file not found is scanned for on
// the allowed drives, one a tick, while the window asks for the disc.
//
// Locations are kept as indices into the document (a reopened document
// leaves nothing dangling); -1 is no location.
//
// Ownership: a child of the pane; the document is the pane's. Threads: the
// user-interface thread.
#pragma once

#include "adapters/media/wmpwrapper.h"
#include "adapters/ui/cmdids.h"
#include "adapters/ui/modal.h"
#include "adapters/ui/window.h"
#include "util/eventbus.h"
#include "video/historicalvideodoc.h"
#include "video/ui/videoservices.h"

#include <QLineEdit>

#include <cstdint>
#include <string>

class QSlider;
class QTimer;

inline constexpr int kVideoTimerMs = 79;

// The part of the video window that finds media files; no state of its own.
class CVideoFileLocator {};

class CHistoricalVideoWnd : public CWnd, public CVideoFileLocator, public IWmpClient, public CEventConsumer,
                            public CEventProducer {
    QV_DECLARE_MESSAGE_MAP()
public:
    enum PlayerState : int32_t {
        Idle = 0,
        Scanning = 1,
        WaitForDuration = 2,
        ChangeState = 3,
        Playing = 4,
        Paused = 5,
        Stopped = 7,
    };

    explicit CHistoricalVideoWnd(CHistoricalVideoDocument* document);
    ~CHistoricalVideoWnd() override;
    std::string ConsumerName() const override { return "CHistoricalVideoWnd"; }
    std::string ProducerName() const override { return "CHistoricalVideoWnd"; }

    // The window, its player and its timer; false when the player cannot be
    // made.
    bool Create(QWidget* parent, int id);
    // Plays a range (pages are page indices, lines transcript line
    // numbers; all -1 the whole video); the columns are not used.
    void Play(int32_t beginPage, int32_t beginLine, int32_t beginColumn, int32_t endPage, int32_t endLine,
              int32_t endColumn);
    // Back to nothing loaded (the document was opened for another
    // transcript).
    void Reset();

    void PlayStateChanged(int32_t state) override;
    void DurationRead(double seconds) override;
    void ErrorDetected(int32_t code, const std::string& description) override;
    void Consume(CDrxEvent* event) override;

    void OnVideoLocationChanged(const CVideoLocation& location, PlayerState state);
    const CVideoLocation& FindNextVideoLocation(int32_t position);
    void CheckForNextVideo();
    void ProcessVideoStop();
    int32_t GetPlayerSourceDuration();
    int32_t GetPlayerCurrentPosition();
    void SetPlayerCurrentPosition(const CVideoLocation& location);
    void SetPlayerState(PlayerState state);
    void SetVideoDataOptions();

    // Finding and loading media files.
    bool GetDesiredVideoFilePath();
    void StartScanningForDesiredVideoFile(PlayerState state);
    bool FindDesiredVideoFile();
    bool LoadDesiredVideoFile(PlayerState state);
    int32_t NextValidDrive(int32_t drive) const;

    // Commands.
    void OnVideoPlay();
    void OnVideoPause();
    void OnVideoStop();
    void OnVideoMute();
    void OnVideoFullscreen();
    void OnVideoVolume(int value);
    void OnVideoPosition(int index);
    // The sliders' update step, run with the toolbars' update pass; the
    // image id the mute button shows.
    void UpdateSliders(QSlider* position, QSlider* volume);
    int MuteImage();

    // One tick of the timer (tests call it to step the window).
    void OnTimer();

    PlayerState GetState() const { return m_state; }
    CWmpWrapper* GetPlayer() const { return m_pPlayer; }
    const CVideoLocation& GetRequested() const { return m_requested; }
    const CVideoLocation& GetCurrent() const;
    int32_t GetBeginIndex() const { return m_nBegin; }
    int32_t GetEndIndex() const { return m_nEnd; }
    const std::string& GetCurrentVideoPath() const { return m_strCurrentVideoPath; }
    const std::string& GetWantedPath() const { return m_strWantedPath; }
    const std::string& GetMediaLabel() const { return m_strMediaLabel; }
    const std::string& GetErrorMessage() const { return m_strErrorMessage; }
    bool IsTimerActive() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void OnPaint(QPainter& painter) override;

private:
    const CVideoLocation& Loc(int32_t index) const;
    void OnUpdatePlay(CCmdUI& ui);
    void OnUpdatePause(CCmdUI& ui);
    void OnUpdateStop(CCmdUI& ui);
    void OnUpdatePlaying(CCmdUI& ui);
    void CheckPosition();
    void ScanStep();
    bool NothingToPlay() const;
    void FireLocation(int32_t lines, int32_t page, int32_t line, int32_t column);

    PlayerState m_state = Idle;
    PlayerState m_stateAfterLoad = Idle;
    PlayerState m_stateAfterChange = Idle;
    CHistoricalVideoDocument* m_pDocument;
    CWmpWrapper* m_pPlayer = nullptr;
    int32_t m_nBegin = -1;
    int32_t m_nEnd = -1;
    // Its offset doubles as the last player position seen.
    CVideoLocation m_requested;
    int32_t m_nCurrent = -1;
    std::string m_strErrorMessage;
    int32_t m_nLinesToHighlight = 0;
    std::string m_strAllowedDrives;
    bool m_bContextMenu = false;
    SVideoDrives m_drives;
    std::string m_strCurrentVideoPath;
    std::string m_strMediaLabel;
    std::string m_strFileName;
    std::string m_strWantedPath;
    int32_t m_nTickTime = 0;
    bool m_bRangeChanged = false;
    bool m_bStopRequested = false;
    QTimer* m_pTimer = nullptr;
};

// Asks the user where a media file is: the disc's label, the folder
// ("Installed Location:", with Browse...) and OK only when the file is
// there.
class CFindVideoFileDlg : public CDialog {
public:
    CFindVideoFileDlg(const std::string& mediaLabel, const std::string& initialFolder, const std::string& fileName,
                      const SVideoDrives& drives, QWidget* parent);
    void OnBrowse();
    void OnOK();

    std::string m_strChosenFolder;
    std::string m_strChosenPath;
    QLineEdit* GetLocationEdit() const { return m_pLocation; }

private:
    QLineEdit* m_pLocation;
    std::string m_strMediaLabel;
    std::string m_strInitialFolder;
    std::string m_strFileName;
    SVideoDrives m_drives;
};
