// The Firebird back end's business entities: LBusinessImpl, one row of
// QVBusinessEntity with its members (QVBusinessEntityUser) and their business
// roles, and LBusinessFactoryImpl, which finds, counts, lists, adds and
// renumbers them. Identifiers for new entities come from the identifier
// factory before Add is called.
//
// Threads and failure: as every repository operation (database.h): the
// database object's lock for each statement; kit errors raised through
// ThrowDatabaseEx with the operation's name.
#pragma once

#include "repository/firebird/database.h"
#include "repository/firebird/ibusiness.h"

namespace QVDB {

class LBusinessImpl : public IBusiness, public DBImpl {
public:
    explicit LBusinessImpl(const QVFC::TPtr<IDatabase>& database);
    ~LBusinessImpl() override;

    // Writes nothing: a business entity is written by its factory's Add.
    bool Store(int32_t option) override;
    // Deletes the entity's QVBusinessEntity row.
    bool Delete() override;
    void GetUsers(std::vector<SUserEntry>& list) override;
    // Whether the grant is in force is not tested.
    void GetUsersWithPerm(const QVFC::LString& serviceId, const QVFC::LString& permissionId,
                          std::vector<SUserEntry>& list) override;
    // Through the repository's membership procedures.
    bool AddUser(const QVFC::LIdent& user) override;
    bool RemoveUser(const QVFC::LIdent& user) override;
};

class LBusinessFactoryImpl : public IBusinessFactory, public DBImpl {
public:
    explicit LBusinessFactoryImpl(const QVFC::TPtr<IDatabase>& database);
    ~LBusinessFactoryImpl() override;

    QVFC::TPtr<IEntity> Create() override;
    int32_t Count() override;
    QVFC::TPtr<IBusiness> FindByUID(const QVFC::LIdent& uid) override;
    // Inserts the entity under *uid unless an entity has that identifier
    // already; the identifier, or an empty one (nothing written) without an
    // entity or an identifier. The entity's own identifier is not changed.
    QVFC::LIdent Add(QVFC::TPtr<IBusiness>& item, const QVFC::LIdent* uid) override;
    void GetBusinesses(std::vector<SBusinessEntry>& list) override;
    // Adds the entity under the new identifier, then moves members, business
    // roles, cases, sessions and log rows from the old one and deletes it.
    // Without the external transaction the Add commits on its own first.
    // An empty new identifier, or the old one, moves nothing.
    void Replace(const QVFC::LIdent& oldUid, const QVFC::LIdent& newUid, QVFC::TPtr<IBusiness>& item) override;
};

}  // namespace QVDB
