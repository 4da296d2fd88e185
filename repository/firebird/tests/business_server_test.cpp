// Business entities on a fresh repository: what Add, Delete, Replace and the
// membership calls wrote, read back with isql; what the finds and lists
// give for rows isql wrote.
#include "repository/firebird/lbusiness.h"
#include "repository/firebird/tests/org_fixture.h"

namespace {

using qvdbtest::Hex;

// Fixture for the business entity tests. The base class makes a fresh repository and the connected
// db, and this class adds the factory under test. Tests change data through the factory or an
// entity and check it with Query, or plant rows with Sql and read them through the factory. Query
// runs isql on its own connection, so it shows committed rows alone, while the factory also sees
// what an open external transaction holds.
class Business : public qvdbtest::OrgRepository {
protected:
    void SetUp() override
    {
        // The base must run first, since it provides the db that the factory is built on.
        OrgRepository::SetUp();
        // A skip or a fatal failure in the base only returns from the base's SetUp. Without this
        // check the code below would go on with a db that was not made ready.
        if (IsSkipped() || HasFatalFailure())
            return;
        factory = new QVDB::LBusinessFactoryImpl(db);
    }
    QVFC::TPtr<QVDB::IBusiness> NewBusiness(const char* name)
    {
        // Create hands out the general entity type, so the business fields need the cast. b takes
        // its own hold on the same object before e goes out of scope. The object has a name but no
        // identifier yet; tests pass that to Add separately.
        QVFC::TPtr<QVDB::IEntity> e = factory->Create();
        QVFC::TPtr<QVDB::IBusiness> b = dynamic_cast<QVDB::IBusiness*>(e.get());
        b->name = name;
        return b;
    }
    QVFC::TPtr<QVDB::LBusinessFactoryImpl> factory;
};

// Follows one identifier through Add, a repeated Add and FindByUID. The apostrophe and ampersand
// in the name show that text reaches the column unchanged.
TEST_F(Business, AddWritesTheRowOnceAndFindReadsItBack)
{
    EXPECT_EQ(factory->Count(), 0);
    QVFC::TPtr<QVDB::IBusiness> b = NewBusiness("O'Brien & Co");
    b->address1 = "1 Quay St";
    b->city = "Dublin";
    b->phone = "+353 1";
    b->type = 'L';
    b->billable = 'Y';
    const QVFC::LIdent uid = Hex("0102030405060708");
    // Add returns the identifier it was given and takes it from the argument, not from b->uid.
    EXPECT_EQ(factory->Add(b, &uid).ToHex(), uid.ToHex());
    EXPECT_TRUE(b->uid.IsEmpty());  // the object keeps its own identifier

    qvdbtest::Rows rows = Query("SELECT be_uid, be_name, be_displayname, be_address1, be_city, be_type, be_billable,"
                                " be_fax FROM QVBusinessEntity;");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["BE_UID"], "0102030405060708");
    EXPECT_EQ(rows[0]["BE_NAME"], "O'Brien & Co");
    EXPECT_EQ(rows[0]["BE_DISPLAYNAME"], "O'Brien & Co");  // the name stands in for an empty display name
    EXPECT_EQ(rows[0]["BE_ADDRESS1"], "1 Quay St");
    EXPECT_EQ(rows[0]["BE_TYPE"], "L");
    EXPECT_EQ(rows[0]["BE_BILLABLE"], "Y");
    // The fax was not set on the object, and its column reads as empty text.
    EXPECT_EQ(rows[0]["BE_FAX"], "");

    // A second Add under the same identifier writes nothing.
    QVFC::TPtr<QVDB::IBusiness> other = NewBusiness("Other");
    // The returned identifier is the same as for the first Add, so a caller cannot tell from it
    // whether a row was inserted. The name and the count below show that the first row was left as
    // it was.
    EXPECT_EQ(factory->Add(other, &uid).ToHex(), uid.ToHex());
    EXPECT_EQ(Query("SELECT be_name FROM QVBusinessEntity;").at(0)["BE_NAME"], "O'Brien & Co");
    EXPECT_EQ(factory->Count(), 1);

    // The found object is a new one filled from the row, so unlike b it does carry the identifier.
    QVFC::TPtr<QVDB::IBusiness> found = factory->FindByUID(uid);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->uid.ToHex(), uid.ToHex());
    EXPECT_EQ(std::string(found->GetName()), "O'Brien & Co");
    EXPECT_EQ(std::string(found->city), "Dublin");
    EXPECT_EQ(std::string(found->phone), "+353 1");
    EXPECT_EQ(found->type, 'L');
    EXPECT_EQ(found->billable, 'Y');
    // This identifier differs in its last digit alone. A miss gives a null pointer, not an
    // exception.
    EXPECT_FALSE(factory->FindByUID(Hex("0102030405060709")));
}

