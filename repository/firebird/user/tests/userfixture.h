// The user suites' fixture: a fresh repository per test on the tests' own
// Firebird server, a database object connected to it with a stand-in
// builder (its repository record's logon mode, and a role factory whose
// roles only carry their fields), and an outside reader: a connection of its
// own that sees what is committed.
//
// The repository is made once per process by the creation script and copied
// for each test, which is what a fresh run of the script gives, in a
// fraction of its time.
#pragma once

#include "platform/ibpp/tests/fb_server.h"
#include "repository/firebird/database.h"
#include "repository/firebird/ifactorybuilder.h"
#include "repository/firebird/irole.h"
#include "repository/firebird/tests/isql.h"
#include "repository/firebird/tests/repokit.h"
#include "repository/firebird/user/luserfactoryimpl.h"
#include "repository/firebird/user/luserimpl.h"
#include "testsupport/env.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace fbusertest {

using qvdbtest::Row;
using qvdbtest::Rows;

using qvdbtest::kNull;
using qvdbtest::Ident;

class StandInRole : public QVDB::IRole {
public:
    bool Store(int32_t) override { return true; }
    bool Delete() override { return true; }
    void GetPermissions(std::vector<QVDB::SPermissionEntry>&) override {}
    bool HasPermission(QVFC::LString, QVFC::LString) override { return false; }
    bool AddPermission(QVFC::LString, QVFC::LString, int32_t) override { return true; }
    bool RemovePermission(QVFC::LString, QVFC::LString) override { return true; }
    bool SetPermissionState(QVFC::LString, QVFC::LString, int32_t) override { return true; }
    bool ResetPermissionState(QVFC::LString, QVFC::LString, int32_t) override { return true; }
    void CopyFrom(const QVDB::IRole&) override {}
    using QVDB::IRole::CopyFrom;
};

class StandInRoleFactory : public QVDB::IRoleFactory {
public:
    QVFC::TPtr<QVDB::IEntity> Create() override { return QVFC::TPtr<QVDB::IEntity>(new StandInRole); }
    void GetRoles(std::vector<QVDB::SRoleEntry>&) override {}
    void GetAllRoles(std::vector<QVDB::SRoleEntry>&) override {}
    QVFC::TPtr<QVDB::IRole> FindByUID(int32_t) override { return nullptr; }
    int32_t Add(QVFC::TPtr<QVDB::IRole>&) override { return -1; }
};

class StandInRepository : public QVDB::IRepository {
public:
    bool Store(int32_t) override { return true; }
    bool Delete() override { return true; }
    void Reserved8(intptr_t) override {}
    void Reserved9(intptr_t) override {}
    void Reserved10(intptr_t) override {}
    int32_t GetAuthMode() override { return authMode; }
    void Reserved12(intptr_t) override {}
    void Reserved13(intptr_t) override {}
    void Reserved14(intptr_t) override {}
    QVFC::LString GetOption(const QVFC::LString&) override { return {}; }
    bool AddOption(const QVFC::LString&, const QVFC::LString&, bool) override { return false; }
    bool RemoveOption(const QVFC::LString&) override { return false; }
    void Reserved18(intptr_t) override {}
    QVFC::LIdent GetUID() override { return uid; }
    void Reserved20(intptr_t) override {}
    QVFC::TPtr<QVDB::IUserSessionManager> GetUserSessionManager() override { return nullptr; }
    bool CheckWebSessionAccess(const QVFC::LIdent&, const QVFC::LIdent&) override { return false; }
    bool SetSessionTimeout(int32_t) override { return false; }
    int32_t GetSessionTimeout() override { return 0; }

    int32_t authMode = QVDB::IRepository::eAuthPassword;
};

class StandInBuilder : public QVDB::IFactoryBuilder {
public:
    bool Init(std::shared_ptr<IVersionUpgrade::IVersionUpgradeCallback>, const char*, bool) override { return true; }
    bool Close() override { return true; }
    QVFC::LIniFile& GetConfig() override { return m_config; }
    bool Connect(const QVDB::SConnect*) override { return true; }
    QVFC::LString GetName() override { return m_name; }
    QVFC::TPtr<QVDB::IRepository> GetRepository() override { return repository; }
    QVFC::TPtr<QVDB::IFactory> GetFactory(int32_t id) override
    {
        return id == QVDB::eRoleFactory ? m_roles : QVFC::TPtr<QVDB::IFactory>();
    }
    void Reserved8(intptr_t) override {}
    void Reserved9(intptr_t) override {}
    bool StartTrans() override { return true; }
    bool Commit() override { return true; }
    bool Rollback() override { return true; }
    QVDB::SConnect* GetConnect() override { return &m_connect; }
    bool IsRemoteAccess() override { return false; }
    bool IsAvailable() override { return true; }

