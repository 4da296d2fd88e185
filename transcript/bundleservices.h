// What the transcript library needs of the bundle model, the bundle
// builder and the application shell's progress window, as small
// interfaces: the bundle subsystem and the user interface install the real
// ones at start-up; until then the library sees an empty bundle and no
// progress window, and tests install doubles.
//
// Threads: the user-interface thread; nothing is locked. Every build
// stops the program when CTXBundleServices::GetInstance is called from
// another thread than its first call's. Nothing throws
// except std::bad_alloc.
#pragma once

#include "transcript/txpoint.h"

#include <cstdint>
#include <memory>
#include <string>

// The bundle's record of one transcript, as the export needs it.
struct CTXBundleTranscript {
    std::string strContentId;
    std::string strTitle;
    std::string strGuid;   // GUID text
    uint32_t dwDate = 0;   // year << 16 | month << 8 | day
    uint32_t dwTime = 0;   // hour << 8 | minute; 0: none
    bool bDraft = false;
    std::string strFilePath;  // the transcript file in the bundle's working folder
};

// An open bundle, as the transcript library sees it. The bundle model's
// own classes (the bundle manager and its bundle) sit above this library and
// install an adapter onto these.
class CTXBundleView {
public:
    virtual ~CTXBundleView() = default;
    // Copies the entry of the transcript with that content identifier into
    // record; false, record untouched, when the bundle holds none. The
    // empty bundle of this class holds none.
    virtual bool GetTranscript(const std::string& contentId, CTXBundleTranscript& record) const;
};

// The process-wide bundle look-ups.
class CTXBundleServices {
public:
    virtual ~CTXBundleServices() = default;

    // The installed manager, or (none installed) a built-in one with no
    // bundle open, made on first use. Never null.
    static CTXBundleServices& GetInstance();
    // Installs the manager (not owned; null goes back to the built-in
    // one). Returns the one before (null for the built-in one).
    static CTXBundleServices* SetInstance(CTXBundleServices* manager);

    // The open bundle; an empty bundle when none is open.
    virtual const CTXBundleView& GetCurrentBundle() const;
    // The transcript's video information document: its file path with
    // "\Transcripts\<id>" replaced by "\Video\<id>", lower-cased, ".ptx"
    // replaced by ".xml"; empty when the bundle lacks the transcript.
    virtual void GetBundlePath(std::string& path, const std::string& contentId) const;
    // The transcript file's full path; empty when the bundle lacks it.
    virtual void GetTranscriptFilePath(std::string& path, const std::string& contentId) const;
};

// The transcript summary the export reads its head from.
class CPubTranscriptInfo {
public:
    CPubTranscriptInfo() = default;
    virtual ~CPubTranscriptInfo() = default;
    virtual void SetFromBundleRecord(const CTXBundleTranscript& record);

    std::string strTitle;
    std::string strGuid;
    uint32_t dwDate = 0;
    uint32_t dwTime = 0;
    bool bDraft = false;
};

// A link stored in a bundle, pointing into a transcript.
class ITXLinkPoints {
public:
    virtual ~ITXLinkPoints() = default;
    virtual CTranscriptPoint GetStartPoint() const = 0;
    virtual CTranscriptPoint GetEndPoint() const = 0;
    virtual void SetStartPoint(const CTranscriptPoint& point) = 0;
    virtual void SetEndPoint(const CTranscriptPoint& point) = 0;
};

// The modeless progress window that the user interface supplies.
class IProgressWindow {
public:
    virtual ~IProgressWindow() = default;
    // Shows the window when hidden and sets its bar to position of total.
    virtual void ShowStep(int32_t position, int32_t total) = 0;
    // Sets the bar to 100 of 100 and re-enables the owner; the window is
    // destroyed with the object.
    virtual void Finish() = 0;
};

// Makes a progress window over owner (a window handle of the user
// interface, may be null) with the caption; withCancel false hides the
// cancel button. Installed by the user interface.
class IProgressWindowFactory {
public:
    virtual ~IProgressWindowFactory() = default;
    virtual std::unique_ptr<IProgressWindow> Create(void* owner, const std::string& caption, bool withCancel) = 0;
};
// Installs the factory (not owned; null: none). Returns the one before.
IProgressWindowFactory* SetProgressWindowFactory(IProgressWindowFactory* factory);

// The window, or null when no factory is installed (then the other two
// calls do nothing).
std::unique_ptr<IProgressWindow> CreateProgressWindow(void* owner, const std::string& caption, bool withCancel);
void ShowProgressWindowStep(IProgressWindow* window, int32_t position, int32_t total);
// Finishes and destroys the window.
void DestroyProgressWindow(std::unique_ptr<IProgressWindow>& window);

// The video information document's path for a transcript file path (see
// CTXBundleServices::GetBundlePath), for managers that implement it.
std::string VideoInfoPathForTranscript(const std::string& transcriptPath, const std::string& contentId);

// Set while the main program imports or updates transcripts (the import
// wizard or the transcript manager's update); the reader consults it when
// it applies transcript themes.
bool TranscriptImportFlag();
void SetTranscriptImportFlag(bool importing);