// Three inputs are turned away: a null entity, a null identifier pointer and an identifier that is
// empty. Each gives an empty identifier back instead of raising an error, and the table stays
// empty.
TEST_F(Business, AddWithoutAnEntityOrAnIdentifierWritesNothing)
{
    QVFC::TPtr<QVDB::IBusiness> none;
    const QVFC::LIdent uid = Hex("0102030405060708");
    EXPECT_TRUE(factory->Add(none, &uid).IsEmpty());
    QVFC::TPtr<QVDB::IBusiness> b = NewBusiness("Firm");
    EXPECT_TRUE(factory->Add(b, nullptr).IsEmpty());
    const QVFC::LIdent empty;
    EXPECT_TRUE(factory->Add(b, &empty).IsEmpty());
    EXPECT_EQ(Query("SELECT COUNT(*) AS N FROM QVBusinessEntity;").at(0)["N"], "0");
}

// Two readers treat an empty display name differently. FindByUID puts the name in its place, so B1
// gives "Plain", while GetBusinesses passes on the stored column, so B1 gives "".
TEST_F(Business, FindFallsBackToTheNameWhileTheListShowsTheStoredDisplayName)
{
    Sql("INSERT INTO QVBusinessEntity (be_uid, be_name, be_displayname) VALUES ('00000000000000B1', 'Plain', '');"
        "INSERT INTO QVBusinessEntity (be_uid, be_name, be_displayname, be_type) VALUES ('00000000000000B2', 'N',"
        " 'Shown', 'X');");
    QVFC::TPtr<QVDB::IBusiness> found = factory->FindByUID(Hex("00000000000000B1"));
    ASSERT_TRUE(found);
    EXPECT_EQ(std::string(found->displayName), "Plain");
    EXPECT_EQ(found->type, '\0');  // NULL leaves it unset

    // The list starts with one blank entry, so two stored rows make three. The loop below starts
    // at 1 to step over it, and the map makes the check independent of row order.
    std::vector<QVDB::SBusinessEntry> list(1);
    factory->GetBusinesses(list);
    ASSERT_EQ(list.size(), 3u);  // appended, not cleared
    std::map<std::string, std::string> shown;
    for (size_t i = 1; i < list.size(); ++i)
        shown[list[i].uid.ToHex()] = list[i].name;
    // The keys are in lower case because ToHex writes lower-case digits, while the columns hold
    // upper-case ones.
    EXPECT_EQ(shown["00000000000000b1"], "");
    EXPECT_EQ(shown["00000000000000b2"], "Shown");
}

// Covers the entity's own operations: Store(0) answers false and leaves the row alone, CopyFrom
// takes over the identifier and name, and Delete removes the row of its own identifier and no
// other.
TEST_F(Business, StoreCopyAndDelete)
{
    Sql("INSERT INTO QVBusinessEntity (be_uid, be_name) VALUES ('00000000000000B1', 'One');"
        "INSERT INTO QVBusinessEntity (be_uid, be_name) VALUES ('00000000000000B2', 'Two');");
    QVFC::TPtr<QVDB::IBusiness> one = factory->FindByUID(Hex("00000000000000B1"));
    ASSERT_TRUE(one);
    one->name = "Changed";
    EXPECT_FALSE(one->Store(0));
    EXPECT_EQ(Query("SELECT be_name FROM QVBusinessEntity WHERE be_uid = '00000000000000B1';").at(0)["BE_NAME"],
              "One");

    // The copy is made through the INamedEntity type, which decides what is carried over. It takes
    // the name "Changed" from the object in memory, not the stored "One", and city, which is not
    // part of the copy, keeps its value.
    QVFC::TPtr<QVDB::IBusiness> copy = NewBusiness("");
    copy->city = "Kept";
    copy->CopyFrom(static_cast<const QVDB::INamedEntity&>(*one));
    EXPECT_EQ(copy->uid.ToHex(), "00000000000000b1");
    EXPECT_EQ(std::string(copy->name), "Changed");
    EXPECT_EQ(std::string(copy->city), "Kept");

    EXPECT_TRUE(one->Delete());
    const qvdbtest::Rows rows = Query("SELECT be_uid FROM QVBusinessEntity;");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at("BE_UID"), "00000000000000B2");
}

