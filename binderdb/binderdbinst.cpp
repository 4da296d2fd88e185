// Opening a case from requirements.
#include "binderdb/binderdbinst.h"

#include "base/caughtexception.h"
#include "binderdb/rasbinderdb.h"

#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "binderdb/contentdatalock.h"
#include "binderdb/localbinderdb.h"
#include "util/db/sqlserverpassword.h"

#include <mutex>

// ---- requirements --------------------------------------------------------------

void CBinderDBRequirements::Release() {
    // Each part is tested before it is logged and reset, so a second call finds both empty and
    // does nothing.
    if (m_pCreateReq) {
        SDLogPPDebug("destroy m_pCreateReq");
        m_pCreateReq.reset();
    }
    if (m_pOpenReq) {
        SDLogPPDebug("destroy m_pOpenReq");
        m_pOpenReq.reset();
    }
}

std::string CBinderDBRequirements::GetProjectPath() const {
    // Without open requirements the answer is an empty path and a log entry; the caller gets no
    // other sign.
    if (!m_pOpenReq) {
        SDLogPPError("CBinderDBRequirements::GetProjectPath called when m_pOpenReq is NULL");
        return {};
    }
    return m_pOpenReq->m_strProjectPath;
}

// ---- the instantiator ----------------------------------------------------------

CBinderDBInst::~CBinderDBInst() {
    // An owned database is closed before it is deleted. One that is not owned has to leave m_pDB
    // by release(), or the member's destructor would delete an object the host still holds.
    if (m_bOwnsDB)
        Close();
    else
        (void)m_pDB.release();  // the host's now
}

// Makes the database object but does not connect it; Open does that afterwards. An object already
// held is returned as it is and the new requirements are not looked at, so Close has to come first
// when another kind is wanted.
CBinderDB* CBinderDBInst::Instantiate(const CCreateBinderDbRequirements* create) {
    if (m_pDB) {
        SDLogPPError("CBinderDBInst::Instantiate already has a valid object - returning m_pDB");
        return m_pDB.get();
    }
    if (!create) {
        m_strLastError = "Create requirements are not valid.";
        SDLogPPErrorF("CBinderDBInst::Instantiate - %s", m_strLastError.c_str());
        return nullptr;
    }
    // DoInstantiate returns a bare pointer from new, and m_pDB takes ownership of it here. Null
    // leaves m_pDB empty, and the next call tries again.
    m_pDB.reset(DoInstantiate(create));
    if (!m_pDB)
        SDLogPPErrorF("CBinderDBInst::Instantiate - DoInstantiate call failed - %s", m_strLastError.c_str());
    return m_pDB.get();
}

CBinderDB* CBinderDBInst::DoInstantiate(const CCreateBinderDbRequirements* create) {
    if (create->m_nCreationKind == 0)
        return new CBinderDB(m_construct);
    m_strLastError = "Database creation requirements are not supported.";
    SDLogPPErrorF("CBinderDBInst::DoInstantiate - %s.", m_strLastError.c_str());
    return nullptr;
}

// Tests both pointers first, because DoOpen uses m_pDB and the requirements without checking them
// again.
bool CBinderDBInst::Open(const COpenBinderDbRequirements* open) {
    if (!m_pDB) {
        m_strLastError = "Database object is not valid and cannot be opened.";
        SDLogPPErrorF("CBinderDBInst::Open - %s.", m_strLastError.c_str());
        return false;
    }
    if (!open) {
        m_strLastError = "Database open requirements are not valid and the db cannot be opened.";
        SDLogPPErrorF("CBinderDBInst::Open - %s.", m_strLastError.c_str());
        return false;
    }
    // An open connection is kept and counts as success, so the requirements of a second call have
    // no effect. The text is set here too, which is why the result and not m_strLastError tells
    // whether the case is open.
    if (m_pDB->GetConnected() == 1) {
        m_strLastError = "The Database object is already open.";
        SDLogPPErrorF("CBinderDBInst::Open - %s.", m_strLastError.c_str());
        return true;
    }
    return DoOpen(open);
}

