// A fresh repository per test for the business, document, content, quarrel,
// catalogue and log tests: made by the schema's creation script through the
// tests' Firebird server (fb_fixture.sh exec), a database object connected
// to it as the builder connects one, and isql-fb over the network as the
// outside writer of fixtures and reader of what the operations wrote.
#pragma once

#include "platform/ibpp/tests/fb_server.h"
#include "repository/firebird/database.h"
#include "repository/firebird/tests/isql.h"
#include "repository/firebird/tests/repokit.h"
#include "testsupport/env.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace qvdbtest {

inline QVFC::LIdent Hex(const char* hex) { return Ident(hex); }

class OrgRepository : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!fb.Available())
            GTEST_SKIP() << "no Firebird server: run through fb_fixture.sh exec";
        password = std::make_unique<qvtest::ScopedEnv>("ISC_PASSWORD", fb.password.c_str());
        path = fb.NewPath("org");
        ASSERT_TRUE(CreateRepository({"--bare", "--server", fb.server}, path).has_value());
        made = true;
        db = new QVDB::IDatabase(nullptr);
        db->Connect(fb.server, path, fb.user, fb.password, "IFactoryBuilder::Connect");
    }
    void TearDown() override
    {
        if (db)
            db->Disconnect();
        db = nullptr;
        if (made) {
            try {
                IBPP::Database raw = fb.Factory(path);
                raw->Connect();
                raw->Drop();
            } catch (const IBPP::Exception&) {
                // The data folder goes with the server.
            }
        }
    }

    // Runs statements through isql (committed at the end); fails the test
    // when isql does.
    void Sql(const std::string& script)
    {
        const auto out = RunIsql(fb.server + ":" + path, script + "\nCOMMIT;\n");
        ASSERT_TRUE(out.has_value()) << script;
    }
    // The rows of a query, as isql reads them.
    Rows Query(const std::string& select)
    {
        const auto out = RunIsql(fb.server + ":" + path, "SET LIST ON;\n" + select + "\n");
        EXPECT_TRUE(out.has_value()) << select;
        return out ? ParseList(*out) : Rows();
    }
    // A user row with names and e-mail address (NULL for a null text).
    void AddUser(const char* uid, const char* first, const char* last, const char* email)
    {
        auto literal = [](const char* text) { return text ? "'" + std::string(text) + "'" : std::string("NULL"); };
        Sql("INSERT INTO QVUser (u_uid, u_username, u_firstname, u_lastname, u_email) VALUES ('" +
            std::string(uid) + "', 'user" + uid + "', " + literal(first) + ", " + literal(last) + ", " +
            literal(email) + ");");
    }

    qvfbtest::FbServer fb;
    std::unique_ptr<qvtest::ScopedEnv> password;
    std::string path;
    bool made = false;
    QVFC::TPtr<QVDB::IDatabase> db;
};

}  // namespace qvdbtest
