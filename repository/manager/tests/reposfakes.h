// Small stand-ins of what the repository manager is given: repository users,
// roles and cases as a back end would hand them out, the host's UI and
// exception handler, and a fixture with a registry of its own.
#pragma once

#include "foundation/linifile.h"
#include "platform/registry/registry.h"
#include "repository/firebird/ifactorybuilder.h"
#include "repository/firebird/icase.h"
#include "repository/firebird/irepository.h"
#include "repository/firebird/irole.h"
#include "repository/firebird/iuser.h"
#include "repository/manager/reposmanager.h"
#include "testsupport/env.h"
#include "testsupport/tool.h"
#include "util/settings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace rmgrtest {

namespace reg = platform::registry;

inline QVFC::LIdent Num(uint32_t n)
{
    QVFC::LIdent id;
    id.SetNumber(n);
    return id;
}

class FakeRole : public QVDB::IRole {
public:
    explicit FakeRole(int32_t roleType) { type = roleType; }
    bool Store(int32_t) override { return true; }
    bool Delete() override { return true; }
    void GetPermissions(std::vector<QVDB::SPermissionEntry>&) override {}
    bool HasPermission(QVFC::LString, QVFC::LString) override { return false; }
    bool AddPermission(QVFC::LString, QVFC::LString, int32_t) override { return false; }
    bool RemovePermission(QVFC::LString, QVFC::LString) override { return false; }
    bool SetPermissionState(QVFC::LString, QVFC::LString, int32_t) override { return false; }
    bool ResetPermissionState(QVFC::LString, QVFC::LString, int32_t) override { return false; }
    void CopyFrom(const QVDB::IRole&) override {}
};

class FakeCase : public QVDB::ICase {
public:
    explicit FakeCase(uint32_t id) { uid = Num(id); }
    bool Store(int32_t) override
    {
        ++stores;
        return storeAnswer;
    }
    bool Delete() override { return false; }
    int32_t Lock(QVFC::LIdent&) override { return 0; }
    bool Unlock(QVFC::LIdent&) override { return true; }
    bool RenewLease(const QVFC::LIdent&) override { return true; }
    void Reserved9(intptr_t) override {}
    bool Reserved10(intptr_t) override { return false; }
    bool Reserved11(intptr_t) override { return false; }
    void GetQuarrels(std::vector<QVDB::SQuarrelEntry>&) override {}
    bool AddQuarrel(const QVFC::LIdent&) override { return false; }
    bool RemoveQuarrel(const QVFC::LIdent&) override { return false; }
    void Reserved15(intptr_t) override {}
    bool Reserved16(intptr_t) override { return false; }
    bool Reserved17(intptr_t) override { return false; }
    void Reserved18(intptr_t) override {}
    bool AddUser(const QVFC::LIdent&) override { return false; }
    bool RemoveUser(const QVFC::LIdent&) override { return false; }
    bool SetUserFlags(const QVFC::LIdent&, int32_t) override { return false; }
    bool ResetUserFlags(const QVFC::LIdent&, int32_t) override { return false; }
    int32_t GetUserFlags(const QVFC::LIdent&) override { return 0; }
    void GetUsers(std::vector<QVDB::SUserEntry>&, int32_t) override {}
    void GetUsersEx(std::vector<QVDB::SUserEntryEx>&, const QVFC::LIdent*) override {}
    void GetCaseUserData(std::vector<QVDB::SCaseUserEntry>&) override {}
    void AddCaseUserData(const std::vector<QVDB::SCaseUserEntry>&) override {}
    void CopyFrom(const QVDB::ICase&) override {}

    bool storeAnswer = true;
    int stores = 0;
};

// A case factory that finds the cases it holds, or raises what the test
// gives it.
class FakeCaseFactory : public QVDB::ICaseFactory {
public:
    QVFC::TPtr<QVDB::IEntity> Create() override { return nullptr; }
    QVFC::TPtr<QVDB::ICase> FindByUID(const QVFC::LIdent& uid) override
    {
        if (throwOnFind)
            throwOnFind();
        for (const auto& held : cases)
            if (held->uid == uid)
                return held;
        return nullptr;
    }
    void FindByName(QVFC::LString&, std::vector<QVDB::SCaseEntry>&) override {}
    void FindByMatter(QVFC::LString&, std::vector<QVDB::SCaseEntry>&) override {}
    void FindByNumber(QVFC::LString&, std::vector<QVDB::SCaseEntry>&) override {}
    void FindByUser(const QVFC::LIdent&, std::vector<QVDB::SCaseEntry>&) override {}
    QVFC::LIdent Add(QVFC::TPtr<QVDB::ICase>&, const QVFC::LIdent*) override { return {}; }
    void GetCases(std::vector<QVDB::SCaseEntry>&) override {}
    int32_t CountAssociated() override { return 0; }
    int32_t CountWithState(int32_t) override { return 0; }

