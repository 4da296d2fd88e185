// The annotation controller over a case file: the current annotation, adds
// (new, merged, refused) and modifications, with what they store (read
// back with sqlite3) and the annotation and key-fact events they send.
#include "caselib/framework/annotctlr.h"

#include "base/caughtexception.h"
#include "binderdb/annotupdatebatches.h"

#include "base/sdexception.h"
#include "caselib/framework/annotevent.h"
#include "caselib/framework/bndctrlevent.h"
#include "caselib/framework/keyfactctlr.h"
#include "caselib/framework/tests/casefixture.h"
#include "testsupport/logwatch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Events as text, in order: "A11/id:owner:type/content:colour:place:flags:attachment" for annotations,
// "K37/kf/value/annot" for links, "C1/id/value" for the current annotation.
class AnnotEvents : public CEventConsumer {
public:
    // Listening starts with construction, so a test creates the recorder just before the calls
    // whose events it wants to see.
    AnnotEvents()
    {
        Subscribe(CAnnotEvent::kType, CAnnotEvent::kAdded);
        Subscribe(CAnnotEvent::kType, CAnnotEvent::kModified);
        Subscribe(bnd::CKeyFactCtlrEvent::kType, bnd::CKeyFactCtlrEvent::kAnnotationLink);
        Subscribe(8400, 1);
    }
    std::string ConsumerName() const override { return "AnnotEvents"; }
    // Keeps text and no pointer to the event, because an event may live on its sender's stack, as
    // in CurrentAnnotationAndProjectClose.
    void Consume(CDrxEvent* event) override
    {
        if (auto* a = dynamic_cast<CAnnotEvent*>(event)) {
            std::string place;
            for (uint32_t v : a->m_location)
                place += std::to_string(v) + ",";
            // The code after A is 11 for an add and 16 for a change. The place is five raw
            // locations and the display location, each followed by a comma. The flags have four
            // fixed positions: P primary issue, C comment, X comment changed, Q quick mark, with
            // "-" for unset. So ":10,20,0,0,0,65540,:PCX-:" is a place with a primary issue and a
            // new comment, and no quick mark.
            seen.push_back("A" + std::to_string(event->GetCode()) + "/" + std::to_string(a->m_nAnnotationId) + ":" +
                           std::to_string(a->m_nOwnerId) + ":" + std::to_string(a->m_nDataType) + "/" +
                           std::to_string(a->m_nContentId) + ":" + std::to_string(a->m_nColor) + ":" + place + ":" +
                           (a->m_bHasPrimaryIssue ? "P" : "-") + (a->m_bHasComment ? "C" : "-") +
                           (a->m_bCommentChanged ? "X" : "-") + (a->m_bQuickMark ? "Q" : "-") + ":" +
                           a->m_strAttachment);
        } else if (auto* k = dynamic_cast<bnd::CKeyFactCtlrEvent*>(event)) {
            // The 37 here and the 1 in "C1" are fixed text, not read from the event. In these
            // tests a value of 1 goes with a link made and 2 with a link removed.
            seen.push_back("K37/" + std::to_string(k->m_nKeyFactId) + "/" + std::to_string(k->m_nValue) + "/" +
                           std::to_string(k->m_nSecondValue));
        } else if (auto* c = dynamic_cast<CBndCtrlEvent*>(event)) {
            seen.push_back("C1/" + std::to_string(c->m_nId) + "/" + std::to_string(c->m_nValue));
        } else {
            // Recorded so that an unforeseen event class breaks the comparison instead of
            // vanishing.
            seen.push_back("?");
        }
    }
    std::vector<std::string> seen;
};

// Nonzero third and fourth values make the place a rectangle, which matters for merging.
CContentLocation Place(uint32_t r1, uint32_t r2, uint32_t r3 = 0, uint32_t r4 = 0, uint32_t display = 0)
{
    CContentLocation location;
    location.m_nRawLocation1 = r1;
    location.m_nRawLocation2 = r2;
    location.m_nRawLocation3 = r3;
    location.m_nRawLocation4 = r4;
    location.m_nDisplayLocation = display;
    return location;
}

