// Opening a case from requirements: what kind of case database to make and
// how to open it (the requirement classes), the instantiators that make and
// open one (CBinderDBInst, CBinderDBInstEx) and the instance manager that
// holds the open case as instance 0 and second connections to it under
// other numbers (CBinderDBInstExManager), registered by type.
//
// Ownership: the manager owns its instantiators, they own their databases
// (closed and deleted by Close / CloseAll). Instance 2, the content locks'
// renewal connection, is made with its events off. Threads: the host's
// user-interface thread (a lock asks for instance 2 there before its timer
// starts); no locks. Failures: answers and last error texts;
// nothing throws out of the manager.
#pragma once

#include "binderdb/binderdb.h"
#include "binderdb/casecreation.h"
#include "binderdb/rasclient.h"
#include "binderdb/versionupgrade.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

// Where a case's search object comes from (the case library's provider asks
// the open case's word-index manager).
class ISearchRLProvider {
public:
    virtual ~ISearchRLProvider() = default;
};

class CCreateBinderDbRequirements {
public:
    explicit CCreateBinderDbRequirements(int32_t kind = 0) : m_nCreationKind(kind) {}
    virtual ~CCreateBinderDbRequirements() = default;
    // 0 a plain case database, 1 a local or network case, 2 remote access.
    int32_t m_nCreationKind;
};

class CCreateLocalDbRequirements : public CCreateBinderDbRequirements {
public:
    CCreateLocalDbRequirements() : CCreateBinderDbRequirements(1) {}
    std::shared_ptr<ISearchRLProvider> m_searchProvider;
};

class CCreateRasDbRequirements : public CCreateBinderDbRequirements {
public:
    CCreateRasDbRequirements() : CCreateBinderDbRequirements(2) {}
    std::string m_strLocalProjectFolder;
    CRASConnectionInfo m_connectionInfo;
};

class COpenBinderDbRequirements {
public:
    COpenBinderDbRequirements(int32_t location, int32_t method) : m_nLocationKind(location), m_nOpenMethod(method) {}
    virtual ~COpenBinderDbRequirements() = default;
    // 1 local or network (0 taken as local), 2 remote access.
    int32_t m_nLocationKind;
    // 1 explicit, 2 implicit, 0 remote access.
    int32_t m_nOpenMethod;
    int32_t m_nCaseId = 0;
    std::string m_strCaseName;
    std::string m_strProjectPath;
    // Decides an older case's upgrade (none: the case is not upgraded).
    std::shared_ptr<IVersionUpgrade::IVersionUpgradeCallback> m_pUpgradeCallback;
};

class COpenExplicitBinderDbRequirements : public COpenBinderDbRequirements {
public:
    explicit COpenExplicitBinderDbRequirements(int32_t location = 1) : COpenBinderDbRequirements(location, 1) {}
    CQVDataSqlServer m_dataSource;
};

class COpenImplicitBinderDbRequirements : public COpenBinderDbRequirements {
public:
    explicit COpenImplicitBinderDbRequirements(int32_t location = 1) : COpenBinderDbRequirements(location, 2) {}
};

class COpenExplicitLocalBinderDbRequirements : public COpenExplicitBinderDbRequirements {};
class COpenImplicitLocalBinderDbRequirements : public COpenImplicitBinderDbRequirements {};
class COpenRasBinderDbRequirements : public COpenBinderDbRequirements {
public:
    COpenRasBinderDbRequirements() : COpenBinderDbRequirements(2, 0) {}
};

// The pair the case-open wizard hands over; owns both.
class CBinderDBRequirements {
public:
    CBinderDBRequirements(std::unique_ptr<CCreateBinderDbRequirements> create,
                          std::unique_ptr<COpenBinderDbRequirements> open, bool includeRealtime = false)
        : m_pCreateReq(std::move(create)), m_pOpenReq(std::move(open)), m_bIncludeRealtime(includeRealtime) {}
    virtual ~CBinderDBRequirements() { Release(); }
    void Release();
    std::string GetProjectPath() const;
    CCreateBinderDbRequirements* GetCreate() const { return m_pCreateReq.get(); }
    COpenBinderDbRequirements* GetOpen() const { return m_pOpenReq.get(); }
    bool IncludesRealtime() const { return m_bIncludeRealtime; }

protected:
    // For the case library's requirements, which are filled after construction.
    void SetCreate(std::unique_ptr<CCreateBinderDbRequirements> create) { m_pCreateReq = std::move(create); }
    void SetOpen(std::unique_ptr<COpenBinderDbRequirements> open) { m_pOpenReq = std::move(open); }
    void SetIncludeRealtime(bool include) { m_bIncludeRealtime = include; }

private:
    std::unique_ptr<CCreateBinderDbRequirements> m_pCreateReq;
    std::unique_ptr<COpenBinderDbRequirements> m_pOpenReq;
    bool m_bIncludeRealtime;
};

