// A repository manager over a registry of the test's own and repository
// files on SQLite: each host name the test gives stands for one repository
// file, and the manager's repository UI is the case library's, so its
// prompts run through the test's dialog script.
#pragma once

#include "caselib/caseopen/repositoryui.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "repository/business/builder.h"
#include "repository/business/tests/storedlogin.h"
#include "repository/firebird/ibusiness.h"
#include "repository/firebird/icase.h"
#include "repository/firebird/iuser.h"
#include "repository/manager/networkconnection.h"
#include "repository/manager/repositorydb.h"
#include "repository/manager/reposmanager.h"
#include "repository/manager/reposrepository.h"
#include "repository/manager/tests/bgtimers.h"
#include "testsupport/tool.h"
#include "util/settings.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <memory>
#include <optional>
#include <string>

namespace caseopentest {

// The server back end's builder over a repository file in place of a server.
class FileBuilder : public NGDB::LFactoryBuilderImpl {
public:
    FileBuilder(const QVDB::SConnect& connect, std::string path)
        : NGDB::LFactoryBuilderImpl(&connect), m_path(std::move(path))
    {
    }
    bool Init(std::shared_ptr<IVersionUpgrade::IVersionUpgradeCallback> callback, const char*, bool) override
    {
        QVFC::TPtr<NGRepos::CRepositoryDB> db = new NGRepos::CRepositoryDB;
        if (!db->OpenFile(m_path))
            return false;
        GetHandle()->SetDatabase(db);
        return InitRepository(std::move(callback));
    }

private:
    std::string m_path;
};

// The case library's settings root.
inline constexpr const char* kCaseSettingsRoot = "SOFTWARE\\Quovella\\Harl Quovella";

// A repository file at path with its name, its identifier number and one
// business.
inline void MakeRepositoryFile(const std::string& path, const std::string& name, int id)
{
    QVFC::TPtr<NGRepos::CRepositoryDB> db = new NGRepos::CRepositoryDB;
    try {
        db->CreateNewRepositoryFile(path);
    } catch (CSDException* caught) {
        const auto e = TakeException(caught);
        ADD_FAILURE() << e->GetDevString();
    }
    EXPECT_TRUE(qvtest::RunToolText({"sqlite3", path,
                                     "UPDATE \"QVREPOSITORY\" SET \"R_NAME\" = '" + name + "', \"R_UID\" = " +
                                         std::to_string(id)}));
    EXPECT_TRUE(qvtest::RunToolText(
        {"sqlite3", path,
         "INSERT INTO \"QVBUSINESSENTITY\" (\"BE_NAME\", \"BE_ADDRESS1\", \"BE_SUBURB\", \"BE_CITY\", "
         "\"BE_POSTCODE\", \"BE_COUNTRY\", \"BE_DISPLAYNAME\", \"BE_TYPE\", \"BE_BILLABLE\", "
         "\"BE_QVC_BEUID\") VALUES ('Firm', 'a', 's', 'c', 'p', 'AU', 'Firm Pty', 'F', 1, 'q')"}));
}

class ReposFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_oldRoot = SettingsRootKeyPath();
        SetSettingsRootKeyPath(std::string(kCaseSettingsRoot));
        NGRepos::LBGThread::SetDefaultTiming(m_timers, 1000);
        NGRepos::CRepNetwork::SetFactoryBuilderMaker(
            [this](const QVDB::SConnect& connect) { return MakeBuilder(connect); });
        NGRepos::CReposManagerInitializationRequirements requirements;
        requirements.m_pRepositoryUI = new caseopen::CRepositoryUI;
        requirements.m_strOfflineCasesFolder = m_dir.Path() + "/offline";
        requirements.m_pConnectionRules = new NGRepos::CPublisherConnectionRules;
        m_manager = std::make_unique<NGRepos::CReposManager>(requirements);
        ASSERT_TRUE(m_manager->AddLocalRepository());
        // Sessions are kept alive by the thread's own tests; a stopped thread
        // keeps its reads off the files the tests write.
        NGRepos::LBGThread* thread = m_manager->GetBackgroundThread();
        thread->Stop();
        thread->Wait();
    }
    void TearDown() override
    {
        m_manager->DeInitialize();
        m_manager.reset();
        NGRepos::CRepNetwork::SetFactoryBuilderMaker(nullptr);
        NGRepos::LBGThread::SetDefaultTiming(nullptr, 1000);
        SetSettingsRootKeyPath(m_oldRoot);
    }

    QVFC::TPtr<QVDB::IFactoryBuilder> MakeBuilder(const QVDB::SConnect& connect)
    {
        const auto found = m_hosts.find(std::string(connect.host));
        if (found == m_hosts.end() || m_down.count(found->first) != 0)
            return QVFC::TPtr<QVDB::IFactoryBuilder>();
        return QVFC::TPtr<QVDB::IFactoryBuilder>(new FileBuilder(connect, found->second));
    }

    // A repository file for host, with its name, its identifier number and
    // one business.
    std::string MakeServer(const std::string& host, const std::string& name, int id)
    {
        const std::string path = m_dir.Path() + "/" + host + ".mdf";
        MakeRepositoryFile(path, name, id);
        m_hosts[host] = path;
        return path;
    }

    // A user of the repository file.
    void AddUser(const std::string& path, const std::string& name, const std::string& password, char state = 'A')
    {
        QVDB::SConnect record(QVDB::SConnectBase::eDirect);
        QVFC::TPtr<FileBuilder> builder = new FileBuilder(record, path);
        ASSERT_TRUE(builder->Init(nullptr, nullptr, false));
        QVFC::TPtr<QVDB::IFactory> userHold = builder->GetFactory(QVDB::eUserFactory);
        auto* users = dynamic_cast<QVDB::IUserFactory*>(userHold.get());
        ASSERT_TRUE(users);
        QVFC::TPtr<QVDB::IEntity> made = users->Create();
        QVFC::TPtr<QVDB::IUser> user(dynamic_cast<QVDB::IUser*>(made.get()));
        user->userName = name;
        user->lastName = name;
        user->password.SetPlainText(password.c_str());
        user->state = state;
        ASSERT_FALSE(users->Add(user, nullptr).IsEmpty());
        ASSERT_TRUE(builder->Close());
    }

    // A listed network repository for host (made and saved by the manager).
    NGRepos::CRepository* List(const std::string& host, const std::string& name, int id)
    {
        NGRepos::SRepositoryInfo info;
        info.m_Id.SetNumber(id);
        info.m_strName = name;
        info.m_Connect = QVDB::SConnect(QVDB::SConnectBase::eDirect);
        info.m_Connect.host = host;
        int32_t result = -1;
        NGRepos::CRepository* repository = m_manager->AddRepository(info, result);
        EXPECT_EQ(result, 0);
        return repository;
    }

    // Logs the remembered user on without a prompt.
    bool LogOn(NGRepos::CRepository* repository, const std::string& user, const std::string& password)
    {
        repository->m_bAutoConnect = true;
        repository->m_strUserName = user;
        repository->m_strPassword = password;
        const QVDB::SLoginRequirements requirements(1, "Dialog test", "token", "host");
        return repository->Connect(false, nullptr, &requirements, false, 0);
    }

    ngdbtest::ScopedRegistry m_registry;
    qvtest::TempDir m_dir{"caseopen-"};
    std::shared_ptr<bgtest::ManualTimers> m_timers = std::make_shared<bgtest::ManualTimers>();
    std::map<std::string, std::string> m_hosts;
    std::set<std::string> m_down;
    std::unique_ptr<NGRepos::CReposManager> m_manager;
    std::optional<std::string> m_oldRoot;
};

}  // namespace caseopentest
