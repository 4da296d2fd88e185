// The logon road on the PostgreSQL test server: a repository made by the
// repository database, a builder over a record and its stored login, Init,
// the user factory, a logon by password, a user session for it and the
// logon by that session, read back with psql.
#include "repository/business/builder.h"
#include "repository/business/user.h"
#include "repository/business/userfactory.h"

#include "serverrepo.h"
#include "storedlogin.h"

#include "repository/firebird/dbcrypt.h"
#include "repository/firebird/ibusiness.h"
#include "repository/firebird/icase.h"
#include "repository/firebird/irepository.h"
#include "repository/manager/repositorydb.h"
#include "testsupport/tool.h"
#include "util/db/sandoriandbcreator.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace ngdbtest {
namespace {

class UserRoadServerTest : public ServerRepositoryTest {
protected:
    UserRoadServerTest() : ServerRepositoryTest("ngdb_userroad_repo") {}

    QVFC::TPtr<QVDB::IFactoryBuilder> Builder() const
    {
        const QVDB::SConnect record = Record();
        QVFC::TPtr<QVDB::IFactoryBuilder> builder = new NGDB::LFactoryBuilderImpl(&record);
        EXPECT_TRUE(builder->Init(nullptr, nullptr, false));
        return builder;
    }

    static QVDB::IUserFactory* Users(const QVFC::TPtr<QVDB::IFactoryBuilder>& builder, QVFC::TPtr<QVDB::IFactory>& hold)
    {
        hold = builder->GetFactory(QVDB::eUserFactory);
        return dynamic_cast<QVDB::IUserFactory*>(hold.get());
    }
};

TEST_F(UserRoadServerTest, PasswordLogonThenSessionThenSessionLogon)
{
    QVFC::TPtr<QVDB::IFactoryBuilder> builder = Builder();
    ASSERT_TRUE(builder->GetRepository());
    QVFC::TPtr<QVDB::IFactory> hold;
    QVDB::IUserFactory* users = Users(builder, hold);
    ASSERT_TRUE(users);
    EXPECT_EQ(builder->GetFactory(QVDB::eUserFactory).get(), hold.get()) << "cached";

    // A user added through the factory, the password in its stored form.
    QVFC::TPtr<QVDB::IEntity> made = users->Create();
    QVFC::TPtr<QVDB::IUser> ann(dynamic_cast<QVDB::IUser*>(made.get()));
    ASSERT_TRUE(ann);
    ann->firstName = "Ann";
    ann->lastName = "O'Lee";
    ann->email = "ann@x";
    ann->userName = "ann";
    ann->password.SetPlainText("Tr0ub4dor");
    ann->state = 'A';
    const QVFC::LIdent uid = users->Add(ann, nullptr);
    ASSERT_FALSE(uid.IsEmpty());
    EXPECT_EQ(Psql("SELECT \"U_USERNAME\", \"U_PASSWORD\" FROM \"QVUSER\" WHERE \"U_UID\" = " +
                   std::to_string(uid.AsNumber())),
              "ann|" + std::string(db_encrypt("Tr0ub4dor", eDbTextBase64)) + "\n");

    const QVDB::SLoginRequirements requirements(1, "Road app", "token-1", "road-host");
    EXPECT_FALSE(users->Login(requirements, "ann", QVFC::LString("wrong"), true));
    QVFC::TPtr<QVDB::IUser> user = users->Login(requirements, "ANN", QVFC::LString("Tr0ub4dor"), false);
    ASSERT_TRUE(user);
    EXPECT_EQ(user->uid, uid);
    EXPECT_EQ(user->name, "Ann O'Lee");

    // The session of the logon, through the repository's session manager.
    QVFC::TPtr<QVDB::IUserSessionManager> sessions = builder->GetRepository()->GetUserSessionManager();
    ASSERT_TRUE(sessions);
    ASSERT_TRUE(sessions->Create(user->uid.AsNumber(), requirements));
    const QVFC::LString id = sessions->GetSessionId();
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(Psql("SELECT \"WS_USERID\", \"WS_CLIENTAPPLICATION\", \"WS_ACCESSTOKEN\", \"WS_CLIENTMACHINE\" FROM "
                   "\"QVWEBSESSION\" WHERE \"WS_SESSIONID\" = '" +
                   std::string(id) + "'"),
              std::to_string(uid.AsNumber()) + "|Road app|token-1|road-host\n");

    // A second connection logs on by the session alone.
    QVFC::TPtr<QVDB::IFactoryBuilder> other = Builder();
    QVFC::TPtr<QVDB::IFactory> otherHold;
    QVDB::IUserFactory* otherUsers = Users(other, otherHold);
    ASSERT_TRUE(otherUsers);
    bool flag = true;
    QVFC::TPtr<QVDB::IUser> again = otherUsers->Login(requirements, id, &flag);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->uid, uid);
    EXPECT_FALSE(flag);

    // Opening a case is recorded for the user; logging off ends the session.
    const QVFC::LIdent firmUid = AddFirm(*builder);
    ASSERT_FALSE(firmUid.IsEmpty());
    QVFC::TPtr<QVDB::IFactory> caseHold = builder->GetFactory(QVDB::eCaseFactory);
    auto* cases = dynamic_cast<QVDB::ICaseFactory*>(caseHold.get());
    ASSERT_TRUE(cases);
    QVFC::TPtr<QVDB::IEntity> madeCase = cases->Create();
    QVFC::TPtr<QVDB::ICase> roadCase(dynamic_cast<QVDB::ICase*>(madeCase.get()));
    ASSERT_TRUE(roadCase);
    roadCase->beuid = firmUid;
    roadCase->number = "N-1";
    roadCase->name = "Road";
    roadCase->country = "AU";
    const QVFC::LIdent caseId = cases->Add(roadCase, nullptr);
    ASSERT_FALSE(caseId.IsEmpty());
    EXPECT_EQ(user->OpenCase(caseId), NGDB::LUserImpl::kOpened);
    EXPECT_EQ(Psql("SELECT \"CU_STATE\" FROM \"QVCASEUSER\" WHERE \"CU_UUID\" = " + std::to_string(uid.AsNumber())),
              "1\n");
    EXPECT_TRUE(sessions->SetCase(caseId.AsNumber(), "conn", "folder"));
    EXPECT_TRUE(sessions->Delete());
    user->Logoff();
    EXPECT_FALSE(otherUsers->Login(requirements, id, &flag)) << "the session is gone";
    EXPECT_EQ(Psql("SELECT COUNT(*) FROM \"QVWEBSESSION\""), "0\n");
}

}  // namespace
}  // namespace ngdbtest
