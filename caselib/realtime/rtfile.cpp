/*
 * Numbers incoming lines into pages, keeps them in memory for readers and appends them to a text
 * file. The sink's AddLine works out page and line number, turns the page number into a page index
 * through CPageMap, and hands a new numbered line to the base class, which queues it during a hold
 * or applies it at once. The text file is written immediately in both cases, so a hold delays only
 * the in-memory pages. Taking lines back changes memory and the counters but not the text file.
 * Applying and removing lines also shortens the table of line starts, which LineInPageOf extends
 * again when asked.
 */
#include "caselib/realtime/rtfile.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "caselib/realtime/rtmsgstore.h"
#include "transcript/stream/auxdata.h"
#include "transcript/txwriter.h"
#include "platform/fs/fs.h"
#include "util/nativepath.h"
#include "util/xerr.h"
#include "util/xfile.h"
#include "util/xfilesys.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

// ---- TextLineClass -----------------------------------------------------------

TextLineClass& TextLineClass::operator=(const TextLineClass& other)
{
    if (this != &other) {
        // The buffer is copied whole, not up to its terminator, and the last byte is set apart.
        // The copy is therefore terminated even if someone filled all 128 bytes through GetBuffer.
        std::memcpy(m_text, other.m_text, kCapacity - 1);
        m_text[kCapacity - 1] = '\0';
        m_value1 = other.m_value1;
        m_value2 = other.m_value2;
    }
    return *this;
}

void TextLineClass::SetText(std::string_view text)
{
    // Longer text is cut without notice: 200 characters give n = 127, and the terminator lands on
    // the last byte, m_text[127]. m_value1 and m_value2 keep their values.
    const size_t n = std::min(text.size(), kCapacity - 1);
    std::memcpy(m_text, text.data(), n);
    m_text[n] = '\0';
}

// ---- CPageMap ----------------------------------------------------------------

bool CPageMap::Add(uint32_t n)
{
    // This test comes before the one for a full map, so a number already present still succeeds
    // when no further number fits.
    if (m_positions.count(n) != 0)
        return true;
    // The count is 16 bits, as page indexes are.
    if (IsFull())
        return false;
    // The position is the size before the push, so this line must stay ahead of push_back: with 1
    // and 2 in the map, adding 7 gives it position 2.
    m_positions.emplace(n, static_cast<int32_t>(m_numbers.size()));
    m_numbers.push_back(n);
    return true;
}

void CPageMap::SetFirst(uint32_t n)
{
    if (m_numbers.empty())
        return;
    m_numbers.front() = n;
    // Rare (before the first line): the positions are built again, each
    // number at its first place, as a search from the front finds it.
    m_positions.clear();
    // Going from back to front lets the lowest position win for a repeated number: with 5, 2, 5
    // the number 5 is first given 2 and then overwritten with 0.
    for (size_t i = m_numbers.size(); i-- > 0;)
        m_positions[m_numbers[i]] = static_cast<int32_t>(i);
}

int32_t CPageMap::Find(uint32_t n) const
{
    const auto it = m_positions.find(n);
    return it == m_positions.end() ? -1 : it->second;
}

// ---- CTranscriptFileRT -------------------------------------------------------

CTranscriptFileRT::CTranscriptFileRT()
    : CTXFile(kTXFileDefaultBuckets), m_transcript(std::make_unique<CTranscriptRT>()),
      m_queue(std::make_unique<CStreamQueue>())
{
    m_fileType = kTXFileTypeRealtime;
    // The transcript starts with one page numbered 1 at index 0. The derived class puts 1 into its
    // page map at position 0 to match, so the two must change together.
    m_transcript->AppendPage(1);
    // A mutex that does not open is only logged and the file stays usable; ReplaceLastLine then
    // goes on without the lock.
    if (!m_mutex.Open(kRealtimeMutexName))
        SDLOG_ERROR(std::string("Could not open the realtime mutex: ") + std::strerror(errno));
}

