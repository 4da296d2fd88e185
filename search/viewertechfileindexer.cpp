/*
 * Serves one document's words and page count by passing each call on to a content indexer that
 * exists from Open to Close. Without one, callers get zero pages and no words.
 */
#include "search/viewertechfileindexer.h"

#include "util/xfilename.h"

CViewerTechFileIndexer::CViewerTechFileIndexer(IVTImgCacheFileIdFinder* engine, bool repair)
    : m_pEngine(engine), m_bRepair(repair)
{
}

CViewerTechFileIndexer::~CViewerTechFileIndexer()
{
    (void)Close();  // a destructor has no one to tell
}

std::unique_ptr<CViewerTechContentIndexer> CViewerTechFileIndexer::CreateContentIndexer()
{
    return std::make_unique<CViewerTechContentIndexer>();
}

bool CViewerTechFileIndexer::Open(const std::string& path)
{
    if (CBuildProgressWrap* progress = Progress())
        progress->SetStatus("Opening Content...");
    (void)Close();  // whatever was open is let go first
    m_strTitle = XFileName(path).GetTitle();
    m_pContent = CreateContentIndexer();
    // The content indexer stays in place when its Open fails, so ContentIndexer() can still be
    // asked until Close.
    return m_pContent->Open(path, m_bRepair);
}

uint32_t CViewerTechFileIndexer::GetNumPages()
{
    return m_pContent != nullptr ? m_pContent->GetNumPages() : 0;
}

bool CViewerTechFileIndexer::GetNextContentWord(const char*& text, uint16_t& page, uint32_t& offset, uint8_t& line)
{
    if (m_pContent == nullptr || !m_pContent->GetNextWord(m_strWord, page, m_nOffset, line))
        return false;
    // text points into m_strWord, so it holds only until the next call.
    text = m_strWord.c_str();
    offset = m_nOffset;
    return true;
}

bool CViewerTechFileIndexer::Close()
{
    m_pContent.reset();
    return true;
}
