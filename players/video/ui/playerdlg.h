// The player window: a small, always-on-top dialog with the media player,
// a menu, a tool bar with a volume slider, a seek slider and three status
// fields. It plays a file the user opens, and a transcript's video on
// request: it finds the transcript's video XML, places the offset cursor,
// has the media located, follows the offsets while the video plays and
// asks the calling program to show the current line.
//
// Every failure of a request is a message box (OK, the program's name as
// caption) through the one modal hook; nothing is logged.
//
// Threads: the user-interface thread. Requests arrive queued, in order; a
// request that arrives while one is being handled (through the message
// loop of its message box or dialog) waits until that one ends.
#pragma once

#include "players/video/playrequest.h"
#include "players/video/videolocate.h"
#include "players/video/videoxml.h"
#include "adapters/media/wmpwrapper.h"
#include "platform/namedmutex/namedmutex.h"

#include <QAction>
#include <QDBusConnection>
#include <QDialog>
#include <QLabel>
#include <QSlider>
#include <QTimer>
#include <QToolBar>

#include <deque>
#include <map>
#include <memory>
#include <string>

namespace cinaro {

class CAutomationObject;
class CPlayerDlg;

// Command ids of the menu and tool bar.
enum : int {
    ID_FILE_OPEN = 1001,
    ID_VIDEO_PLAY = 1002,
    ID_VIDEO_PAUSE = 1003,
    ID_VIDEO_STOP = 1004,
    ID_FILE_SOURCES = 1008,
    ID_VIDEO_DISPLAY = 1014,
    ID_EXIT = 2,
    ID_HELP_CONTENTS = 32768,
    ID_VOLUME_UP = 32781,
    ID_VOLUME_DOWN = 32782,
    ID_VOLUME_MUTE = 32783,
};

inline constexpr const char* kPositionKey = "SOFTWARE\\Quovella\\Harl Quovella\\VideoPlugin\\Position";
inline constexpr int32_t kMinVolume = -2000;
inline constexpr int32_t kMaxVolume = 0;

// The volume slider of the tool bar: -2000 (softest) to 0, drawn as a
// wedge with a raised thumb; every move tells the owner the new volume.
class CVolumeSliderCtrl : public QSlider {
public:
    CVolumeSliderCtrl(int32_t minimum, int32_t maximum, CPlayerDlg* owner, QWidget* parent);
    // Sets the position, redraws and tells the owner.
    void SetPos(int32_t position);
    int32_t GetLineSize() const { return m_lineSize; }
    int32_t GetPageSize() const { return m_pageSize; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int32_t m_min;
    int32_t m_max;
    int32_t m_lineSize;
    int32_t m_pageSize;
    int32_t m_pos = 0;
    CPlayerDlg* m_owner;
};

class CToolBarEx : public QToolBar {
public:
    explicit CToolBarEx(QWidget* parent) : QToolBar(parent) {}
    CVolumeSliderCtrl* m_pVolume = nullptr;  // a child of the tool bar
};

class CPlayerDlg : public QDialog, public IWmpClient {
public:
    // Outside programs are reached on bus.
    explicit CPlayerDlg(QDBusConnection bus, QWidget* parent = nullptr);
    ~CPlayerDlg() override;

    // Opens the window: player, menu, tool bar, restored position.
    bool Create();

    // The request posted by the server's methods.
    void OnPlayRequest(const CPlayRequest& request);
    // A command of the menu, tool bar or accelerators.
    void OnCommand(int id);
    // Message 2024 from the volume slider.
    void OnVolumeMessage(int32_t volume);
    // The file is opened as by File > Open.
    void OpenFile(const std::string& path);
    // The timer tick and a seek to the slider's milliseconds.
    void OnPositionTimer();
    void OnSeek(int milliseconds);

    // IWmpClient
    void PlayStateChanged(int32_t state) override;
    void DurationRead(double seconds) override;
    void ErrorDetected(int32_t code, const std::string& description) override;
    // The ready state's text in its field; other values leave it.
    void ReadyStateChanged(int32_t state) override;

