// QVDB::ISession, a session of the repository (users and quarrels gathered
// for a hearing), and QVDB::ISessionFactory.
#pragma once

#include "foundation/ldate.h"
#include "repository/firebird/entries.h"
#include "repository/firebird/ientity.h"

#include <cstdint>
#include <vector>

namespace QVDB {

class QVDB_EXPORT ISession : public INamedEntity {
public:
    ISession();
    // 0
    ~ISession() override;
    // 1-7: the entity operations (ientity.h).
    // 8: does nothing.
    virtual void Reserved8(intptr_t unused) = 0;
    // 9, 10: the session's users.
    virtual bool AddUser(const QVFC::LIdent& user) = 0;
    virtual bool RemoveUser(const QVFC::LIdent& user) = 0;
    // 11-13: the session's quarrels.
    virtual void GetQuarrels(std::vector<SQuarrelEntry>& list) = 0;
    virtual bool AddQuarrel(const QVFC::LIdent& quarrel) = 0;
    virtual bool RemoveQuarrel(const QVFC::LIdent& quarrel) = 0;
    // 14-20: stubs in the Firebird back end.
    virtual void Reserved14(intptr_t unused) = 0;
    virtual void Reserved15(intptr_t unused) = 0;
    virtual QVFC::LIdent Reserved16() = 0;
    virtual void Reserved17() = 0;
    virtual void Reserved18() = 0;
    virtual void Reserved19() = 0;
    virtual void Reserved20() = 0;

    // Members no Firebird operation reads or writes.
    QVFC::LIdent otherUid;
    QVFC::LDate date1{0};
    QVFC::LDate date2{0};
    QVFC::LDate date3{0};
    QVFC::LDate date4{0};
};

class QVDB_EXPORT ISessionFactory : public IFactory {
public:
    ISessionFactory();
    // 0
    ~ISessionFactory() override;
    // 1, 2: Create and Count (ientity.h).
    // 3: empty when there is none.
    virtual QVFC::TPtr<ISession> FindByUID(const QVFC::LIdent& uid) = 0;
    // 4: inserts the session under the wanted identifier; the identifier,
    // or an empty one.
    virtual QVFC::LIdent Add(QVFC::TPtr<ISession>& item, const QVFC::LIdent* uid) = 0;
    // 5
    virtual void GetSessions(std::vector<SSessionEntry>& list) = 0;
};

}  // namespace QVDB
