// The annotation, issue-mark and session objects of the SQL Server
// repository back end. Annotations and issue marks are not kept in this
// repository; their one question to it is whether a lock may be taken,
// which is refused while their owner has the case offline. Sessions are
// shells: every operation answers a fixed value and writes nothing.
//
// Failure: the lock test's read turns what escapes into a repository
// exception naming it ("LAnnotationImpl::Lock", "LIssueMarkImpl::Lock"); a
// failed statement or a missing case-user row answers "locked" (0).
#pragma once

#include "repository/business/repdbqueryset.h"
#include "repository/firebird/icontent.h"
#include "repository/firebird/isession.h"

namespace NGDB {

// The answers of a lock test.
enum EOwnerLockResult : int32_t {
    eOwnerLockTaken = 0,
    // The owner has the case offline.
    eOwnerLockOffline = 1,
};

class LAnnotationImpl : public QVDB::IAnnotation, public CRepDBSimpleQuerySet {
public:
    explicit LAnnotationImpl(const QVFC::TPtr<IDatabase>& db);
    ~LAnnotationImpl() override;

    bool Store(int32_t) override { return false; }
    bool Delete() override { return false; }
    // From the owner's case-user state in the annotation's case; the
    // argument is not read. Logs the refusal.
    int32_t Lock(QVFC::LIdent& user) override;
    bool Unlock(QVFC::LIdent&) override { return true; }
};

class LIssueMarkImpl : public QVDB::IIssueMark, public CRepDBSimpleQuerySet {
public:
    explicit LIssueMarkImpl(const QVFC::TPtr<IDatabase>& db);
    ~LIssueMarkImpl() override;

    bool Store(int32_t) override { return false; }
    bool Delete() override { return false; }
    // From the mark's user's case-user state in its case; the argument is
    // not read.
    int32_t Lock(QVFC::LIdent& user) override;
    bool Unlock(QVFC::LIdent&) override { return true; }
};

class LSessionImpl : public QVDB::ISession, public CRepDBSimpleQuerySet {
public:
    explicit LSessionImpl(const QVFC::TPtr<IDatabase>& db);
    // Logs the session's identifier at debug level.
    ~LSessionImpl() override;

    bool Store(int32_t) override { return false; }
    bool Delete() override { return false; }
    void Reserved8(intptr_t) override {}
    bool AddUser(const QVFC::LIdent&) override { return false; }
    bool RemoveUser(const QVFC::LIdent&) override { return false; }
    // The list stays as given.
    void GetQuarrels(std::vector<QVDB::SQuarrelEntry>&) override {}
    bool AddQuarrel(const QVFC::LIdent&) override { return false; }
    bool RemoveQuarrel(const QVFC::LIdent&) override { return false; }
    void Reserved14(intptr_t) override {}
    void Reserved15(intptr_t) override {}
    QVFC::LIdent Reserved16() override { return QVFC::LIdent(); }
    void Reserved17() override {}
    void Reserved18() override {}
    void Reserved19() override {}
    void Reserved20() override {}
};

}  // namespace NGDB