CTranscriptFileRT::~CTranscriptFileRT() = default;

bool CTranscriptFileRT::AddWindow(IRtWindow* window)
{
    if (!window || m_windows.size() >= kRtFileMaxWindows ||
        std::find(m_windows.begin(), m_windows.end(), window) != m_windows.end())
        return false;
    m_windows.push_back(window);
    return true;
}

void CTranscriptFileRT::RemoveWindow(IRtWindow* window)
{
    // A window that is not listed is no error: remove then finds nothing and erase gets an empty
    // range.
    m_windows.erase(std::remove(m_windows.begin(), m_windows.end(), window), m_windows.end());
}

void CTranscriptFileRT::SendToWindows(uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    // A window may leave the list while it handles the message.
    const std::vector<IRtWindow*> windows = m_windows;
    // The loop walks the copy but looks each pointer up in the live list before using it, because
    // a window removed by an earlier handler may already be destroyed. A window added during the
    // broadcast is not in the copy and first hears the next message.
    for (IRtWindow* window : windows)
        if (std::find(m_windows.begin(), m_windows.end(), window) != m_windows.end())
            (void)window->OnWindowMessage(message, wParam, lParam);  // a window's answer to a broadcast has no reader
}

void CTranscriptFileRT::SetChangeNotifier(RealtimeChangeNotifier notifier)
{
    // The copy must come before the move, or m_notifier would receive an emptied function. Both
    // objects need one: this class notifies through its own copy after writing a line to the text
    // file.
    m_notifier = notifier;
    m_transcript->SetNotifier(std::move(notifier));
}

void CTranscriptFileRT::Notify(int32_t kind)
{
    if (m_notifier)
        m_notifier(kind);
}

uint32_t CTranscriptFileRT::GetFileType() const
{
    return kTXFileTypeRealtime;
}

uint16_t CTranscriptFileRT::GetPageCount()
{
    return m_transcript->GetPageCount();
}

CTranscriptPage* CTranscriptFileRT::GetPage(uint32_t index)
{
    // Without this test the cast to 16 bits would wrap, and index 65536 would find page 0.
    if (index > 0xFFFF)
        return nullptr;
    CTranscriptPageRT* page = m_transcript->FindPage(static_cast<uint16_t>(index));
    // The raised count must be matched by a ReleasePage call, as MovePage does for the page it
    // leaves.
    if (page)
        page->AddRef();
    return page;
}

void CTranscriptFileRT::ReleasePage(CTranscriptPage* page)
{
    if (page == nullptr)
        return;
    // The argument only supplies its index; the count is lowered on the page the transcript has at
    // that index, and nothing happens when it has none.
    if (CTranscriptPageRT* found = m_transcript->FindPage(page->wPageIndex))
        found->Release();
}

bool CTranscriptFileRT::MovePage(CTranscriptPage*& page, uint32_t index, CNumberedLine*& firstLine)
{
    // The hold on the old page is given up before the next one is taken, so a reader stepping
    // through the file keeps one hold at a time. The answer is true even past the end, so callers
    // must recognise the end by a null page.
    ReleasePage(page);
    page = nullptr;
    firstLine = nullptr;
    if (index == GetPageCount())
        return true;
    page = GetPage(index);
    if (page)
        firstLine = page->GetFirstLine();
    return true;
}

uint32_t CTranscriptFileRT::GetPageNumber(uint32_t index)
{
    // FindPage is used here rather than GetPage because GetPage would raise the hold count, and
    // nothing here would lower it again.
    CTranscriptPageRT* page = index <= 0xFFFF ? m_transcript->FindPage(static_cast<uint16_t>(index)) : nullptr;
    return page ? page->dwPageNumber : 0;
}

bool CTranscriptFileRT::GetFlaggedPageCounts(uint16_t& leading, uint16_t& trailing)
{
    leading = trailing = 0;
    return true;
}

