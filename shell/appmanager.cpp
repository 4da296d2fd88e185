/*
 * Keeps one manager per process in an instance slot, owning the transcript session manager, the
 * recent files, the edition flag and the stored signature selections. GetInstance installs the
 * object and then initialises it, which also publishes its session manager through the global
 * SetSessionManager; DestroyInstance withdraws that pointer, saves the recent files and deletes
 * the object. The edition flag decides the product title, which ends the window captions.
 * Signature selections are copied once per key from a transcript's auxiliary data, and the
 * queries, the edits in place and the scratch list work on that copy.
 */
#include "shell/appmanager.h"

#include "base/instanceslot.h"
#include "base/sdlogger.h"
#include "bundle/bundlemanager.h"
#include "bundle/datafolder.h"
#include "bundle/pubbundle.h"
#include "transcript/shellservices.h"

#include <algorithm>

namespace {

TInstanceSlot<CPublisherAppManager>& AppManagerSlot()
{
    static TInstanceSlot<CPublisherAppManager> slot;
    return slot;
}

// The file name without folder and extension (either separator).
std::string TitleOf(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // Only the last dot counts, so "/cases/Smith v. Jones.ptz" gives "Smith v. Jones". A name
    // whose only dot comes first, such as ".ptz", gives an empty title.
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return name;
}

}  // namespace

// ---- recent files --------------------------------------------------------------

bool CMRUHelper::Load(const char* location)
{
    CDrxSettings::Load(location);
    for (int n = 0; n < kEntries; ++n)
        GetString(("File" + std::to_string(n + 1)).c_str(), Entries[n], "", kEntryChars + 1);
    return true;
}

bool CMRUHelper::Save(const char* location)
{
    (void)CDrxSettings::Save(location);  // the base only keeps the location
    SettingsBatch batch;
    bool ok = true;
    // WriteString stands left of "&& ok" so that a failed entry does not stop the later ones from
    // being tried. With entries "a", "b", "", "d" the loop ends after File2, and "d" is not
    // written.
    for (int n = 0; n < kEntries && !Entries[n].empty(); ++n)
        ok = WriteString(("File" + std::to_string(n + 1)).c_str(), Entries[n]) && ok;
    ok = batch.Commit() && ok;
    if (!ok)
        SDLOG_ERROR("Failed to store the recent files; the list stored before is kept");
    return ok;
}

// ---- the manager ---------------------------------------------------------------

CPublisherAppManager::CPublisherAppManager() = default;

CPublisherAppManager::~CPublisherAppManager()
{
    AppManagerSlot().Forget(this);
    // The global pointer is cleared only while it still names this object's session manager, so
    // one installed by someone else stays. After DeInitialize the member is null and nothing is
    // left to do here.
    if (m_pSessionMgr && ::GetSessionManager() == m_pSessionMgr.get())
        SetSessionManager(nullptr);
}

CPublisherAppManager* CPublisherAppManager::GetInstance()
{
    if (CPublisherAppManager* manager = AppManagerSlot().Get())
        return manager;
    // Its start asks for it: installed first. One that fails to start is not
    // kept, so the next call starts afresh.
    CPublisherAppManager* manager = AppManagerSlot().Install(std::unique_ptr<CPublisherAppManager>(new CPublisherAppManager()));
    if (!manager->Initialize()) {
        AppManagerSlot().Destroy();
        return nullptr;
    }
    return manager;
}

CPublisherAppManager* CPublisherAppManager::ExistingInstance()
{
    return AppManagerSlot().Get();
}

void CPublisherAppManager::DestroyInstance()
{
    CPublisherAppManager* manager = AppManagerSlot().Get();
    if (!manager)
        return;
    // Runs while the slot still holds the manager, so ExistingInstance keeps answering during the
    // shut-down steps. The product name goes back to the publisher's afterwards, since
    // SetViewerEdition may have changed it.
    manager->DeInitialize();
    AppManagerSlot().Destroy();
    SetPublisherAppName(kPublisherProductTitle);
}

bool CPublisherAppManager::Initialize()
{
    m_pSessionMgr = std::make_unique<CBndSessionMgr>();
    SetSessionManager(m_pSessionMgr.get());
    GetRecentFiles()->Load();
    // Start-up always ends in the publisher edition; a viewer has to call SetViewerEdition(true)
    // after GetInstance.
    SetViewerEdition(false);
    SDLOG_DEBUG("CPublisherAppManager Initialized");
    return true;
}

bool CPublisherAppManager::DeInitialize()
{
    // The global pointer must go before the reset below, or it would point at a deleted session
    // manager.
    if (m_pSessionMgr && ::GetSessionManager() == m_pSessionMgr.get())
        SetSessionManager(nullptr);
    m_pSessionMgr.reset();
    if (m_pRecentFiles) {
        (void)m_pRecentFiles->Save();  // logged; nothing is left to tell at shut-down
        m_pRecentFiles.reset();
    }
    SDLOG_DEBUG("CPublisherAppManager DeInitialized");
    return true;
}

CMRUHelper* CPublisherAppManager::GetRecentFiles()
{
    // An object made here starts with empty entries; Initialize is what calls Load on it.
    // DeInitialize saves only when the object exists.
    if (!m_pRecentFiles)
        m_pRecentFiles = std::make_unique<CMRUHelper>();
    return m_pRecentFiles.get();
}

