// The process user's directory name against the test directory the slapd
// fixture of platform/ldap starts (its data/directory.ldif). The fixture's
// exec names the server in the system's LDAP client configuration (LDAPURI,
// LDAPTLS_CACERT); the bind account goes into the directory settings of a
// registry folder of the test's own, with no "Uri".
#include "foundation/lpassword.h"
#include "platform/registry/registry.h"
#include "repository/firebird/database.h"
#include "repository/firebird/user/logonnames.h"
#include "repository/firebird/user/luserfactoryimpl.h"
#include "testsupport/env.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

namespace reg = platform::registry;

constexpr const char* kSettingsKey = "SOFTWARE\\Quovella\\Harl Quovella\\ActiveDirectory";

std::string FixtureValue(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

class LogonUserDN : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(FixtureValue("QV_TEST_LDAP_URI").empty()) << "run through slapd_fixture.sh exec";
        reg::CloseStores();
        m_registryEnv = std::make_unique<qvtest::ScopedEnv>("QUOVELLA_REGISTRY_DIR", m_registry.Path().c_str());
        factory = new QVDB::LUserFactoryImpl(QVFC::TPtr<QVDB::IDatabase>(new QVDB::IDatabase(nullptr)));
    }
    void TearDown() override
    {
        QVDB::SetProcessAccountName(QVFC::LString());
        reg::CloseStores();
    }

    // The bind account, its password enciphered as the settings keep it.
    void StoreBinding(const std::string& bindDn, const std::string& password, const std::string& uri = {})
    {
        reg::HKEY key = nullptr;
        ASSERT_EQ(reg::CreateKey(reg::HKEY_CURRENT_USER, kSettingsKey, reg::KEY_ALL_ACCESS, &key), reg::ERROR_SUCCESS);
        reg::UniqueKey closer(key);
        QVFC::LPassword stored;
        stored.SetPlainText(password);
        ASSERT_EQ(reg::SetString(key, "Uri", uri), reg::ERROR_SUCCESS);
        ASSERT_EQ(reg::SetString(key, "BindDN", bindDn), reg::ERROR_SUCCESS);
        ASSERT_EQ(reg::SetString(key, "BindPassword", stored.GetText()), reg::ERROR_SUCCESS);
    }
    void StoreReader() { StoreBinding(FixtureValue("QV_TEST_LDAP_BINDDN"), FixtureValue("QV_TEST_LDAP_PASSWORD")); }

    QVFC::TPtr<QVDB::LUserFactoryImpl> factory;

private:
    qvtest::TempDir m_registry{"logondn-registry-"};
    std::unique_ptr<qvtest::ScopedEnv> m_registryEnv;
    qvtest::ScopedEnv m_noTicket{"KRB5CCNAME", "FILE:/nonexistent/qv-no-ticket"};
};

// The factory answers the DN of the person account the process runs as;
// names match as the directory matches them, and only person accounts of
// exactly that name count.
TEST_F(LogonUserDN, TheProcessUsersAccountInTheSystemsDirectory)
{
    StoreReader();
    const std::string base = FixtureValue("QV_TEST_LDAP_BASE");
    const struct {
        const char* account;
        std::string dn;
    } rows[] = {
        {"alice", "cn=alice,ou=Users," + base},
        {"ALICE", "cn=alice,ou=Users," + base},        // without regard to case
        {"carol", "cn=carol,ou=Users," + base},        // an account without a SID
        {"j\xfcrgen", "cn=juergen,ou=Users," + base},  // an ANSI name, sent as UTF-8
        {"ann*(dev)", "cn=ann-dev,ou=Users," + base},  // filter syntax taken as the name
        {"ann*", ""},
        {"*", ""},
        {"ws01$", ""},  // a computer, not a person
        {"nobody-here", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.account);
        QVDB::SetProcessAccountName(row.account);
        ASSERT_EQ(factory->GetLogonUserName(), row.account);
        EXPECT_EQ(factory->GetLogonUserDN(), row.dn);
    }
}

// Without a directory, or one that this machine cannot bind to, the name is
// empty and nothing throws.
TEST_F(LogonUserDN, EmptyWithoutADirectory)
{
    QVDB::SetProcessAccountName("alice");
    EXPECT_EQ(factory->GetLogonUserDN(), "") << "no bind account and no Kerberos ticket";

    StoreBinding(FixtureValue("QV_TEST_LDAP_BINDDN"), "wrong");
    EXPECT_EQ(factory->GetLogonUserDN(), "") << "a refused bind";

    // The settings' own server goes before the system's.
    StoreBinding(FixtureValue("QV_TEST_LDAP_BINDDN"), FixtureValue("QV_TEST_LDAP_PASSWORD"), "ldap://127.0.0.1:1");
    EXPECT_EQ(factory->GetLogonUserDN(), "") << "a server that is not there";

    StoreReader();
    EXPECT_EQ(QVDB::LogonUserDNOf(QVFC::LString()), "");
    EXPECT_EQ(QVDB::LogonUserDNOf("alice"), "cn=alice,ou=Users," + FixtureValue("QV_TEST_LDAP_BASE"));
}

}  // namespace
