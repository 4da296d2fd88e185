// CRepositoryDB: the repository database on a server (PostgreSQL plays the
// server's role; a SQLite file is the embedded form): one open connection
// over the repository tables, with the schema table through which every
// repository query set names its tables and columns. It opens a
// repository, makes sure one exists on a server (creating and seeding a new
// one), runs SQL texts and carries the version check through the upgrade
// callbacks.
//
// Ownership: reference counted (QVFC::TPtr<CRepositoryDB>); the last release
// closes the connection. Threads: one thread at a time. Failures: results
// and log lines; CreateNewRepository throws CSDException* (type 3).
#pragma once

#include "binderdb/versionupgrade.h"
#include "foundation/lrefcount.h"
#include "repository/firebird/irepository.h"
#include "util/db/sandoriandb.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct SRASConnectionInfo;

namespace QVDB {
struct SLoginRequirements;
struct SLoginResult;
}  // namespace QVDB

namespace NGRepos {

// The version this client expects of a repository.
inline constexpr uint32_t kRepositoryMajorVersion = 1;
inline constexpr uint32_t kRepositoryMinorVersion = 12;

class CRepositoryDB : public CSandorianDB, public QVFC::LRefCount {
public:
    enum EReturns : int { eFailed = 0, eCreated = 1, eExisted = 2, eAttached = 3 };

    CRepositoryDB();
    ~CRepositoryDB() override;

    std::string GetTableAlias(int table) override;
    std::string GetTableName(int table) override;
    std::string GetFieldName(int table, int field) override;
    int GetFieldType(int table, int field) override;
    int GetFieldSize(int table, int field) override;

    // Connects to database on server (the login requirements are not used),
    // then makes sure the minor version column exists.
    virtual bool Open(const std::string& user, const std::string& password, const std::string& database,
                      const std::string& server, const QVDB::SLoginRequirements* requirements);
    // The embedded form: a repository in a SQLite file.
    bool OpenFile(const std::string& path);
    // 0 failure, 1 a new repository was created, 2 the database existed.
    // A server here attaches no data files, so 3 is never answered.
    virtual EReturns EnsureDB(const std::string& user, const std::string& password, std::string& database,
                              const std::string& server);
    // A new database with every repository table, its keys and seed rows;
    // the connection is closed again at the end. database receives the
    // name used. Throws CSDException* on failure.
    virtual void CreateNewRepository(const std::string& user, const std::string& password, std::string& database,
                                     const std::string& server, const std::string& templateText);
    // The same as a SQLite file (the file must not exist); left open.
    void CreateNewRepositoryFile(const std::string& path);
    // Runs a text; on failure logs it, tells the user and answers false.
    virtual bool ExecuteSql(const std::string& sql);

    // Filled by the remote-access form; here they log and stay empty.
    virtual const std::string& GetRASUrl();
    virtual const std::string& GetRASPath();
    virtual const std::string& GetRASSessionId();
    virtual const std::string& GetRASHost();
    virtual const std::string& GetRASUser();
    virtual const std::string& GetRASPassword();
    virtual const std::string& GetRASSearchUpdate();

    // The version check: hands the found version, the expected 1.12 and the
    // backup name to the callback (a default one that never upgrades when
    // callback is empty) and, on true, raises found to 1.12 within major 1.
    virtual bool Upgrade(uint32_t& foundMajor, uint32_t& foundMinor,
                         std::shared_ptr<IVersionUpgrade::IVersionUpgradeCallback>& callback);
    // False; the remote-access form fills its record.
    virtual bool GetRASConnectionInfo(SRASConnectionInfo& record);
    virtual QVFC::TPtr<QVDB::IUserSessionManager> GetUserSessionManager();
    virtual bool OpenUsingSessionId(const std::string& sessionId, const std::string& server,
                                    const QVDB::SLoginRequirements* requirements);
    // The roles, permissions and repository row of a new repository; a
    // failing statement does not stop the others.
    virtual void PopulateNewRepository();
    virtual bool EnsureMinorVersion();
    // The unique index "PK_<table>" over a table's key columns unless it
    // exists (none for a table keyed by an identity column).
    bool AddUniqueKey(int table);

    // "<catalog>_<major>_<minor>_<stamp>.bak", stamp from year, day of the
    // year, hour, minute, second ("%04d%03d%02d%02d%02d").
    static std::string BuildUpgradeBackupName(const std::string& catalog, uint32_t major, uint32_t minor,
                                              const struct tm& local);
    // The debug pieces ExecuteSql logs a text in: at most 80 characters each.
    static std::vector<std::string> SplitForLog(const std::string& sql);

protected:
    // The unique indexes of the key columns and the 17 foreign keys.
    bool AddKeys();
    bool AddUniqueKeys();

private:
    bool CompleteNewRepository();
    std::string m_strRASUrl;
    std::string m_strRASPath;
    std::string m_strRASSessionId;
    std::string m_strRASHost;
    std::string m_strRASUser;
    std::string m_strRASPassword;
    std::string m_strRASSearchUpdate;
};

using CRepositoryDBPtr = QVFC::TPtr<CRepositoryDB>;

}  // namespace NGRepos
