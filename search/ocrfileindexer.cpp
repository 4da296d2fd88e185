#include "search/ocrfileindexer.h"

#include <climits>
#include <cstdlib>

namespace {

// Page numbers are 16 bits in the index rows.
constexpr uint32_t kMaxOcrPages = 0xFFFF;

}  // namespace

COcrFileIndexer::~COcrFileIndexer()
{
    (void)Close();  // a destructor has no one to tell
}

uint16_t COcrFileIndexer::BoxValue(const std::string& text)
{
    // The decimal reading of atoi, without its undefined overflow: a value
    // past the 32-bit range stays at its end.
    long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (value > INT32_MAX)
        value = INT32_MAX;
    else if (value < INT32_MIN)
        value = INT32_MIN;
    return uint16_t(uint32_t(int32_t(value)));
}

bool COcrFileIndexer::Open(const std::string& path)
{
    (void)Close();  // whatever was open is let go first
    m_pDoc = std::make_unique<XMLDoc>();
    if (!m_pDoc->Load(path, true)) {
        (void)Close();  // the failure above is the one answered
        return false;
    }
    const XMLNodePtr root = m_pDoc->GetRootElement();
    if (root == nullptr) {
        (void)Close();  // the failure above is the one answered
        return false;
    }
    m_pages = m_pDoc->SelectNodes(root, "Page");
    if (m_pages.size() > kMaxOcrPages)
        m_pages.resize(kMaxOcrPages);
    m_nPageCount = uint32_t(m_pages.size());
    m_nPageIndex = 0;
    m_nWordIndex = 0;
    m_nWordCount = 0;
    return true;
}

uint32_t COcrFileIndexer::GetNumPages()
{
    return m_nPageCount;
}

bool COcrFileIndexer::GetNextOcrWord(const char*& text, uint16_t& page, uint16_t& x1, uint16_t& y1, uint16_t& x2,
                                     uint16_t& y2)
{
    if (m_pDoc == nullptr)
        return false;
    for (;;) {
        if (m_nPageIndex >= m_nPageCount)
            return false;
        if (m_pPage == nullptr) {
            m_pPage = m_pages[m_nPageIndex];
            if (m_pPage == nullptr)
                return false;
            m_words = m_pDoc->SelectNodes(m_pPage, "Word");
            m_nWordCount = uint32_t(m_words.size());
            m_pWord = nullptr;
        }
        if (m_pWord == nullptr) {
            m_nWordIndex = 0;
        } else {
            m_pWord = nullptr;
            ++m_nWordIndex;
        }
        if (m_nWordIndex < m_nWordCount) {
            m_pWord = m_words[m_nWordIndex];
            if (m_pWord == nullptr)
                return false;
            break;
        }
        // The page's words are used up (or it had none).
        m_words.clear();
        m_nWordCount = 0;
        m_pPage = nullptr;
        ++m_nPageIndex;
    }
    m_text = m_pDoc->GetNodeText(m_pWord);
    text = m_text.c_str();
    page = uint16_t(m_nPageIndex + 1);
    x1 = BoxValue(m_pDoc->GetAttributeValue(m_pWord, "X1"));
    y1 = BoxValue(m_pDoc->GetAttributeValue(m_pWord, "Y1"));
    x2 = BoxValue(m_pDoc->GetAttributeValue(m_pWord, "X2"));
    y2 = BoxValue(m_pDoc->GetAttributeValue(m_pWord, "Y2"));
    return true;
}

bool COcrFileIndexer::Close()
{
    m_pWord = nullptr;
    m_pPage = nullptr;
    m_words.clear();
    m_pages.clear();
    m_pDoc.reset();
    m_text.clear();
    m_nPageCount = 0;
    m_nPageIndex = 0;
    m_nWordCount = 0;
    m_nWordIndex = 0;
    return true;
}
