// QVDB::IBusiness, a business entity of the repository (a firm, with its
// users and their business roles), and QVDB::IBusinessFactory.
#pragma once

#include "repository/firebird/entries.h"
#include "repository/firebird/ientity.h"

#include <vector>

namespace QVDB {

class QVDB_EXPORT IBusiness : public INamedEntity {
public:
    IBusiness();
    // 0
    ~IBusiness() override;
    // 1-7: the entity operations (ientity.h).
    // 8: the entity's users.
    virtual void GetUsers(std::vector<SUserEntry>& list) = 0;
    // 9: the users whose business role grants the permission.
    virtual void GetUsersWithPerm(const QVFC::LString& serviceId, const QVFC::LString& permissionId,
                                  std::vector<SUserEntry>& list) = 0;
    // 10, 11: membership of a user.
    virtual bool AddUser(const QVFC::LIdent& user) = 0;
    virtual bool RemoveUser(const QVFC::LIdent& user) = 0;

    QVFC::LString address1;
    QVFC::LString address2;
    QVFC::LString suburb;
    QVFC::LString city;
    QVFC::LString postcode;
    QVFC::LString country;
    QVFC::LString phone;
    QVFC::LString fax;
    QVFC::LString displayName;
    char type = 0;
    char billable = 0;
    // A further identifier that the Firebird back end never reads or writes.
    QVFC::LIdent otherUid;
};

class QVDB_EXPORT IBusinessFactory : public IFactory {
public:
    IBusinessFactory();
    // 0
    ~IBusinessFactory() override;
    // 1, 2: Create and Count (ientity.h).
    // 3: empty when there is none.
    virtual QVFC::TPtr<IBusiness> FindByUID(const QVFC::LIdent& uid) = 0;
    // 4: inserts the entity under uid; the identifier it is stored under.
    virtual QVFC::LIdent Add(QVFC::TPtr<IBusiness>& item, const QVFC::LIdent* uid) = 0;
    // 5
    virtual void GetBusinesses(std::vector<SBusinessEntry>& list) = 0;
    // 6: moves the entity from one identifier to another.
    virtual void Replace(const QVFC::LIdent& oldUid, const QVFC::LIdent& newUid, QVFC::TPtr<IBusiness>& item) = 0;
};

}  // namespace QVDB
