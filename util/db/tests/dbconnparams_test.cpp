// Connection parameter sets and the stored-login reader.
#include "util/db/dbconnparams.h"
#include "storedlogin_testing.h"
#include "util/db/sqlserverpassword.h"

#include "foundation/lblowfish.h"
#include "foundation/lencode.h"
#include "platform/registry/registry.h"
#include "testsupport/env.h"
#include "testsupport/tool.h"
#include "util/settings.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <memory>

TEST(DbConnParams, JetDefaultsAndConnectionString) {
    IJetDBConnParams jet;
    EXPECT_EQ(jet.GetDBType(), 1);
    EXPECT_EQ(jet.GetProviderName(), "Microsoft.Jet.OLEDB.4.0");
    EXPECT_EQ(jet.BuildConnectionString(),
              "Provider=\"Microsoft.Jet.OLEDB.4.0\";Data Source=\"\";User Id=\"admin\";Password=\"\"");
    EXPECT_FALSE(jet.SetParam("User Id", "admin"));
    EXPECT_TRUE(jet.SetParam("User Id", "Admin"));
    EXPECT_TRUE(jet.SetParam("Mode", "Read"));
    int index = 0;
    EXPECT_EQ(jet.GetParam("Mode", index), "Read");
    EXPECT_EQ(index, 4);
    EXPECT_EQ(jet.GetParam("mode", index), "");
    EXPECT_EQ(index, -1);
    EXPECT_EQ(jet.GetUserId(), "Admin");
    EXPECT_EQ(jet.GetProvider(), "Microsoft.Jet.OLEDB.4.0");
}

TEST(DbConnParams, SqlServerSetAndQuotes) {
    ISQLServerDBConnParams sql;
    EXPECT_EQ(sql.GetDBType(), 2);
    EXPECT_EQ(sql.GetProviderName(), "SQLOLEDB");
    sql.SetMasterLogin("DBHOST", "sa", "pa\"ss");
    EXPECT_EQ(sql.BuildConnectionString(), "Provider=\"SQLOLEDB\";Initial Catalog=\"master\";Data Source=\"DBHOST\";"
                                           "User Id=\"sa\";Password=\"pa\"\"ss\"");
    EXPECT_EQ(sql.GetCatalog(), "master");
    EXPECT_EQ(IJetDBConnParams().GetCatalog(), "");
}

TEST(DbConnParams, EqualsCloneAssign) {
    IJetDBConnParams jet;
    ISQLServerDBConnParams sql;
    EXPECT_FALSE(jet.Equals(sql));
    EXPECT_FALSE(sql.Equals(jet));
    IJetDBConnParams more;
    more.SetParam("Extra", "1");
    EXPECT_TRUE(jet.Equals(more));   // all of jet's entries are in more
    EXPECT_FALSE(more.Equals(jet));  // more has one jet lacks
    std::unique_ptr<IDBConnParamsInterface> clone(more.Clone());
    EXPECT_EQ(clone->GetDBType(), 1);
    EXPECT_TRUE(clone->Equals(more));
    EXPECT_TRUE(more.Equals(*clone));
    sql.Assign(jet);
    EXPECT_EQ(sql.BuildConnectionString(), jet.BuildConnectionString());
    EXPECT_EQ(sql.GetDBType(), 2);  // the kind stays
}

namespace {

namespace reg = platform::registry;

std::string Encipher(const std::string& text, uint32_t mode) { return EncipherStoredLogin(text, mode); }

class StoredLoginTest : public ::testing::Test {
protected:
    void SetUp() override {
        reg::CloseStores();
        m_env = std::make_unique<qvtest::ScopedEnv>("QUOVELLA_REGISTRY_DIR", m_dir.Path().c_str());
    }
    void TearDown() override { reg::CloseStores(); }

