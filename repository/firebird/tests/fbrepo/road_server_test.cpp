// A host's whole road through libqvdb.so on the tests' Firebird server:
// GetBuilder, Init, the factories, a user's logon, a case opened, its lease
// renewed, the case closed and Close; what it wrote read back with isql.
#include "repository/firebird/tests/fbrepo/repo_fixture.h"

namespace {

using namespace qvdbtest;

using HostRoadTest = RepoTest;

TEST_F(HostRoadTest, UserLogsOnOpensACaseAndClosesIt)
{
    // The repository the host reaches.
    ASSERT_TRUE(builder->GetRepository());
    QVFC::TPtr<QVDB::IIdentFactory> idents = Factory<QVDB::IIdentFactory>(QVDB::eIdentFactory);
    QVFC::TPtr<QVDB::IUserFactory> users = Factory<QVDB::IUserFactory>(QVDB::eUserFactory);
    QVFC::TPtr<QVDB::ICaseFactory> cases = Factory<QVDB::ICaseFactory>(QVDB::eCaseFactory);
    ASSERT_TRUE(idents && users && cases);

    // An administrator makes a user and a case with identifiers of the
    // repository, and gives the user the case.
    const QVFC::LIdent userId = idents->Alloc(2);
    const QVFC::LIdent caseId = idents->Alloc(3);
    ASSERT_FALSE(userId.ToHex().empty());
    ASSERT_FALSE(caseId.ToHex().empty());
    QVFC::TPtr<QVDB::IUser> user(dynamic_cast<QVDB::IUser*>(users->Create().get()));
    ASSERT_TRUE(user);
    user->userName = "host.road";
    user->lastName = "Road";
    user->password.SetPlainText("s3cret pass");
    EXPECT_EQ(users->Add(user, &userId).ToHex(), userId.ToHex());
    QVFC::TPtr<QVDB::ICase> theCase(dynamic_cast<QVDB::ICase*>(cases->Create().get()));
    ASSERT_TRUE(theCase);
    theCase->GetName() = "Road v. Host";
    EXPECT_EQ(cases->Add(theCase, &caseId).ToHex(), caseId.ToHex());
    QVFC::TPtr<QVDB::IUser> admin = users->FindByUID(userId);
    ASSERT_TRUE(admin);
    EXPECT_TRUE(admin->AddCase(caseId));
    admin = nullptr;

    // The user logs on with the password (the repository record's logon
    // mode decides that it is compared) and works on the case.
    EXPECT_FALSE(users->Login({}, "host.road", "wrong", false));
    QVFC::TPtr<QVDB::IUser> session = users->Login({}, "host.road", "s3cret pass", false);
    ASSERT_TRUE(session);
    EXPECT_EQ(session->OpenCase(caseId), 1);
    const std::string state = "SELECT cu_state FROM QVCaseUser WHERE cu_cuid = '" +
                              std::string(QVFC::LString(caseId.ToHex()).MakeUpper()) + "' AND cu_uuid = '" +
                              std::string(QVFC::LString(userId.ToHex()).MakeUpper()) + "';";
    EXPECT_EQ(std::stoi(Value(state)) & 1, 1);
    // The host renews the lease through the case, on its own timer.
    QVFC::TPtr<QVDB::ICase> opened = cases->FindByUID(caseId);
    ASSERT_TRUE(opened);
    EXPECT_TRUE(opened->RenewLease(userId));
    EXPECT_EQ(std::stoi(Value(state)) & 1, 1);
    EXPECT_TRUE(session->CloseCase(caseId));
    EXPECT_EQ(std::stoi(Value(state)) & 1, 0);
    session->Logoff();
    session = nullptr;

    EXPECT_TRUE(builder->Close());
    builder = nullptr;
}

}  // namespace