bool CTranscriptFileRT::GetRowText(uint32_t index, uint32_t lineNumber, char* buffer, uint32_t bufferSize,
                                   uint32_t column, uint32_t& rowStart)
{
    // The buffer is emptied before any lookup, so a failed call leaves an empty string in it.
    // rowStart is not written on failure.
    if (buffer && bufferSize > 0)
        buffer[0] = '\0';
    CTranscriptPageRT* page = index <= 0xFFFF ? m_transcript->FindPage(static_cast<uint16_t>(index)) : nullptr;
    if (page == nullptr || lineNumber > 0xFF)
        return false;
    const CNumberedLineRT* line = page->FindLine(static_cast<uint8_t>(lineNumber));
    if (line == nullptr)
        return false;
    const std::string_view text = line->GetTextView();
    // A column past the end is pulled back to the end of the text, then the start moves left to
    // just after a line feed. For "ab\ncdef" and column 5 it stops at 3, so rowStart is 3 and the
    // row is "cdef".
    uint32_t start = std::min<uint32_t>(column, static_cast<uint32_t>(text.size()));
    while (start > 0 && text[start - 1] != '\n')
        --start;
    rowStart = start;
    if (buffer && bufferSize > 0) {
        uint32_t n = 0;
        // Copying stops at a line feed, a zero byte or the end of the text, and n + 1 keeps room
        // for the terminator: a buffer of 4 takes "cde" from "cdef".
        while (start + n < text.size() && text[start + n] != '\0' && text[start + n] != '\n' && n + 1 < bufferSize)
            ++n;
        std::memcpy(buffer, text.data() + start, n);
        buffer[n] = '\0';
    }
    return true;
}

bool CTranscriptFileRT::IsFileOpen() const
{
    return true;
}

uint32_t CTranscriptFileRT::CountRowsBefore(uint32_t, uint32_t n)
{
    return n > 0 ? n - 1 : 0;
}

int32_t CTranscriptFileRT::GetMaxText2Width()
{
    return 0;
}

int32_t CTranscriptFileRT::GetMaxTextWidth()
{
    return 88;
}

bool CTranscriptFileRT::GetRowIndex(uint32_t index, uint32_t lineNumber, uint32_t column, int32_t& row)
{
    CTranscriptPageRT* page = index <= 0xFFFF ? m_transcript->FindPage(static_cast<uint16_t>(index)) : nullptr;
    if (page == nullptr)
        return false;
    return page->GetRowIndex(static_cast<int32_t>(lineNumber), static_cast<int32_t>(column), &row, nullptr);
}

bool CTranscriptFileRT::WriteText(ITXTextSink& file, bool withPrecision, int32_t precision, int32_t numberPosition,
                                  bool includeText2, bool text2Left, bool doubleSpace, bool formFeed, int32_t margin,
                                  int32_t gap, bool forceNumbers, bool includeHeaderFooter)
{
    bool ok = true;
    for (CTranscriptPageRT* page = m_transcript->GetFirstPage(); page && ok; page = page->GetNextPage())
        ok = page->WriteText(file, withPrecision, precision, numberPosition, includeText2, text2Left, doubleSpace,
                             formFeed, margin, gap, forceNumbers, includeHeaderFooter);
    return ok;
}

void CTranscriptFileRT::NewPage(uint16_t pageIndex, uint32_t pageNumber)
{
    SDLOG_DEBUG("");
    // Line number 0 makes this a page marker. It travels through the same queue as the lines, so
    // pages and lines are applied in the order they arrived after a hold.
    auto* marker = new CNumberedLineRT(pageIndex, pageNumber, 0, {});
    if (m_hold)
        m_queue->Queue(marker);
    else
        ApplyNow(marker);
}

void CTranscriptFileRT::AddLine(CNumberedLineRT* line)
{
    if (m_hold)
        m_queue->Queue(line);
    else
        ApplyNow(line);
}

