// The OCR text of an image exhibit as an indexer source: the OCR XML file
// that bundle building writes (and the exhibit package hands out), read
// through XMLDoc. The root's "Page" children are the pages, in order; each
// Page's "Word" children its words in reading order, with the word as the
// element's text and its box as the decimal attributes "X1", "Y1", "X2",
// "Y2". Nothing else of the file is read, not even the root's name.
//
// Pages are numbered from 1 by their place, whatever their "PageNum" (or
// the older layout's "Number") says, so files of either layout of
// bundlebuild/ocr/ocrxmldoc.h index alike; the index rows carry 16-bit
// page numbers, so Page elements after the 65535th are not read. Box values
// are taken as the C library reads a decimal int (leading blanks, a sign,
// digits; anything else ends the number, none gives 0), held to the 32-bit
// range and cut to 16 bits ("70000" gives 4464).
//
// Failure: Open answers false for a file that does not load as XML or has
// no root element (the pass's 31); no messages of its own. Threads: one at
// a time.
#pragma once

#include "search/fileindexer.h"
#include "util/xmldoc.h"

#include <cstdint>
#include <memory>
#include <string>

class COcrFileIndexer : public CFileIndexer {
public:
    COcrFileIndexer() = default;
    ~COcrFileIndexer() override;

    bool Open(const std::string& path) override;
    // The number of Page elements read.
    uint32_t GetNumPages() override;
    bool GetNextOcrWord(const char*& text, uint16_t& page, uint16_t& x1, uint16_t& y1, uint16_t& x2,
                        uint16_t& y2) override;
    // Lets go of the elements and the document. Always true.
    [[nodiscard]] bool Close() override;

    // An attribute value as a box coordinate (see above).
    static uint16_t BoxValue(const std::string& text);

private:
    std::unique_ptr<XMLDoc> m_pDoc;
    XMLNodeList m_pages;
    uint32_t m_nPageCount = 0;
    uint32_t m_nPageIndex = 0;
    XMLNodePtr m_pPage = nullptr;
    XMLNodeList m_words;
    uint32_t m_nWordCount = 0;
    uint32_t m_nWordIndex = 0;
    XMLNodePtr m_pWord = nullptr;
    std::string m_text;
};