    // State, for the program and its tests.
    int32_t GetPlayState() const { return m_nPlayState; }
    bool IsTranscriptMode() const { return m_bTranscriptMode; }
    bool IsDisplayTranscript() const { return m_bDisplayTranscript; }
    bool IsStopAtEnd() const { return m_bStopAtEnd; }
    const std::string& GetMediaPath() const { return m_strMediaPath; }
    double GetPosition() const { return m_dPosition; }
    double GetDuration() const { return m_dDuration; }
    int32_t GetVolume() const { return m_nVolume; }
    QString GetPositionText() const { return m_pPositionText->text(); }
    QString GetPlayStateText() const { return m_pPlayStateText->text(); }
    QString GetReadyStateText() const { return m_pReadyText->text(); }
    QAction* GetAction(int id) const;
    QSlider* GetSeekSlider() const { return m_pSeek; }
    CVolumeSliderCtrl* GetVolumeSlider() const { return m_toolBar ? m_toolBar->m_pVolume : nullptr; }
    const COffsetCursor& GetCursor() const { return m_cursor; }
    const CTranscriptVideoXml* GetDocument() const { return m_pDoc.get(); }
    CWmpWrapper* GetPlayer() const { return m_pPlayer; }
    CVideoLocator& GetLocator() { return m_locator; }

    // "%002.2d:%002.2d / %002.2d:%002.2d " of position and duration.
    static QString FormatPosition(double position, double duration);
    static QString PlayStateText(int32_t state);
    // " uninitialized ", " loading ", " ", " interactive ", " " for 0 to 4;
    // empty for any other value.
    static QString ReadyStateText(int32_t state);

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void BuildMenu();
    void BuildToolBar();
    void RestorePosition();
    void SavePosition();
    void RefreshCommandStates();
    void RefreshPositionText();
    void SetSeekRange(double duration);
    void SetSeekPos(double position);
    void PutVolume(int32_t volume);
    void PutFileName(const std::string& path);

    void HandleRequest(const CPlayRequest& request);
    void ProjectRequest(const CPlayRequest& request);
    void StandaloneRequest(const CPlayRequest& request);
    // Pauses, lets go of the last requester and attaches to this one; null
    // after the failure's box.
    std::unique_ptr<CAutomationObject> AttachRequester(const char* service, const char* path, const char* iface,
                                                       const std::string& failure);
    // Plays in transcript mode from the placed cursor.
    void FollowFromCursor();
    // Loads the XML unless the same path is loaded; false after the box.
    bool LoadVideoXml(const std::string& path);
    bool StartCurrentSource();
    bool ContinueWithNextSource();
    void SyncTranscriptDisplay();
    void ReleaseAutomation();
    void Message(const std::string& text);
    void OnDisplayTranscript();
    void OnVideoSources();

    QDBusConnection m_bus;
    QSlider* m_pSeek = nullptr;
    std::unique_ptr<CTranscriptVideoXml> m_pDoc;
    bool m_bTranscriptMode = false;
    bool m_bStopAtEnd = false;  // mirrors the cursor's flag
    bool m_bDisplayTranscript = false;
    bool m_bStopGuard = false;
    std::unique_ptr<CAutomationObject> m_pBinderApp;
    std::unique_ptr<CAutomationObject> m_pBinderTranscript;
    std::unique_ptr<CAutomationObject> m_pViewerApp;
    std::string m_strProjectId;
    std::string m_strTranscriptName;
    COffsetCursor m_cursor;
    int32_t m_nPlayState = 0;
    CToolBarEx* m_toolBar = nullptr;
    std::string m_strMediaPath;
    double m_dPosition = 0;
    double m_dDuration = 0;

    CWmpWrapper* m_pPlayer = nullptr;
    QLabel* m_pReadyText = nullptr;
    QLabel* m_pPlayStateText = nullptr;
    QLabel* m_pPositionText = nullptr;
    std::map<int, QAction*> m_actions;
    QTimer m_timer;
    int32_t m_nVolume = 0;
    bool m_bSettingSeek = false;
    double m_dPendingSeek = -1;  // a start position put before the media had loaded
    CVideoLocator m_locator;
    platform::namedmutex::NamedMutex m_lock;
    bool m_bHandling = false;
    std::deque<CPlayRequest> m_pending;
};

}  // namespace cinaro
