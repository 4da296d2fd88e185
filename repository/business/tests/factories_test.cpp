// The identifier, business and case factories on the repository tables,
// what they write read back with the engine's own tool.
#include "repofixture.h"

#include "repository/business/entities.h"
#include "repository/business/factories.h"
#include "testsupport/logwatch.h"

#include <algorithm>
#include <thread>

namespace ngdbtest {
namespace {

// Exercises the identifier, business and case factories: what they create, add, find, count and
// replace, and how they answer when a statement fails. Objects come from Create or new, are filled
// in and passed to Add, then are checked twice, as raw columns through Outside and as an object
// through FindByUID, so that a mistake shared by writing and reading cannot cancel itself out.
// Rows the factories only need to read are inserted directly, and their identifiers follow
// insertion order from 1. The last test drops a table on purpose and checks the log and the
// handle's lock.
QVFC::LDate Local(int year, int month, int day, int hour, int minute, int second)
{
    // Takes calendar values and shifts them to what LDate expects: 2026 and 3 become 126 and 2.
    // The -1 leaves daylight saving for that date to be worked out.
    return QVFC::LDate(year - 1900, month - 1, day, hour, minute, second, -1);
}

// The texts go into the statement as they are, so a caller must double an apostrophe itself:
// O''Neill is stored as O'Neill. The business is 1 and C_RUID is 0 in each row.
void AddCaseRow(RepoEngineTest& t, const char* number, const char* name, const char* clientRef, int state)
{
    t.Run(std::string("INSERT INTO \"QVCASE\" (\"C_BEUID\", \"C_NUMBER\", \"C_NAME\", \"C_CLIENTREF\", "
                      "\"C_STATE\", \"C_RUID\") VALUES (1, '") +
          number + "', '" + name + "', '" + clientRef + "', " + std::to_string(state) + ", 0)");
}

// Keeps order and duplicates, because one test expects the same name twice; a caller that does not
// care about order sorts the result.
std::vector<std::string> Names(const std::vector<QVDB::SCaseEntry>& list)
{
    std::vector<std::string> names;
    for (const auto& e : list)
        names.push_back(e.name);
    return names;
}

// This factory hands out no identifiers and makes no entities: its answers are the empty
// identifier, a count of -1 and a null pointer.
TEST_P(RepoEngineTest, IdentFactoryAllocatesNothing)
{
    NGDB::LIdentFactoryImpl f(m_handle);
    EXPECT_TRUE(f.Alloc(3).IsEmpty());
    EXPECT_EQ(f.Count(), -1);
    EXPECT_FALSE(f.Create());
    EXPECT_EQ(f.GetFactoryId(), QVDB::eIdentFactory);
}

TEST_P(RepoEngineTest, BusinessAddWritesEveryColumnAndReadsBack)
{
    QVFC::TPtr<NGDB::LBusinessFactoryImpl> f = new NGDB::LBusinessFactoryImpl(m_handle);
    QVFC::TPtr<QVDB::IEntity> made = f->Create();
    // Create returns the general entity type. The cast gives null if the object is not a business,
    // and the assertion stops the test there.
    QVFC::TPtr<QVDB::IBusiness> b(dynamic_cast<QVDB::IBusiness*>(made.get()));
    ASSERT_TRUE(b);
    b->name = "O'Brien & Co";
    b->address1 = "1 Quay";
    b->city = "Dublin";
    b->postcode = "D01";
    b->country = "IE";
    b->phone = "555";
    b->type = 'F';
    b->billable = 'N';
    // The leading zero matters: the column must hold the eight digits 0a1b2c3d for the value to
    // read back equal.
    b->otherUid = QVFC::LIdent::FromHex("0a1b2c3d");
    const QVFC::LIdent uid = f->Add(b, nullptr);
    ASSERT_FALSE(uid.IsEmpty());
    // Only the return value carries the new number. A case behaves differently and takes its
    // identifier from Add.
    EXPECT_TRUE(b->uid.IsEmpty()) << "the business keeps its identifier";

    // The display name falls back to the name; billable 'N' is stored as no.
    EXPECT_EQ(Outside("SELECT \"BE_NAME\", \"BE_DISPLAYNAME\", \"BE_CITY\", \"BE_TYPE\", CASE WHEN \"BE_BILLABLE\" "
                      "THEN 1 ELSE 0 END, \"BE_QVC_BEUID\" FROM \"QVBUSINESSENTITY\" WHERE \"BE_UID\" = " +
                      std::to_string(uid.AsNumber())),
              "O'Brien & Co|O'Brien & Co|Dublin|F|0|0a1b2c3d\n");

    QVFC::TPtr<QVDB::IBusiness> found = f->FindByUID(uid);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->uid, uid);
    EXPECT_EQ(found->name, "O'Brien & Co");
    EXPECT_EQ(found->phone, "555");
    EXPECT_EQ(found->type, 'F');
    // The column is a boolean, so 'N' goes in as false and has to be turned back into the letter
    // on reading.
    EXPECT_EQ(found->billable, 'N');
    EXPECT_EQ(found->otherUid, QVFC::LIdent::FromHex("0a1b2c3d"));
    EXPECT_EQ(f->Count(), 1);
}

TEST_P(RepoEngineTest, BusinessAddWithAnIdentifierWritesNothing)
{
    Run("INSERT INTO \"QVBUSINESSENTITY\" (\"BE_NAME\", \"BE_DISPLAYNAME\", \"BE_BILLABLE\") VALUES ('A', 'A', "
        "TRUE)");
    NGDB::LBusinessFactoryImpl f(m_handle);
    QVFC::TPtr<QVDB::IBusiness> b = new NGDB::LBusinessImpl(m_handle);
    b->name = "New";
    const QVFC::LIdent existing = Uid(1);
    const QVFC::LIdent missing = Uid(77);
    // Given an identifier, Add merely looks it up: 1 has a row and is returned, 77 has none and
    // gives the empty identifier. The business passed along is not written in either case.
    EXPECT_EQ(f.Add(b, &existing), existing);
    EXPECT_TRUE(f.Add(b, &missing).IsEmpty());
    QVFC::TPtr<QVDB::IBusiness> none;
    // A null business is refused with the empty identifier and is not dereferenced.
    EXPECT_TRUE(f.Add(none, nullptr).IsEmpty());
    EXPECT_EQ(Outside("SELECT COUNT(*) FROM \"QVBUSINESSENTITY\""), "1\n");
}

TEST_P(RepoEngineTest, BusinessWithoutNameTakesItsDisplayNameAndListsAppend)
{
    Run("INSERT INTO \"QVBUSINESSENTITY\" (\"BE_NAME\", \"BE_DISPLAYNAME\", \"BE_BILLABLE\") VALUES ('', 'Shown', "
        "TRUE)");
    NGDB::LBusinessFactoryImpl f(m_handle);
    QVFC::TPtr<QVDB::IBusiness> b = f.FindByUID(Uid(1));
    ASSERT_TRUE(b);
    // On reading, the fallback runs from display name to name, the reverse of what Add does on
    // writing.
    EXPECT_EQ(b->name, "Shown");
    EXPECT_EQ(b->billable, 'Y');
    EXPECT_FALSE(f.FindByUID(Uid(2)));

    // The list starts with one entry to show that GetBusinesses appends and does not clear what
    // the caller already has.
    std::vector<QVDB::SBusinessEntry> list = {{Uid(9), "already"}};
    f.GetBusinesses(list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].name, "already");
    EXPECT_EQ(list[1].uid, Uid(1));
    EXPECT_EQ(list[1].name, "Shown");
}

