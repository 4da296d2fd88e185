// Data groups over a case file: the content sets' rules, what a save stores
// (read back with sqlite3) and announces, loading, deleting, the enabled
// types, copies, the manager's lists and look-ups, and the types a user of
// low access may not see.
#include "caselib/framework/datagroupmanager.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "binderdb/datagroup.h"
#include "caselib/framework/tests/casefixture.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using casetest::CaseTest;
using EGroupCategory::eCharacters;
using EGroupCategory::eDocuments;
using EGroupCategory::eKeyFacts;
using EGroupCategory::eNotes;
using EGroupCategory::eOutlines;
using EGroupCategory::ePleadings;
using EGroupCategory::eResearch;
using EGroupCategory::eTranscripts;

// Every group event on the bus, copied.
class GroupEvents : public CEventConsumer {
public:
    GroupEvents()
    {
        for (int32_t code : {8, 9, 11, 13})
            Subscribe(CGroupEvent::kType, code);
    }
    std::string ConsumerName() const override { return "GroupEvents"; }
    void Consume(CDrxEvent* event) override
    {
        if (auto* group = dynamic_cast<CGroupEvent*>(event))
            seen.push_back(*group);
        else
            ADD_FAILURE() << "a plain event under the group type";
    }
    std::vector<int32_t> Codes() const
    {
        std::vector<int32_t> codes;
        for (const CGroupEvent& e : seen)
            codes.push_back(e.GetCode());
        return codes;
    }
    std::vector<CGroupEvent> seen;
};

// Keeps the events a group hands its sender, without the bus.
class KeepingSender : public ISendGroupEvent {
public:
    void SendGroupEvent(CGroupEvent* event) override { seen.push_back(*event); }
    std::vector<CGroupEvent> seen;
};

// Runs f and answers the CSDException it throws as "type:text"; "none".
template <class F>
std::string Thrown(F f)
{
    try {
        f();
    } catch (CSDException* caught) {
        const auto e = TakeException(caught);
        const std::string text = std::to_string(e->GetType()) + ":" + e->GetError();
        return text;
    }
    return "none";
}

// The content set's rules on their own.
TEST(GroupContentSet, SelectionStateAndIdListFollowTheAllFlag)
{
    CGroupContentSet set;
    EXPECT_EQ(set.GetState(0), CGroupContentSet::eStateAll) << "an empty type with an empty selection";
    EXPECT_EQ(set.GetState(3), CGroupContentSet::eStateNone);
    set.Select(2);
    set.Select(5);
    set.SetSelected(2, false);
    EXPECT_FALSE(set.IsSelected(2));
    EXPECT_TRUE(set.IsSelected(5));
    EXPECT_EQ(set.GetState(3), CGroupContentSet::eStateSome);
    EXPECT_EQ(set.GetState(1), CGroupContentSet::eStateAll);
    bool include = false;
    std::vector<int32_t> ids;
    set.GetIdList(include, ids);
    EXPECT_TRUE(include);
    EXPECT_EQ(ids, std::vector<int32_t>{5});

    // Select-all forgets the explicit ids; deselecting excludes.
    set.SelectAll();
    EXPECT_TRUE(set.IsSelected(99));
    EXPECT_TRUE(set.SelectsAll());
    set.SetSelected(7, false);
    set.SetSelected(3, false);
    set.SetSelected(7, true);
    EXPECT_FALSE(set.SelectsAll());
    EXPECT_FALSE(set.IsSelected(3));
    EXPECT_TRUE(set.GetIncluded().empty());
    EXPECT_EQ(set.GetState(4), CGroupContentSet::eStateSome);
    EXPECT_EQ(set.GetState(1), CGroupContentSet::eStateNone) << "every item excluded";
    set.GetIdList(include, ids);
    EXPECT_FALSE(include);
    EXPECT_EQ(ids, std::vector<int32_t>{3});

    set.SetExplicit({4, 1});
    EXPECT_FALSE(set.GetAllFlag());
    EXPECT_TRUE(set.GetExcluded().empty());
    EXPECT_EQ(set.GetIncluded(), (std::set<int32_t>{1, 4}));
    set.Clear();
    EXPECT_EQ(set, CGroupContentSet());
}

