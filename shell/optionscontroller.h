// The options controller: the one owner of the user's display and video
// preferences. It hands out four records (video data, word-index display,
// transcript display, PDF export), each made with its defaults and loaded
// on first request, and announces every change as the options-changed event
// (9400/37) with the kind of record that changed, so that open windows
// re-read it.
//
// Records keep their values below the settings root (shellbase/optionrecord.h):
// a save is stored whole or not at all, and a failed one is logged and
// never shown; the in-memory record keeps the user's change either way.
//
// Lifecycle: GetInstance makes the controller on first call; at shut-down
// the application calls DeInitialize (every loaded record written back,
// without events) and then DestroyInstance.
//
// Threads: the user-interface thread; events are delivered synchronously.
#pragma once

#include "shellbase/optionrecord.h"
#include "util/eventbus.h"

#include <cstdint>
#include <memory>
#include <string>

class COptionsController;
class IPdfOptionsNotifier;
namespace pub4compat {
class CPdfExportOptions;
}

// Kinds of record the options-changed event names.
inline constexpr int32_t kOptionsKindVideo = 2;
inline constexpr int32_t kOptionsKindWordIndexDisplay = 7;
inline constexpr int32_t kOptionsKindTranscriptDisplay = 8;
inline constexpr int32_t kOptionsKindPdfExport = 10;
inline constexpr int32_t kOptionsChangedCode = DrxEventCode::kNotify;

class COptionsControllerEvent : public CDrxEvent {
public:
    COptionsControllerEvent(int32_t kind, int32_t extra)
        : CDrxEvent(DrxEventType::kOptionsController, kOptionsChangedCode), m_nKind(kind), m_nExtra(extra)
    {
    }
    int32_t GetKind() const { return m_nKind; }
    int32_t GetExtra() const { return m_nExtra; }

private:
    int32_t m_nKind;
    int32_t m_nExtra;
};

// A record whose change the controller announces: a save with notification
// fires through the controller when one exists (a record or a page's copy
// alike; none without a controller).
class CNotifyingOptionRecord : public COptionRecord {
public:
    // Saves with notification.
    [[nodiscard]] bool Save(const char* location = nullptr) override;
    // Stores the values; with notify, then fires the record's kind (also
    // when the store failed: the record in memory changed).
    [[nodiscard]] bool Save(bool notify);
    bool Load(const char* location = nullptr) override;

protected:
    virtual int32_t Kind() const = 0;
    // The values a save writes, in order.
    virtual Fields SavedFields() = 0;
    // The values a load reads, in order; by default the saved ones.
    virtual Fields LoadedFields() { return SavedFields(); }
    // Brings the values into their ranges (after a load, before a save).
    virtual void Normalise() {}
    // Copies other's saved values and saves with notification when any
    // differs; nothing otherwise. True when nothing needed storing or the
    // store succeeded.
    bool SetIfChangedFrom(CNotifyingOptionRecord& other);
};

// Key "\Settings\Video".
class CVideoDataOptions : public CNotifyingOptionRecord {
public:
    using CNotifyingOptionRecord::Save;
    std::string GetKeyName() const override { return "\\Settings\\Video"; }

    // With reload, "EnableContextMenu" is read from the registry first.
    bool GetEnableContextMenu(bool reload);

    static constexpr uint32_t kTextChars = 255;
    // The streaming host a deployment that streams video sets here.
    static constexpr const char* kDefaultVideoUrl = "localhost";

    std::string Drives = "CDEFGHIJKLMNOPQRSTUVWXYZ";
    int32_t NumLines = 0;
    int32_t Volume = 75;
    bool Mute = false;
    bool NoHttpsWarning = true;
    bool ShowVideoPane = true;
    bool EnableContextMenu = false;  // read, never written
    std::string VideoURL = kDefaultVideoUrl;  // read, never written

protected:
    int32_t Kind() const override { return kOptionsKindVideo; }
    Fields SavedFields() override;
    Fields LoadedFields() override;
};

// Key "\Settings\WordIndex".
class CWordIndexDisplayOptions : public CNotifyingOptionRecord {
public:
    using CNotifyingOptionRecord::Save;
    std::string GetKeyName() const override { return "\\Settings\\WordIndex"; }
    bool SetIfChanged(CWordIndexDisplayOptions& other) { return SetIfChangedFrom(other); }

    bool ShowPreview = false;
    bool PreviewByQA = true;
    int32_t NumLines = 2;  // 1..10
    bool TranscriptWIDisplay = true;
    bool DocumentWIDisplay = true;
    bool GeneralWIDisplay = true;

protected:
    int32_t Kind() const override { return kOptionsKindWordIndexDisplay; }
    Fields SavedFields() override;
    void Normalise() override;
};

// Key "\Settings\TranscriptDisplay".
class CTranscriptDisplayOptions : public CNotifyingOptionRecord {
public:
    using CNotifyingOptionRecord::Save;
    std::string GetKeyName() const override { return "\\Settings\\TranscriptDisplay"; }
    bool SetIfChanged(CTranscriptDisplayOptions& other) { return SetIfChangedFrom(other); }

    // The display control's bolding code: stored 3 (questions only) gives
    // 0; 1, 2 and 4 stay; 0 or anything else gives 3 and resets the stored
    // mode to 0.
    int32_t GetDisplayBoldMode();

    // 0 none, 1 answers only, 2 all text, 3 questions only, 4 questions and
    // answers; another non-zero value reads as 3.
    int32_t BoldMode = 3;
    bool ShowTimeStamps = false;
    bool UseReporterSettings = true;
    bool IncludePageLine = true;
    bool IncludeCitation = false;

protected:
    int32_t Kind() const override { return kOptionsKindTranscriptDisplay; }
    Fields SavedFields() override;
    void Normalise() override;
};

class COptionsController : public CEventProducer, public CEventConsumer {
public:
    static COptionsController* GetInstance();
    // The controller when it exists; never makes one.
    static COptionsController* ExistingInstance();
    static void DestroyInstance();

    std::string ProducerName() const override { return "OptionsController"; }
    std::string ConsumerName() const override { return "OptionsController"; }
    // Every event is ignored.
    void Consume(CDrxEvent* event) override;

    CVideoDataOptions* GetVideoDataOptions();
    CWordIndexDisplayOptions* GetWordIndexDisplayOptions();
    CTranscriptDisplayOptions* GetTranscriptDisplayOptions();
    // viewerEdition is used on the first call only.
    pub4compat::CPdfExportOptions* GetPdfExportOptions(bool viewerEdition);

    void FireOptionsChanged(int32_t kind, int32_t extra);
    // Writes every record made so far: word-index display, transcript
    // display, video data, PDF export. False when any store failed.
    [[nodiscard]] bool SaveAll(bool notify);
    // Writes every loaded record back without events, then frees them.
    void DeInitialize();

    ~COptionsController() override;

private:
    COptionsController();

    std::unique_ptr<CWordIndexDisplayOptions> m_wordIndex;
    std::unique_ptr<CTranscriptDisplayOptions> m_transcript;
    std::unique_ptr<CVideoDataOptions> m_video;
    std::shared_ptr<IPdfOptionsNotifier> m_pdfNotifier;
    std::unique_ptr<pub4compat::CPdfExportOptions> m_pdf;
};

// The video data options through the controller; none (logged) when there
// are none.
CVideoDataOptions* BnxGetVideoDataOpts();
