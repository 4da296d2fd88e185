// A fresh repository for each test, made by the schema's creation script
// through the tests' Firebird server, with the back end's database object
// attached to it and a connection of the test's own that writes the rows a
// test starts from and reads back, as an outside reader, what the back end
// wrote (it sees only what is committed).
#pragma once

#include "platform/ibpp/tests/fb_server.h"
#include "repository/firebird/database.h"
#include "repository/firebird/tests/isql.h"
#include "repository/firebird/tests/repokit.h"
#include "testsupport/env.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qvcasetest {

using qvdbtest::kNull;
using qvdbtest::Row;
using qvdbtest::Rows;
using qvdbtest::Ident;
// The identifier's bytes as upper-case hexadecimal digits.
inline std::string Hex(const QVFC::LIdent& id) { return qvdbtest::HexText(id); }
inline QVDB::LExceptionImpl CatchRepo(const std::function<void()>& f) { return qvdbtest::CatchRepository(f); }

class RepositoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!fb.Available())
            GTEST_SKIP() << "no Firebird server: run through fb_fixture.sh exec";
        qvtest::ScopedEnv password("ISC_PASSWORD", fb.password.c_str());
        qvtest::ScopedEnv user("ISC_USER", fb.user.c_str());
        path = fb.NewPath("fbcase");
        ASSERT_TRUE(qvdbtest::CreateRepository({"--server", fb.server}, path, "Cases").has_value());
        outside = fb.Factory(path);
        outside->Connect();
        db = new QVDB::IDatabase(nullptr);
        db->Connect(fb.server, path, fb.user, fb.password, "IFactoryBuilder::Connect");
    }
    void TearDown() override
    {
        if (db)
            db->Disconnect();
        if (outside) {
            try {
                outside->Drop();
            } catch (const IBPP::Exception&) {
                // The server's data folder goes with the server.
            }
        }
    }

    // Runs each statement in a committed transaction of its own.
    void Run(const std::string& sql) { qvfbtest::FbRun(outside, sql); }
    // Every row of a query, each column as text ("<null>" for NULL).
    Rows Query(const std::string& sql) { return qvdbtest::CommittedRows(outside, sql); }
    // The one value of a one-row, one-column query.
    std::string Value(const std::string& sql)
    {
        const Rows rows = Query(sql);
        if (rows.size() != 1 || rows[0].size() != 1) {
            ADD_FAILURE() << "not one value: " << sql;
            return {};
        }
        return rows[0].begin()->second;
    }

    void AddUserRow(const std::string& uid, const std::string& first, const std::string& last,
                    const std::string& email = "")
    {
        Run("INSERT INTO QVUser (u_uid, u_firstname, u_lastname, u_email, u_username) VALUES ('" + uid + "', '" +
            first + "', '" + last + "', '" + email + "', 'u" + uid + "')");
    }
    void AddCaseRow(const std::string& uid, const std::string& name, int state = 0, const std::string& number = "",
                    const std::string& clientRef = "")
    {
        auto text = [](const std::string& v) { return v.empty() ? std::string("NULL") : "'" + v + "'"; };
        Run("INSERT INTO QVCase (c_uid, c_name, c_state, c_number, c_clientref) VALUES ('" + uid + "', " +
            text(name) + ", " + std::to_string(state) + ", " + text(number) + ", " + text(clientRef) + ")");
    }
    void AddQuarrelRow(int q, const std::string& name, int type)
    {
        Run("INSERT INTO QVQuarrel (q_uid, q_name, q_type) VALUES (" + std::to_string(q) + ", '" + name + "', " +
            std::to_string(type) + ")");
    }
    void TieQuarrel(int q, const std::string& caseUid)
    {
        Run("INSERT INTO QVQuarrelCase (qc_quid, qc_cuid) VALUES (" + std::to_string(q) + ", '" + caseUid + "')");
    }
    void AddMember(int q, const std::string& userUid)
    {
        Run("INSERT INTO QVQuarrelUser (qu_quid, qu_uuid) VALUES (" + std::to_string(q) + ", '" + userUid + "')");
    }

    qvfbtest::FbServer fb;
    std::string path;
    IBPP::Database outside;
    QVFC::TPtr<QVDB::IDatabase> db;
};

}  // namespace qvcasetest
