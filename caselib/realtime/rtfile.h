// The realtime transcript file of one session. Three faces:
// - to the writers (the CAT feeds and the server road) the line sink
//   ITranscriptRT: a current page and line number, new pages, lines added,
//   taken back and replaced;
// - to the readers (views, the case word index, the session manager) an open
//   transcript file (CTXFile) whose pages are the in-memory realtime pages
//   (caselib/realtime/rttranscript.h);
// - on disk a text file to which every line and page break is appended:
//   a line is its text bytes then one byte 251; a page break is a form feed
//   and the new page number as exactly four characters ("%4.4d", cut to
//   four). Nothing is ever removed from it.
//
// CTranscriptFileRT carries the transcript-file face, the in-memory
// transcript, the hold queue and the realtime mutex; CTranscriptFileQVRT
// adds the sink, its counters, the text file and the session's messages.
//
// Threads: the sink runs on the thread that owns the feed, unlocked except
// ReplaceLastLine, which takes the realtime mutex (kRealtimeMutexName, a
// named mutex shared with every process) so that a reader stepping through
// pages and lines under the same mutex never sees half a replacement.
//
// Failures: a text file that cannot be opened or written is logged, and the
// lines stay in memory. Nothing throws but std::bad_alloc.
#pragma once

#include "caselib/realtime/rttranscript.h"
#include "caselib/realtime/rtwindow.h"
#include "platform/namedmutex/namedmutex.h"
#include "transcript/txfile.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class XFile;
class LRtmMsg;
struct RtMessageStoreContext;

// The mutex that orders a line replacement against readers' steps.
inline constexpr const char* kRealtimeMutexName = "BREVICK HARL QUOVELLA REALTIME MUTEX";
// How long the word index waits for it at most.
inline constexpr uint32_t kRealtimeReaderWaitMs = 5000;
// The byte after every line of the text file, and the page break.
inline constexpr uint8_t kRealtimeLineEnd = 251;
inline constexpr uint8_t kRealtimePageBreak = 12;
// The sink stops filling a page at this many lines in all.
inline constexpr int32_t kRealtimeMaxLines = 32760;
// Page indexes are 16 bits: a file holds at most this many pages, and a line
// that would start the next one is refused.
inline constexpr int32_t kRealtimeMaxPages = 0xFFFF;
// Lines per page is an 8-bit line number and 0 marks a page marker, so a
// page holds at most this many lines.
inline constexpr int32_t kRealtimeMaxLinesPerPage = 254;

// The line buffer the parsers fill: at most 127 characters, terminated.
class TextLineClass {
public:
    static constexpr size_t kCapacity = 128;

    TextLineClass() { m_text[0] = '\0'; }
    TextLineClass(const TextLineClass& other) { *this = other; }
    TextLineClass& operator=(const TextLineClass& other);

    const char* GetText() const { return m_text; }
    char* GetBuffer() { return m_text; }
    // Copies at most 127 characters.
    void SetText(std::string_view text);
    bool IsEmpty() const { return m_text[0] == '\0'; }

    int32_t m_value1 = -1;
    int32_t m_value2 = 0;

private:
    char m_text[kCapacity];
};

// The realtime messages of a session, as the message store loads them.
using LRtmMsgList = std::vector<LRtmMsg*>;

