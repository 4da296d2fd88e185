/*
 * Builds a table of pages and merged body ranges from page XML and answers look-ups by character
 * offset or page ordinal. Open turns the page elements into entries and hands them to AddEntry,
 * which updates the ordinal index, the smallest and largest offsets and names, and the merged
 * ranges. While entries arrive, two flags record whether entries and ranges still stand in order;
 * the look-ups read them to choose between a binary search and a walk. Close puts all of this back
 * to the empty state, flags included.
 */
#include "docviewer/viewertechpageinfo.h"

#include "base/sdexception.h"
#include "docviewer/vtdetail_p.h"
#include "platform/fs/fs.h"
#include "util/nativepath.h"
#include "util/pathfs.h"
#include "util/xmldoc.h"

#include <algorithm>

namespace {


}  // namespace

CViewerTechPageInfo::~CViewerTechPageInfo()
{
    Close();
}

bool CViewerTechPageInfo::Open(const std::string& pageXmlPath, bool deleteAfterLoad)
{
    m_bDeleteAfterLoad = deleteAfterLoad;
    m_path = pageXmlPath;

    XMLDoc doc(1, false);
    (void)doc.Load(pageXmlPath, true);  // a file that does not load has no pages
    XMLNodeList pages;
    if (XMLNodePtr root = doc.GetRootElement())
        vtdetail::CollectElements(doc, root, "page", pages);

    for (XMLNodePtr page : pages) {
        SPageInfoEntry entry;
        // The cast keeps the low 16 bits, so an ordinal of 65537 is stored as 1.
        if (doc.HasAttribute(page, "ordinal"))
            entry.ordinal = static_cast<uint16_t>(vtdetail::CrtDecimal(doc.GetAttributeValue(page, "ordinal")));
        if (doc.HasAttribute(page, "name"))
            entry.name = static_cast<uint16_t>(vtdetail::CrtDecimal(doc.GetAttributeValue(page, "name")));

        // Both start at the far end, so that the first value read replaces them. Ranges 10 to 50
        // and 60 to 90 give 10 and 90. The two attributes are read independently: a child with
        // only one of them still moves that bound.
        uint32_t first = 0xFFFFFFFFu;
        uint32_t last = 0;
        for (XMLNodePtr body : doc.GetChildNodes(page)) {
            if (doc.GetNodeName(body) != "body")
                continue;
            for (XMLNodePtr range : doc.GetChildNodes(body)) {
                if (doc.HasAttribute(range, "startoffset")) {
                    const uint32_t v = vtdetail::CrtDecimalU32(doc.GetAttributeValue(range, "startoffset"));
                    if (v <= first)
                        first = v;
                }
                if (doc.HasAttribute(range, "endoffset")) {
                    const uint32_t v = vtdetail::CrtDecimalU32(doc.GetAttributeValue(range, "endoffset"));
                    if (v >= last)
                        last = v;
                }
            }
        }
        // A page without any offsets still has first at its maximum and last at 0, and is dropped
        // here. So is a page whose two bounds are equal. Dropped pages are missing from the page
        // count and the ordinal index too.
        if (first < last) {
            entry.firstOffset = first;
            entry.lastOffset = last;
            AddEntry(entry);
        }
    }

    if (m_bDeleteAfterLoad)
        // a scratch file left behind only costs its folder's space; the table is read
        (void)pathfs::Remove(StoredPath(pageXmlPath));
    m_bOpen = true;
    return true;
}

void CViewerTechPageInfo::AddEntry(const SPageInfoEntry& entry)
{
    // Comparing with the previous entry alone is enough, because the flag never returns to true
    // before Close. Last offsets count as part of the page, so pages 0 to 100 and 100 to 200 share
    // offset 100 and clear the flag; the walk then gives the earlier page.
    if (!m_entries.empty() && entry.firstOffset <= m_entries.back().lastOffset)
        m_bEntriesOrdered = false;
    // The size before the push is the new entry's index, so this must come first. emplace leaves
    // an existing key alone, which keeps the first of several pages with the same ordinal.
    m_firstByOrdinal.emplace(entry.ordinal, m_entries.size());
    m_entries.push_back(entry);

    MergeRange(entry.firstOffset, entry.lastOffset);
    if (entry.firstOffset < m_nSmallestOffset)
        m_nSmallestOffset = entry.firstOffset;
    if (entry.lastOffset > m_nLargestOffset)
        m_nLargestOffset = entry.lastOffset;
    if (entry.name < m_nSmallestName)
        m_nSmallestName = entry.name;
    if (entry.name > m_nLargestName)
        m_nLargestName = entry.name;
}