    void Store(const std::string& name, const std::string& text) {
        reg::HKEY key = nullptr;
        ASSERT_EQ(reg::CreateKey(reg::HKEY_CURRENT_USER, "SOFTWARE\\Quovella\\Harl Quovella\\SSLoginInfo",
                                 reg::KEY_ALL_ACCESS, &key),
                  reg::ERROR_SUCCESS);
        reg::UniqueKey closer(key);
        ASSERT_EQ(reg::SetString(key, name, Encipher(text, 0)), reg::ERROR_SUCCESS);
    }
    // What HKEY_CURRENT_USER holds now becomes HKEY_LOCAL_MACHINE; HKEY_CURRENT_USER is emptied.
    void MoveToLocalMachine() {
        reg::CloseStores();
        const std::string cu = m_dir.Path() + "/HKCU.sqlite", lm = m_dir.Path() + "/HKLM.sqlite";
        std::ifstream in(cu, std::ios::binary);
        std::ofstream(lm, std::ios::binary) << in.rdbuf();
        unlink(cu.c_str());
    }

    qvtest::TempDir m_dir{"logins-"};
    std::unique_ptr<qvtest::ScopedEnv> m_env;
};

}  // namespace

TEST_F(StoredLoginTest, DefaultInstanceFirstThenName) {
    CSqlServerPasswordReader reader;
    EXPECT_EQ(reader.GetUserName("DBHOST"), "");  // nothing stored, no built-in login
    Store("DBHOST_User", "plain");
    Store("DBHOST_Password", "secret pw");
    EXPECT_EQ(reader.GetUserName("DBHOST"), "plain");
    EXPECT_EQ(reader.GetPassword("DBHOST"), "secret pw");
    Store("DBHOST_MSSQLSERVER_User", "default instance");
    EXPECT_EQ(reader.GetUserName("DBHOST"), "default instance");
    // A name with a backslash is looked up once, as given.
    EXPECT_EQ(reader.GetUserName("DBHOST\\OTHER"), "");
    Store("DBHOST_OTHER_User", "other");
    EXPECT_EQ(reader.GetUserName("DBHOST\\OTHER"), "other");
}

TEST_F(StoredLoginTest, CurrentUserHidesLocalMachine) {
    Store("S1_User", "machine");
    Store("S2_User", "machine only");
    MoveToLocalMachine();
    CSqlServerPasswordReader reader;
    EXPECT_EQ(reader.GetUserName("S2"), "machine only");
    Store("S1_User", "user");
    EXPECT_EQ(reader.GetUserName("S1"), "user");
    EXPECT_EQ(reader.GetUserName("S2"), "machine only");
}

TEST_F(StoredLoginTest, LocalhostUsesTheComputerName) {
    char host[256] = {};
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    std::string name = host;
    if (name.find('.') != std::string::npos)
        name.resize(name.find('.'));
    if (name.size() > 15)
        name.resize(15);
    for (char& c : name)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(CPasswordManagementBlowfishUser::NormalizeServer("localhost\\SQLEXPRESS"), name + "\\SQLEXPRESS");
    EXPECT_EQ(CPasswordManagementBlowfishUser::NormalizeServer("LocalHost\\X"), name + "\\X");
    EXPECT_EQ(CPasswordManagementBlowfishUser::NormalizeServer(".\\X"), name + "\\X");
    EXPECT_EQ(CPasswordManagementBlowfishUser::NormalizeServer("127.0.0.1\\X"), name + "\\X");
    EXPECT_EQ(CPasswordManagementBlowfishUser::NormalizeServer("other\\X"), "other\\X");
    EXPECT_EQ(CPasswordManagementBlowfishUser::MakeKeyNameFromServer("%s_User", "localhost\\SQLEXPRESS"),
              name + "_SQLEXPRESS_User");
    Store(name + "_SQLEXPRESS_User", "local");
    EXPECT_EQ(CSqlServerPasswordReader().GetUserName("localhost\\SQLEXPRESS"), "local");
}

