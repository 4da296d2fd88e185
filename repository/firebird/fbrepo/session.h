// LSessionImpl and LSessionFactoryImpl: the sessions of the repository
// (QVSession rows), their users (through the repository's procedures) and
// their quarrels (QVSessionQuarrel).
//
// Ownership: each object holds the builder's database object for its life.
// Threads: no lock of their own; statements run under the database object's
// lock. A session object belongs to one thread at a time.
// Failure: database operations raise QVDB::Exception named
// "ISession::<method>", "ISessionFactory::<method>" or, for the users,
// "StoredProc::AddSessionUser" / "StoredProc::RemoveSessionUser".
#pragma once

#include "repository/firebird/database.h"
#include "repository/firebird/isession.h"

namespace QVDB {

class LSessionImpl : public ISession, public DBImpl {
public:
    explicit LSessionImpl(const QVFC::TPtr<IDatabase>& database);
    ~LSessionImpl() override;

    // Nothing is written: a session's name never changes here; false.
    bool Store(int32_t option) override;
    // The session row (its links go with it by the schema's keys); true.
    bool Delete() override;
    void Reserved8(intptr_t) override {}
    // The procedure's success flag.
    bool AddUser(const QVFC::LIdent& user) override;
    bool RemoveUser(const QVFC::LIdent& user) override;
    // The session's quarrels of type 0.
    void GetQuarrels(std::vector<SQuarrelEntry>& list) override;
    // True; a duplicate link raises the translated database error.
    bool AddQuarrel(const QVFC::LIdent& quarrel) override;
    // True whether or not the link existed.
    bool RemoveQuarrel(const QVFC::LIdent& quarrel) override;
    void Reserved14(intptr_t) override {}
    void Reserved15(intptr_t) override {}
    QVFC::LIdent Reserved16() override { return {}; }
    void Reserved17() override {}
    void Reserved18() override {}
    void Reserved19() override {}
    void Reserved20() override {}
};

class LSessionFactoryImpl : public ISessionFactory, public DBImpl {
public:
    explicit LSessionFactoryImpl(const QVFC::TPtr<IDatabase>& database);
    ~LSessionFactoryImpl() override;

    QVFC::TPtr<IEntity> Create() override;
    int32_t Count() override;
    QVFC::TPtr<ISession> FindByUID(const QVFC::LIdent& uid) override;
    // Null uid: an empty identifier, nothing written. An identifier in use:
    // that identifier, the row left as it is. Otherwise the row is inserted
    // (open, with the session's name; an empty name for an empty pointer)
    // and the identifier returned; the session object is not changed.
    QVFC::LIdent Add(QVFC::TPtr<ISession>& item, const QVFC::LIdent* uid) override;
    // Every session, closed ones too; the business identifier stays empty.
    void GetSessions(std::vector<SSessionEntry>& list) override;
};

}  // namespace QVDB