void CTranscriptFileRT::ApplyNow(CNumberedLineRT* line)
{
    // Both values are read before Apply takes the line over; the pointer is not used after that
    // call.
    const bool marker = line->IsPageMarker();
    const uint16_t index = line->wPageIndex;
    m_transcript->Apply(line);
    if (marker) {
        // A marker that starts the numbering again removes its page and all
        // after it.
        PageChanged(index, true);
    } else if (const CTranscriptPageRT* page = m_transcript->GetCurrentPage()) {
        // The page that changed is taken from the transcript after Apply, as the current page is
        // the one the line went to.
        PageChanged(page->wPageIndex, false);
    } else {
        PageChanged(0, true);
    }
}

void CTranscriptFileRT::PageChanged(size_t index, bool removed)
{
    // The valid part can only shrink here. With 5 valid entries, a change to the lines of page 2
    // leaves 3, since the start of page 2 depends only on the pages before it; removing page 2
    // leaves 2.
    m_startsValid = std::min(m_startsValid, removed ? index : index + 1);
}

int32_t CTranscriptFileRT::LineInPageOf(int32_t absoluteIndex)
{
    if (m_startsValid == 0) {
        CTranscriptPageRT* first = m_transcript->GetFirstPage();
        if (first == nullptr)
            return absoluteIndex;
        m_startPages.assign(1, first);
        m_lineStarts.assign(1, 0);
        m_startsValid = 1;
    }
    // Stale entries are cut off first, since their page pointers may belong to removed pages. The
    // loop then walks only pages not yet in the table, so repeated questions do not start again
    // from the first page.
    m_startPages.resize(m_startsValid);
    m_lineStarts.resize(m_startsValid);
    // Extend the table until a page ends beyond the index or the pages end.
    for (;;) {
        CTranscriptPageRT* last = m_startPages.back();
        const int32_t end = m_lineStarts.back() + last->GetLineCountRT();
        if (absoluteIndex < end || last->GetNextPage() == nullptr)
            break;
        m_startPages.push_back(last->GetNextPage());
        m_lineStarts.push_back(end);
        ++m_startsValid;
    }
    // The walk stops at the first page whose lines end beyond the index,
    // the page before the first that starts beyond it; past every page it
    // answers what is left after the last.
    const auto after = std::upper_bound(m_lineStarts.begin() + 1, m_lineStarts.end(), absoluteIndex);
    const size_t page = static_cast<size_t>(after - m_lineStarts.begin()) - 1;
    const int32_t left = absoluteIndex - m_lineStarts[page];
    if (page + 1 == m_startsValid && left >= m_startPages[page]->GetLineCountRT())
        return left - m_startPages[page]->GetLineCountRT();
    return left;
}

CNumberedLineRT* CTranscriptFileRT::GetLastLine()
{
    if (m_hold && m_queue->Tail() && !m_queue->Tail()->IsPageMarker())
        return m_queue->Tail();
    CTranscriptPageRT* page = m_transcript->GetCurrentPage();
    return page ? page->GetLastLineRT() : nullptr;
}

void CTranscriptFileRT::RemoveLastLine(uint8_t& lineInPage)
{
    // A line still in the queue never reached the pages, so it is simply deleted. The table stays
    // valid and lineInPage is left alone; the callers set their number from GetLastLine
    // afterwards.
    if (m_hold && m_queue->Tail() && !m_queue->Tail()->IsPageMarker()) {
        delete m_queue->RemoveTail();
        return;
    }
    // The last line is on the current page unless its lines were all taken
    // back (or it was just begun): then on the nearest page before it that
    // has lines. Afterwards the current page is the one of the line then
    // last, so that the next take-back and GetLastLine find it.
    CTranscriptPageRT* page = m_transcript->GetCurrentPage();
    while (page && !page->GetLastLineRT() && page->pPrevPage)
        page = page->pPrevPage;
    if (page) {
        page->RemoveLastLine();
        PageChanged(page->wPageIndex, false);
    }
    // If the removal emptied the page, this steps back again. When page 2 held one line and page 1
    // holds 25, page 1 becomes current and lineInPage becomes 25; with no line left anywhere it
    // becomes 0.
    while (page && !page->GetLastLineRT() && page->pPrevPage)
        page = page->pPrevPage;
    if (page)
        m_transcript->SetCurrentPage(page);
    lineInPage = page && page->GetLastLineRT() ? page->GetLastLineRT()->bLineNumber : 0;
}

