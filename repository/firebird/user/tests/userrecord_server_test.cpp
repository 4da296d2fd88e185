// The user record and the user factory on a repository of the tests' own
// server: what Store, Delete, Logoff and Add write, as an outside
// connection reads it, and what the factory reads from rows written from
// outside.
#include "repository/firebird/dbcrypt.h"
#include "repository/firebird/user/tests/userfixture.h"

namespace {

using namespace fbusertest;

class UserRecord : public UserRepo {};

// A user object filled as a caller would, with a password in its stored
// form.
QVFC::TPtr<QVDB::IUser> NewUser(QVDB::LUserFactoryImpl& factory, const char* userName)
{
    // Create hands back the general entity type, so the cast is needed to reach the user's fields.
    // The object gets no uid here: a test passes one to Add or sets it itself.
    QVFC::TPtr<QVDB::IEntity> entity = factory.Create();
    QVFC::TPtr<QVDB::IUser> user = dynamic_cast<QVDB::IUser*>(entity.get());
    user->userName = userName;
    user->firstName = "Ann";
    user->lastName = "Lee";
    user->email = "ann@example.com";
    user->country = "AU";
    user->state = 'A';
    // SetText takes the enciphered form as it is to be stored. Giving it the plain word would
    // break the comparisons with db_encrypt in the tests below.
    user->password.SetText(db_encrypt("s3cret", eDbTextBase64));
    return user;
}

TEST_F(UserRecord, AddWritesTheRowAndTheFactoryReadsItBack)
{
    EXPECT_EQ(factory->Count(), 0);
    QVFC::TPtr<QVDB::IUser> user = NewUser(*factory, "ann");
    const QVFC::LIdent uid = Ident("00000000000000A1");
    EXPECT_EQ(factory->Add(user, &uid), uid);

    // The column names come back in upper case however the statement spells them, so the rows are
    // looked up with upper-case keys.
    const Rows rows = Query("SELECT u_uid, u_username, u_firstname, u_lastname, u_email, u_password, u_state, "
                            "u_country, u_legacyguid FROM QVUser");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at("U_UID"), "00000000000000A1");
    EXPECT_EQ(rows[0].at("U_USERNAME"), "ann");
    EXPECT_EQ(rows[0].at("U_PASSWORD"), db_encrypt("s3cret", eDbTextBase64));
    EXPECT_EQ(rows[0].at("U_STATE"), "A");
    // Add writes no country, and an empty legacy identifier as NULL.
    EXPECT_EQ(rows[0].at("U_COUNTRY"), kNull);
    EXPECT_EQ(rows[0].at("U_LEGACYGUID"), kNull);
    EXPECT_EQ(factory->Count(), 1);

    QVFC::TPtr<QVDB::IUser> found = factory->FindByUID(uid);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->uid, uid);
    // The name is not a column of its own: it is put together from the first and last names, "Ann"
    // and "Lee".
    EXPECT_EQ(found->name, "Ann Lee");
    EXPECT_EQ(found->email, "ann@example.com");
    EXPECT_EQ(found->state, 'A');
    // GetText gives the enciphered text just as the row holds it, and GetPlainText deciphers it.
    EXPECT_EQ(found->password.GetText(), user->password.GetText());
    EXPECT_EQ(found->password.GetPlainText(), "s3cret");
    ASSERT_TRUE(factory->FindByUsername("ann"));
    // User names are matched with their case, so "ANN" does not find "ann".
    EXPECT_FALSE(factory->FindByUsername("ANN"));
}

TEST_F(UserRecord, AddWritesNothingWithoutANewIdentifier)
{
    QVFC::TPtr<QVDB::IUser> user = NewUser(*factory, "ann");
    // Without an identifier to use, Add makes none up: it returns an empty one and writes no row.
    EXPECT_TRUE(factory->Add(user, nullptr).IsEmpty());
    EXPECT_EQ(Count("QVUser"), 0);

    AddUser("00000000000000A1", "first");
    const QVFC::LIdent uid = Ident("00000000000000A1");
    // The identifier is already taken. Add still returns it and leaves the first row alone, so the
    // return value does not tell a caller whether a row was written.
    EXPECT_EQ(factory->Add(user, &uid), uid);
    EXPECT_EQ(Value("SELECT u_username FROM QVUser"), "first");
    EXPECT_EQ(Count("QVUser"), 1);
}