// Enabled flags hide types from the set look-up and the all-flag calls.
TEST(DataGroupObject, DisabledTypesAreHiddenUnlessAskedFor)
{
    CDataGroup group;
    EXPECT_EQ(group.GetName(), "New Group");
    EXPECT_TRUE(group.IsNew());
    EXPECT_TRUE(group.IsVisible());
    EXPECT_TRUE(group.IsWholeCase());
    EXPECT_TRUE(group.GetAllNotes());
    EXPECT_EQ(group.GetChangeCode(), -1);

    group.DisableTypes({eResearch, eNotes, 42, -1});
    EXPECT_FALSE(group.IsTypeEnabled(eResearch));
    EXPECT_FALSE(group.IsTypeEnabled(8));
    EXPECT_FALSE(group.IsWholeCase());
    EXPECT_FALSE(group.GetContentSet(eResearch)->GetAllFlag());
    EXPECT_TRUE(group.GetContentSet(eResearch, nullptr, true)->SelectsAll());
    // The stand-in set stays empty whatever a caller did to it.
    group.GetContentSet(eResearch)->Select(3);
    EXPECT_TRUE(group.GetContentSet(eResearch)->GetIncluded().empty());
    EXPECT_TRUE(group.GetContentSet(99, nullptr, true)->GetIncluded().empty());

    // Notes disabled: the flag reads false and does not change.
    EXPECT_FALSE(group.GetAllNotes());
    EXPECT_TRUE(group.GetAllNotes(true));
    group.SelectAll(eNotes, false);
    group.SetAllNotes(false);
    EXPECT_TRUE(group.GetAllNotes(true));
    group.SelectAllTypes(false);
    EXPECT_TRUE(group.GetAllNotes(true));
    EXPECT_TRUE(group.GetContentSet(eResearch, nullptr, true)->SelectsAll()) << "disabled types keep their selection";
    EXPECT_FALSE(group.GetContentSet(eDocuments)->GetAllFlag());

    group.ClearDisabledTypes();
    EXPECT_FALSE(group.GetContentSet(eResearch, nullptr, true)->GetAllFlag());
    EXPECT_FALSE(group.GetAllNotes(true));
    EXPECT_FALSE(group.IsTypeEnabled(eResearch));

    group.DisableTypes({eCharacters});
    group.SetCharacterFlag(false);
    EXPECT_TRUE(group.GetCharacterFlag());
    group.EnableAllTypes(true);
    group.SetCharacterFlag(false);
    EXPECT_FALSE(group.GetCharacterFlag());
}

// Copies take everything but the characters flag; CopyFrom's modes decide
// the id.
TEST(DataGroupObject, CopiesAndCopyModes)
{
    CDataGroup stored(12, "Stored", nullptr);
    stored.GetContentSet(eDocuments)->Select(4);
    stored.DisableTypes({eOutlines});
    stored.SetCharacterFlag(false);
    CDataGroup copy(stored);
    EXPECT_EQ(copy.GetId(), 12);
    EXPECT_EQ(copy.GetName(), "Stored");
    EXPECT_EQ(copy.GetContentSet(eDocuments)->GetIncluded(), std::set<int32_t>{4});
    EXPECT_FALSE(copy.IsTypeEnabled(eOutlines));
    EXPECT_TRUE(copy.GetCharacterFlag());

    struct Row {
        int mode;
        bool visible;
        int32_t id;
    };
    for (const Row& row : {Row{0, true, -1}, Row{1, true, 12}, Row{1, false, -1}, Row{2, false, 12}}) {
        SCOPED_TRACE("mode " + std::to_string(row.mode) + (row.visible ? " visible" : " hidden"));
        stored.SetVisible(row.visible);
        CDataGroup target;
        target.CopyFrom(stored, row.mode);
        EXPECT_EQ(target.GetId(), row.id);
        EXPECT_EQ(target.IsVisible(), row.visible);
    }
}

using DataGroupTest = CaseTest;

