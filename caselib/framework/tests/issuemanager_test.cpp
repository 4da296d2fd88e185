// The issue manager over a case file: its registration, colours with their
// fallbacks, the reading user it needs, the names look-up, and what a save
// stores (read back with sqlite3) and announces, in order, on the bus.
#include "caselib/framework/issuemanager.h"

#include "caselib/framework/annotevent.h"
#include "caselib/framework/tests/casefixture.h"
#include "testsupport/logwatch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Issue and annotation events as "type/code/id" (colour after a colon for
// annotations), in the order they came.
class IssueEvents : public CEventConsumer {
public:
    IssueEvents()
    {
        for (int32_t code : {4, 9, 11, 13})
            Subscribe(CIssueEvent::kType, code);
        Subscribe(CAnnotEvent::kType, CAnnotEvent::kModified);
    }
    std::string ConsumerName() const override { return "IssueEvents"; }
    void Consume(CDrxEvent* event) override
    {
        std::string text = std::to_string(event->GetType()) + "/" + std::to_string(event->GetCode()) + "/";
        if (auto* issue = dynamic_cast<CIssueEvent*>(event))
            text += std::to_string(static_cast<int32_t>(issue->IssueId)) +
                    (event->GetCode() == 9 || event->GetCode() == 4 ? "" : ":" + issue->Name + ":" + issue->Number);
        else if (auto* annotation = dynamic_cast<CAnnotEvent*>(event))
            text += std::to_string(annotation->m_nAnnotationId) + ":" + std::to_string(annotation->m_nColor) + ":" +
                    std::to_string(annotation->m_nDataType) + "/" + std::to_string(annotation->m_nContentId) + ":" +
                    (annotation->m_bHasPrimaryIssue ? "P" : "-") + (annotation->m_bHasComment ? "C" : "-") +
                    std::to_string(annotation->m_location[0]);
        else
            text += "?";
        seen.push_back(text);
    }
    std::vector<std::string> seen;
};

class IssueManagerTest : public casetest::CaseTest {
protected:
    void SetUp() override
    {
        CaseTest::SetUp();
        SeedContent();
        // Two root issues and a child of the first; annotation 1 has issue 1
        // as its primary one, annotation 2 issue 2.
        Exec({"INSERT INTO Issue (IssueId, Color, Name, Numbering, SortOrder) VALUES "
              "(1, 255, 'Liability', '1', '001'), (2, 65280, 'Damages', '2', '002'), (3, 16711680, 'Notice', '1.1', "
              "'001001')",
              "INSERT INTO IssueRelationship (IssueId, ParentIssueId, Rank) VALUES (1, NULL, 1), (2, NULL, 2), (3, 1, 1)",
              "INSERT INTO Annotation (AnnotationId, UserId, TranscriptId, Comments, Attachment, RawLocation1, "
              "RawLocation2, RawLocation3, RawLocation4, RawLocation5, DisplayLocationCache, RepresentativeTextCache, "
              "IsQuickMark, PrimaryIssue) VALUES (1, 1, 2, 'said so', '', 65792, 66048, 0, 0, 0, 65792, '', 0, 1), "
              "(2, 1, 1, '', '', 7, 8, 0, 0, 0, 7, '', 0, 2)",
              "INSERT INTO IssueAnnotation (IssueId, AnnotationId) VALUES (1, 1), (2, 2)"});
        m_manager = GetIssueManager(m_registry);
        ASSERT_NE(m_manager, nullptr);
    }
    void TearDown() override
    {
        m_manager.reset();
        CaseTest::TearDown();
    }
    std::shared_ptr<bnd::IIssueManager> m_manager;
};

