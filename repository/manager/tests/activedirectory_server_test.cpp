// The directory look-ups against the test directory the slapd fixture of
// platform/ldap starts (its data/directory.ldif: the accounts and SIDs).
#include "repository/manager/activedirectory.h"

#include "platform/ado/comerror.h"
#include "repository/manager/tests/directorysettings.h"
#include "testsupport/logwatch.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace dir = platform::directory;
using ActiveDirectory::CActiveDirectory;

namespace {

std::string FixtureValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

const std::string kDomainSid = "S-1-5-21-1004336348-1177238915-682003330";

class ActiveDirectoryServer : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(FixtureValue("QV_TEST_LDAP_URI").empty()) << "run through slapd_fixture.sh exec";
        m_registry.Store(FixtureValue("QV_TEST_LDAP_URI"), FixtureValue("QV_TEST_LDAP_BINDDN"),
                         FixtureValue("QV_TEST_LDAP_PASSWORD"), FixtureValue("QV_TEST_LDAP_CACERT"));
    }
    adtest::DirectoryRegistry m_registry;
};

}  // namespace

TEST_F(ActiveDirectoryServer, FindsTheSidOfAPersonAccount) {
    CActiveDirectory directory;
    EXPECT_TRUE(directory.IsAvailable());
    EXPECT_EQ(directory.GetRootADsPath(), FixtureValue("QV_TEST_LDAP_BASE"));
    const struct {
        const char* name;
        std::string sid;
    } rows[] = {
        {"alice", kDomainSid + "-1105"},
        {"ALICE", kDomainSid + "-1105"},      // names match without regard to case
        {"bob", kDomainSid + "-1106"},
        {"j\xfcrgen", kDomainSid + "-1110"},  // an ANSI name, sent as UTF-8
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QVFC::LSid sid = directory.FindAccountSid(row.name);
        EXPECT_TRUE(sid.IsValid());
        EXPECT_EQ(sid.ToString(), row.sid);
    }
}

// Unknown names, names that are filter syntax, and an account that is not
// a person all give an empty SID; a name with parentheses and an asterisk
// finds only the account of exactly that name.
TEST_F(ActiveDirectoryServer, OnlyTheExactPersonAccountIsFound) {
    CActiveDirectory directory;
    for (const char* name : {"nobody", "", "*", "a*", "alice)(|(sAMAccountName=*", "*)(objectClass=*",
                             "alice)(objectClass=*", "ws01$", "alice\\"}) {
        SCOPED_TRACE(name);
        QVFC::LSid sid;
        EXPECT_NO_THROW(sid = directory.FindAccountSid(name));
        EXPECT_EQ(sid.GetLength(), 0u);
    }
    EXPECT_EQ(directory.FindAccountSid("ann*(dev)").ToString(), kDomainSid + "-1107");
}

TEST_F(ActiveDirectoryServer, AnAccountWithoutSidRaises) {
    CActiveDirectory directory;
    try {
        directory.FindAccountSid("carol");
        ADD_FAILURE() << "no COM error";
    } catch (const ado::ComError& e) {
        EXPECT_EQ(e.Error(), dir::E_ADS_COLUMN_NOT_SET);
    }
}

TEST_F(ActiveDirectoryServer, AWrongPasswordIsNotAvailable) {
    const std::string wrong = "wrong(pw)*of-the-reader";
    m_registry.Store(FixtureValue("QV_TEST_LDAP_URI"), FixtureValue("QV_TEST_LDAP_BINDDN"), wrong,
                     FixtureValue("QV_TEST_LDAP_CACERT"));
    qvtest::LogWatch log(0);
    CActiveDirectory directory;
    EXPECT_FALSE(directory.IsAvailable());
    try {
        directory.FindAccountSid("alice");
        ADD_FAILURE() << "no COM error";
    } catch (const ado::ComError& e) {
        EXPECT_EQ(e.Error(), dir::HRESULT_LOGON_FAILURE);
    }
    const std::string text = log.Text();
    EXPECT_EQ(adtest::Occurrences(text, "_com_error caught, HRESULT = " + std::to_string(dir::HRESULT_LOGON_FAILURE)),
              1);
    EXPECT_EQ(text.find(wrong), std::string::npos);
    EXPECT_EQ(text.find(FixtureValue("QV_TEST_LDAP_PASSWORD")), std::string::npos);
}

// With no server and no CA file in the settings, libldap's own
// configuration (here LDAPURI and LDAPTLS_CACERT, which the fixture sets)
// names the directory.
TEST_F(ActiveDirectoryServer, EmptyUriTakesTheLibrarysOwnConfiguration) {
    m_registry.Store("", FixtureValue("QV_TEST_LDAP_BINDDN"), FixtureValue("QV_TEST_LDAP_PASSWORD"));
    CActiveDirectory directory;
    EXPECT_TRUE(directory.IsAvailable());
    EXPECT_EQ(directory.FindAccountSid("bob").ToString(), kDomainSid + "-1106");
}

// The root path is fetched once and kept for the object's life.
TEST_F(ActiveDirectoryServer, RootPathIsFetchedOnce) {
    qvtest::LogWatch log(0);
    CActiveDirectory directory(CActiveDirectory::LoadBindSettings());
    EXPECT_EQ(directory.GetRootADsPath(), FixtureValue("QV_TEST_LDAP_BASE"));
    EXPECT_TRUE(directory.IsAvailable());
    EXPECT_EQ(directory.FindAccountSid("alice").ToString(), kDomainSid + "-1105");
    const std::string text = log.Text();
    EXPECT_EQ(adtest::Occurrences(text, "Fetching root ADs path."), 1);
    EXPECT_EQ(adtest::Occurrences(text, "m_sRootADsPath is " + FixtureValue("QV_TEST_LDAP_BASE")), 3);
}
