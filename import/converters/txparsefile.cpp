/*
 * Feeds a transcript to a tokenizer as plain text, one line per Read. CTXParseFile holds one
 * session and one page at a time: Open fetches page 0, NextLine swaps pages, and the destructor
 * gives both back. CTXParseFileFly shares ReadLine but keeps its own page and counters, since its
 * pages arrive through SetPage and it opens no session. Read does not move on, so a caller has to
 * pair it with NextLine.
 */
#include "import/converters/txparsefile.h"

#include "transcript/sessionmgr.h"
#include "transcript/txfile.h"
#include "transcript/txpage.h"
#include "transcript/txreader.h"
#include "util/xerr.h"

#include <algorithm>
#include <cstring>

CTXParseFile::CTXParseFile(CTXSessionMgr* sessions) : m_sessions(sessions)
{
    if (m_sessions == nullptr) {
        m_ownSessions = std::make_unique<CTXSessionMgr>();
        m_sessions = m_ownSessions.get();
    }
}

CTXParseFile::~CTXParseFile()
{
    if (m_session != nullptr) {
        // The page came from the session and so goes back first. The reader's own manager is a
        // member and outlives this body, so the close below can still use it.
        m_session->ReleasePage(m_page);
        m_page = nullptr;
        (void)m_sessions->CloseSession(m_session);  // the transcript was only read, and a destructor has no one to tell
    }
}

bool CTXParseFile::Open(const std::string& name, uint32_t)
{
    m_lineNumber = 1;
    m_lineIndex = 0;
    m_pageIndex = 0;
    m_pagesWithoutNumbers = 0;
    // Held until the destructor gives it back.
    m_session = OpenTranscriptForReading(m_sessions, name).TakeFile();
    if (m_session == nullptr) {
        XErrSetError("TPF_SESSIONERR", "Could not get transcript file session.");
        return false;
    }
    m_page = m_session->GetPage(0);
    if (m_page == nullptr) {
        XErrSetError("TPF_OPENERR", "Could not retrieve first page of imported transcript.");
        return false;
    }
    if (m_page->GetPageFlags() & 2)
        ++m_pagesWithoutNumbers;
    return true;
}

int64_t CTXParseFile::GetPosition() const
{
    return int64_t{m_pageIndex} * 25 + std::min<int64_t>(m_lineNumber, 25);
}

int32_t CTXParseFile::ReadLine(CTranscriptPage* page, void* buffer, uint32_t count)
{
    if (page == nullptr || count < 2)
        return 0;
    CNumberedLine* line = page->GetLine(m_lineIndex);
    if (line == nullptr)
        return 0;
    const std::string_view text = line->GetTextView();
    // Two bytes stay free for the line feed and the null: a count of 10 takes up to 8 characters
    // and returns at most 9, the null not counted.
    const size_t length = std::min<size_t>(text.size(), count - 2);
    char* out = static_cast<char*>(buffer);
    std::memcpy(out, text.data(), length);
    out[length] = '\n';
    out[length + 1] = 0;
    m_lineNumber = line->bLineNumber;
    return static_cast<int32_t>(length + 1);
}

int32_t CTXParseFile::Read(void* buffer, uint32_t count)
{
    return ReadLine(m_page, buffer, count);
}

bool CTXParseFile::NextLine()
{
    if (m_page == nullptr)
        return false;
    ++m_lineIndex;
    // The index has eight bits, so the page is left after index 254 at the latest, before the
    // counter can wrap.
    if (m_lineIndex >= m_page->GetLineCount() || m_lineIndex >= 255 || m_lineIndex == 0) {
        m_session->ReleasePage(m_page);
        m_page = nullptr;
        ++m_pageIndex;
        m_lineIndex = 0;
        m_lineNumber = 1;
        if (m_pageIndex < m_session->GetPageCount())
            m_page = m_session->GetPage(m_pageIndex);
        if (m_page != nullptr && (m_page->GetPageFlags() & 2))
            ++m_pagesWithoutNumbers;
    }
    return m_page != nullptr;
}

CTXParseFileFly::CTXParseFileFly() = default;

CTXParseFileFly::~CTXParseFileFly() = default;

bool CTXParseFileFly::Open(const std::string&, uint32_t)
{
    m_flyLineNumber = 1;
    m_flyLineIndex = 0;
    m_flyPageIndex = 0;
    m_started = false;
    return true;
}

void CTXParseFileFly::SetPage(CTranscriptPage* page)
{
    m_flyPage = page;
    if (m_started)
        ++m_flyPageIndex;
    m_started = true;
    m_flyLineIndex = 0;
    m_flyLineNumber = 1;
}

int64_t CTXParseFileFly::GetPosition() const
{
    return int64_t{m_flyPageIndex} * 25 + std::min<int64_t>(m_flyLineNumber, 25);
}

int32_t CTXParseFileFly::Read(void* buffer, uint32_t count)
{
    // ReadLine works on the base class's index and number, so the index goes in first and the
    // number is fetched afterwards; an empty read keeps the old number.
    m_lineIndex = m_flyLineIndex;
    const int32_t got = ReadLine(m_flyPage, buffer, count);
    if (got > 0)
        m_flyLineNumber = m_lineNumber;
    return got;
}

bool CTXParseFileFly::NextLine()
{
    if (m_flyPage == nullptr)
        return false;
    ++m_flyLineIndex;
    return m_flyLineIndex < m_flyPage->GetLineCount() && m_flyLineIndex < 255 && m_flyLineIndex != 0;
}
