// The case factory and the identifier factory against a fresh repository on
// the tests' Firebird server; what they wrote is read back on the test's
// own connection.
#include "repository/firebird/fbcase/lcasefactoryimpl.h"
#include "repository/firebird/fbcase/lidentfactoryimpl.h"
#include "repository/firebird/tests/fbcase/case_fixture.h"

#include <algorithm>
#include <set>
#include <thread>

namespace {

using namespace qvcasetest;

// Each test gets its own factory over the database object that the base fixture prepares. Checks
// go two ways: through the factory's results, and through Query and Value, which read the tables
// directly and so show what was really written.
class CaseFactoryTest : public RepositoryTest {
protected:
    void SetUp() override
    {
        RepositoryTest::SetUp();
        // A skip or a fatal failure in the base SetUp merely returns from that function, so
        // control comes back here. Without this check the factory would be built on a database
        // that was not set up.
        if (IsSkipped() || HasFatalFailure())
            return;
        factory = new QVDB::LCaseFactoryImpl(db);
    }
    // Turning the list into a set makes the comparison independent of row order, but it also hides
    // duplicates. Tests that care about a repeated case check the list's size or count entries by
    // name instead.
    static std::set<std::string> Names(const std::vector<QVDB::SCaseEntry>& list)
    {
        std::set<std::string> names;
        for (const auto& e : list)
            names.insert(e.name);
        return names;
    }

    QVFC::TPtr<QVDB::LCaseFactoryImpl> factory;
};

TEST_F(CaseFactoryTest, CreateMakesAnUnstoredCaseDatedNow)
{
    // Create is bracketed by two clock readings, and every date must satisfy before <= d <= after.
    // The checks are negated less-than comparisons, so equal timestamps pass when all the readings
    // fall on the same tick.
    const QVFC::LDate before;
    QVFC::TPtr<QVDB::IEntity> made = factory->Create();
    const QVFC::LDate after;
    // Create returns the general entity type. The cast gives null if the object is not a case, and
    // the assertion then ends the test before the fields are read.
    QVFC::TPtr<QVDB::ICase> c(dynamic_cast<QVDB::ICase*>(made.get()));
    ASSERT_TRUE(c);
    for (const QVFC::LDate* d : {&c->estStart, &c->estEnd, &c->actStart, &c->actEnd}) {
        EXPECT_FALSE(after < *d);
        EXPECT_FALSE(*d < before);
    }
    // Create leaves the table alone: the object has no identifier yet, the count stays at zero and
    // a lookup gives a null pointer.
    EXPECT_TRUE(c->uid.IsEmpty());
    EXPECT_EQ(c->state, 0);
    EXPECT_EQ(factory->Count(), 0);
    EXPECT_FALSE(factory->FindByUID(Ident("00000000000000C1")));
}

TEST_F(CaseFactoryTest, AddInsertsUnderTheGivenIdentifierOnce)
{
    QVFC::TPtr<QVDB::IEntity> made = factory->Create();
    QVFC::TPtr<QVDB::ICase> c(dynamic_cast<QVDB::ICase*>(made.get()));
    ASSERT_TRUE(c);
    c->uid = Ident("00000000000000AA");  // not the identifier it goes under
    c->name = "O'Brien v. Acme";
    c->number = "17";
    // The identifier is given with lower-case hex digits, while the stored text is expected below
    // in upper case, so the bytes count and not the spelling.
    c->beuid = Ident("00000000000000be");
    c->ruid = Ident("0102030405060708");
    // The year counts from 1900 and the month from zero, so 105, 2, 7 is 7 March 2005. The row
    // read back below must show 2005-03-07 14:05:09.
    c->estStart = QVFC::LDate(105, 2, 7, 14, 5, 9, -1);
    c->comment = "Long\nnote";
    c->state = 6;
    c->location = "Hall";

    // No identifier, or no case: nothing is written.
    EXPECT_TRUE(factory->Add(c, nullptr).IsEmpty());
    QVFC::TPtr<QVDB::ICase> none;
    const QVFC::LIdent spare = Ident("00000000000000C9");
    EXPECT_TRUE(factory->Add(none, &spare).IsEmpty());
    EXPECT_EQ(Value("SELECT COUNT(*) FROM QVCase"), "0");

    const QVFC::LIdent uid = Ident("00000000000000C1");
    EXPECT_EQ(factory->Add(c, &uid), uid);
    // Add leaves the object's own identifier as it was. The Store further down depends on this: it
    // looks for a row under AA, while the stored row is under C1.
    EXPECT_EQ(c->uid, Ident("00000000000000AA"));
    const Rows rows = Query("SELECT c_uid, c_name, c_number, c_beuid, c_ruid, CAST(c_eststart AS VARCHAR(30)) AS ES, "
                            "c_comment, c_state, c_location, c_city FROM QVCase");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at("C_UID"), "00000000000000C1");
    EXPECT_EQ(rows[0].at("C_NAME"), "O'Brien v. Acme");
    EXPECT_EQ(rows[0].at("C_NUMBER"), "17");
    EXPECT_EQ(rows[0].at("C_BEUID"), "00000000000000BE");
    EXPECT_EQ(rows[0].at("C_RUID"), "0102030405060708");
    // The cast text may carry fractions of a second. The first 19 characters are exactly the date
    // and the time down to the seconds.
    EXPECT_EQ(rows[0].at("ES").substr(0, 19), "2005-03-07 14:05:09");
    EXPECT_EQ(rows[0].at("C_COMMENT"), "Long\nnote");
    EXPECT_EQ(rows[0].at("C_STATE"), "6");
    EXPECT_EQ(rows[0].at("C_LOCATION"), "Hall");
    EXPECT_EQ(rows[0].at("C_CITY"), "");

