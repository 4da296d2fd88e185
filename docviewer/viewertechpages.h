// CViewerTechPages: the page table of one native document. For every page
// the kit's export paginates, the ranges of character offsets the page
// holds: group 1 its main text, groups 2 and 3 text of the page outside it
// (headers and footers). It answers on which page an offset lies, where a
// page's main text starts and ends, and how many pages there are.
//
// Input: page XML as the kit writes it. Every element named "page",
// wherever it stands, is one page in document order, with the attributes
// "ordinal" (required) and "name" (optional, else the previous page's);
// the first three child nodes of a page, by position and whatever their
// names (white-space text counts, as the file is read with white space
// kept: the kit writes no white space between a page and its groups), are
// groups 1 to 3; each child of a group carrying both "startoffset" and
// "endoffset" is one range, both ends inclusive.
//
// Ownership: the table holds one use of the viewer kit from construction to
// destruction (docviewer/viewertechkit.h), and the last document it loaded.
// Threads: one thread at a time.
// Failures: a file that does not load adds no pages; a page without
// "ordinal" raises the application exception of type kSDErrorInvalidData
// (the pages before it stay). Open reports only to the log.
#pragma once

#include "util/xmldoc.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Both ends inclusive.
struct SViewerTechOffsetRange {
    uint32_t start = 0;
    uint32_t end = 0;
    friend bool operator==(const SViewerTechOffsetRange&, const SViewerTechOffsetRange&) = default;
};

class CViewerTechPageEntry {
public:
    static constexpr uint32_t kNoPage = 0xFFFFFFFFu;

    CViewerTechPageEntry() = default;
    CViewerTechPageEntry(uint32_t ordinal, uint32_t name) : ordinal(ordinal), name(name) {}

    // In any of the three groups (in that order).
    bool ContainsOffset(uint32_t offset) const;
    bool IsInSecondGroup(uint32_t offset) const;
    bool IsInThirdGroup(uint32_t offset) const;
    // Over group 1: the smallest non-zero start (a start still 0 becomes 1)
    // and the largest end; an empty group 1 gives (1, 0).
    SViewerTechOffsetRange GetMainRange() const;

    using Group = std::vector<SViewerTechOffsetRange>;

    uint32_t ordinal = 0;
    uint32_t name = 0;
    Group groups[3];
};

class CViewerTechPages {
public:
    // Takes a use of the viewer kit (the table works without the kit; its
    // exports then fail).
    CViewerTechPages();
    // Gives the kit use back, when it had one.
    ~CViewerTechPages();
    CViewerTechPages(const CViewerTechPages&) = delete;
    CViewerTechPages& operator=(const CViewerTechPages&) = delete;

    // Writes the page XML of the source document to xmlPath through the
    // kit's export. Reports nothing: failures are logged, and the caller
    // loads whatever file there is. Defined with the kit's callers
    // (library qvdocviewer_export).
    void Open(const std::string& sourcePath, const std::string& xmlPath);

    // Appends the pages of the file (see above).
    void LoadPageXml(const std::string& xmlPath);

    uint32_t GetPageCount() const { return static_cast<uint32_t>(m_pages.size()); }
    // The first entry (in file order) whose ranges hold the offset, or the
    // process-wide no-page entry (ordinal and name kNoPage, no ranges).
    const CViewerTechPageEntry& FindPageByOffset(uint32_t offset) const;
    // The main range's start or end of the first entry with that ordinal;
    // kNoPage when there is none.
    uint32_t GetPageStartOffset(uint32_t ordinal) const;
    uint32_t GetPageEndOffset(uint32_t ordinal) const;

    const std::vector<CViewerTechPageEntry>& GetPages() const { return m_pages; }

    // The shared no-page entry.
    static const CViewerTechPageEntry& NoPage();

private:
    const CViewerTechPageEntry* FindByOrdinal(uint32_t ordinal) const;

    std::vector<CViewerTechPageEntry> m_pages;
    XMLDoc m_doc{1, false};
    // A failed acquisition holds no use, so none is given back.
    bool m_bKitHeld = false;
};
