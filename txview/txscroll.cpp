/*
 * Converts between scroll bar units and a top position held as a page plus a pixel offset. The
 * free functions size the bar, and the model needs the same units per page for its positions to
 * match. Bar and pixel moves both end in SetTop.
 */
#include "txview/txscroll.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

int TxScrollPageSize(int pages)
{
    if (pages < 1)
        pages = 1;
    // Adding 0.5 before the cut rounds to nearest: 3 pages give 41333 units each.
    return static_cast<int>(static_cast<double>(kTxScrollUnits) / pages + 0.5);
}

int TxComputeScrollRange(const std::vector<uint32_t>& pageRows, int rowHeight, int clientHeight, int& pageSize)
{
    int count = 0;
    uint32_t lastRows = 1;
    for (uint32_t rows : pageRows)
        if (rows)
            ++count;
    if (!pageRows.empty() && pageRows.back() > 0)
        lastRows = pageRows.back();
    pageSize = TxScrollPageSize(count);
    const long long total = std::max<long long>(static_cast<long long>(pageSize) * count, 1);
    // The share of the last page that fits the client. Two pages of 62000 units, the last 1000
    // pixels high in a 400 pixel client, give 0.4 and a range of 99200.
    double ratio = 1.0;
    if (rowHeight > 0)
        ratio = std::min(1.0, static_cast<double>(clientHeight) / (static_cast<double>(rowHeight) * lastRows));
    if (ratio < 0)
        ratio = 0;
    // A bar of no pages has nowhere to go, not a negative end.
    const int range = static_cast<int>(static_cast<double>(total) - pageSize * ratio);
    return range < 0 ? 0 : range;
}

int CTxScrollModel::Height(uint32_t page) const
{
    const int h = m_height ? m_height(page) : 0;
    return h > 0 ? h : 0;
}

void CTxScrollModel::SetTop(uint32_t page, int offset)
{
    const bool pageChanged = page != m_topPage;
    m_topPage = page;
    m_topOffset = offset;
    // The pair is stored first, so a callback reading the model sees the new top.
    if (pageChanged && m_changed)
        m_changed(page);
}

bool CTxScrollModel::ScrollToPosition(int position)
{
    if (position < 0)
        position = 0;
    uint32_t page = static_cast<uint32_t>(position / m_pageSize);
    int remainder = position % m_pageSize;
    if (m_pages == 0)
        return false;
    if (page >= m_pages) {
        page = m_pages - 1;
        remainder = m_pageSize;
    }
    // Widened because height times units can exceed an int. At 62000 units per page, position
    // 77500 leaves 15500 on page 1; 1000 pixels of height give offset 250.
    const int offset = static_cast<int>(static_cast<long long>(Height(page)) * remainder / m_pageSize);
    if (page == m_topPage && offset == m_topOffset)
        return false;
    SetTop(page, offset);
    return true;
}

int CTxScrollModel::Position() const
{
    long long position = static_cast<long long>(m_topPage) * m_pageSize;
    // A page without height has no fractions to count.
    auto fraction = [&](uint32_t page, double& out) {
        const int h = Height(page);
        if (h == 0)
            return false;
        // Rounding up counters the truncation in ScrollToPosition: offset 250 gives back 15500.
        out = std::ceil(static_cast<double>(m_topOffset) * m_pageSize / h);
        return true;
    };
    double f = 0;
    bool have = fraction(m_topPage, f);
    if ((!have || std::fabs(f) > m_pageSize) && m_topPage > 0)
        have = fraction(m_topPage - 1, f);
    if (have && std::fabs(f) < m_pageSize)
        position += static_cast<long long>(f);
    return static_cast<int>(position);
}

int CTxScrollModel::ScrollByPixels(int dy)
{
    if (dy == 0 || m_pages == 0)
        return 0;
    uint32_t page = m_topPage;
    int offset = m_topOffset + dy;
    if (dy > 0) {
        // Pages of no height are stepped over; the top never passes the
        // start of the last page.
        for (;;) {
            const int h = Height(page);
            if (offset < h)
                break;
            // The last page's start is kept as the full height of the page before. With three 100
            // pixel pages, 200 down from page 0, offset 50, stops at page 1, offset 100, and
            // answers 150.
            if (page + 2 >= m_pages) {
                dy -= offset - h;
                offset = h;
                break;
            }
            offset -= h;
            ++page;
        }
    } else {
        while (offset < 0) {
            if (page == 0) {
                dy -= offset;
                offset = 0;
                break;
            }
            --page;
            offset += Height(page);
        }
    }
    SetTop(page, offset);
    return dy;
}
