// The key-fact controller over a case file: what its adds and updates store
// (read back with sqlite3), the key-fact events they send, in order, and
// the permission refusals.
#include "caselib/framework/keyfactctlr.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "caselib/framework/tests/casefixture.h"
#include "testsupport/logwatch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Key-fact events as "code/id/value/second" with ":title" when a record came.
class KeyFactEvents : public CEventConsumer {
public:
    // Codes 10 and 11 come around an add, 12 and 13 around an update, and 37 for a changed
    // annotation link, so one consumer sees the order across all three.
    KeyFactEvents()
    {
        for (int32_t code : {10, 11, 12, 13, 37})
            Subscribe(bnd::CKeyFactCtlrEvent::kType, code);
    }
    std::string ConsumerName() const override { return "KeyFactEvents"; }
    // An event of another class is kept as "?" instead of being dropped, so it shows up as a
    // mismatch when a test compares the whole list.
    void Consume(CDrxEvent* event) override
    {
        auto* kf = dynamic_cast<bnd::CKeyFactCtlrEvent*>(event);
        if (!kf) {
            seen.push_back("?");
            return;
        }
        // The title is added only when the event carries a record: "11/3/0/-1:Signed the lease"
        // has one, "10/-1/0/-1" has none.
        seen.push_back(std::to_string(event->GetCode()) + "/" + std::to_string(kf->m_nKeyFactId) + "/" +
                       std::to_string(kf->m_nValue) + "/" + std::to_string(kf->m_nSecondValue) +
                       (kf->m_pKeyFact ? ":" + kf->m_pKeyFact->Title : ""));
    }
    std::vector<std::string> seen;
};

class KeyFactCtlrTest : public casetest::CaseTest {
protected:
    // The base set-up comes first because the inserts need its case file. Key fact 2 starts out
    // titled "Meeting" and linked to issue 1 alone, which the update tests then change or find
    // untouched.
    void SetUp() override
    {
        CaseTest::SetUp();
        SeedContent();
        Exec({"INSERT INTO Issue (IssueId, Color, Name, Numbering, SortOrder) VALUES (1, 255, 'Liability', '1', "
              "'001'), (2, 65280, 'Damages', '2', '002')",
              "INSERT INTO IssueRelationship (IssueId, ParentIssueId, Rank) VALUES (1, NULL, 1), (2, NULL, 2)",
              "INSERT INTO IssueKeyFacts (IssueId, KeyFactId) VALUES (1, 2)",
              "UPDATE KeyFact SET Title = 'Meeting' WHERE KeyFactId = 2"});
        m_ctlr = bnd::CKeyFactCtlr::GetInstance();
        ASSERT_NE(m_ctlr, nullptr);
    }
    void TearDown() override
    {
        // The controller goes before the case it works on. m_ctlr does not own it and must not be
        // used after this call.
        bnd::CKeyFactCtlr::DestroyInstance();
        CaseTest::TearDown();
    }
    // KeyFactId is left for the caller: an add fills it in, an update needs it set to the stored
    // id.
    static CKeyFactInfo Record(const std::string& title)
    {
        CKeyFactInfo info;
        info.Title = title;
        info.SetDescription("what happened");
        info.UserId = 1;
        return info;
    }
    bnd::CKeyFactCtlr* m_ctlr = nullptr;
};

TEST_F(KeyFactCtlrTest, RegistersItsCodes)
{
    for (int32_t code : {1, 2, 10, 11, 12, 13, 8, 9})
        EXPECT_TRUE(m_ctlr->IsEventRegistered(9500, code)) << code;
    EXPECT_EQ(bnd::CKeyFactCtlr::GetInstance(), m_ctlr);
}

TEST_F(KeyFactCtlrTest, AddStoresTheKeyFactAndAnnouncesIt)
{
    // The second argument is the permission level. Level 2 may create key facts, while level 1 is
    // refused in AddRefusals.
    RegisterUser(1, 2);
    KeyFactEvents events;
    CKeyFactInfo info = Record("Signed the lease");
    const std::vector<int32_t> issues{2, 1};
    ASSERT_TRUE(m_ctlr->AddKeyFact(info, &issues, nullptr, nullptr));
    // The new id is written back into the caller's record. The case already holds two key facts,
    // so this one becomes 3.
    ASSERT_EQ(info.KeyFactId, 3u);
    // Code 10 goes out before there is an id, hence -1 and no record; code 11 follows with the new
    // id and the record.
    EXPECT_EQ(events.seen, (std::vector<std::string>{"10/-1/0/-1", "11/3/0/-1:Signed the lease"}));
    EXPECT_EQ(Sql("SELECT Title, Description, UserId FROM KeyFact WHERE KeyFactId = 3;"
                  "SELECT IssueId FROM IssueKeyFacts WHERE KeyFactId = 3 ORDER BY IssueId;")
                  .value_or("?"),
              "Signed the lease|what happened|1\n1\n2\n");
}