// A new group selecting everything is one QvGroup row with every All
// column set and no members; the event says all of every type.
TEST_F(DataGroupTest, DefaultGroupIsStoredAsOneRowAndAnnouncedAsWholeCase)
{
    SeedContent();
    bnd::CDataGroupManager manager;
    GroupEvents events;
    CDataGroup group;
    EXPECT_EQ(manager.SaveGroups({&group}, {}, m_db.get(), false), 1);
    ASSERT_FALSE(group.IsNew());
    EXPECT_EQ(group.GetChangeCode(), 11);
    EXPECT_EQ(Sql("SELECT GroupId, Name, AllTx, AllDoc, AllPle, AllRes, AllKF, AllChar, AllNotes, IsVisible, "
                  "AllOutline FROM QvGroup; SELECT COUNT(*) FROM GroupMembers;")
                  .value_or("?"),
              std::to_string(group.GetId()) + "|New Group|1|1|1|1|1|1|1|1|1\n0\n");
    ASSERT_EQ(events.Codes(), std::vector<int32_t>{11});
    const CGroupEvent& e = events.seen[0];
    EXPECT_EQ(e.GetGroupId(), group.GetId());
    EXPECT_EQ(e.GetGroupName(), "New Group");
    for (int type = 0; type < EGroupCategory::kTypeCount; ++type) {
        EXPECT_TRUE(e.GetAll(type)) << type;
        EXPECT_TRUE(e.GetIds(type).empty()) << type;
    }
}

// Exclusions are stored as the other items, one row each; the group then
// holds that explicit list and the event lists it.
TEST_F(DataGroupTest, ExclusionsAreStoredAsExplicitMembers)
{
    SeedContent();
    bnd::CDataGroupManager manager;
    GroupEvents events;
    CDataGroup group("Exhibits");
    CGroupContentSet* docs = group.GetContentSet(eDocuments);
    docs->SetSelected(2, false);
    docs->SetSelected(4, false);
    group.GetContentSet(eTranscripts)->Clear();
    group.GetContentSet(eKeyFacts)->SetExplicit({2});
    manager.SaveGroups({&group}, {}, m_db.get(), false);
    const std::string id = std::to_string(group.GetId());
    EXPECT_EQ(Sql("SELECT AllTx, AllDoc, AllKF, AllPle FROM QvGroup;"
                  "SELECT DocumentId FROM GroupMembers WHERE DocumentId IS NOT NULL ORDER BY 1;"
                  "SELECT KeyFactId FROM GroupMembers WHERE KeyFactId IS NOT NULL;"
                  "SELECT COUNT(*) FROM GroupMembers WHERE GroupId <> " + id + ";")
                  .value_or("?"),
              "0|0|0|1\n1\n3\n2\n0\n");
    EXPECT_FALSE(docs->GetAllFlag());
    EXPECT_EQ(docs->GetIncluded(), (std::set<int32_t>{1, 3}));
    ASSERT_EQ(events.Codes(), std::vector<int32_t>{11});
    const CGroupEvent& e = events.seen[0];
    EXPECT_FALSE(e.GetAll(eDocuments));
    EXPECT_EQ(e.GetIds(eDocuments), (std::set<int32_t>{1, 3}));
    EXPECT_EQ(e.GetIds(eKeyFacts), std::set<int32_t>{2});
    EXPECT_FALSE(e.GetAll(eTranscripts));
    EXPECT_TRUE(e.GetIds(eTranscripts).empty());
    EXPECT_TRUE(e.GetAll(ePleadings));

    // The update replaces the members and announces 13.
    docs->SetExplicit({4});
    group.GetContentSet(eKeyFacts)->SelectAll();
    manager.SaveGroups({&group}, {}, m_db.get(), false);
    EXPECT_EQ(group.GetChangeCode(), 13);
    EXPECT_EQ(Sql("SELECT AllDoc, AllKF FROM QvGroup; SELECT GroupId, DocumentId, KeyFactId FROM GroupMembers;")
                  .value_or("?"),
              "0|1\n" + id + "|4|\n");
    EXPECT_EQ(events.Codes(), (std::vector<int32_t>{11, 13}));
    EXPECT_EQ(events.seen[1].GetIds(eDocuments), std::set<int32_t>{4});
    EXPECT_TRUE(events.seen[1].GetAll(eKeyFacts));
}