// The users cover the ways a listed name is formed: A1 has both parts, A2 has a NULL last name and
// gets no trailing space, and A3 has only blank parts, so the address is shown. A4 exists but is
// never added, so three entries are expected.
TEST_F(Business, UsersAreListedByNameOrAddressAndByGrantedPermission)
{
    AddUser("00000000000000A1", "Ann", "Lee", "ann@x");
    AddUser("00000000000000A2", "Bob", nullptr, "bob@x");
    AddUser("00000000000000A3", " ", "", "cy@x");
    AddUser("00000000000000A4", "Dan", "Out", "dan@x");  // not a member
    // Role 7 grants the permission O'Read of service TM; the doubled quote is SQL's way of writing
    // one quote inside a literal.
    Sql("INSERT INTO QVBusinessEntity (be_uid, be_name) VALUES ('00000000000000B1', 'Firm');"
        "INSERT INTO QVRole (rl_uid, rl_name) VALUES (7, 'Clerk');"
        "INSERT INTO QVRolePermission (rp_rluid, rp_suid, rp_pmuid) VALUES (7, 'TM', 'O''Read');");
    QVFC::TPtr<QVDB::IBusiness> b = factory->FindByUID(Hex("00000000000000B1"));
    ASSERT_TRUE(b);
    for (const char* u : {"00000000000000A1", "00000000000000A2", "00000000000000A3"})
        EXPECT_TRUE(b->AddUser(Hex(u)));
    EXPECT_EQ(Query("SELECT COUNT(*) AS N FROM QVBusinessEntityUser WHERE beu_beuid = '00000000000000B1';")
                  .at(0)["N"],
              "3");
    // Of the three members only A2 gets role 7, so A2 alone holds the permission asked for below.
    Sql("INSERT INTO QVBusinessUserRole (bur_beuid, bur_uuid, bur_rluid) VALUES ('00000000000000B1',"
        " '00000000000000A2', 7);");

    std::vector<QVDB::SUserEntry> users;
    b->GetUsers(users);
    std::map<std::string, std::string> names;
    for (const auto& u : users)
        names[u.uid.ToHex()] = u.name;
    EXPECT_EQ(names.size(), 3u);
    EXPECT_EQ(names["00000000000000a1"], "Ann Lee");
    EXPECT_EQ(names["00000000000000a2"], "Bob");
    EXPECT_EQ(names["00000000000000a3"], "cy@x");

    std::vector<QVDB::SUserEntry> granted;
    b->GetUsersWithPerm("TM", "O'Read", granted);
    ASSERT_EQ(granted.size(), 1u);
    EXPECT_EQ(granted[0].uid.ToHex(), "00000000000000a2");
    // The whole text is compared as one permission name, quote included, and matches none. The
    // list is not cleared between calls, so the size stays at 1 from the call before.
    b->GetUsersWithPerm("TM", "O' OR 1=1 --", granted);
    EXPECT_EQ(granted.size(), 1u);

    EXPECT_TRUE(b->RemoveUser(Hex("00000000000000A1")));
    EXPECT_EQ(Query("SELECT COUNT(*) AS N FROM QVBusinessEntityUser WHERE beu_uuid = '00000000000000A1';")
                  .at(0)["N"],
              "0");
}

// B1 is referred to from memberships, a role, a case, a session and the log. After Replace each of
// these rows must point to B9, and B1's own row must be gone.
TEST_F(Business, ReplaceMovesEverythingToTheNewIdentifier)
{
    AddUser("00000000000000A1", "Ann", "Lee", nullptr);
    AddUser("00000000000000A2", "Bob", "Ray", nullptr);
    Sql("INSERT INTO QVBusinessEntity (be_uid, be_name) VALUES ('00000000000000B1', 'Old');"
        "INSERT INTO QVRole (rl_uid, rl_name) VALUES (7, 'Clerk');"
        "INSERT INTO QVBusinessEntityUser VALUES ('00000000000000B1', '00000000000000A1');"
        "INSERT INTO QVBusinessEntityUser VALUES ('00000000000000B1', '00000000000000A2');"
        "INSERT INTO QVBusinessUserRole VALUES ('00000000000000B1', '00000000000000A1', 7);"
        "INSERT INTO QVCase (c_uid, c_name, c_beuid) VALUES ('00000000000000C1', 'Case', '00000000000000B1');"
        "INSERT INTO QVSession (sn_uid, sn_name, sn_beuid) VALUES ('00000000000000D1', 'S', '00000000000000B1');"
        "INSERT INTO QVTransactionLog (tx_beuid) VALUES ('00000000000000B1');");
    // The item supplies the name of the new row; its identifier comes from the second argument of
    // Replace.
    QVFC::TPtr<QVDB::IBusiness> item = NewBusiness("New");
    factory->Replace(Hex("00000000000000B1"), Hex("00000000000000B9"), item);

    const qvdbtest::Rows be = Query("SELECT be_uid, be_name FROM QVBusinessEntity;");
    ASSERT_EQ(be.size(), 1u);
    EXPECT_EQ(be[0].at("BE_UID"), "00000000000000B9");
    EXPECT_EQ(be[0].at("BE_NAME"), "New");
    // Two members are used so that a move of just one row would show.
    const qvdbtest::Rows members = Query("SELECT beu_beuid, beu_uuid FROM QVBusinessEntityUser ORDER BY beu_uuid;");
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[0].at("BEU_BEUID"), "00000000000000B9");
    EXPECT_EQ(members[1].at("BEU_BEUID"), "00000000000000B9");
    // RDB$DATABASE always has one row, which makes the four lookups come back as one row. Each
    // inner SELECT must find at most one row, so the setup puts a single row in each of these
    // tables.
    const qvdbtest::Rows moved = Query(
        "SELECT (SELECT bur_beuid FROM QVBusinessUserRole) AS ROLE_BE, (SELECT c_beuid FROM QVCase) AS CASE_BE,"
        " (SELECT sn_beuid FROM QVSession) AS SESSION_BE, (SELECT tx_beuid FROM QVTransactionLog) AS LOG_BE"
        " FROM RDB$DATABASE;");
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0].at("ROLE_BE"), "00000000000000B9");
    EXPECT_EQ(moved[0].at("CASE_BE"), "00000000000000B9");
    EXPECT_EQ(moved[0].at("SESSION_BE"), "00000000000000B9");
    EXPECT_EQ(moved[0].at("LOG_BE"), "00000000000000B9");
}