TEST(StoredLogins, NormalizeRemoteAddresses) {
    EXPECT_EQ(CPasswordManagementBlowfishUser::NormalizeServer("HTTPS://Server.Example:8443/Path/"),
              "https://server.example:8443/path");
    EXPECT_EQ(CPasswordManagementBlowfishUser::NormalizeServer("http://:bad/"), "http://:bad");
    EXPECT_EQ(CPasswordManagementBlowfishUser::MakeKeyNameFromServer("%s_User", "http://a/b"), "http:__a_b_User");
}

namespace {
class CLoginSettingsForTest : public CDrxSettings {
public:
    std::string GetKeyName() const override { return "StoredLogins"; }
};
}  // namespace

TEST(StoredLogins, DecryptTextAndDefaults) {
    CPasswordManagementReader reader(0);
    std::string out;
    EXPECT_TRUE(reader.DecryptText(Encipher("hello", 0), out));
    EXPECT_EQ(out, "hello");
    // Characters outside the alphabet are skipped.
    std::string spaced = Encipher("hello", 0);
    spaced.insert(3, " \n");
    EXPECT_TRUE(reader.DecryptText(spaced, out));
    EXPECT_EQ(out, "hello");
    EXPECT_TRUE(reader.DecryptText("", out));
    EXPECT_EQ(out, "");
    // Mode 1 uses the other key.
    CPasswordManagementReader mode1(1);
    EXPECT_TRUE(mode1.DecryptText(Encipher("first key", 1), out));
    EXPECT_EQ(out, "first key");
    EXPECT_NE(CPasswordManagementBlowfishUser::KeyForMode(1), CPasswordManagementBlowfishUser::KeyForMode(0));
    EXPECT_EQ(CPasswordManagementBlowfishUser::KeyForMode(0), CPasswordManagementBlowfishUser::KeyForMode(7));
    EXPECT_EQ(QVFC::BytesToHex(CPasswordManagementBlowfishUser::KeyForMode(1).data(), 56),
              "5e0d7a93c1b84f26e93a0c7d15b2f84ae6091d3c7fb25a48c0e39d16b7f42a85d1c06e93b7a24f58e0c19d3a6d79f4e85a0d3c91b6e27f48");
    bool usedDefault = false;
    EXPECT_EQ(reader.ReadUser("NOWHERE", Encipher("fallback", 0), nullptr, &usedDefault), "fallback");
    EXPECT_TRUE(usedDefault);
    // Keys and the fallback login are settings below the settings root.
    qvtest::TempDir dir("logins-");
    qvtest::ScopedEnv regDir("QUOVELLA_REGISTRY_DIR", dir.Path().c_str());
    const std::optional<std::string> oldRoot = SettingsRootKeyPath();
    SetSettingsRootKeyPath(std::string("SOFTWARE\\Quovella\\Login Test"));
    CLoginSettingsForTest settings;
    ASSERT_TRUE(settings.WriteString("LoginKey2", std::string(112, 'a')));
    EXPECT_EQ(CPasswordManagementBlowfishUser::KeyForMode(0), std::string(56, '\xaa'));
    ASSERT_TRUE(settings.WriteString("LoginKey2", "xyz"));
    EXPECT_EQ(QVFC::BytesToHex(CPasswordManagementBlowfishUser::KeyForMode(0).data(), 56).substr(0, 8), "a47c20e9");
    ASSERT_TRUE(settings.WriteString("SqlServerUser", Encipher("builtin", 0)));
    EXPECT_EQ(CSqlServerPasswordReader().GetUserName("NOWHERE"), "builtin");
    // The environment no longer moves them.
    qvtest::ScopedEnv key("QUOVELLA_SSLOGIN_KEY2", std::string(112, 'b').c_str());
    EXPECT_EQ(QVFC::BytesToHex(CPasswordManagementBlowfishUser::KeyForMode(0).data(), 56).substr(0, 8), "a47c20e9");
    SetSettingsRootKeyPath(oldRoot);
    platform::registry::CloseStores();
}