// An event of a group with exclusions that was not saved resolves them
// against the case: the transcripts the case lists (not realtime ones) and
// the active characters only.
TEST_F(DataGroupTest, EventResolvesExclusionsAgainstTheCase)
{
    SeedContent();
    CDataGroup group("Unsaved");
    group.GetContentSet(eTranscripts)->SetSelected(1, false);
    group.GetContentSet(eCharacters)->SetSelected(3, false);
    group.GetContentSet(eOutlines)->SetSelected(9, false);
    KeepingSender sender;
    group.SendGroupEvent(m_db.get(), &sender);
    ASSERT_EQ(sender.seen.size(), 1u);
    const CGroupEvent& e = sender.seen[0];
    EXPECT_EQ(e.GetCode(), -1) << "never saved";
    EXPECT_EQ(e.GetIds(eTranscripts), std::set<int32_t>{2});
    EXPECT_EQ(e.GetIds(eCharacters), std::set<int32_t>{1});
    EXPECT_EQ(e.GetIds(eOutlines), (std::set<int32_t>{1, 2}));
    EXPECT_FALSE(e.GetAll(eOutlines));
    EXPECT_TRUE(e.GetAll(eResearch));
    EXPECT_TRUE(e.GetIds(eResearch).empty());
    // A disabled type never reports all.
    group.DisableTypes({eResearch, eNotes});
    group.SendGroupEvent(m_db.get(), &sender);
    EXPECT_FALSE(sender.seen.back().GetAll(eResearch));
    EXPECT_FALSE(sender.seen.back().GetAll(eNotes));
    // No sender, no event and no failure.
    group.SendGroupEvent(m_db.get(), nullptr);
    EXPECT_EQ(sender.seen.size(), 2u);
}

// A disabled type is stored with its selection all the same.
TEST_F(DataGroupTest, SaveWritesDisabledTypesWithTheirSelection)
{
    SeedContent();
    CDataGroup group("Limited");
    group.GetContentSet(eKeyFacts)->SetExplicit({1});
    group.DisableTypes({eKeyFacts, eNotes, eCharacters});
    group.Save(m_db.get(), nullptr, false);
    EXPECT_EQ(Sql("SELECT AllKF, AllNotes, AllChar FROM QvGroup; SELECT KeyFactId FROM GroupMembers;").value_or("?"),
              "0|1|1\n1\n");
}

// Loading reads the row's flags and name and one content per member row:
// the first id set in the order transcripts, documents, pleadings,
// research, outlines, key facts, characters.
TEST_F(DataGroupTest, LoadTakesTheFirstIdOfEachMemberRow)
{
    SeedContent();
    Exec({"INSERT INTO QvGroup (GroupId, AllTx, Name, AllDoc, AllPle, AllRes, AllKF, AllChar, AllNotes, IsVisible, "
          "AllOutline) VALUES (7, 0, 'Stored', 0, 1, 0, 0, 0, 0, 0, 0)",
          "INSERT INTO GroupMembers (GroupId, TranscriptId, DocumentId) VALUES (7, 2, 3)",
          "INSERT INTO GroupMembers (GroupId, PleadingId, ResearchId) VALUES (7, 1, 2)",
          "INSERT INTO GroupMembers (GroupId, OutlineId) VALUES (7, 2)",
          "INSERT INTO GroupMembers (GroupId, CharacterId) VALUES (7, 3)",
          "INSERT INTO GroupMembers (GroupId) VALUES (7)"});
    CDataGroup group(7, nullptr, m_db.get());
    EXPECT_TRUE(group.IsLoaded());
    EXPECT_EQ(group.GetName(), "Stored");
    EXPECT_FALSE(group.IsVisible());
    EXPECT_FALSE(group.GetAllNotes());
    EXPECT_EQ(group.GetContentSet(eTranscripts)->GetIncluded(), std::set<int32_t>{2});
    EXPECT_TRUE(group.GetContentSet(eDocuments)->GetIncluded().empty()) << "the row's transcript comes first";
    EXPECT_TRUE(group.GetContentSet(ePleadings)->SelectsAll());
    EXPECT_TRUE(group.GetContentSet(eResearch)->GetIncluded().empty());
    EXPECT_EQ(group.GetContentSet(eOutlines)->GetIncluded(), std::set<int32_t>{2});
    EXPECT_EQ(group.GetContentSet(eCharacters)->GetIncluded(), std::set<int32_t>{3});
    EXPECT_TRUE(group.GetContentSet(eKeyFacts)->GetIncluded().empty());
    EXPECT_TRUE(group.Load(m_db.get())) << "loaded already: nothing read";

    // A group whose row is gone still counts as loaded, with nothing in it.
    CDataGroup gone(99, nullptr, m_db.get());
    EXPECT_TRUE(gone.IsLoaded());
    EXPECT_EQ(gone.GetId(), 99);
    EXPECT_EQ(gone.GetName(), "");
    EXPECT_TRUE(gone.GetAllNotes());
    EXPECT_TRUE(gone.IsVisible());
    for (int type = 0; type < EGroupCategory::kMemberTypeCount; ++type) {
        EXPECT_FALSE(gone.GetContentSet(type)->GetAllFlag()) << type;
        EXPECT_TRUE(gone.GetContentSet(type)->GetIncluded().empty()) << type;
    }
}