    // Stored already: returned, and the row stays as it was.
    c->name = "Changed";
    // Add finds C1 already present and returns the identifier without an update, so the result
    // alone does not tell a caller whether its data was written.
    EXPECT_EQ(factory->Add(c, &uid), uid);
    EXPECT_EQ(Value("SELECT c_name FROM QVCase"), "O'Brien v. Acme");
    // The object's own identifier names no row: Store touches nothing.
    EXPECT_TRUE(c->Store(0));
    EXPECT_EQ(Value("SELECT c_name FROM QVCase"), "O'Brien v. Acme");

    // Loaded back, the row is the case; the catalog is never stored.
    QVFC::TPtr<QVDB::ICase> back = factory->FindByUID(uid);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->uid, uid);
    EXPECT_EQ(back->name, "O'Brien v. Acme");
    EXPECT_EQ(back->ruid, c->ruid);
    // The date must survive the round trip through the timestamp column unchanged, not just agree
    // in its printed form.
    EXPECT_EQ(back->estStart, c->estStart);
    EXPECT_EQ(back->comment, "Long\nnote");
    EXPECT_TRUE(back->catalog.empty());
    EXPECT_EQ(factory->Count(), 1);
}

TEST_F(CaseFactoryTest, ARowWithNullColumnsLoadsWithDefaultsAndEmptyDates)
{
    // Every column except the identifier and the state is left NULL. Loading must turn NULL text
    // into empty strings and NULL timestamps into empty dates, unlike Create, which fills the
    // dates with the current time.
    Run("INSERT INTO QVCase (c_uid, c_state) VALUES ('00000000000000C1', 0)");
    QVFC::TPtr<QVDB::ICase> c = factory->FindByUID(Ident("00000000000000C1"));
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->name.empty());
    EXPECT_TRUE(c->beuid.IsEmpty());
    EXPECT_TRUE(c->comment.empty());
    EXPECT_TRUE(c->estStart.IsEmpty());
    EXPECT_TRUE(c->actEnd.IsEmpty());
}

