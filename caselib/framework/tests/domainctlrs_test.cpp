// The transcript, case-information and user controllers over a case file:
// their singletons, the look-ups, the events they follow, and the user rows
// they store (read back with sqlite3).
#include "caselib/framework/domainctlrs.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "binderdb/binderdb.h"
#include "binderdb/casequeryset.h"
#include "binderdb/transcriptsets.h"
#include "binderdb/usersets.h"
#include "caselib/framework/tests/casefixture.h"
#include "repository/manager/binderuser.h"
#include "testsupport/logwatch.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Drives the controllers from the outside: a test gets one through GetInstance, then either calls
// it or fires an event through the fixture's m_sender, and checks the answer, the open case
// database or the rows. Creating the controller has to come before firing, because it is the
// instance that listens. The controllers are process-wide singletons working on the fixture's
// case, so they are destroyed after each test, before the case itself is taken down.
class Sender : public CEventProducer {
public:
    std::string ProducerName() const override { return "DomainTest"; }
};

// The tests count on what SetUp leaves in the case: a transcript with id 2 and GUID "t2", and one
// QvUser row, the local user with id 1.
class DomainCtlrTest : public casetest::CaseTest {
protected:
    void SetUp() override
    {
        CaseTest::SetUp();
        SeedContent();
    }
    void TearDown() override
    {
        // The controllers go before the base fixture, so that none outlives the case it worked on.
        // A test usually makes just one of them; destroying one that was not made does nothing.
        bnd::CTxCtlr::DestroyInstance();
        bnd::CCaseInfoCtlr::DestroyInstance();
        bnd::CUserCtlr::DestroyInstance();
        CaseTest::TearDown();
    }
    // Turns the open case into a secure one by setting a bit in its stored status. A failed ASSERT
    // here leaves this helper, not the calling test, which goes on with the failure recorded.
    void MakeSecure()
    {
        CCaseQuerySet row(m_db.get(), true);
        ASSERT_TRUE(row.Open());
        ASSERT_TRUE(row.MoveFirst());
        // OR keeps the other flags: a status of 5 becomes 7, and one that already has the bit
        // stays as it is.
        row.m_nStatusFlags |= 2;
        ASSERT_TRUE(row.UpdateCurrentRecord());
    }
    Sender m_sender;
};

TEST_F(DomainCtlrTest, SingletonsAreMadeOnceAndMadeAnewAfterDestroy)
{
    bnd::CTxCtlr* tx = bnd::CTxCtlr::GetInstance();
    ASSERT_NE(tx, nullptr);
    EXPECT_EQ(bnd::CTxCtlr::GetInstance(), tx);
    // The codes the controller must listen for from source 8100; a failure prints the code that is
    // missing.
    for (int32_t code : {16, 8, 9, 28, 10, 11})
        EXPECT_TRUE(tx->IsEventRegistered(8100, code)) << code;
    ASSERT_NE(bnd::CCaseInfoCtlr::GetInstance(), nullptr);
    EXPECT_TRUE(bnd::CCaseInfoCtlr::GetInstance()->IsEventRegistered(9800, 13));
    ASSERT_NE(bnd::CUserCtlr::GetInstance(), nullptr);

    // Watching starts after the first creation, so an "Initialized" line found below comes from
    // the second one.
    qvtest::LogWatch log(0);
    bnd::CTxCtlr::DestroyInstance();
    bnd::CTxCtlr::DestroyInstance();  // nothing left: nothing done
    EXPECT_NE(log.Text().find("CTxCtlr DeInitialized"), std::string::npos) << log.Text();
    // Compared with null and not with tx, since a new object may get the old one's address. The
    // log line is what proves a new creation; "DeInitialized" cannot match that search, as "De"
    // follows the space.
    EXPECT_NE(bnd::CTxCtlr::GetInstance(), nullptr);
    EXPECT_NE(log.Text().find("CTxCtlr Initialized"), std::string::npos) << log.Text();
}

