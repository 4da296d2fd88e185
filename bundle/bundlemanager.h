// CBundleManager: the process-wide owner of the one open bundle. It makes an
// empty bundle on first demand, opens a package (.ptz) or a loose
// bundle.xml, gives a new bundle its working folder, resolves the paths of
// the bundle's transcripts, exhibits, video and link documents, saves the
// bundle into its package and the bundle index, keeps the bundle in step
// with the change events of bundle building (types 25400, 25300, 25200) and
// carries the auto-save record ("PubBundleAutoSave").
//
// Every change is written into bundle.xml at once by the bundle itself; the
// modified mark means "not yet in the package". A package is written only by
// SaveCurrentBundle, beside the old one and renamed over it, so a failed save
// leaves the old package whole; the failure is logged, reported through the
// installed IBundleManagerMessages and leaves the bundle marked modified.
//
// Announcements (type 25000, plain events): 22 before a bundle is closed or
// replaced, 21 after a successful open, 18 after a package save.
//
// While the instance lives it is the transcript library's bundle look-up
// (CTXBundleServices): installed by Initialize, taken away by DeInitialize.
// The instance is made by the program (InstallBundleLibraryDefaults,
// bundle/bundledefaults.h), never by the lower parts of this library.
//
// Threads: the user-interface thread only; nothing is locked. Every build
// stops the program when GetInstance is called from another thread than its
// first call's. Failures are results; nothing throws but std::bad_alloc.
#pragma once

#include "bundle/bundleevents.h"
#include "bundle/bundleindex.h"
#include "bundle/bundlepackage.h"
#include "bundle/datafolder.h"
#include "bundle/pubbundle.h"
#include "bundle/translinks.h"
#include "transcript/bundleservices.h"
#include "util/eventbus.h"
#include "util/guid.h"
#include "util/settings.h"
#include "util/storedpath.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Where the manager reports what the user must hear of (failed saves and
// changes that could not be written). The user interface installs a real
// one; without one the reports only go to the log.
class IBundleManagerMessages {
public:
    virtual ~IBundleManagerMessages() = default;
    virtual void ShowError(const std::string& text) = 0;
};

// The cover-page company settings of the printing side, as far as a new
// bundle's publisher record needs them.
struct CCoverPageCompany {
    std::string strCompanyName;
    std::string strAddress;
    std::string strCity;
    std::string strZipCode;
    std::string strPhoneNumber;
    std::string strFaxNumber;
    std::string strEmailAddress;
    std::string strSchedulingPage;
    std::string strLogoPath;  // full path of a logo file, or empty
    std::string strLogo;      // the logo's file name
    std::string strState;
};

// Supplies those settings; printing installs the real one. Without one a
// new bundle keeps the template's publisher.
class ICoverPageSettingsSource {
public:
    virtual ~ICoverPageSettingsSource() = default;
    // False when there are none to apply.
    virtual bool Load(CCoverPageCompany& company) = 0;
};

// The auto-save record below the settings root.
class CPTZAutoSaveSettings : public CDrxSettings {
public:
    CPTZAutoSaveSettings() = default;
    [[nodiscard]] bool Save(const char* location = nullptr) override;
    bool Load(const char* location = nullptr) override;
    std::string GetKeyName() const override { return "PubBundleAutoSave"; }

    std::string TempFolder;
    std::string PTZFileName;
    bool AutoSaveActive = false;
    bool BundleDirty = false;
};

// One GUID made when constructed; its text is lower case, 36 characters.
class CGuid {
public:
    CGuid() : m_guid(CreateGuid()) {}
    virtual ~CGuid() = default;
    const GUID& Get() const { return m_guid; }
    const std::string& GetText() const;

private:
    GUID m_guid;
    mutable std::string m_text;
};

template <class T>
class TInstanceSlot;

class CBundleManager : public CEventProducer, public CEventConsumer {
public:
    CBundleManager(const CBundleManager&) = delete;
    CBundleManager& operator=(const CBundleManager&) = delete;

    // The single instance, made and initialised on first use; null when
    // the initialisation failed (the next call tries again).
    static CBundleManager* GetInstance();
    // The instance when one exists; never makes one.
    static CBundleManager* ExistingInstance();
    // De-initialises and deletes the instance; the next GetInstance makes
    // a new one. Harmless without an instance.
    static void DeleteInstance();