// The line sink every feed writes through (its slot order is kept).
class ITranscriptRT {
public:
    virtual ~ITranscriptRT() = default;
    // Adds the buffer's text as the next line; the further two arguments
    // are not used. True, or false when the line would start a page past
    // the file's last (kRealtimeMaxPages): it is then not added.
    virtual bool AddLine(TextLineClass* line, int32_t unused, const char* timestamp) = 0;
    virtual int32_t GetLinesPerPage() = 0;
    // The 0-based position within its page of the line at absolute index.
    virtual int32_t GetLineInPage(int32_t absoluteIndex) = 0;
    // Lines added minus lines taken back.
    virtual int32_t GetLineCount() = 0;
    // Starts the next page (the argument is not used). False, changing
    // nothing, when the file already holds its last page.
    virtual bool NewPage(int32_t unused) = 0;
    // Takes the last line back; answers the new last line (null when none)
    // and, when the buffer is empty, copies its text into it.
    virtual CNumberedLineRT* TakeBackLastLine(TextLineClass* line) = 0;
    // Takes the last line back and adds the buffer's text in its place,
    // under the realtime mutex.
    [[nodiscard]] virtual bool ReplaceLastLine(TextLineClass* line) = 0;
    // Constant answer (true), kept for the slot order.
    virtual bool Control(int32_t value) = 0;
    virtual void SetLinesPerPage(int32_t n) = 0;
    // On: lines wait in the hold queue. Off: they are applied in order.
    virtual void SetHold(bool on) = 0;
    // Constant answer (true), kept for the slot order.
    virtual bool Ready() = 0;
    // Flushes the text file; nothing while none is open.
    virtual void Flush() = 0;
    virtual std::string GetPath() = 0;
    virtual int32_t GetDepoLines() = 0;
    virtual void SetDepoLines(int32_t n) = 0;
    virtual const char* GetRestartID() = 0;
    // Hides (false) or shows and stores (true) the session's messages.
    virtual void MarkMessages(bool show) = 0;
    // Fills the current page with empty lines and starts the next one;
    // answers the number of lines added.
    virtual int32_t FillPage(int32_t n) = 0;
    virtual uint16_t GetPageCount() = 0;
    // Only while no line has been added; the first page takes the number.
    virtual void SetFirstPageNumber(int32_t n) = 0;
    virtual bool LoadMessages() = 0;
    // Created empty on first call; owned by the file (not the messages).
    virtual LRtmMsgList* GetMessages() = 0;
};

// A small interface of the case library's user-interface objects.
class CUIResponder {
public:
    virtual ~CUIResponder() = default;
    virtual uint32_t GetStyleFlags() const { return 0x200001; }
};

// Distinct printed page numbers in the order first added; the position of a
// number is the page index of its lines. At most kRealtimeMaxPages numbers.
// Lookups take constant time.
class CPageMap {
public:
    // Adds n unless present. False when n is absent and the map is full.
    bool Add(uint32_t n);
    // Renumbers the first page (before any line was written).
    void SetFirst(uint32_t n);
    // The position of n; -1 when absent.
    int32_t Find(uint32_t n) const;
    uint16_t GetCount() const { return static_cast<uint16_t>(m_numbers.size()); }
    bool IsFull() const { return m_numbers.size() >= static_cast<size_t>(kRealtimeMaxPages); }

private:
    std::vector<uint32_t> m_numbers;
    std::unordered_map<uint32_t, int32_t> m_positions;
};

// Sent by the session manager once it has registered the file's session.
inline constexpr uint32_t kRtFileSessionRegistered = 1038;
inline constexpr size_t kRtFileMaxWindows = 10;

class CTranscriptFileRT : public CTXFile {
public:
    CTranscriptFileRT();
    ~CTranscriptFileRT() override;

    // ---- the transcript-file face: the in-memory pages --------------------
    uint32_t GetFileType() const override;
    uint16_t GetPageCount() override;
    // The page (its hold count raised); null when there is none.
    CTranscriptPage* GetPage(uint32_t index) override;
    // Lowers the hold count of the page found by its own index.
    void ReleasePage(CTranscriptPage* page) override;
    bool MovePage(CTranscriptPage*& page, uint32_t index, CNumberedLine*& firstLine) override;
    uint32_t GetPageNumber(uint32_t index) override;
    // Realtime pages carry no page flags: no unnumbered pages.
    bool GetFlaggedPageCounts(uint16_t& leading, uint16_t& trailing) override;
    // The row of line lineNumber that holds column: from just after the
    // line feed before column (or 0) to the next line feed or the end.
    bool GetRowText(uint32_t index, uint32_t lineNumber, char* buffer, uint32_t bufferSize, uint32_t column,
                    uint32_t& rowStart) override;
    // The in-memory transcript is always there.
    bool IsFileOpen() const override;
    // n - 1 (0 for 0).
    uint32_t CountRowsBefore(uint32_t index, uint32_t n) override;
    int32_t GetMaxText2Width() override;
    int32_t GetMaxTextWidth() override;
    bool GetRowIndex(uint32_t index, uint32_t lineNumber, uint32_t column, int32_t& row) override;
    [[nodiscard]] bool WriteText(ITXTextSink& file, bool withPrecision, int32_t precision, int32_t numberPosition,
                                 bool includeText2, bool text2Left, bool doubleSpace, bool formFeed, int32_t margin,
                                 int32_t gap, bool forceNumbers, bool includeHeaderFooter) override;