    std::vector<QVFC::TPtr<FakeCase>> cases;
    std::function<void()> throwOnFind;
};

// A builder that serves a case factory only.
class FakeBuilder : public QVDB::IFactoryBuilder {
public:
    explicit FakeBuilder(QVFC::TPtr<FakeCaseFactory> cases, bool remote = false)
        : m_cases(std::move(cases)), m_remote(remote)
    {
    }
    bool Init(std::shared_ptr<IVersionUpgrade::IVersionUpgradeCallback>, const char*, bool) override { return true; }
    bool Close() override { return true; }
    QVFC::LIniFile& GetConfig() override { return m_config; }
    bool Connect(const QVDB::SConnect*) override { return true; }
    QVFC::LString GetName() override { return "fake"; }
    QVFC::TPtr<QVDB::IRepository> GetRepository() override { return nullptr; }
    QVFC::TPtr<QVDB::IFactory> GetFactory(int32_t id) override
    {
        return id == QVDB::eCaseFactory ? QVFC::TPtr<QVDB::IFactory>(m_cases.get()) : nullptr;
    }
    void Reserved8(intptr_t) override {}
    void Reserved9(intptr_t) override {}
    bool StartTrans() override { return true; }
    bool Commit() override { return true; }
    bool Rollback() override { return true; }
    QVDB::SConnect* GetConnect() override { return &m_connect; }
    bool IsRemoteAccess() override { return m_remote; }
    bool IsAvailable() override { return true; }

private:
    QVFC::TPtr<FakeCaseFactory> m_cases;
    bool m_remote;
    QVFC::LIniFile m_config;
    QVDB::SConnect m_connect;
};

