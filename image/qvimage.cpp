/*
 * Keeps the state of a paged image that does not depend on pixels: current page, page count, zoom
 * limits, view properties and hilites. Page turns go through the virtual SetNewPage, which here
 * records the number and in a derived class also fetches the bitmap. Whole-image view settings
 * live in m_global, while per-page settings and hilites are reached through two shared providers,
 * installed by Load or made on first use. The zoom limits are read from the settings in the
 * constructor and written back in the destructor.
 */
#include "image/qvimage.h"

#include "base/sdlogger.h"

namespace QvImage {

void LogTrace(const std::string& text, const char* source, int line, const char* signature)
{
    if (!SDLoggingAtLevel(0))
        return;
    SDLogPPDebug(text + "\t" + source + " " + std::to_string(line) + " " + signature);
}

}  // namespace QvImage

using namespace QvImage;

// During construction virtual calls stop at this class, so Load here is the settings overload
// defined below and not a derived one. The view defaults are set on m_global directly, without
// notifying, as nobody can be listening yet.
CQvImage::CQvImage(bool display) : m_display(display)
{
    m_global.m_selectMode = 0;
    m_global.m_fit = 1;
    m_global.m_zoomScale = 1.0f;
    m_global.m_zoomFactor = 0.1f;
    Load(static_cast<const char*>(nullptr));
    Init();
}

// A destructor has no result to return, so a failed write is only logged. By now the derived part
// is gone and Save resolves to the settings version in this class.
CQvImage::~CQvImage()
{
    if (!Save(static_cast<const char*>(nullptr)))
        SDLogPPError("CQvImage: the zoom limits could not be stored");
}

bool CQvImage::Save(const char* location)
{
    (void)CDrxSettings::Save(location);  // the base only keeps the location
    SettingsBatch batch;
    // Inside the batch: its Commit answers for every write.
    (void)WriteInt("MinZoom", m_minZoom);
    (void)WriteInt("MaxZoom", m_maxZoom);  // the batch's Commit answers for it
    return batch.Commit();
}

bool CQvImage::Load(const char* location)
{
    CDrxSettings::Load(location);
    // The fallbacks of 10 and 1000 are percentages and match the member initialisers in the class.
    GetInt("MinZoom", m_minZoom, 10);
    GetInt("MaxZoom", m_maxZoom, 1000);
    return true;
}

void CQvImage::Init()
{
    SDLogPPDebug(__PRETTY_FUNCTION__);
    m_fileName.clear();
    m_multiPage = 0;
    m_pageCount = 0;
    // Page -1 means that none is current. It also makes a following SetNewPage(0) count as a
    // change, where a start value of 0 would turn it into a no-op. Zoom limits, providers and
    // m_global are left as they are.
    m_page = -1;
}

int CQvImage::Load(std::string path, int page)
{
    return Load(std::move(path), page, nullptr, nullptr);
}

// The body of a pure virtual: a derived Load reaches it by the qualified name CQvImage::Load. Path
// and page are ignored here. Providers passed in are shared with whoever else holds them, so two
// images can work on the same hilites and view properties.
int CQvImage::Load(std::string, int, ViewPropertiesPtr viewProperties, HilitesPtr hilites)
{
    SDLogPPDebug(__PRETTY_FUNCTION__);
    if (viewProperties) {
        m_viewProperties = std::move(viewProperties);
    } else {
        QV_IMAGE_TRACE("Allocating CMultiPageViewPropertiesProvider", "QvImage");
        m_viewProperties = std::make_shared<CMultiPageViewPropertiesProvider>();
    }
    if (hilites) {
        m_hilites = std::move(hilites);
    } else {
        QV_IMAGE_TRACE("Allocating CMultiPageHilitesProvider", "QvImage");
        m_hilites = std::make_shared<CMultiPageHilitesProvider>(1.0f);
    }
    return 1;
}

int CQvImage::IsMultiPage()
{
    SDLogPPDebugF("CQvImage::IsMultiPage() returning %d", m_multiPage);
    return m_multiPage;
}

void CQvImage::SetPrevPage()
{
    if (HasPrevPage())
        SetNewPage(m_page - 1);
}

void CQvImage::SetNextPage()
{
    SDLogPPDebug(__PRETTY_FUNCTION__);
    if (HasNextPage())
        SetNewPage(m_page + 1);
}

void CQvImage::SetPage(int page)
{
    SDLogPPDebug(__PRETTY_FUNCTION__);
    if (page >= 0 && page < m_pageCount)
        SetNewPage(page);
}

// Returns 0 when the page is already current and 1 when it changes. The number is not checked
// against m_pageCount here; SetPage, SetPrevPage and SetNextPage do that before calling.
int CQvImage::SetNewPage(int page)
{
    if (page == m_page)
        return 0;
    m_page = page;
    return 1;
}

// Before the first load the providers are empty; a view setting made then
// still needs somewhere to go.
CPageHilites& CQvImage::GetPageHilites(int page) const
{
    SDLogPPDebug(__PRETTY_FUNCTION__);
    auto& self = const_cast<CQvImage&>(*this);
    if (!self.m_hilites)
        self.m_hilites = std::make_shared<CMultiPageHilitesProvider>(1.0f);
    return m_hilites->GetPageHilites(page);
}

CPageViewProperties& CQvImage::GetPageViewProperties(int page) const
{
    auto& self = const_cast<CQvImage&>(*this);
    if (!self.m_viewProperties)
        self.m_viewProperties = std::make_shared<CMultiPageViewPropertiesProvider>();
    return m_viewProperties->GetPageViewProperties(page);
}

int CQvImage::GetRotation()
{
    return int(CurrentPageProperties().m_rotation);
}