// The user-error text of a call that must throw; "no exception" else.
template <class F>
std::string Thrown(F&& call, int& type)
{
    // Without an exception, type keeps the value of an earlier call, so callers compare the text
    // too; "no exception" then fails that comparison.
    try {
        call();
    } catch (CSDException* caught) {
        // The exception arrives as a pointer, which TakeException puts into an owner; the text is
        // copied out before that owner goes.
        const auto e = TakeException(caught);
        type = e->GetType();
        const std::string text = e->GetError();
        return text;
    }
    return "no exception";
}

// Each test starts from two annotations on transcript 2: number 1 by user 1, with a comment, an
// issue and a key fact, and number 2 by user 5 with none of these. New annotations therefore begin
// at id 3, and number 2 serves as the one the registered user does not own.
class AnnotCtlrTest : public casetest::CaseTest {
protected:
    void SetUp() override
    {
        CaseTest::SetUp();
        SeedContent();
        // Issues 1 (red) and 2 (green); annotation 1 on transcript 2 by user
        // 1 with issue 1 and key fact 1; annotation 2 by user 5.
        Exec({"INSERT INTO QvUser VALUES (5, 5, 'Other', 'An', 'other', 'NOPASSWORD', 'u5')",
              "INSERT INTO Issue (IssueId, Color, Name, Numbering, SortOrder) VALUES (1, 255, 'Liability', '1', "
              "'001'), (2, 65280, 'Damages', '2', '002')",
              "INSERT INTO IssueRelationship (IssueId, ParentIssueId, Rank) VALUES (1, NULL, 1), (2, NULL, 2)",
              "INSERT INTO Annotation (AnnotationId, UserId, TranscriptId, Comments, Attachment, RawLocation1, "
              "RawLocation2, RawLocation3, RawLocation4, RawLocation5, DisplayLocationCache, RepresentativeTextCache, "
              "IsQuickMark, PrimaryIssue) VALUES (1, 1, 2, 'said so', 'the words', 100, 200, 0, 0, 0, 65537, '', 0, "
              "1), (2, 5, 2, '', 'theirs', 300, 400, 0, 0, 0, 65538, '', 0, NULL)",
              "INSERT INTO IssueAnnotation (IssueId, AnnotationId) VALUES (1, 1)",
              "INSERT INTO KeyFactsAnnotation (KeyFactId, AnnotationId) VALUES (1, 1)"});
        m_ctlr = bnd::CAnnotCtlr::GetInstance();
        ASSERT_NE(m_ctlr, nullptr);
    }
    void TearDown() override
    {
        // Both controllers are shared instances. They go while the case still exists, and the next
        // test does not find this one's current annotation.
        bnd::CAnnotCtlr::DestroyInstance();
        bnd::CKeyFactCtlr::DestroyInstance();
        CaseTest::TearDown();
    }
    // Columns are separated by "|" and rows by a line feed. NULL prints as empty text, so tests
    // that expect it select "IS NULL". A failed query becomes text that matches no expected
    // result.
    std::string Rows(const std::string& sql) const { return Sql(sql).value_or("sqlite3 failed"); }

    bnd::CAnnotCtlr* m_ctlr = nullptr;
};

TEST_F(AnnotCtlrTest, CurrentAnnotationAndProjectClose)
{
    for (int32_t code : {8, 9, 16, 1})
        EXPECT_TRUE(m_ctlr->IsEventRegistered(8400, code)) << code;
    // 0xFFFFFFFF stands for no edited annotation, while no current annotation is 0; closing the
    // project brings both back.
    EXPECT_EQ(m_ctlr->GetEditedAnnotation().AnnotationId, 0xFFFFFFFFu);
    AnnotEvents events;
    EXPECT_TRUE(m_ctlr->SetCurrentAnnotation(5));
    // The same id again is no change: false, and no second "C1/5/16" in the list checked at the
    // end.
    EXPECT_FALSE(m_ctlr->SetCurrentAnnotation(5));
    m_ctlr->GetEditedAnnotation().AnnotationId = 5;
    CBndCtrlEvent closed(ProjectEvent::kSource, ProjectEvent::kClosed);
    struct Sender : CEventProducer {
        std::string ProducerName() const override { return "ProjectTest"; }
    } sender;
    // The checks that follow need the event to be delivered by the time Fire returns.
    sender.Fire(&closed);
    EXPECT_EQ(m_ctlr->GetCurrentAnnotation(), 0u);
    EXPECT_EQ(m_ctlr->GetEditedAnnotation().AnnotationId, 0xFFFFFFFFu);
    EXPECT_EQ(events.seen, (std::vector<std::string>{"C1/5/16", "C1/0/16"}));
}