bool CTranscriptFileRT::SetFileName(const std::string& path)
{
    if (m_textFileName.empty())
        m_textFileName = path;
    return true;
}

void CTranscriptFileRT::ReleaseHold()
{
    // The hold flag is cleared only once the queue is empty. A line added while another is being
    // applied therefore still joins the queue and keeps its place, instead of overtaking the
    // waiting ones.
    while (CNumberedLineRT* line = m_queue->PopHead())
        ApplyNow(line);
    m_hold = 0;
}

// Works in two stages: the pages go to a temporary file, from which WriteFinalFile makes the one
// at path. Only applied lines are saved; those waiting in the hold queue are not included.
bool CTranscriptFileRT::SaveAsTranscript(const std::string& path)
{
    XFileSys fs;
    std::string temp;
    if (!fs.MakeTempFileName("~ptx", temp))
        return false;
    bool written = false;
    {
        // The inner block destroys the writer before the temporary file is read by WriteFinalFile
        // and removed.
        CTXWriteFile writer;
        if (writer.Create(temp)) {
            written = true;
            for (CTranscriptPageRT* page = m_transcript->GetFirstPage(); page && written; page = page->GetNextPage())
                written = writer.WritePage(*page);
            // Finish stands first so that it runs even after a page failed; the other order would
            // skip it.
            written = writer.Finish() && written;
        }
    }
    bool saved = false;
    if (written) {
        CTXAuxData aux;
        aux.Reset();
        aux.szTitle = "Realtime Transcript";
        saved = WriteFinalFile(temp, path, false, 1, aux, 0, std::string(), true);
    }
    const NativePath native{StoredPath(temp)};
    // The temporary file is removed after success and failure alike. A file that does not exist is
    // no error, as Create may have failed, and a failed removal is reported without changing the
    // result.
    if (platform::fs::Current().Remove(native.c_str()) != 0 && errno != ENOENT) {
        // errno is saved first because the calls that follow may change it.
        const int error = errno;
        const std::string number = std::to_string(error);
        XErrReport(XFileErrObj::CodeForErrno(error), temp.c_str(), number.c_str());
    }
    return saved;
}

// ---- CTranscriptFileQVRT -----------------------------------------------------

CTranscriptFileQVRT::CTranscriptFileQVRT(int32_t sessionNumber) : m_sessionNumber(sessionNumber)
{
    m_pageMap.Add(1);
}

// The destructor is defined here because the header only declares XFile, and destroying the
// unique_ptr needs the complete type. Close is called explicitly so that its failure can be
// logged.
CTranscriptFileQVRT::~CTranscriptFileQVRT()
{
    if (m_textFile) {
        if (!m_textFile->Close())
            SDLOG_ERROR("Could not close file: " + GetTextFileName());
    }
}

void CTranscriptFileQVRT::SetLinesPerPage(int32_t n)
{
    m_linesPerPage = std::clamp(n, 1, kRealtimeMaxLinesPerPage);
}

void CTranscriptFileQVRT::SayFull()
{
    if (m_full)
        return;
    m_full = true;
    SDLOG_ERROR("The realtime transcript " + GetTextFileName() + " holds " + std::to_string(kRealtimeMaxPages) +
                " pages, its most; further lines are not recorded");
}