    // Empty: the builder has loaded no repository record.
    QVFC::TPtr<StandInRepository> repository = new StandInRepository;

private:
    QVFC::LIniFile m_config;
    QVDB::SConnect m_connect;
    QVFC::TPtr<QVDB::IFactory> m_roles = new StandInRoleFactory;
};

// The repository every test starts from, made once by the creation script
// through the server; empty when it could not be made.
inline const std::string& TemplateRepository(const qvfbtest::FbServer& fb)
{
    static const std::string path = [&] {
        std::string p = fb.NewPath("user-template");
        qvtest::ScopedEnv password("ISC_PASSWORD", fb.password.c_str());
        if (!qvdbtest::CreateRepository({"--server", fb.server}, p, "Users"))
            return std::string();
        return p;
    }();
    return path;
}

class UserRepo : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!fb.Available())
            GTEST_SKIP() << "no Firebird server: run through fb_fixture.sh exec";
        const std::string& templ = TemplateRepository(fb);
        ASSERT_FALSE(templ.empty()) << "the creation script failed";
        path = fb.NewPath("user");
        std::filesystem::copy_file(templ, path);
        // The server opens it as its own user.
        ASSERT_EQ(chmod(path.c_str(), 0666), 0);
        builder = new StandInBuilder;
        db = new QVDB::IDatabase(builder.get());
        db->Connect(fb.server, path, fb.user, fb.password, "IFactoryBuilder::Connect");
        factory = new QVDB::LUserFactoryImpl(db);
        outside = fb.Factory(path);
        outside->Connect();
    }
    void TearDown() override
    {
        factory = nullptr;
        if (db) {
            db->ForgetBuilder();
            db->Disconnect();
        }
        if (outside && outside->Connected())
            outside->Disconnect();
        if (!path.empty())
            unlink(path.c_str());
    }

    // Runs statements on the outside connection, each committed.
    void Exec(const std::string& sql) { qvfbtest::FbRun(outside, sql); }
    void Exec(std::initializer_list<std::string> sqls)
    {
        for (const std::string& sql : sqls)
            Exec(sql);
    }
    // The committed rows of a query, every column as text, NULL as kNull.
    Rows Query(const std::string& sql) { return qvdbtest::CommittedRows(outside, sql); }
    // One value of the first row; kNull for NULL, "" without a row.
    std::string Value(const std::string& sql)
    {
        const Rows rows = Query(sql);
        return rows.empty() ? std::string() : rows.front().begin()->second;
    }
    int Count(const std::string& tableAndWhere) { return std::stoi(Value("SELECT COUNT(*) FROM " + tableAndWhere)); }

    // A user row written from outside (more columns and their values may
    // follow); the object as the factory reads it.
    QVFC::TPtr<QVDB::IUser> AddUser(const std::string& hex, const std::string& userName,
                                    const std::string& moreColumns = "", const std::string& moreValues = "")
    {
        Exec("INSERT INTO QVUser (u_uid, u_username, u_firstname, u_lastname, u_state" + moreColumns +
             ") VALUES ('" + hex + "', '" + userName + "', 'First', 'Last', 'A'" + moreValues + ")");
        return factory->FindByUID(Ident(hex.c_str()));
    }
    void AddCase(const std::string& hex, int state = 0, const std::string& name = "Case")
    {
        Exec("INSERT INTO QVCase (c_uid, c_name, c_number, c_state) VALUES ('" + hex + "', '" + name + "', 'N-" +
             hex.substr(12) + "', " + std::to_string(state) + ")");
    }
    void AddBusiness(const std::string& hex, const std::string& name = "Firm")
    {
        Exec("INSERT INTO QVBusinessEntity (be_uid, be_name, be_displayname) VALUES ('" + hex + "', '" + name +
             "', '" + name + "')");
    }
    void AddQuarrel(int number, int type, const std::string& name = "Team")
    {
        Exec("INSERT INTO QVQuarrel (q_uid, q_name, q_type) VALUES (" + std::to_string(number) + ", '" + name +
             "', " + std::to_string(type) + ")");
    }

    qvfbtest::FbServer fb;
    std::string path;
    QVFC::TPtr<StandInBuilder> builder;
    QVFC::TPtr<QVDB::IDatabase> db;
    QVFC::TPtr<QVDB::LUserFactoryImpl> factory;
    IBPP::Database outside;
};

inline QVDB::LExceptionImpl CatchRepo(const std::function<void()>& f) { return qvdbtest::CatchRepository(f); }

}  // namespace fbusertest