TEST_F(UserRecord, StoreWritesEveryStoredFieldBack)
{
    // The last two arguments add a column and its value to the inserted row. Each starts with a
    // comma because it continues a list.
    QVFC::TPtr<QVDB::IUser> user = AddUser("00000000000000A1", "ann", ", u_legacyguid", ", 'old-guid'");
    ASSERT_TRUE(user);
    EXPECT_EQ(user->legacyGuid, "old-guid");
    user->lastName = "Smith";
    user->country = "NZ";
    user->state = 'X';
    // An empty legacy identifier is stored as NULL, not as an empty string, just as Add does it.
    user->legacyGuid.clear();
    user->password.SetText(db_encrypt("other", eDbTextBase64));
    EXPECT_TRUE(user->Store(0));
    Row row = Query("SELECT u_lastname, u_country, u_state, u_legacyguid, u_password FROM QVUser")[0];
    EXPECT_EQ(row.at("U_LASTNAME"), "Smith");
    EXPECT_EQ(row.at("U_COUNTRY"), "NZ");
    EXPECT_EQ(row.at("U_STATE"), "X");
    EXPECT_EQ(row.at("U_LEGACYGUID"), kNull);
    EXPECT_EQ(row.at("U_PASSWORD"), user->password.GetText());

    user->legacyGuid = "new-guid";
    EXPECT_TRUE(user->Store(0));
    EXPECT_EQ(Value("SELECT u_legacyguid FROM QVUser"), "new-guid");
    // The lookup goes through the legacy identifier just stored. An unknown one gives an empty
    // identifier and no exception.
    EXPECT_EQ(factory->MapToUID("new-guid"), user->uid);
    EXPECT_TRUE(factory->MapToUID("nobody's").IsEmpty());

    // An object without a row changes nothing and still says true.
    QVFC::TPtr<QVDB::IUser> ghost = NewUser(*factory, "ghost");
    ghost->uid = Ident("00000000000000FF");
    EXPECT_TRUE(ghost->Store(0));
    // Still one row: Store updates and does not insert, so a new user has to go through Add. A
    // true result is no proof that a row was there.
    EXPECT_EQ(Count("QVUser"), 1);
}

TEST_F(UserRecord, DeleteRemovesThePreferencesAndTheRow)
{
    QVFC::TPtr<QVDB::IUser> user = AddUser("00000000000000A1", "ann");
    QVFC::TPtr<QVDB::IUser> other = AddUser("00000000000000A2", "bob");
    // Both users hold the same key, so a delete that went by key and not by user would also take
    // bob's row.
    Exec({"INSERT INTO QVUserPref (up_uuid, up_key, up_value) VALUES ('00000000000000A1', 'k', 'v')",
          "INSERT INTO QVUserPref (up_uuid, up_key, up_value) VALUES ('00000000000000A2', 'k', 'v')"});
    EXPECT_TRUE(user->Delete());
    EXPECT_EQ(Count("QVUser"), 1);
    EXPECT_EQ(Count("QVUserPref WHERE up_uuid = '00000000000000A1'"), 0);
    EXPECT_EQ(Count("QVUserPref WHERE up_uuid = '00000000000000A2'"), 1);
    // The object keeps its uid after Delete, which is what lets the test look for the row that is
    // gone.
    EXPECT_FALSE(factory->FindByUID(user->uid));
}

TEST_F(UserRecord, LogoffClearsOnlyTheLoggedInMark)
{
    QVFC::TPtr<QVDB::IUser> user =
        AddUser("00000000000000A1", "ann", ", u_loggedin, u_lastlogin", ", 1, '2005-03-07 14:05:09'");
    user->Logoff();
    const Row row = Query("SELECT u_loggedin, u_lastlogin FROM QVUser")[0];
    EXPECT_EQ(row.at("U_LOGGEDIN"), "0");
    // The first 19 characters reach to the seconds, so a fraction after them does not matter to
    // the comparison.
    EXPECT_EQ(row.at("U_LASTLOGIN").substr(0, 19), "2005-03-07 14:05:09");
    EXPECT_EQ(user->userName, "ann");
}

TEST_F(UserRecord, TheExternalTransactionHoldsWritesUntilRolledBack)
{
    QVFC::TPtr<QVDB::IUser> user = AddUser("00000000000000A1", "ann");
    // From here the caller owns the transaction. Store and Add have to work inside it without
    // committing, or the rollback below could not undo them.
    db->Start();
    user->lastName = "Changed";
    EXPECT_TRUE(user->Store(0));
    QVFC::TPtr<QVDB::IUser> added = NewUser(*factory, "bob");
    const QVFC::LIdent uid = Ident("00000000000000A2");
    factory->Add(added, &uid);
    db->Rollback();
    // "Last" is the last name that AddUser gave the row, so the changed name is gone, and the
    // count shows that the added user is gone with it.
    EXPECT_EQ(Value("SELECT u_lastname FROM QVUser"), "Last");
    EXPECT_EQ(Count("QVUser"), 1);
}

