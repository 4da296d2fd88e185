// CViewerTechPageInfo: the compact page information of one native
// document: per page its ordinal, name and the first and last character
// offset of its body text, plus the body ranges of all pages merged into
// few ranges. It answers on which page an offset lies, whether an offset
// lies in body text, how many pages there are, which offsets a page covers
// and whether two page informations are alike.
//
// Input: the page XML the kit writes (also an exhibit package's
// "PAGEML.xml"). Every element named "page" is one page in document order;
// "ordinal" and "name" are optional and cut to 16 bits; the page's first
// offset is the smallest "startoffset" and its last the largest
// "endoffset" over the children of its child elements named "body"; a page
// whose first offset is not below its last adds nothing.
//
// Look-ups search rather than walk: pages in ascending, disjoint order (as
// the kit writes them) are found by binary search, with the answers of a
// walk in file order; any other order falls back to that walk.
//
// Ownership: owned by its creator; the word information only points to it.
// Threads: one thread at a time. Failures: Open never fails (an unreadable
// file gives no pages); GetPageEntry and CreatePageXml raise the
// application exception of type kSDErrorInvalidData.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class IViewerTechPageInfo {
public:
    virtual ~IViewerTechPageInfo() = default;
    virtual uint16_t GetPage(uint32_t offset) = 0;
    virtual bool IsOffsetInBody(uint32_t offset) = 0;
    virtual uint32_t GetPageCount() = 0;
};

struct SPageInfoEntry {
    uint16_t ordinal = 0;
    uint16_t name = 0;
    uint32_t firstOffset = 0;
    uint32_t lastOffset = 0;
};

struct SPageInfoRange {
    uint32_t startOffset = 0;
    uint32_t endOffset = 0;
};

class CViewerTechPageInfo : public IViewerTechPageInfo {
public:
    static constexpr uint32_t kNoSmallestOffset = 0xFFFFFFFFu;
    static constexpr uint16_t kNoSmallestName = 0xFFFF;

    CViewerTechPageInfo() = default;
    // What Close does. The page XML file is never deleted here.
    ~CViewerTechPageInfo() override;
    CViewerTechPageInfo(const CViewerTechPageInfo&) = delete;
    CViewerTechPageInfo& operator=(const CViewerTechPageInfo&) = delete;

    // Appends the pages of the file; deletes the file afterwards when asked
    // (also when it held no pages). Always true.
    bool Open(const std::string& pageXmlPath, bool deleteAfterLoad);
    // Empties the page information; path and flag stay.
    void Close();

    // The ordinal of the first page (file order) whose first..last holds the
    // offset; else, when some page lies wholly before it, the last page's;
    // else the largest page name when the offset is above the largest body
    // offset, the smallest otherwise (logged as interpolated).
    uint16_t GetPage(uint32_t offset) override;
    // Within the body bounds and some merged range (end exclusive).
    bool IsOffsetInBody(uint32_t offset) override;
    uint32_t GetPageCount() override { return static_cast<uint32_t>(m_entries.size()); }
    virtual uint16_t GetLastPage();

    // The first entry with the ordinal; raises when there is none.
    SPageInfoEntry GetPageEntry(uint16_t ordinal) const;
    // Same bounds, same names and the same merged ranges pairwise.
    bool IsEqual(const CViewerTechPageInfo& other) const;

    // Writes the page XML of the source document through the kit's export;
    // raises on failure (a partial file may stay). Defined with the kit's
    // callers (library qvdocviewer_export).
    static void CreatePageXml(std::string sourcePath, std::string pageXmlPath);

    bool IsOpen() const { return m_bOpen; }
    uint32_t GetSmallestBodyOffset() const { return m_nSmallestOffset; }
    uint32_t GetLargestBodyOffset() const { return m_nLargestOffset; }
    const std::string& GetPath() const { return m_path; }
    const std::vector<SPageInfoEntry>& GetEntries() const { return m_entries; }
    size_t GetMergedRangeCount() const { return m_ranges.size(); }
    const SPageInfoRange& GetMergedRange(size_t index) const { return *m_ranges[index]; }

private:
    void AddEntry(const SPageInfoEntry& entry);
    void MergeRange(uint32_t start, uint32_t end);
    // The index of the first entry (file order) holding the offset, or -1.
    ptrdiff_t LastEntryStartingBy(uint32_t offset) const;
    ptrdiff_t FindEntryHolding(uint32_t offset) const;
    ptrdiff_t FindEntryBefore(uint32_t offset) const;

    bool m_bOpen = false;
    bool m_bDeleteAfterLoad = true;
    std::string m_path;
    std::vector<SPageInfoEntry> m_entries;
    std::vector<std::unique_ptr<SPageInfoRange>> m_ranges;
    uint32_t m_nSmallestOffset = kNoSmallestOffset;
    uint32_t m_nLargestOffset = 0;
    uint16_t m_nSmallestName = kNoSmallestName;
    uint16_t m_nLargestName = 0;

    // Search aids: the entries (and the merged ranges) ascend and are
    // disjoint, so a binary search finds what the walk would; the smallest
    // last offset answers whether any entry lies wholly before an offset;
    // the first entry of each ordinal.
    bool m_bEntriesOrdered = true;
    bool m_bRangesOrdered = true;
    std::unordered_map<uint16_t, size_t> m_firstByOrdinal;
};