// A taken name is refused by the insert: nothing stored, the group still
// new, no event.
TEST_F(DataGroupTest, NameTakenIsRefusedWithTheName)
{
    bnd::CDataGroupManager manager;
    GroupEvents events;
    CDataGroup first("Witnesses");
    manager.SaveGroups({&first}, {}, m_db.get(), false);
    CDataGroup second("WITNESSES");
    second.GetContentSet(eDocuments)->SetExplicit({1});
    EXPECT_EQ(Thrown([&] { manager.SaveGroups({&second}, {}, m_db.get(), false); }),
              "3:The data group 'WITNESSES' already exists.");
    EXPECT_TRUE(second.IsNew());
    EXPECT_EQ(second.GetContentSet(eDocuments)->GetIncluded(), std::set<int32_t>{1});
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM QvGroup; SELECT COUNT(*) FROM GroupMembers;").value_or("?"), "1\n0\n");
    EXPECT_EQ(events.Codes(), std::vector<int32_t>{11});
    int32_t id = 0;
    EXPECT_TRUE(manager.FindGroupByName("witnesses", id, m_db.get()));
    EXPECT_EQ(id, first.GetId());
    EXPECT_FALSE(manager.FindGroupByName("Nobody", id, m_db.get()));
    EXPECT_EQ(id, -1);
}

// A batch failing midway stores nothing, reports it, and leaves the group
// as it was.
TEST_F(DataGroupTest, FailingBatchLeavesCaseAndGroupAsTheyWere)
{
    SeedContent();
    bnd::CDataGroupManager manager;
    CDataGroup group("Doomed");
    group.GetContentSet(eDocuments)->SetSelected(1, false);
    Exec({"CREATE TRIGGER refuse_member BEFORE INSERT ON GroupMembers WHEN NEW.DocumentId = 4 "
          "BEGIN SELECT RAISE(ABORT, 'refused'); END"});
    EXPECT_EQ(Thrown([&] { manager.SaveGroups({&group}, {}, m_db.get(), false); }),
              "7:An internal error occurred while adding a data group.");
    EXPECT_TRUE(group.IsNew());
    EXPECT_TRUE(group.GetContentSet(eDocuments)->GetAllFlag());
    EXPECT_EQ(group.GetContentSet(eDocuments)->GetExcluded(), std::set<int32_t>{1});
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM QvGroup; SELECT COUNT(*) FROM GroupMembers;").value_or("?"), "0\n0\n");

    Exec({"DROP TRIGGER refuse_member"});
    group.GetContentSet(eDocuments)->SetExplicit({2});
    manager.SaveGroups({&group}, {}, m_db.get(), false);
    Exec({"CREATE TRIGGER refuse_member BEFORE INSERT ON GroupMembers WHEN NEW.DocumentId = 4 "
          "BEGIN SELECT RAISE(ABORT, 'refused'); END"});
    group.GetContentSet(eDocuments)->SetExplicit({3, 4});
    group.SetName("Renamed");
    EXPECT_EQ(Thrown([&] { manager.SaveGroups({&group}, {}, m_db.get(), false); }),
              "7:An internal error occurred while updating a data group.");
    EXPECT_EQ(Sql("SELECT Name FROM QvGroup; SELECT DocumentId FROM GroupMembers;").value_or("?"), "Doomed\n2\n");
}

// Deleting announces 8 before and 9 after, and leaves a new group that a
// later save inserts under another id.
TEST_F(DataGroupTest, DeleteAnnouncesBeforeAndAfterAndLeavesANewGroup)
{
    SeedContent();
    bnd::CDataGroupManager manager;
    CDataGroup group("Short-lived");
    group.GetContentSet(eDocuments)->SetExplicit({1, 2});
    manager.SaveGroups({&group}, {}, m_db.get(), false);
    const int32_t id = group.GetId();
    GroupEvents events;
    CDataGroup other("Other");
    EXPECT_EQ(manager.SaveGroups({&other}, {&group}, m_db.get(), false), 1);
    EXPECT_EQ(events.Codes(), (std::vector<int32_t>{8, 9, 11}));
    EXPECT_EQ(events.seen[0].GetGroupId(), id);
    EXPECT_EQ(events.seen[1].GetGroupId(), id);
    EXPECT_TRUE(group.IsNew());
    EXPECT_EQ(Sql("SELECT Name FROM QvGroup; SELECT COUNT(*) FROM GroupMembers;").value_or("?"), "Other\n0\n");
    manager.SaveGroups({&group}, {}, m_db.get(), false);
    EXPECT_NE(group.GetId(), id);
    EXPECT_GT(group.GetId(), 0);
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM GroupMembers WHERE GroupId = " + std::to_string(group.GetId()) + ";")
                  .value_or("?"),
              "2\n");
}