bool CTranscriptFileQVRT::AddLine(TextLineClass* line, int32_t, const char*)
{
    int32_t page = m_currentPage;
    int32_t lineInPage = m_lineInPage + 1;
    if (m_linesPerPage < lineInPage) {
        ++page;
        lineInPage = 1;
    }
    // A page past the last index would take index 0 and overwrite the
    // first page's lines: the line is refused instead, nothing changed.
    if (page != m_currentPage && !m_pageMap.Add(static_cast<uint32_t>(page))) {
        SayFull();
        return false;
    }
    int32_t position = m_pageMap.Find(static_cast<uint32_t>(page));
    if (position < 0) {
        // A page number set while the map holds several pages is not in it;
        // its lines go to the first page's index, unless that is full.
        if (m_pageMap.IsFull()) {
            SayFull();
            return false;
        }
        position = 0;
    }
    m_currentPage = page;
    // The cast loses nothing: the number is at most m_linesPerPage, which SetLinesPerPage keeps
    // within 254.
    m_lineInPage = static_cast<uint8_t>(lineInPage);
    ++m_lineCount;
    // A null buffer is added as an empty line and is counted like any other.
    const std::string_view text = line ? std::string_view(line->GetText()) : std::string_view();
    CTranscriptFileRT::AddLine(new CNumberedLineRT(static_cast<uint16_t>(position),
                                                   static_cast<uint32_t>(m_currentPage), m_lineInPage, text));
    // The -1 means no page break. The text file gets breaks only from NewPage, even when this line
    // began a page by overflow. A failed write does not change the answer, as the line is already
    // in memory.
    UpdateFile(&text, -1);
    return true;
}

int32_t CTranscriptFileQVRT::GetLineInPage(int32_t absoluteIndex)
{
    return LineInPageOf(absoluteIndex);
}

bool CTranscriptFileQVRT::NewPage(int32_t)
{
    // The number is added before the counters move, so a refusal changes nothing. If lines were
    // taken back across a page break, the next number is already in the map and its old index is
    // used again.
    if (!m_pageMap.Add(static_cast<uint32_t>(m_currentPage + 1))) {
        SayFull();
        return false;
    }
    ++m_currentPage;
    m_lineInPage = 0;
    UpdateFile(nullptr, m_currentPage);
    return true;
}

CNumberedLineRT* CTranscriptFileQVRT::TakeBackLastLine(TextLineClass* line)
{
    RemoveLastLine(m_lineInPage);
    CNumberedLineRT* last = GetLastLine();
    --m_lineCount;
    if (last) {
        m_lineInPage = last->bLineNumber;
        m_currentPage = static_cast<int32_t>(last->dwPageNumber);
        if (line && line->IsEmpty())
            line->SetText(last->GetTextView());
    }
    return last;
}

int32_t CTranscriptFileQVRT::TakeBackIntoBuffer(TextLineClass* line)
{
    RemoveLastLine(m_lineInPage);
    CNumberedLineRT* last = GetLastLine();
    if (last == nullptr)
        return 0;
    m_lineInPage = last->bLineNumber;
    m_currentPage = static_cast<int32_t>(last->dwPageNumber);
    if (last->nTextLength == 0 || line == nullptr)
        return 0;
    // Unlike TakeBackLastLine, this overwrites whatever the buffer holds. The result is the index
    // of the last character: "HELLO" gives 4. A result of 0 can mean a single character as well as
    // no text.
    line->SetText(last->GetTextView());
    return static_cast<int32_t>(std::strlen(line->GetText())) - 1;
}

