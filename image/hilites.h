// Page hilites (coloured rectangles over an image page) and the view
// properties of pages and of the image as a whole, with their change
// signals, and the providers that hand out one list and one properties
// record per page on first use.
//
// Signals are Boost.Signals2. Every connection is held as a
// scoped_connection by the object whose slot it calls, so whichever end goes
// first ends the connection: a hilite that outlives its list never calls
// into freed memory, nor a list its provider. Copies copy the data only and
// start unconnected.
//
// Threads: the user-interface thread; signals fire synchronously, in
// connection order.
#pragma once

#include "image/geometry.h"

#include <boost/signals2/connection.hpp>
#include <boost/signals2/signal.hpp>

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace QvImage {

using COLORREF = uint32_t;  // 0x00BBGGRR


// Right and bottom are the first coordinates outside, so the width is right - left.
struct IntRect {  // left, top, right, bottom
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    bool operator==(const IntRect&) const = default;
};

struct IntPoint {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const IntPoint&) const = default;
};

inline RectF ToRectF(const IntRect& r)
{
    return {float(r.left), float(r.top), float(r.right - r.left), float(r.bottom - r.top)};
}
// Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2, where std::lround would give -3.
// The rounded value must fit int32_t.
inline int32_t RoundHalfUp(double v) { return int32_t(std::floor(v + 0.5)); }
inline IntRect ToIntRect(const RectF& r)
{
    return {RoundHalfUp(r.X), RoundHalfUp(r.Y), RoundHalfUp(double(r.X) + r.Width),
            RoundHalfUp(double(r.Y) + r.Height)};
}
inline IntPoint ToIntPoint(const PointF& p) { return {RoundHalfUp(p.X), RoundHalfUp(p.Y)}; }

using Connections = std::vector<boost::signals2::scoped_connection>;

// Base of the hilites a list holds; derived classes decide what same kind and equal mean. The
// fields are public and writing them signals nothing, so code that changes one calls NotifyChanged
// itself when listeners should know.
class CPageHilite {
public:
    using ChangeSignal = boost::signals2::signal<void(CPageHilite&)>;

    CPageHilite(int32_t page, COLORREF colour, const RectF& rect) : m_page(page), m_colour(colour), m_rect(rect) {}
    // Written out because a Boost signal cannot be copied, which would delete the default copy
    // operations.
    CPageHilite(const CPageHilite& other) { CopyFields(other); }
    // Replaces the data but keeps this object's own listeners, and does not notify them.
    CPageHilite& operator=(const CPageHilite& other)
    {
        CopyFields(other);
        return *this;
    }
    virtual ~CPageHilite() = default;

    // Virtual so that a derived class can copy its additional fields when assigned through a base
    // reference.
    virtual void Assign(const CPageHilite& other) { CopyFields(other); }
    // Used by RemoveAllOfKind to pick what goes; the stored hilite is asked, with the prototype as
    // argument.
    virtual bool IsSameKind(const CPageHilite& other) const = 0;
    // Used by Find and Remove on the key, and by RemoveAllEqual on the stored hilite, so an
    // override should give the same answer from both sides.
    virtual bool IsEqual(const CPageHilite& other) const = 0;
    virtual void NotifyChanged() { m_changed(*this); }

    RectF GetScaledRect() const;
    // Exact equality of rectangle, colour, page, active flag and scale.
    bool IsEqualFields(const CPageHilite& other) const;

    ChangeSignal& ChangedSignal() { return m_changed; }

    bool m_active = true;
    int32_t m_page = -1;
    COLORREF m_colour = 0;
    // Overwritten, like m_page, when the hilite enters a list.
    float m_scale = 1.0f;
    // Unscaled; GetScaledRect multiplies position and size by m_scale.
    RectF m_rect;

private:
    // Serves copying, assignment and Assign alike: a new data field left out here would be lost in
    // all three.
    void CopyFields(const CPageHilite& o)
    {
        m_active = o.m_active;
        m_page = o.m_page;
        m_colour = o.m_colour;
        m_scale = o.m_scale;
        m_rect = o.m_rect;
    }
    ChangeSignal m_changed;
};

using HilitePtr = std::shared_ptr<CPageHilite>;
using HiliteList = std::vector<HilitePtr>;

// One page's hilites, in the order added, with ownership shared with whoever else holds the
// pointers. A hilite placed in two lists carries the page and scale of the list it entered last.
class CPageHilites {
public:
    using Signal = boost::signals2::signal<void(CPageHilites&, CPageHilite&)>;