TEST_F(AnnotCtlrTest, AddStoresTheAnnotationWithItsLinks)
{
    RegisterUser(1, 2);
    AnnotEvents events;
    const uint32_t id =
        m_ctlr->AddAnnotation(0, 1, 1, "a note", {2, 1}, -1, Place(10, 20, 0, 0, 65540), {2}, "quoted", false, false,
                              false);
    ASSERT_EQ(id, 3u);
    // The outputs of three queries in one string: the row ending in primary issue 2, issues 1 and
    // 2 sorted, then key fact 2. The issues were passed as {2, 1}, so the primary one follows the
    // caller's order, not the lowest id.
    EXPECT_EQ(Rows("SELECT UserId, TranscriptId, Comments, Attachment, RawLocation1, RawLocation2, "
                   "DisplayLocationCache, PrimaryIssue FROM Annotation WHERE AnnotationId = 3;"
                   "SELECT IssueId FROM IssueAnnotation WHERE AnnotationId = 3 ORDER BY IssueId;"
                   "SELECT KeyFactId FROM KeyFactsAnnotation WHERE AnnotationId = 3;"),
              "1|1|a note|quoted|10|20|65540|2\n1\n2\n2\n");
    // The first issue is the primary one: its colour travels.
    EXPECT_EQ(events.seen,
              (std::vector<std::string>{"A11/3:1:0/1:65280:10,20,0,0,0,65540,:PCX-:quoted", "K37/2/1/3"}));
}

TEST_F(AnnotCtlrTest, AddWithoutIssuesStoresNoPrimaryIssue)
{
    RegisterUser(1, 2);
    AnnotEvents events;
    // The sixth argument is 2 although the issue list is empty, and the row still gets NULL as its
    // primary issue. Data type 12 puts the content id 3 into DocumentId.
    const uint32_t id = m_ctlr->AddAnnotation(12, 3, 1, "", {}, 2, Place(1, 1), {}, "", true, false, false);
    EXPECT_EQ(Rows("SELECT DocumentId, PrimaryIssue IS NULL, IsQuickMark FROM Annotation WHERE AnnotationId = " +
                   std::to_string(id) + ";"),
              "3|1|1\n");
    ASSERT_EQ(events.seen.size(), 1u);
    EXPECT_NE(events.seen[0].find(":" + std::to_string(m_db->GetQuickMarkColor()) + ":"), std::string::npos)
        << events.seen[0];
    // An add reports the comment as changed even when it is empty, hence X without C.
    EXPECT_NE(events.seen[0].find(":--XQ:"), std::string::npos) << events.seen[0];
}

TEST_F(AnnotCtlrTest, AddRefusals)
{
    RegisterUser(1, 2);
    AnnotEvents events;
    int type = 0;
    // Annotation 1 already stands there.
    EXPECT_EQ(Thrown([&] { m_ctlr->AddAnnotation(0, 2, 1, "", {1}, -1, Place(100, 200), {}, "", false, false, false); },
                     type),
              "An annotation already exists in this location.");
    // Only the occupied place gives type 1; the other three refusals give 7.
    EXPECT_EQ(type, 1);
    // Merging into someone else's annotation needs level 3.
    EXPECT_EQ(Thrown([&] { m_ctlr->AddAnnotation(0, 2, 1, "", {1}, -1, Place(300, 400), {}, "", false, true, false); },
                     type),
              "The current user does not have permission to update Annotations.");
    EXPECT_EQ(type, 7);
    // An issue the case does not have fails the insert batch.
    EXPECT_EQ(Thrown([&] { m_ctlr->AddAnnotation(0, 1, 1, "", {999}, -1, Place(5, 6), {}, "", false, false, false); },
                     type),
              "An unexpected error occurred while adding an annotation.");
    EXPECT_EQ(type, 7);
    // The registered user is replaced by one of level 1, too low to add; level 2 was enough in the
    // tests above.
    m_registry->Unregister(ObjReg::TypeId(typeid(IBinderUserInfo)));
    RegisterUser(1, 1);
    EXPECT_EQ(Thrown([&] { m_ctlr->AddAnnotation(0, 1, 1, "", {}, -1, Place(7, 8), {}, "", false, false, false); },
                     type),
              "The current user does not have permission to create Annotations.");
    EXPECT_EQ(type, 7);
    EXPECT_TRUE(events.seen.empty());
    // Still the fixture's two rows, so the batch that failed on issue 999 left no annotation
    // behind.
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM Annotation;"), "2\n");
}