// The manager lists visible groups by id, appending; it is found in the
// registry by its interface; without an open case it refuses.
TEST_F(DataGroupTest, ManagerListsVisibleGroupsAndNeedsAnOpenCase)
{
    auto manager = std::make_shared<bnd::CDataGroupManager>();
    ASSERT_TRUE(m_registry->Register(manager, false));
    auto found = std::dynamic_pointer_cast<bnd::IDataGroupManager>(
        m_registry->GetRegisteredObject(ObjReg::TypeId(typeid(bnd::IDataGroupManager))));
    ASSERT_EQ(found, manager);
    EXPECT_TRUE(found->CanManageGroups());
    EXPECT_EQ(manager->ProducerName(), "GroupCtlr");
    Exec({"INSERT INTO QvGroup (GroupId, AllTx, Name, AllDoc, AllPle, AllRes, AllKF, AllChar, AllNotes, IsVisible) "
          "VALUES (5, 1, 'Zeta', 1, 1, 1, 1, 1, 1, 1)",
          "INSERT INTO QvGroup (GroupId, AllTx, Name, AllDoc, AllPle, AllRes, AllKF, AllChar, AllNotes, IsVisible) "
          "VALUES (3, 1, 'Hidden', 1, 1, 1, 1, 1, 1, 0)",
          "INSERT INTO QvGroup (GroupId, AllTx, Name, AllDoc, AllPle, AllRes, AllKF, AllChar, AllNotes, IsVisible) "
          "VALUES (2, 1, 'Alpha', 1, 1, 1, 1, 1, 1, 1)"});
    std::vector<std::string> names{"kept"};
    std::vector<int32_t> ids{0};
    found->GetVisibleGroups(names, ids, nullptr);
    EXPECT_EQ(names, (std::vector<std::string>{"kept", "Alpha", "Zeta"}));
    EXPECT_EQ(ids, (std::vector<int32_t>{0, 2, 5}));
    EXPECT_EQ(manager->GetCurrentCaseDB(), m_db.get());

    m_registry->Unregister(ObjReg::TypeId(typeid(IBinderDBManager)));
    EXPECT_EQ(Thrown([&] { manager->GetVisibleGroups(names, ids, nullptr); }), "8:Unexpected NULL pointer.");
    int32_t id = 0;
    EXPECT_EQ(Thrown([&] { manager->FindGroupByName("Alpha", id, nullptr); }), "8:Unexpected NULL pointer.");
    // A manager never registered has no registry to ask.
    bnd::CDataGroupManager loose;
    EXPECT_EQ(Thrown([&] { loose.GetCurrentCaseDB(); }), "8:Unexpected NULL pointer.");
}

// Outlines, key facts, characters and notes are closed to a user of access
// level 0 or less, and to nobody else.
TEST_F(DataGroupTest, LowAccessUsersLoseFourContentTypes)
{
    std::set<int32_t> types{1};
    GetUnavailableContentTypes(m_registry, types);
    EXPECT_TRUE(types.empty()) << "no registered user";
    GetUnavailableContentTypes(nullptr, types);
    EXPECT_TRUE(types.empty());
    RegisterUser(1, 0);
    GetUnavailableContentTypes(m_registry, types);
    EXPECT_EQ(types, (std::set<int32_t>{eOutlines, eKeyFacts, eCharacters, eNotes}));
    CDataGroup group;
    group.DisableTypes(types);
    EXPECT_FALSE(group.AllKeyFactsSelected(nullptr, false));
    EXPECT_TRUE(group.AllKeyFactsSelected(nullptr, true));

    m_registry->Unregister(ObjReg::TypeId(typeid(IBinderUserInfo)));
    RegisterUser(1, 1);
    GetUnavailableContentTypes(m_registry, types);
    EXPECT_TRUE(types.empty());
}

}  // namespace
