/*
 * Adds and updates key facts in the open case, firing one event before the write and another once
 * it has succeeded. Permission is tested before either event, and the write is left to a
 * CKeyFactSqlProc made for that one call, whose flag tells insert (true) from update (false). Link
 * changes between annotations and key facts are only announced here. All callers share one
 * controller, which GetInstance registers with the bus before handing it out.
 */
#include "caselib/framework/keyfactctlr.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "binderdb/annotationsets.h"
#include "binderdb/binderdb.h"
#include "caselib/framework/projectmanager.h"

#include <algorithm>

namespace bnd {

namespace {

// Created and deleted without a lock, which holds only while callers stay on one thread.
CKeyFactCtlr* g_pKeyFactCtlr = nullptr;

bool IsListed(const std::vector<int32_t>& ids, int32_t id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

// The event owns its copy, so later changes to the caller's record do not reach it. Without a
// record m_pKeyFact is null, and listeners must test it.
CKeyFactCtlrEvent::CKeyFactCtlrEvent(int32_t code, int32_t keyFactId, const CKeyFactInfo* record, int32_t value,
                                     int32_t secondValue)
    : CDrxEvent(kType, code),
      m_nKeyFactId(keyFactId),
      m_nValue(value),
      m_pKeyFact(record ? std::make_unique<CKeyFactInfo>(*record) : nullptr),
      m_nSecondValue(secondValue) {}

CKeyFactCtlr* CKeyFactCtlr::GetInstance() {
    if (!g_pKeyFactCtlr) {
        g_pKeyFactCtlr = new CKeyFactCtlr;
        if (!g_pKeyFactCtlr->Initialize())
            return nullptr;
    }
    return g_pKeyFactCtlr;
}

// Clearing the pointer lets a later GetInstance build a new controller. Pointers handed out before
// this call are no longer valid.
void CKeyFactCtlr::DestroyInstance() {
    delete g_pKeyFactCtlr;
    g_pKeyFactCtlr = nullptr;
}

CKeyFactCtlr::~CKeyFactCtlr() {
    UnregisterAll();
    UnsubscribeAll();
}

bool CKeyFactCtlr::Initialize() {
    for (int32_t code : {DrxEventCode::kActivate, DrxEventCode::kSelect, DrxEventCode::kBeforeAdd, DrxEventCode::kAdded,
                         DrxEventCode::kBeforeChange, DrxEventCode::kChanged, DrxEventCode::kBeforeDelete,
                         DrxEventCode::kDeleted})
        RegisterEvent(CKeyFactCtlrEvent::kType, code);
    SDLOG_DEBUG("CKeyFactCtlr Initialized");
    return true;
}

void CKeyFactCtlr::SendKeyFactEvent(int32_t keyFactId, int32_t code, const CKeyFactInfo* record, int32_t value,
                                    int32_t secondValue) {
    CKeyFactCtlrEvent event(code, keyFactId, record, value, secondValue);
    Fire(&event);
}

bool CKeyFactCtlr::AddKeyFact(CKeyFactInfo& record, const std::vector<int32_t>* issues,
                              const std::vector<int32_t>* sources, const std::vector<int32_t>* characters) {
    SDLOG_DEBUG("bnd::CKeyFactCtlr::AddKeyFact");
    if (!HasPermissionLevel(2)) {
        SD_LOG_LOCATED(2, FormatPermissionMessage("create", "Key Facts"));
        return false;
    }
    // The id sent here is whatever the record holds before the insert. If it enters with 0 and the
    // batch stores 57, event 10 carries 0 and event 11 carries 57.
    SendKeyFactEvent(static_cast<int32_t>(record.KeyFactId), CKeyFactCtlrEvent::kBeforeInsert, nullptr, 0, -1);
    bool inserted = false;
    if (CBinderDB* db = GetCurrentBinderDB()) {
        CKeyFactSqlProc insert(db, true);
        inserted = insert.Insert(record, issues, sources, characters);
    }
    // Having no open case ends here too, since inserted is then still false. Event 10 has already
    // gone out, so a listener cannot count on event 11 following it.
    if (!inserted)
        ThrowSDExceptionFn(kSDErrorUser, "An internal error occurred while adding a key fact.", nullptr, __FILE__,
                           __LINE__, true);
    SendKeyFactEvent(static_cast<int32_t>(record.KeyFactId), CKeyFactCtlrEvent::kInserted, &record, 0, -1);
    return true;
}

uint32_t CKeyFactCtlr::UpdateKeyFact(const CKeyFactRequiredInfo& oldRecord, const CKeyFactInfo* newRecord,
                                     const std::vector<int32_t>* issues, const std::vector<int32_t>* sources,
                                     const std::vector<int32_t>* characters) {
    SDLOG_DEBUG("bnd::CKeyFactCtlr::UpdateKeyFact");
    // Starting from the failure value covers the paths that never reach the batch: a refused
    // permission and no open case.
    uint32_t result = CKeyFactSqlProc::eUpdateFailed;
    try {
        // The right to edit is judged by the owner in the old record, not by one the new record
        // may name.
        if (!CanEditItemOf(static_cast<int32_t>(oldRecord.UserId))) {
            SD_LOG_LOCATED(2, FormatPermissionMessage("update", "Key Facts"));
            return result;
        }
        const auto id = static_cast<int32_t>(oldRecord.KeyFactId);
        SendKeyFactEvent(id, CKeyFactCtlrEvent::kBeforeUpdate, nullptr, 0, -1);
        CBinderDB* db = GetCurrentBinderDB();
        if (db) {
            CKeyFactSqlProc update(db, false);
            result = static_cast<uint32_t>(update.Update(oldRecord, newRecord, issues, sources, characters));
        }
        // A key fact that another user has deleted gives neither an event nor a log entry; the
        // caller learns of it only from the result. Other failures are logged.
        if (result == CKeyFactSqlProc::eUpdated)
            SendKeyFactEvent(id, CKeyFactCtlrEvent::kUpdated, newRecord, 0, -1);
        else if (result != CKeyFactSqlProc::eKeyFactDeleted)
            SD_LOG_LOCATED(2, FormatPermissionMessage("update", "Key Facts"));
    } catch (CSDException* caught) {
        // TakeException takes over the caught pointer and release passes it on to the reporting
        // call. The result is set again because it may already say updated when something after
        // the write throws.
        ReportSDException(TakeException(caught).release(), nullptr, true);
        result = CKeyFactSqlProc::eUpdateFailed;
    } catch (CException* caught) {
        ReportMFCException(TakeException(caught).release(), nullptr);
        result = CKeyFactSqlProc::eUpdateFailed;
    }
    return result;
}

void CKeyFactCtlr::UpdateAnnotKeyFactAssociations(uint32_t annotationId, const std::vector<int32_t>& oldIds,
                                                  const std::vector<int32_t>& newIds) {
    SDLOG_DEBUG("bnd::CKeyFactCtlr::UpdateAnnotKeyFactAssociations");
    const auto annotation = static_cast<int32_t>(annotationId);
    // The two loops send only the differences, removals first. With old ids {1, 2, 3} and new ids
    // {2, 3, 4}, key fact 1 is sent with value 2 and key fact 4 with value 1, while 2 and 3 stay
    // silent. The annotation id travels as the second value, which is -1 in the add and update
    // events.
    for (int32_t id : oldIds)
        if (!IsListed(newIds, id))
            SendKeyFactEvent(id, CKeyFactCtlrEvent::kAnnotationLink, nullptr, CKeyFactCtlrEvent::kLinkRemoved,
                             annotation);
    for (int32_t id : newIds)
        if (!IsListed(oldIds, id))
            SendKeyFactEvent(id, CKeyFactCtlrEvent::kAnnotationLink, nullptr, CKeyFactCtlrEvent::kLinkAdded,
                             annotation);
}

}  // namespace bnd
