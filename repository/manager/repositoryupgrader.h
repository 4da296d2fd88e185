// CRepositoryUpgrader: brings a repository database of version 1.x below
// 1.12 to 1.12. It backs the database up first (when the callback's rules
// ask for a backup, or when there is no callback), makes the web-session
// tables and columns the older versions lack, widens the access token, adds
// the web-session keys and writes 1.12 into the one repository row.
//
// The backup: a SQLite repository is copied with SQLite's backup API into a
// file beside it; a server repository is dumped with pg_dump (run from an
// argument vector) into the server's backup folder
// (SDDB_SQL_PROC::GetCaseBackupFolder); the name is one file name there
// (a separator in it becomes "_"). The backup is never removed: it is the way back from an upgrade
// that went wrong, and nothing restores it on its own.
//
// The schema statements of the versions in between run in one transaction:
// a failing one rolls all of them back, so a failed upgrade leaves the
// database as it was, and the error text says what failed and where the
// backup is. The web-session keys follow the transaction (on SQLite a key
// is added by rebuilding its table), then the version row. Every step is
// harmless on a second run, so an upgrade that stopped half way is run
// again at the next open.
//
// Made on the stack for one upgrade; it owns none of its members. Threads:
// the thread that opens the repository. Failures: answers false with the
// reason in the error text, logged.
#pragma once

#include "binderdb/versionupgrade.h"

#include <cstdint>
#include <functional>
#include <string>

namespace NGRepos {

class CRepositoryDB;

// The holder of a progress sink; every progress call is skipped without one.
class ISDCloneProgressShell {
public:
    explicit ISDCloneProgressShell(ISDCloneProgress* progress) : m_pProgress(progress) {}
    virtual ~ISDCloneProgressShell() = default;

protected:
    void Progress(const std::function<void(ISDCloneProgress&)>& call) {
        if (m_pProgress)
            call(*m_pProgress);
    }

    ISDCloneProgress* m_pProgress;
};

class CRepositoryUpgrader : public ISDCloneProgressShell {
public:
    // progress and callback may be null; db may not.
    CRepositoryUpgrader(ISDCloneProgress* progress, CRepositoryDB* db,
                        IVersionUpgrade::IVersionUpgradeCallback* callback);
    ~CRepositoryUpgrader() override = default;

    // The whole upgrade from the found version; error (may be null)
    // receives the reason of a failure.
    bool Upgrade(uint32_t major, uint32_t minor, std::string* error);
    // The schema steps of the versions below 1.12 (one transaction), then
    // the web-session keys of a version below 1.8.
    virtual bool UpgradeFrom1xTo2Dot0(uint32_t major, uint32_t minor);
    // 1.12 into the one repository row.
    bool FinalizeUpgrade(std::string* error);

    // Where the backup of the last Upgrade went (empty when none was made).
    const std::string& GetBackupPath() const { return m_strBackupPath; }
    // Why the last failing step failed (empty when none failed).
    const std::string& GetFailureReason() const { return m_strFailure; }

private:
    bool BackUp(uint32_t major, uint32_t minor, std::string* error);
    bool SchemaSteps(uint32_t minor);
    bool CreateWebSessionTable(int table);
    bool EnsureWebSessionColumn(int column, const char* failure);
    // The access token column made 512 characters wide (the failure only
    // logged, under a savepoint).
    void WidenAccessToken();
    bool WidenSqliteColumn(int table, int column, std::string* error);
    void AddWebSessionKeys();
    bool Fail(const std::string& why);
    void SubStep();

    CRepositoryDB* m_pDB;
    IVersionUpgrade::IVersionUpgradeCallback* m_pCallback;
    std::string m_strBackupPath;
    std::string m_strFailure;
    int m_nSubSteps = 0;
};

}  // namespace NGRepos
