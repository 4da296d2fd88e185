// The vertical position model of the transcript view: a top page and a
// pixel offset into it, and the scroll bar that maps the whole transcript
// onto a fixed range of units (124000 shared out over the pages).
//
// Page heights come from the view (rows, timestamp rows and the separator),
// so the model knows no transcript. A page may be 0 pixels high (no rows and
// no separator): such pages are passed over and never divided by.
//
// Qt-free; one thread.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

// Units shared out over the pages of the bar.
inline constexpr int kTxScrollUnits = 124000;

// Units per page: kTxScrollUnits / pages rounded to the nearest whole
// number; pages below 1 count as 1.
int TxScrollPageSize(int pages);

// The bar's highest position for pages of the given row counts: the pages
// with rows share the units, and the bar stops when the last page fills the
// client. pageSize receives the units per page (from the pages with rows).
int TxComputeScrollRange(const std::vector<uint32_t>& pageRows, int rowHeight, int clientHeight, int& pageSize);

class CTxScrollModel {
public:
    // height(page) is the page's pixel height; changed(page) is told of
    // every change of the top page (may be empty).
    CTxScrollModel(std::function<int(uint32_t)> height, std::function<void(uint32_t)> changed)
        : m_height(std::move(height)), m_changed(std::move(changed))
    {
    }

    void SetPageCount(uint32_t pages) { m_pages = pages; }
    uint32_t PageCount() const { return m_pages; }
    void SetPageSize(int units) { m_pageSize = units < 1 ? 1 : units; }
    int PageSize() const { return m_pageSize; }

    uint32_t TopPage() const { return m_topPage; }
    int TopOffset() const { return m_topOffset; }
    // Sets the pair; tells of a change of page.
    void SetTop(uint32_t page, int offset);

    // The pair a bar position stands for; false when it is the pair in
    // force (nothing changes then). Past the last page: the end of the last
    // page.
    bool ScrollToPosition(int position);
    // The bar position of the pair in force (the top offset in whole units
    // of the top page, rounded up; a negative offset is measured on the
    // page before).
    int Position() const;
    // Moves the top by dy pixels and answers the distance actually moved:
    // downwards the top stops at the start of the last page, upwards at
    // the top of the first.
    int ScrollByPixels(int dy);

private:
    int Height(uint32_t page) const;

    std::function<int(uint32_t)> m_height;
    std::function<void(uint32_t)> m_changed;
    uint32_t m_pages = 0;
    int m_pageSize = 1;
    uint32_t m_topPage = 0;
    int m_topOffset = 0;
};
