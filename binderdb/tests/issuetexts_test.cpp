// The issue texts (outline number, sort key, the number-list parse), the
// issue writer's remote batch text, and the annotation record's small rules.
#include "binderdb/annotationsets.h"
#include "binderdb/issuesets.h"

#include "util/eventbus.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Events are sent through a producer's Fire, so the tests need a producer object; the name is all
// it has to supply.
class IssueSender : public CEventProducer {
public:
    std::string ProducerName() const override { return "IssueSender"; }
};

// The host's issue events reach a following list: a deletion drops every
// occurrence and keeps the others' order; an issue choice keeps the listed
// ids it names, in its order, once per occurrence; an empty choice, another
// code and a list that does not follow change nothing.
TEST(IssueIdList, FollowsTheHostsIssueEvents) {
    using Ids = std::vector<uint32_t>;
    struct Row {
        const char* name;
        bool follows;
        Ids before;
        std::function<void(IssueSender&)> send;
        Ids after;
    };
    const auto remove = [](uint32_t id) {
        // The id is captured by value because the returned function runs long after remove has
        // returned. The event lives on the stack and is gone after Fire.
        return [id](IssueSender& sender) {
            CIssueRemovedEvent event(id);
            sender.Fire(&event);
        };
    };
    const auto retain = [](Ids ids) {
        return [ids](IssueSender& sender) {
            CIssueRetainEvent event(ids);
            sender.Fire(&event);
        };
    };
    // In the row with {7, 3} and the choice {7, 9, 7}, the first 7 is listed and kept, 9 is not
    // listed and is skipped, and the second 7 is kept again. The 3 is not named and falls out,
    // leaving {7, 7}.
    const std::vector<Row> rows = {
        {"deletion drops every occurrence", true, {5, 3, 5, 7}, remove(5), {3, 7}},
        {"deletion of an id not listed", true, {3, 7}, remove(9), {3, 7}},
        {"choice keeps the event's order", true, {3, 5, 7}, retain({7, 3}), {7, 3}},
        {"choice takes an id once per occurrence", true, {7, 3}, retain({7, 9, 7}), {7, 7}},
        {"empty choice changes nothing", true, {3, 5}, retain({}), {3, 5}},
        {"another code is not a deletion",
         true,
         {3, 5},
         [](IssueSender& sender) {
             // The event's class alone does not make it a deletion: with its code changed to 9,
             // the list ignores it although id 3 is listed.
             CIssueRemovedEvent event(3);
             event.SetCode(9);
             sender.Fire(&event);
         },
         {3, 5}},
        {"a plain list does not follow", false, {3, 5}, remove(3), {3, 5}},
    };
    IssueSender sender;
    const CIssueIDList* last = nullptr;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CIssueIDList list(row.follows ? CIssueIDList::ESubscribe::kYes : CIssueIDList::ESubscribe::kNo);
        for (uint32_t id : row.before)
            ASSERT_TRUE(list.Add(id));
        EXPECT_EQ(CEventBus::Instance()->CountSubscriptions(&list), row.follows ? 2u : 0u);
        row.send(sender);
        EXPECT_EQ(Ids(list.begin(), list.end()), row.after);
        // Only the address outlives the loop body. It serves as a key for counting subscriptions
        // and must not be dereferenced.
        last = &list;
    }
    // The list left the bus with its destructor.
    EXPECT_EQ(CEventBus::Instance()->CountSubscriptions(last), 0u);
    // All lists of the loop are destroyed by now; a subscription left behind would be called on a
    // dead object.
    CIssueRemovedEvent late(3);
    sender.Fire(&late);
}

