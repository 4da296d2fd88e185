// The key-fact sets and batches on a real engine: the insert and update
// batches with their links (checked with the engine's own client), a batch
// failing midway leaving nothing, the sets' columns, restrictions and
// orders, and re-opening the issue set for another key fact.
#include "binderengine.h"
#include "keyfactfixture.h"

#include "binderdb/keyfactsets.h"

#include <algorithm>

namespace bindertest {
namespace {

COleDateTime Date(int y, int m, int d, int h = 0, int min = 0) {
    COleDateTime date;
    date.SetDateTime(y, m, d, h, min, 0);
    return date;
}

std::vector<uint32_t> KeyFactIds(CKeyFactQuerySet& set) {
    std::vector<uint32_t> ids;
    for (bool ok = set.MoveFirst(); ok; ok = set.MoveNext())
        ids.push_back(set.Info().KeyFactId);
    return ids;
}

class KeyFactEngine {
public:
    bool Open(const BinderEngine& engine) {
        if (!ConnectNewCase(db, engine))
            return false;
        c.User(1, "local");
        c.Transcript(1, "Smith depo");
        c.Item("Document", 1, "Contract", false);
        for (int i = 1; i <= 3; ++i)
            c.Issue(i, 100 + i, "Issue " + std::to_string(i), std::to_string(i), std::string(1, char('d' - i)));
        c.Character(1, 0, "Ann", "Lee", "");
        c.Character(2, 1, "", "", "Acme");
        for (int i = 1; i <= 3; ++i)
            c.Annotation(i, "TranscriptId", 1, 0x10000u * i, 0x10000u * i);
        return true;
    }
    CBinderDB db;
    KeyFactCase c{db};
};

}  // namespace

TEST_P(BinderEngineTest, KeyFactBatchesWriteTheFactAndItsLinksInOneTransaction) {
    KeyFactEngine e;
    ASSERT_TRUE(e.Open(GetParam()));
    CKeyFactInfo info;
    info.Title = "Met at 'the' office";
    info.SetDescription("First meeting");
    info.SetUndisputed(true);
    info.Date = Date(2009, 3, 1, 10, 30);
    info.DateTimeFlags = CKeyFactBasicInfo::kStartHasTime;
    const std::vector<int32_t> issues{1, 3}, sources{2, 3}, characters{2};
    uint32_t id = 0;
    {
        CKeyFactSqlProc insert(&e.db, true);
        ASSERT_TRUE(insert.Insert(info, &issues, &sources, &characters, &id)) << insert.GetError();
        // The remote form: the batch's own text with every value put in.
        const std::string remote = insert.BuildSql();
        EXPECT_NE(remote.find("VALUES ('Met at ''the'' office', 'First meeting', "), std::string::npos) << remote;
        EXPECT_NE(remote.find("SET @List = '1,3'"), std::string::npos);
        EXPECT_NE(remote.find("SET @List = '2,3'"), std::string::npos);
        EXPECT_EQ(remote.find("@Title"), std::string::npos);
    }
    EXPECT_EQ(info.KeyFactId, 0xFFFFFFFFu);  // the id went to the out argument
    ASSERT_EQ(id, 1u);
    const auto rows = Client(
        "SELECT \"Title\", \"Description\", \"DateTimeFlags\", \"UserId\" FROM \"KeyFact\";\n"
        "SELECT \"IssueId\" FROM \"IssueKeyFacts\" WHERE \"KeyFactId\" = 1 ORDER BY 1;\n"
        "SELECT \"AnnotationId\" FROM \"KeyFactsAnnotation\" WHERE \"KeyFactId\" = 1 ORDER BY 1;\n"
        "SELECT \"CharacterId\" FROM \"KeyFactsCharacters\";\n"
        "SELECT COUNT(*) FROM \"KeyFactsAnnotationSources\";");
    ASSERT_TRUE(rows);
    EXPECT_EQ(*rows, "Met at 'the' office|First meeting|1|1\n1\n3\n2\n3\n2\n0\n");
    {
        CKeyFactQuerySet set(&e.db, true);
        ASSERT_TRUE(set.Open() && set.MoveFirst());
        EXPECT_TRUE(set.Info().IsUndisputed());
        EXPECT_EQ(set.Info().Date.GetHour(), 10);  // stored as entered
        EXPECT_EQ(set.Info().Date.GetMinute(), 30);
        EXPECT_EQ(set.Info().EndDate.GetStatus(), COleDateTime::null);
    }

    // No record and no lists: only the existence test runs.
    CKeyFactRequiredInfo required;
    required.KeyFactId = id;
    {
        CKeyFactSqlProc update(&e.db, false);
        EXPECT_EQ(update.Update(required, nullptr, nullptr, nullptr, nullptr), CKeyFactSqlProc::eUpdated);
    }
    // An empty issue list removes the issues; the other links stay.
    {
        const std::vector<int32_t> none;
        CKeyFactSqlProc update(&e.db, false);
        EXPECT_EQ(update.Update(required, nullptr, &none, nullptr, nullptr), CKeyFactSqlProc::eUpdated);
    }
    // A full record rewrites the row; a new source list replaces the old.
    info.Title = "Met at home";
    info.SetUndisputed(false);
    info.EndDate = Date(2009, 3, 2);
    {
        const std::vector<int32_t> oneSource{1};
        CKeyFactSqlProc update(&e.db, false);
        EXPECT_EQ(update.Update(required, &info, nullptr, &oneSource, nullptr), CKeyFactSqlProc::eUpdated);
    }
    const auto after = Client(
        "SELECT \"Title\" FROM \"KeyFact\";\n"
        "SELECT COUNT(*) FROM \"IssueKeyFacts\";\n"
        "SELECT \"AnnotationId\" FROM \"KeyFactsAnnotation\";\n"
        "SELECT COUNT(*) FROM \"KeyFactsCharacters\";");
    ASSERT_TRUE(after);
    EXPECT_EQ(*after, "Met at home\n0\n1\n1\n");

    // A key fact that is gone answers 2 and changes nothing.
    required.KeyFactId = 99;
    {
        const std::vector<int32_t> issue{1};
        CKeyFactSqlProc update(&e.db, false);
        EXPECT_EQ(update.Update(required, &info, &issue, nullptr, nullptr), CKeyFactSqlProc::eKeyFactDeleted);
    }
    // A link to a missing issue fails the insert whole: no key fact is left.
    {
        CKeyFactInfo broken;
        broken.Title = "Broken";
        const std::vector<int32_t> missing{1, 77};
        CKeyFactSqlProc insert(&e.db, true);
        EXPECT_FALSE(insert.Insert(broken, &missing, nullptr, nullptr));
    }
    // And a failed update leaves the old links.
    {
        required.KeyFactId = id;
        const std::vector<int32_t> missing{55};
        CKeyFactSqlProc update(&e.db, false);
        EXPECT_EQ(update.Update(required, nullptr, nullptr, &missing, nullptr), CKeyFactSqlProc::eUpdateFailed);
    }
    const auto last = Client(
        "SELECT COUNT(*) FROM \"KeyFact\";\nSELECT COUNT(*) FROM \"IssueKeyFacts\";\n"
        "SELECT \"AnnotationId\" FROM \"KeyFactsAnnotation\";");
    ASSERT_TRUE(last);
    EXPECT_EQ(*last, "1\n0\n1\n");
    if (!IsPostgres()) {
        const auto checks = Client("PRAGMA integrity_check;\nPRAGMA foreign_key_check;");
        ASSERT_TRUE(checks);
        EXPECT_EQ(*checks, "ok\n");
    }
}

TEST_P(BinderEngineTest, KeyFactSetsReadTheirColumnsInTheirOrder) {
    KeyFactEngine e;
    ASSERT_TRUE(e.Open(GetParam()));
    const uint32_t a = e.c.KeyFact("beta", {2, 1}, {1});
    const uint32_t b = e.c.KeyFact("alpha", {3}, {1, 2}, {1, 2}, true, "desc");
    const uint32_t c = e.c.KeyFact("gamma");
    ASSERT_TRUE(a && b && c);
    ASSERT_TRUE(RunSql(e.db, "UPDATE \"KeyFact\" SET \"Date\" = '2009-03-01 23:30:00', \"EndDate\" = "
                             "'2009-03-05 00:00:00', \"DateTimeFlags\" = 1 WHERE \"KeyFactId\" = " +
                                 std::to_string(a)));
    ASSERT_TRUE(RunSql(e.db, "UPDATE \"KeyFact\" SET \"Date\" = '2008-12-31 23:30:00' WHERE \"KeyFactId\" = " +
                                 std::to_string(b)));
    ASSERT_TRUE(RunSql(e.db, "UPDATE \"KeyFact\" SET \"Date\" = '2010-06-01 00:00:00' WHERE \"KeyFactId\" = " +
                                 std::to_string(c)));

    // A basic set leaves the full members of its record as they were.
    CKeyFactQuerySet basic(&e.db, false);
    basic.Info().DateTimeFlags = 77;
    ASSERT_TRUE(basic.SetSortOrder({1, true}));
    EXPECT_EQ(KeyFactIds(basic), (std::vector<uint32_t>{b, a, c}));
    EXPECT_EQ(basic.Info().DateTimeFlags, 77);
    EXPECT_EQ(basic.Info().EndDate.GetStatus(), COleDateTime::null);
    // Kind 2: date, then title, in the request's direction.
    CKeyFactQuerySet full(&e.db, true);
    ASSERT_TRUE(full.SetSortOrder({2, false}));
    const std::vector<uint32_t> byDate = KeyFactIds(full);
    EXPECT_EQ(byDate, (std::vector<uint32_t>{c, a, b}));
    ASSERT_TRUE(full.MoveFirst() && full.MoveNext());
    EXPECT_EQ(full.Info().DateTimeFlags, 1);
    EXPECT_EQ(full.Info().EndDate.GetDay(), 5);

    // The issue set re-opened for another key fact sees the new one only.
    CKeyFactIsuueQuerySet issues(&e.db);
    ASSERT_TRUE(issues.OpenForKeyFact(a));
    std::vector<uint32_t> seen;
    for (bool ok = issues.MoveFirst(); ok; ok = issues.MoveNext())
        seen.push_back(issues.GetIssueId());
    EXPECT_EQ(seen, (std::vector<uint32_t>{2, 1}));  // by the issues' sort order
    ASSERT_TRUE(issues.OpenForKeyFact(b));
    ASSERT_TRUE(issues.MoveFirst());
    CSimpleIssueData issue;
    issues.ReadIssue(issue);
    EXPECT_EQ(issue.IssueId, 3u);
    EXPECT_EQ(issue.Name, "Issue 3");
    EXPECT_EQ(issue.Color, 103);
    EXPECT_EQ(issue.Number, "3");
    EXPECT_FALSE(issues.MoveNext());
    ASSERT_TRUE(issues.OpenForAll());
    EXPECT_EQ(issues.GetSize(), 3);
    ASSERT_TRUE(issues.MoveFirst());
    EXPECT_EQ(issues.GetKeyFactId(), a);
    EXPECT_FALSE(issues.AddNewRecord());  // read-only

    // Annotation links, by key fact.
    CKeyFactsAnnotIdsQuerySet links(&e.db);
    links.RestrictToKeyFact(b);
    ASSERT_TRUE(links.Open());
    std::vector<uint32_t> annotations;
    for (bool ok = links.MoveFirst(); ok; ok = links.MoveNext())
        annotations.push_back(links.m_nAnnotationId);
    std::sort(annotations.begin(), annotations.end());
    EXPECT_EQ(annotations, (std::vector<uint32_t>{1, 2}));
    EXPECT_FALSE(links.AddNewRecord());
    CAnnotKeyFactQuerySet ofAnnotation(&e.db, 1);
    std::vector<uint32_t> keyFacts;
    ofAnnotation.GetKeyFactIds(keyFacts);
    std::sort(keyFacts.begin(), keyFacts.end());
    EXPECT_EQ(keyFacts, (std::vector<uint32_t>{a, b}));

    CKeyFactTextOnlyQuerySet text(&e.db, b);
    ASSERT_TRUE(text.Open() && text.MoveFirst());
    EXPECT_EQ(text.m_strTitle, "alpha");
    EXPECT_EQ(text.m_strDescription, "desc");

    // The display pane for one key fact, with its date texts.
    CKeyFactDisplayPaneQuerySet pane(&e.db, 2);
    ASSERT_TRUE(pane.Open());
    EXPECT_EQ(pane.GetSize(), 3);
    ASSERT_TRUE(pane.OpenForKeyFact(a) && pane.MoveFirst());
    EXPECT_EQ(pane.GetSize(), 1);
    EXPECT_EQ(pane.GetTitle(), "beta");
    EXPECT_EQ(pane.GetDateRangeText(), "Mar 01, 2009 11:30PM to Mar 05, 2009");
    std::string day, time;
    pane.GetStartDateTimeTexts(day, time);
    EXPECT_EQ(day + "|" + time, "01 Mar 2009|11:30PM");
    pane.GetEndDateTimeTexts(day, time);
    EXPECT_EQ(day + "|" + time, "05 Mar 2009|");
    EXPECT_EQ(pane.GetStartDateXmlAttributes(), "Year=\"2009\" Month=\"3\" Day=\"1\" Hour=\"23\" Minute=\"30\" Second=\"0\"");
    EXPECT_EQ(pane.GetEndDateXmlAttributes(), "Year=\"2009\" Month=\"3\" Day=\"5\" Hour=\"\" Minute=\"\" Second=\"\"");
    CKeyFactReportDisplayQuerySet report(&e.db);
    ASSERT_TRUE(report.Open() && report.MoveFirst());
    EXPECT_EQ(report.GetTitle(), "alpha");
    EXPECT_EQ(report.GetUserId(), 1u);

    // A group's key facts.
    ASSERT_TRUE(RunSql(e.db, "INSERT INTO \"QvGroup\" (\"GroupId\", \"Name\") VALUES (1, 'G')"));
    ASSERT_TRUE(RunSql(e.db, "INSERT INTO \"GroupMembers\" (\"GroupId\", \"KeyFactId\") VALUES (1, " +
                                 std::to_string(c) + ")"));
    CKeyFactLookupByGroupIdQuerySet group(&e.db, 1);
    ASSERT_TRUE(group.Open());
    EXPECT_EQ(KeyFactIds(group), (std::vector<uint32_t>{c}));

    // Noon, with the dates' days kept.
    CKeyFactDateUpdateQuerySet noon(&e.db);
    ASSERT_TRUE(noon.SetDatesToNoon());
    CKeyFactQuerySet check(&e.db, true);
    ASSERT_TRUE(check.SetSortOrder({1, true}));
    ASSERT_TRUE(check.MoveFirst());
    EXPECT_EQ(check.Info().Date.Format("%Y-%m-%d %H:%M:%S"), "2008-12-31 12:00:00");  // b, "alpha"
    ASSERT_TRUE(check.MoveNext());
    EXPECT_EQ(check.Info().Date.Format("%Y-%m-%d %H:%M:%S"), "2009-03-01 12:00:00");
    EXPECT_EQ(check.Info().EndDate.GetDay(), 5);
    ASSERT_TRUE(check.MoveNext());
    EXPECT_EQ(check.Info().Date.Format("%Y-%m-%d %H:%M:%S"), "2010-06-01 12:00:00");
}

}  // namespace bindertest
