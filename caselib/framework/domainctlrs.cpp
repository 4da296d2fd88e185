/*
 * Three controllers, each a single object made by GetInstance on first use and deleted by
 * DestroyInstance, connect the open case to the event bus. The transcript controller registers its
 * events and resolves transcripts by query. The case information controller copies changes of name
 * and auto-tag colour into the open database object and reports whether the case is local or
 * secure. The user controller tracks whether the user table is empty, and asks the case
 * information controller for that state before it lets a user record be written.
 */
#include "caselib/framework/domainctlrs.h"

#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "binderdb/annotationsets.h"
#include "binderdb/binderdb.h"
#include "binderdb/casequeryset.h"
#include "binderdb/transcriptsets.h"
#include "binderdb/usersets.h"
#include "caselib/framework/appmanager.h"
#include "repository/manager/binderuser.h"

namespace bnd {

namespace {

// Owned here as plain pointers: set by GetInstance, deleted and nulled only by DestroyInstance.
// Pointers that callers got earlier are invalid after that.
CTxCtlr* g_pTxCtlr = nullptr;
CCaseInfoCtlr* g_pCaseInfoCtlr = nullptr;
CUserCtlr* g_pUserCtlr = nullptr;

constexpr int32_t kDatabaseSource = DrxEventType::kCaseDatabase;
constexpr int32_t kDatabaseOpened = DrxEventCode::kOpen;
constexpr int32_t kDatabaseClosed = DrxEventCode::kClose;
constexpr int32_t kUserTableSource = BinderDBEvent::TypeOfTable(bndSchema::kQvUser);

}  // namespace

// ---- transcripts ------------------------------------------------------------------

CTxCtlr* CTxCtlr::GetInstance() {
    if (!g_pTxCtlr) {
        g_pTxCtlr = new CTxCtlr;
        // Its shell part finds the open case through the registry's manager.
        g_pTxCtlr->SetObjectRegistry(::GetObjectRegistry());
        if (!g_pTxCtlr->Initialize())
            return nullptr;
    }
    return g_pTxCtlr;
}

void CTxCtlr::DestroyInstance() {
    if (!g_pTxCtlr)
        return;
    g_pTxCtlr->DeInitialize();
    delete g_pTxCtlr;
    g_pTxCtlr = nullptr;
}

CTxCtlr::~CTxCtlr() { UnregisterAll(); }

bool CTxCtlr::Initialize() {
    for (int32_t code : {DrxEventCode::kUpdated, DrxEventCode::kBeforeDelete, DrxEventCode::kDeleted,
                         DrxEventCode::kClosing, DrxEventCode::kBeforeAdd, DrxEventCode::kAdded})
        RegisterEvent(kEventSource, code);
    // Reads the global at call time instead of capturing this, so a call made without a controller
    // gives 0 and does not touch a deleted object.
    CBndSessionMgr::SetTranscriptIdResolver([](const std::string& title) -> int32_t {
        return g_pTxCtlr ? static_cast<int32_t>(g_pTxCtlr->GetTranscriptId(title)) : 0;
    });
    SDLOG_DEBUG("CTxCtlr Initialized");
    return true;
}

bool CTxCtlr::DeInitialize() {
    // The resolver is held outside the controller and would outlive it, so it is emptied before
    // the delete.
    CBndSessionMgr::SetTranscriptIdResolver({});
    SDLOG_DEBUG("CTxCtlr DeInitialized");
    return true;
}

CBinderDB* CTxCtlr::CaseDB() {
    // A registry released and made anew leaves the weak link empty.
    if (!CObjectRegistryHint::GetObjectRegistry())
        SetObjectRegistry(::GetObjectRegistry());
    return GetBinderDB(IBinderDBManager::eMainInstance);
}

bool CTxCtlr::GetTranscriptInfo(CTranscriptInfo& info, uint32_t transcriptId) {
    SDLOG_DEBUG("bnd::CTxCtlr::GetTranscriptInfo");
    CBinderDB* db = CaseDB();
    // The test of db comes first so that the lookup is never run without an open case.
    return db && GetTranscriptInfoById(db, transcriptId, info);
}

uint32_t CTxCtlr::GetTranscriptId(const std::string& guid) {
    SDLOG_DEBUG("bnd::CTxCtlr::GetTranscriptId");
    CBinderDB* db = CaseDB();
    if (!db)
        return 0;
    CTranscriptLookupByGUIDQuerySet set(db, guid);
    if (!set.Open())
        return 0;
    return set.GetFirstRowId();
}

// ---- case information -------------------------------------------------------------

CCaseInfoCtlr* CCaseInfoCtlr::GetInstance() {
    if (!g_pCaseInfoCtlr) {
        g_pCaseInfoCtlr = new CCaseInfoCtlr;
        if (!g_pCaseInfoCtlr->Initialize())
            return nullptr;
    }
    return g_pCaseInfoCtlr;
}

void CCaseInfoCtlr::DestroyInstance() {
    if (!g_pCaseInfoCtlr)
        return;
    g_pCaseInfoCtlr->DeInitialize();
    delete g_pCaseInfoCtlr;
    g_pCaseInfoCtlr = nullptr;
}

CCaseInfoCtlr::~CCaseInfoCtlr() {
    // Taken off the bus both as producer and as subscriber, so that no registration is left behind
    // for a deleted object.
    UnregisterAll();
    UnsubscribeAll();
}

bool CCaseInfoCtlr::Initialize() {
    // Producer and subscriber of the same event: a case name published under this source is what
    // Consume copies to the open database object.
    RegisterEvent(kEventSource, kChanged);
    Subscribe(kEventSource, kChanged);
    Subscribe(kAutoTagSource, kChanged);
    SDLOG_DEBUG("CCaseInfoCtlr Initialized");
    return true;
}

bool CCaseInfoCtlr::DeInitialize() {
    SDLOG_DEBUG("CCaseInfoCtlr DeInitialized");
    return true;
}

void CCaseInfoCtlr::Consume(CDrxEvent* event) {
    SDLOG_DEBUG("bnd::CCaseInfoCtlr::Consume");
    if (!event || event->GetCode() != kChanged)
        return;
    CBinderDB* db = GetCurrentBinderDB();
    if (!db)
        return;
    if (event->GetType() == kEventSource) {
        // Another event class under this source, or an event without a name, changes nothing.
        auto* info = dynamic_cast<CCaseInfoCtlrEvent*>(event);
        if (info && info->m_caseName)
            db->SetCaseName(*info->m_caseName);
    } else if (event->GetType() == kAutoTagSource && !event->GetFlag()) {
        // Reached only when the event's flag is clear. The colour is read back from the case row,
        // not from the event; without a row the database object keeps the one it has.
        CCaseQuerySet row(db, true);
        if (row.Open() && row.MoveFirst())
            db->SetAutoTagColor(row.m_nAutoTagColor);
    }
}

// Gives 1 for a local case, 0 for a secure one and -1 when the status flag cannot be read. No open
// case counts as local, which matches the 0 that GetSecureCaseState gives then.
int32_t CCaseInfoCtlr::GetLocalCaseState() {
    SDLOG_DEBUG("bnd::CCaseInfoCtlr::GetLocalCaseState");
    CBinderDB* db = GetCurrentBinderDB();
    if (!db)
        return 1;
    const int32_t secure = GetCaseStatusFlag(db, kSecureCaseBit);
    if (secure < 0)
        return -1;
    return secure ? 0 : 1;
}

int32_t CCaseInfoCtlr::GetSecureCaseState() {
    SDLOG_DEBUG("bnd::CCaseInfoCtlr::GetSecureCaseState");
    CBinderDB* db = GetCurrentBinderDB();
    if (!db)
        return 0;
    const int32_t secure = GetCaseStatusFlag(db, kSecureCaseBit);
    // Must precede the conversion below: a negative status is nonzero and would otherwise pass for
    // a secure case.
    if (secure < 0)
        return -1;
    return secure ? 1 : 0;
}

// ---- users ------------------------------------------------------------------------

CUserCtlr* CUserCtlr::GetInstance() {
    if (!g_pUserCtlr) {
        g_pUserCtlr = new CUserCtlr;
        if (!g_pUserCtlr->Initialize())
            return nullptr;
    }
    return g_pUserCtlr;
}

void CUserCtlr::DestroyInstance() {
    if (!g_pUserCtlr)
        return;
    g_pUserCtlr->DeInitialize();
    delete g_pUserCtlr;
    g_pUserCtlr = nullptr;
}

CUserCtlr::~CUserCtlr() { UnsubscribeAll(); }

bool CUserCtlr::Initialize() {
    for (int32_t code : {DrxEventCode::kAdded, DrxEventCode::kDeleted, DrxEventCode::kUpdated})
        Subscribe(kUserTableSource, code);
    Subscribe(kDatabaseSource, kDatabaseOpened);
    Subscribe(kDatabaseSource, kDatabaseClosed);
    SDLOG_DEBUG("CUserCtlr Initialized");
    return true;
}

bool CUserCtlr::DeInitialize() {
    SDLOG_DEBUG("CUserCtlr DeInitialized");
    return true;
}

void CUserCtlr::Consume(CDrxEvent* event) {
    if (!event)
        return;
    // A closed database is not queried; the flag just goes back to false. The other subscribed
    // events, a database opening or a user row added, deleted or updated, lead to a new look at
    // the table.
    if (event->GetType() == kDatabaseSource && event->GetCode() == kDatabaseClosed)
        m_bEmptyUserTable = false;
    else
        RecomputeEmptyUserTable();
}

void CUserCtlr::RecomputeEmptyUserTable() {
    // Cleared first, so that no case, no connection or a failed open does not read as an empty
    // table. Only a query that opened and has no first row sets it.
    m_bEmptyUserTable = false;
    CBinderDB* db = GetCurrentBinderDB();
    if (!db || db->GetConnected() != 1)
        return;
    CUserQuerySet users(db);
    if (users.Open())
        m_bEmptyUserTable = !users.MoveFirst();
}

bool CUserCtlr::UpdateUserEx(NGRepos::CBinderUser* user, CBinderDB* db) {
    SDLOG_DEBUG("bnd::CUserCtlr::UpdateUserEx");
    CCaseInfoCtlr* caseInfo = CCaseInfoCtlr::GetInstance();
    // A missing controller is treated like an unreadable status, so both end in the exception
    // below before anything is written.
    const int32_t state = caseInfo ? caseInfo->GetLocalCaseState() : -1;
    const bool local = user && user->IsLocalUser();
    if (state == -1)
        ThrowSDExceptionFn(kSDErrorDatabase, "Status of the case could not be determined.\n", nullptr, __FILE__,
                           __LINE__, true);
    // This mismatch is only logged and the update goes on, while a local user in a secure case
    // (state 0) is refused. A null user passes both checks and makes UpdateUser return false.
    if (state == 1 && user && !local)
        SD_LOG_LOCATED(3, "Secure (managed) user attempting to open local case?");
    if (state == 0 && local)
        ThrowSDExceptionFn(kSDErrorDatabase, "Secure cases may not be opened by a local user.\n", nullptr, __FILE__,
                           __LINE__, true);
    return UpdateUser(user, db);
}

bool CUserCtlr::UpdateUser(NGRepos::CBinderUser* user, CBinderDB* db) {
    SDLOG_DEBUG("bnd::CUserCtlr::UpdateUser");
    if (!user)
        return false;
    if (!db)
        db = GetCurrentBinderDB();
    if (!db)
        return false;
    // The user's id decides between the two ways on: a row found under it is overwritten,
    // otherwise a new one is added.
    CUserByIdQuerySet row(db, user->m_nUserId);
    if (!row.Open())
        return false;
    if (row.MoveFirst()) {
        row.SetFromUser(*user);
        return row.UpdateCurrentRecord();
    }
    row.SetFromUser(*user);
    if (!row.AddNewRecord())
        return false;
    // The caller's object takes over the id of the new row, so that a later update finds that row
    // instead of adding another. A row id of 0 leaves the old id in place.
    if (row.GetCurrentRowId() != 0)
        user->m_nUserId = row.GetCurrentRowId();
    return true;
}

}  // namespace bnd
