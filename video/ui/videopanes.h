// The video pane and the clip pane of the Transcripts panel, as far as
// this build has them: video playback is not part of it, so preparing a
// pane for a transcript raises the application exception that says so and
// the panel leaves no pane behind.
//
// Threads: the user-interface thread.
#pragma once

#include "bundle/bundleevents.h"
#include "platform/ui/window.h"

#include <functional>
#include <string>

class CVideoPaneBase : public CWnd {
public:
    ~CVideoPaneBase() override;
    // Raises "Video playback is not available in this version.".
    bool Init(const CContentId& id);
    bool Create(QWidget* parent);
    // The height the pane wants at the panel's size; 0 with nothing to show.
    int GetDesiredHeight(int width, int height) const;
    // Called when the pane's wanted height changes.
    std::function<void()> onLayoutChanged;

protected:
    explicit CVideoPaneBase(const char* operation) : m_operation(operation) {}

private:
    const char* m_operation;
};

class CHistoricalVideoPane : public CVideoPaneBase {
public:
    CHistoricalVideoPane() : CVideoPaneBase("CHistoricalVideoPane::Init") {}
    void PlayVideo(int32_t startPage, int32_t startLine, int32_t endPage, int32_t endLine);
    bool IsPlaying(const std::string& contentId) const;
    std::string GetCurrentVideoPath() const { return m_strVideoPath; }
    void SetCurrentVideoPath(const std::string& path) { m_strVideoPath = path; }

private:
    std::string m_strVideoPath;
};

class CMediaClipPane : public CVideoPaneBase {
public:
    CMediaClipPane() : CVideoPaneBase("CMediaClipPane::Init") {}
};
