// A native document inside an exhibit package as an indexer source: each
// Open makes a new content indexer (viewertechcontentindexer.h) over the
// package and hands out its words with page, character offset and line;
// Close deletes it. After the pass the engine asks the content indexer
// (ContentIndexer()) whether the package's page XML was repaired.
//
// Failure: Open answers the content indexer's Open (false: the pass's 31).
// Threads: one at a time, the build's.
#pragma once

#include "search/fileindexer.h"
#include "search/viewertechcontentindexer.h"

#include <cstdint>
#include <memory>
#include <string>

// The engine's look-up of word-block files, which it hands every native
// indexer it makes.
class IVTImgCacheFileIdFinder;

class CViewerTechFileIndexer : public CFileIndexer {
public:
    // engine is kept and not used here (may be null); repair: whether the
    // content indexer may repair the package's page XML.
    CViewerTechFileIndexer(IVTImgCacheFileIdFinder* engine, bool repair);
    ~CViewerTechFileIndexer() override;

    // Shows "Opening Content..." on the running pass's progress, closes,
    // keeps the file's title and opens a new content indexer on the path.
    bool Open(const std::string& path) override;
    // The content indexer's page count, 0 without one.
    uint32_t GetNumPages() override;
    bool GetNextContentWord(const char*& text, uint16_t& page, uint32_t& offset, uint8_t& line) override;
    // Deletes the content indexer. Always true.
    [[nodiscard]] bool Close() override;

    // The content indexer of the last Open, null after Close.
    CViewerTechContentIndexer* ContentIndexer() const { return m_pContent.get(); }
    // The exhibit file's name without folder and extension, from the last
    // Open.
    const std::string& Title() const { return m_strTitle; }
    IVTImgCacheFileIdFinder* Engine() const { return m_pEngine; }
    bool Repair() const { return m_bRepair; }

protected:
    // A new content indexer; tests give one that feeds words of their own.
    virtual std::unique_ptr<CViewerTechContentIndexer> CreateContentIndexer();

private:
    IVTImgCacheFileIdFinder* m_pEngine;
    bool m_bRepair;
    std::unique_ptr<CViewerTechContentIndexer> m_pContent;
    std::string m_strWord;
    uint32_t m_nOffset = 0;
    std::string m_strTitle;
};