TEST_F(CaseFactoryTest, PrefixSearchesIgnoreCaseAndBindThePattern)
{
    AddCaseRow("00000000000000C1", "Smith v. Jones", 0, "2005-17", "M-1");
    AddCaseRow("00000000000000C2", "SMITHERS", 2, "2006-01", "m-2");
    AddCaseRow("00000000000000C3", "Goldsmith", 0, "", "X-3");
    // The quote is doubled because the helper's text ends up inside an SQL literal. The stored
    // name is O'Hara, as the listing by number below expects.
    AddCaseRow("00000000000000C4", "O''Hara", 0, "1999-9", "");
    QVFC::LString pattern = "smi";
    std::vector<QVDB::SCaseEntry> list;
    factory->FindByName(pattern, list);
    // The search changes the caller's string: the pattern comes back in upper case. That is why it
    // is a variable and why it is assigned anew before each search.
    EXPECT_EQ(pattern, "SMI");
    EXPECT_EQ(Names(list), (std::set<std::string>{"Smith v. Jones", "SMITHERS"}));

    // The pattern's own wildcards keep their meaning; a quote is only text.
    list.clear();
    pattern = "%smith";
    factory->FindByName(pattern, list);
    // With the prefix wildcard added at the end, %smith matches SMITH at any position: Smith v.
    // Jones, SMITHERS and also Goldsmith, but not O'Hara.
    EXPECT_EQ(list.size(), 3u);
    list.clear();
    pattern = "o'h";
    factory->FindByName(pattern, list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].uid, Ident("00000000000000C4"));
    list.clear();
    // Pasted into the statement's text, this pattern would make the condition true for every row.
    // Bound as a value it is just a prefix that no name begins with, so the list stays empty.
    pattern = "x' OR '1'='1";
    factory->FindByName(pattern, list);
    EXPECT_TRUE(list.empty());

    // An empty pattern lists every case whose column is not NULL.
    list.clear();
    pattern = "";
    factory->FindByNumber(pattern, list);
    // Goldsmith is missing because it was added with an empty number, which must therefore have
    // reached the column as NULL, and NULL matches no pattern, not even a bare wildcard.
    EXPECT_EQ(Names(list), (std::set<std::string>{"Smith v. Jones", "SMITHERS", "O'Hara"}));
    list.clear();
    pattern = "m-";
    factory->FindByMatter(pattern, list);
    ASSERT_EQ(list.size(), 2u);
    // The row order is not promised, so the entry is found by name before its fields are checked.
    // M-1 and m-2 both match, whatever their case.
    const auto smithers = std::find_if(list.begin(), list.end(), [](const auto& e) { return e.name == "SMITHERS"; });
    ASSERT_NE(smithers, list.end());
    EXPECT_EQ(smithers->number, "2006-01");
    EXPECT_EQ(smithers->clientRef, "m-2");
    EXPECT_EQ(smithers->state, 2);
}

TEST_F(CaseFactoryTest, ListsAndCountsFollowQuarrelsAndStates)
{
    AddCaseRow("00000000000000C1", "First", 2);
    // The state is a set of bits: this case holds 4 and 16, together 20. The other two hold 2 and
    // 16, which gives the mask counts below something to tell apart.
    AddCaseRow("00000000000000C2", "Second", 4 | 16);
    AddCaseRow("00000000000000C3", "Third", 16);
    Run("UPDATE QVCase SET c_comment = 'A note', c_location = 'Room' WHERE c_uid = '00000000000000C1'");
    AddUserRow("00000000000000A1", "Alice", "Archer");
    AddUserRow("00000000000000B2", "Bob", "Baker");
    AddQuarrelRow(10, "Team", 0);
    AddQuarrelRow(11, "Experts", 2);
    // First is tied to quarrels 10 and 11, Second to 11 alone, and Third to none. Alice belongs to
    // both quarrels, so the user search reaches First by two paths.
    TieQuarrel(10, "00000000000000C1");
    TieQuarrel(11, "00000000000000C1");
    TieQuarrel(11, "00000000000000C2");
    AddMember(10, "00000000000000A1");
    AddMember(11, "00000000000000A1");
    AddMember(11, "00000000000000B2");

    std::vector<QVDB::SCaseEntry> list(1);  // appended to, never cleared
    factory->FindByUser(Ident("00000000000000A1"), list);
    // One entry was there before the call, and three are added: First through 10, First through 11
    // and Second through 11.
    ASSERT_EQ(list.size(), 4u);
    // The first case comes through both of Alice's quarrels.
    EXPECT_EQ(std::count_if(list.begin(), list.end(), [](const auto& e) { return e.name == "First"; }), 2);
    const auto first = std::find_if(list.begin(), list.end(), [](const auto& e) { return e.name == "First"; });
    EXPECT_EQ(first->comment, "A note");
    EXPECT_EQ(first->location, "Room");
    EXPECT_TRUE(first->catalog.empty());

    list.clear();
    // This listing does not go through quarrels, so Third appears although nothing is tied to it.
    factory->GetCases(list);
    EXPECT_EQ(Names(list), (std::set<std::string>{"First", "Second", "Third"}));

    EXPECT_EQ(factory->Count(), 3);
    EXPECT_EQ(factory->CountWithState(0), 3);
    // A case counts when it shares at least one bit with the mask. For 6, state 2 gives 2, state
    // 20 gives 4 and state 16 gives 0, so two cases count. A mask of 0 is the exception and counts
    // them all.
    EXPECT_EQ(factory->CountWithState(6), 2);
    EXPECT_EQ(factory->CountWithState(16), 2);
    EXPECT_EQ(factory->CountWithState(1), 0);
    // Cases are counted here, not ties: three ties lead to two different cases, First and Second.
    EXPECT_EQ(factory->CountAssociated(), 2);
}