TEST_F(UserRecord, NamesAndIdentifiersAreReadAsTheRowsHoldThem)
{
    // The three rows are incomplete in different ways: one has an e-mail address and no names, one
    // has a first name alone, and one has an identifier that is not hexadecimal.
    Exec({"INSERT INTO QVUser (u_uid, u_username, u_email, u_state) VALUES ('00000000000000b1', 'mail', "
          "'only@mail', 'A')",
          "INSERT INTO QVUser (u_uid, u_username, u_firstname, u_state) VALUES ('00000000000000B2', 'first', "
          "'Solo', 'A')",
          "INSERT INTO QVUser (u_uid, u_username, u_state) VALUES ('not-hex', 'odd', 'A')"});
    QVFC::TPtr<QVDB::IUser> mail = factory->FindByUsername("mail");
    ASSERT_TRUE(mail);
    // With neither name set, the e-mail address stands in for the name. With a first name alone,
    // the name is that word without a trailing space.
    EXPECT_EQ(mail->name, "only@mail");
    // Lower-case hexadecimal reads as the same identifier.
    EXPECT_EQ(mail->uid, Ident("00000000000000B1"));
    EXPECT_EQ(factory->FindByUsername("first")->name, "Solo");
    // An identifier that cannot be read becomes an empty one, and the user is still returned.
    EXPECT_TRUE(factory->FindByUsername("odd")->uid.IsEmpty());
    // Searching for the empty identifier finds nobody, even though the row of "odd" reads as
    // having one.
    EXPECT_FALSE(factory->FindByUID(QVFC::LIdent()));

    std::vector<QVDB::SUserEntry> users(1);
    factory->GetUsers(users);
    // One entry was in the vector before and three are added, the row with the unreadable
    // identifier included.
    ASSERT_EQ(users.size(), 4u);
    EXPECT_EQ(users[0].name, "");  // the caller's entry stays first
    std::map<std::string, std::string> names;
    for (size_t i = 1; i < users.size(); ++i)
        names[users[i].uid.ToHex()] = users[i].name;
    // ToHex writes lower case, so the row stored with "B2" is found under "b2" as well.
    EXPECT_EQ(names["00000000000000b1"], "only@mail");
    EXPECT_EQ(names["00000000000000b2"], "Solo");
}

TEST_F(UserRecord, AUserWithoutAStateCannotBeRead)
{
    Exec("INSERT INTO QVUser (u_uid, u_username) VALUES ('00000000000000C1', 'nostate')");
    const QVDB::LExceptionImpl e = CatchRepo([&] { factory->FindByUsername("nostate"); });
    // The insert left u_state NULL, and the read fails on it instead of taking a default. The
    // exception names the factory method that the caller used.
    EXPECT_EQ(e.GetCategory(), QVDB::kCategoryUnknown);
    EXPECT_EQ(e.GetWhere(), "IUserFactory::FindByUsername");
}

TEST_F(UserRecord, UsersExListsEveryUserOrTheNamedRolesOfABusiness)
{
    // Ann has a login time and the logged-in mark, while bob's row sets neither, so both readings
    // of these columns are covered.
    AddUser("00000000000000A1", "ann", ", u_lastlogin, u_loggedin", ", '2005-03-07 14:05:09', 1");
    AddUser("00000000000000A2", "bob");
    AddBusiness("00000000000000E1");
    AddBusiness("00000000000000E2", "Empty");
    // Ann gets three roles in the first business: 2 and 3, which are named, and 50, whose type 1
    // makes it implicit. The second business gets no members.
    Exec({"INSERT INTO QVBusinessEntityUser (beu_beuid, beu_uuid) VALUES ('00000000000000E1', '00000000000000A1')",
          "INSERT INTO QVBusinessUserRole (bur_beuid, bur_uuid, bur_rluid) VALUES ('00000000000000E1', "
          "'00000000000000A1', 2)",
          "INSERT INTO QVBusinessUserRole (bur_beuid, bur_uuid, bur_rluid) VALUES ('00000000000000E1', "
          "'00000000000000A1', 3)",
          "INSERT INTO QVRole (rl_uid, rl_name, rl_type) VALUES (50, 'implicit', 1)",
          "INSERT INTO QVBusinessUserRole (bur_beuid, bur_uuid, bur_rluid) VALUES ('00000000000000E1', "
          "'00000000000000A1', 50)"});

    std::vector<QVDB::SUserEntryEx> all;
    factory->GetUsersEx(all, nullptr);
    // Without a business the roles play no part: ann appears once despite her three, and every
    // role name is empty.
    ASSERT_EQ(all.size(), 2u);
    for (const auto& entry : all) {
        EXPECT_EQ(entry.roleName, "");
        EXPECT_EQ(entry.state, 'A');
        if (entry.userName == "ann") {
            EXPECT_TRUE(entry.loggedIn);
            EXPECT_EQ(entry.lastLogin.Year(), 2005);
            EXPECT_EQ(entry.lastLogin.Hour(), 14);
            EXPECT_EQ(entry.name, "First Last");
        } else {
            EXPECT_FALSE(entry.loggedIn);
            // A login time that was not set reads as time 0.
            EXPECT_EQ(entry.lastLogin.GetTime(), 0);
        }
    }

    std::vector<QVDB::SUserEntryEx> members;
    const QVFC::LIdent firm = Ident("00000000000000E1");
    factory->GetUsersEx(members, &firm);
    std::vector<std::string> roles;
    for (const auto& entry : members)
        roles.push_back(entry.roleName);
    // The order of the entries is not part of what is checked, so the names are sorted before the
    // comparison.
    std::sort(roles.begin(), roles.end());
    // Ann is listed once for each named role. Role 50 adds no entry because it is implicit.
    EXPECT_EQ(roles, (std::vector<std::string>{"Editor User", "Power User"}));

    std::vector<QVDB::SUserEntryEx> none;
    const QVFC::LIdent empty = Ident("00000000000000E2");
    factory->GetUsersEx(none, &empty);
    EXPECT_TRUE(none.empty());
}

