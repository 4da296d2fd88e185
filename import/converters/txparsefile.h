// Transcript line readers for the tokenizer: each read gives one line of a
// written transcript followed by a line feed, so the tokenizer sees the
// transcript as a text of one line per transcript line. CTXParseFile opens
// the transcript through a session manager and walks its pages;
// CTXParseFileFly is handed its pages one at a time.
//
// Threads: one reader per thread.
#pragma once

#include "util/xfile.h"

#include <cstdint>
#include <memory>
#include <string>

class CTranscriptPage;
class CTXFile;
class CTXSessionMgr;

class CTXParseFile : public XFile {
public:
    // sessions: the module's manager (not owned); null: one of the
    // reader's own.
    explicit CTXParseFile(CTXSessionMgr* sessions = nullptr);
    ~CTXParseFile() override;

    // Opens the transcript (no password) and fetches page 0; false with
    // "TPF_SESSIONERR" or "TPF_OPENERR" pending.
    bool Open(const std::string& name, uint32_t mode) override;
    // Page index * 25 + the line number (at most 25): a progress value.
    int64_t GetPosition() const override;
    // The current line's text (cut to count - 2) and a line feed; 0 without
    // a current page.
    int32_t Read(void* buffer, uint32_t count) override;
    // Moves to the next line (and page); false when there is none.
    virtual bool NextLine();

    uint8_t GetLineNumber() const { return m_lineNumber; }
    uint16_t GetPageIndex() const { return m_pageIndex; }
    int32_t GetPagesWithoutLineNumbers() const { return m_pagesWithoutNumbers; }
    CTXFile* GetSession() const { return m_session; }
    CTranscriptPage* GetCurrentPage() const { return m_page; }

protected:
    int32_t ReadLine(CTranscriptPage* page, void* buffer, uint32_t count);

    uint8_t m_lineNumber = 1;
    uint8_t m_lineIndex = 0;
    uint16_t m_pageIndex = 0;
    int32_t m_pagesWithoutNumbers = 0;
    CTXSessionMgr* m_sessions;
    std::unique_ptr<CTXSessionMgr> m_ownSessions;
    CTXFile* m_session = nullptr;
    CTranscriptPage* m_page = nullptr;
};

class CTXParseFileFly : public CTXParseFile {
public:
    CTXParseFileFly();
    ~CTXParseFileFly() override;

    // Resets the counters; always true.
    bool Open(const std::string& name, uint32_t mode) override;
    // Makes page current (not owned): the page index moves on.
    void SetPage(CTranscriptPage* page);
    int64_t GetPosition() const override;
    int32_t Read(void* buffer, uint32_t count) override;
    // The next line of the page in hand; never fetches one.
    bool NextLine() override;

private:
    CTranscriptPage* m_flyPage = nullptr;
    uint8_t m_flyLineNumber = 1;
    uint8_t m_flyLineIndex = 0;
    uint16_t m_flyPageIndex = 0;
    bool m_started = false;
};
