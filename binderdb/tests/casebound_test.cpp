// The bound every SQLite statement of a case runs under, at the program's
// own value: a statement a hostile case makes endless (a trigger) stops at
// it and the open ends, while a large legitimate case (100,000 annotations,
// 20,000 key facts with their links) opens, and its main sets read from
// first row to last, with room to spare. Slow: the endless statement runs
// its full bound.
#include "binderdb/annotationsets.h"
#include "binderdb/binderdb.h"
#include "binderdb/casequeryset.h"
#include "binderdb/charactersets.h"
#include "binderdb/documentsets.h"
#include "binderdb/issuesets.h"
#include "binderdb/keyfactsets.h"
#include "binderdb/keyfactxmlstream.h"
#include "binderdb/tests/rawsqlite.h"
#include "binderdb/transcriptsets.h"

#include "platform/ado/ado_testing.h"
#include "platform/ado/connection.h"
#include "platform/fs/fs.h"
#include "testsupport/logwatch.h"
#include "testsupport/tool.h"
#include "testsupport/within.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <memory>
#include <string>

namespace casebound {

using rawsqlite::Exec;
using rawsqlite::kEndless;

constexpr int kAnnotations = 100000;
constexpr int kKeyFacts = 20000;

// The rows, made by SQLite itself in one transaction from the template case:
// 50 transcripts, 200 issues in a tree, 100 characters, the annotations
// spread over the transcripts, each with an issue, and the key facts, each
// linked to an annotation, an issue and a character.
std::string FillStatements() {
    const std::string count = "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < ";
    const std::string annotations = std::to_string(kAnnotations);
    const std::string keyFacts = std::to_string(kKeyFacts);
    return "BEGIN;"
           "INSERT INTO QvUser VALUES (1, 1, 'Smith', 'Ann', 'asmith', '', '{0A}');"
           "INSERT INTO Transcript (GUID, DocumentType, Name, Comment, Deponent, DepoAttorney, DepoParty, Volume, "
           "Defendant, Plaintiff, CaseNumber, Date, IsDraft, IsRealtime, HasVideo, IsSigned) " + count + "50) SELECT "
           "printf('T%04d', i), 0, 'Deposition ' || i, '', 'Witness ' || i, '', '', '1', '', '', '', "
           "'2004-03-05 00:00:00', 0, 0, 0, 0 FROM c;"
           "INSERT INTO Issue (Color, Name, Numbering, SortOrder) " + count + "200) SELECT 255, 'Issue ' || i, "
           "i || '.0', printf('%04d', i) FROM c;"
           "INSERT INTO IssueRelationship (IssueId, ParentIssueId, Rank) " + count + "200) SELECT i, "
           "CASE WHEN i > 20 THEN i % 20 + 1 END, i FROM c;"
           "INSERT INTO Character (Type, FirstName, LastName, Role, Organization, Phone, Fax, Cell, Email, "
           "StreetAddress, City, StateProvince, PostalCode, CountryRegion, Comments, SortCache) " + count + "100) "
           "SELECT 0, 'First' || i, 'Last' || i, '', '', '', '', '', '', '', '', '', '', '', '', 'Last' || i FROM c;"
           "INSERT INTO Annotation (UserId, TranscriptId, DateTime, Comments, Attachment, FollowUpFlag, RawLocation1, "
           "RawLocation2, RawLocation3, RawLocation4, RawLocation5, DisplayLocationCache, RepresentativeTextCache, "
           "IsQuickMark, PrimaryIssue) " + count + annotations + ") SELECT 1, i % 50 + 1, '2005-01-01 10:00:00', "
           "'A note on line ' || i, '', 0, i / 50, i % 25, i / 50, i % 25 + 3, 0, i / 50, 'Q. And then what happened "
           "' || i, 0, i % 200 + 1 FROM c;"
           "INSERT INTO IssueAnnotation (IssueId, AnnotationId) SELECT PrimaryIssue, AnnotationId FROM Annotation;"
           "INSERT INTO KeyFact (Title, Description, Date, IsUndisputed, UserId, DateTimeFlags) " + count + keyFacts +
           ") SELECT 'Fact ' || i, 'What was said on day ' || i, date('2001-01-01', '+' || (i % 3000) || ' days'), "
           "i % 2, 1, 0 FROM c;"
           "INSERT INTO KeyFactsAnnotation (KeyFactId, AnnotationId) SELECT KeyFactId, KeyFactId * 5 FROM KeyFact;"
           "INSERT INTO IssueKeyFacts (IssueId, KeyFactId) SELECT KeyFactId % 200 + 1, KeyFactId FROM KeyFact;"
           "INSERT INTO KeyFactsCharacters (KeyFactId, CharacterId) SELECT KeyFactId, KeyFactId % 100 + 1 FROM KeyFact;"
           "COMMIT;";
}

// Every row of an opened set, each loaded into its record; the rows read.
int ReadAll(CBinderQuerySet& set) {
    int rows = 0;
    if (!set.Open())
        return -1;
    for (bool more = set.MoveFirst(); more; more = set.MoveNext())
        ++rows;
    return rows;
}

// More time than a machine this slow or busy would need; the bound is in steps.
constexpr double kOpenSeconds = 300;

TEST(CaseBoundTest, ALargeCaseOpensAndReadsWellWithinTheStatementBound) {
    qvtest::TempDir dir("qvlarge-");
    const std::string path = dir.Path() + "/Large.mdf";
    ASSERT_EQ(platform::fs::ReplaceWithCopy(QV_CASE_TEMPLATE, path, {}), 0);
    const auto fillStart = std::chrono::steady_clock::now();
    Exec(path, FillStatements());
    if (HasFatalFailure())
        return;
    std::printf("the large case was made in %.1f s\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - fillStart).count());

    ado::testing::ResetLargestStatementSteps();
    CBinderDB db;
    bool opened = false;
    int annotations = 0, keyFacts = 0, keyFactIssues = 0, characters = 0, issues = 0, transcripts = 0;
    bool xml = false;
    const double seconds = qvtest::RunWithin(kOpenSeconds, "opening and reading the large case", [&] {
        opened = db.OpenFile(path, true);
        if (!opened)
            return;
        CBasicTranscriptQuerySet transcriptSet(&db);
        transcripts = ReadAll(transcriptSet);
        CHierarchicalIssueQuerySet issueSet(&db);
        issues = ReadAll(issueSet);
        CAnnotationQuerySet annotationSet(&db);
        annotations = ReadAll(annotationSet);
        CKeyFactQuerySet keyFactSet(&db, true);
        keyFacts = ReadAll(keyFactSet);
        CKeyFactIsuueQuerySet keyFactIssueSet(&db);
        if (keyFactIssueSet.OpenForAll())
            for (bool more = keyFactIssueSet.MoveFirst(); more; more = keyFactIssueSet.MoveNext())
                ++keyFactIssues;
        CCharacterDisplayQuerySet characterSet(&db);
        if (characterSet.OpenForAllKeyfacts())
            for (bool more = characterSet.MoveFirst(); more; more = characterSet.MoveNext())
                ++characters;
        CKeyFactXmlStream stream(&db);
        xml = stream.WriteToStream(std::make_shared<CMemoryByteStream>(), nullptr, 0);
    });
    const int64_t largest = ado::testing::LargestStatementSteps();
    std::printf("opened and read in %.1f s; the largest statement took %lld steps (the bound is %lld)\n", seconds,
                static_cast<long long>(largest), static_cast<long long>(ado::kSqliteStatementStepLimit));
    ASSERT_TRUE(opened);
    EXPECT_EQ(transcripts, 50);
    EXPECT_EQ(issues, 200);
    EXPECT_EQ(annotations, kAnnotations);
    EXPECT_EQ(keyFacts, kKeyFacts);
    EXPECT_EQ(keyFactIssues, kKeyFacts);
    EXPECT_EQ(characters, kKeyFacts);
    EXPECT_TRUE(xml);
    EXPECT_LT(largest * 10, ado::kSqliteStatementStepLimit) << "a tenth of the bound is the most a statement of "
                                                               "a case this size may take";
    ASSERT_TRUE(db.Close());
}

// Real tables, but a trigger that never ends on the table the open writes
// (an issue without its relationship row makes the open add one): the
// statement stops at its bound, its failure is the open's log line, and the
// open itself ends.
TEST(CaseBoundTest, AnEndlessTriggerStopsAtTheStatementBound) {
    qvtest::TempDir dir("qvhostile-");
    const std::string path = dir.Path() + "/Hostile.mdf";
    ASSERT_EQ(platform::fs::ReplaceWithCopy(QV_CASE_TEMPLATE, path, {}), 0);
    Exec(path, std::string("INSERT INTO Issue (Color, Name) VALUES (255, 'Orphan');"
                             "CREATE TRIGGER Endless AFTER INSERT ON IssueRelationship BEGIN SELECT count(*) FROM (") +
                     kEndless + " SELECT n FROM r); END;");
    if (HasFatalFailure())
        return;
    qvtest::LogWatch log;
    CBinderDB db;
    bool opened = false;
    ado::testing::ResetLargestStatementSteps();
    const double seconds = qvtest::RunWithin(kOpenSeconds, "CBinderDB::OpenFile of a case with an endless trigger",
                                             [&] { opened = db.OpenFile(path, true); });
    std::printf("the open with an endless trigger ended after %.1f s\n", seconds);
    EXPECT_TRUE(opened) << "the relationship rows are only a repair; their failure is logged";
    EXPECT_GE(ado::testing::LargestStatementSteps(), ado::kSqliteStatementStepLimit - 1000);
    EXPECT_NE(log.Text().find("Failed to pre-populate IssueRelationship table"), std::string::npos) << log.Text();
    EXPECT_NE(log.Text().find("steps of the database engine"), std::string::npos) << log.Text();
    ASSERT_TRUE(db.Close());
}

}  // namespace casebound
