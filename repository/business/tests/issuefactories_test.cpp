// The issue, annotation, issue-mark, session, service, log and permission
// factories, the objects they make and a quarrel's members with details, on
// the repository tables, what they write read back with the engine's tool.
#include "repofixture.h"

#include "repository/business/builder.h"
#include "repository/business/contentfactories.h"
#include "repository/business/issuefactories.h"
#include "repository/business/moreentities.h"
#include "repository/firebird/exception.h"
#include "testsupport/logwatch.h"

#include <functional>

namespace ngdbtest {
namespace {

// Exercises the permission, issue, annotation, issue-mark, session, service and log factories
// through one fixture that is repeated per engine. A test seeds tables with Run, calls factories
// built on the fixture's m_handle, and checks the returned objects and lists or, through Outside,
// the raw rows. Lists passed in often carry a "kept" entry, which shows that a call appends and
// leaves the list alone when it has nothing to give. Keys turns permission entries into text such
// as "TM.AOM=0", so order, identifiers and state are compared together. The last test needs no
// engine, because its builder is not connected.
std::vector<std::string> Keys(const std::vector<QVDB::SPermissionEntry>& list)
{
    std::vector<std::string> keys;
    for (const auto& e : list)
        keys.push_back(std::string(e.serviceId) + "." + std::string(e.permissionId) + "=" + std::to_string(e.state));
    return keys;
}

// Four catalogue rows, states 0, 1, 2 and 4, one of them of a service with
// a quote in its identifier.
void SeedPermissions(RepoEngineTest& t)
{
    // The literal 'T''' stores the two characters T', so a lookup by that service has to carry a
    // quote through to the database. Apart from 0, the states are single bits, which makes the
    // subset that a mask selects easy to predict.
    t.Run("INSERT INTO \"QVPERMISSION\" (\"PM_SUID\", \"PM_UID\", \"PM_NAME\", \"PM_STATE\") VALUES "
          "('TM', 'AOM', 'Modify', 0), ('TM', 'ADM', 'Admin', 1), ('TM', 'CXR', 'Replicate', 2), "
          "('T''', 'QOD', 'Quoted', 4)");
}

TEST_P(RepoEngineTest, PermissionCountAndListsByMaskAndService)
{
    NGDB::LPermissionFactoryImpl f(m_handle);
    EXPECT_EQ(f.GetFactoryId(), QVDB::ePermissionFactory);
    // Permissions are passed around as plain SPermissionEntry values, so there is no entity for
    // this factory to make and Create gives null.
    EXPECT_FALSE(f.Create());
    EXPECT_EQ(f.Count(), 0);
    SeedPermissions(*this);
    EXPECT_EQ(f.Count(), 4);

    struct Case {
        int32_t mask;
        std::vector<std::string> keys;
    };
    // Mask 0 switches the filter off, so even the row with state 0 is listed. Any other mask keeps
    // rows that share a bit with it: for 6, binary 110, 2 & 6 and 4 & 6 are not zero while 1 & 6
    // is, so ADM drops out. Mask 8 shares no bit with the four states. The expected order is that
    // of the insert.
    for (const Case& c : std::vector<Case>{
             {0, {"kept.x=9", "TM.AOM=0", "TM.ADM=1", "TM.CXR=2", "T'.QOD=4"}},
             {6, {"kept.x=9", "TM.CXR=2", "T'.QOD=4"}},
             {8, {"kept.x=9"}},
         }) {
        // This entry is not in the table. It has to stay in front, which would fail if
        // GetPermissions cleared the list first.
        std::vector<QVDB::SPermissionEntry> list{{"kept", "x", "", 9}};
        f.GetPermissions(list, c.mask);
        EXPECT_EQ(Keys(list), c.keys) << "mask " << c.mask;
    }

    std::vector<QVDB::SPermissionEntry> quoted;
    f.GetServicePerms("T'", quoted);
    ASSERT_EQ(Keys(quoted), (std::vector<std::string>{"T'.QOD=4"}));
    EXPECT_EQ(quoted[0].name, "Quoted");
    std::vector<QVDB::SPermissionEntry> none;
    // Pasted unescaped between quotes, this text would turn the condition into one that is true
    // for all rows. Taken as one identifier it equals no service, so the list stays empty.
    f.GetServicePerms("T' OR '1'='1", none);
    EXPECT_TRUE(none.empty());
}

TEST_P(RepoEngineTest, PermissionAddWritesNoState)
{
    NGDB::LPermissionFactoryImpl f(m_handle);
    // The entry carries state 7, but Add leaves PM_STATE out of what it writes, as the raw row
    // below shows.
    EXPECT_TRUE(f.Add({"TM", "PED", "Power Editor's", 7}));
    // IS NULL yields a boolean on PostgreSQL, which psql prints as t, and the number 1 on the
    // other engine.
    EXPECT_EQ(Outside("SELECT \"PM_SUID\", \"PM_UID\", \"PM_NAME\", \"PM_STATE\" IS NULL FROM \"QVPERMISSION\""),
              OnPostgres() ? "TM|PED|Power Editor's|t\n" : "TM|PED|Power Editor's|1\n");
    std::vector<QVDB::SPermissionEntry> list;
    f.GetServicePerms("TM", list);
    EXPECT_EQ(Keys(list), (std::vector<std::string>{"TM.PED=0"})) << "a NULL state reads as 0";

    // A catalogue that is not there: the row is refused, not reported added.
    Run("DROP TABLE \"QVPERMISSION\"");
    EXPECT_FALSE(f.Add({"TM", "ADM", "Admin", 0}));
    // A count that cannot be read is -1, which callers can tell from the 0 of an empty table.
    EXPECT_EQ(f.Count(), -1);
    std::vector<QVDB::SPermissionEntry> kept{{"kept", "x", "", 9}};
    // A failed read does not throw and does not clear the list; the caller keeps exactly what it
    // passed in.
    f.GetPermissions(kept, 0);
    EXPECT_EQ(kept.size(), 1u);
}

TEST_P(RepoEngineTest, ContentFactoriesMakeBlankObjectsAndRefuseTheRest)
{
    NGDB::LIssueFactoryImpl issues(m_handle);
    NGDB::LAnnotationFactoryImpl annotations(m_handle);
    NGDB::LIssueMarkFactoryImpl marks(m_handle);
    NGDB::LSessionFactoryImpl sessions(m_handle);
    NGDB::LServiceFactoryImpl services(m_handle);
    NGDB::LLogFactoryImpl log(m_handle);
    const std::vector<std::pair<QVDB::IFactory*, QVDB::EFactoryId>> all = {
        {&issues, QVDB::eIssueFactory},     {&annotations, QVDB::eAnnotationFactory},
        {&marks, QVDB::eIssueMarkFactory},  {&sessions, QVDB::eSessionFactory},
        {&services, QVDB::eServiceFactory}, {&log, QVDB::eLogFactory}};
    for (const auto& [factory, id] : all) {
        EXPECT_EQ(factory->GetFactoryId(), id);
        // These six factories answer -1 even though the tables can be reached, so the value must
        // not be used as a number of rows.
        EXPECT_EQ(factory->Count(), -1) << id;
    }
    EXPECT_FALSE(log.Create());

    QVFC::TPtr<QVDB::IEntity> issue = issues.Create();
    // The cast checks the concrete type and gives access to ownFlags. The pointer is only
    // borrowed: issue owns the object and has to outlive i.
    auto* i = dynamic_cast<NGDB::LIssueImpl*>(issue.get());
    ASSERT_TRUE(i);
    EXPECT_TRUE(i->uid.IsEmpty());
    EXPECT_EQ(i->flags.flags, 0u);
    EXPECT_EQ(i->ownFlags.flags, 0u);
    EXPECT_FALSE(i->Store(0));
    EXPECT_FALSE(i->Delete());
    EXPECT_FALSE(i->Reserved9());
    // The pointer returned by Create is a temporary that lives to the end of the full expression,
    // so the cast result is tested while the object still exists.
    EXPECT_TRUE(dynamic_cast<QVDB::IAnnotation*>(annotations.Create().get()));
    EXPECT_TRUE(dynamic_cast<QVDB::IIssueMark*>(marks.Create().get()));
    QVFC::TPtr<QVDB::IEntity> service = services.Create();
    auto* s = dynamic_cast<QVDB::IService*>(service.get());
    ASSERT_TRUE(s);
    EXPECT_FALSE(s->Store(0));
    EXPECT_FALSE(s->Delete());
    EXPECT_FALSE(services.FindByUID("TM"));
    EXPECT_TRUE(services.Reserved(1, 2).empty());
    EXPECT_FALSE(marks.Reserved3(1, 2, 3));

    // The three item pointers stay null because the Add calls below have to refuse before an item
    // matters.
    QVFC::TPtr<QVDB::IIssue> issueItem;
    QVFC::TPtr<QVDB::IAnnotation> annotationItem;
    QVFC::TPtr<QVDB::IIssueMark> markItem;
    // Each call is paired with the text its exception must give as GetWhere. That text names the
    // interface, such as IIssueFactory, and not the implementing class.
    const std::vector<std::pair<std::string, std::function<void()>>> refused = {
        {"IIssueFactory::Add", [&] { (void)issues.Add(issueItem, nullptr); }},
        {"IIssueFactory::FindByUID", [&] { (void)issues.FindByUID(Uid(1)); }},
        {"IAnnotationFactory::FindByUID", [&] { (void)annotations.FindByUID(Uid(1)); }},
        {"IAnnotationFactory::Add", [&] { (void)annotations.Add(annotationItem, nullptr); }},
        {"IIssueMarkFactory::Add", [&] { (void)marks.Add(markItem, nullptr); }},
    };
    for (const auto& [where, call] : refused) {
        try {
            call();
            // Reached only if the call did not throw. ADD_FAILURE records this and lets the loop
            // go on, so one run reports all the calls that returned.
            ADD_FAILURE() << where << " returned";
        } catch (const QVDB::Exception& e) {
            EXPECT_EQ(e.GetCategory(), QVDB::kCategoryNotImplemented) << where;
            EXPECT_EQ(e.GetCode(), QVDB::kCodeNotImplemented) << where;
            EXPECT_EQ(std::string(e.GetWhere()), where);
        }
    }
}

TEST_P(RepoEngineTest, SessionFactoryAndSessionAnswerEmptyAndWriteNothing)
{
    NGDB::LSessionFactoryImpl f(m_handle);
    EXPECT_FALSE(f.FindByUID(Uid(1)));
    std::vector<QVDB::SSessionEntry> sessions{{Uid(5), "kept", Uid(0)}};
    f.GetSessions(sessions);
    EXPECT_EQ(sessions.size(), 1u);

    QVFC::TPtr<QVDB::IEntity> made = f.Create();
    // This second pointer shares the object with made, so both have to be released before the
    // destructor can run.
    QVFC::TPtr<QVDB::ISession> s(dynamic_cast<QVDB::ISession*>(made.get()));
    ASSERT_TRUE(s);
    const QVFC::LIdent wanted = Uid(7);
    // An empty identifier means that nothing was added, whether or not the caller asked for a
    // particular uid.
    EXPECT_TRUE(f.Add(s, &wanted).IsEmpty());
    EXPECT_TRUE(f.Add(s, nullptr).IsEmpty());
    EXPECT_FALSE(s->Store(0));
    EXPECT_FALSE(s->Delete());
    EXPECT_FALSE(s->AddUser(Uid(1)));
    EXPECT_FALSE(s->RemoveUser(Uid(1)));
    EXPECT_FALSE(s->AddQuarrel(Uid(1)));
    EXPECT_FALSE(s->RemoveQuarrel(Uid(1)));
    EXPECT_TRUE(s->Reserved16().IsEmpty());
    std::vector<QVDB::SQuarrelEntry> quarrels{{Uid(3), "kept", 0}};
    s->GetQuarrels(quarrels);
    EXPECT_EQ(quarrels.size(), 1u);

    s->uid = Uid(0x2a);
    const std::string code = s->uid.ToCode();
    // The watch has to start before the last reference goes, since the lines it looks for are
    // written by the destructor. The uid was set beforehand and its code copied, because s is null
    // by the time the text is compared.
    qvtest::LogWatch watch(0);
    made = nullptr;
    s = nullptr;
    const std::string text = watch.Text();
    EXPECT_NE(text.find("__thiscall NGDB::LSessionImpl::~LSessionImpl(void)"), std::string::npos) << text;
    EXPECT_NE(text.find("Destroying QVDB::Session object " + code), std::string::npos) << text;
    EXPECT_EQ(Outside("SELECT COUNT(*) FROM \"QVQUARREL\""), "0\n");
}

TEST_P(RepoEngineTest, AnnotationAndIssueMarkLockRefusedWhileTheOwnerIsOffline)
{
    // Case 3: user 1 offline (state 5), user 2 online (state 1); user 4 has
    // no row.
    Run("INSERT INTO \"QVCASEUSER\" (\"CU_CUID\", \"CU_UUID\", \"CU_DATE\", \"CU_STATE\") VALUES "
        "(3, 1, 0, 5), (3, 2, 0, 1), (9, 4, 0, 4)");
    NGDB::LAnnotationFactoryImpl af(m_handle);
    NGDB::LIssueMarkFactoryImpl mf(m_handle);
    struct Case {
        uint32_t owner;
        int32_t expected;
    };
    // Lock gives 1 when the owner's row for the case says offline, and 0 both for an owner who is
    // online and for one without a row in case 3.
    for (const Case& c : std::vector<Case>{{1, 1}, {2, 0}, {4, 0}}) {
        QVFC::TPtr<QVDB::IEntity> a = af.Create();
        auto* annotation = dynamic_cast<QVDB::IAnnotation*>(a.get());
        ASSERT_TRUE(annotation);
        // The offset gives the annotations the uids 0x11, 0x12 and 0x14, which differ from the
        // owners' own, so the log line cannot pass with the two swapped.
        annotation->uid = Uid(0x10 + c.owner);
        annotation->caseUid = Uid(3);
        annotation->ownerUid = Uid(c.owner);
        // The result has to depend on the owner stored in the object; the identifier passed here
        // belongs to none of the seeded users.
        QVFC::LIdent ignored = Uid(99);
        qvtest::LogWatch watch(1);
        EXPECT_EQ(annotation->Lock(ignored), c.expected) << "annotation of user " << c.owner;
        const std::string line = "The owner " + std::string(Uid(c.owner).ToCode()) + " of annotation " +
                                 std::string(annotation->uid.ToHex()) + " is marked as offline";
        // One comparison covers both directions: the line must be there for the offline owner and
        // must be absent for the other two.
        EXPECT_EQ(watch.Text().find(line) != std::string::npos, c.expected == 1) << watch.Text();
        // Unlock succeeds for all three owners, including the one whose Lock was refused just
        // before.
        EXPECT_TRUE(annotation->Unlock(ignored));
        EXPECT_FALSE(annotation->Store(0));

        QVFC::TPtr<QVDB::IEntity> m = mf.Create();
        auto* mark = dynamic_cast<QVDB::IIssueMark*>(m.get());
        ASSERT_TRUE(mark);
        mark->ownerUid = Uid(c.owner);
        mark->caseUid = Uid(3);
        EXPECT_EQ(mark->Lock(ignored), c.expected) << "issue mark of user " << c.owner;
        EXPECT_TRUE(mark->Unlock(ignored));
        EXPECT_FALSE(mark->Delete());
    }
}

// Quarrel 10 holds users 1 (Ann Lee), 2 (no names, e-mail only) and 3 (not a
// member of business 5); in business 5 user 1 holds named role 7 and user 2
// named role 8, and user 1 also role 9 of type 1, which is not listed.
void SeedQuarrelMembers(RepoEngineTest& t)
{
    // User 2 has a blank as last name and an empty first name, which leaves nothing to build a
    // display name from. State is stored once as a whole word and otherwise as a letter, to show
    // that only the first letter is taken.
    t.Run("INSERT INTO \"QVUSER\" (\"U_UID\", \"U_LASTNAME\", \"U_FIRSTNAME\", \"U_EMAIL\", \"U_USERNAME\", "
          "\"U_STATE\", \"U_LASTLOGIN\", \"U_LOGGEDIN\") VALUES "
          "(1, 'Lee', 'Ann', 'a@x', 'ann', 'Active', '2026-03-04 05:06:07', 1), "
          "(2, ' ', '', 'b@x', 'bee', 'P', NULL, 0), (3, 'Ray', 'Cy', 'c@x', 'cy', 'A', NULL, 0)");
    // The row (11, 1) puts user 1 in a second quarrel, so a query that did not filter by quarrel
    // would list that user twice.
    t.Run("INSERT INTO \"QVQUARRELUSER\" (\"QU_QUID\", \"QU_UUID\") VALUES (10, 1), (10, 2), (10, 3), (11, 1)");
    t.Run("INSERT INTO \"QVBUSINESSENTITYUSER\" (\"BEU_BEUID\", \"BEU_UUID\") VALUES (5, 1), (5, 2), (6, 3)");
    t.Run("INSERT INTO \"QVROLE\" (\"RL_UID\", \"RL_NAME\", \"RL_TYPE\") VALUES (7, 'Partner', 0), "
          "(8, 'Clerk', 0), (9, 'Case role', 1)");
    // User 1 has two roles in business 5. Without the filter on role type, the join would give
    // that user two entries, "Partner" and "Case role".
    t.Run("INSERT INTO \"QVBUSINESSUSERROLE\" (\"BUR_BEUID\", \"BUR_UUID\", \"BUR_RLUID\") VALUES "
          "(5, 1, 7), (5, 2, 8), (5, 1, 9), (6, 3, 7)");
}

TEST_P(RepoEngineTest, QuarrelMembersWithDetailsInABusiness)
{
    SeedQuarrelMembers(*this);
    NGDB::LQuarrelFactoryImpl f(m_handle);
    QVFC::TPtr<QVDB::IEntity> made = f.Create();
    auto* q = dynamic_cast<QVDB::IQuarrel*>(made.get());
    ASSERT_TRUE(q);
    q->uid = Uid(10);

    std::vector<QVDB::SUserEntryEx> none;
    // Without a business the call adds nothing; it does not fall back to listing all members of
    // the quarrel.
    q->GetUsersEx(none, nullptr);
    EXPECT_TRUE(none.empty());

    std::vector<QVDB::SUserEntryEx> list(1);
    const QVFC::LIdent business = Uid(5);
    q->GetUsersEx(list, &business);
    ASSERT_EQ(list.size(), 3u) << "appended after the given entry";
    // The order of the two appended entries is left open, so they are told apart by uid. If
    // neither were user 1, the uid check that follows would fail.
    const QVDB::SUserEntryEx& ann = list[1].uid == Uid(1) ? list[1] : list[2];
    const QVDB::SUserEntryEx& bee = list[1].uid == Uid(1) ? list[2] : list[1];
    EXPECT_EQ(ann.uid, Uid(1));
    EXPECT_EQ(ann.name, "Ann Lee");
    EXPECT_EQ(ann.lastName, "Lee");
    EXPECT_EQ(ann.firstName, "Ann");
    EXPECT_EQ(ann.email, "a@x");
    EXPECT_EQ(ann.userName, "ann");
    EXPECT_EQ(ann.state, 'A');
    EXPECT_TRUE(ann.loggedIn);
    EXPECT_EQ(ann.roleName, "Partner");
    // The arguments follow struct tm: years since 1900 and months from 0, so 2026-03-04 is given
    // as 126, 2, 4. The final -1 leaves daylight saving undetermined.
    EXPECT_EQ(ann.lastLogin, QVFC::LDate(2026 - 1900, 2, 4, 5, 6, 7, -1));
    EXPECT_EQ(bee.uid, Uid(2));
    EXPECT_EQ(bee.name, "b@x") << "no names: the e-mail address";
    EXPECT_EQ(bee.state, 'P');
    EXPECT_FALSE(bee.loggedIn);
    EXPECT_EQ(bee.roleName, "Clerk");
    // A NULL last login arrives as the time -1, which callers have to test before showing a date.
    EXPECT_EQ(bee.lastLogin.GetTime(), -1);
}

TEST(NGDBBuilderFactories, ContentAndPermissionNumbersAreServedAndCached)
{
    QVFC::TPtr<NGDB::LFactoryBuilderImpl> builder = new NGDB::LFactoryBuilderImpl();
    EXPECT_TRUE(dynamic_cast<NGDB::LIssueFactoryImpl*>(builder->GetFactory(QVDB::eIssueFactory).get()));
    EXPECT_TRUE(dynamic_cast<NGDB::LAnnotationFactoryImpl*>(builder->GetFactory(QVDB::eAnnotationFactory).get()));
    EXPECT_TRUE(dynamic_cast<NGDB::LIssueMarkFactoryImpl*>(builder->GetFactory(QVDB::eIssueMarkFactory).get()));
    EXPECT_TRUE(dynamic_cast<NGDB::LSessionFactoryImpl*>(builder->GetFactory(QVDB::eSessionFactory).get()));
    EXPECT_TRUE(dynamic_cast<NGDB::LServiceFactoryImpl*>(builder->GetFactory(QVDB::eServiceFactory).get()));
    EXPECT_TRUE(dynamic_cast<NGDB::LLogFactoryImpl*>(builder->GetFactory(QVDB::eLogFactory).get()));
    // The first result is held while the factory is asked for again. Its address therefore cannot
    // be reused, and equal pointers below really mean the same object.
    const QVFC::TPtr<QVDB::IFactory> permissions = builder->GetFactory(QVDB::ePermissionFactory);
    ASSERT_TRUE(dynamic_cast<NGDB::LPermissionFactoryImpl*>(permissions.get()));
    EXPECT_EQ(builder->GetFactory(QVDB::ePermissionFactory).get(), permissions.get()) << "cached";

    // Never connected: the catalogue cannot be read or written, and says so.
    auto* catalogue = dynamic_cast<QVDB::IPermissionFactory*>(permissions.get());
    EXPECT_EQ(catalogue->Count(), -1);
    EXPECT_FALSE(catalogue->Add({"TM", "ADM", "Admin", 0}));
    std::vector<QVDB::SPermissionEntry> list;
    catalogue->GetServicePerms("TM", list);
    EXPECT_TRUE(list.empty());
}

}  // namespace
}  // namespace ngdbtest
