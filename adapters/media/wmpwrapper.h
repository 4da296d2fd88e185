// The media player the video window plays through: CWmpWrapper, a child
// window with one set of player operations, and IWmpClient, through which a
// player tells its owner of play-state changes, the media's duration and
// errors. Times cross this interface in seconds.
//
// The player here is CQtMediaWrapper, over Qt Multimedia: frames go to a
// video sink and are drawn by the player control (a plain widget, so that
// it also works on the offscreen platform); audio goes to the default
// output device when the machine has one and is left out otherwise, the
// volume and mute settings being kept all the same.
//
// Only local files are ever handed to the media framework: SetFileName
// takes a stored path, converts it through NativePath and refuses anything
// that is not a regular file (a URL, a folder, a device), so that a path
// from a synchronisation file reaches nothing but a file the user can open.
// The refusal comes back as an error through IWmpClient::ErrorDetected.
//
// Ready states reported as the media status changes (ReadyStateChanged).
// Play states reported: 0 stopped, 1 paused, 2 playing; every change to
// playing is preceded by IWmpClient::DurationRead, and it is reported only
// once the media are loaded, so the duration read is the media's.
//
// Ownership: the adapter is a child window of its owner and goes with it;
// the client must outlive it. Threads: the user-interface thread (the
// framework's signals arrive there).
#pragma once

#include "adapters/ui/window.h"

#include <QColor>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class IWmpClient {
public:
    virtual ~IWmpClient() = default;
    // 0 stopped, 1 paused, 2 playing.
    virtual void PlayStateChanged(int32_t state) = 0;
    virtual void DurationRead(double seconds) = 0;
    virtual void ErrorDetected(int32_t code, const std::string& description) = 0;
    // How far the media are loaded: 0 uninitialised (no media, or media
    // that cannot be played), 1 loading, 3 interactive (playable while
    // more arrives), 4 complete. Nothing by default.
    virtual void ReadyStateChanged(int32_t /*state*/) {}
};

class CWmpWrapper : public CWnd {
public:
    explicit CWmpWrapper(IWmpClient* client) : m_pClient(client) {}
    ~CWmpWrapper() override = default;

    // The adapter's own window below parent (its id and name), then the
    // player control filling it. False when either fails.
    bool Create(const std::string& name, QWidget* parent, int id);
    void SetBackgroundColor(const QColor& color) { m_background = color; }
    // Moves the window and makes the player control fill it.
    void MoveWindow(int x, int y, int width, int height);

    virtual bool CreatePlayerControl(const std::string& name) = 0;
    virtual QWidget* GetPlayerControl() = 0;
    virtual void EnableContextMenu(bool enable) = 0;
    virtual void SetAutoRewind(bool rewind) = 0;
    virtual void ShowControls(bool show) = 0;
    // 0 to 100.
    virtual void SetVolume(int32_t volume) = 0;
    virtual void SetMute(bool mute) = 0;
    virtual bool IsMuted() = 0;
    virtual void SetFullScreen(bool fullScreen) = 0;
    virtual bool IsFullScreen() = 0;
    virtual bool IsPlaying() = 0;
    virtual bool IsStopped() = 0;
    virtual bool IsPaused() = 0;
    // Loading or waiting for data: positions and commands would not take.
    virtual bool IsBusy() = 0;
    virtual bool IsReconnecting() = 0;
    // 1 stopped, 2 paused, 3 playing, 0 otherwise.
    virtual int32_t GetPlayState() = 0;
    virtual std::string GetFileName() = 0;
    // Loads the file without starting it; a muted player stays muted.
    virtual void SetFileName(const std::string& path) = 0;
    virtual double GetDuration() = 0;
    virtual void SetCurrentPosition(double seconds) = 0;
    virtual double GetCurrentPosition() = 0;
    virtual int32_t GetVolume() = 0;
    virtual void Play() = 0;
    virtual void Stop() = 0;
    virtual void Pause() = 0;
    virtual bool HasPlayerControl() = 0;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    IWmpClient* m_pClient;                                       // not owned
    QColor m_background = QColor(Qt::white);                     // the window colour until set
    double m_dDuration = 0;                                      // seconds; 0 after each new file
    bool m_bBuffering = false;
};

// Makes a player for the client as a child window of parent (name, id);
// null when no player can be made. The background colour fills what the
// video leaves free.
CWmpWrapper* CreateWmpWrapper(const std::string& name, QWidget* parent, int id, IWmpClient* client,
                              const QColor& background);

// What CreateWmpWrapper makes (tests put a player of their own here); an
// empty function goes back to the Qt Multimedia player. Answers the one
// before.
using WmpWrapperFactory = std::function<CWmpWrapper*(IWmpClient*)>;
WmpWrapperFactory SetWmpWrapperFactory(WmpWrapperFactory factory);

// The player over Qt Multimedia.
class CQtMediaWrapper : public CWmpWrapper {
public:
    explicit CQtMediaWrapper(IWmpClient* client);
    ~CQtMediaWrapper() override;

    bool CreatePlayerControl(const std::string& name) override;
    QWidget* GetPlayerControl() override;
    void EnableContextMenu(bool enable) override;
    void SetAutoRewind(bool rewind) override;
    void ShowControls(bool show) override;
    void SetVolume(int32_t volume) override;
    void SetMute(bool mute) override;
    bool IsMuted() override;
    void SetFullScreen(bool fullScreen) override;
    bool IsFullScreen() override;
    bool IsPlaying() override;
    bool IsStopped() override;
    bool IsPaused() override;
    bool IsBusy() override;
    bool IsReconnecting() override;
    int32_t GetPlayState() override;
    std::string GetFileName() override;
    void SetFileName(const std::string& path) override;
    double GetDuration() override;
    void SetCurrentPosition(double seconds) override;
    double GetCurrentPosition() override;
    int32_t GetVolume() override;
    void Play() override;
    void Stop() override;
    void Pause() override;
    bool HasPlayerControl() override;

    // Frames drawn so far (tests).
    int FramesShown() const;
    // Whether sound reaches a device (false on a machine without one).
    bool HasAudioOutput() const;

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};