TEST_P(RepoEngineTest, BusinessUpdateRewritesTheRow)
{
    Run("INSERT INTO \"QVBUSINESSENTITY\" (\"BE_NAME\", \"BE_DISPLAYNAME\", \"BE_BILLABLE\") VALUES ('Old', 'Old', "
        "FALSE)");
    NGDB::LBusinessFactoryImpl f(m_handle);
    QVFC::TPtr<QVDB::IBusiness> b = f.FindByUID(Uid(1));
    ASSERT_TRUE(b);
    b->name = "Renamed";
    // An emptied display name takes the name again on update, so both columns end up as Renamed.
    b->displayName = "";
    b->billable = 'Y';
    // Both identifier arguments are empty, so the row has to be found by the identifier b received
    // from FindByUID.
    f.Replace(QVFC::LIdent(), QVFC::LIdent(), b);
    // There is no WHERE clause: a single line of output also proves that the update added no
    // second row.
    EXPECT_EQ(Outside("SELECT \"BE_NAME\", \"BE_DISPLAYNAME\", CASE WHEN \"BE_BILLABLE\" THEN 1 ELSE 0 END FROM "
                      "\"QVBUSINESSENTITY\""),
              "Renamed|Renamed|1\n");
}

TEST_P(RepoEngineTest, CaseAddAndFindKeepFourDistinctDates)
{
    QVFC::TPtr<NGDB::LCaseFactoryImpl> f = new NGDB::LCaseFactoryImpl(m_handle);
    QVFC::TPtr<QVDB::IEntity> made = f->Create();
    QVFC::TPtr<QVDB::ICase> c(dynamic_cast<QVDB::ICase*>(made.get()));
    ASSERT_TRUE(c);
    c->beuid = Uid(5);
    c->number = "2026/17";
    c->name = "Smith v Jones";
    // Four different dates, so that two date columns swapped in either the writing or the reading
    // would be noticed.
    c->estStart = Local(2026, 3, 14, 9, 30, 5);
    c->estEnd = Local(2026, 4, 1, 17, 0, 0);
    c->actStart = Local(2025, 12, 31, 23, 59, 59);
    // The invalid time -1 is stored as NULL and comes back as -1, not as a date just before 1970.
    c->actEnd = QVFC::LDate(-1);
    c->country = "AU";
    c->clientRef = "M-1";
    c->state = 6;
    c->catalog = "case_17";
    const QVFC::LIdent uid = f->Add(c, nullptr);
    ASSERT_FALSE(uid.IsEmpty());
    EXPECT_EQ(c->uid, uid) << "the case takes its new identifier";

    // The CASE turns the NULL end date into a visible 1. The 0 after the state is C_RUID, which
    // was never set: an empty identifier is written as 0.
    EXPECT_EQ(Outside("SELECT \"C_BEUID\", \"C_NUMBER\", \"C_ESTSTART\", \"C_ESTEND\", \"C_ACTSTART\", "
                      "CASE WHEN \"C_ACTEND\" IS NULL THEN 1 ELSE 0 END, \"C_STATE\", \"C_RUID\", \"C_CATALOG\" "
                      "FROM \"QVCASE\""),
              "5|2026/17|2026-03-14 09:30:05|2026-04-01 17:00:00|2025-12-31 23:59:59|1|6|0|case_17\n");

    QVFC::TPtr<QVDB::ICase> found = f->FindByUID(uid);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->beuid, Uid(5));
    // The table holds local wall-clock text, so reading must apply the same time zone as writing
    // to arrive at the same moment.
    EXPECT_EQ(found->estStart, Local(2026, 3, 14, 9, 30, 5));
    EXPECT_EQ(found->estEnd, Local(2026, 4, 1, 17, 0, 0));
    EXPECT_EQ(found->actStart, Local(2025, 12, 31, 23, 59, 59));
    EXPECT_EQ(found->actEnd.GetTime(), -1) << "a NULL date is the invalid time";
    EXPECT_TRUE(found->ruid.IsEmpty()) << "identifier 0 is the empty identifier";
    EXPECT_TRUE(found->city.empty()) << "a NULL text is empty";
    EXPECT_EQ(found->state, 6);
    EXPECT_EQ(found->catalog, "case_17");
    EXPECT_FALSE(f->FindByUID(Uid(99)));
}

