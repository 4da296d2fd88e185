// The data-group manager of the open case: the registered object through
// which the user interface lists, saves, deletes and finds the case's data
// groups (binderdb/datagroup.h), and which carries every group event
// (type 8300) to the event bus as the producer "GroupCtlr".
//
// The case-open wizard makes it and registers it in the object registry
// under bnd::IDataGroupManager. Operations that take a case database use
// the open case's (the registry's IBinderDBManager, instance 0) when given
// none.
//
// Ownership: the groups handed in stay the caller's; the manager keeps
// none. Threads: the user-interface thread. Failures: the groups' own
// exceptions pass through (CSDException*, binderdb/datagroup.h); without a
// registry, a case-database manager or an open case the manager throws
// type 8 "Unexpected NULL pointer.".
#pragma once

#include "base/objectregistry.h"
#include "binderdb/datagroup.h"
#include "util/eventbus.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CBinderDB;

namespace bnd {

class IDataGroupManager : public ObjReg::CRegisteredObjectBase, public ISendGroupEvent {
public:
    IDataGroupManager() { AddType(); }
    ~IDataGroupManager() override = default;

    // Appends the name and id of every visible group (IsVisible = 1), by
    // group id; the lists are not emptied first.
    virtual void GetVisibleGroups(std::vector<std::string>& names, std::vector<int32_t>& ids, CBinderDB* db) = 0;
    // Deletes the groups of toDelete, then saves those of toSave, each in
    // list order, with the manager as their sender. The number of groups
    // to save.
    virtual int32_t SaveGroups(const std::vector<CDataGroup*>& toSave, const std::vector<CDataGroup*>& toDelete,
                               CBinderDB* db, bool useOnlyActiveCharacters) = 0;
    // The id of the group of that name (the database's text comparison);
    // false and -1 when there is none.
    virtual bool FindGroupByName(const std::string& name, int32_t& id, CBinderDB* db) = 0;
    virtual bool CanManageGroups() = 0;
};

class CDataGroupManager : public IDataGroupManager, public CEventProducer {
public:
    // Registers the producer for (8300, 8), (8300, 9) and (8300, 11).
    CDataGroupManager();
    ~CDataGroupManager() override;

    std::string ProducerName() const override { return "GroupCtlr"; }

    void GetVisibleGroups(std::vector<std::string>& names, std::vector<int32_t>& ids, CBinderDB* db) override;
    int32_t SaveGroups(const std::vector<CDataGroup*>& toSave, const std::vector<CDataGroup*>& toDelete,
                       CBinderDB* db, bool useOnlyActiveCharacters) override;
    bool FindGroupByName(const std::string& name, int32_t& id, CBinderDB* db) override;
    bool CanManageGroups() override { return true; }
    // Fires the event on the bus; the caller keeps it.
    void SendGroupEvent(CGroupEvent* event) override;

    // The open case database through the manager's registry; throws type 8
    // when there is none.
    CBinderDB* GetCurrentCaseDB() const;

private:
    CBinderDB* CaseDB(CBinderDB* given) const { return given ? given : GetCurrentCaseDB(); }
};

}  // namespace bnd

// The content types the current user may not see in a group (for
// CDataGroup::DisableTypes): outlines, key facts, characters and notes
// (4 to 7) when the registry's IBinderUserInfo has an access level of 0 or
// less; none without a registry or a registered user. Emptied first.
void GetUnavailableContentTypes(const std::shared_ptr<ObjReg::CObjectRegistry>& registry, std::set<int32_t>& types);
