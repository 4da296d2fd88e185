/*
 * Builds and keeps the list of repositories and gives them what they share: the host's exception
 * handler, the login requirements and one background thread. Start-up runs in a fixed order: the
 * local repository is listed, machine-wide entries are copied into the user's settings, those
 * settings are read into CRepository objects, and last the automatic ones connect. The objects
 * call back into this manager through their owner pointer, so it must outlive them. A repository
 * pointer handed out stays valid until that repository is removed or the list is cleared.
 */
#include "repository/manager/reposmanager.h"

#include "base/sdlogger.h"
#include "platform/registry/registry.h"
#include "repository/manager/reposini.h"

#include <algorithm>

namespace reg = platform::registry;

namespace NGRepos {
namespace {

// A text value of an open key; empty when it is missing or not text.
std::string MachineText(reg::HKEY key, const char* name)
{
    // The data can hold bytes after the terminator, so the text is cut at the first zero byte: a,
    // b, 0, 0 gives "ab". Data without a zero is taken whole. REG_EXPAND_SZ text is returned with
    // its variables unexpanded.
    std::vector<uint8_t> data;
    uint32_t type = 0;
    if (reg::QueryValue(key, name, &type, &data) != reg::ERROR_SUCCESS || (type != reg::REG_SZ && type != reg::REG_EXPAND_SZ))
        return {};
    return std::string(data.begin(), std::find(data.begin(), data.end(), uint8_t{0}));
}

bool SameNoCase(const std::string& a, const std::string& b)
{
    return QVFC::LString(a).CompareNoCase(QVFC::LString(b)) == 0;
}

}  // namespace

// Copies the raw pointers too. The destructor deletes the UI and the connection rules, so the same
// requirements must not go to a second manager.
CReposManager::CReposManager(const CReposManagerInitializationRequirements& requirements)
    : m_Requirements(requirements)
{
}

CReposManager::~CReposManager()
{
    // The order matters: repositories reach the UI, the rules and the thread through this manager,
    // so they go first. The thread is then stopped and waited for, and the UI and the rules are
    // deleted last.
    m_Repositories.clear();
    if (m_pBGThread) {
        m_pBGThread->Stop();
        m_pBGThread->Wait();
        m_pBGThread.reset();
    }
    delete m_Requirements.m_pRepositoryUI;
    delete m_Requirements.m_pConnectionRules;
}

void CReposManager::HandleRASTimeout(const QVFC::LIdent& sessionId)
{
    if (m_Requirements.m_pExceptionHandler != nullptr)
        m_Requirements.m_pExceptionHandler->HandleRASTimeout(sessionId);
}

void CReposManager::SuspendNetworkErrorHandler(bool suspend)
{
    if (m_Requirements.m_pExceptionHandler != nullptr)
        m_Requirements.m_pExceptionHandler->SuspendNetworkErrorHandler(suspend);
}

bool CReposManager::Initialize(std::shared_ptr<IUpgradeCallbackManager> callbacks, bool connect)
{
    SDLOG_DEBUG("CReposManager Initialized");
    m_Repositories.clear();
    AddLocalRepository();
    AddNetworkRepositories(connect, std::move(callbacks));
    return true;
}

bool CReposManager::DeInitialize()
{
    SDLOG_DEBUG("CReposManager DeInitialized");
    m_Repositories.clear();
    if (m_pBGThread) {
        if (m_pBGThread->IsRunning()) {
            m_pBGThread->Stop();
            m_pBGThread->Wait();
        }
        m_pBGThread.reset();
    }
    return true;
}

bool CReposManager::AddLocalRepository()
{
    SDLOG_DEBUG("CReposManager::AddLocalRepository");
    auto repository = std::make_unique<CRepository>(this);
    repository->LoadCases(nullptr, nullptr, false);
    m_Repositories.push_back(std::move(repository));
    return true;
}

bool CReposManager::AddNetworkRepositories(bool connect, std::shared_ptr<IUpgradeCallbackManager> callbacks)
{
    SDLOG_DEBUG("CReposManager::AddNetworkRepositories");
    // Copying comes before loading, so that a newly copied machine entry is listed in this same
    // run.
    CopyMachineRepositories();
    CCURepositoriesINI settings;
    LoadNetworkRepositories(settings);
    if (connect)
        ConnectAutoRepositories(callbacks.get());
    return true;
}

void CReposManager::CopyMachineRepositories()
{
    // The user's entries sit below the settings root, the machine's below
    // the program root of HKEY_LOCAL_MACHINE.
    const std::string machinePath = std::string(kProgramRegistryRoot) + kSecureCasesKey;
    reg::HKEY opened = nullptr;
    if (reg::OpenKey(reg::HKEY_LOCAL_MACHINE, machinePath, reg::KEY_READ, &opened) != reg::ERROR_SUCCESS)
        return;
    const reg::UniqueKey machine(opened);
    SDLogPPInfo("Getting the list of keys");
    std::vector<std::string> names;
    for (uint32_t index = 0;; ++index) {
        std::string name;
        if (reg::EnumKey(machine.get(), index, &name) != reg::ERROR_SUCCESS)
            break;
        names.push_back(name);
    }
    static const char* const kValues[] = {"Name", "Host", "Alias", "Port", "Server"};
    for (const std::string& name : names) {
        reg::HKEY machineEntry = nullptr;
        if (reg::OpenKey(machine.get(), name, reg::KEY_READ, &machineEntry) != reg::ERROR_SUCCESS)
            continue;
        const reg::UniqueKey source(machineEntry);
        CSecureReposINI user(std::string(kSecureCasesKey) + "\\" + name);
        // A value missing on the machine reads as empty: it differs from a non-empty user value
        // and is then written as empty with the rest.
        bool differs = false;
        std::string values[5];
        for (size_t i = 0; i < 5; ++i) {
            values[i] = MachineText(source.get(), kValues[i]);
            // "Name" alone differing is no reason to copy.
            if (i > 0 && values[i] != user.Read(kValues[i]))
                differs = true;
        }
        if (!differs)
            continue;
        SettingsBatch batch;
        bool written = true;
        // Write stands before "&& written", so the remaining values are still tried after one
        // fails. The batch is committed only when all five writes succeeded, and a failure does
        // not stop the next entry.
        for (size_t i = 0; i < 5; ++i)
            written = user.Write(kValues[i], values[i]) && written;
        if (!written || !batch.Commit())
            SDLogPPErrorF("Unable to copy the machine-wide repository entry %s", name.c_str());
    }
}

void CReposManager::LoadNetworkRepositories(CDrxSettingsKey& settings)
{
    std::vector<std::string> names;
    settings.GetSubkeyNames(names);
    for (const std::string& name : names) {
        const std::string keyPath = settings.GetKeyName() + "\\" + name;
        auto repository = std::make_unique<CRepository>(this, keyPath);
        QVFC::LIdent id;
        // The key name is the id code, followed by "|" and the host when the host looks like a URL
        // (CRepository::GetKeyName). "X1|host" gives "X1"; without a bar find returns npos and
        // substr keeps the whole name.
        id.SetFromCode(QVFC::LString(name.substr(0, name.find('|'))));
        // The id must be set before LoadSettings, which may build the default offline database
        // path from it.
        repository->SetId(id);
        if (!repository->LoadSettings(&keyPath))
            continue;
        m_Repositories.push_back(std::move(repository));
    }
}

void CReposManager::ConnectAutoRepositories(IUpgradeCallbackManager* callbacks)
{
    for (const std::unique_ptr<CRepository>& repository : m_Repositories) {
        if (!repository->IsAutoConnect())
            continue;
        QVDB::SLoginRequirements requirements;
        GetLoginRequirements(requirements);
        // The result is not looked at, so a repository that answers false does not hold up the
        // next one.
        repository->Connect(true, callbacks, &requirements, true, 0);
    }
}

CRepository* CReposManager::AddRepository(const SRepositoryInfo& info, int32_t& result)
{
    result = eAddedNew;
    const std::string server = info.m_Connect.host;
    const bool remoteAccess = info.m_Connect.type == QVDB::SConnectBase::eRemoteAccess;
    // A remote repository counts as already listed only with the same host; for a direct one the
    // id is enough. A direct one described with "srvB" while "srvA" is listed is therefore found,
    // answered as eHostMoved, and the listed object keeps "srvA".
    if (CRepository* found = FindRepository(info.m_Id, remoteAccess, server)) {
        result = eAlreadyListed;
        if (info.m_Connect.type == QVDB::SConnectBase::eDirect) {
            QVDB::SConnectBase described(info.m_Connect);
            if (!SameNoCase(found->Online().m_Connect.GetFormattedHost(true, false),
                            described.GetFormattedHost(true, false)))
                result = eHostMoved;
        }
        return found;
    }
    auto repository = std::make_unique<CRepository>(this, info);
    // Listed even when its entry could not be saved (logged there): the
    // user sees it for this run.
    (void)repository->SaveSettings();
    m_Repositories.push_back(std::move(repository));
    return m_Repositories.back().get();
}

bool CReposManager::RemoveRepository(CRepository* repository, bool deleteEntry)
{
    // Compares addresses only, so null or a pointer that is no longer listed is answered with
    // false before it is used.
    const auto found = std::find_if(m_Repositories.begin(), m_Repositories.end(),
                                    [&](const std::unique_ptr<CRepository>& listed) { return listed.get() == repository; });
    if (found == m_Repositories.end())
        return false;
    try {
        repository->Online().Disconnect();
        repository->Offline().Disconnect();
    } catch (const QVDB::Exception&) {
        // The repository goes whatever its server says.
    }
    // When the entry may not or cannot be deleted, the repository stays listed, though the
    // disconnect above has already been attempted.
    if (deleteEntry && !repository->RemoveSettings())
        return false;
    // Destroys the repository and its cases; the caller's pointer is dead from here.
    m_Repositories.erase(found);
    return true;
}

CRepository* CReposManager::FindRepository(const QVFC::LIdent& id, bool remoteAccess, const std::string& server) const
{
    for (const std::unique_ptr<CRepository>& repository : m_Repositories) {
        if (repository->GetId() != id)
            continue;
        if (remoteAccess) {
            if (repository->IsRemoteAccess() && SameNoCase(repository->Online().m_Connect.host, server))
                return repository.get();
        } else if (!repository->IsRemoteAccess()) {
            return repository.get();
        }
    }
    return nullptr;
}

std::vector<CRepository*> CReposManager::GetRepositoriesById(const QVFC::LIdent& id) const
{
    // One id can be listed more than once, for example directly and through a remote host.
    // CRepository::SaveCase uses this to refresh each listing.
    std::vector<CRepository*> found;
    for (const std::unique_ptr<CRepository>& repository : m_Repositories)
        if (repository->GetId() == id)
            found.push_back(repository.get());
    return found;
}

void CReposManager::GetServerList(std::vector<std::string>& servers) const
{
    for (const std::unique_ptr<CRepository>& repository : m_Repositories)
        if (!repository->IsLocal())
            servers.push_back(repository->Online().m_Connect.GetFormattedHost(true, false));
}

LBGThread* CReposManager::GetBackgroundThread()
{
    if (!m_pBGThread) {
        m_pBGThread = std::make_unique<LBGThread>();
        // The first message is queued before the start, so it is waiting when the thread begins.
        m_pBGThread->Post(LBGThread::eInit, 15, 0);
        m_pBGThread->Start();
        SDLogPPInfo("Background thread started OK - 15 sec interval");
    }
    return m_pBGThread.get();
}

QVDB::SLoginRequirements& CReposManager::GetLoginRequirements(QVDB::SLoginRequirements& requirements)
{
    if (m_Requirements.m_pConnectionRules != nullptr)
        return m_Requirements.m_pConnectionRules->GetLoginRequirements(requirements);
    return GetDefaultLoginRequirements(requirements);
}

}  // namespace NGRepos