TEST_F(CaseFactoryTest, AnOversizedCommentFailsTheLoadThatReadsIt)
{
    // One byte over the blob reader's limit.
    QVFC::TPtr<QVDB::IEntity> made = factory->Create();
    QVFC::TPtr<QVDB::ICase> c(dynamic_cast<QVDB::ICase*>(made.get()));
    ASSERT_TRUE(c);
    c->comment = std::string(65537, 'x');
    const QVFC::LIdent uid = Ident("00000000000000C1");
    // Storing is not subject to the limit. Add does look the identifier up first, but no row
    // exists yet, so no oversized comment is read and the insert goes through.
    ASSERT_EQ(factory->Add(c, &uid), uid);
    EXPECT_EQ(Value("SELECT CHAR_LENGTH(c_comment) FROM QVCase"), "65537");
    const QVDB::LExceptionImpl e = CatchRepo([&] { factory->FindByUID(uid); });
    EXPECT_EQ(e.GetCode(), QVDB::kCodeBlobTooLarge);
    std::vector<QVDB::SCaseEntry> list;
    // One oversized comment makes the whole listing fail, not just its own entry, because the
    // listing reads each case's comment too.
    EXPECT_EQ(CatchRepo([&] { factory->GetCases(list); }).GetCode(), QVDB::kCodeBlobTooLarge);
    // Exactly at the limit it is read.
    Run("UPDATE QVCase SET c_comment = LEFT(c_comment, 65536)");
    QVFC::TPtr<QVDB::ICase> back = factory->FindByUID(uid);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->comment.size(), 65536u);
}