    // ---- added operations ----------------------------------------------
    // Builds a page marker for the page and queues or applies it.
    virtual void NewPage(uint16_t pageIndex, uint32_t pageNumber);
    // Takes ownership; queued while held, else applied.
    virtual void AddLine(CNumberedLineRT* line);
    // The hold queue's last line while held, else the current page's last
    // line (null when it is empty).
    virtual CNumberedLineRT* GetLastLine();
    // Removes the last line (see the sink's take-back) and keeps lineInPage.
    virtual void RemoveLastLine(uint8_t& lineInPage);
    // The text file's name, set once; later calls keep it. True.
    virtual bool SetFileName(const std::string& path);
    // Constant answers, kept for the slot order.
    virtual bool Extra1() { return true; }
    virtual bool Extra2() { return false; }
    virtual bool Extra3() { return false; }

    // Saves the in-memory pages as an electronic transcript at path (title
    // "Realtime Transcript", no password). False when the temporary lump
    // file cannot be named or written, or the final file not written.
    [[nodiscard]] bool SaveAsTranscript(const std::string& path);

    // The path readers open it by (the session's ".rtx" path).
    void SetSessionPath(const std::string& path) { SetPath(path); }
    const std::string& GetTextFileName() const { return m_textFileName; }
    // Told of every applied line (the realtime controller's change).
    void SetChangeNotifier(RealtimeChangeNotifier notifier);
    bool IsHeld() const { return m_hold != 0; }
    CTranscriptRT& GetTranscript() { return *m_transcript; }

    // The windows told of the file's notifications: at most
    // kRtFileMaxWindows, each once. False when the list is full or the
    // window is null or already listed.
    bool AddWindow(IRtWindow* window);
    void RemoveWindow(IRtWindow* window);
    // Sends the message to every listed window in the order they came.
    void SendToWindows(uint32_t message, uintptr_t wParam, intptr_t lParam);
    size_t GetWindowCount() const { return m_windows.size(); }

    // The realtime mutex as a reader takes it around a step through pages
    // and lines (at most kRealtimeReaderWaitMs by default).
    bool LockForReading(uint32_t timeoutMs = kRealtimeReaderWaitMs) { return m_mutex.Lock(timeoutMs); }
    void UnlockForReading() { m_mutex.Unlock(); }

protected:
    void Notify(int32_t kind);
    // Applies the queued lines in order and clears the hold flag.
    void ReleaseHold();
    // What the sink's GetLineInPage answers: the walk over the pages in
    // order, subtracting each page's line count while the index is not below
    // it, served from the table of where each page's lines start. Changes to
    // the in-memory pages must come through this class (not GetTranscript())
    // for the table to follow them.
    int32_t LineInPageOf(int32_t absoluteIndex);

    int32_t m_hold = 0;
    std::unique_ptr<CTranscriptRT> m_transcript;
    std::unique_ptr<CStreamQueue> m_queue;
    std::string m_textFileName;
    platform::namedmutex::NamedMutex m_mutex;
    RealtimeChangeNotifier m_notifier;
    std::vector<IRtWindow*> m_windows;

private:
    // Applies a line or page marker to the in-memory pages and marks the
    // table stale after the page it changed.
    void ApplyNow(CNumberedLineRT* line);
    void PageChanged(size_t index, bool removed);