    // The data folder (not a bundle's working folder): BundleDataFolder()
    // of bundle/datafolder.h, a folder text without a trailing separator,
    // empty until start-up sets it. Deleting the instance clears it.
    const std::string& GetWorkingFolderPath() const { return BundleDataFolder(); }
    void SetWorkingFolderPath(const std::string& folder) { SetBundleDataFolder(folder); }
    // The data folder, "\" and "BundleIndex.xml"; and as the file system
    // names it.
    std::string GetBundleIndexPath() const;
    NativePath GetBundleIndexNativeFile() const;

    // Test seam: replaces the initialisation's outcome (none: success).
    using InitializeHook = std::function<bool()>;
    static void SetInitializeHookForTest(InitializeHook hook);

    // "CBundleManager".
    std::string ProducerName() const override;
    std::string ConsumerName() const override;

    // Not owned; null: log only.
    void SetMessages(IBundleManagerMessages* messages) { m_pMessages = messages; }
    // Not owned; null: none.
    void SetCoverPageSettingsSource(ICoverPageSettingsSource* source) { m_pCoverPage = source; }

    // The open bundle; an empty one (dated now, the current version, the
    // cover-page company data) is made when none is open.
    CPubBundle* GetCurrentBundle();
    // The open bundle or null; never makes one.
    CPubBundle* FindCurrentBundle() const { return m_pBundle.get(); }
    // Announces 22 and deletes the open bundle. True.
    [[nodiscard]] bool CloseBundle();
    bool HasBundlePackage() const;
    // True without a bundle; false with a portable exhibit; else whether
    // there is no transcript.
    bool IsBundleEmpty() const;

    // Opens a package (".ptz", any case) or a bundle document as the current
    // bundle. A file named "bundle.xml" (any case) is opened from a copy of
    // its folder in a new temporary folder, so the original is never
    // written. False, nothing changed, while the current bundle is
    // modified. A package or document that cannot be read leaves an empty
    // bundle and answers false without announcing 21.
    // progress (may be empty) hears how far a package's extraction and
    // digest check have come and may stop it: then the open answers false
    // with nothing open and nothing extracted, logs no error and
    // WasOpenCancelled says so.
    bool OpenBundle(const std::string& path, const PtzOpenProgress& progress = {});
    // After an OpenBundle that answered false for a package or document
    // that could not be read: why, naming the file and, where one is at
    // fault, the package's member (the text the log has); else empty.
    const std::string& GetLastOpenError() const { return m_strLastOpenError; }
    bool WasOpenCancelled() const { return m_bOpenCancelled; }

    // Gives a bundle without a document path its working folder (a new
    // temporary folder with the DTDs and the Transcripts, Exhibits, Links
    // and Video folders), handed back without a trailing separator.
    bool CreateWorkingFolder(std::string& folder);
    // The working folder, made when the bundle has none; "" on failure.
    std::string GetWorkingFolder();
    // Working folder, separator, name, separator; made when missing; ""
    // when there is no working folder.
    std::string GetBundleSubfolder(const std::string& name);
    std::string GetTranscriptsFolder() { return GetBundleSubfolder("Transcripts"); }
    std::string GetVideoFolder() { return GetBundleSubfolder("Video"); }
    std::string GetLinksFolder() { return GetBundleSubfolder("Links"); }
    std::string GetExhibitsFolder() { return GetBundleSubfolder("Exhibits"); }

    // A stored path resolved: "RELATIVE" (any case) against the folder of
    // the bundle's bundle.xml (empty when it climbs out of it), every other
    // type as stored; doubled backslashes after the first two collapsed.
    std::string GetBundlePath(const std::string& path, const std::string& pathType);
    static std::string GetBundlePath(const CPubBundle& bundle, const std::string& path, const std::string& pathType);

