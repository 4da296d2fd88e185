/*
 * Loads page XML into a list of pages, each with three groups of offset ranges, and answers
 * look-ups by offset or ordinal. LoadPageXml appends to the list; the look-ups walk it in file
 * order, so the first match wins where pages overlap or share an ordinal. They hand out references
 * and pointers into the list, which a later load can invalidate. The constructor and destructor
 * pair one acquisition of the viewer kit with its release.
 */
#include "docviewer/viewertechpages.h"

#include "base/sdexception.h"
#include "docviewer/viewertechkit.h"
#include "docviewer/vtdetail_p.h"

namespace {

// Tests each range in turn, so the ranges may stand in any order or overlap. An empty group holds
// nothing.
bool InGroup(const CViewerTechPageEntry::Group& group, uint32_t offset)
{
    for (const SViewerTechOffsetRange& r : group)
        if (r.start <= offset && offset <= r.end)
            return true;
    return false;
}


}  // namespace

bool CViewerTechPageEntry::ContainsOffset(uint32_t offset) const
{
    return InGroup(groups[0], offset) || InGroup(groups[1], offset) || InGroup(groups[2], offset);
}

bool CViewerTechPageEntry::IsInSecondGroup(uint32_t offset) const
{
    return InGroup(groups[1], offset);
}

bool CViewerTechPageEntry::IsInThirdGroup(uint32_t offset) const
{
    return InGroup(groups[2], offset);
}

SViewerTechOffsetRange CViewerTechPageEntry::GetMainRange() const
{
    SViewerTechOffsetRange main{0, 0};
    for (const SViewerTechOffsetRange& r : groups[0]) {
        // A start of 0 doubles as "none yet", so the next range replaces it. Ranges 0 to 40 and 50
        // to 90 give 50 to 90, while 0 to 40 alone ends as 1 to 40.
        if (main.start == 0 || r.start < main.start)
            main.start = r.start;
        if (r.end > main.end)
            main.end = r.end;
    }
    if (main.start == 0)
        main.start = 1;
    return main;
}

CViewerTechPages::CViewerTechPages() : m_bKitHeld(AcquireViewerKit())
{
}

CViewerTechPages::~CViewerTechPages()
{
    if (m_bKitHeld)
        ReleaseViewerKit();
}

const CViewerTechPageEntry& CViewerTechPages::NoPage()
{
    // A local static is built on the first call and outlives every table, so the reference stays
    // valid after the table that returned it is gone.
    static const CViewerTechPageEntry noPage(CViewerTechPageEntry::kNoPage, CViewerTechPageEntry::kNoPage);
    return noPage;
}

void CViewerTechPages::LoadPageXml(const std::string& xmlPath)
{
    // A file that does not load leaves a document without pages.
    (void)m_doc.Load(xmlPath, true);

    XMLNodeList pages;
    if (XMLNodePtr root = m_doc.GetRootElement())
        vtdetail::CollectElements(m_doc, root, "page", pages);

    // Declared outside the loop so that a page without a name takes the one before it: names 3,
    // none, 4 are stored as 3, 3, 4. Pages before the first name get 0.
    std::string nameText = "0";
    for (XMLNodePtr page : pages) {
        if (!m_doc.HasAttribute(page, "ordinal"))
            ThrowSDExceptionFn(kSDErrorInvalidData,
                               vtdetail::Format("A page of the page XML '%s' has no ordinal.", xmlPath.c_str())
                                   .c_str(),
                               nullptr, __FILE__, __LINE__, true);
        const uint32_t ordinal = vtdetail::CrtDecimalU32(m_doc.GetAttributeValue(page, "ordinal"));
        if (m_doc.HasAttribute(page, "name"))
            nameText = m_doc.GetAttributeValue(page, "name");
        CViewerTechPageEntry entry(ordinal, vtdetail::CrtDecimalU32(nameText));

        const XMLNodeList children = m_doc.GetChildNodes(page);
        // A page with fewer than three children leaves its remaining groups empty; children past
        // the third are ignored.
        for (size_t g = 0; g < 3 && g < children.size(); ++g) {
            for (XMLNodePtr range : m_doc.GetChildNodes(children[g])) {
                // A range needs both ends here; one with a single attribute is skipped and the
                // page stays.
                if (!m_doc.HasAttribute(range, "startoffset") || !m_doc.HasAttribute(range, "endoffset"))
                    continue;
                entry.groups[g].push_back({vtdetail::CrtDecimalU32(m_doc.GetAttributeValue(range, "startoffset")),
                                           vtdetail::CrtDecimalU32(m_doc.GetAttributeValue(range, "endoffset"))});
            }
        }
        m_pages.push_back(std::move(entry));
    }
}

const CViewerTechPageEntry& CViewerTechPages::FindPageByOffset(uint32_t offset) const
{
    for (const CViewerTechPageEntry& page : m_pages)
        if (page.ContainsOffset(offset))
            return page;
    return NoPage();
}

const CViewerTechPageEntry* CViewerTechPages::FindByOrdinal(uint32_t ordinal) const
{
    for (const CViewerTechPageEntry& page : m_pages)
        if (page.ordinal == ordinal)
            return &page;
    return nullptr;
}

uint32_t CViewerTechPages::GetPageStartOffset(uint32_t ordinal) const
{
    const CViewerTechPageEntry* page = FindByOrdinal(ordinal);
    // A page that exists but has no main text gives start 1 and end 0, which callers can tell from
    // kNoPage.
    return page ? page->GetMainRange().start : CViewerTechPageEntry::kNoPage;
}

uint32_t CViewerTechPages::GetPageEndOffset(uint32_t ordinal) const
{
    const CViewerTechPageEntry* page = FindByOrdinal(ordinal);
    return page ? page->GetMainRange().end : CViewerTechPageEntry::kNoPage;
}