using CCommonBinderDbRequirements = CBinderDBConstruct;

class CBinderDBInst : public IBinderDBManager {
public:
    explicit CBinderDBInst(bool ownsDatabase = true) : m_bOwnsDB(ownsDatabase) {}
    ~CBinderDBInst() override;

    CBinderDB* GetBinderDB(int32_t /*usage*/) override { return m_pDB.get(); }
    bool IsOpen() override { return m_pDB && m_pDB->GetConnected() == 1; }

    CBinderDB* Instantiate(const CCreateBinderDbRequirements* create);
    bool Open(const COpenBinderDbRequirements* open);
    CBinderDB* InstantiateAndOpen(const std::shared_ptr<CBinderDBRequirements>& requirements);
    void Close();
    void SetCreateParams(const CCommonBinderDbRequirements& params) { m_construct = params; }
    const std::string& GetLastErrorText() const { return m_strLastError; }
    // Whether the last failed open was refused for the case's version.
    bool HadUpgradeIssue() const;

protected:
    virtual CBinderDB* DoInstantiate(const CCreateBinderDbRequirements* create);
    virtual bool DoOpen(const COpenBinderDbRequirements* open);
    bool OpenBinderDB(const COpenBinderDbRequirements* open);
    bool OpenBinderImplicit(const COpenBinderDbRequirements* open);
    bool OpenBinderExplicit(const COpenBinderDbRequirements* open);
    // Connects through a data source and reads the case's one CaseInfo row;
    // an older case is upgraded through the open's upgrade callback.
    // The case name is the project file's title (implicit) or the requirement's (explicit).
    bool OpenThroughDataSource(const CQVDataSqlServer& source, const COpenBinderDbRequirements& open,
                               const std::string& caseName);

    bool m_bOwnsDB;
    std::unique_ptr<CBinderDB> m_pDB;
    CCommonBinderDbRequirements m_construct;
    std::string m_strLastError;
};

class CBinderDBInstEx : public CBinderDBInst {
public:
    CBinderDBInstEx() : CBinderDBInst(false) {}

protected:
    CBinderDB* DoInstantiate(const CCreateBinderDbRequirements* create) override;
    bool DoOpen(const COpenBinderDbRequirements* open) override;
    CBinderDB* InstantiateLocalLanDB(const CCreateBinderDbRequirements* create);
    CBinderDB* InstantiateRASDB(const CCreateBinderDbRequirements* create);
};

class CBinderDBInstExManager : public IBinderDBManager {
public:
    // The answers of Open.
    enum : int { kOpenFailed = 0, kOpened = 1, kUpgradeIssue = 4, kNotCreated = 5 };

    CBinderDBInstExManager() = default;
    ~CBinderDBInstExManager() override { CloseAll(); }

    CBinderDB* GetBinderDB(int32_t usage) override;
    bool IsOpen() override;
    // 1 opened; 5 no database could be made; 4 an upgrade issue; 0 any
    // other failure (the case is closed, whether or not it had connected).
    virtual int Open(const CCommonBinderDbRequirements& common, std::shared_ptr<CBinderDBRequirements> requirements);
    virtual void CloseAll();
    virtual std::string GetLastErrorText() const { return m_strLastError; }
    virtual void SetRequirements(const CCommonBinderDbRequirements& common,
                                 std::shared_ptr<CBinderDBRequirements> requirements);
    virtual std::shared_ptr<CBinderDBInst> GetInstance(int32_t number);

private:
    std::map<int32_t, std::shared_ptr<CBinderDBInst>> m_instances;
    CCommonBinderDbRequirements m_common;
    std::shared_ptr<CBinderDBRequirements> m_requirements;
    std::string m_strLastError;
};

// Whether the current case may be closed: false when any installed check
// (the key-fact and annotation dialogs, a running realtime session) refuses.
bool CanCloseCurrentCase();
using CloseCaseCheck = std::function<bool()>;
// Adds a check under a key (an empty check removes it).
void SetCloseCaseCheck(const std::string& key, CloseCaseCheck check);