namespace {

// Gives the realtime mutex back on every way out.
class RealtimeMutexTake {
public:
    explicit RealtimeMutexTake(platform::namedmutex::NamedMutex& m) : m_mutex(m) {}
    ~RealtimeMutexTake()
    {
        if (m_held)
            m_mutex.Unlock();
    }
    // Copies are forbidden because each would unlock the mutex when destroyed, though it was taken
    // once.
    RealtimeMutexTake(const RealtimeMutexTake&) = delete;
    RealtimeMutexTake& operator=(const RealtimeMutexTake&) = delete;
    void Take(const std::function<void()>& pump)
    {
        constexpr uint32_t kSliceMs = 500;
        // Waiting in slices lets the pump run between attempts, so the waiting thread can go on
        // handling events. There is no overall limit while the mutex is open. m_held keeps the
        // last result, which tells the destructor whether there is something to unlock.
        while (!(m_held = m_mutex.Lock(kSliceMs))) {
            if (!m_mutex.IsOpen())
                return;  // no mutex to wait for: go on unlocked
            if (pump)
                pump();
        }
    }

private:
    platform::namedmutex::NamedMutex& m_mutex;
    bool m_held = false;
};

}  // namespace

void CTranscriptFileQVRT::SetWaitPump(std::function<void()> pump)
{
    m_waitPump = std::move(pump);
}

bool CTranscriptFileQVRT::ReplaceLastLine(TextLineClass* line)
{
    // Declared outside the try block, so the mutex stays held while a handler reports an exception
    // and is released on return.
    RealtimeMutexTake take(m_mutex);
    try {
        // Taking the mutex inside the try block also catches what the pump throws.
        take.Take(m_waitPump);
        TakeBackLastLine(line);
        if (line && !line->IsEmpty())
            AddLine(line, 0, nullptr);
    } catch (CSDException* caught) {
        ReportSDException(TakeException(caught).release(), nullptr, true);
    } catch (CException* caught) {
        ReportMFCException(TakeException(caught).release(), nullptr);
    } catch (...) {
        ReportUnknownException(nullptr);
    }
    return true;
}

void CTranscriptFileQVRT::SetHold(bool on)
{
    if (on)
        m_hold = 1;
    else
        ReleaseHold();
}

void CTranscriptFileQVRT::Flush()
{
    if (m_textFile && m_textFile->IsOpen() && !m_textFile->Flush())
        SDLOG_ERROR("Could not update file: " + GetTextFileName());
}

int32_t CTranscriptFileQVRT::FillPage(int32_t n)
{
    if (m_lineCount == 0)
        return 0;
    // The lines on the page: the last line's position counts from 0.
    const int32_t c = GetLineInPage(m_lineCount - 1) + 1;
    const int32_t d = m_linesPerPage;
    int32_t added = 0;
    TextLineClass empty;
    while (c + added < d && m_lineCount < kRealtimeMaxLines) {
        // The empty lines go through the normal sink, so they raise m_lineCount, which the loop
        // tests, and are written to the text file too.
        AddLine(&empty, 0, nullptr);
        ++added;
    }
    NewPage(n);
    return added;
}

void CTranscriptFileQVRT::SetFirstPageNumber(int32_t n)
{
    if (m_lineCount != 0)
        return;
    // The number is kept in three places that must agree: the counter, the page map and the
    // in-memory page. With n = 10 the first line gets page number 10 at index 0, and the next page
    // becomes 11 at index 1.
    m_currentPage = n;
    // The first page carries the number too, or its lines would say n while
    // readers and the saved transcript show page 1.
    if (m_pageMap.GetCount() == 1)
        m_pageMap.SetFirst(static_cast<uint32_t>(n));
    CTranscriptPageRT* first = m_transcript->GetFirstPage();
    // Only a sole page without lines is renumbered, so lines already in memory never end up under
    // a different page number.
    if (first && first == m_transcript->GetLastPage() && first->GetLineCountRT() == 0)
        first->dwPageNumber = static_cast<uint32_t>(n);
}

