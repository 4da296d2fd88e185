// A realtime transcript as an indexer source. The transcript is read
// through a source the engine's caller supplies (the case library's
// realtime transcript classes); the indexer relies only on the operations
// below. A realtime transcript grows while it is indexed: its final page
// may end in a line still being written ("open"), and the source counts as
// ended just before that line, so a line in the making is never indexed.
// A page the reader cannot give is passed over; the pages after it are
// read.
//
// Pages are 0-based indexes, lines are counted from 1 on each page by
// their place. Positions are packed in 16 bits of page and 8 of line: pages
// after the 65536th and lines after a page's 255th are not delivered
// (a count the reader reports is never trusted further than that).
//
// Ownership: the source is not owned and must outlive the indexer; a reader
// is opened and closed through the source, pages are given back through
// the reader. Threads: one at a time, the build's.
#pragma once

#include "search/fileindexer.h"

#include <cstdint>
#include <string>

// One line of a realtime page.
class IRealtimeTranscriptLine {
public:
    // Zero-terminated text, or null for none.
    virtual const char* GetText() = 0;
    // The printed line number.
    virtual uint8_t GetLineNumber() = 0;
    // 0x1000 a question or answer starts here, 0x2000 a colloquy; bits 0x0E
    // the kind (2 question, 4 answer, 8 colloquy).
    virtual uint32_t GetFlags() = 0;
    // Still being written.
    virtual bool IsOpen() = 0;

protected:
    ~IRealtimeTranscriptLine() = default;
};

// One page of a realtime transcript, held from GetPage to ReleasePage.
class IRealtimeTranscriptPage {
public:
    // The printed page number.
    virtual uint16_t GetPageNumber() = 0;
    // The page's next line on each call, null after the last; a line stays
    // valid while its page is held.
    virtual IRealtimeTranscriptLine* GetNextLine() = 0;
    // The last page written so far.
    virtual bool IsFinalPage() = 0;

protected:
    ~IRealtimeTranscriptPage() = default;
};

// A realtime transcript opened for reading.
class IRealtimeTranscriptReader {
public:
    // Called once right after opening, before the page count is read.
    virtual void Prepare() = 0;
    virtual uint32_t GetPageCount() = 0;
    // The page of a 0-based index, or null.
    virtual IRealtimeTranscriptPage* GetPage(uint32_t index) = 0;
    virtual void ReleasePage(IRealtimeTranscriptPage* page) = 0;

protected:
    ~IRealtimeTranscriptReader() = default;
};

// Opens readers over realtime transcripts by path.
class IRealtimeTranscriptSource {
public:
    // A reader, or null when the transcript cannot be opened.
    virtual IRealtimeTranscriptReader* OpenReader(const std::string& path) = 0;
    // Ends the reader's use.
    virtual void CloseReader(IRealtimeTranscriptReader* reader) = 0;

protected:
    ~IRealtimeTranscriptSource() = default;
};

class CRtxFileIndexer : public CFileIndexer {
public:
    // source may be null: every Open then fails.
    explicit CRtxFileIndexer(IRealtimeTranscriptSource* source);
    ~CRtxFileIndexer() override;

    bool Open(const std::string& path) override;
    uint32_t GetNumPages() override;
    bool GetNextLine(const char*& text, bool& speechStart, uint8_t& kind, uint16_t& page, uint8_t& line,
                     uint16_t& printedPage, uint8_t& printedLine) override;
    // Gives back the page, closes the reader. Always true.
    [[nodiscard]] bool Close() override;

private:
    IRealtimeTranscriptSource* m_pSource;
    IRealtimeTranscriptReader* m_pReader = nullptr;
    uint32_t m_nPageCount = 0;
    uint32_t m_nPageIndex = 0;
    IRealtimeTranscriptPage* m_pPage = nullptr;
    IRealtimeTranscriptLine* m_pLine = nullptr;
    uint32_t m_nLineCounter = 0;
    // An open line on the final page was reached.
    bool m_bEnded = false;
};