bool CBinderDBInst::DoOpen(const COpenBinderDbRequirements* open) {
    // This form opens location kinds 0 and 1; kind 2 is handled in CBinderDBInstEx::DoOpen before
    // it comes here.
    if (open->m_nLocationKind != 0 && open->m_nLocationKind != 1) {
        m_strLastError = "Database open requirements are not supported.";
        SDLogPPErrorF("CBinderDBInst::DoOpen - %s.", m_strLastError.c_str());
        return false;
    }
    if (OpenBinderDB(open))
        return true;
    // A refused or failed upgrade is told in the callback's words (none
    // when the user declined it).
    if (m_pDB->HasUpgradeIssue() && open->m_pUpgradeCallback)
        m_strLastError = open->m_pUpgradeCallback->IsDeclined() ? std::string()
                                                                : open->m_pUpgradeCallback->GetMessageText();
    return false;
}

// Method 1 takes the data source from the requirements themselves, method 2 reads it from the
// project file. Both end in OpenThroughDataSource; any other number fails before a connection is
// tried.
bool CBinderDBInst::OpenBinderDB(const COpenBinderDbRequirements* open) {
    if (open->m_nOpenMethod == 1)
        return OpenBinderExplicit(open);
    if (open->m_nOpenMethod == 2)
        return OpenBinderImplicit(open);
    m_strLastError = "The database cannot be opened with the parameters supplied.";
    SDLogPPError(m_strLastError);
    return false;
}

bool CBinderDBInst::OpenThroughDataSource(const CQVDataSqlServer& source, const COpenBinderDbRequirements& open,
                                          const std::string& caseName) {
    // Only a CLocalBinderDB that is not yet connected can be opened this way. The false for
    // anything else carries no text: the two callers set m_strLastError.
    auto* local = dynamic_cast<CLocalBinderDB*>(m_pDB.get());
    if (!local || local->GetConnected() == 1)
        return false;
    // Set before OpenCase because the version check works with the callback set last.
    local->SetUpgradeCallback(open.m_pUpgradeCallback);
    std::string user;
    std::string password;
    // Credentials are looked up only for a catalog on another server. An attached file or a local
    // server goes on with user and password empty.
    if (!source.m_bAttach && !CLocalBinderDB::IsLocalServer(source.m_strServer)) {
        CSqlServerPasswordReader reader;
        user = reader.GetUserName(source.m_strServer);
        password = reader.GetPassword(source.m_strServer);
    }
    return local->OpenCase(user, password, source.m_strDatabaseName, source.m_strServer, source.m_bAttach,
                           open.m_strProjectPath, caseName);
}

// Asks the database object itself, so the answer is false once Close has dropped it; callers have
// to ask before closing.
bool CBinderDBInst::HadUpgradeIssue() const { return m_pDB && m_pDB->HasUpgradeIssue(); }

bool CBinderDBInst::OpenBinderImplicit(const COpenBinderDbRequirements* open) {
    if (!dynamic_cast<const COpenImplicitBinderDbRequirements*>(open)) {
        m_strLastError = "Open requirements are not valid.";
        SDLogPPErrorF("CBinderDBInst::OpenBinderImplicit - %s.", m_strLastError.c_str());
        return false;
    }
    // The file object stays alive to the end of the method, since source is a bare pointer
    // obtained from it and is still used while the case opens. The case name is the file's title
    // here, not the one in the requirements.
    std::unique_ptr<CQVProjectFile> file = CBinderCaseCreator::MakeProjectFile();
    if (!file || !file->Load(open->m_strProjectPath)) {
        m_strLastError = "The file \"" + open->m_strProjectPath + "\" does not exist.\n";
        return false;
    }
    CQVDataSqlServer* source = file->GetDataSource();
    if (!source) {
        m_strLastError = "The file \"" + open->m_strProjectPath + "\" does not specify a valid data source.\n";
        SDLogPPErrorF("CBinderDBInst::OpenBinderImplicit - %s", m_strLastError.c_str());
        return false;
    }
    if (OpenThroughDataSource(*source, *open, file->GetTitle())) {
        SDLogPPDebug("CBinderDBInst::OpenBinderImplicit - success");
        return true;
    }
    // A provisional text: after an upgrade issue DoOpen replaces it with the callback's message
    // when there is a callback, or empties it when the user declined.
    m_strLastError = HadUpgradeIssue() ? "Upgrade Issue" : "Open Database failed.";
    SDLogPPErrorF("CBinderDBInst::OpenBinderImplicit - %s", m_strLastError.c_str());
    return false;
}