    // For page i of the in-memory list (i < m_startsValid): the page and the
    // number of lines on the pages before it. A change to page i's lines
    // leaves entries up to i right; removing page i leaves those before it.
    std::vector<CTranscriptPageRT*> m_startPages;
    std::vector<int32_t> m_lineStarts;
    size_t m_startsValid = 0;
};

class CTranscriptFileQVRT : public CTranscriptFileRT, public ITranscriptRT, public CUIResponder {
public:
    explicit CTranscriptFileQVRT(int32_t sessionNumber);
    ~CTranscriptFileQVRT() override;

    using CTranscriptFileRT::AddLine;
    using CTranscriptFileRT::NewPage;

    // ---- ITranscriptRT ---------------------------------------------------
    bool AddLine(TextLineClass* line, int32_t unused, const char* timestamp) override;
    int32_t GetLinesPerPage() override { return m_linesPerPage; }
    int32_t GetLineInPage(int32_t absoluteIndex) override;
    int32_t GetLineCount() override { return m_lineCount; }
    bool NewPage(int32_t unused) override;
    CNumberedLineRT* TakeBackLastLine(TextLineClass* line) override;
    [[nodiscard]] bool ReplaceLastLine(TextLineClass* line) override;
    bool Control(int32_t) override { return true; }
    // Kept within 1 .. kRealtimeMaxLinesPerPage (the line number is 8 bits).
    void SetLinesPerPage(int32_t n) override;
    void SetHold(bool on) override;
    bool Ready() override { return true; }
    void Flush() override;
    std::string GetPath() override { return GetFileName(); }
    int32_t GetDepoLines() override { return m_depoLines; }
    void SetDepoLines(int32_t n) override { m_depoLines = n; }
    const char* GetRestartID() override { return "RestartID"; }
    void MarkMessages(bool show) override;
    int32_t FillPage(int32_t n) override;
    uint16_t GetPageCount() override { return CTranscriptFileRT::GetPageCount(); }
    void SetFirstPageNumber(int32_t n) override;

    // True once a line or page was refused because the file holds
    // kRealtimeMaxPages pages: AddLine then answers false for a line that
    // would start a further page, NewPage false, and nothing is written.
    bool IsFull() const { return m_full; }
    bool LoadMessages() override;
    LRtmMsgList* GetMessages() override;

    // The parsers' take-back: the line count is kept; answers the restored
    // text's length minus one, or 0.
    int32_t TakeBackIntoBuffer(TextLineClass* line);

    // Where the session's message store lives and whose messages it holds
    // (the case's project folder, the user, the channel's users); asked at
    // every store operation. Unset: no case is open and nothing is stored.
    void SetMessageContext(std::function<RtMessageStoreContext()> provider);
    // Run after every half second that ReplaceLastLine waits for the
    // realtime mutex (the user-interface thread's event pump).
    void SetWaitPump(std::function<void()> pump);
    int32_t GetSessionNumber() const { return m_sessionNumber; }
    int32_t GetCurrentPageNumber() const { return m_currentPage; }
    uint8_t GetLineInCurrentPage() const { return m_lineInPage; }

protected:
    // Appends a line (its text and 251) and/or a page break (pageNumber >= 0)
    // to the text file, opening it at the first call. 0 on failure (logged).
    int32_t UpdateFile(const std::string_view* line, int32_t pageNumber);

private:
    // Marks the file full and logs it, once.
    void SayFull();

    std::unique_ptr<XFile> m_textFile;
    std::function<void()> m_waitPump;
    int32_t m_linesPerPage = 25;
    int32_t m_lineCount = 0;
    int32_t m_currentPage = 1;
    uint8_t m_lineInPage = 0;
    CPageMap m_pageMap;
    int32_t m_sessionNumber = 0;
    int32_t m_depoLines = 0;
    bool m_messagesLoaded = false;
    bool m_full = false;
    std::unique_ptr<LRtmMsgList> m_messages;
    std::function<RtMessageStoreContext()> m_messageContext;
};
