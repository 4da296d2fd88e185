// A fresh repository on the tests' PostgreSQL server for each test (made by
// the repository database, removed afterwards), the stored login of that
// server, and psql to read back what was written. Needs the server of the
// ado_pg fixture; skips without it.
#pragma once

#include "repofixture.h"
#include "storedlogin.h"

#include "repository/firebird/ibusiness.h"
#include "repository/firebird/ifactorybuilder.h"
#include "repository/firebird/sconnect.h"
#include "repository/manager/repositorydb.h"
#include "testsupport/tool.h"
#include "util/db/sandoriandbcreator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace ngdbtest {

class ServerRepositoryTest : public ::testing::Test {
protected:
    explicit ServerRepositoryTest(std::string name) : m_name(std::move(name)) {}

    void SetUp() override
    {
        if (Env("QV_TEST_PGHOST").empty())
            GTEST_SKIP() << "no test server (run through ctest, fixture ado_pg)";
        m_server = Env("QV_TEST_PGHOST") + "," + Env("QV_TEST_PGPORT");
        CSandorianDBCreator::DetachSqlDb(m_server, m_name, "postgres", "", "", false, true);
        QVFC::TPtr<NGRepos::CRepositoryDB> db = new NGRepos::CRepositoryDB;
        std::string name = m_name;
        ASSERT_EQ(db->EnsureDB("postgres", "", name, m_server), NGRepos::CRepositoryDB::eCreated);
        m_name = name;
        m_registry.StoreLogin(m_server, "postgres", "");
    }
    void TearDown() override
    {
        if (!m_server.empty())
            CSandorianDBCreator::DetachSqlDb(m_server, m_name, "postgres", "", "", false, true);
    }

    std::string Psql(const std::string& sql) const
    {
        const auto out = qvtest::RunToolText({"psql", "-h", Env("QV_TEST_PGHOST"), "-p", Env("QV_TEST_PGPORT"), "-U",
                                              "postgres", "-d", m_name, "-X", "-A", "-t", "-F", "|", "-c", sql});
        return out ? *out : "<failed>";
    }

    // A connection record of the repository on the test server.
    QVDB::SConnect Record() const
    {
        QVDB::SConnect record(QVDB::SConnectBase::eDirect);
        record.host = Env("QV_TEST_PGHOST");
        record.port = static_cast<uint16_t>(std::atoi(Env("QV_TEST_PGPORT").c_str()));
        record.database = m_name;
        return record;
    }

    // A firm added through the builder's business factory; the empty
    // identifier, with a failure noted, when it cannot be made.
    static QVFC::LIdent AddFirm(QVDB::IFactoryBuilder& builder)
    {
        QVFC::TPtr<QVDB::IFactory> hold = builder.GetFactory(QVDB::eBusinessFactory);
        auto* businesses = dynamic_cast<QVDB::IBusinessFactory*>(hold.get());
        if (!businesses) {
            ADD_FAILURE() << "no business factory";
            return QVFC::LIdent();
        }
        QVFC::TPtr<QVDB::IEntity> made = businesses->Create();
        QVFC::TPtr<QVDB::IBusiness> firm(dynamic_cast<QVDB::IBusiness*>(made.get()));
        if (!firm) {
            ADD_FAILURE() << "the business factory made no business";
            return QVFC::LIdent();
        }
        firm->name = "Firm";
        firm->address1 = "1 Road";
        firm->suburb = "S";
        firm->city = "C";
        firm->postcode = "1000";
        firm->country = "AU";
        firm->type = 'F';
        return businesses->Add(firm, nullptr);
    }

    ScopedRegistry m_registry;
    std::string m_server;
    std::string m_name;
};

}  // namespace ngdbtest