void CQvImage::Rotate(double degrees)
{
    SDLogPPDebug(__PRETTY_FUNCTION__);
    CPageViewProperties& p = CurrentPageProperties();
    // One correction by a full turn is enough while the stored angle is in 0 to 360 and the step
    // is at most one turn: 270 + 90 gives 360 and becomes 0, and 0 - 90 becomes 270.
    double r = p.m_rotation + degrees;
    if (r >= 360)
        r -= 360;
    else if (r < 0)
        r += 360;
    p.m_rotation = r;
    p.NotifyChanged();
    SDLogPPDebugF("Performing rotation of angle %f", r);
    PerformRotation(r);
}

// A view property the image as a whole and its current page both keep:
// both take the value and both tell their listeners.
template <typename T>
void CQvImage::SetOnImageAndPage(T CGlobalViewProperties::*global, T CPageViewProperties::*page, T value)
{
    m_global.*global = value;
    m_global.NotifyChanged();
    CPageViewProperties& p = CurrentPageProperties();
    p.*page = value;
    p.NotifyChanged();
}

int CQvImage::SetFit(int fit)
{
    SDLogPPDebugF("CQvImage::SetFit(%d)", fit);
    SetOnImageAndPage(&CGlobalViewProperties::m_fit, &CPageViewProperties::m_fit, fit);
    return fit;
}

int CQvImage::SetSelectMode(int mode)
{
    SDLogPPDebugF("CQvImage::SetSelectMode(%d)", mode);
    SetOnImageAndPage(&CGlobalViewProperties::m_selectMode, &CPageViewProperties::m_selectMode, mode);
    return mode;
}

float CQvImage::SetZoomFactor(float factor)
{
    SDLogPPDebugF("CQvImage::SetZoomFactor(%f)", double(factor));
    SetOnImageAndPage(&CGlobalViewProperties::m_zoomFactor, &CPageViewProperties::m_zoomFactor, factor);
    return factor;
}

float CQvImage::SetZoomScale(float z)
{
    SDLogPPDebug(__PRETTY_FUNCTION__);
    CPageViewProperties& p = CurrentPageProperties();
    // An explicit scale ends fitting, so both fit values are cleared before any listener is told
    // and listeners see fit and scale change together.
    m_global.m_fit = 0;
    p.m_fit = 0;
    // The limits are percentages and the scale is a factor: with 10 and 1000 the scale stays
    // within 0.1 and 10. A request for 0.05 is stored, and returned, as 0.1.
    const float lo = float(m_minZoom) / 100.0f;
    const float hi = float(m_maxZoom) / 100.0f;
    if (z < lo)
        z = lo;
    if (z > hi)
        z = hi;
    m_global.m_zoomScale = z;
    m_global.NotifyChanged();
    p.m_zoomScale = z;
    p.NotifyChanged();
    return z;
}

void CQvImage::SetScrollPosition(float x, float y)
{
    SDLogPPDebugF("CQvImage::SetScrollPosition(%f, %f)", double(x), double(y));
    // Only the current page keeps a scroll position, and unlike the other setters this one does
    // not notify listeners.
    CPageViewProperties& p = CurrentPageProperties();
    p.m_scrollX = x;
    p.m_scrollY = y;
}

bool CQvImage::ArePageHilitesLoaded(int page)
{
    SDLogPPDebug(__PRETTY_FUNCTION__);
    return m_hilites && m_hilites->ArePageHilitesLoaded(page);
}

bool CQvImage::FindHilite(CPageHilite& key, HilitePtr& found)
{
    // Cleared first so that a result from an earlier search is not taken for a match. A key with a
    // page of 0 or more searches that page alone; a negative page searches from page 0 and stops
    // at the first match.
    found.reset();
    if (key.m_page >= 0)
        return GetPageHilites(key.m_page).Find(key, found);
    for (int i = 0; i < m_pageCount; ++i)
        if (GetPageHilites(i).Find(key, found))
            return true;
    return false;
}

bool CQvImage::AddHiliteToCurrentPage(const HilitePtr& hilite)
{
    if (!hilite)
        return false;
    // Overwrites whatever page the hilite carried, because AddHilite chooses the list by m_page.
    hilite->m_page = GetPage();
    return AddHilite(hilite);
}

bool CQvImage::AddHilite(const HilitePtr& hilite)
{
    if (!hilite)
        return false;
    CPageHilites& list = GetPageHilites(hilite->m_page);
    list.Follow(*hilite);
    return list.Add(hilite);
}

void CQvImage::RemoveHilite(const CPageHilite& hilite)
{
    GetPageHilites(hilite.m_page).Remove(hilite);
}

void CQvImage::RemoveHilitesOfKind(CPageHilite& prototype)
{
    if (!m_hilites)
        return;
    // Pages without hilites are passed over, and with no provider there is nothing to remove, so
    // none is created just for this.
    for (int i = 0; i < m_pageCount; ++i)
        if (m_hilites->PageHasHilites(i))
            m_hilites->GetPageHilites(i).RemoveAllOfKind(prototype);
}

void CQvImage::RemoveEqualHilites(CPageHilite& prototype)
{
    for (int i = 0; i < m_pageCount; ++i)
        GetPageHilites(i).RemoveAllEqual(prototype);
}

void CQvImage::ClearHilites()
{
    if (!m_hilites)
        return;
    // The lists are emptied page by page before the provider itself is cleared.
    for (int i = 0; i < m_pageCount; ++i)
        if (m_hilites->PageHasHilites(i))
            m_hilites->GetPageHilites(i).RemoveAll();
    m_hilites->ClearAll();
}
