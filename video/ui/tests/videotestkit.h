// What the video window's tests share: a scripted player that answers at
// once, services with drives in a temporary folder, a listener for the
// historical-video events and a two-source synchronisation file.
#pragma once

#include "adapters/media/wmpwrapper.h"
#include "testsupport/files.h"
#include "testsupport/tool.h"
#include "transcript/bundleservices.h"
#include "util/eventbus.h"
#include "video/historicalvideodoc.h"
#include "video/historicalvideoevents.h"
#include "video/ui/videoservices.h"

#include <map>
#include <string>
#include <vector>

namespace videotest {

// A player whose state the test sets; callbacks come at once, as the
// framework would send them a moment later.
class CScriptedPlayer : public CWmpWrapper {
public:
    using CWmpWrapper::CWmpWrapper;
    static CScriptedPlayer* last;

    int32_t state = 0;  // 0 stopped, 1 paused, 2 playing
    int32_t positionMs = 0;
    int32_t durationMs = 4000;
    bool muted = false;
    int32_t volume = 100;
    bool busy = false;
    bool fullScreen = false;
    std::string file;
    std::vector<std::string> files;  // every file loaded, in order
    QWidget control;

    bool CreatePlayerControl(const std::string&) override
    {
        control.setParent(this);
        return true;
    }
    QWidget* GetPlayerControl() override { return &control; }
    void EnableContextMenu(bool) override {}
    void SetAutoRewind(bool) override {}
    void ShowControls(bool) override {}
    void SetVolume(int32_t v) override { volume = v; }
    void SetMute(bool m) override { muted = m; }
    bool IsMuted() override { return muted; }
    void SetFullScreen(bool f) override { fullScreen = f; }
    bool IsFullScreen() override { return fullScreen; }
    bool IsPlaying() override { return state == 2; }
    bool IsStopped() override { return state == 0; }
    bool IsPaused() override { return state == 1; }
    bool IsBusy() override { return busy; }
    bool IsReconnecting() override { return false; }
    int32_t GetPlayState() override { return state + 1; }
    std::string GetFileName() override { return file; }
    void SetFileName(const std::string& path) override
    {
        file = path;
        files.push_back(path);
        positionMs = 0;
        SetState(0, false);
    }
    double GetDuration() override { return durationMs / 1000.0; }
    void SetCurrentPosition(double seconds) override { positionMs = static_cast<int32_t>(seconds * 1000); }
    double GetCurrentPosition() override { return positionMs / 1000.0; }
    int32_t GetVolume() override { return volume; }
    void Play() override
    {
        if (file.empty())
            return;
        if (m_pClient)
            m_pClient->DurationRead(durationMs / 1000.0);
        SetState(2);
    }
    void Stop() override { SetState(0); }
    void Pause() override { SetState(1); }
    bool HasPlayerControl() override { return true; }

    // The file played to its end.
    void ReachEnd() { SetState(0); }
    void Error(int32_t code, const std::string& text)
    {
        if (m_pClient)
            m_pClient->ErrorDetected(code, text);
    }

private:
    void SetState(int32_t s, bool tell = true)
    {
        state = s;
        if (tell && m_pClient)
            m_pClient->PlayStateChanged(s);
    }
};

inline CScriptedPlayer* CScriptedPlayer::last = nullptr;

// Installs the scripted player for a scope.
class ScopedScriptedPlayer {
public:
    ScopedScriptedPlayer()
        : m_before(SetWmpWrapperFactory([](IWmpClient* client) {
              CScriptedPlayer::last = new CScriptedPlayer(client);
              return CScriptedPlayer::last;
          }))
    {
    }
    ~ScopedScriptedPlayer() { SetWmpWrapperFactory(std::move(m_before)); }

private:
    WmpWrapperFactory m_before;
};

class CTestVideoServices : public IVideoServices {
public:
    SVideoDataOptions options;
    SVideoDrives drives;
    std::string workingFolder;
    int saves = 0;
    int notifiedSaves = 0;

    std::optional<SVideoDataOptions> GetVideoDataOptions(bool) override { return options; }
    void SaveVideoDataOptions(const SVideoDataOptions& o, bool notify) override
    {
        options = o;
        ++saves;
        notifiedSaves += notify ? 1 : 0;
    }
    bool IsVideoOptionsEvent(const CDrxEvent* event) override
    {
        return event && event->GetType() == 9400 && event->GetCode() == 37;
    }
    std::string GetWorkingFolderPath() override { return workingFolder; }
    QWidget* GetMainWindow() override { return nullptr; }
    SVideoDrives GetDrives() override { return drives; }
};

class ScopedServices {
public:
    explicit ScopedServices(IVideoServices* services) : m_before(SetVideoServices(services)) {}
    ~ScopedServices() { SetVideoServices(m_before); }

private:
    IVideoServices* m_before;
};

// Every historical-video event seen, as text.
class CVideoEventLog : public CEventConsumer {
public:
    CVideoEventLog() { Subscribe(DrxEventType::kHistoricalVideo, kHistoricalVideoEventCode); }
    std::string ConsumerName() const override { return "CVideoEventLog"; }
    void Consume(CDrxEvent* event) override
    {
        const auto* video = CQvHistoricalVideoMessageEvent::From(event);
        if (!video)
            return;
        if (video->GetKind() == EHistoricalVideoKind::kLocationChange) {
            const auto* at = static_cast<const CQvHistoricalVideoLocationChangeEvent*>(video);
            locations.push_back(std::to_string(at->nPage) + ":" + std::to_string(at->nLine));
        } else if (video->GetKind() == EHistoricalVideoKind::kClose) {
            ++closes;
        }
    }
    std::vector<std::string> locations;  // "page:line", "0:0" the clearing one
    int closes = 0;
};

// The open bundle as the document asks it: a transcript id to its file.
class CTestBundle : public CTXBundleServices {
public:
    std::map<std::string, std::string> paths;
    void GetBundlePath(std::string& path, const std::string& contentId) const override
    {
        const auto found = paths.find(contentId);
        path = found == paths.end() ? std::string() : found->second;
    }
};

// Two sources, written with end markers: one.ogv holds page 0 lines 1-3 at
// 1 s, 2 s and 3 s; two.ogv page 1 lines 1-2 at 0.5 s and 1.5 s.
inline std::vector<CVideoSyncSource> TwoSources()
{
    return {
        {"D:\\deposition\\one.ogv", "DISC1", -1, {{0, 0, 1000}, {0, 1, 2000}, {0, 2, 3000}}},
        {"D:\\deposition\\two.ogv", "DISC2", -1, {{1, 0, 500}, {1, 1, 1500}}},
    };
}

}  // namespace videotest
