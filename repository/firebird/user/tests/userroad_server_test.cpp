// The user factory as a host reaches it: GetBuilder, Init and GetFactory on
// a repository of the tests' own server, with the builder's own repository
// record (its logon mode) and role factory (the role objects the user hands
// out).
#include "repository/firebird/dbcrypt.h"
#include "repository/firebird/fbrepo/getbuilder.h"
#include "repository/firebird/fbrepo/role.h"
#include "repository/firebird/user/tests/userfixture.h"

namespace userroadtest {

using namespace fbusertest;

class UserRoad : public UserRepo {
protected:
    // A builder of the host's own, initialised on the test's repository.
    QVFC::TPtr<QVDB::IFactoryBuilder> HostBuilder()
    {
        QVDB::SConnect rec(QVDB::SConnectBase::eDirect);
        const auto slash = fb.server.find('/');
        rec.host = fb.server.substr(0, slash);
        if (slash != std::string::npos)
            rec.port = static_cast<uint16_t>(std::stoi(fb.server.substr(slash + 1)));
        rec.database = path;
        rec.user = fb.user;
        rec.password.SetPlainText(fb.password.c_str());
        QVFC::TPtr<QVDB::IFactoryBuilder> host = GetBuilder(&rec);
        EXPECT_TRUE(host->Init(nullptr, nullptr, false));
        return host;
    }
    static QVFC::TPtr<QVDB::IUserFactory> Users(QVDB::IFactoryBuilder& host)
    {
        QVFC::TPtr<QVDB::IFactory> f = host.GetFactory(QVDB::eUserFactory);
        return QVFC::TPtr<QVDB::IUserFactory>(dynamic_cast<QVDB::IUserFactory*>(f.get()));
    }
};

TEST_F(UserRoad, TheBuildersRecordAndRoleFactoryServeTheUsers)
{
    AddUser("00000000000000A1", "ann", ", u_password", ", '" + db_encrypt("right", eDbTextBase64) + "'");
    AddBusiness("00000000000000E1");
    AddCase("00000000000000C1");
    Exec("INSERT INTO QVCaseUser (cu_cuid, cu_uuid, cu_date, cu_state) VALUES ('00000000000000C1', "
         "'00000000000000A1', CURRENT_TIMESTAMP, 4)");

    QVFC::TPtr<QVDB::IFactoryBuilder> host = HostBuilder();
    QVFC::TPtr<QVDB::IUserFactory> users = Users(*host);
    ASSERT_TRUE(users);
    EXPECT_EQ(users->Count(), 1);
    // The default logon mode compares the password.
    EXPECT_FALSE(users->Login({}, "ann", QVFC::LString("wrong"), true));
    QVFC::TPtr<QVDB::IUser> ann = users->Login({}, "ann", QVFC::LString("right"), true);
    ASSERT_TRUE(ann);

    // The role comes from the builder's role factory and reads its grants.
    ASSERT_TRUE(ann->AddBusiness(Ident("00000000000000E1")));
    // The default role of the new member becomes role 1.
    ASSERT_TRUE(ann->SetBusinessRole(Ident("00000000000000E1"), 1));
    QVFC::TPtr<QVDB::IRole> role = ann->GetBusinessRole(Ident("00000000000000E1"));
    ASSERT_TRUE(role);
    EXPECT_NE(dynamic_cast<QVDB::LRoleImpl*>(role.get()), nullptr);
    std::vector<QVDB::SPermissionEntry> grants;
    role->GetPermissions(grants);
    ASSERT_EQ(grants.size(), 1u);
    EXPECT_EQ(grants[0].permissionId, "AOM");

    // With the repository record loaded, the user's offline bit refuses.
    EXPECT_EQ(ann->OpenCase(Ident("00000000000000C1")), QVDB::kOpenCaseOffline);
    (void)host->Close();
}

TEST_F(UserRoad, TheInsecureModeOfTheRecordSkipsThePassword)
{
    AddUser("00000000000000A1", "ann", ", u_password", ", '" + db_encrypt("right", eDbTextBase64) + "'");
    Exec("INSERT INTO QVRepOptions (ro_key, ro_value) VALUES ('auth_mode', 'INSECURE')");
    QVFC::TPtr<QVDB::IFactoryBuilder> host = HostBuilder();
    QVFC::TPtr<QVDB::IUserFactory> users = Users(*host);
    ASSERT_TRUE(users);
    EXPECT_TRUE(users->Login({}, "ann", QVFC::LString("anything"), true));
    (void)host->Close();
}

}  // namespace userroadtest