TEST_F(DomainCtlrTest, TranscriptLookUps)
{
    bnd::CTxCtlr* tx = bnd::CTxCtlr::GetInstance();
    ASSERT_NE(tx, nullptr);
    // A GUID that is not found gives id 0 and no exception, so 0 cannot serve as a transcript's
    // id.
    EXPECT_EQ(tx->GetTranscriptId("t2"), 2u);
    EXPECT_EQ(tx->GetTranscriptId("no-such-guid"), 0u);
    CTranscriptInfo info;
    EXPECT_TRUE(tx->GetTranscriptInfo(info, 2));
    EXPECT_EQ(info.m_strGUID, "t2");
    EXPECT_FALSE(tx->GetTranscriptInfo(info, 99));
    // Without a case-database manager there is no case to ask.
    m_registry->Unregister(ObjReg::TypeId(typeid(IBinderDBManager)));
    // The GUID that gave 2 above now gives 0: the controller asks the object registry for the
    // manager at the time of the call.
    EXPECT_EQ(tx->GetTranscriptId("t2"), 0u);
}

TEST_F(DomainCtlrTest, CaseNameAndAutoTagColourFollowTheirEvents)
{
    ASSERT_NE(bnd::CCaseInfoCtlr::GetInstance(), nullptr);
    bnd::CCaseInfoCtlrEvent rename(std::string("Jones v. Smith"));
    m_sender.Fire(&rename);
    EXPECT_EQ(m_db->GetCaseName(), "Jones v. Smith");
    // An event made without a text is ignored, while one with a present but empty text does change
    // the name, as the next one shows.
    bnd::CCaseInfoCtlrEvent noText;
    m_sender.Fire(&noText);
    EXPECT_EQ(m_db->GetCaseName(), "Jones v. Smith");
    bnd::CCaseInfoCtlrEvent empty(std::string{});
    m_sender.Fire(&empty);
    EXPECT_EQ(m_db->GetCaseName(), "Smith");

    // Written straight to the table, so m_db does not know the new colour until an event makes it
    // read again. That delay is what lets the two firings be told apart.
    Exec({"UPDATE CaseInfo SET AutoTagColor = 4242"});
    CDrxEvent autoTag(17400, 13);
    m_sender.Fire(&autoTag);  // first flag set: not for the case
    EXPECT_NE(m_db->GetAutoTagColor(), 4242);
    // The same event object is sent again with nothing but the flag changed, so the flag alone
    // decides whether the colour is read.
    autoTag.SetFlag(false);
    m_sender.Fire(&autoTag);
    EXPECT_EQ(m_db->GetAutoTagColor(), 4242);
}

// The pair (local, secure) runs through (1, 0) for a plain case, (0, 1) for a secure one, (-1, -1)
// when the CaseInfo row is gone, and (1, 0) again when there is no manager.
TEST_F(DomainCtlrTest, SecureStates)
{
    bnd::CCaseInfoCtlr* info = bnd::CCaseInfoCtlr::GetInstance();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetLocalCaseState(), 1);
    EXPECT_EQ(info->GetSecureCaseState(), 0);
    MakeSecure();
    EXPECT_EQ(info->GetLocalCaseState(), 0);
    EXPECT_EQ(info->GetSecureCaseState(), 1);
    Exec({"DELETE FROM CaseInfo"});
    EXPECT_EQ(info->GetLocalCaseState(), -1);
    EXPECT_EQ(info->GetSecureCaseState(), -1);
    // Having no case to ask counts as local. It is not the -1 of a case whose status cannot be
    // read.
    m_registry->Unregister(ObjReg::TypeId(typeid(IBinderDBManager)));
    EXPECT_EQ(info->GetLocalCaseState(), 1);
    EXPECT_EQ(info->GetSecureCaseState(), 0);
}

