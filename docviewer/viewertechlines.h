// CViewerTechLines: a native document's paragraphs cut into numbered lines
// per page, read out of its exhibit package: the page XML ("PAGEML.xml",
// viewertechpageinfo.h) and the word-offset XML (the package's OCR member,
// viewertechwordinfo.h). The content indexer hands out the words of these
// lines to the word index.
//
// Lines are at most 80 characters, cut after their last blank when they
// fill up, never across a page break; text outside the body ranges is
// consumed but not stored; a paragraph that ends before the next one starts
// adds a break line ("\n"). Every cut takes at least one character, so page
// XML with gaps or overlaps cannot hold the cutting in place. Characters
// with code 6 (the word list's fillers for hidden text and gaps) are taken
// out of the stored text when the strip switch is on; the line keeps where,
// so that each character's document offset stays known (OffsetOf).
//
// Threads: one thread at a time. Failures: Open and ParseParagraphs answer
// false (logged); GetLine past the end raises the application exception.
#pragma once

#include "docviewer/viewertechpageinfo.h"
#include "docviewer/viewertechwordinfo.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

struct ParagraphLine {
    std::string text;
    uint32_t firstOffset = 0;
    uint32_t lastOffset = 0;
    uint16_t page = 0;
    // Characters taken out of text: (index in text they stood before, how
    // many), ascending; empty when none were.
    std::vector<std::pair<uint32_t, uint32_t>> removed;

    // The document offset of text[index].
    uint32_t OffsetOf(size_t index) const;
};

class CViewerTechLines {
public:
    // strip: take characters with code 6 out of stored lines.
    explicit CViewerTechLines(bool strip = true);
    ~CViewerTechLines();
    CViewerTechLines(const CViewerTechLines&) = delete;
    CViewerTechLines& operator=(const CViewerTechLines&) = delete;

    // Opens the package as a text exhibit and reads its page XML and
    // word-offset XML; false (logged) when it is no text exhibit, lacks one
    // of them or one does not read. The package is released on return.
    bool Open(const std::string& path);
    // The same over the two files themselves (path names the document in
    // the log).
    bool OpenFiles(const std::string& pageXmlPath, const std::string& wordXmlPath, const std::string& path);
    // Closes the word information, then the page information; forgets the
    // path. The lines stay.
    void Close();
    // Cuts the paragraphs that start from startOffset up to endOffset
    // (the body's start and end, the end not included) into lines.
    bool ParseParagraphs(uint32_t startOffset, uint32_t endOffset);
    // A copy of a line; raises past the last one.
    ParagraphLine GetLine(size_t index) const;
    // The line, or null past the last one.
    const ParagraphLine* FindLine(size_t index) const;
    size_t GetLineCount() const { return m_ParagraphLines.size(); }
    // Page -> index of its first line, with one entry after the last page.
    const std::map<uint32_t, size_t>& GetPageMap() const { return m_pageMap; }

    bool IsOpen() const { return m_pageInfo.IsOpen() && m_wordInfo.IsOpen(); }
    CViewerTechPageInfo& GetPageInfo() { return m_pageInfo; }
    const CViewerTechPageInfo& GetPageInfo() const { return m_pageInfo; }
    const CViewerTechWordInfo& GetWordInfo() const { return m_wordInfo; }
    const std::string& GetPath() const { return m_path; }

private:
    // The first page entry of the ordinal, or null.
    const SPageInfoEntry* EntryOf(uint16_t ordinal) const;
    void StoreLine(std::string_view text, uint64_t first, uint64_t last, uint16_t page);

    bool m_bStrip;
    CViewerTechPageInfo m_pageInfo;  // before the word information, which points to it
    CViewerTechWordInfo m_wordInfo;
    std::vector<ParagraphLine> m_ParagraphLines;
    std::map<uint32_t, size_t> m_pageMap;
    std::unordered_map<uint16_t, size_t> m_entryOfOrdinal;
    std::string m_path;
};
