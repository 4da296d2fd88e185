// The in-memory realtime transcript: the pages and lines of a realtime
// transcript file while it grows, in classes that derive the transcript
// library's page and line, so a realtime page goes wherever a page of a
// stored transcript goes.
//
// - CNumberedLineRT: a line with its page index and printed page number;
//   line number 0 marks a page marker, not a text line.
// - CTranscriptPageRT: a page holding its lines in a doubly linked list (the
//   base's pFirstLine / pNext list is kept equal to it, and so is the
//   base's row count, so the base's row readers work on it).
// - CTranscriptRT: the pages in order, with a lookup cursor, the page being
//   written and the rules for applying a line or a page marker.
// - CStreamQueue: the hold queue of lines that wait while the file is held.
//
// Ownership: the transcript owns its pages, a page its lines. The queue owns
// its nodes; the lines in it belong to whoever drains or destroys it (the
// realtime file), and the queue's destructor deletes lines still queued.
//
// Threads: nothing here is locked. The writer changes it on the feeding
// thread; readers step through pages and lines holding the realtime mutex
// (caselib/realtime/rtfile.h). Nothing throws but std::bad_alloc.
#pragma once

#include "transcript/txpage.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// Told of every change to a realtime transcript with its change kind (5: a
// line arrived). The realtime controller turns it into its event for the
// current transcript; unset, nothing is told.
using RealtimeChangeNotifier = std::function<void(int32_t changeKind)>;
inline constexpr int32_t kRealtimeChangeLine = 5;

class CNumberedLineRT : public CNumberedLine {
public:
    CNumberedLineRT(uint16_t pageIndex, uint32_t pageNumber, uint8_t lineNumber, std::string_view text);
    ~CNumberedLineRT() override;
    CNumberedLine* GetNext() const override { return pNextLine; }

    // Frees the old text and copies the new one.
    void SetText(std::string_view text);
    bool IsPageMarker() const { return bLineNumber == 0; }

    uint16_t wPageIndex = 0;
    uint32_t dwPageNumber = 0;
    uint8_t bAttr1 = 0;
    uint8_t bAttr2 = 0;
    CNumberedLineRT* pPrevLine = nullptr;
    CNumberedLineRT* pNextLine = nullptr;
};

class CTranscriptPageRT : public CTranscriptPage {
public:
    CTranscriptPageRT(uint16_t index, uint32_t pageNumber);
    // Deletes the lines from first to last.
    ~CTranscriptPageRT() override;

    // Realtime pages carry no page flags.
    uint32_t GetPageFlags() const override { return 0; }
    // Line position check: out2 (lastBreak) 0; false when the page has fewer
    // lines than lineNumber; else rowIndex = lineNumber. The column is not
    // looked at.
    bool GetRowIndex(int32_t lineNumber, int32_t column, int32_t* rowIndex,
                     int32_t* lastBreak = nullptr) const override;
    int32_t GetMaxText2Width() const override { return 0; }

    CTranscriptPageRT* GetNextPage() const { return pNextPage; }
    CNumberedLineRT* GetFirstLineRT() const { return pFirstLineRT; }
    CNumberedLineRT* GetLastLineRT() const { return pLastLineRT; }
    CNumberedLineRT* GetLineCursor() const { return pLineCursor; }
    uint16_t GetLineCountRT() const { return wLineCount; }

    // The line numbered n, stepping from the line cursor by the difference
    // of the numbers; it becomes the cursor. Null when the list ends
    // first or the page is empty.
    CNumberedLineRT* FindLine(uint8_t n);
    // Text of line n: out 0 and out2 n when given; false (buffer emptied)
    // when the line is missing; true with no buffer; else at most size - 1
    // characters, terminated.
    bool GetLineText(uint8_t n, char* buffer, uint32_t size, int32_t* out, int32_t* out2);
    // Inserts (replacing a line with the same page index and number, or
    // filling empty lines up to it); takes ownership of line. previous is
    // the last line of the page before this one, for the classification
    // of a replaced line.
    void Insert(CNumberedLineRT* line, const CNumberedLineRT* previousPageLast);
    // Removes and deletes the last line; nothing on an empty page.
    void RemoveLastLine();

