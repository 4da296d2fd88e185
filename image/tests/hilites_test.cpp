/*
 * Drives the highlight lists, their multi-page provider, the page view properties and the rounding
 * helpers through their public calls. Two small hilite kinds supply the comparisons that the base
 * class leaves to its subclasses. Lambdas connected to the signals count into local variables, so
 * each test acts and then compares counts. Notifications travel from a hilite to the list that
 * follows it and on to the provider, and several tests check where that chain must stop.
 */
#include "image/hilites.h"

#include <gtest/gtest.h>

#include <memory>

using namespace QvImage;

namespace {

// Two default-built objects have equal fields, and the tests use this to put duplicates in a list.
class TestHilite : public CPageHilite {
public:
    explicit TestHilite(RectF r = {10, 10, 5, 5}, COLORREF c = 0xFF) : CPageHilite(0, c, r) {}
    // The pointer form of dynamic_cast gives null for a foreign kind, where the reference form
    // would throw.
    bool IsSameKind(const CPageHilite& o) const override { return dynamic_cast<const TestHilite*>(&o) != nullptr; }
    bool IsEqual(const CPageHilite& o) const override { return IsEqualFields(o); }
};

// Shares the default rectangle of the other kind, so only the type test and the colour tell them
// apart.
class OtherHilite : public CPageHilite {
public:
    OtherHilite() : CPageHilite(0, 0, {10, 10, 5, 5}) {}
    bool IsSameKind(const CPageHilite& o) const override { return dynamic_cast<const OtherHilite*>(&o) != nullptr; }
    bool IsEqual(const CPageHilite& o) const override { return IsEqualFields(o); }
};

struct Counts {
    int changed = 0, added = 0, removed = 0;
};

// The lambdas hold c by reference, so it must stay alive for as long as p can emit.
void Count(CPageHilitesProvider& p, Counts& c)
{
    p.ChangedSignal().connect([&c](CPageHilites&, CPageHilite&) { ++c.changed; });
    p.AddedSignal().connect([&c](CPageHilites&, CPageHilite&) { ++c.added; });
    p.RemovedSignal().connect([&c](CPageHilites&, CPageHilite&) { ++c.removed; });
}

TEST(Hilites, ProviderMakesListsOnFirstUseAndRelaysAddedButNotRemoved)
{
    CMultiPageHilitesProvider provider;
    Counts relayed;
    Count(provider, relayed);
    // The first request creates the list. Page 3 then counts as loaded although it has no hilites
    // yet.
    CPageHilites& list = provider.GetPageHilites(3);
    EXPECT_EQ(list.m_page, 3);
    EXPECT_EQ(list.m_scale, 1.0f);
    EXPECT_TRUE(provider.ArePageHilitesLoaded(3));
    EXPECT_FALSE(provider.PageHasHilites(3));

    int listAdded = 0, listRemoved = 0;
    list.AddedSignal().connect([&](CPageHilites&, CPageHilite&) { ++listAdded; });
    list.RemovedSignal().connect([&](CPageHilites&, CPageHilite&) { ++listRemoved; });
    // Set before Add, because the hilite is expected to take over the page and scale its list has
    // at that moment.
    list.m_scale = 2.0f;
    auto a = std::make_shared<TestHilite>();
    auto b = std::make_shared<TestHilite>();
    list.Add(a);
    list.Add(b);
    EXPECT_EQ(a->m_page, 3);
    EXPECT_EQ(a->m_scale, 2.0f);
    EXPECT_EQ(listAdded, 2);
    EXPECT_EQ(relayed.added, 2);
    EXPECT_TRUE(provider.PageHasHilites(3));

    // a and b are equal: Remove takes the first only, RemoveAllEqual both.
    EXPECT_TRUE(list.Remove(TestHilite(*a)));
    EXPECT_EQ(list.GetHilites().size(), 1u);
    // Comparing shared_ptr compares addresses, so this proves that b itself stayed, not merely a
    // hilite equal to it.
    EXPECT_EQ(list.GetHilites()[0], b);
    list.Add(std::make_shared<TestHilite>());
    list.RemoveAllEqual(*b);
    EXPECT_TRUE(list.GetHilites().empty());
    // One signal came from Remove and two from RemoveAllEqual, so removal is signalled per hilite.
    EXPECT_EQ(listRemoved, 3);
    EXPECT_EQ(relayed.removed, 0);

    provider.GetPageHilites(5).Add(std::make_shared<TestHilite>());
    // Four adds have been relayed by now (two, one, and one on page 5), so ClearAll is measured
    // against this sum and not against zero.
    const int before = relayed.changed + relayed.added + relayed.removed;
    provider.ClearAll();
    EXPECT_EQ(provider.GetLoadedPageCount(), 0);
    EXPECT_EQ(relayed.changed + relayed.added + relayed.removed, before);
}

TEST(Hilites, RemoveAllOfKindLeavesOtherKinds)
{
    CPageHilites list;
    list.Add(std::make_shared<TestHilite>());
    list.Add(std::make_shared<OtherHilite>());
    list.Add(std::make_shared<TestHilite>(RectF{1, 1, 1, 1}));
    // The temporary serves only as a sample of the kind to drop.
    list.RemoveAllOfKind(OtherHilite());
    ASSERT_EQ(list.GetHilites().size(), 2u);
    EXPECT_EQ(dynamic_cast<OtherHilite*>(list.GetHilites()[0].get()), nullptr);
}

TEST(Hilites, HitTestUsesScaledHalfOpenRectsAndActiveFlag)
{
    CPageHilites list;
    list.m_scale = 2.0f;  // (10, 10, 5, 5) covers (20, 20) to (30, 30)
    auto h = std::make_shared<TestHilite>();
    list.Add(h);
    struct Case {
        PointF p;
        bool hit;
    } cases[] = {{{20, 20}, true}, {{29.9f, 29.9f}, true}, {{30, 25}, false}, {{25, 30}, false}, {{19.9f, 25}, false}};
    HiliteList hits;
    for (const auto& c : cases) {
        // hits is not emptied between cases. A miss after a hit expects size 0, so HitTest has to
        // reset the list itself.
        list.HitTest(c.p, hits, false);
        EXPECT_EQ(hits.size(), c.hit ? 1u : 0u) << c.p.X << "," << c.p.Y;
    }
    h->m_active = false;
    // With false as the last argument an inactive hilite is passed over; with true it is found.
    list.HitTest({25, 25}, hits, false);
    EXPECT_TRUE(hits.empty());
    list.HitTest({25, 25}, hits, true);
    EXPECT_EQ(hits.size(), 1u);
}

TEST(Hilites, RectsByColourGroupsScaledRects)
{
    CPageHilites list;
    list.Add(std::make_shared<TestHilite>(RectF{0, 0, 1, 1}, 1));
    list.Add(std::make_shared<TestHilite>(RectF{2, 2, 1, 1}, 1));
    auto inactive = std::make_shared<TestHilite>(RectF{4, 4, 1, 1}, 2);
    inactive->m_active = false;
    list.Add(inactive);
    std::map<COLORREF, std::vector<RectF>> byColour;
    list.GetRectsByColour(byColour);
    // Must stop the test here on a mismatch, since operator[] below would insert a missing colour.
    ASSERT_EQ(byColour.size(), 2u);
    EXPECT_EQ(byColour[1].size(), 2u);
    EXPECT_EQ(byColour[2].size(), 1u);
}

TEST(Hilites, ConnectionsEndWithEitherEnd)
{
    // A hilite that outlives its list and its provider: its change signal
    // must not reach them (AddressSanitizer sees a call into freed memory).
    auto survivor = std::make_shared<TestHilite>();
    int relayedChanges = 0;
    {
        CMultiPageHilitesProvider provider;
        provider.ChangedSignal().connect([&](CPageHilites&, CPageHilite&) { ++relayedChanges; });
        CPageHilites& list = provider.GetPageHilites(0);
        // The hilite is both followed and added, yet one change must reach the provider once, not
        // twice.
        list.Follow(*survivor);
        list.Add(survivor);
        survivor->NotifyChanged();
        EXPECT_EQ(relayedChanges, 1);
    }
    survivor->NotifyChanged();
    EXPECT_EQ(relayedChanges, 1);
    // The slot itself must be gone, not just without effect.
    EXPECT_EQ(survivor->ChangedSignal().num_slots(), 0u);

    // A list that outlives the hilite it followed.
    CPageHilites list;
    {
        TestHilite shortLived;
        list.Follow(shortLived);
    }
    int changes = 0;
    list.ChangedSignal().connect([&](CPageHilites&, CPageHilite&) { ++changes; });
    TestHilite other;
    // Notifying by hand works for a hilite that the list neither holds nor follows.
    list.NotifyChanged(other);
    EXPECT_EQ(changes, 1);
}

TEST(Hilites, CopiesCarryDataButNoConnections)
{
    TestHilite original;
    int calls = 0;
    original.ChangedSignal().connect([&](CPageHilite&) { ++calls; });
    TestHilite copy(original);
    copy.NotifyChanged();
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(copy.IsEqual(original));

    CPageHilites list;
    list.m_page = 4;
    list.Add(std::make_shared<TestHilite>());
    // Connected after the first Add, so calls is still 0 when the copy is made.
    list.AddedSignal().connect([&](CPageHilites&, CPageHilite&) { ++calls; });
    CPageHilites listCopy(list);
    EXPECT_EQ(listCopy.m_page, 4);
    EXPECT_EQ(listCopy.GetHilites().size(), 1u);
    listCopy.Add(std::make_shared<TestHilite>());
    EXPECT_EQ(calls, 0);

    CPageViewProperties props(2);
    props.m_rotation = 90;
    props.ChangedSignal().connect([&](CPageViewProperties&) { ++calls; });
    CPageViewProperties propsCopy(props);
    propsCopy.NotifyChanged();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(propsCopy.m_rotation, 90);
}

TEST(Hilites, ViewPropertiesProviderRelaysPageChanges)
{
    int relayed = 0;
    {
        CMultiPageViewPropertiesProvider provider;
        // Adds the page number instead of 1, so a total of 7 shows both a single call and the
        // right page.
        provider.ChangedSignal().connect([&](CPageViewProperties& p) { relayed += p.m_page; });
        CPageViewProperties& p = provider.GetPageViewProperties(7);
        EXPECT_EQ(p.m_fit, 1);
        EXPECT_EQ(p.m_zoomScale, 1.0f);
        p.NotifyChanged();
        EXPECT_EQ(relayed, 7);
        // A second request must return the same object, or connections made on the first would be
        // lost.
        EXPECT_EQ(&provider.GetPageViewProperties(7), &p);
    }
}

TEST(Hilites, GeometryRoundsHalfUp)
{
    // The corners are rounded, not the size: the right edge is 0.5 + 1.0 = 1.5, which gives 2.
    EXPECT_EQ(ToIntRect({0.5f, 0.5f, 1.0f, 1.0f}), (IntRect{1, 1, 2, 2}));
    // Rounding half up takes -0.5 to 0, where rounding away from zero would give -1.
    EXPECT_EQ(ToIntPoint({-0.5f, 2.49f}), (IntPoint{0, 2}));
    const RectF r = ToRectF({1, 2, 4, 8});
    EXPECT_EQ(r, (RectF{1, 2, 3, 6}));
}

}  // namespace