    CPageHilites() = default;
    // Copies the pointers, not the hilites: a change made through one list shows in the other.
    // What the original follows is not followed by the copy.
    CPageHilites(const CPageHilites& other) : m_scale(other.m_scale), m_page(other.m_page), m_hilites(other.m_hilites) {}
    CPageHilites& operator=(const CPageHilites& other)
    {
        m_scale = other.m_scale;
        m_page = other.m_page;
        m_hilites = other.m_hilites;
        return *this;
    }
    virtual ~CPageHilites() = default;

    virtual bool AddRange(HiliteList::const_iterator first, HiliteList::const_iterator last, bool notify);
    virtual bool Add(const HilitePtr& hilite);
    virtual bool Remove(const CPageHilite& key);
    virtual void RemoveAllOfKind(const CPageHilite& prototype);
    virtual void RemoveAllEqual(const CPageHilite& prototype);
    // Raises no removed signals, unlike the other Remove methods.
    virtual void RemoveAll() { Clear(); }
    virtual bool Find(const CPageHilite& key, HilitePtr& found) const;
    virtual void Clear() { m_hilites.clear(); }
    virtual void HitTest(const PointF& point, HiliteList& hits, bool includeInactive) const;
    // The live sequence, not a snapshot: adding or removing while iterating over it invalidates
    // the iterators.
    virtual const HiliteList& GetHilites() const { return m_hilites; }
    virtual void GetRectsByColour(std::map<COLORREF, std::vector<RectF>>& out) const;
    // The Notify methods just raise the signal and leave the sequence alone; overrides can step in
    // before listeners hear of it.
    virtual void NotifyChanged(CPageHilite& h) { m_changed(*this, h); }
    virtual void NotifyAdded(CPageHilite& h) { m_added(*this, h); }
    virtual void NotifyRemoved(CPageHilite& h) { m_removed(*this, h); }

    // Announces the hilite's changes as changes of this list for as long as
    // both live.
    void Follow(CPageHilite& hilite);

    Signal& ChangedSignal() { return m_changed; }
    Signal& AddedSignal() { return m_added; }
    Signal& RemovedSignal() { return m_removed; }

    // Handed to hilites as they enter. Changing it or m_page later does not reach those already in
    // the list.
    float m_scale = 1.0f;
    int32_t m_page = -1;

private:
    template <class Pred>
    void RemoveWhere(Pred pred);

    Signal m_changed;
    Signal m_added;
    Signal m_removed;
    HiliteList m_hilites;
    Connections m_followed;  // declared last: dropped before the signals
};

// Interface for per-page lists with one set of signals for all pages: a listener connects here
// once and learns from the first argument which list is meant.
class CPageHilitesProvider {
public:
    using Signal = CPageHilites::Signal;

    explicit CPageHilitesProvider(float scale) : m_scale(scale) {}
    // Not copyable, since relay slots capture the provider's address and would still call the
    // original.
    CPageHilitesProvider(const CPageHilitesProvider&) = delete;
    CPageHilitesProvider& operator=(const CPageHilitesProvider&) = delete;
    virtual ~CPageHilitesProvider() = default;

    virtual int GetLoadedPageCount() const = 0;
    virtual CPageHilites& GetPageHilites(int page) = 0;
    virtual bool PageHasHilites(int page) const = 0;
    virtual bool ArePageHilitesLoaded(int page) const = 0;
    virtual void VisitPages() = 0;
    virtual void ClearAll() = 0;
    // The relays are the slots' targets and are virtual, so a derived provider can act on a change
    // before passing it on.
    virtual void RelayChanged(CPageHilites& l, CPageHilite& h) { m_changed(l, h); }
    virtual void RelayAdded(CPageHilites& l, CPageHilite& h) { m_added(l, h); }
    virtual void RelayRemoved(CPageHilites& l, CPageHilite& h) { m_removed(l, h); }

    Signal& ChangedSignal() { return m_changed; }
    Signal& AddedSignal() { return m_added; }
    Signal& RemovedSignal() { return m_removed; }
    float GetScale() const { return m_scale; }

private:
    Signal m_changed;
    Signal m_added;
    Signal m_removed;
    float m_scale;
};

// Creates lists on demand, so a page counts as loaded once it has been asked for, even if its list
// is empty.
class CMultiPageHilitesProvider : public CPageHilitesProvider {
public:
    explicit CMultiPageHilitesProvider(float scale = 1.0f) : CPageHilitesProvider(scale) {}
    ~CMultiPageHilitesProvider() override;