    CTranscriptPageRT* pNextPage = nullptr;
    CTranscriptPageRT* pPrevPage = nullptr;

private:
    void Append(CNumberedLineRT* line);

    uint16_t wLineCount = 0;
    CNumberedLineRT* pFirstLineRT = nullptr;
    CNumberedLineRT* pLineCursor = nullptr;
    CNumberedLineRT* pLastLineRT = nullptr;
};

class CTranscriptRT {
public:
    CTranscriptRT() = default;
    ~CTranscriptRT();
    CTranscriptRT(const CTranscriptRT&) = delete;
    CTranscriptRT& operator=(const CTranscriptRT&) = delete;

    uint16_t GetPageCount() const { return wPageCount; }
    CTranscriptPageRT* GetFirstPage() const { return pFirstPage; }
    CTranscriptPageRT* GetLastPage() const { return pLastPage; }
    CTranscriptPageRT* GetCurrentPage() const { return pCurrentPage; }
    void SetCurrentPage(CTranscriptPageRT* page) { pCurrentPage = page; }

    // The page with that index, stepped to from the lookup cursor; it
    // becomes the cursor. Null when there is none.
    CTranscriptPageRT* FindPage(uint16_t index);
    // Appends a page numbered n unless the last page already carries n.
    // True when a page was appended.
    bool AppendPage(uint32_t n);
    // Deletes page i and every page after it; false when page i is missing.
    bool TruncateFrom(uint16_t i);
    // Applies a text line or a page marker (takes ownership).
    void Apply(CNumberedLineRT* line);

    void SetNotifier(RealtimeChangeNotifier notifier) { m_notifier = std::move(notifier); }
    CTranscriptPageRT* GetLookupCursor() const { return pLookupCursor; }

private:
    uint16_t wPageCount = 0;
    CTranscriptPageRT* pFirstPage = nullptr;
    CTranscriptPageRT* pLookupCursor = nullptr;
    CTranscriptPageRT* pCurrentPage = nullptr;
    CTranscriptPageRT* pLastPage = nullptr;
    RealtimeChangeNotifier m_notifier;
};

// Whether the transcript holds together: pages indexed 0, 1, ... in list
// order both ways and counted, each page's lines linked both ways and kept
// equal to the base's list, its line and row counts right, the cursors on
// pages and lines of their own. why (when given) says what failed. For
// tests and diagnostics; walks everything.
bool CheckTranscriptRT(const CTranscriptRT& transcript, std::string* why = nullptr);

// The hold queue.
class CStreamQueue {
public:
    CStreamQueue() = default;
    // Deletes the nodes and the lines still in them.
    ~CStreamQueue();
    CStreamQueue(const CStreamQueue&) = delete;
    CStreamQueue& operator=(const CStreamQueue&) = delete;

    // A line with the page index and line number of the tail's line
    // replaces it (the old one is deleted); otherwise it is enqueued.
    void Queue(CNumberedLineRT* line);
    void Enqueue(CNumberedLineRT* line);
    // The tail's line, or null when empty.
    CNumberedLineRT* Tail() const { return m_tail ? m_tail->line : nullptr; }
    // Removes the tail node and answers its line (the caller owns it); null
    // when empty.
    CNumberedLineRT* RemoveTail();
    // Removes the head node and answers its line; null when empty.
    CNumberedLineRT* PopHead();
    bool IsEmpty() const { return m_head == nullptr; }

private:
    struct CNodeSQ {
        CNodeSQ* next = nullptr;
        CNumberedLineRT* line = nullptr;
    };
    CNodeSQ* m_head = nullptr;
    CNodeSQ* m_tail = nullptr;
};