// A user whose answers the test sets.
class FakeUser : public QVDB::IUser {
public:
    explicit FakeUser(uint32_t id) { uid = Num(id); }
    bool Store(int32_t) override
    {
        ++stores;
        return true;
    }
    bool Delete() override { return false; }
    void Logoff() override { ++logoffs; }
    void GetBusinesses(std::vector<QVDB::SBusinessEntry>&) override {}
    bool AddBusiness(const QVFC::LIdent&) override { return false; }
    bool RemoveBusiness(const QVFC::LIdent&) override { return false; }
    void GetQuarrels(std::vector<QVDB::SQuarrelEntry>&) override {}
    bool AddQuarrel(const QVFC::LIdent&) override { return false; }
    bool RemoveQuarrel(const QVFC::LIdent&) override { return false; }
    void GetSessionQuarrels(const QVFC::LIdent&, std::vector<QVDB::SQuarrelEntry>&) override {}
    void Reserved16(int32_t, int32_t) override {}
    bool Reserved17(int32_t, int32_t, int32_t) override { return false; }
    bool Reserved18(int32_t, int32_t, int32_t) override { return false; }
    void Reserved19(int32_t, int32_t, int32_t, int32_t) override {}
    void GetQuarrelServices(const QVFC::LIdent&, std::vector<QVDB::SServiceEntry>&) override {}
    bool AddQuarrelService(const QVFC::LIdent&, QVFC::LString) override { return false; }
    bool RemoveQuarrelService(const QVFC::LIdent&, QVFC::LString) override { return false; }
    void GetSessions(bool, std::vector<QVDB::SSessionEntry>&) override {}
    void Reserved24(int32_t, int32_t, int32_t, int32_t) override {}
    void Reserved25(int32_t, int32_t, int32_t, int32_t) override {}
    void Reserved26(int32_t, int32_t, int32_t) override {}
    void Reserved27(QVFC::LString, QVFC::LString, int32_t, int32_t) override {}
    void GetCases(std::vector<QVDB::SCaseEntry>& list, int32_t flags) override
    {
        if (throwOnCases)
            throwOnCases();
        for (const auto& entry : flags == QVDB::ICase::kUserOffline ? offlineCases : cases)
            list.push_back(entry);
    }
    void GetCasesWithPerm(const QVDB::SPermissionEntry&, std::vector<QVDB::SCaseEntry>&) override {}
    int32_t OpenCase(const QVFC::LIdent&) override
    {
        if (throwOnOpen)
            throw 1;
        return openAnswer;
    }
    bool CloseCase(const QVFC::LIdent& id) override
    {
        closed.push_back(id);
        return true;
    }
    bool SetCaseFlags(const QVFC::LIdent&, int32_t) override { return false; }
    bool ResetCaseFlags(const QVFC::LIdent&, int32_t) override { return false; }
    int32_t GetCaseFlags(const QVFC::LIdent&) override { return 0; }
    bool RenewCaseLease(const QVFC::LIdent&) override { return true; }
    bool SetBusinessRole(const QVFC::LIdent&, int32_t) override { return false; }
    QVFC::TPtr<QVDB::IRole> GetBusinessRole(const QVFC::LIdent&) override { return businessRole; }
    bool SetBusinessPerms(const QVFC::LIdent&, const std::vector<QVDB::SPermissionEntry>&) override { return false; }
    void GetBusinessPerms(const QVFC::LIdent&, std::vector<QVDB::SPermissionEntry>&) override {}
    bool AddCase(const QVFC::LIdent&) override { return false; }
    bool RemoveCase(const QVFC::LIdent&) override { return false; }
    bool SetCaseRole(const QVFC::LIdent&, int32_t) override { return false; }
    QVFC::TPtr<QVDB::IRole> GetCaseRole(const QVFC::LIdent&) override { return caseRole; }
    bool SetCasePerms(const QVFC::LIdent&, const std::vector<QVDB::SPermissionEntry>&) override { return false; }
    void GetCasePerms(const QVFC::LIdent&, std::vector<QVDB::SPermissionEntry>&) override {}
    void GetAllCasePerms(const QVFC::LIdent&, std::vector<QVDB::SPermissionEntry>& list, bool) override
    {
        list.insert(list.end(), permissions.begin(), permissions.end());
    }
    bool AddSession(const QVFC::LIdent&) override { return false; }
    bool RemoveSession(const QVFC::LIdent&) override { return false; }
    bool SetSessionPerms(intptr_t, intptr_t) override { return false; }
    void GetSessionPerms(intptr_t, intptr_t) override {}
    void GetAllSessionPerms(intptr_t, intptr_t) override {}
    void Reserved52(intptr_t) override {}
    void Reserved53(intptr_t) override {}
    void Reserved54(intptr_t) override {}
    void Reserved55(intptr_t) override {}
    QVFC::LString GetPref(const QVFC::LString& key) override
    {
        const auto found = prefs.find(key);
        return found == prefs.end() ? QVFC::LString() : found->second;
    }
    void SetPref(const QVFC::LString& key, const QVFC::LString& value) override { prefs[key] = value; }
    void RemovePref(const QVFC::LString& key) override { prefs.erase(key); }
    void GetAllPrefs(std::map<QVFC::LString, QVFC::LString>& all) override { all = prefs; }
    void SetAllPrefs(const std::map<QVFC::LString, QVFC::LString>& all) override { prefs = all; }
    void GetMyCases(std::vector<QVFC::LIdent>&) override {}
    void SetMyCases(const std::vector<QVFC::LIdent>&) override {}
    void GetCaseIssues(const QVFC::LIdent&, std::vector<int32_t>&, std::vector<bool>&, int32_t&) override {}
    void SetCaseIssues(const QVFC::LIdent&, const std::vector<int32_t>&, const std::vector<bool>&, int32_t) override
    {
    }

    std::vector<QVDB::SCaseEntry> cases;
    std::vector<QVDB::SCaseEntry> offlineCases;
    std::map<QVFC::LString, QVFC::LString> prefs;
    std::vector<QVDB::SPermissionEntry> permissions;
    QVFC::TPtr<QVDB::IRole> caseRole;
    QVFC::TPtr<QVDB::IRole> businessRole;
    std::vector<QVFC::LIdent> closed;
    int32_t openAnswer = 1;
    bool throwOnOpen = false;
    std::function<void()> throwOnCases;
    int stores = 0;
    int logoffs = 0;
};

class FakeSessionManager : public QVDB::IUserSessionManager {
public:
    explicit FakeSessionManager(std::string server = "HOST\\INSTANCE") : m_server(std::move(server)) {}
    bool Create(uint32_t, const QVDB::SLoginRequirements&) override { return true; }
    bool Delete() override
    {
        ++deletes;
        return true;
    }
    bool SetCase(uint32_t caseId, const QVFC::LString& catalog, const QVFC::LString& folder) override
    {
        lastCase = caseId;
        lastCatalog = catalog;
        lastFolder = folder;
        return true;
    }
    bool Touch() override { return true; }
    int32_t GetSessionTimeoutInSecs() override { return 600; }
    QVFC::LString GetServerName() override { return m_server; }
    bool FindSession(const QVFC::LString&, uint32_t&, uint32_t&) override { return false; }

    uint32_t lastCase = 99;
    std::string lastCatalog;
    std::string lastFolder;
    int deletes = 0;

private:
    std::string m_server;
};