// Adds a half-open range, the end not included. Ranges that only touch, such as 10 to 20 and 20 to
// 30, stay separate.
void CViewerTechPageInfo::MergeRange(uint32_t start, uint32_t end)
{
    // Ordered ranges all end at or before the last one's end: a range from
    // there on can neither equal nor overlap any of them.
    if (m_ranges.empty() || (m_bRangesOrdered && start >= m_ranges.back()->endOffset)) {
        m_ranges.push_back(std::make_unique<SPageInfoRange>(SPageInfoRange{start, end}));
        return;
    }
    for (size_t i = 0; i < m_ranges.size(); ++i) {
        SPageInfoRange& r = *m_ranges[i];
        if (r.startOffset == start && r.endOffset == end)
            return;
        // Only the first overlapping range grows. With 10 to 20 and 30 to 40 stored, adding 15 to
        // 35 makes the first 10 to 35 and leaves the second as it is. The two now overlap, so the
        // flag must be cleared for IsOffsetInBody to walk instead of search.
        if (r.endOffset > start && r.startOffset < end) {
            r.startOffset = std::min(r.startOffset, start);
            r.endOffset = std::max(r.endOffset, end);
            if ((i > 0 && m_ranges[i - 1]->endOffset > r.startOffset) ||
                (i + 1 < m_ranges.size() && r.endOffset > m_ranges[i + 1]->startOffset))
                m_bRangesOrdered = false;
            return;
        }
    }
    // A range that overlaps nothing but lies before the last one is still appended at the end,
    // such as 10 to 20 after 30 to 40. The list is then out of order.
    if (start < m_ranges.back()->endOffset)
        m_bRangesOrdered = false;
    m_ranges.push_back(std::make_unique<SPageInfoRange>(SPageInfoRange{start, end}));
}

void CViewerTechPageInfo::Close()
{
    m_bOpen = false;
    m_ranges.clear();
    m_entries.clear();
    m_firstByOrdinal.clear();
    // With the smallest offset at its maximum and the largest at 0, IsOffsetInBody rejects any
    // offset on an empty table, and the first entry added later sets both bounds.
    m_nSmallestOffset = kNoSmallestOffset;
    m_nLargestOffset = 0;
    m_nSmallestName = kNoSmallestName;
    m_nLargestName = 0;
    m_bEntriesOrdered = true;
    m_bRangesOrdered = true;
}

// Of entries in order, the last one starting at or before the offset: the
// only one that can hold it, and else the nearest before it. -1 when none.
ptrdiff_t CViewerTechPageInfo::LastEntryStartingBy(uint32_t offset) const
{
    // Valid only while m_bEntriesOrdered holds. With pages starting at 10, 100 and 200, offset 150
    // finds index 2 and gives 1; offset 5 finds index 0 and gives -1.
    auto it = std::upper_bound(m_entries.begin(), m_entries.end(), offset,
                               [](uint32_t o, const SPageInfoEntry& e) { return o < e.firstOffset; });
    return it - m_entries.begin() - 1;
}

ptrdiff_t CViewerTechPageInfo::FindEntryHolding(uint32_t offset) const
{
    if (m_bEntriesOrdered) {
        const ptrdiff_t i = LastEntryStartingBy(offset);
        return i >= 0 && offset <= m_entries[static_cast<size_t>(i)].lastOffset ? i : -1;
    }
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].firstOffset <= offset && offset <= m_entries[i].lastOffset)
            return static_cast<ptrdiff_t>(i);
    return -1;
}

