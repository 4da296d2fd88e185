// The progress of an index build. CBuildProgress is the sink a build's
// caller hands in: it shows the progress and tells through SetPosition
// whether the user cancelled. CBuildProgressWrap is what the build puts
// between itself and the sink: one bar of 0 to 10000 divided into stages
// (initialising, indexing the files, merging, optimising), the texts of
// each stage, position updates only every 10th page and every 250th merge
// row, and the cancel flag.
//
// Threads: a wrapper lives on the stack of one build and is called from
// that build's thread only; a sink that shows progress on another thread
// marshals its calls itself (bnd::CWIBuildProgress locks around them).
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

// Every operation is empty here: a plain CBuildProgress shows nothing and
// never cancels.
class CBuildProgress {
public:
    virtual ~CBuildProgress() = default;
    virtual void SetRange(int32_t minimum, int32_t maximum);
    // cancel: the sink sets it non-zero to ask the build to stop.
    virtual void SetPosition(int32_t filePosition, int32_t overallPosition, int32_t* cancel);
    // The build ended without a cancel.
    virtual void Complete();
    virtual void SetStatusText(const std::string& text);
    virtual void SetDetailText(const std::string& text);
    // The wrapper goes away; cancelled non-zero when the build was cancelled.
    virtual void Finish(int32_t cancelled);
    // For sinks that use it; the build never calls it.
    virtual void Notify(int32_t value);
};

// The driver of one build's sink. Each operation that answers bool answers
// "go on": false once the sink has set the cancel flag (it stays set).
class CBuildProgressWrap {
public:
    // The sink is not owned and must outlive the wrapper.
    explicit CBuildProgressWrap(CBuildProgress& sink);
    // Complete() unless cancelled, then Finish(cancel flag).
    virtual ~CBuildProgressWrap();
    CBuildProgressWrap(const CBuildProgressWrap&) = delete;
    CBuildProgressWrap& operator=(const CBuildProgressWrap&) = delete;

    bool BeginIndexing(uint32_t fileTotal);
    bool StartFile(uint32_t pageTotal);
    bool PageDone();
    bool EndIndexing();
    bool BeginMerge(uint32_t rowTotal);
    bool MergeRow();
    bool BeginOptimize();
    bool SetDetail(const std::string& text);
    // The main line; the native indexer shows "Opening Content..." with it.
    bool SetStatus(const std::string& text);

    bool IsCancelled() const { return m_nCancel != 0; }

private:
    bool GoOn() const { return m_nCancel == 0; }

    uint32_t m_nMergeRow = 0;
    uint32_t m_nMergeTotal = 0;
    uint32_t m_nFile = 0;
    uint32_t m_nFileTotal = 0;
    uint32_t m_nPage = 0;
    uint32_t m_nPageTotal = 0;
    std::string m_strStatus;
    std::string m_strDetail;
    int32_t m_nCancel = 0;
    CBuildProgress& m_sink;
};

namespace bnd {

// The case library's sink: remembers the last range, positions and texts
// under a lock of its own and forwards each call to the display in front
// (foreground or background; none shows nothing). A display switched in
// is not given the remembered state; the owner asks for it (Snapshot).
class CWIBuildProgress : public CBuildProgress {
public:
    struct SState {
        int32_t minimum = 0;
        int32_t maximum = 0;
        int32_t filePosition = 0;
        int32_t overallPosition = 0;
        std::string status;
        std::string detail;
        bool complete = false;
        bool finished = false;
    };

    // Displays are not owned; either may be null.
    CWIBuildProgress(CBuildProgress* foreground, CBuildProgress* background);
    // Which display receives the calls from now on.
    void ShowInForeground(bool foreground);
    SState Snapshot() const;

    void SetRange(int32_t minimum, int32_t maximum) override;
    void SetPosition(int32_t filePosition, int32_t overallPosition, int32_t* cancel) override;
    void Complete() override;
    void SetStatusText(const std::string& text) override;
    void SetDetailText(const std::string& text) override;
    void Finish(int32_t cancelled) override;
    void Notify(int32_t value) override;

private:
    CBuildProgress* Display() const { return m_bForeground ? m_pForeground : m_pBackground; }

    mutable std::mutex m_mutex;
    CBuildProgress* m_pForeground;
    CBuildProgress* m_pBackground;
    bool m_bForeground = true;
    SState m_state;
};

}  // namespace bnd