bool CBinderDBInst::OpenBinderExplicit(const COpenBinderDbRequirements* open) {
    const auto* explicitOpen = dynamic_cast<const COpenExplicitBinderDbRequirements*>(open);
    if (!explicitOpen) {
        SDLogPPError("CBinderDBInst::OpenBinderExplicit - requirements are not valid.");
        return false;
    }
    // Unlike the implicit form, no project file is read: the data source and the case name both
    // come from the requirements.
    if (OpenThroughDataSource(explicitOpen->m_dataSource, *open, open->m_strCaseName)) {
        SDLogPPDebug("CBinderDBInst::OpenBinderExplicit - success");
        return true;
    }
    m_strLastError = "Open Database failed.";
    // The publisher's refusal is its way to copy the case first.
    if (open->m_pUpgradeCallback && dynamic_cast<BinderDBUpgradeCallBacks::CDBUpgradeRulesForPublisherClients*>(
                                        open->m_pUpgradeCallback->GetRules().get()))
        SDLogPPDebugF("CBinderDBInst::OpenBinderExplicit (for publisher) - %s", m_strLastError.c_str());
    else
        SDLogPPErrorF("CBinderDBInst::OpenBinderExplicit - %s", m_strLastError.c_str());
    return false;
}

// Runs Instantiate and Open as one step and leaves no half-opened object: when Open fails, Close
// drops the database and the return value is null. The creation kind must equal the location kind,
// so creation 1 with location 2 is refused before an object is made.
CBinderDB* CBinderDBInst::InstantiateAndOpen(const std::shared_ptr<CBinderDBRequirements>& requirements) {
    // The checks below use a non-empty text as their failure mark, so a message left from an
    // earlier call would make valid requirements fail.
    m_strLastError.clear();
    if (!requirements)
        m_strLastError = "Requirements were not specified. Cannot perform Instantiate and open operation.";
    else if (!requirements->GetCreate() || !requirements->GetOpen())
        m_strLastError = "Requirements were not valid. Cannot perform Instantiate and open operation.";
    else if (requirements->GetCreate()->m_nCreationKind != requirements->GetOpen()->m_nLocationKind)
        m_strLastError = "Requirements were not valid. Instantiate and open specifications differ.";
    if (!m_strLastError.empty()) {
        SDLogPPErrorF("CBinderDBInst::InstantiateAndOpen - %s", m_strLastError.c_str());
        // Refused requirements do not touch a database that is already held; it is returned, or
        // null when there is none.
        return m_pDB.get();
    }
    if (!Instantiate(requirements->GetCreate()))
        return nullptr;
    if (!Open(requirements->GetOpen()))
        Close();
    return m_pDB.get();
}

void CBinderDBInst::Close() {
    if (!m_pDB)
        return;
    // A failed close is only logged. The object is deleted all the same, so the instantiator is
    // empty afterwards and can make a new one.
    if (m_pDB->GetConnected() == 1 && !m_pDB->Close())
        SDLogPPError("The case database did not close cleanly.");
    m_pDB.reset();
}

// ---- local, network and remote-access instantiator ------------------------------------

CBinderDB* CBinderDBInstEx::DoInstantiate(const CCreateBinderDbRequirements* create) {
    // Adds kinds 1 and 2 to the base form, which still makes kind 0 and refuses the rest, so kind
    // 3 ends there with its error text.
    switch (create->m_nCreationKind) {
    case 1: return InstantiateLocalLanDB(create);
    case 2: return InstantiateRASDB(create);
    default: return CBinderDBInst::DoInstantiate(create);
    }
}

