// The case database upgrader: brings an older case up to the current schema
// (17.6). It backs the case up first (unless it works on a copy made for the
// upgrade), runs the step of version 1.0 and the step of version 1.5, each
// choosing its actions from the found version, and last writes 17.6 into
// the one CaseInfo row.
//
// Each step's schema and data actions run in one transaction: a failing
// action rolls the whole step back, and the run ends saying which action
// failed and why. Every action is idempotent (columns, tables and keys are
// added only when absent), and only the last action moves the version, so a
// run killed at any point leaves a case that the next open upgrades again
// from its old version. The page mark-up regeneration and the 2.0 foreign
// keys run after their step's transaction (the keys each in one of their
// own: on SQLite a key is added by rebuilding its table).
//
// Engines: the server's texts have their dialect forms (DELETE ... FROM ...
// JOIN as NOT EXISTS, the variable of the rank offset as a sub-select,
// widening a text column as the schema's form: on SQLite the table is
// rebuilt, on PostgreSQL its length check replaced). No value enters SQL text.
//
// Threads: the thread that opens the case. Failures: answers false, logged.
#pragma once

#include "binderdb/versionupgrade.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CBinderDB;
class CBinderContentFiles;
class CQVWordIndexDBDelegate;

class CBinderDBUpgrader {
public:
    CBinderDBUpgrader(CBinderDB* db, BinderDBUpgradeCallBacks::CBaseBinderDBUpgradeCallBack* callback,
                      ISDCloneProgress* progress, bool copy);
    virtual ~CBinderDBUpgrader() = default;

    // True when the case is at 17.6 afterwards; else error says why.
    bool Upgrade(uint32_t major, uint32_t minor, std::string& error);
    bool Upgrade_1Dot0To1Dot1(uint32_t major, uint32_t minor);
    bool Upgrade_1Dot5To2Dot0(uint32_t major, uint32_t minor);
    // Every issue without a relationship row gets one at the top level,
    // ranked after the highest rank, in the order of the issue names.
    bool SyncIssueRelationshipTable();
    // All issues, each with its parent, rewritten through the issue writer
    // (numbering and sort order); true for an empty Issue table.
    bool RewriteIssues();
    bool FinalizeUpgrade(std::string& error);

    // Why the last failing action failed (empty when none failed).
    const std::string& GetFailureReason() const { return m_strFailure; }

    // Faults for tests: called with each action's name before it runs
    // ("1.0:EndDate", "2.0:Tables", "2.0:Finalize", ...); false fails it.
    using FaultHook = std::function<bool(const std::string& action)>;
    static void SetFaultHook(FaultHook hook);

private:
    bool Action(const char* name);
    bool Fail(const std::string& why);
    bool Ensure(int table, int column);
    bool Run(const std::string& sql, const std::vector<ado::Variant>& params, std::string* error);
    bool TableExists(const std::string& table, bool& exists);
    bool CreateMissingTables(int& counter);
    // The column's declared form made the schema's (the width of a text).
    bool WidenTextColumn(int table, int column, std::string* error);
    bool BackUp(std::string& error);
    void SetKeyFactDatesToNoon();
    void Progress(const std::function<void(ISDCloneProgress&)>& call) {
        if (m_pProgress)
            call(*m_pProgress);
    }

    ISDCloneProgress* m_pProgress;
    bool m_bCopy;
    CBinderDB* m_pDB;
    BinderDBUpgradeCallBacks::CBaseBinderDBUpgradeCallBack* m_pCallback;
    std::string m_strFailure;
};

// The page mark-up of native-document exhibits made afresh: each exhibit is
// opened with repair; a rewritten one has its annotations moved to their
// pages in the new mark-up and its word-index document marked to be indexed
// again, both through the case's word-index delegate; after research items
// the index's active build is marked to be rebuilt.
class UpdatePageML {
public:
    UpdatePageML(CBinderDB* db, ISDCloneProgress** progress) : m_pDB(db), m_ppProgress(progress) {}
    // Always 1 (the caller's sub-step).
    int DoUpdate();

private:
    // One pass over a kind's exhibits; the number of records seen.
    int Pass(int kind, CQVWordIndexDBDelegate& index, CBinderContentFiles* files);
    CBinderDB* m_pDB;
    ISDCloneProgress** m_ppProgress;
};

namespace bnd {

// The case database's upgrade of its found version through a callback (none:
// the default callback, which never upgrades): the versions and backup name
// handed to the callback's ProcessUpgrade. True when the case needs nothing
// more or was upgraded.
bool UpgradeBinderDB(CBinderDB& db, uint32_t major, uint32_t minor,
                     std::shared_ptr<IVersionUpgrade::IVersionUpgradeCallback>& callback);

// The one CaseInfo row's version; false when there is not exactly one row.
bool ReadCaseVersion(CBinderDB& db, uint32_t& major, uint32_t& minor);

}  // namespace bnd