// The entry that ends nearest below the offset (the later one of equals);
// -1 when none ends below it.
ptrdiff_t CViewerTechPageInfo::FindEntryBefore(uint32_t offset) const
{
    // This shortcut relies on GetPage asking only after FindEntryHolding found nothing: the last
    // entry starting by the offset then ends below it, and in an ordered table no other such entry
    // ends later.
    if (m_bEntriesOrdered) {
        const ptrdiff_t i = LastEntryStartingBy(offset);
        return i >= 0 && m_entries[static_cast<size_t>(i)].lastOffset < offset ? i : -1;
    }
    ptrdiff_t found = -1;
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].lastOffset < offset &&
            (found < 0 || m_entries[i].lastOffset >= m_entries[static_cast<size_t>(found)].lastOffset))
            found = static_cast<ptrdiff_t>(i);
    return found;
}

uint16_t CViewerTechPageInfo::GetPage(uint32_t offset)
{
    if (const ptrdiff_t i = FindEntryHolding(offset); i >= 0)
        return m_entries[static_cast<size_t>(i)].ordinal;
    // An offset between pages (text outside every body) is cited on the
    // page before it, not on the document's last page.
    if (const ptrdiff_t i = FindEntryBefore(offset); i >= 0)
        return m_entries[static_cast<size_t>(i)].ordinal;
    // Reached when the offset lies before all pages, which gives the smallest name, or when the
    // table is empty. An empty table gives 0 for any offset above 0, and kNoSmallestName for
    // offset 0. These are names, while the returns above give ordinals.
    const uint16_t page = offset > m_nLargestOffset ? m_nLargestName : m_nSmallestName;
    VT_LOG_ERRORF("CViewerTechPageInfo::GetPage did not find page num for position %d. Returning interpolated page %d.",
                  static_cast<int>(offset), static_cast<int>(page));
    return page;
}

// The end is exclusive here but inclusive in GetPage: for a single body range 10 to 50, offset 50
// has a page but is not in body text.
bool CViewerTechPageInfo::IsOffsetInBody(uint32_t offset)
{
    if (offset < m_nSmallestOffset || offset >= m_nLargestOffset)
        return false;
    if (m_bRangesOrdered) {
        auto it = std::upper_bound(m_ranges.begin(), m_ranges.end(), offset,
                                   [](uint32_t o, const std::unique_ptr<SPageInfoRange>& r) {
                                       return o < r->startOffset;
                                   });
        if (it == m_ranges.begin())
            return false;
        // Stepping back is valid because begin was ruled out above. In ordered, disjoint ranges,
        // this last one starting by the offset is the only one that can hold it.
        --it;
        return offset < (*it)->endOffset;
    }
    for (const auto& r : m_ranges)
        if (r->startOffset <= offset && offset < r->endOffset)
            return true;
    return false;
}

uint16_t CViewerTechPageInfo::GetLastPage()
{
    // The last entry in file order, which need not carry the highest ordinal.
    return m_entries.empty() ? 0 : m_entries.back().ordinal;
}

SPageInfoEntry CViewerTechPageInfo::GetPageEntry(uint16_t ordinal) const
{
    const auto it = m_firstByOrdinal.find(ordinal);
    // The return below dereferences the iterator, so it depends on the raise leaving the method.
    if (it == m_firstByOrdinal.end())
        ThrowSDExceptionFn(kSDErrorInvalidData,
                           vtdetail::Format("Unable to locate page number %d in %s.", static_cast<int>(ordinal),
                                            m_path.c_str())
                               .c_str(),
                           nullptr, __FILE__, __LINE__, true);
    return m_entries[it->second];
}

bool CViewerTechPageInfo::IsEqual(const CViewerTechPageInfo& other) const
{
    // The range counts are compared first so that the loop can index both lists. Ranges are
    // compared by position, so the same ranges in another order are unequal. Page entries and
    // paths are not compared.
    if (m_nSmallestOffset != other.m_nSmallestOffset || m_nLargestOffset != other.m_nLargestOffset ||
        m_nSmallestName != other.m_nSmallestName || m_nLargestName != other.m_nLargestName ||
        m_ranges.size() != other.m_ranges.size())
        return false;
    for (size_t i = 0; i < m_ranges.size(); ++i)
        if (m_ranges[i]->startOffset != other.m_ranges[i]->startOffset ||
            m_ranges[i]->endOffset != other.m_ranges[i]->endOffset)
            return false;
    return true;
}