// An annotation record's issue list follows the issue events, and so does
// a copy of the record; a gone record has left the bus.
TEST(IssueIdList, AnnotationRecordsFollowAndLeave) {
    IssueSender sender;
    const CIssueIDList* gone = nullptr;
    {
        CAnnotationData data;
        // Assigning ids replaces the contents but not the subscription: the record still reacts to
        // the events fired below.
        data.IssueIds = {4, 6, 8};
        CAnnotationData copy(data);
        // Subscriptions belong to a list object, so the copy has two of its own rather than
        // sharing those of the original.
        gone = &copy.IssueIds;
        EXPECT_EQ(CEventBus::Instance()->CountSubscriptions(&copy.IssueIds), 2u);
        CIssueRemovedEvent removed(4);
        sender.Fire(&removed);
        EXPECT_EQ(data.IssueIds, (CIssueIDList{6, 8}));
        EXPECT_EQ(copy.IssueIds, (CIssueIDList{6, 8}));
        CIssueRetainEvent chosen({8});
        sender.Fire(&chosen);
        EXPECT_EQ(data.IssueIds, (CIssueIDList{8}));
    }
    EXPECT_EQ(CEventBus::Instance()->CountSubscriptions(gone), 0u);
}

// Add stops at the list's capacity.
TEST(IssueIdList, AddStopsWhenFull) {
    CIssueIDList list;
    for (size_t i = 0; i < CIssueIDList::kMaxCount; ++i)
        ASSERT_TRUE(list.Add(uint32_t(i + 1)));
    // The list accepts duplicates, as the event rows above rely on, so this 1 is refused for lack
    // of room and not for being listed already.
    EXPECT_FALSE(list.Add(1));
    EXPECT_EQ(list.size(), CIssueIDList::kMaxCount);
    list.RemoveAt(0);
    // An index equal to the size is one past the end and is ignored, so the two calls together
    // remove one entry.
    list.RemoveAt(list.size());
    EXPECT_EQ(list.size(), CIssueIDList::kMaxCount - 1);
    EXPECT_EQ(list.front(), 2u);
}

TEST(IssueTexts, ParseNumberListDropsZerosAndEmptyPieces) {
    // Text that is no number counts as zero and is dropped, as x is. Leading digits are enough, so
    // "7abc" gives 7. A number too large stops at 0xFFFFFFFF, and -1 ends as that same value.
    struct Case {
        const char* text;
        char delimiter;
        CIssueIDList expected;
    } cases[] = {
        {"3.2.1", '.', {3, 2, 1}},
        {"12.0", '.', {12}},
        {"..5...7.", '.', {5, 7}},
        {" 4 , x, 9 ,", ',', {4, 9}},
        {"", ',', {}},
        {"99999999999", ',', {0xFFFFFFFFu}},
        {"7abc,-1", ',', {7, 0xFFFFFFFFu}},
    };
    for (const Case& c : cases) {
        // The 42 has to be gone afterwards: parsing replaces what the list held, even when the
        // text is empty.
        CIssueIDList out{42};
        ParseNumberList(c.text, c.delimiter, out);
        EXPECT_EQ(out, c.expected) << c.text;
    }
}