CBinderDB* CBinderDBInstEx::InstantiateLocalLanDB(const CCreateBinderDbRequirements* create) {
    // The kind number alone is not enough: the requirements must also be of the matching class,
    // otherwise the result is null and Instantiate reports the failure.
    if (!dynamic_cast<const CCreateLocalDbRequirements*>(create)) {
        SDLogPPError("CBinderDBInstEx::InstantiateLocalLanDB - requirements are not valid.");
        return nullptr;
    }
    return new CLocalBinderDB(m_construct);
}

CBinderDB* CBinderDBInstEx::InstantiateRASDB(const CCreateBinderDbRequirements* create) {
    const auto* ras = dynamic_cast<const CCreateRasDbRequirements*>(create);
    if (!ras) {
        SDLogPPError("CBinderDBInstEx::InstantiateRASDB - requirements are not valid.");
        return nullptr;
    }
    return new CRASBinderDB(ras->m_connectionInfo, ras->m_strLocalProjectFolder, m_construct);
}

bool CBinderDBInstEx::DoOpen(const COpenBinderDbRequirements* open) {
    // Kind 2 is opened by case id through OpenRemote, and only when the requirements and the
    // database object are both of the remote form. The type tests come first, so a mismatch never
    // reaches OpenRemote.
    if (open->m_nLocationKind == 2) {
        std::string error;
        if (!dynamic_cast<const COpenRasBinderDbRequirements*>(open) || !m_pDB->IsRemoteAccess()) {
            m_strLastError = "Failed to validate open remote access database.";
        } else if (!m_pDB->OpenRemote(open->m_nCaseId, error)) {
            // The server's own text: also when it asks for an upgrade first.
            m_strLastError = error.empty() ? std::string("Failed to validate open remote access database.") : error;
        } else {
            return true;
        }
        SDLogPPErrorF("CBinderDBInstEx::OpenRasBinderDB - %s.", m_strLastError.c_str());
        return false;
    }
    return CBinderDBInst::DoOpen(open);
}

// ---- the manager ----------------------------------------------------------------

int CBinderDBInstExManager::Open(const CCommonBinderDbRequirements& common,
                                 std::shared_ptr<CBinderDBRequirements> requirements) {
    // Has to come before SetRequirements, because CloseAll also drops the stored requirements,
    // which GetInstance needs later for further connections.
    CloseAll();
    m_strLastError.clear();
    SetRequirements(common, requirements);
    // Instance 0 is only constructed by GetInstance; it is instantiated and opened here, so that
    // the two failures give different results, kNotCreated and kOpenFailed.
    std::shared_ptr<CBinderDBInst> instance = GetInstance(0);
    if (!instance || !requirements || !instance->Instantiate(requirements->GetCreate())) {
        SDLogPPErrorF("CBinderDBInstExManager::Open failed to create and open database connection - %s",
                      instance ? instance->GetLastErrorText().c_str() : "");
        CloseAll();
        return kNotCreated;
    }
    if (instance->Open(requirements->GetOpen())) {
        SDLogPPDebug("CBinderDBInstExManager::Open succeeded");
        return kOpened;
    }
    // Failed, whether before or after connecting: the case is closed and
    // there is no current case database, so this is no success.
    const bool upgradeIssue = instance->HadUpgradeIssue();
    // The upgrade state, the database and the error text are all read before CloseAll, which
    // deletes the database and empties the instance map. For a local upgrade issue the text stays
    // empty and kUpgradeIssue alone tells the caller.
    CBinderDB* db = instance->GetBinderDB(0);
    // A remote case's upgrade issue is the server's message, told as it is.
    m_strLastError = upgradeIssue && !(db && db->IsRemoteAccess()) ? std::string() : instance->GetLastErrorText();
    CloseAll();
    return upgradeIssue ? kUpgradeIssue : kOpenFailed;
}

void CBinderDBInstExManager::CloseAll() {
    // A lock's renewal may be using instance 2: none is, and none will.
    CContentDataLock::RenewalConnectionsClosing();
    m_requirements.reset();
    // With a remote case several numbers can hold the same instance. The first Close empties it
    // and the later ones return at once, so repeats do no harm.
    for (auto& [number, instance] : m_instances) {
        if (instance)
            instance->Close();
    }
    m_instances.clear();
}

