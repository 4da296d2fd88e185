/*
 * Keeps a list of shared hilites and a record of view properties per page, and passes changes
 * upwards: from a followed hilite to its list, and from a list or record to its provider. Hilites
 * take on the list's page and scale as they enter. Lists change their sequence before raising a
 * signal, so slots see the new state. Providers create page entries on first request and connect
 * their relays at that moment, once per entry.
 */
#include "image/hilites.h"

#include <algorithm>

namespace QvImage {

RectF CPageHilite::GetScaledRect() const
{
    if (m_scale == 1.0f)
        return m_rect;
    return {m_rect.X * m_scale, m_rect.Y * m_scale, m_rect.Width * m_scale, m_rect.Height * m_scale};
}

bool CPageHilite::IsEqualFields(const CPageHilite& o) const
{
    return m_rect == o.m_rect && m_colour == o.m_colour && m_page == o.m_page && m_active == o.m_active &&
           m_scale == o.m_scale;
}

// Raises at most one changed signal, for the first hilite of the range, where Add raises an added
// signal for its hilite. An empty range succeeds silently.
bool CPageHilites::AddRange(HiliteList::const_iterator first, HiliteList::const_iterator last, bool notify)
{
    if (first == last)
        return true;
    for (auto it = first; it != last; ++it) {
        (*it)->m_page = m_page;
        (*it)->m_scale = m_scale;
    }
    const HilitePtr head = *first;  // the range may be our own sequence
    m_hilites.insert(m_hilites.end(), first, last);
    if (notify)
        NotifyChanged(*head);
    return true;
}

bool CPageHilites::Add(const HilitePtr& hilite)
{
    if (!hilite)
        return false;
    hilite->m_page = m_page;
    hilite->m_scale = m_scale;
    m_hilites.push_back(hilite);
    NotifyAdded(*hilite);
    return true;
}

bool CPageHilites::Remove(const CPageHilite& key)
{
    // Takes out the first match and leaves later equal ones. The key's own IsEqual decides, so the
    // key's class sets what equal means.
    auto it = std::find_if(m_hilites.begin(), m_hilites.end(), [&](const HilitePtr& h) { return key.IsEqual(*h); });
    if (it == m_hilites.end())
        return false;
    HilitePtr kept = *it;  // alive for the signal
    m_hilites.erase(it);
    NotifyRemoved(*kept);
    return true;
}

template <class Pred>
void CPageHilites::RemoveWhere(Pred pred)
{
    // Splits into two lists, both in the old order, and swaps before signalling: slots find all
    // matches already gone. The local list keeps the removed hilites alive and lets slots alter
    // m_hilites without upsetting the loop.
    HiliteList removed;
    HiliteList kept;
    for (auto& h : m_hilites)
        (pred(*h) ? removed : kept).push_back(h);
    m_hilites.swap(kept);
    for (auto& h : removed)
        NotifyRemoved(*h);
}

void CPageHilites::RemoveAllOfKind(const CPageHilite& prototype)
{
    RemoveWhere([&](const CPageHilite& h) { return h.IsSameKind(prototype); });
}

void CPageHilites::RemoveAllEqual(const CPageHilite& prototype)
{
    RemoveWhere([&](const CPageHilite& h) { return h.IsEqual(prototype); });
}

bool CPageHilites::Find(const CPageHilite& key, HilitePtr& found) const
{
    // Cleared first, so a failed search leaves null rather than the caller's old pointer.
    found.reset();
    for (const auto& h : m_hilites) {
        if (key.IsEqual(*h)) {
            found = h;
            return true;
        }
    }
    return false;
}

void CPageHilites::HitTest(const PointF& p, HiliteList& hits, bool includeInactive) const
{
    hits.clear();
    for (const auto& h : m_hilites) {
        if (!h->m_active && !includeInactive)
            continue;
        const RectF r = h->GetScaledRect();
        // The point is in scaled coordinates, and the right and bottom edges are outside. X 10,
        // Width 5 at scale 2 covers 20 up to but not including 30, so abutting hilites are not
        // both hit.
        if (r.X <= p.X && p.X < r.X + r.Width && r.Y <= p.Y && p.Y < r.Y + r.Height)
            hits.push_back(h);
    }
}

void CPageHilites::GetRectsByColour(std::map<COLORREF, std::vector<RectF>>& out) const
{
    out.clear();
    for (const auto& h : m_hilites)
        out[h->m_colour].push_back(h->GetScaledRect());
}

void CPageHilites::Follow(CPageHilite& hilite)
{
    // Each call adds a connection, so following one hilite twice would announce its changes twice.
    m_followed.emplace_back(hilite.ChangedSignal().connect([this](CPageHilite& h) { NotifyChanged(h); }));
}

CMultiPageHilitesProvider::~CMultiPageHilitesProvider() = default;

CPageHilites& CMultiPageHilitesProvider::GetPageHilites(int page)
{
    auto [it, inserted] = m_pages.try_emplace(page);
    Entry& e = it->second;
    // A repeated request must not connect again, or the provider would relay each change twice.
    if (inserted) {
        e.list.m_page = page;
        e.relays.emplace_back(
            e.list.ChangedSignal().connect([this](CPageHilites& l, CPageHilite& h) { RelayChanged(l, h); }));
        e.relays.emplace_back(
            e.list.AddedSignal().connect([this](CPageHilites& l, CPageHilite& h) { RelayAdded(l, h); }));
    }
    return e.list;
}

bool CMultiPageHilitesProvider::PageHasHilites(int page) const
{
    // Looks up with find, as GetPageHilites would create an entry and make the page count as
    // loaded.
    auto it = m_pages.find(page);
    return it != m_pages.end() && !it->second.list.GetHilites().empty();
}

void CMultiPageHilitesProvider::ClearAll()
{
    for (auto& [page, e] : m_pages)
        e.list.RemoveAll();
    // Destroys the lists, so references obtained from GetPageHilites end here.
    m_pages.clear();
}

CMultiPageViewPropertiesProvider::~CMultiPageViewPropertiesProvider() = default;

void CMultiPageViewPropertiesProvider::Subscribe(CPageViewProperties& properties)
{
    m_relays.emplace_back(properties.ChangedSignal().connect([this](CPageViewProperties& p) { RelayChanged(p); }));
}

CPageViewProperties& CMultiPageViewPropertiesProvider::GetPageViewProperties(int page)
{
    // The second argument is passed to the record's constructor as its page number; an existing
    // record is left untouched.
    auto [it, inserted] = m_pages.try_emplace(page, page);
    if (inserted)
        Subscribe(it->second);
    return it->second;
}

}  // namespace QvImage