TEST(IssueTexts, SortKeyAndOutlineNumber) {
    // Each of the first three levels becomes three base 36 digits, so 10 is "00a" and sorts after
    // 9 as text. The largest that fits is 46655, "zzz"; 46656 wraps to "000". Zeros are dropped
    // before the levels are placed, so the 5 of "3.0.5" moves up to the second level, and a fourth
    // level is ignored.
    struct Case {
        const char* numbering;
        const char* key;
    } cases[] = {
        {"3.2.1", "003002001"}, {"12.0", "00c000000"}, {"3.10", "00300a000"}, {"3.0.5", "003005000"},
        {"46655", "zzz000000"}, {"46656.1", "000001000"}, {"", "000000000"},     {"1.2.3.4", "001002003"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetSortKey(c.numbering), c.key) << c.numbering;

    auto root = std::make_shared<CIssueData>();
    root->Rank = 3;
    auto child = std::make_shared<CIssueData>();
    child->Rank = 2;
    child->Parent = root;
    auto grandchild = std::make_shared<CIssueData>();
    grandchild->Rank = 1;
    grandchild->Parent = child;
    // The number is built from the ranks along the chain of parents. A root has no second level
    // and gets ".0" instead.
    EXPECT_EQ(root->GetOutlineNumber(), "3.0");
    EXPECT_EQ(child->GetOutlineNumber(), "3.2");
    EXPECT_EQ(grandchild->GetOutlineNumber(), "3.2.1");
    root->Numbering = root->GetOutlineNumber();
    EXPECT_EQ(root->GetSortKey(), "003000000");
    // Neither issue was given an id, so both match 0 and the first position wins. An id not found
    // gives 0xFFFFFFFF, which must be tested for before it is used as an index.
    EXPECT_EQ(FindIssueIndexById({root, child}, 0), 0u);
    EXPECT_EQ(FindIssueIndexById({root, child}, 5), 0xFFFFFFFFu);
}

TEST(IssueTexts, RemoteBatchEscapesNamesAndNamesNewParents) {
    auto first = std::make_shared<CIssueData>();
    first->IssueId = CIssueData::kNewIssue;
    first->Name = "O'Brien";
    first->Rank = 1;
    first->Numbering = "1.0";
    auto second = std::make_shared<CIssueData>();
    second->IssueId = CIssueData::kNewIssue;
    second->Name = "child";
    second->Rank = 2;
    // The parent is new as well and has no database id yet. The batch can only refer to it by the
    // variable that receives its id, numbered by its position in the list: @IssueId0.
    second->Parent = first;
    CIssueDbWriter writer;
    const std::string text = writer.BuildRemoteBatch({first, second}, {}, {});
    EXPECT_NE(text.find("VALUES(-1, 'O''Brien', '1.0', '001000000')"), std::string::npos) << text;
    EXPECT_NE(text.find("VALUES(@IssueId1, @IssueId0, 2)"), std::string::npos) << text;
    // The child's Numbering member is empty: its key is that of 1.2, the number stored.
    EXPECT_NE(text.find("VALUES(-1, 'child', '1.2', '001002000')"), std::string::npos) << text;
    EXPECT_NE(text.find("SELECT @IssueId0 AS IssueId0,@IssueId1 AS IssueId1\n"), std::string::npos) << text;

    const std::string deletes = writer.BuildRemoteBatch({}, {}, {4, 9});
    EXPECT_NE(deletes.find("SELECT @modified_annot_list AS ModifiedAnnotations"), std::string::npos);
    EXPECT_NE(deletes.find("DELETE FROM Issue WHERE IssueId IN (4, 9)"), std::string::npos);
    const std::string nothing = writer.BuildRemoteBatch({}, {}, {});
    // The length of "END CATCH\n" is 10, so this compares the very end of the text.
    EXPECT_EQ(nothing.substr(nothing.size() - 10), "END CATCH\n");  // no result line

    // The parent is new but not part of the batch, so no variable holds its id. The error is
    // written into the batch text; building it does not fail.
    auto lost = std::make_shared<CIssueData>();
    lost->IssueId = CIssueData::kNewIssue;
    auto orphan = std::make_shared<CIssueData>();
    orphan->IssueId = CIssueData::kNewIssue;
    orphan->Parent = lost;
    EXPECT_NE(writer.BuildRemoteBatch({orphan}, {}, {}).find("Invalid Parent Id"), std::string::npos);
}

TEST(AnnotationRecord, ContentIdsPlacesAndPrimaryIssue) {
    CAnnotationBaseData d;
    int32_t type = -5;
    uint32_t id = 0;
    EXPECT_FALSE(d.GetDataTypeAndId(type, id));
    EXPECT_FALSE(d.GetContentId(type, id));
    d.SetContentId(CBinderDataTypes::eDocument, 9);
    d.SetContentId(77, 3);  // no such content: nothing changes
    ASSERT_TRUE(d.GetDataTypeAndId(type, id));
    // The two getters number the same content differently: a document is 12 here and 14 from
    // GetContentId. Their results must not be mixed.
    EXPECT_EQ(type, 12);
    EXPECT_EQ(id, 9u);
    ASSERT_TRUE(d.GetContentId(type, id));
    EXPECT_EQ(type, 14);
    // The value packs 3 from bit 16 up and 5 in the eight bits below that. A document shows only
    // the first number, a transcript both.
    d.SetDisplayLocation((3u << 16) | (5u << 8));
    EXPECT_EQ(d.GetDisplayLocationText(), "3");
    d.SetContentId(CBinderDataTypes::eTranscript, 1);
    EXPECT_EQ(d.GetDisplayLocationText(), "3:5");

    CAnnotationData a, b;
    a.AnnotationId = 4;
    a.RepresentativeTextCache = "kept out";
    a.SetRawLocation(5, 8);
    a.IssueIds = {1, 2};
    b.IssueIds = {9};
    b.CopyFrom(a);
    EXPECT_EQ(b.AnnotationId, 4u);
    EXPECT_EQ(b.GetRawLocation(5), 8u);
    EXPECT_EQ(b.IssueIds, (CIssueIDList{1, 2}));
    EXPECT_TRUE(b.RepresentativeTextCache.empty());

    // With no current issue (-1) the first of the list is taken, not the smallest. An empty list
    // gives -1 whatever was current, and a current issue is kept even if the list lacks it.
    EXPECT_EQ(bnd::CAnnotCaseOps::ChoosePrimaryIssue(-1, {7, 3}), 7);
    EXPECT_EQ(bnd::CAnnotCaseOps::ChoosePrimaryIssue(5, {}), -1);
    EXPECT_EQ(bnd::CAnnotCaseOps::ChoosePrimaryIssue(5, {7}), 5);
    bnd::CAnnotCaseOps ctlr;
    EXPECT_TRUE(ctlr.SetCurrentAnnotation(3));
    // The answer says whether the current annotation changed, so setting the same id again gives
    // false.
    EXPECT_FALSE(ctlr.SetCurrentAnnotation(3));
    EXPECT_EQ(ctlr.GetCurrentAnnotation(), 3u);
}

}  // namespace