TEST_F(UserRecord, DomainLogonDisablesEveryPasswordAndLeavingItRestoresThem)
{
    QVFC::TPtr<QVDB::IUser> ann = AddUser("00000000000000A1", "ann", ", u_password",
                                          ", '" + db_encrypt("annpass", eDbTextBase64) + "'");
    AddUser("00000000000000A2", "bob", ", u_password", ", '" + db_encrypt("bobpass", eDbTextBase64) + "'");
    EXPECT_EQ(factory->GetAuthDomain(0), "");

    factory->SetAuthDomain("CORP", "S-1-5-21-1-2-3");
    // The second call repeats the switch on passwords that are already disabled. It must add
    // neither a second option row nor a second marker.
    factory->SetAuthDomain("CORP", nullptr);
    EXPECT_EQ(Count("QVRepOptions WHERE ro_key = 'AuthDomain'"), 1);
    EXPECT_EQ(db_decrypt(Value("SELECT ro_value FROM QVRepOptions WHERE ro_key = 'AuthDomain'"), eDbTextBase64)
                  .substr(0, 4),
              "CORP");
    EXPECT_EQ(factory->GetAuthDomain(0), "CORP");
    // The SID is not kept.
    EXPECT_EQ(factory->GetAuthDomainSid(0), "");
    for (const Row& row : Query("SELECT u_password FROM QVUser")) {
        QVFC::LPassword stored;
        stored.SetText(row.at("U_PASSWORD"));
        // A disabled password can still be deciphered. The \x01 character in its plain text is the
        // marker, and it makes the stored text differ from the enciphered original.
        const QVFC::LString plain = stored.GetPlainText();
        // One marker, however often the switch ran.
        EXPECT_EQ(std::count(plain.begin(), plain.end(), '\x01'), 1) << plain;
        EXPECT_NE(row.at("U_PASSWORD"), db_encrypt("annpass", eDbTextBase64));
    }

    // An empty domain name switches back: the option row goes and the marker is taken off each
    // password.
    factory->SetAuthDomain("", nullptr);
    EXPECT_EQ(Count("QVRepOptions WHERE ro_key = 'AuthDomain'"), 0);
    // The restored text must equal the original exactly. The comparison relies on db_encrypt
    // giving the same text each time for the same word.
    EXPECT_EQ(Value("SELECT u_password FROM QVUser WHERE u_username = 'ann'"), db_encrypt("annpass", eDbTextBase64));
    EXPECT_EQ(Value("SELECT u_password FROM QVUser WHERE u_username = 'bob'"), db_encrypt("bobpass", eDbTextBase64));
    EXPECT_EQ(factory->GetAuthDomain(0), "");
    (void)ann;
}

TEST_F(UserRecord, TheDomainSidOptionIsDeciphered)
{
    // The row is written from outside because SetAuthDomain does not keep the SID. The value is
    // enciphered, as the factory expects to find it.
    Exec("INSERT INTO QVRepOptions (ro_key, ro_value) VALUES ('8CE1AC49-F607-4fee-8E5C-047D522FE163', '" +
         db_encrypt("S-1-5-21-7-8-9", eDbTextBase64) + "')");
    EXPECT_EQ(factory->GetAuthDomainSid(0), "S-1-5-21-7-8-9");
}

}  // namespace
