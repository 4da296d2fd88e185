// The auto-tag sets on a real engine: rows read and written with a user or
// none, the by-user restriction, the phrase list, and the AutoTag events.
#include "binderengine.h"

#include "binderdb/autotagqueryset.h"
#include "binderdb/binderschema.h"
#include "binderdb/schemaddl.h"

namespace bindertest {
namespace {

using namespace bndSchema;

class AutoTagEvents : public CEventConsumer {
public:
    AutoTagEvents() {
        for (int32_t code : {BinderDBEvent::kAfterInsert, BinderDBEvent::kAfterUpdate, BinderDBEvent::kAfterDelete})
            Subscribe(BinderDBEvent::TypeOfTable(kAutoTag), code);
    }
    std::string ConsumerName() const override { return "AutoTagEvents"; }
    void Consume(CDrxEvent* event) override { codes.push_back(event->GetCode()); }
    std::vector<int32_t> codes;
};

}  // namespace

TEST_P(BinderEngineTest, AutoTagSetsReadWriteAndListAUsersPhrases) {
    CBinderDB db;
    std::string error;
    ASSERT_TRUE(db.ConnectString(GetParam().connectionString(), &error)) << error;
    ASSERT_TRUE(CreateCaseSchema(db, &error)) << error;
    for (int user : {1, 2})
        ASSERT_TRUE(db.RunStatement("INSERT INTO \"QvUser\" VALUES (" + std::to_string(user) +
                                    ", 0, 'L', 'F', 'u" + std::to_string(user) + "', 'p', 'g" +
                                    std::to_string(user) + "')"));
    EXPECT_EQ(BinderDBEvent::TypeOfTable(kAutoTag), 6400);
    AutoTagEvents events;
    struct Row {
        const char* phrase;
        uint32_t user;
    };
    // A quote in a phrase is data, not SQL.
    const Row rows[] = {{"witness", 1}, {"exhibit", 1}, {"O'Brien", 2}, {"orphan", 0}, {"alpha", 1}};
    {
        CAutoTagQuerySet set(&db);
        ASSERT_TRUE(set.Open());
        for (const Row& row : rows) {
            set.m_strPhrase = row.phrase;
            set.m_nUserId = row.user;
            ASSERT_TRUE(set.AddNewRecord()) << row.phrase;
        }
        // A phrase of another user's id that does not exist breaks the key.
        set.m_strPhrase = "nobody";
        set.m_nUserId = 9;
        EXPECT_FALSE(set.AddNewRecord());
    }
    EXPECT_EQ(Client("SELECT \"Phrase\", COALESCE(\"UserId\", -1) FROM \"AutoTag\" ORDER BY \"AutoTagId\";"),
              "witness|1\nexhibit|1\nO'Brien|2\norphan|-1\nalpha|1\n");

    // Sorted by phrase; NULL reads as user 0; the row id is the identity.
    {
        CAutoTagQuerySet set(&db);
        ASSERT_TRUE(set.Open());
        std::vector<std::string> phrases;
        for (bool more = set.MoveFirst(); more; more = set.MoveNext()) {
            phrases.push_back(set.m_strPhrase);
            if (set.m_strPhrase == "orphan") {
                EXPECT_EQ(set.m_nUserId, 0u);
                EXPECT_EQ(set.GetCurrentRowId(), 4u);
            }
        }
        EXPECT_EQ(phrases, (std::vector<std::string>{"alpha", "exhibit", "O'Brien", "orphan", "witness"}));
    }
    EXPECT_EQ(bnd::GetAutoTagPhrases(&db, 1), "alpha exhibit witness ");
    EXPECT_EQ(bnd::GetAutoTagPhrases(&db, 2), "O'Brien ");
    EXPECT_EQ(bnd::GetAutoTagPhrases(&db, 3), "");

    // Moving a phrase to user 2 and deleting one; a user of 0 writes NULL.
    {
        CAutoTagsByUserIDQuerySet set(&db, 1);
        ASSERT_TRUE(set.Open());
        ASSERT_TRUE(set.MoveFirst());
        EXPECT_EQ(set.m_strPhrase, "alpha");
        set.m_nUserId = 2;
        EXPECT_TRUE(set.UpdateCurrentRecord());
        ASSERT_TRUE(set.MoveNext());
        set.m_nUserId = 0;
        EXPECT_TRUE(set.UpdateCurrentRecord());
        ASSERT_TRUE(set.MoveNext());
        EXPECT_EQ(set.m_strPhrase, "witness");
        EXPECT_TRUE(set.DeleteCurrentRecord());
    }
    EXPECT_EQ(bnd::GetAutoTagPhrases(&db, 2), "alpha O'Brien ");
    EXPECT_EQ(bnd::GetAutoTagPhrases(&db, 1), "");
    EXPECT_EQ(Client("SELECT COUNT(*) FROM \"AutoTag\" WHERE \"UserId\" IS NULL;"), "2\n");
    const std::vector<int32_t> expected{11, 11, 11, 11, 11, 11, 13, 13, 9};
    EXPECT_EQ(events.codes, expected);
}

}  // namespace bindertest
