// The transcript, document and quarrel factories on the repository tables,
// what they write read back with the engine's own tool.
#include "repofixture.h"

#include "repository/business/builder.h"
#include "repository/business/contentfactories.h"
#include "repository/firebird/exception.h"
#include "testsupport/tool.h"

#include <fstream>

namespace ngdbtest {
namespace {

// Makes a quarrel in memory only; nothing reaches the table until Add. The result is null if
// Create returns something that is not a quarrel, so callers check it or go on to use it at once.
QVFC::TPtr<QVDB::IQuarrel> NewQuarrel(NGDB::LQuarrelFactoryImpl& f, const char* name, int32_t type)
{
    QVFC::TPtr<QVDB::IEntity> made = f.Create();
    // The new pointer is made from the raw one and outlives made, which works only if the
    // reference count is kept with the object.
    QVFC::TPtr<QVDB::IQuarrel> q(dynamic_cast<QVDB::IQuarrel*>(made.get()));
    if (q) {
        q->name = name;
        q->type = type;
    }
    return q;
}

// Keeps the order of the list, so comparing the result checks the sequence as well as the
// contents.
std::vector<std::string> Names(const std::vector<QVDB::SQuarrelEntry>& list)
{
    std::vector<std::string> names;
    for (const auto& e : list)
        names.push_back(e.name);
    return names;
}

TEST_P(RepoEngineTest, TranscriptAndDocumentFactoriesAnswerEmpty)
{
    NGDB::LTranscriptFactoryImpl t(m_handle);
    EXPECT_EQ(t.GetFactoryId(), QVDB::eTranscriptFactory);
    // The answer is -1, not 0, so a caller must not use it as a number of rows.
    EXPECT_EQ(t.Count(), -1);
    EXPECT_FALSE(t.FindByUID(Uid(1)));
    // Create still hands out an object, but it cannot be kept: Store returns false and Add returns
    // an empty identifier instead of throwing.
    QVFC::TPtr<QVDB::IEntity> made = t.Create();
    QVFC::TPtr<QVDB::ITranscript> transcript(dynamic_cast<QVDB::ITranscript*>(made.get()));
    ASSERT_TRUE(transcript);
    EXPECT_TRUE(transcript->uid.IsEmpty());
    EXPECT_TRUE(transcript->name.empty());
    EXPECT_FALSE(transcript->Reserved9());
    EXPECT_EQ(transcript->Reserved11(), -1);
    EXPECT_FALSE(transcript->Store(0));
    EXPECT_TRUE(t.Add(transcript, nullptr).IsEmpty());

    NGDB::LDocumentFactoryImpl d(m_handle);
    EXPECT_EQ(d.GetFactoryId(), QVDB::eDocumentFactory);
    EXPECT_EQ(d.Count(), -1);
    EXPECT_FALSE(d.FindByUID(Uid(1)));
    EXPECT_FALSE(d.Reserved4(0));
    QVFC::TPtr<QVDB::IEntity> doc = d.Create();
    ASSERT_TRUE(dynamic_cast<QVDB::IDocument*>(doc.get()));
    EXPECT_EQ(Outside("SELECT COUNT(*) FROM \"QVQUARREL\""), "0\n");
}

TEST_P(RepoEngineTest, DocumentReadsItsFileFromTheOffset)
{
    qvtest::TempDir dir("ngdb-doc-");
    const std::string file = dir.Path() + "/doc.bin";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the document reads it.
    std::ofstream(file, std::ios::binary) << "0123456789";
    NGDB::LDocumentFactoryImpl f(m_handle);
    QVFC::TPtr<QVDB::IEntity> made = f.Create();
    auto* doc = dynamic_cast<QVDB::IDocument*>(made.get());
    ASSERT_TRUE(doc);
    doc->path = file;
    uint8_t bytes[8] = {};
    QVDB::SDocBuffer buffer;
    // The size goes in as the room available and comes back as the bytes read. With 10 bytes in
    // the file and an offset of 6, 10 - 6 = 4 are left, fewer than the 8 asked for.
    buffer.size = 8;
    buffer.offset = 6;
    buffer.data = bytes;
    doc->GetContents(buffer);
    ASSERT_EQ(buffer.size, 4) << "only what is left after the offset";
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 4), "6789");

    doc->path = dir.Path() + "/missing.bin";
    // The first read lowered size to 4, so it is set again. A file that cannot be opened is
    // reported as size 0, not by an exception.
    buffer.size = 8;
    doc->GetContents(buffer);
    EXPECT_EQ(buffer.size, 0);
}

