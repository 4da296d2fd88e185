// The user-session rows of the repository database (QVWEBSESSION) and the
// report rows that belong to them (QVWEBSESSIONREPORT): the entity objects
// NGDB::LWebSessionImpl and NGDB::LWebSessionReportImpl and their factories
// NGDB::LWebSessionFactoryImpl (number 23) and
// NGDB::LWebSessionReportFactoryImpl (number 24).
//
// Dates of the session table hold UTC: a found session's last update is
// turned into local time, and every store stamps the server's UTC clock.
// A report row names its session as the session row does.
//
// Ownership: every object holds the builder's database handle. Threads:
// reads hold the handle's lock; writes and the sweep take none. Failure:
// statements log and answer false or empty; exceptions of reads become
// repository exceptions naming the operation.
#pragma once

#include "repository/business/iwebsession.h"
#include "repository/business/repdbqueryset.h"

namespace NGDB {

class LWebSessionImpl : public QVDB::IWebSession, public CRepDBSimpleQuerySet {
public:
    explicit LWebSessionImpl(const QVFC::TPtr<IDatabase>& db);
    ~LWebSessionImpl() override;

    // Empty access token, application and machine are written as NULL; the
    // last-update field is left as it is.
    bool Store(int32_t option = 0) override;
    bool Delete() override;
    // Failures are logged only.
    void SetFlag(uint32_t bits) override;
};

class LWebSessionReportImpl : public QVDB::IWebSessionReport, public CRepDBSimpleQuerySet {
public:
    explicit LWebSessionReportImpl(const QVFC::TPtr<IDatabase>& db);
    ~LWebSessionReportImpl() override;

    bool Store(int32_t option = 0) override;
    bool Delete() override;
};

class LWebSessionFactoryImpl : public QVDB::IWebSessionFactory, public CRepDBSimpleQuerySet {
public:
    explicit LWebSessionFactoryImpl(const QVFC::TPtr<IDatabase>& db);
    ~LWebSessionFactoryImpl() override;

    QVFC::TPtr<QVDB::IEntity> Create() override;
    int32_t Count() override;
    // Up to five new identifiers are tried.
    QVFC::LIdent Add(QVFC::TPtr<QVDB::IWebSession>& session) override;
    QVFC::TPtr<QVDB::IWebSession> FindByID(const QVFC::LString& id) override;
    void SetFlag(const QVFC::LString& id, uint32_t bits) override;
    void ExpireStale(const QVFC::LString& expiryId, int32_t idleSeconds, bool includeFlagged) override;
    void CollectStale(const QVFC::LString& expiryId, int32_t idleSeconds, std::vector<QVDB::SStaleSession>& list,
                      bool includeFlagged) override;
    // Reads without the handle's lock, on a query set of its own.
    void ListExpired(const QVFC::LString& expiryId, std::vector<QVDB::SStaleSession>& list) override;
    void DeleteExpired(const QVFC::LString& expiryId) override;

    // A new session identifier: a new GUID's lower-case text, no braces.
    static QVFC::LString NewSessionId();
};

class LWebSessionReportFactoryImpl : public QVDB::IWebSessionReportFactory, public CRepDBSimpleQuerySet {
public:
    explicit LWebSessionReportFactoryImpl(const QVFC::TPtr<IDatabase>& db);
    ~LWebSessionReportFactoryImpl() override;

    QVFC::TPtr<QVDB::IEntity> Create() override;
    int32_t Count() override;
    QVFC::LIdent Add(QVFC::TPtr<QVDB::IWebSessionReport>& report) override;
    void FindBySessionAndType(std::vector<QVDB::SWebSessionReportEntry>& list, const QVFC::LString& sessionId,
                              int32_t reportType) override;
    int32_t GetReportType(const QVFC::LString& sessionId, const QVFC::LString& reportGuid) override;
    void FindBySession(std::vector<QVDB::SWebSessionReportEntry>& list, const QVFC::LString& sessionId) override;
    void DeleteBySession(const QVFC::LString& sessionId) override;

private:
    void ReadEntries(const char* context, const std::string& sql, const std::vector<ado::Variant>& params,
                     std::vector<QVDB::SWebSessionReportEntry>& list);
};

}  // namespace NGDB