TEST_F(CaseFactoryTest, EveryOperationNamesItselfInItsFailure)
{
    AddCaseRow("00000000000000C1", "Case", 0);
    // The case has to be loaded while the connection is still up, since the calls below need an
    // existing object to work on.
    QVFC::TPtr<QVDB::ICase> c = factory->FindByUID(Ident("00000000000000C1"));
    ASSERT_TRUE(c);
    QVFC::TPtr<QVDB::LIdentFactoryImpl> idents(new QVDB::LIdentFactoryImpl(db));
    QVFC::LIdent user = Ident("00000000000000A1");
    const QVFC::LIdent quarrel = QVDB::QuarrelUid(10);
    std::vector<QVDB::SCaseEntry> cases;
    std::vector<QVDB::SUserEntry> users;
    std::vector<QVDB::SUserEntryEx> usersEx;
    std::vector<QVDB::SQuarrelEntry> quarrels;
    std::vector<QVDB::SCaseUserEntry> rows;
    QVFC::LString pattern = "x";
    const QVFC::LIdent uid = Ident("00000000000000C2");
    // The connection is gone: every operation fails through the client kit.
    db->Disconnect();
    // Each entry pairs the operation name expected in the exception with the call that raises it.
    // A vector of pairs is used because FindByUID appears twice, once for itself and once for Add.
    // Methods that run a stored procedure report the procedure's name instead of their own.
    const std::vector<std::pair<const char*, std::function<void()>>> table = {
        {"ICase::Store", [&] { c->Store(0); }},
        {"ICase::Delete", [&] { c->Delete(); }},
        {"ICase::GetUserFlags", [&] { c->GetUserFlags(user); }},
        {"ICase::Lock", [&] { c->Lock(user); }},
        {"ICase::Unlock", [&] { c->Unlock(user); }},
        {"ICase::GetQuarrels", [&] { c->GetQuarrels(quarrels); }},
        {"ICase::AddQuarrel", [&] { c->AddQuarrel(quarrel); }},
        {"ICase::RemoveQuarrel", [&] { c->RemoveQuarrel(quarrel); }},
        {"ICase::GetUsers", [&] { c->GetUsers(users, 0); }},
        {"ICase::GetUsersEx", [&] { c->GetUsersEx(usersEx, nullptr); }},
        {"ICase::GetCaseUserData", [&] { c->GetCaseUserData(rows); }},
        {"ICase::AddCaseUserData", [&] { c->AddCaseUserData({{user, QVFC::LDate(), 1}}); }},
        {"StoredProc::RenewCaseLease", [&] { c->RenewLease(user); }},
        {"StoredProc::SetCaseFlags", [&] { c->SetUserFlags(user, 1); }},
        {"StoredProc::ResetCaseFlags", [&] { c->ResetUserFlags(user, 1); }},
        {"StoredProc::AddCaseUser", [&] { c->AddUser(user); }},
        {"StoredProc::RemoveCaseUser", [&] { c->RemoveUser(user); }},
        {"ICaseFactory::Count", [&] { factory->Count(); }},
        {"ICaseFactory::FindByUID", [&] { factory->FindByUID(uid); }},
        {"ICaseFactory::FindByName", [&] { factory->FindByName(pattern, cases); }},
        {"ICaseFactory::FindByMatter", [&] { factory->FindByMatter(pattern, cases); }},
        {"ICaseFactory::FindByNumber", [&] { factory->FindByNumber(pattern, cases); }},
        {"ICaseFactory::FindByUser", [&] { factory->FindByUser(user, cases); }},
        {"ICaseFactory::GetCases", [&] { factory->GetCases(cases); }},
        {"ICaseFactory::CountAssociated", [&] { factory->CountAssociated(); }},
        {"ICaseFactory::CountWithState", [&] { factory->CountWithState(2); }},
        // Add looks the identifier up first.
        {"ICaseFactory::FindByUID", [&] { factory->Add(c, &uid); }},
        {"IIdentFactory::Alloc", [&] { idents->Alloc(QVDB::eUserFactory); }},
    };
    // The calls run one after another on the same dead connection, so a failed operation must also
    // leave the objects fit for the next call.
    for (const auto& [where, call] : table) {
        const QVDB::LExceptionImpl e = CatchRepo(call);
        EXPECT_EQ(e.GetWhere(), where);
        EXPECT_EQ(e.GetCategory(), QVDB::kCategorySystem) << where;
    }
    // An operation that fails leaves its output list untouched, so a caller does not see half a
    // result.
    EXPECT_TRUE(cases.empty() && users.empty() && usersEx.empty() && quarrels.empty() && rows.empty());
    // Attached again, the same objects work.
    db->Connect(fb.server, path, fb.user, fb.password, "IFactoryBuilder::Connect");
    // The factory and the case work through the shared database object, so reconnecting that
    // object is enough and neither has to be made again. The user has no entry for this case,
    // which reads as flags of 0.
    EXPECT_EQ(factory->Count(), 1);
    EXPECT_EQ(c->GetUserFlags(user), 0);
}

// Identifier allocation.