namespace {

// Makes the step that fills in the values callable from a test, so that the statement can be read
// without a server.
class InsertProbe : public CInsertAnnotProc {
public:
    using CInsertAnnotProc::CInsertAnnotProc;
    void Prepare() { PrepareValues(); }
};

TEST(AnnotationInsert, RemoteTextTakesTheRecordsLiterals) {
    CBinderDB db;  // not connected: the remote text in the default dialect
    InsertProbe proc(&db, false);
    proc.Record().SetContentId(CBinderDataTypes::eTranscript, 7);
    proc.Record().SetRawLocation(1, 10);
    proc.Record().Comments = "O'Brien's note";
    proc.Record().UserId = 3;
    const std::vector<int32_t> issues{1, 2};
    proc.SetIssues(&issues);
    // A null list means no key facts, and the text then carries '-1' in place of the ids.
    proc.SetKeyFacts(nullptr);
    proc.Prepare();
    const std::string sql = proc.BuildSql();
    EXPECT_NE(sql.find("WHERE TranscriptId = 7 AND DocumentId IS NULL AND PleadingId IS NULL"), std::string::npos)
        << sql;
    EXPECT_NE(sql.find("'O''Brien''s note'"), std::string::npos) << sql;
    EXPECT_NE(sql.find("',' + '1,2' + ','"), std::string::npos) << sql;
    EXPECT_NE(sql.find("',' + '-1' + ','"), std::string::npos) << sql;  // no key facts
    // No @UserId is left in the text, because the record's value has taken its place.
    EXPECT_EQ(sql.find('@' + std::string("UserId")), std::string::npos);
    InsertProbe anyway(&db, true);
    anyway.Prepare();
    EXPECT_EQ(anyway.BuildSql().find("UPDLOCK"), std::string::npos);
}

}  // namespace