TEST_F(AnnotCtlrTest, MergeAddsIssuesToTheAnnotationAtThePlace)
{
    RegisterUser(1, 2);
    AnnotEvents events;
    // Asked for as user 5's: the merged annotation stays user 1's.
    EXPECT_EQ(m_ctlr->AddAnnotation(0, 2, 5, "more", {2}, -1, Place(100, 200), {}, "", false, true, false), 1u);
    // The merge puts issue 2 beside issue 1 and makes it the primary one; the count of 2 shows
    // that no row was added.
    EXPECT_EQ(Rows("SELECT PrimaryIssue FROM Annotation WHERE AnnotationId = 1;"
                   "SELECT IssueId FROM IssueAnnotation WHERE AnnotationId = 1 ORDER BY IssueId;"
                   "SELECT COUNT(*) FROM Annotation;"),
              "2\n1\n2\n2\n");
    ASSERT_EQ(events.seen.size(), 1u);
    // A merge is sent as a change, with the old owner and attachment although user 5 and an empty
    // text were passed. The last place value is the caller's 0, not the stored 65537.
    EXPECT_EQ(events.seen[0], "A16/1:1:0/2:65280:100,200,0,0,0,0,:PCX-:the words");

    // A rectangle is never merged: a new annotation is added.
    events.seen.clear();
    EXPECT_EQ(m_ctlr->AddAnnotation(0, 2, 1, "", {}, -1, Place(100, 200, 3, 4), {}, "", false, true, false), 3u);
    ASSERT_EQ(events.seen.size(), 1u);
    EXPECT_EQ(events.seen[0].substr(0, 6), "A11/3:");
}

TEST_F(AnnotCtlrTest, ModifyWritesTextsAndLinks)
{
    RegisterUser(1, 2);
    AnnotEvents events;
    // Starts as true, so that the check below proves the call clears it.
    bool deleted = true;
    EXPECT_TRUE(m_ctlr->ModifyAnnotation(0, 2, 1, 1, "changed", {2}, 2, deleted, {2}, "new words"));
    EXPECT_FALSE(deleted);
    // Links are replaced here, not extended as in a merge: issue 1 and key fact 1 are gone.
    EXPECT_EQ(Rows("SELECT Comments, Attachment, PrimaryIssue FROM Annotation WHERE AnnotationId = 1;"
                   "SELECT IssueId FROM IssueAnnotation WHERE AnnotationId = 1;"
                   "SELECT KeyFactId FROM KeyFactsAnnotation WHERE AnnotationId = 1;"),
              "changed|new words|2\n2\n2\n");
    // Key fact 1 loses its link (value 2) before key fact 2 gains one (value 1). The place, with
    // display location 65537, comes from the stored row, since the call passes none.
    EXPECT_EQ(events.seen, (std::vector<std::string>{"A16/1:1:0/2:65280:100,200,0,0,0,65537,:PCX-:new words",
                                                     "K37/1/2/1", "K37/2/1/1"}));

    // The same comment again: not changed; no primary issue stored as NULL.
    events.seen.clear();
    EXPECT_TRUE(m_ctlr->ModifyAnnotation(0, 2, 1, 1, "changed", {}, -1, deleted, {2}, "new words"));
    EXPECT_EQ(Rows("SELECT PrimaryIssue IS NULL FROM Annotation WHERE AnnotationId = 1;"
                   "SELECT COUNT(*) FROM IssueAnnotation WHERE AnnotationId = 1;"),
              "1\n0\n");
    // Key fact 2 was linked already, so no link event joins the annotation event.
    ASSERT_EQ(events.seen.size(), 1u);
    EXPECT_NE(events.seen[0].find(":-C--:"), std::string::npos) << events.seen[0];
}