// The first request registers the manager; later ones find it.
TEST_F(IssueManagerTest, FirstRequestRegistersTheManager)
{
    EXPECT_EQ(GetIssueManager(), m_manager);
    EXPECT_EQ(m_registry->GetRegisteredObject(ObjReg::TypeId(typeid(bnd::IIssueManager))), m_manager);
    EXPECT_EQ(dynamic_cast<bnd::CIssueManager&>(*m_manager).ProducerName(), "CIssueManager");
    EXPECT_EQ(GetIssueManager(nullptr), nullptr);
    EXPECT_EQ(m_manager->GetColorChoiceCount(), 22);
    int32_t choices[bnd::IIssueManager::kColorChoiceCount] = {};
    m_manager->GetColorChoices(choices);
    for (int32_t i = 0; i < 22; ++i)
        EXPECT_EQ(choices[i], i);
    EXPECT_EQ(m_manager->GetIssueCount(), 3);
}

// An issue's colour, else the case's default for annotations or quick
// marks; an issue that is gone is logged, "no issue" is not.
TEST_F(IssueManagerTest, ColoursFallBackToTheCaseDefaults)
{
    EXPECT_EQ(m_manager->GetIssueColor(2, true), 65280u);
    EXPECT_EQ(m_manager->GetDefaultAnnotationColor(), 0xFFFF00u);
    {
        qvtest::LogWatch log;
        EXPECT_EQ(m_manager->GetIssueColor(0xFFFFFFFFu, true), 0x00FFFFu);
        EXPECT_EQ(m_manager->GetIssueColor(0, false), 0xFFFF00u);
        EXPECT_EQ(log.Text().find("Issue has been removed."), std::string::npos) << log.Text();
    }
    qvtest::LogWatch log;
    EXPECT_EQ(m_manager->GetIssueColor(42, false), 0xFFFF00u);
    EXPECT_EQ(m_manager->GetIssueColor(42, true), 0x00FFFFu);
    const std::string text = log.Text();
    EXPECT_NE(text.find("Issue has been removed.\r\n\t"), std::string::npos) << text;
    EXPECT_NE(text.find("unsigned long __thiscall bnd::CIssueManager::GetIssueColor(unsigned long,bool)"),
              std::string::npos);
}

// Reading issues needs a current user of a type above 0.
TEST_F(IssueManagerTest, ReadingNeedsAUserAboveTypeZero)
{
    struct Reads {
        std::string name;
        bool issues;
        size_t first;
        bool issue;
    };
    auto read = [&] {
        CCIssueDataVector tree{std::make_shared<CIssueData>()};
        CIssueData issue;
        Reads r{m_manager->GetIssueName(1), m_manager->GetIssues(tree, true), m_manager->GetFirstIssueList()->size(),
                m_manager->GetIssue(3, issue)};
        EXPECT_EQ(tree.size(), r.issues ? 3u : 0u) << "emptied first";
        return r;
    };
    Reads none = read();
    EXPECT_EQ(none.name, "");
    EXPECT_FALSE(none.issues);
    EXPECT_EQ(none.first, 0u);
    EXPECT_FALSE(none.issue);
    RegisterUser(0, 5);
    EXPECT_FALSE(read().issues);
    m_registry->Unregister(ObjReg::TypeId(typeid(IBinderUserInfo)));
    RegisterUser(1, 0);
    Reads some = read();
    EXPECT_EQ(some.name, "Liability");
    EXPECT_TRUE(some.issues);
    EXPECT_EQ(some.first, 1u);
    EXPECT_TRUE(some.issue);

    CIssueData notice;
    ASSERT_TRUE(m_manager->GetIssue(3, notice));
    EXPECT_EQ(notice.Name, "Notice");
    EXPECT_EQ(notice.Color, 16711680);
    CCIssueDataVector tree;
    ASSERT_TRUE(m_manager->GetIssues(tree, true));
    ASSERT_EQ(tree.size(), 3u);
    EXPECT_EQ(tree[1]->IssueId, 3u);
    EXPECT_EQ(tree[1]->GetParentId(), 1u);
    EXPECT_EQ(m_manager->GetIssueName(9), "");
}