TEST_P(RepoEngineTest, CaseAddWithAnIdentifierWritesNothing)
{
    AddCaseRow(*this, "1", "One", "", 0);
    NGDB::LCaseFactoryImpl f(m_handle);
    QVFC::TPtr<QVDB::ICase> c = new NGDB::LCaseImpl(m_handle);
    const QVFC::LIdent existing = Uid(1);
    const QVFC::LIdent missing = Uid(2);
    // As with a business, a given identifier is only looked up, and the count of 1 below confirms
    // that nothing was inserted.
    EXPECT_EQ(f.Add(c, &existing), existing);
    EXPECT_TRUE(f.Add(c, &missing).IsEmpty());
    EXPECT_EQ(f.Count(), 1);
}

// The rows mix upper and lower case, and one has the searched word in the middle of its name,
// where a prefix search must not find it.
TEST_P(RepoEngineTest, PrefixSearchesIgnoreCaseAndMatchOnlyTheStart)
{
    AddCaseRow(*this, "AB-1", "Smith v Jones", "acme-1", 0);
    AddCaseRow(*this, "ab-2", "SMITHERS", "ACME-2", 0);
    AddCaseRow(*this, "X-3", "Re Smith", "other", 0);
    AddCaseRow(*this, "X-4", "O''Neill", "o''neill", 0);
    NGDB::LCaseFactoryImpl f(m_handle);

    // The member function pointer lets one loop run the three searches, which share a signature.
    struct Search {
        void (NGDB::LCaseFactoryImpl::*find)(QVFC::LString&, std::vector<QVDB::SCaseEntry>&);
        const char* pattern;
        std::vector<std::string> names;
    };
    // Expected names are in byte order to match the sort in the loop: SMITHERS precedes Smith v
    // Jones because M sorts before m.
    const std::vector<Search> searches = {
        {&NGDB::LCaseFactoryImpl::FindByName, "smi", {"SMITHERS", "Smith v Jones"}},
        {&NGDB::LCaseFactoryImpl::FindByName, "o'n", {"O'Neill"}},
        {&NGDB::LCaseFactoryImpl::FindByName, "jones", {}},
        {&NGDB::LCaseFactoryImpl::FindByMatter, "Acme", {"SMITHERS", "Smith v Jones"}},
        {&NGDB::LCaseFactoryImpl::FindByMatter, "O'", {"O'Neill"}},
        {&NGDB::LCaseFactoryImpl::FindByNumber, "ab-", {"SMITHERS", "Smith v Jones"}},
    };
    for (const Search& s : searches) {
        // A fresh string for each search, since the call changes it.
        QVFC::LString pattern = s.pattern;
        std::vector<QVDB::SCaseEntry> list;
        (f.*s.find)(pattern, list);
        std::vector<std::string> names = Names(list);
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, s.names) << s.pattern;
        QVFC::LString upper = s.pattern;
        // MakeUpper changes its own string and returns it, so for "smi" both sides must read
        // "SMI".
        EXPECT_EQ(pattern, upper.MakeUpper()) << "the caller's text is upper-cased in place";
    }
}