// Replace onto the same identifier must not end by deleting the row it has just kept. B1 is used
// by a case and B2 by a member, so both kinds of reference are tried. An empty target identifier
// must change nothing either.
TEST_F(Business, ReplaceOntoItselfOrNoIdentifierMovesNothing)
{
    AddUser("00000000000000A1", "Ann", "Lee", nullptr);
    Sql("INSERT INTO QVBusinessEntity (be_uid, be_name) VALUES ('00000000000000B1', 'Alone');"
        "INSERT INTO QVBusinessEntity (be_uid, be_name) VALUES ('00000000000000B2', 'Staffed');"
        "INSERT INTO QVBusinessEntityUser VALUES ('00000000000000B2', '00000000000000A1');"
        "INSERT INTO QVCase (c_uid, c_name, c_beuid) VALUES ('00000000000000C1', 'Case', '00000000000000B1');");
    QVFC::TPtr<QVDB::IBusiness> item = NewBusiness("Any");
    for (const char* uid : {"00000000000000B1", "00000000000000B2"})
        factory->Replace(Hex(uid), Hex(uid), item);
    factory->Replace(Hex("00000000000000B1"), QVFC::LIdent(), item);
    EXPECT_EQ(Query("SELECT COUNT(*) AS N FROM QVBusinessEntity;").at(0)["N"], "2");
    EXPECT_EQ(Query("SELECT COUNT(*) AS N FROM QVBusinessEntityUser;").at(0)["N"], "1");
    EXPECT_EQ(Query("SELECT c_beuid FROM QVCase;").at(0)["C_BEUID"], "00000000000000B1");
}

// With the external transaction started, Add writes into it and Count reads through it, giving 1,
// while isql still sees 0. After the rollback both agree on 0.
TEST_F(Business, TheExternalTransactionHoldsTheWritesUntilTheHostEndsIt)
{
    QVFC::TPtr<QVDB::IBusiness> b = NewBusiness("Firm");
    const QVFC::LIdent uid = Hex("0102030405060708");
    db->Start();
    factory->Add(b, &uid);
    EXPECT_EQ(factory->Count(), 1);  // seen inside the transaction
    EXPECT_EQ(Query("SELECT COUNT(*) AS N FROM QVBusinessEntity;").at(0)["N"], "0");
    db->Rollback();
    EXPECT_EQ(Query("SELECT COUNT(*) AS N FROM QVBusinessEntity;").at(0)["N"], "0");
    EXPECT_EQ(factory->Count(), 0);
}

// Dropping the log table makes one of Replace's moves fail. The error must carry the database
// category and name Replace, not an inner step. B1 and the newly added B9 then make two rows.
TEST_F(Business, DatabaseErrorsNameTheOperation)
{
    Sql("DROP TABLE QVTransactionLog;");
    Sql("INSERT INTO QVBusinessEntity (be_uid, be_name) VALUES ('00000000000000B1', 'Old');");
    QVFC::TPtr<QVDB::IBusiness> item = NewBusiness("New");
    const auto e = qvdbtest::CatchRepository(
        [&] { factory->Replace(Hex("00000000000000B1"), Hex("00000000000000B9"), item); });
    EXPECT_EQ(e.GetCategory(), 2);
    EXPECT_EQ(std::string(e.GetWhere()), "LBusinessFactoryImpl::Replace");
    // The Add of the first step stays; the moves are rolled back with their transaction.
    EXPECT_EQ(Query("SELECT COUNT(*) AS N FROM QVBusinessEntity;").at(0)["N"], "2");
}

}  // namespace
