/*
 * Lists, saves, deletes and finds the data groups of a case, working on the database the caller
 * passes or else on the open one found through the object registry. Saving and deleting are left
 * to the groups themselves, which get the manager as their sender; what they hand to
 * SendGroupEvent goes out on the event bus under the codes registered in the constructor. A
 * separate function derives the hidden content types from the current user's access level.
 */
#include "caselib/framework/datagroupmanager.h"

#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "binderdb/binderdbmanager.h"
#include "binderdb/binderschema.h"
#include "binderdb/groupsets.h"
#include "caselib/framework/binderuserinfo.h"

namespace bnd {

CDataGroupManager::CDataGroupManager() {
    for (int32_t code : {CGroupEvent::kDeleting, CGroupEvent::kDeleted, CGroupEvent::kAdded})
        RegisterEvent(CGroupEvent::kType, code);
}

CDataGroupManager::~CDataGroupManager() = default;

CBinderDB* CDataGroupManager::GetCurrentCaseDB() const {
    std::shared_ptr<ObjReg::CObjectRegistry> registry = GetObjectRegistry();
    std::shared_ptr<IBinderDBManager> manager;
    if (registry)
        manager = std::dynamic_pointer_cast<IBinderDBManager>(
            registry->GetRegisteredObject(ObjReg::TypeId(typeid(IBinderDBManager))));
    // No registry, no manager and no open case all end in a null db here, so one check covers the
    // three and callers get a usable pointer or an exception.
    CBinderDB* db = manager ? manager->GetBinderDB(IBinderDBManager::eMainInstance) : nullptr;
    if (!db)
        ThrowSDExceptionFn(kSDErrorInternal, "Unexpected NULL pointer.", nullptr, "DataGroup", __LINE__);
    return db;
}

void CDataGroupManager::GetVisibleGroups(std::vector<std::string>& names, std::vector<int32_t>& ids, CBinderDB* db) {
    SDLOG_DEBUG("bnd::CDataGroupManager::GetVisibleGroups");
    CBasicGroupQuerySet groups(CaseDB(db));
    CDataRestriction visible(bndSchema::kQvGroup, bndSchema::QvGroup::IsVisible, true);
    groups.AddModifier(&visible);
    // On failure both lists stay as they came; only the log tells this from a case without visible
    // groups.
    if (!groups.Open()) {
        SDLOG_ERROR("Failed to open group table.");
        return;
    }
    for (bool more = groups.MoveFirst(); more; more = groups.MoveNext()) {
        names.push_back(groups.m_strName);
        ids.push_back(static_cast<int32_t>(groups.m_nGroupId));
    }
}

int32_t CDataGroupManager::SaveGroups(const std::vector<CDataGroup*>& toSave, const std::vector<CDataGroup*>& toDelete,
                                      CBinderDB* db, bool useOnlyActiveCharacters) {
    SDLOG_DEBUG("bnd::CDataGroupManager::SaveGroups");
    CBinderDB* caseDb = CaseDB(db);
    // Null entries are skipped in both lists. An exception from one group ends the run, with the
    // groups before it already handled.
    for (CDataGroup* group : toDelete)
        if (group)
            group->Delete(caseDb, this);
    for (CDataGroup* group : toSave)
        if (group)
            group->Save(caseDb, this, useOnlyActiveCharacters);
    return static_cast<int32_t>(toSave.size());
}

bool CDataGroupManager::FindGroupByName(const std::string& name, int32_t& id, CBinderDB* db) {
    SDLOG_DEBUG("bnd::CDataGroupManager::FindGroupByName");
    // Set before the query, so a failed open and a missing name both leave the "none" id.
    id = CDataGroup::kNewGroupId;
    CFindGroupByNameQuerySet group(CaseDB(db), name);
    if (!group.Open() || !group.MoveFirst())
        return false;
    id = static_cast<int32_t>(group.m_nGroupId);
    return true;
}

void CDataGroupManager::SendGroupEvent(CGroupEvent* event) {
    SDLOG_DEBUG("bnd::CDataGroupManager::SendGroupEvent");
    if (event)
        Fire(event);
}

}  // namespace bnd

void GetUnavailableContentTypes(const std::shared_ptr<ObjReg::CObjectRegistry>& registry, std::set<int32_t>& types) {
    types.clear();
    if (!registry)
        return;
    auto user = std::dynamic_pointer_cast<IBinderUserInfo>(
        registry->GetRegisteredObject(ObjReg::TypeId(typeid(IBinderUserInfo))));
    if (user && user->GetAccessLevel() <= 0)
        types = {EGroupCategory::eOutlines, EGroupCategory::eKeyFacts, EGroupCategory::eCharacters,
                 EGroupCategory::eNotes};
}