    int GetLoadedPageCount() const override { return int(m_pages.size()); }
    CPageHilites& GetPageHilites(int page) override;
    bool PageHasHilites(int page) const override;
    bool ArePageHilitesLoaded(int page) const override { return m_pages.count(page) != 0; }
    void VisitPages() override {}
    void ClearAll() override;

private:
    // Ties a list to its connections, so that erasing a page ends both together.
    struct Entry {
        CPageHilites list;
        Connections relays;  // after the list: dropped first
    };
    // A std::map because its elements stay put as pages are added: returned references and
    // connected signals remain valid until the entry is erased.
    std::map<int, Entry> m_pages;
};

// View state of one page. As with hilites, setting a field is silent until NotifyChanged is
// called.
class CPageViewProperties {
public:
    using ChangeSignal = boost::signals2::signal<void(CPageViewProperties&)>;

    CPageViewProperties() = default;
    explicit CPageViewProperties(int page) : m_page(page) {}
    CPageViewProperties(const CPageViewProperties& o) { CopyFields(o); }
    CPageViewProperties& operator=(const CPageViewProperties& o)
    {
        CopyFields(o);
        return *this;
    }
    virtual ~CPageViewProperties() = default;

    virtual void Assign(const CPageViewProperties& o) { CopyFields(o); }
    virtual void NotifyChanged() { m_changed(*this); }
    ChangeSignal& ChangedSignal() { return m_changed; }

    int32_t m_page = 0;
    float m_scrollX = 0;
    float m_scrollY = 0;
    double m_rotation = 0.0;
    float m_zoomScale = 1.0f;
    float m_zoomFactor = 0.1f;
    int32_t m_fit = 1;
    int32_t m_selectMode = 0;

private:
    // Includes m_page, so assigning one page's record to another also takes over its page number.
    // New fields must be added here to be copied at all.
    void CopyFields(const CPageViewProperties& o)
    {
        m_page = o.m_page;
        m_scrollX = o.m_scrollX;
        m_scrollY = o.m_scrollY;
        m_rotation = o.m_rotation;
        m_zoomScale = o.m_zoomScale;
        m_zoomFactor = o.m_zoomFactor;
        m_fit = o.m_fit;
        m_selectMode = o.m_selectMode;
    }
    ChangeSignal m_changed;
};

class CPageViewPropertiesProvider {
public:
    using Signal = CPageViewProperties::ChangeSignal;

    CPageViewPropertiesProvider() = default;
    CPageViewPropertiesProvider(const CPageViewPropertiesProvider&) = delete;
    CPageViewPropertiesProvider& operator=(const CPageViewPropertiesProvider&) = delete;
    virtual ~CPageViewPropertiesProvider() = default;

    // Makes the provider pass on the changes of a record, which may also be one it does not own.
    virtual void Subscribe(CPageViewProperties& properties) = 0;
    virtual CPageViewProperties& GetPageViewProperties(int page) = 0;
    virtual void RelayChanged(CPageViewProperties& p) { m_changed(p); }
    Signal& ChangedSignal() { return m_changed; }

private:
    Signal m_changed;
};

class CMultiPageViewPropertiesProvider : public CPageViewPropertiesProvider {
public:
    ~CMultiPageViewPropertiesProvider() override;
    void Subscribe(CPageViewProperties& properties) override;
    CPageViewProperties& GetPageViewProperties(int page) override;

private:
    // Elements do not move when others are added, so the references returned and the relays'
    // signals stay good for the provider's lifetime.
    std::map<int, CPageViewProperties> m_pages;
    Connections m_relays;  // after the map: dropped first
};

class CGlobalViewProperties {
public:
    using ChangeSignal = boost::signals2::signal<void(CGlobalViewProperties&)>;

    CGlobalViewProperties() = default;
    // During construction this runs the Assign of this class even for a derived object, so a
    // derived class must copy its own fields in its own constructor. In operator= the call does
    // reach an override.
    CGlobalViewProperties(const CGlobalViewProperties& o) { Assign(o); }
    CGlobalViewProperties& operator=(const CGlobalViewProperties& o)
    {
        Assign(o);
        return *this;
    }
    virtual ~CGlobalViewProperties() = default;

    virtual void Assign(const CGlobalViewProperties& o)
    {
        m_selectMode = o.m_selectMode;
        m_fit = o.m_fit;
        m_zoomScale = o.m_zoomScale;
        m_zoomFactor = o.m_zoomFactor;
    }
    virtual void NotifyChanged() { m_changed(*this); }
    ChangeSignal& ChangedSignal() { return m_changed; }

    int32_t m_selectMode = 0;
    int32_t m_fit = 0;
    float m_zoomScale = 0;
    float m_zoomFactor = 0;

private:
    ChangeSignal m_changed;
};

}  // namespace QvImage