TEST_F(KeyFactCtlrTest, AddRefusals)
{
    RegisterUser(1, 1);
    KeyFactEvents events;
    CKeyFactInfo info = Record("Signed the lease");
    {
        qvtest::LogWatch log(2);
        EXPECT_FALSE(m_ctlr->AddKeyFact(info, nullptr, nullptr, nullptr));
        EXPECT_NE(log.Text().find("The current user does not have permission to create Key Facts.\t"),
                  std::string::npos)
            << log.Text();
    }
    // The permission check comes before the first event, so a refused add is invisible on the bus.
    EXPECT_TRUE(events.seen.empty());

    // A batch that fails (an issue the case does not have) throws type 7.
    m_registry->Unregister(ObjReg::TypeId(typeid(IBinderUserInfo)));
    // Level 2 gets past the permission check, so the failure below can only come from storing the
    // link to issue 999.
    RegisterUser(1, 2);
    const std::vector<int32_t> unknown{999};
    try {
        m_ctlr->AddKeyFact(info, &unknown, nullptr, nullptr);
        FAIL() << "no exception";
    } catch (CSDException* caught) {
        // The exception arrives as a raw pointer, and TakeException turns it into an object whose
        // type and text can be checked.
        const auto e = TakeException(caught);
        EXPECT_EQ(e->GetType(), 7);
        EXPECT_EQ(e->GetError(), "An internal error occurred while adding a key fact.");
    }
    // Code 10 was already sent when the batch failed, so a consumer can see it without a code 11
    // after it.
    EXPECT_EQ(events.seen, std::vector<std::string>{"10/-1/0/-1"});
    // The key fact is stored in the same batch as its links, so the bad issue id undoes both and
    // the count stays at 2.
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM KeyFact;").value_or("?"), "2\n");
}

TEST_F(KeyFactCtlrTest, UpdateWithAndWithoutANewRecord)
{
    RegisterUser(1, 2);
    KeyFactEvents events;
    // The old record names the key fact and its owner; the owner decides whether a level 2 user
    // may change it.
    CKeyFactRequiredInfo old;
    old.KeyFactId = 2;
    old.UserId = 1;
    CKeyFactInfo changed = Record("Meeting moved");
    changed.KeyFactId = 2;
    // The result is 1 for a stored update, 2 when the key fact no longer exists and 0 when
    // permission is refused.
    EXPECT_EQ(m_ctlr->UpdateKeyFact(old, &changed, nullptr, nullptr, nullptr), 1u);
    EXPECT_EQ(Sql("SELECT Title FROM KeyFact WHERE KeyFactId = 2;").value_or("?"), "Meeting moved\n");

    const std::vector<int32_t> issues{2};
    // A null record leaves the title alone, while the issue list replaces the stored links: issue
    // 1 from the set-up goes and only 2 remains.
    EXPECT_EQ(m_ctlr->UpdateKeyFact(old, nullptr, &issues, nullptr, nullptr), 1u);
    EXPECT_EQ(Sql("SELECT Title FROM KeyFact WHERE KeyFactId = 2;"
                  "SELECT IssueId FROM IssueKeyFacts WHERE KeyFactId = 2;")
                  .value_or("?"),
              "Meeting moved\n2\n");
    // Each update sends its own pair. The second 13 has no title because no new record was passed.
    EXPECT_EQ(events.seen,
              (std::vector<std::string>{"12/2/0/-1", "13/2/0/-1:Meeting moved", "12/2/0/-1", "13/2/0/-1"}));
}

TEST_F(KeyFactCtlrTest, UpdateOfADeletedOrForeignKeyFact)
{
    RegisterUser(1, 2);
    KeyFactEvents events;
    CKeyFactRequiredInfo gone;
    gone.KeyFactId = 99;
    gone.UserId = 1;
    CKeyFactInfo changed = Record("Anything");
    // Id 99 is not in the case, which is noticed only after code 12 has gone out; no 13 follows.
    EXPECT_EQ(m_ctlr->UpdateKeyFact(gone, &changed, nullptr, nullptr, nullptr), 2u);
    EXPECT_EQ(events.seen, std::vector<std::string>{"12/99/0/-1"});

    events.seen.clear();
    CKeyFactRequiredInfo foreign;
    foreign.KeyFactId = 2;
    foreign.UserId = 5;  // someone else's: level 2 may not change it
    qvtest::LogWatch log(2);
    EXPECT_EQ(m_ctlr->UpdateKeyFact(foreign, &changed, nullptr, nullptr, nullptr), 0u);
    EXPECT_NE(log.Text().find("The current user does not have permission to update Key Facts."), std::string::npos)
        << log.Text();
    // Here the refusal comes before code 12, unlike the deleted key fact above, which was
    // announced first.
    EXPECT_TRUE(events.seen.empty());
    EXPECT_EQ(Sql("SELECT Title FROM KeyFact WHERE KeyFactId = 2;").value_or("?"), "Meeting\n");
}

TEST_F(KeyFactCtlrTest, LinkChangesAreAnnouncedInListOrder)
{
    KeyFactEvents events;
    // Only differences are sent: 9 is just in the first list and gives value 2, 5 is just in the
    // second and gives value 1, and 7 is in both and stays silent. The 12 comes back as the second
    // value.
    m_ctlr->UpdateAnnotKeyFactAssociations(12, {7, 9}, {5, 7});
    EXPECT_EQ(events.seen, (std::vector<std::string>{"37/9/2/12", "37/5/1/12"}));
    events.seen.clear();
    m_ctlr->UpdateAnnotKeyFactAssociations(12, {}, {});
    EXPECT_TRUE(events.seen.empty());
}

}  // namespace