void CPublisherAppManager::SetViewerEdition(bool viewer)
{
    // Set before the call below, because GetProductTitle reads the flag.
    m_bViewerEdition = viewer;
    // The transcript library names the product through its own setting.
    SetPublisherAppName(GetProductTitle());
}

std::string CPublisherAppManager::GetProductTitle() const
{
    return m_bViewerEdition ? kViewerProductTitle : kPublisherProductTitle;
}

std::string CPublisherAppManager::GetCommonAppDataFolder() const
{
    return CXdgBundleShellFolders().GetBundleDataFolder();
}

// An empty case title with "/cases/Smith.ptz" gives "Smith - Parvex Bundle Viewer" in the viewer.
// With both arguments empty the viewer shows its product title alone, while the publisher puts
// "Untitled - " before its own.
std::string CPublisherAppManager::BuildWindowTitle(const std::string& caseTitle, const std::string& packagePath)
{
    std::string title = caseTitle;
    if (title.empty())
        title = TitleOf(packagePath);
    if (title.empty() && !m_bViewerEdition)
        title = "Untitled";
    if (!title.empty())
        title += " - ";
    title += GetProductTitle();
    m_strWindowTitle = title;
    return title;
}

std::string CPublisherAppManager::GetWindowTitle()
{
    // Only an open bundle has a title; the manager is not made for a caption.
    CBundleManager* bundles = CBundleManager::ExistingInstance();
    CPubBundle* bundle = bundles ? bundles->FindCurrentBundle() : nullptr;
    if (!bundle)
        return BuildWindowTitle({}, {});
    return BuildWindowTitle(bundle->GetCaseDescriptor().strCaseName, bundle->GetPTZFileName());
}

bool CPublisherAppManager::HasSignatureSelection(const std::string& key) const
{
    return m_signatureSelections.count(key) != 0;
}

void CPublisherAppManager::StoreSignatureSelection(const std::string& key, const CTXAuxData& aux)
{
    // The first copy wins, so selections changed since then survive when the same transcript is
    // stored again. A transcript without signatures still stores an empty list, and
    // IsSignatureSelected then answers false instead of true for its key.
    if (HasSignatureSelection(key))
        return;
    SignatureList list;
    for (const CTXSignature& signature : aux.GetSignatures())
        list.push_back(signature);
    m_signatureSelections.emplace(key, std::move(list));
}

bool CPublisherAppManager::IsSignatureSelected(const std::string& key, int index) const
{
    const auto found = m_signatureSelections.find(key);
    if (found == m_signatureSelections.end())
        return true;
    // The negative test comes first because the cast would turn -1 into a huge size. With three
    // stored records, indexes 0 to 2 are looked up and 3 answers false.
    if (index < 0 || size_t(index) >= found->second.size())
        return false;
    return found->second[size_t(index)].dwValue != 0;
}

// Gives 0 for a key not stored, although IsSignatureSelected answers true for it;
// HasSignatureSelection tells the two cases apart.
int CPublisherAppManager::CountSelectedSignatures(const std::string& key) const
{
    const auto found = m_signatureSelections.find(key);
    if (found == m_signatureSelections.end())
        return 0;
    int count = 0;
    for (const CTXSignature& signature : found->second)
        count += signature.dwValue != 0;
    return count;
}

int CPublisherAppManager::FirstSelectedSignature(const std::string& key) const
{
    const auto found = m_signatureSelections.find(key);
    if (found == m_signatureSelections.end())
        return 0;
    for (size_t i = 0; i < found->second.size(); ++i)
        if (found->second[i].dwValue != 0)
            return int(i);
    // The same 0 also means that the first record is selected, so a caller who needs to know must
    // ask CountSelectedSignatures too.
    return 0;
}

// The pointer leads into the map, so changes through it are seen by the queries above. Storing
// further keys does not move it, as std::map keeps its elements in place.
CPublisherAppManager::SignatureList* CPublisherAppManager::FindSignatureSelection(const std::string& key)
{
    const auto found = m_signatureSelections.find(key);
    return found == m_signatureSelections.end() ? nullptr : &found->second;
}

CTXSignature* CPublisherAppManager::GetSignatureRecord(SignatureList& list, int index)
{
    if (index < 0 || size_t(index) >= list.size())
        return nullptr;
    // Points into the vector, so it holds only until the list grows or is replaced.
    return &list[size_t(index)];
}

void CPublisherAppManager::CollectSelectedSignatures(const std::string& key)
{
    // Emptied first, so an unknown key leaves no records of the previous one. The copies do not
    // follow later changes to the stored list.
    m_selectedSignatures.clear();
    const auto found = m_signatureSelections.find(key);
    if (found == m_signatureSelections.end())
        return;
    for (const CTXSignature& signature : found->second)
        if (signature.dwValue != 0)
            m_selectedSignatures.push_back(signature);
}

std::string GetSettingsStoreName()
{
    return "Registry";
}

std::string GetSettingsRootKeyPath()
{
    return SettingsRootKeyPath().value_or(std::string());
}