TEST_F(DomainCtlrTest, UpdateUserInsertsOrUpdatesTheRow)
{
    bnd::CUserCtlr* users = bnd::CUserCtlr::GetInstance();
    ASSERT_NE(users, nullptr);
    NGRepos::CBinderUser user;
    user.m_nUserId = 7;
    // A managed user in a case that is not secure: the save goes through, but leaves the warning
    // checked below.
    user.m_bLocal = false;
    user.m_strFirstName = "Ann";
    user.m_strLastName = "Lee";
    user.m_strUserName = "alee";
    user.m_strGUID = "g7";
    {
        qvtest::LogWatch log;
        // No database is passed, yet the row ends up in the fixture's case, as the query after
        // this block shows.
        EXPECT_TRUE(users->UpdateUserEx(&user, nullptr));
        EXPECT_NE(log.Text().find("Secure (managed) user attempting to open local case?\t"), std::string::npos)
            << log.Text();
    }
    // The user keeps the id it came with; the table does not hand out a new one.
    EXPECT_EQ(user.m_nUserId, 7u);
    EXPECT_EQ(Sql("SELECT UserId, UserFirstName, UserLastName, UserUserName, UserGUID FROM QvUser ORDER BY UserId;").value_or("?"),
              "1|Local|User|LocalUser|u1\n7|Ann|Lee|alee|g7\n");

    user.m_strFirstName = "Anne";
    // Id 7 is already stored, so this changes the row instead of adding one: the count stays at 2,
    // the local user and this one.
    EXPECT_TRUE(users->UpdateUser(&user, m_db.get()));
    EXPECT_EQ(Sql("SELECT UserFirstName FROM QvUser WHERE UserId = 7;").value_or("?"), "Anne\n");
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM QvUser;").value_or("?"), "2\n");
    EXPECT_FALSE(users->UpdateUser(nullptr, m_db.get()));
}

TEST_F(DomainCtlrTest, UpdateUserExRefusals)
{
    bnd::CUserCtlr* users = bnd::CUserCtlr::GetInstance();
    ASSERT_NE(users, nullptr);
    NGRepos::CBinderUser local;  // the built-in local user
    MakeSecure();
    // The exception is thrown as a pointer, so the handler must name a pointer type. FAIL returns
    // from the test, so without an exception the second half is not run.
    try {
        users->UpdateUserEx(&local, nullptr);
        FAIL() << "no exception";
    } catch (CSDException* caught) {
        const auto e = TakeException(caught);
        EXPECT_EQ(e->GetType(), 3);
        EXPECT_EQ(e->GetError(), "Secure cases may not be opened by a local user.\n");
    }
    // With the row gone the state is neither local nor secure, and the local user is refused with
    // the same type 3 but another text.
    Exec({"DELETE FROM CaseInfo"});
    try {
        users->UpdateUserEx(&local, nullptr);
        FAIL() << "no exception";
    } catch (CSDException* caught) {
        const auto e = TakeException(caught);
        EXPECT_EQ(e->GetType(), 3);
        EXPECT_EQ(e->GetError(), "Status of the case could not be determined.\n");
    }
    // Just the seeded user is there, so neither refused call stored a row before throwing.
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM QvUser;").value_or("?"), "1\n");
}

TEST_F(DomainCtlrTest, EmptyUserTableFlagFollowsTheTableAndTheDatabase)
{
    bnd::CUserCtlr* users = bnd::CUserCtlr::GetInstance();
    ASSERT_NE(users, nullptr);
    EXPECT_FALSE(users->IsUserTableEmpty());
    // Other rows may refer to the user, and with foreign keys enforced the delete could be
    // refused. The table is emptied behind the controller, so the event that follows is what tells
    // it.
    Exec({"PRAGMA foreign_keys = OFF", "DELETE FROM QvUser"});
    CDrxEvent deleted(4600, 9);
    m_sender.Fire(&deleted);
    EXPECT_TRUE(users->IsUserTableEmpty());
    // Closing resets the flag to false although the table is still empty; the opening event then
    // looks at the table again and finds it so.
    CDrxEvent closed(3000, 22);
    m_sender.Fire(&closed);
    EXPECT_FALSE(users->IsUserTableEmpty());
    CDrxEvent opened(3000, 21);
    m_sender.Fire(&opened);
    EXPECT_TRUE(users->IsUserTableEmpty());
}

}  // namespace