// What the host was asked to show, and its logon prompt's answers.
class FakeUI : public NGRepos::IRepositoryUI {
public:
    struct Shown {
        std::string text;
        uint32_t style;
    };
    explicit FakeUI(std::vector<Shown>* shown, int* prompts = nullptr) : m_shown(shown), m_prompts(prompts) {}
    void MessageBox(const std::string& text, uint32_t style) override { m_shown->push_back({text, style}); }
    bool PromptLogon(const std::string& display, bool, bool remote, bool unavailable, std::string&, std::string&,
                     bool&, intptr_t extra) override
    {
        if (m_prompts)
            ++*m_prompts;
        lastPrompt = display + (remote ? " remote" : "") + (unavailable ? " unavailable" : "") + " " +
                     std::to_string(extra);
        return false;
    }

    std::string lastPrompt;
    bool PromptPasswordChange(const std::string&, std::string&, bool, const std::string&) override { return false; }

private:
    std::vector<Shown>* m_shown;
    int* m_prompts;
};

class FakeHandler : public NGRepos::IDBExceptionHandler {
public:
    void HandleDBException(const QVDB::Exception& exception, const std::string& location) override
    {
        handled.push_back(location + ": " + exception.GetMessage());
    }
    void HandleRASTimeout(const QVFC::LIdent& id) override { timeouts.push_back(id); }
    void SuspendNetworkErrorHandler(bool suspend) override { (suspend ? suspends : resumes)++; }

    std::vector<std::string> handled;
    std::vector<QVFC::LIdent> timeouts;
    int suspends = 0;
    int resumes = 0;
};

class FakeRules : public NGRepos::IConnectionRules {
public:
    explicit FakeRules(bool canSave) : m_canSave(canSave) {}
    bool SkipExistingLogonCheck() override { return false; }
    bool CanSaveRepositorySettings() override { return m_canSave; }
    bool CanPromptPasswordChange() override { return true; }
    QVDB::SLoginRequirements& GetLoginRequirements(QVDB::SLoginRequirements& requirements) override
    {
        requirements = QVDB::SLoginRequirements(1, "Rules", "token", "machine");
        return requirements;
    }

private:
    bool m_canSave;
};

// A registry of the test's own, the program root as the settings root.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        reg::CloseStores();
        m_env = std::make_unique<qvtest::ScopedEnv>("QUOVELLA_REGISTRY_DIR", m_dir.Path().c_str());
        SetSettingsRootKeyPath(std::string("SOFTWARE\\Quovella\\Harl Quovella"));
    }
    void TearDown() override
    {
        SetSettingsRootKeyPath(std::nullopt);
        reg::CloseStores();
        m_env.reset();
    }

    // Writes text values below HKEY_CURRENT_USER\<path>.
    void Put(const std::string& path, const std::map<std::string, std::string>& values)
    {
        reg::HKEY key = nullptr;
        ASSERT_EQ(reg::CreateKey(reg::HKEY_CURRENT_USER, path, reg::KEY_ALL_ACCESS, &key), reg::ERROR_SUCCESS);
        for (const auto& [name, text] : values)
            ASSERT_EQ(reg::SetString(key, name, text), reg::ERROR_SUCCESS);
        reg::CloseKey(key);
    }
    // What HKEY_CURRENT_USER holds now becomes HKEY_LOCAL_MACHINE; the user's
    // hive starts empty.
    void MoveToLocalMachine()
    {
        reg::CloseStores();
        const std::string cu = m_dir.Path() + "/HKCU.sqlite", lm = m_dir.Path() + "/HKLM.sqlite";
        {
            std::ifstream in(cu, std::ios::binary);
            std::ofstream(lm, std::ios::binary) << in.rdbuf();
        }
        unlink(cu.c_str());
        unlink((cu + "-wal").c_str());
        unlink((cu + "-shm").c_str());
    }
    // A value as the sqlite3 tool reads it from the user's hive: the text of
    // the value name below the key named last in the path.
    std::string Stored(const std::string& keyName, const std::string& valueName)
    {
        reg::CloseStores();
        const auto out = qvtest::RunToolText(
            {"sqlite3", m_dir.Path() + "/HKCU.sqlite",
             "SELECT CAST(v.data AS TEXT) FROM vals v JOIN keys k ON k.id = v.key WHERE k.name = '" + keyName +
                 "' AND v.name = '" + valueName + "'"});
        if (!out)
            return "<failed>";
        std::string text = *out;
        while (!text.empty() && (text.back() == '\n' || text.back() == '\0'))
            text.pop_back();
        return text;
    }

    qvtest::TempDir m_dir{"rmgr-"};
    std::unique_ptr<qvtest::ScopedEnv> m_env;
};

}  // namespace rmgrtest