    // "" when the bundle lacks the item.
    std::string GetTranscriptFilePath(const CContentId& id) const;
    std::string GetTranscriptVideoPath(const CContentId& id) const;
    std::string GetTranscriptLinksPath(const CContentId& id) const;
    std::string GetExhibitFilePath(const CContentId& id) const;
    // The same paths as the file system names them, converted here once for
    // callers that keep, compare or hand on the native name; a stored path
    // handed to the file layer (pathfs, XFile, the typed readers) needs no
    // conversion. Empty when the bundle lacks the item.
    NativePath GetTranscriptNativeFile(const CContentId& id) const;
    NativePath GetTranscriptVideoNativeFile(const CContentId& id) const;
    NativePath GetTranscriptLinksNativeFile(const CContentId& id) const;
    NativePath GetExhibitNativeFile(const CContentId& id) const;

    // Opens the transcript's link document (Links beside Transcripts,
    // "<GUID>.xml"); with create a missing one is made with an empty link
    // set and saved. False when the transcript or document is missing or
    // does not load.
    bool GetTranscriptLinkList(const CContentId& id, std::unique_ptr<CTranscriptLinkList>& list, bool create);
    // The transcript's link set, or empty.
    std::shared_ptr<CTranscriptLinks> GetTranscriptLinks(const CContentId& id);
    // The portable exhibits the transcript links to, by display name.
    // Without exhibits true and the map untouched.
    bool GetLinkedExhibits(const CContentId& id, std::map<std::string, CPubBundleExhibit>& exhibits);
    // Every linked range from the transcript to the exhibit.
    bool GetLinkRanges(const CContentId& transcript, const CContentId& exhibit,
                       std::vector<CTranscriptRange>& ranges);

    // Writes bundle.xml (dated now, the current version), then, for a
    // package name ending ".ptz", the package and with addToIndex the index
    // entry. False after a failure (reported; see above).
    [[nodiscard]] bool SaveCurrentBundle(bool addToIndex);
    bool AddBundleToIndex(const std::string& packagePath);
    // Fills item from a package or a bundle.xml; false when it cannot be
    // read.
    bool GetBundleIndexInfoFromBundle(const std::string& path, CPubBundleIndexItem& item);

    // The auto-save switch (off after Initialize) and its record.
    void SetAutoSaveActive(bool active) { m_bAutoSaveActive = active; }
    bool IsAutoSaveActive() const { return m_bAutoSaveActive; }
    void WriteAutoSaveSettings();
    void ClearAutoSaveSettings();

    int32_t GetBundleVersion() const { return m_nBundleVersion; }

    void Consume(CDrxEvent* event) override;

    // The folder copy behind opening a loose bundle.xml: a new folder in the
    // temporary folder; out gets the copy's bundle.xml. False when the
    // folder cannot be made or the copy fails (nothing is left then).
    static bool CopyBundleFolderToTemp(const std::string& bundleXmlPath, std::string& copyPath);

protected:
    CBundleManager();
    ~CBundleManager() override;
    // Made and ended only through its instance slot.
    friend class TInstanceSlot<CBundleManager>;
    friend struct std::default_delete<CBundleManager>;

    // Run by GetInstance and DeleteInstance.
    virtual bool Initialize();
    virtual void DeInitialize();

private:
    class CTXAdapter;

    void ApplyCoverPageSettings(CPubBundle& bundle);
    void Report(const std::string& text);
    void ReplaceWithEmptyBundle();
    bool ReadTranscript(const CContentId& id, CPubBundleTranscript& record) const;

    std::unique_ptr<CPubBundle> m_pBundle;
    std::unique_ptr<CReaderPTZ> m_pReader;
    std::string m_strLastOpenError;
    bool m_bOpenCancelled = false;
    bool m_bAutoSaveActive = false;
    int32_t m_nBundleVersion = 5;
    IBundleManagerMessages* m_pMessages = nullptr;
    ICoverPageSettingsSource* m_pCoverPage = nullptr;
    std::unique_ptr<CTXAdapter> m_pTXServices;
    CTXBundleServices* m_pTXServicesBefore = nullptr;
    bool m_bTXInstalled = false;
};

// The messages of a failed save.
inline constexpr char kSaveBundleFailedMessage[] =
    "Error in saving the current bundle (CBundleManager::SaveCurrentBundle())";
inline constexpr char kWritePackageFailedMessage[] = "Error in writing PTZ file (CBundleManager::SaveCurrentBundle())";
// A change sent by bundle building that the bundle could not take.
inline constexpr char kBundleChangeFailedMessage[] = "The change could not be written into the bundle";