int32_t CTranscriptFileQVRT::UpdateFile(const std::string_view* line, int32_t pageNumber)
{
    if (!m_textFile) {
        // The object is kept even if opening fails, so the open is tried once; later calls stop at
        // the IsOpen test below and log the failure.
        m_textFile = std::make_unique<XFile>();
        // Opened in place (not created): the session made the file, and
        // every byte is appended to what is there.
        if (!m_textFile->Open(GetTextFileName(), kXFileReadWrite | kXFileShareDenyWrite)) {
            char message[256];
            std::snprintf(message, sizeof message, "%s", std::strerror(static_cast<int>(m_textFile->GetLastSystemError())));
            SDLOG_ERROR(std::string("CTranscriptFileQVRT::UpdateFile - Could not open file: ") + message);
            return 0;
        }
        if (m_textFile->Seek(0, 2) < 0) {
            SDLOG_ERROR("Could not update file: " + GetTextFileName());
            return 0;
        }
    }
    if (!m_textFile->IsOpen()) {
        SDLOG_ERROR("Could not update file: " + GetTextFileName());
        return 0;
    }
    if (line) {
        // The text and its end byte in one write: a line costs one call.
        char bytes[TextLineClass::kCapacity + 1];
        // The array has 129 bytes, so text of up to 128 fits together with its end byte. Text from
        // a TextLineClass has at most 127; a longer view takes the two writes below.
        const bool fits = line->size() < sizeof bytes;
        if (fits) {
            std::memcpy(bytes, line->data(), line->size());
            bytes[line->size()] = static_cast<char>(kRealtimeLineEnd);
        }
        const uint8_t end = kRealtimeLineEnd;
        // Both writes of the long form belong to the second branch of the conditional, and the end
        // byte is not attempted if the text failed.
        if (fits ? !m_textFile->Write(bytes, static_cast<uint32_t>(line->size() + 1))
                 : !m_textFile->Write(line->data(), static_cast<uint32_t>(line->size())) ||
                       !m_textFile->Write(&end, 1)) {
            SDLOG_ERROR(std::string("Could not update file: ") +
                        std::strerror(static_cast<int>(m_textFile->GetLastSystemError())));
            return 0;
        }
        // Sent only after the write succeeded, so anyone who reads the text file on this notice
        // finds the line handed over.
        Notify(kRealtimeChangeLine);
    }
    if (pageNumber >= 0) {
        char number[16];
        std::snprintf(number, sizeof number, "%4.4d", pageNumber);
        // The break has a fixed length of five bytes. Page 7 gives "0007" after the break byte,
        // while 12345 is cut to "1234".
        char bytes[5] = {static_cast<char>(kRealtimePageBreak), number[0], number[1], number[2], number[3]};
        if (!m_textFile->Write(bytes, sizeof bytes)) {
            SDLOG_ERROR(std::string("Could not update file: ") +
                        std::strerror(static_cast<int>(m_textFile->GetLastSystemError())));
            return 0;
        }
    }
    return 1;
}

// ---- messages ----------------------------------------------------------------

void CTranscriptFileQVRT::SetMessageContext(std::function<RtMessageStoreContext()> provider)
{
    m_messageContext = std::move(provider);
}

LRtmMsgList* CTranscriptFileQVRT::GetMessages()
{
    if (!m_messages)
        m_messages = std::make_unique<LRtmMsgList>();
    return m_messages.get();
}

bool CTranscriptFileQVRT::LoadMessages()
{
    if (m_messagesLoaded)
        return true;
    if (m_messageContext) {
        // The context is fetched anew for this one operation, so a change of case or users is
        // picked up without keeping a store open.
        CRtMessageStore store(m_messageContext(), m_sessionNumber);
        store.Load(*GetMessages());
    }
    // The flag is set even when there is no context, so the store is read at most once for each
    // file object.
    m_messagesLoaded = true;
    return true;
}

void CTranscriptFileQVRT::MarkMessages(bool show)
{
    if (!m_messageContext)
        return;
    CRtMessageStore store(m_messageContext(), m_sessionNumber);
    // GetMessages creates the list if needed, so marking before any load works on an empty list.
    store.Mark(*GetMessages(), show);
}