// The user's cases are found by joining the two link tables, and the join's repeated rows are
// kept.
TEST_P(RepoEngineTest, CasesOfAUserComeOncePerQuarrel)
{
    AddCaseRow(*this, "1", "Shared", "", 0);
    AddCaseRow(*this, "2", "Other", "", 0);
    // Case 1 is in quarrels 10 and 11, and user 7 belongs to both, which gives two paths to the
    // same case. No quarrel or user rows exist here, so the link tables alone must be enough.
    Run("INSERT INTO \"QVQUARRELCASE\" (\"QC_QUID\", \"QC_CUID\") VALUES (10, 1), (11, 1), (12, 2)");
    Run("INSERT INTO \"QVQUARRELUSER\" (\"QU_QUID\", \"QU_UUID\") VALUES (10, 7), (11, 7), (12, 8)");
    NGDB::LCaseFactoryImpl f(m_handle);
    std::vector<QVDB::SCaseEntry> list;
    f.FindByUser(Uid(7), list);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"Shared", "Shared"}));

    // One blank entry beforehand plus two cases makes three, so GetCases appends. Case 2 is
    // expected last.
    std::vector<QVDB::SCaseEntry> all = {QVDB::SCaseEntry{}};
    f.GetCases(all);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[2].number, "2");
}