class IdentTest : public RepositoryTest {
protected:
    void SetUp() override
    {
        RepositoryTest::SetUp();
        // The same guard as in the case fixture: no factory is built on a database that the base
        // SetUp could not provide.
        if (IsSkipped() || HasFatalFailure())
            return;
        idents = new QVDB::LIdentFactoryImpl(db);
    }
    // The column name is pasted into the statement, since a name cannot be bound as a parameter.
    // The query has no condition because the table holds the repository's single record.
    std::string Counter(const char* column) { return Value(std::string("SELECT ") + column + " FROM QVRepository"); }
    // The null marker is written as a bare NULL and anything else as a quoted literal, so an empty
    // string is stored as an empty string and stays distinct from NULL.
    void SetCounter(const char* column, const std::string& value)
    {
        Run(std::string("UPDATE QVRepository SET ") + column + " = " + (value == kNull ? std::string("NULL") : "'" + value + "'"));
    }

    QVFC::TPtr<QVDB::LIdentFactoryImpl> idents;
};

TEST_F(IdentTest, EachKindCountsUpFromItsColumnAndKeepsThePrefix)
{
    const std::string uid = Value("SELECT r_uid FROM QVRepository");
    // Six hex digits are the first three bytes of the repository's own identifier, which every
    // counter starts with.
    const std::string prefix = uid.substr(0, 6);
    const std::vector<std::pair<int32_t, const char*>> kinds = {
        {1, "R_BEUID"}, {2, "R_UUID"}, {3, "R_CUID"}, {10, "R_SNUID"}};
    for (const auto& [kind, column] : kinds) {
        const std::string start = Counter(column);
        ASSERT_EQ(start.substr(0, 6), prefix) << column;
        const QVFC::LIdent first = idents->Alloc(kind);
        const QVFC::LIdent second = idents->Alloc(kind);
        ASSERT_EQ(first.GetLength(), 8) << column;
        // Only two identifiers are taken from a fresh counter, so the last byte goes up by one
        // without a carry and the seven bytes before it must agree.
        EXPECT_EQ(second.GetBytes()[7], first.GetBytes()[7] + 1) << column;
        EXPECT_TRUE(std::equal(first.GetBytes(), first.GetBytes() + 7, second.GetBytes())) << column;
        QVFC::LString hex = second.ToHex();
        hex.MakeUpper();
        // The column holds the identifier handed out last, not the next free one. Two allocations
        // therefore leave it equal to the second, ending in 02.
        EXPECT_EQ(Counter(column), hex) << column;
        EXPECT_EQ(hex.substr(0, 14), start.substr(0, 14)) << column;
        EXPECT_EQ(hex.substr(14), "02") << column;
    }
    // Any other kind: empty, and the row untouched.
    const Rows before = Query("SELECT * FROM QVRepository");
    for (int32_t kind : {0, 4, 5, 11, -1})
        EXPECT_TRUE(idents->Alloc(kind).IsEmpty()) << kind;
    // The whole record is compared, so a change to any column would show, not just to the four
    // counters.
    EXPECT_EQ(Query("SELECT * FROM QVRepository"), before);
    EXPECT_EQ(idents->Count(), -1);
    EXPECT_FALSE(idents->Create());
}

// For kinds 2, 3 and 10 the last four bytes count and the first four stay fixed. Kind 1 counts in
// five bytes, so ABCDEF01FFFFFFFF may carry into the fourth byte and become ABCDEF0200000000. No
// kind may carry into the three-byte prefix.
TEST_F(IdentTest, TheCounterCarriesWithinItsBytesOnly)
{
    // An empty next value means that the allocation must be refused.
    struct Case {
        int32_t kind;
        const char* column;
        const char* stored;
        const char* next;
    };
    const Case cases[] = {
        {3, "R_CUID", "ABCDEF03000012FF", "ABCDEF0300001300"},
        {2, "R_UUID", "abcdef02ffffffff", ""},  // counter bytes used up
        {3, "R_CUID", "ABCDEF0300FFFFFF", "ABCDEF0301000000"},
        {1, "R_BEUID", "ABCDEF01FFFFFFFF", "ABCDEF0200000000"},
        {1, "R_BEUID", "ABCDEFFFFFFFFFFF", ""},
        {10, "R_SNUID", "abcdef0a000000fe", "ABCDEF0A000000FF"},
    };
    for (const Case& c : cases) {
        const std::string stored = c.stored;
        SetCounter(c.column, stored);
        if (*c.next) {
            // The stored counter may be in lower case, but what is written back is in upper case:
            // abcdef0a000000fe becomes ABCDEF0A000000FF.
            EXPECT_EQ(Hex(idents->Alloc(c.kind)), c.next) << c.stored;
            EXPECT_EQ(Counter(c.column), c.next) << c.stored;
        } else {
            // Wrapping round would repeat identifiers: refused, nothing written.
            const QVDB::LExceptionImpl e = CatchRepo([&] { idents->Alloc(c.kind); });
            EXPECT_EQ(e.GetCode(), QVDB::kCodeIdentsExhausted) << c.stored;
            EXPECT_EQ(e.GetWhere(), "IIdentFactory::_Increment");
            // After a refusal the column must match to the letter, including the lower-case
            // spelling that a rewrite would have changed.
            EXPECT_EQ(Counter(c.column), stored) << c.stored;
        }
    }
}