TEST_F(AnnotCtlrTest, ModifyOfADeletedOrForeignAnnotation)
{
    RegisterUser(1, 2);
    AnnotEvents events;
    bool deleted = false;
    // An annotation that is gone counts as success; only the deleted flag tells the caller.
    EXPECT_TRUE(m_ctlr->ModifyAnnotation(0, 2, 77, 1, "x", {}, -1, deleted, {2}, ""));
    EXPECT_TRUE(deleted);
    // Only the modified event: no link to key fact 2 was written.
    ASSERT_EQ(events.seen.size(), 1u);
    EXPECT_EQ(events.seen[0].substr(0, 7), "A16/77:");
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM Annotation;SELECT COUNT(*) FROM KeyFactsAnnotation;"), "2\n1\n");

    events.seen.clear();
    qvtest::LogWatch log(2);
    // Unlike a refused add, a refused change does not throw: it logs and returns false. Passing
    // the true owner, 5, does not help a user of level 2.
    EXPECT_FALSE(m_ctlr->ModifyAnnotation(0, 2, 2, 5, "mine now", {}, -1, deleted, {}, ""));
    EXPECT_NE(log.Text().find("The current user does not have permission to update Annotations."), std::string::npos)
        << log.Text();
    // A batch that fails (an unknown issue) is rolled back and answers false.
    EXPECT_FALSE(m_ctlr->ModifyAnnotation(0, 2, 1, 1, "x", {999}, 999, deleted, {}, ""));
    EXPECT_TRUE(events.seen.empty());
    // The comment "x" was undone together with the failed issue link; the empty second line is
    // annotation 2's own comment.
    EXPECT_EQ(Rows("SELECT Comments FROM Annotation ORDER BY AnnotationId;"), "said so\n\n");
}

}  // namespace

namespace {

// The remote form of the update batch: texts and lists go in as literals,
// a quote in a comment doubled, nothing left to substitute.
TEST_F(AnnotCtlrTest, UpdateBatchRemoteTextHoldsLiterals)
{
    // The batches are registered before one is asked for by kUpdateAnnotBatch. The test only
    // examines the text that BuildSql returns.
    RegisterAnnotationUpdateBatches();
    CSqlProc update(m_db.get(), kUpdateAnnotBatch);
    update.AddLong("AnnotId", 1);
    update.AddText("Attachment", "it's", true);
    update.AddText("Comments", "O'Brien'); DROP TABLE Annotation; --", true);
    update.AddLongOrNull("PrimaryIssue", nullptr);
    const std::vector<int32_t> issues{2, 1};
    update.AddIdList("Issues", &issues, true);
    update.AddIdList("KeyFacts", nullptr, true);
    const std::string sql = update.BuildSql();
    EXPECT_NE(sql.find("'O''Brien''); DROP TABLE Annotation; --'"), std::string::npos) << sql;
    EXPECT_NE(sql.find("'it''s'"), std::string::npos) << sql;
    // The ids keep the order of the vector and go in as one quoted text; a null list becomes '-1'.
    EXPECT_NE(sql.find("'2,1'"), std::string::npos) << sql;
    EXPECT_NE(sql.find("'-1'"), std::string::npos) << sql;
    EXPECT_NE(sql.find("PrimaryIssue = NULL"), std::string::npos) << sql;
    // A parameter name still in the text would mean that its value was not put in.
    for (const char* name : {"@AnnotId", "@Attachment", "@Comments", "@PrimaryIssue", "@Issues", "@KeyFacts"})
        EXPECT_EQ(sql.find(name), std::string::npos) << name;
}

}  // namespace