// States are tested bit by bit. Among 0, 4, 6 and 2, asking for 4 matches 4 and 6, asking for 2
// matches 6 and 2, and asking for 0 matches all four.
TEST_P(RepoEngineTest, CountsByState)
{
    AddCaseRow(*this, "1", "a", "", 0);
    AddCaseRow(*this, "2", "b", "", 4);
    AddCaseRow(*this, "3", "c", "", 6);
    AddCaseRow(*this, "4", "d", "", 2);
    Run("INSERT INTO \"QVCASEUSER\" (\"CU_CUID\", \"CU_UUID\", \"CU_DATE\", \"CU_STATE\") VALUES (1, 1, 0, 4), "
        "(1, 2, 0, 1), (2, 1, 0, 13)");
    NGDB::LCaseFactoryImpl f(m_handle);
    EXPECT_EQ(f.CountWithState(0), 4);
    EXPECT_EQ(f.CountWithState(4), 2);
    EXPECT_EQ(f.CountWithState(2), 2);
    // Three case-user rows give 2, so this is not a plain count of the table's rows.
    EXPECT_EQ(f.CountAssociated(), 2);
    EXPECT_EQ(f.Count(), 4);
}

TEST_P(RepoEngineTest, AFailedOpenIsEmptyLoggedOnceAndFreesTheLock)
{
    // Without the table, each factory call below fails when it opens its query.
    Run("DROP TABLE \"QVCASE\"");
    NGDB::LCaseFactoryImpl f(m_handle);
    qvtest::LogWatch log;
    // A failed count is -1, which keeps it apart from the 0 of an empty table.
    EXPECT_EQ(f.Count(), -1);
    std::vector<QVDB::SCaseEntry> list;
    f.GetCases(list);
    EXPECT_TRUE(list.empty());
    EXPECT_FALSE(f.FindByUID(Uid(1)));
    // Other suites may log to the same file meanwhile: count this engine's
    // refusal of the missing table only (a driver's text may span lines).
    const std::string text = log.Text();
    // Each engine words the missing table in its own way, so the text to look for depends on the
    // test parameter.
    const std::string refusal =
        GetParam().name == std::string("sqlite") ? "no such table: QVCASE" : "relation \"QVCASE\" does not exist";
    size_t lines = 0;
    // Moves on one character past each match until find returns npos, counting the occurrences.
    for (size_t at = text.find(refusal); at != std::string::npos; at = text.find(refusal, at + 1))
        ++lines;
    EXPECT_NE(text.find("\tRepDBSimpleQuerySet "), std::string::npos) << text;
    // Count, GetCases and FindByUID fail once each, so three refusals mean one log entry per
    // failure.
    EXPECT_EQ(lines, 3u) << text;

    bool free = false;
    // The lock is tried from another thread because a recursive lock would be granted again to the
    // thread that already holds it, hiding a lock left behind. The join comes before free is read,
    // so the two threads never touch it at once.
    std::thread([&] {
        free = m_handle->TryLock();
        if (free)
            m_handle->Unlock();
    }).join();
    EXPECT_TRUE(free);
}

}  // namespace
}  // namespace ngdbtest