// Two places report the same error. Alloc itself rejects a NULL or empty column, and _Increment
// rejects text that does not decode to eight bytes. The name in the exception is what tells them
// apart.
TEST_F(IdentTest, AnUnusableCounterIsReportedAndNothingIsWritten)
{
    struct Case {
        const char* stored;
        const char* where;
    };
    const Case cases[] = {
        {"<null>", "IIdentFactory::Alloc"},
        {"", "IIdentFactory::Alloc"},
        {"not hex at all!!", "IIdentFactory::_Increment"},
        {"ABC", "IIdentFactory::_Increment"},          // odd number of digits
        {"ABCDEF03000012", "IIdentFactory::_Increment"},  // not eight bytes
    };
    for (const Case& c : cases) {
        // The third value is sixteen characters long, so it has the right length and fails on its
        // digits alone. The last has valid digits but gives seven bytes.
        SetCounter("R_CUID", c.stored);
        const QVDB::LExceptionImpl e = CatchRepo([&] { idents->Alloc(QVDB::eCaseFactory); });
        EXPECT_EQ(e.GetCategory(), QVDB::kCategoryMisc) << c.stored;
        EXPECT_EQ(e.GetCode(), QVDB::kCodeUnexpectedNull) << c.stored;
        EXPECT_EQ(e.GetMessage(), "Unexpected NULL in UID field") << c.stored;
        EXPECT_EQ(e.GetWhere(), c.where) << c.stored;
        EXPECT_EQ(Counter("R_CUID"), c.stored) << c.stored;
    }
    // The lock and the transaction were released: the next call works.
    SetCounter("R_CUID", "0000000300000001");
    // The next identifier comes from the stored value alone: 0000000300000001 plus one, with its
    // leading bytes carried over as they are.
    EXPECT_EQ(Hex(idents->Alloc(QVDB::eCaseFactory)), "0000000300000002");

    // A repository without its record has no counter.
    Run("DELETE FROM QVRepository");
    EXPECT_EQ(CatchRepo([&] { idents->Alloc(QVDB::eUserFactory); }).GetWhere(), "IIdentFactory::Alloc");
}

TEST_F(IdentTest, AnAllocationOutlivesTheRollbackOfTheExternalTransaction)
{
    const std::string start = Counter("R_UUID");
    db->Start();
    const QVFC::LIdent id = idents->Alloc(QVDB::eUserFactory);
    // The counter is read on another connection while the external transaction is still open.
    // Seeing the new value there proves that the allocation has already committed in a transaction
    // of its own.
    EXPECT_EQ(Counter("R_UUID"), Hex(id));
    db->Rollback();
    // A rollback therefore costs a gap in the numbering at most. Taking the counter back would let
    // the same identifier be handed out again.
    EXPECT_EQ(Counter("R_UUID"), Hex(id));
    EXPECT_NE(Hex(id), start);
}

