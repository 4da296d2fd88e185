/*
 * Hands a realtime transcript's lines to the index build, one per call. Open obtains a reader from
 * the source and fixes the page count, GetNextLine walks the pages while holding one at a time,
 * and Close gives everything back. The position is kept in members, so each call goes on where the
 * last one stopped.
 */
#include "search/rtxfileindexer.h"

namespace {

constexpr uint32_t kSpeechStartFlags = 0x3000;
constexpr uint32_t kSpeechKindMask = 0x0E;
// What a packed transcript point can address.
constexpr uint32_t kMaxPages = 0x10000;
constexpr uint32_t kMaxLinesOnPage = 0xFF;

}  // namespace

CRtxFileIndexer::CRtxFileIndexer(IRealtimeTranscriptSource* source) : m_pSource(source) {}

CRtxFileIndexer::~CRtxFileIndexer()
{
    (void)Close();  // a destructor has no one to tell
}

bool CRtxFileIndexer::Open(const std::string& path)
{
    (void)Close();  // whatever was open is let go first
    if (m_pSource == nullptr)
        return false;
    m_pReader = m_pSource->OpenReader(path);
    if (m_pReader == nullptr)
        return false;
    m_pReader->Prepare();
    m_nPageIndex = 0;
    m_nLineCounter = 0;
    // Read once, so pages added after Open are not seen.
    m_nPageCount = m_pReader->GetPageCount();
    return true;
}

uint32_t CRtxFileIndexer::GetNumPages()
{
    return m_nPageCount;
}

bool CRtxFileIndexer::GetNextLine(const char*& text, bool& speechStart, uint8_t& kind, uint16_t& page,
                                  uint8_t& line, uint16_t& printedPage, uint8_t& printedLine)
{
    if (m_pReader == nullptr || m_bEnded)
        return false;
    for (;;) {
        if (m_nPageIndex >= m_nPageCount || m_nPageIndex >= kMaxPages)
            return false;
        if (m_pPage == nullptr) {
            m_pPage = m_pReader->GetPage(m_nPageIndex);
            if (m_pPage == nullptr) {
                // One page the reader cannot give is no end of the
                // transcript: the pages after it are still read.
                ++m_nPageIndex;
                continue;
            }
            m_nLineCounter = 0;
        }
        // The cap is tested before asking for a line, so the counter never passes 255 and fits the
        // 8 bits it is given below.
        m_pLine = m_nLineCounter < kMaxLinesOnPage ? m_pPage->GetNextLine() : nullptr;
        if (m_pLine != nullptr) {
            ++m_nLineCounter;
            break;
        }
        m_pReader->ReleasePage(m_pPage);
        m_pPage = nullptr;
        m_nLineCounter = 0;
        ++m_nPageIndex;
    }
    // m_bEnded makes later calls stop too, even if the line has been finished meanwhile. The page
    // stays held until Close.
    if (m_pPage->IsFinalPage() && m_pLine->IsOpen()) {
        m_bEnded = true;
        return false;
    }
    const char* lineText = m_pLine->GetText();
    const uint32_t flags = m_pLine->GetFlags();
    text = lineText != nullptr ? lineText : "";
    speechStart = (flags & kSpeechStartFlags) != 0;
    // For flags 0x1002 speechStart is true and kind is 2.
    kind = uint8_t(flags & kSpeechKindMask);
    page = uint16_t(m_nPageIndex);
    line = uint8_t(m_nLineCounter);
    printedPage = m_pPage->GetPageNumber();
    printedLine = m_pLine->GetLineNumber();
    return true;
}

bool CRtxFileIndexer::Close()
{
    if (m_pReader != nullptr) {
        // The page goes first, since giving it back needs the reader still open.
        if (m_pPage != nullptr)
            m_pReader->ReleasePage(m_pPage);
        m_pSource->CloseReader(m_pReader);
    }
    m_pReader = nullptr;
    m_pPage = nullptr;
    m_pLine = nullptr;
    m_nPageCount = 0;
    m_nPageIndex = 0;
    m_nLineCounter = 0;
    m_bEnded = false;
    return true;
}
