// A fresh repository per test, made by create-repository.sh through the
// tests' Firebird server, reached the way a host reaches it (GetBuilder and
// Init of libqvdb.so), and read back with isql-fb as the outside reader.
#pragma once

#include "repository/firebird/exception.h"
#include "repository/firebird/fbrepo/getbuilder.h"
#include "repository/firebird/interfaces.h"
#include "repository/firebird/tests/isql.h"
#include "repository/firebird/tests/repokit.h"
#include "testsupport/env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>

namespace qvdbtest {

inline std::string EnvText(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// A repository exception's fields, caught from f.
struct Caught {
    bool thrown = false;
    int32_t category = -1;
    int32_t code = -1;
    int32_t subCode = 0;
    std::string where;
    std::string message;
};

inline Caught CatchRepo(const std::function<void()>& f)
{
    Caught c;
    try {
        f();
    } catch (const QVDB::Exception& e) {
        c.thrown = true;
        c.category = e.GetCategory();
        c.code = e.GetCode();
        c.subCode = e.GetSubCode();
        c.where = e.GetWhere();
        c.message = e.GetMessage();
    }
    return c;
}

inline QVFC::LIdent Hex(const char* hex) { return Ident(hex); }

class RepoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        server = EnvText("QV_TEST_FBSERVER");
        const std::string data = EnvText("QV_TEST_FBDATA");
        password = EnvText("QV_TEST_FBPASSWORD");
        user = EnvText("QV_TEST_FBUSER");
        if (server.empty() || data.empty() || password.empty())
            GTEST_SKIP() << "no Firebird server of the tests: run through fb_fixture.sh exec";
        iscPassword = std::make_unique<qvtest::ScopedEnv>("ISC_PASSWORD", password.c_str());
        static int counter = 0;
        path = data + "/fbrepo-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + ".fdb";
        ASSERT_TRUE(CreateRepository({"--server", server}, path, "Test's repository").has_value());
        made = true;
        const QVDB::SConnect rec = Record();
        builder = GetBuilder(&rec);
        ASSERT_TRUE(builder->Init(nullptr, nullptr, false));
    }

    void TearDown() override
    {
        if (builder)
            (void)builder->Close();
        builder = nullptr;
        if (made)
            RunIsql(Database(), "DROP DATABASE;\n", qvtest::ToolStderr::Discard);
    }

    // The record a host fills for the tests' server.
    QVDB::SConnect Record() const
    {
        QVDB::SConnect rec(QVDB::SConnectBase::eDirect);
        const auto slash = server.find('/');
        rec.host = server.substr(0, slash);
        if (slash != std::string::npos)
            rec.port = static_cast<uint16_t>(std::stoi(server.substr(slash + 1)));
        rec.database = path;
        rec.user = user.empty() ? "SYSDBA" : user;
        rec.password.SetPlainText(password.c_str());
        return rec;
    }
    // A second builder on the same repository, initialised.
    QVFC::TPtr<QVDB::IFactoryBuilder> NewBuilder() const
    {
        const QVDB::SConnect rec = Record();
        QVFC::TPtr<QVDB::IFactoryBuilder> b = GetBuilder(&rec);
        b->Init(nullptr, nullptr, false);
        return b;
    }

    std::string Database() const { return server + ":" + path; }

    // The rows a query gives, read by isql on a connection of its own (so
    // only what is committed).
    Rows Query(const std::string& sql) const
    {
        const auto out = RunIsql(Database(), "SET LIST ON;\n" + sql + "\n");
        EXPECT_TRUE(out.has_value()) << sql;
        return out ? ParseList(*out) : Rows();
    }
    // The first column's value of a one-row, one-column query.
    std::string Value(const std::string& sql) const
    {
        const Rows rows = Query(sql);
        if (rows.size() != 1 || rows[0].size() != 1)
            return "<" + std::to_string(rows.size()) + " rows>";
        return rows[0].begin()->second;
    }
    // Runs changes and commits them.
    void Exec(const std::string& sql) const
    {
        ASSERT_TRUE(RunIsql(Database(), sql + "\nCOMMIT;\n").has_value()) << sql;
    }

    template <class F>
    QVFC::TPtr<F> Factory(int32_t id)
    {
        QVFC::TPtr<QVDB::IFactory> f = builder->GetFactory(id);
        F* typed = dynamic_cast<F*>(f.get());
        EXPECT_NE(typed, nullptr) << "factory " << id;
        return QVFC::TPtr<F>(typed);
    }

    std::string server;
    std::string user;
    std::string password;
    std::string path;
    bool made = false;
    std::unique_ptr<qvtest::ScopedEnv> iscPassword;
    QVFC::TPtr<QVDB::IFactoryBuilder> builder;
};

}  // namespace qvdbtest