// Names come in the issue list's order; an id the case lacks makes the
// answer false, with the others' names given all the same.
TEST_F(IssueManagerTest, IssueNamesInListOrder)
{
    RegisterUser(1, 1);
    std::vector<std::string> names{"kept"};
    EXPECT_TRUE(m_manager->GetIssueNames({2, 1}, names));
    EXPECT_EQ(names, (std::vector<std::string>{"kept", "Liability", "Damages"}));
    names.clear();
    EXPECT_FALSE(m_manager->GetIssueNames({3, 77}, names));
    EXPECT_EQ(names, std::vector<std::string>{"Notice"});
}

// Deleting announces the annotations that followed the issue, then each
// deleted id, then the new order.
TEST_F(IssueManagerTest, DeletingAnnouncesAnnotationsThenIssuesThenTheOrder)
{
    IssueEvents events;
    ASSERT_TRUE(m_manager->SaveIssues({}, {}, {3, 1}));
    EXPECT_EQ(events.seen, (std::vector<std::string>{"1100/16/1:16776960:0/2:-C65792", "17200/9/3", "17200/9/1",
                                                     "17200/4/-1"}));
    EXPECT_EQ(Sql("SELECT IssueId FROM Issue ORDER BY 1; SELECT AnnotationId, IFNULL(PrimaryIssue, 'none') FROM "
                  "Annotation ORDER BY 1;")
                  .value_or("?"),
              "2\n1|none\n2|2\n");
    events.seen.clear();
    EXPECT_TRUE(m_manager->SaveIssues({}, {}, {}));
    EXPECT_TRUE(events.seen.empty()) << "nothing to write, nothing sent";
}

// Updates are announced before additions; new issues get their ids; an
// annotation following a changed issue gets its new colour.
TEST_F(IssueManagerTest, SavingAnnouncesUpdatesThenAdditions)
{
    RegisterUser(1, 1);
    CCIssueDataVector tree;
    ASSERT_TRUE(m_manager->GetIssues(tree, true));
    CIssueDataPtr damages = tree[2];
    ASSERT_EQ(damages->Name, "Damages");
    damages->Color = 128;
    damages->Name = "Harm";
    auto added = std::make_shared<CIssueData>();
    added->IssueId = CIssueData::kNewIssue;
    added->Name = "Costs";
    added->Color = 7;
    added->Rank = 3;
    added->Numbering = "3";
    IssueEvents events;
    ASSERT_TRUE(m_manager->SaveIssues({added}, {damages}, {}));
    ASSERT_NE(added->IssueId, CIssueData::kNewIssue);
    const std::string id = std::to_string(added->IssueId);
    ASSERT_EQ(events.seen.size(), 4u);
    EXPECT_EQ(events.seen[0], "1100/16/2:128:0/1:P-7");
    EXPECT_EQ(events.seen[1], "17200/13/2:Harm:2.0");
    EXPECT_EQ(events.seen[2].rfind("17200/11/" + id + ":Costs:", 0), 0u) << events.seen[2];
    EXPECT_EQ(events.seen[3], "17200/4/-1");
    EXPECT_EQ(Sql("SELECT Name, Color FROM Issue WHERE IssueId IN (2, " + id + ") ORDER BY IssueId;").value_or("?"),
              "Harm|128\nCosts|7\n");
}

// A batch that fails stores nothing and announces nothing.
TEST_F(IssueManagerTest, FailingSaveSendsNothing)
{
    Exec({"CREATE TRIGGER refuse_issue BEFORE INSERT ON Issue WHEN NEW.Name = 'Doomed' "
          "BEGIN SELECT RAISE(ABORT, 'refused'); END"});
    auto doomed = std::make_shared<CIssueData>();
    doomed->IssueId = CIssueData::kNewIssue;
    doomed->Name = "Doomed";
    IssueEvents events;
    EXPECT_FALSE(m_manager->SaveIssues({doomed}, {}, {2}));
    EXPECT_TRUE(events.seen.empty());
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM Issue; SELECT PrimaryIssue FROM Annotation WHERE AnnotationId = 2;")
                  .value_or("?"),
              "3\n2\n");
}

}  // namespace