TEST_F(IdentTest, AnAllocationBlockedByTheBuildersOwnPendingChangeIsReported)
{
    const std::string start = Counter("R_CUID");
    // The host's external transaction changes the repository row (as the
    // repository record's Store would); an allocation would wait for it for
    // ever, so the server's deadlock report is passed on.
    db->Start();
    // Inside the external transaction this update stays pending and keeps the repository row
    // locked, which is the same row that holds the counters.
    QVDB::RunOperation(*db, "IRepository", "Store", QVDB::TransKind::Write, [](QVDB::DbOperation& op) {
        op.NewStatement()->Execute("UPDATE QVRepository SET r_name = 'Renamed'");
    });
    const QVDB::LExceptionImpl e = CatchRepo([&] { idents->Alloc(QVDB::eCaseFactory); });
    EXPECT_EQ(e.GetWhere(), "IIdentFactory::Alloc");
    // This is Firebird's SQL code for a deadlock or update conflict, passed on as the exception's
    // subcode.
    EXPECT_EQ(e.GetSubCode(), -913);
    db->Rollback();
    EXPECT_EQ(Counter("R_CUID"), start);
    // The rollback released the row, and the failed attempt left nothing behind, so the same
    // factory allocates again.
    EXPECT_FALSE(idents->Alloc(QVDB::eCaseFactory).IsEmpty());
}

TEST_F(IdentTest, ConcurrentAllocatorsNeverHandOutAnIdentifierTwice)
{
    // Two processes: each its own database object on the repository.
    QVFC::TPtr<QVDB::IDatabase> second(new QVDB::IDatabase(nullptr));
    // A separate connection means that a lock inside one factory cannot keep these allocators
    // apart; between the two objects the database itself has to do it.
    second->Connect(fb.server, path, fb.user, fb.password, "IFactoryBuilder::Connect");
    QVFC::TPtr<QVDB::LIdentFactoryImpl> other(new QVDB::LIdentFactoryImpl(second));
    const std::string start = Counter("R_CUID");
    constexpr int kEach = 40;
    std::vector<std::string> got[3];
    // The factory pointer is taken by value, so each thread holds its own. Each thread also writes
    // to its own vector, which needs no lock. Exceptions are caught here because one that leaves a
    // thread's function ends the whole process.
    const auto run = [&](QVFC::TPtr<QVDB::LIdentFactoryImpl> f, std::vector<std::string>& out) {
        try {
            for (int i = 0; i < kEach; ++i)
                out.push_back(Hex(f->Alloc(QVDB::eCaseFactory)));
        } catch (const QVDB::Exception& e) {
            ADD_FAILURE() << e.GetWhere() << ": " << e.GetMessage();
        }
    };
    // Two threads share the first object, a third uses the second.
    std::thread a(run, idents, std::ref(got[0]));
    // std::thread copies its arguments, so std::ref is needed to make the thread fill the vector
    // declared here.
    std::thread b(run, idents, std::ref(got[1]));
    std::thread c(run, other, std::ref(got[2]));
    // The joins must come before the vectors are read, since until then the threads may still be
    // adding to them.
    a.join();
    b.join();
    c.join();
    std::set<std::string> all;
    for (const auto& list : got)
        all.insert(list.begin(), list.end());
    // Three times 40 makes 120. A repeated identifier would collapse in the set, and a thread that
    // stopped early would also leave it short.
    EXPECT_EQ(all.size(), 3u * kEach);
    // The counter moved by exactly as many as were handed out.
    QVFC::LIdent last = Ident(Counter("R_CUID").c_str());
    QVFC::LIdent first = Ident(start.c_str());
    // The last four bytes are read as one number, highest byte first: 00 00 12 FF gives 0x12FF,
    // which is 4863. The shift binds tighter than the bitwise or, so each byte lands below the
    // earlier ones.
    const auto counter = [](const QVFC::LIdent& id) {
        uint32_t n = 0;
        for (int i = 4; i < 8; ++i)
            n = n << 8 | id.GetBytes()[i];
        return n;
    };
    // The set shows that nothing was handed out twice; this difference of 120 shows that no number
    // was skipped either.
    EXPECT_EQ(counter(last) - counter(first), 3u * kEach);
    second->Disconnect();
}

}  // namespace