TEST_P(RepoEngineTest, QuarrelListsAndCountLeaveImplicitQuarrelsOut)
{
    // The rows get identifiers 1, 2 and 3 in this order, and the membership rows below depend on
    // that: user 9 belongs to 1 and 2, user 8 to 3.
    Run("INSERT INTO \"QVQUARREL\" (\"Q_NAME\", \"Q_TYPE\") VALUES ('Team', 0)");
    Run("INSERT INTO \"QVQUARREL\" (\"Q_NAME\", \"Q_TYPE\") VALUES ('Case 7', 1)");
    Run("INSERT INTO \"QVQUARREL\" (\"Q_NAME\", \"Q_TYPE\") VALUES ('Other', 2)");
    Run("INSERT INTO \"QVQUARRELUSER\" (\"QU_QUID\", \"QU_UUID\") VALUES (1, 9)");
    Run("INSERT INTO \"QVQUARRELUSER\" (\"QU_QUID\", \"QU_UUID\") VALUES (2, 9)");
    Run("INSERT INTO \"QVQUARRELUSER\" (\"QU_QUID\", \"QU_UUID\") VALUES (3, 8)");
    NGDB::LQuarrelFactoryImpl f(m_handle);
    EXPECT_EQ(f.GetFactoryId(), QVDB::eQuarrelFactory);
    // Count and the list filter differently: Count takes type 0 alone and gives 1, while
    // GetQuarrels drops only type 1 and so returns both 'Team' and 'Other'.
    EXPECT_EQ(f.Count(), 1) << "only ordinary quarrels count";

    // The entry already in the vector shows that GetQuarrels appends and does not clear what the
    // caller passes in.
    std::vector<QVDB::SQuarrelEntry> all{{Uid(99), "kept", 0}};
    f.GetQuarrels(all);
    EXPECT_EQ(Names(all), (std::vector<std::string>{"kept", "Team", "Other"}));
    EXPECT_EQ(all[1].uid, Uid(1));
    EXPECT_EQ(all[2].type, 2);

    std::vector<QVDB::SQuarrelEntry> mine;
    // User 9 is also a member of quarrel 2, but that one is of type 1 and is left out.
    f.FindByUser(Uid(9), mine);
    EXPECT_EQ(Names(mine), (std::vector<std::string>{"Team"}));

    std::vector<QVDB::SQuarrelEntry> named;
    f.FindByName("Case 7", named);
    EXPECT_TRUE(named.empty());

    // Looking up by identifier does not filter by type, so an implicit quarrel can still be loaded
    // this way. An unknown identifier gives a null pointer.
    QVFC::TPtr<QVDB::IQuarrel> implicit = f.FindByUID(Uid(2));
    ASSERT_TRUE(implicit);
    EXPECT_EQ(implicit->name, "Case 7");
    EXPECT_EQ(implicit->type, 1);
    EXPECT_FALSE(f.FindByUID(Uid(4)));
}

TEST_P(RepoEngineTest, QuarrelFindByNameMatchesExactlyWithQuotes)
{
    // The doubled quote is SQL's way to write one quote, so the stored name is O'Brien. The
    // second, longer name would turn up if the search matched by prefix.
    Run("INSERT INTO \"QVQUARREL\" (\"Q_NAME\", \"Q_TYPE\") VALUES ('O''Brien', 0)");
    Run("INSERT INTO \"QVQUARREL\" (\"Q_NAME\", \"Q_TYPE\") VALUES ('O''Brien team', 0)");
    NGDB::LQuarrelFactoryImpl f(m_handle);
    std::vector<QVDB::SQuarrelEntry> found;
    f.FindByName("O'Brien", found);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].uid, Uid(1));
    // The search appends, so the earlier hit has to be cleared for the empty check to mean
    // anything.
    found.clear();
    // Joined unescaped into the query, this text would make its condition true for every row.
    // Finding nothing shows that it is compared as a plain name.
    f.FindByName("x' OR '1'='1", found);
    EXPECT_TRUE(found.empty());
}

TEST_P(RepoEngineTest, QuarrelAddRefusesATakenNameButNotAnImplicitOne)
{
    Run("INSERT INTO \"QVQUARREL\" (\"Q_NAME\", \"Q_TYPE\") VALUES ('Team', 0)");
    Run("INSERT INTO \"QVQUARREL\" (\"Q_NAME\", \"Q_TYPE\") VALUES ('Case 7', 1)");
    NGDB::LQuarrelFactoryImpl f(m_handle);

    QVFC::TPtr<QVDB::IQuarrel> dup = NewQuarrel(f, "Team", 0);
    ASSERT_TRUE(dup);
    try {
        (void)f.Add(dup, nullptr);
        // Reached only if Add returns normally; without it the test would pass when no exception
        // is thrown.
        ADD_FAILURE() << "a taken name was added";
    } catch (const QVDB::Exception& e) {
        EXPECT_EQ(e.GetCode(), 11);
        EXPECT_EQ(e.GetSubCode(), -803);
        EXPECT_NE(std::string(e.GetMessage()).find("A group with the name 'Team' already exists."), std::string::npos)
            << e.GetMessage();
    }
    EXPECT_EQ(Outside("SELECT COUNT(*) FROM \"QVQUARREL\""), "2\n");

    // The name is held only by a type 1 row, which does not count as taken, so two rows may share
    // it as long as one is implicit.
    QVFC::TPtr<QVDB::IQuarrel> q = NewQuarrel(f, "Case 7", 0);
    const QVFC::LIdent uid = f.Add(q, nullptr);
    ASSERT_FALSE(uid.IsEmpty());
    // Add also writes the new identifier into the object it was given, so the object can be used
    // afterwards without loading it again.
    EXPECT_EQ(q->uid, uid);
    EXPECT_EQ(Outside("SELECT \"Q_NAME\", \"Q_TYPE\" FROM \"QVQUARREL\" WHERE \"Q_UID\" = " +
                      std::to_string(uid.AsNumber())),
              "Case 7|0\n");
}