void CBinderDBInstExManager::SetRequirements(const CCommonBinderDbRequirements& common,
                                             std::shared_ptr<CBinderDBRequirements> requirements) {
    m_common = common;
    m_requirements = std::move(requirements);
}

std::shared_ptr<CBinderDBInst> CBinderDBInstExManager::GetInstance(int32_t number) {
    // Indexing adds an empty entry for a new number, and the reference stays valid because
    // std::map does not move its elements. An entry that could not be filled stays null and is
    // tried again on the next call, so loops over m_instances must expect null.
    std::shared_ptr<CBinderDBInst>& entry = m_instances[number];
    if (entry)
        return entry;
    try {
        if (number == 0) {
            auto instance = std::make_shared<CBinderDBInstEx>();
            instance->SetCreateParams(m_common);
            entry = instance;
        } else {
            // Other numbers depend on instance 0 being open. A remote case shares that instance;
            // any other case gets a connection of its own, opened from the stored requirements.
            auto main = m_instances.find(0);
            if (main != m_instances.end() && main->second && main->second->IsOpen()) {
                if (main->second->GetBinderDB(0)->IsRemoteAccess()) {
                    entry = main->second;
                } else {
                    auto instance = std::make_shared<CBinderDBInstEx>();
                    CCommonBinderDbRequirements params = m_common;
                    // The renewals' connection tells no one of the case
                    // opening and closing: its events would reach their
                    // listeners on a timer's thread.
                    if (number == eTimerInstance)
                        params.eventsEnabled = false;
                    instance->SetCreateParams(params);
                    // The entry is set only after a successful open, so a failed connection is not
                    // kept.
                    if (instance->InstantiateAndOpen(m_requirements))
                        entry = instance;
                }
            }
        }
    } catch (CSDException* caught) {
        // Exceptions end here as log entries, and the caller sees null for an entry not yet
        // filled. The CSDException arrives as a pointer, and release() passes it on, so nothing
        // here deletes it.
        LogSDException(TakeException(caught).release(), "BinderDBInstExManager", 102, true);
    } catch (const std::exception& e) {
        SDLogPPErrorF("BinderDBInstExManager(102): %s", e.what());
    }
    return entry;
}

CBinderDB* CBinderDBInstExManager::GetBinderDB(int32_t usage) {
    // Asking for a usage other than 0 can open a new connection on the spot, so a call may take
    // time and may give null.
    std::shared_ptr<CBinderDBInst> instance = GetInstance(usage);
    return instance ? instance->GetBinderDB(usage) : nullptr;
}

bool CBinderDBInstExManager::IsOpen() {
    // Uses find instead of GetInstance, so the question neither adds an entry nor constructs an
    // instance.
    auto main = m_instances.find(0);
    return main != m_instances.end() && main->second && main->second->IsOpen();
}

// ---- closing the current case ---------------------------------------------------------

namespace {

// Guards the map below; both functions that use the map hold it while they do.
std::mutex g_closeCheckMutex;
std::map<std::string, CloseCaseCheck>& CloseChecks() {
    static std::map<std::string, CloseCaseCheck> checks;
    return checks;
}

}  // namespace

void SetCloseCaseCheck(const std::string& key, CloseCaseCheck check) {
    std::lock_guard<std::mutex> lock(g_closeCheckMutex);
    // One check is kept per key: a new one replaces the old, and an empty function removes it.
    if (check)
        CloseChecks()[key] = std::move(check);
    else
        CloseChecks().erase(key);
}

bool CanCloseCurrentCase() {
    std::map<std::string, CloseCaseCheck> checks;
    {
        std::lock_guard<std::mutex> lock(g_closeCheckMutex);
        // The checks run on a copy, outside the lock, because std::mutex is not recursive and a
        // check that called SetCloseCaseCheck would otherwise block itself. A check removed in the
        // meantime can therefore still run once.
        checks = CloseChecks();
    }
    for (const auto& [key, check] : checks) {
        // Checks run in key order and the first refusal ends the loop, so later ones are not
        // asked. With none registered the case may close.
        if (!check())
            return false;
    }
    return true;
}
