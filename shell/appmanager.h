// The application manager: the process-wide owner of the program's
// transcript session manager, the recent-file list, the edition flag (viewer
// or publisher) with the product title and frame caption derived from it,
// and the per-transcript store of signature selections that the transcript
// pages and the signature dialog share.
//
// Lifecycle: made on first GetInstance (start-up), which also installs its
// session manager as the transcript library's; DestroyInstance at exit
// writes the recent-file list and closes every transcript still open.
//
// Settings: "Recent Files" below the settings root, values "File1".."File4";
// a failed write is logged and never shown, and keeps the values stored
// before.
//
// Threads: the user-interface thread.
#pragma once

#include "transcript/stream/auxdata.h"
#include "util/eventbus.h"
#include "util/settings.h"

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CBndSessionMgr;

// The edition titles and the data folder's product name.
inline constexpr char kPublisherProductTitle[] = "Harl Rariduvuv";
inline constexpr char kViewerProductTitle[] = "Parvex Bundle Viewer";

// The recently used files: four texts, "File1".."File4".
class CMRUHelper : public CDrxSettings {
public:
    static constexpr int kEntries = 4;
    static constexpr uint32_t kEntryChars = 260;

    std::string GetKeyName() const override { return "Recent Files"; }
    // Reads the four entries (missing ones empty).
    bool Load(const char* location = nullptr) override;
    // Writes the entries up to the first empty one, in one batch; false
    // (logged) when they could not be stored.
    [[nodiscard]] bool Save(const char* location = nullptr) override;

    std::array<std::string, kEntries> Entries;
};

class CPublisherAppManager : public CEventProducer {
public:
    using SignatureList = std::vector<CTXSignature>;

    // The manager, made (and initialised) on first use.
    static CPublisherAppManager* GetInstance();
    // The manager or null; never makes one.
    static CPublisherAppManager* ExistingInstance();
    // DeInitialize and delete; nothing without a manager.
    static void DestroyInstance();

    std::string ProducerName() const override { return "BinderAppManager"; }

    // Makes the session manager, loads the recent files, clears the
    // edition flag. True.
    bool Initialize();
    // Closes the session manager and writes the recent files. True.
    bool DeInitialize();

    CBndSessionMgr* GetSessionManager() const { return m_pSessionMgr.get(); }
    CMRUHelper* GetRecentFiles();

    // true: the viewer edition.
    void SetViewerEdition(bool viewer);
    bool IsViewerEdition() const { return m_bViewerEdition; }
    std::string GetProductTitle() const;
    // The per-user data folder of the program (CXdgBundleShellFolders).
    std::string GetCommonAppDataFolder() const;
    // The frame caption: the open bundle's case title (else its package's
    // title, else "Untitled" in the publisher edition), " - " when there is
    // one, then the product title.
    std::string GetWindowTitle();
    // The caption for a case title and package path (the rule above).
    std::string BuildWindowTitle(const std::string& caseTitle, const std::string& packagePath);

    // Signature selections, keyed by a transcript's content id text.
    bool HasSignatureSelection(const std::string& key) const;
    // Copies the auxiliary data's signature entries for the key unless the
    // key is stored already.
    void StoreSignatureSelection(const std::string& key, const CTXAuxData& aux);
    // True for a key not stored. For a stored key, whether its index-th
    // record is selected; an index outside the stored records (a transcript
    // with more signatures than were stored) answers false, so that such a
    // signature is not drawn.
    bool IsSignatureSelected(const std::string& key, int index) const;
    int CountSelectedSignatures(const std::string& key) const;
    // The first selected index; 0 when not stored or none is selected.
    int FirstSelectedSignature(const std::string& key) const;
    // The stored list of the key, or null.
    SignatureList* FindSignatureSelection(const std::string& key);
    // The index-th record of a list; null when outside it.
    static CTXSignature* GetSignatureRecord(SignatureList& list, int index);
    // Fills the scratch list with copies of the key's selected records.
    void CollectSelectedSignatures(const std::string& key);
    const SignatureList& GetSelectedSignatures() const { return m_selectedSignatures; }

    ~CPublisherAppManager() override;

private:
    CPublisherAppManager();

    std::map<std::string, SignatureList> m_signatureSelections;
    SignatureList m_selectedSignatures;
    std::unique_ptr<CBndSessionMgr> m_pSessionMgr;
    std::unique_ptr<CMRUHelper> m_pRecentFiles;
    std::string m_strWindowTitle;
    bool m_bViewerEdition = false;
};

// The settings store's name ("Registry") and the root key path below
// HKEY_CURRENT_USER (empty while none is set).
std::string GetSettingsStoreName();
std::string GetSettingsRootKeyPath();