TEST_P(RepoEngineTest, QuarrelAddWithAnIdentifier)
{
    Run("INSERT INTO \"QVQUARREL\" (\"Q_NAME\", \"Q_TYPE\") VALUES ('Team', 0)");
    NGDB::LQuarrelFactoryImpl f(m_handle);

    QVFC::TPtr<QVDB::IQuarrel> q = NewQuarrel(f, "Another", 0);
    // Add takes the identifier as a pointer: null means a new row, as in the test before. One that
    // exists is returned as it is, and the object's name 'Another' is not written over 'Team'.
    const QVFC::LIdent existing = Uid(1);
    EXPECT_EQ(f.Add(q, &existing), existing);
    EXPECT_EQ(Outside("SELECT COUNT(*) FROM \"QVQUARREL\""), "1\n") << "an existing identifier writes nothing";

    // No row has identifier 50, so Add inserts the object after all, under a number the database
    // picks. Callers must go on with the returned value, not the one they passed.
    const QVFC::LIdent missing = Uid(50);
    const QVFC::LIdent added = f.Add(q, &missing);
    ASSERT_FALSE(added.IsEmpty());
    EXPECT_NE(added, missing) << "the database gives the new row its identifier";
    EXPECT_EQ(Outside("SELECT \"Q_UID\", \"Q_NAME\" FROM \"QVQUARREL\" ORDER BY \"Q_UID\""),
              "1|Team\n" + std::to_string(added.AsNumber()) + "|Another\n");
}

TEST_P(RepoEngineTest, QuarrelObjectWritesItsRows)
{
    Run("INSERT INTO \"QVQUARREL\" (\"Q_NAME\", \"Q_TYPE\") VALUES ('Team', 0)");
    NGDB::LQuarrelFactoryImpl f(m_handle);
    QVFC::TPtr<QVDB::IQuarrel> q = f.FindByUID(Uid(1));
    ASSERT_TRUE(q);
    // The quote checks that Store writes names as text too, just as the search reads them.
    q->name = "Renamed's";
    EXPECT_TRUE(q->Store(0));
    EXPECT_TRUE(q->AddCase(Uid(5)));
    EXPECT_TRUE(q->AddUser(Uid(6)));
    // AddUserRoles returns nothing, so its effect is checked by reading the roles back through
    // GetUserRoles.
    q->AddUserRoles(Uid(6), {3, 4});
    EXPECT_EQ(Outside("SELECT \"Q_NAME\" FROM \"QVQUARREL\""), "Renamed's\n");
    EXPECT_EQ(Outside("SELECT \"QC_QUID\", \"QC_CUID\" FROM \"QVQUARRELCASE\""), "1|5\n");
    EXPECT_EQ(Outside("SELECT \"QU_QUID\", \"QU_UUID\" FROM \"QVQUARRELUSER\""), "1|6\n");
    std::vector<uint32_t> roles;
    q->GetUserRoles(Uid(6), roles);
    EXPECT_EQ(roles, (std::vector<uint32_t>{3, 4}));

    // The links are removed and counted before the quarrel itself goes, so the zero counts are the
    // work of RemoveCase and RemoveUser and not a side effect of Delete.
    EXPECT_TRUE(q->RemoveCase(Uid(5)));
    EXPECT_TRUE(q->RemoveUser(Uid(6)));
    EXPECT_EQ(Outside("SELECT COUNT(*) FROM \"QVQUARRELCASE\""), "0\n");
    EXPECT_EQ(Outside("SELECT COUNT(*) FROM \"QVQUARRELUSER\""), "0\n");
    EXPECT_TRUE(q->Delete());
    EXPECT_EQ(Outside("SELECT COUNT(*) FROM \"QVQUARREL\""), "0\n");
}

}  // namespace
}  // namespace ngdbtest
