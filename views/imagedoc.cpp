/*
 * Opens an exhibit file into an image document and supplies it with hilite lists and view
 * properties for each page. Opening lets the base document take the path, builds the two
 * providers, connects their signals to the document, blocks notifications and then loads page 0
 * with both providers handed over. A change to one page's hilites travels from the list through
 * the provider to the document. The scale is provisional while the load runs and is settled
 * afterwards from the loaded page's resolutions.
 */
#include "views/imagedoc.h"

#include "base/sdlogger.h"
#include "image/qvimagefi.h"
#include "views/contentui.h"

using namespace QvImage;

// ---- hilites provider -----------------------------------------------------------

CPubPageHilitesProvider::CPubPageHilitesProvider(IContentCtrl* controller, float scale)
    : CMultiPageHilitesProvider(scale), m_pController(controller), m_fScale(scale)
{
}

CPubPageHilitesProvider::~CPubPageHilitesProvider() = default;

// A repeated request finds the same entry, so the scale and the three relays are set once per
// page. The returned reference stays valid while other pages are added, because std::map does not
// move its elements.
CPageHilites& CPubPageHilitesProvider::GetPageHilites(int page)
{
    auto [it, inserted] = m_pages.try_emplace(page);
    Entry& e = it->second;
    if (inserted) {
        e.list.m_page = page;
        e.list.m_scale = m_fScale;
        e.relays.emplace_back(
            e.list.ChangedSignal().connect([this](CPageHilites& l, CPageHilite& h) { RelayChanged(l, h); }));
        e.relays.emplace_back(
            e.list.AddedSignal().connect([this](CPageHilites& l, CPageHilite& h) { RelayAdded(l, h); }));
        e.relays.emplace_back(
            e.list.RemovedSignal().connect([this](CPageHilites& l, CPageHilite& h) { RelayRemoved(l, h); }));
    }
    return e.list;
}

bool CPubPageHilitesProvider::PageHasHilites(int page) const
{
    // Uses find, so asking creates no list; a page not yet requested answers false, like one whose
    // list is empty.
    auto it = m_pages.find(page);
    return it != m_pages.end() && !it->second.list.GetHilites().empty();
}

void CPubPageHilitesProvider::ClearAll()
{
    // Empties the lists but keeps the entries: references from GetPageHilites stay valid and
    // ArePageHilitesLoaded still answers true.
    for (auto& [page, entry] : m_pages)
        entry.list.Clear();
}

// ---- document -------------------------------------------------------------------

CPubImageDoc::CPubImageDoc() = default;

CPubImageDoc::CPubImageDoc(std::shared_ptr<CQvImage> image) : CQvImageDoc(std::move(image)) {}

CPubImageDoc::~CPubImageDoc()
{
    // The slots capture this document, while the providers are held by shared pointers and may
    // outlive it, so the connections are cut before any member goes.
    m_viewPropertiesChanged.disconnect();
    for (auto& c : m_hiliteSignals)
        c.disconnect();
}

bool CPubImageDoc::OnOpenDocument(const std::string& path)
{
    SDLogPPDebug("virtual BOOL CPubImageDoc::OnOpenDocument(LPCTSTR)");
    if (!CQvImageDoc::OnOpenDocument(path)) {
        SetLastImageMessage(kOpenFailedText);
        return false;
    }

    m_viewProperties = std::make_shared<CPubPageViewPropertiesProvider>(m_pController);
    m_viewPropertiesChanged =
        m_viewProperties->ChangedSignal().connect([this](CPageViewProperties& p) { OnPageViewPropertiesChanged(p); });
    // The false creates the block without engaging it; BlockNotifications engages it below. It
    // must follow the connect, since it acts on the connection it is given.
    m_viewPropertiesBlock = boost::signals2::shared_connection_block(m_viewPropertiesChanged, false);

    m_fScale = 1.0f;
    m_fInverseScale = 1.0f;
    // Must be decided before the hilites provider is built, which copies the scale. At 0.32 a
    // hilite coordinate of 300 falls on pixel 96.
    if (m_pImage->IsPDFSource(path)) {
        m_fScale = kPdfScale;
        m_fInverseScale = kPdfInverseScale;
    }

    m_hilites = std::make_shared<CPubPageHilitesProvider>(m_pController, m_fScale);
    m_hiliteSignals[0] =
        m_hilites->ChangedSignal().connect([this](CPageHilites& l, CPageHilite& h) { OnHilitesChanged(l, h); });
    m_hiliteSignals[1] =
        m_hilites->AddedSignal().connect([this](CPageHilites& l, CPageHilite& h) { OnHiliteAdded(l, h); });
    m_hiliteSignals[2] =
        m_hilites->RemovedSignal().connect([this](CPageHilites& l, CPageHilite& h) { OnHiliteRemoved(l, h); });

    // The first update of a view unblocks them.
    BlockNotifications();

    const int loaded = m_pImage->Load(path, 0, m_viewProperties, m_hilites);
    if (loaded == 0)
        return false;

    const float res = m_pImage->GetRes().Width;
    const float original = m_pImage->GetOriginalRes().Width;
    // Resolutions of 96 loaded and 300 original give 0.32 and 3.125. Requiring both above 0 also
    // rules out a division by zero.
    if (res > 0 && original > 0) {
        m_fScale = res / original;
        m_fInverseScale = original / res;
    } else {
        m_fScale = 1.0f;
        m_fInverseScale = 1.0f;
    }
    m_hilites->SetScale(m_fScale);
    return true;
}

// The result is no success flag: blocking answers true and unblocking false.
bool CPubImageDoc::BlockNotifications()
{
    CQvImageDoc::BlockNotifications();
    m_viewPropertiesBlock.block();
    return true;
}

bool CPubImageDoc::UnblockNotifications()
{
    CQvImageDoc::UnblockNotifications();
    m_viewPropertiesBlock.unblock();
    return false;
}

std::string CPubImageDoc::GetLastErrorText() const
{
    return LastImageMessage();
}

int32_t CPubImageDoc::GetControllerDataType() const
{
    return m_pController != nullptr ? m_pController->GetDataType() : -1;
}

const CContentId& CPubImageDoc::GetContentId() const
{
    // A static, so the returned reference stays valid when there is no controller.
    static const CContentId none;
    return m_pController != nullptr ? m_pController->GetContentId() : none;
}
