// The plain-text converter: the pre-parser's items become transcript pages.
#include "import/converters/converters.h"
#include "import/converters/structfinder.h"
#include "import/converters/txparsefile.h"
#include "import/converters/workingtx.h"

#include "transcript/stream/auxdata.h"
#include "transcript/txfile.h"
#include "transcript/txpage.h"
#include "transcript/txwriter.h"
#include "util/settings.h"
#include "util/xerr.h"
#include "util/xfile.h"
#include "base/lascii.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>
#include <sys/stat.h>

namespace {

// Borrowed pointer, set through SetTextConversionUI. While it is null a conversion runs without
// questions or a progress display, and an error in a wizard run goes to XErrShowMessage.
ITXConversionUI* g_ui = nullptr;

// The context must be the very CTextToPvxConverter pointer that Convert registers, because the
// cast back from void* has no check.
bool EventThunk(int32_t code, int32_t flags, int32_t found, int32_t expected, void* context, int32_t& answer)
{
    return static_cast<CTextToPvxConverter*>(context)->OnParserEvent(code, flags, found, expected, answer);
}

// An empty string counts as blank, since the search then finds nothing. A tab or carriage return
// makes the text non-blank.
bool IsBlankText(const std::string& text)
{
    return text.find_first_not_of(" \n") == std::string::npos;
}

std::string Replace12(std::string text, int32_t first, int32_t second)
{
    // Replaces the first occurrence of a key and ignores a missing one. With 7 and 5, "Line number
    // %1 found when %2 was expected." becomes "Line number 7 found when 5 was expected."
    auto put = [&text](const char* key, int32_t value) {
        const size_t at = text.find(key);
        if (at != std::string::npos)
            text.replace(at, 2, std::to_string(value));
    };
    put("%1", first);
    put("%2", second);
    return text;
}

// The block of video start points at the head of a Timaro source: skipped.
void SkipVideoStartPoints(XFile& source)
{
    char buffer[4096];
    source.Seek(0, 0);
    const int32_t got = source.Read(buffer, sizeof buffer);
    const int32_t length = got > 0 ? got : 0;
    // The terminator keeps strncmp and sscanf inside the buffer and costs one byte of content: a
    // read of 100 bytes leaves 99 to scan, which is why the bounds below use length - 1.
    if (length > 0)
        buffer[length - 1] = 0;  // the last byte stands as the terminator
    else
        buffer[0] = 0;
    // Seventeen is the 16 characters of the tag plus the terminator. Without the tag the file is
    // rewound, so the parser gets the text from its first byte.
    if (length < 17 || std::strncmp(buffer, "MPEGSTARTPOINTS:", 16) != 0) {
        source.Seek(0, 0);
        return;
    }
    // start moves only after an entry has been parsed whole. A malformed entry therefore ends the
    // block and stays in the text, while the tag itself is skipped even when no entry follows it.
    int32_t start = 16;
    int32_t at = 16;
    for (;;) {
        int32_t colon = -1;
        for (int32_t i = at; i < length - 1 && i < at + 260; ++i) {
            if (buffer[i] == ':') {
                colon = i;
                break;
            }
        }
        if (colon < 0 || colon + 2 >= length - 1)
            break;
        int a = 0, b = 0, c = 0, d = 0, used = 0;
        // %n does not add to the count sscanf returns, so 4 means that all the numbers were read.
        // used stays 0 when the closing semicolon is missing, and that second test rejects such an
        // entry.
        if (std::sscanf(buffer + colon + 2, "%d %d^%d^%d;%n", &a, &b, &c, &d, &used) != 4 || used == 0)
            break;
        // One byte beyond the semicolon is skipped unseen, then any further line-end characters.
        // With the colon at 20 and "1 02^03^04;" starting at 22, used is 11 and next is 34; after
        // a CR LF pair, 34 is the LF and the loop moves on to 35.
        int32_t next = colon + 2 + used + 1;
        while (next < length - 1 && (buffer[next] == '\r' || buffer[next] == '\n'))
            ++next;
        if (next > length - 1)
            break;
        start = next;
        at = next;
    }
    source.Seek(start, 0);
}

}  // namespace

void SetTextConversionUI(ITXConversionUI* ui)
{
    g_ui = ui;
}

ITXConversionUI* GetTextConversionUI()
{
    return g_ui;
}

// --- CTextToPvxConverter

CTextToPvxConverter::CTextToPvxConverter() : CTXConverterBase("plain text") {}

CTextToPvxConverter::~CTextToPvxConverter() = default;

// Stays silent without a wizard, leaving the error to the caller, and after a cancel, which is not
// a failure to report.
void CTextToPvxConverter::ReportFailure()
{
    if (m_wizard == nullptr || m_cancelled)
        return;
    if (g_ui != nullptr)
        g_ui->ShowError();
    else
        XErrShowMessage();  // the wizard leaves the message to the converter
}

// Pulls lines from the parser and hands them to AddLine, which writes each page as it completes.
// Returns true only when nothing failed, the user did not cancel and Finish closed the output.
// Without a layout it returns at once, before any file is touched.
bool CTextToPvxConverter::Convert()
{
    m_cancelled = false;
    if (!m_layoutSet)
        return false;
    bool failed = false;
    XFile source;
    std::unique_ptr<CBaseTXPreParser> parser;
    if (!source.Open(m_source, kXFileModeRead)) {
        failed = true;
    } else {
        parser.reset(CreateParser(source));
        m_parser = parser.get();
        if (!parser)
            failed = true;
    }
    m_pageCount = 0;
    m_furtherCount = 0;
    m_firstPage = m_layout.nFirstPage;
    m_linesPerPage = m_layout.nLinesPerPage;
    if (!failed && !BeginProgress(source.GetLength()))
        failed = true;
    if (!failed) {
        parser->SetCallback(EventThunk, this);
        // -1 stands for "no page finished yet" and appears as such in the log until the first page
        // is complete.
        m_lastPageNumber = -1;
        m_pagesNoLineNums = 0;
        std::string text, stamp, lineOne, previousLineOne;
        int32_t page = 0, line = 0, flags = 0;
        bool ok = parser->GetLine(text, stamp, page, line, flags);
        while (ok) {
            // A refusal here is recorded as a cancel and not as a failure, so no error message
            // follows.
            if (!UpdateProgress(parser->GetPosition(), line, std::max(m_lastPageNumber, page))) {
                m_cancelled = true;
                break;
            }
            // The end marker brings no line to store. Leaving the loop with ok still true keeps
            // this from counting as a parser failure.
            if (flags & TXPRE_END)
                break;
            if (line == 1) {
                // The count becomes 1 once a numbered page opens with a first line unlike those of
                // the two pages before it. Pages opening with A and then B set it; A, a line of
                // spaces, then A do not, because the older first line still matches. Once set, it
                // stays set for the conversion.
                if (m_furtherCount == 0 && !IsBlankText(text) && !lineOne.empty() && !(flags & TXPRE_NOLINENUMBERS) &&
                    !QVFC::AsciiEqualNoCase(lineOne, text) && !QVFC::AsciiEqualNoCase(previousLineOne, text))
                    m_furtherCount = 1;
                previousLineOne = lineOne;
                lineOne = text;
            }
            if (!AddLine(text, stamp, page, line, flags)) {
                failed = true;
                break;
            }
            if (flags & TXPRE_LASTONPAGE) {
                if (m_pageCount == 0) {
                    m_time = parser->GetTokenizer().m_wLastTime;
                    m_firstPage = page;
                }
                // Raised only after AddLine, which uses the count as the zero-based index of the
                // page it writes.
                ++m_pageCount;
                m_lastPageNumber = page;
                if ((flags & TXPRE_NOLINENUMBERS) || m_layout.nInitialPagesNoLineNums == -1)
                    ++m_pagesNoLineNums;
            }
            // TXPRE_LASTPAGE alone does not stop the loop; the last page must also be complete, or
            // its remaining lines would be lost.
            if ((flags & TXPRE_LASTONPAGE) && (flags & TXPRE_LASTPAGE))
                break;
            ok = parser->GetLine(text, stamp, page, line, flags);
        }
        // A pre-parser that stops (a read error, a token too long, an
        // inconsistent page) fails the conversion: a cut transcript is no
        // success.
        if (!ok && !m_cancelled)
            failed = true;
        // Replaces any value that parser events 4 and 5 put there during the run.
        m_linesPerPage = parser->GetLinesPerPage();
    }
    if (failed)
        ReportFailure();
    bool success = !failed && !m_cancelled;
    // Finish stands first in the condition because it has to run on every path: it closes the log
    // and releases the writer. Its own failure is reported only if nothing went wrong earlier, so
    // one conversion does not show two messages.
    if (!Finish() && success) {
        success = false;
        ReportFailure();
    }
    EndProgress();
    if (parser) {
        // Copied before the parser is destroyed, since the tokenizer that holds the segments
        // belongs to it. This also happens after a failure or a cancel.
        m_videoSegments = parser->GetTokenizer().m_videoSegments;
        m_videoSources.clear();
        for (const auto& [name, segment] : m_videoSegments) {
            STXVideoSourceEntry entry;
            entry.strName = segment.strFileName;
            entry.strLabel = segment.strFullPath;
            entry.strTime = segment.strStartTime;
            entry.nHours = segment.nHours;
            entry.nMinutes = segment.nMinutes;
            entry.nSeconds = segment.nSeconds;
            m_videoSources.emplace(name, entry);
        }
    }
    // The borrowed pointer is cleared before its object goes, and the parser goes before the file
    // it was attached to is closed.
    m_parser = nullptr;
    parser.reset();
    (void)source.Close();  // read only
    return success;
}

// Creates the output, then the parser, and returns a parser that the caller owns. On null the
// writer may already exist; Convert still calls Finish, which releases it.
CBaseTXPreParser* CTextToPvxConverter::CreateParser(XFile& source)
{
    m_writer.reset(new (std::nothrow) CWorkingTranscript);
    if (!m_writer) {
        XErrReport("XERR_OUTOFMEMORY");
        return nullptr;
    }
    if (!m_writer->Create(m_output))
        return nullptr;
    int32_t dos = 0;
    GetInt("AssumeDosAscii", dos, 0);
    (void)WriteInt("AssumeDosAscii", dos);  // the key always exists
    auto* parser = new (std::nothrow) CTXPreParser(dos != 0);
    if (parser == nullptr) {
        XErrReport("XERR_OUTOFMEMORY");
        return nullptr;
    }
    std::string lower = m_source;
    // The lambda takes unsigned char because tolower is undefined for negative values, which path
    // bytes above 127 can be where char is signed.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    // The match may lie anywhere in the path, so it is only a first sieve: SkipVideoStartPoints
    // rewinds when the tag is absent. It must run before Attach, so that the parser is attached at
    // the position it leaves.
    if (lower.find(".pts") != std::string::npos)
        SkipVideoStartPoints(source);
    if (!parser->Attach(&source)) {
        delete parser;
        return nullptr;
    }
    parser->SetLinesPerPage(m_layout.nLinesPerPage);
    parser->SetFirstPageNumber(m_layout.nFirstPage);
    parser->SetFirstNumberedPage(m_layout.nInitialPagesNoLineNums);
    parser->SetNumberPagesWithoutNumbers(m_layout.nApplyLineNumsToUnnumbered);
    parser->SetLastNumberedPage(m_layout.nLastPageWithLineNums);
    parser->SetPageNumbersFromFirstNumberedPage(m_layout.nApplyFromFirstNumbered);
    parser->SetPageNumbersPresent(m_layout.nPageNumsPresent);
    parser->SetFooterLineIsText(m_layout.nIncludeFooters);
    OpenLog();
    return parser;
}

// Collects lines into m_page and writes the page when a line carries TXPRE_LASTONPAGE. False means
// that memory ran out or the page was not written, and it ends the conversion.
bool CTextToPvxConverter::AddLine(const std::string& text, const std::string& timeStamp, int32_t pageNumber,
                                  int32_t lineNumber, int32_t flags)
{
    // Made on the first call for a page, even one without a body line, so a page with nothing but
    // a header or footer is still written.
    if (!m_page) {
        m_page.reset(new (std::nothrow) CTranscriptPage(static_cast<uint16_t>(m_pageCount), 0));
        if (!m_page) {
            XErrReport("XERR_OUTOFMEMORY");
            return false;
        }
    }
    // Line number 0 means the text is no body line. Its flags still count below, as it may carry a
    // header or footer or end the page.
    if (lineNumber != 0) {
        const std::string_view body(text.data(), std::min(text.size(), kTXMaxLineText));
        const std::string_view second(timeStamp.data(), std::min<size_t>(timeStamp.size(), 255));
        if (m_page->AddLine(static_cast<uint8_t>(lineNumber), body, second) == nullptr) {
            XErrReport("XERR_OUTOFMEMORY");
            return false;
        }
    }
    // A later header or footer on the same page replaces the earlier one, and text flagged as both
    // is kept as a header. With the option off, both strings stay empty.
    if (m_layout.nKeepHdrFtr != 0) {
        if (flags & TXPRE_HEADER)
            m_header = text;
        else if (flags & TXPRE_FOOTER)
            m_footer = text;
    }
    if (!(flags & TXPRE_LASTONPAGE))
        return true;
    // Bit 1 marks a page without a page number and bit 2 one without line numbers; a page lacking
    // both gets 3.
    uint32_t kind = 0;
    if (flags & TXPRE_NOPAGENUMBER)
        kind |= 1;
    if (flags & TXPRE_NOLINENUMBERS)
        kind |= 2;
    m_page->dwPageNumber = static_cast<uint32_t>(pageNumber);
    m_page->wPageIndex = static_cast<uint16_t>(m_pageCount);
    m_page->SetPageFlags(kind);
    m_page->SetHeaderText(std::string_view(m_header.data(), std::min<size_t>(m_header.size(), 65535)));
    m_page->SetFooterText(std::string_view(m_footer.data(), std::min<size_t>(m_footer.size(), 65535)));
    const bool written = m_writer && m_writer->Writer().WritePage(*m_page);
    // Page, header and footer are dropped whether or not the write succeeded, so nothing carries
    // over to the next page.
    m_page.reset();
    m_header.clear();
    m_footer.clear();
    // An error already set by the writer is kept as the more exact one. This one fills the gap, so
    // that ReportFailure has a message to show.
    if (!written && !XErrGetHandler()->IsErrorSet())
        XErrSetError("XERR_FILEDISKFULL", "Page %s of the transcript could not be written.",
                     std::to_string(pageNumber).c_str());
    return written;
}

// Drops a page that was never completed and closes the output. Without a writer the result is
// false, as after a source that did not open or on a second call.
bool CTextToPvxConverter::Finish()
{
    CloseLog();
    m_page.reset();
    if (!m_writer)
        return false;
    const bool finished = m_writer->Finish();
    m_writer.reset();
    return finished;
}

// Builds the message for a parser event, logs it and settles the answer, by asking the user or
// from the flags. A false result means the user aborted; m_cancelled is then set, so Convert does
// not treat the stopped parser as an error.
bool CTextToPvxConverter::OnParserEvent(int32_t code, int32_t flags, int32_t found, int32_t expected,
                                        int32_t& answer)
{
    std::string message;
    switch (code) {
    case 0:
        message = "Processing transcript file: " + m_source;
        break;
    case 1:
        message = "Only %1 numbered lines found with the same indenting.  Was expecting at least %2 numbered lines.";
        break;
    case 2:
        message = "None of the %1 line(s) on this page are numbered.";
        break;
    case 3:
        // A page with no numbered lines is passed over without log entry or question, and the
        // answer stays as the parser gave it.
        if (found == 0)
            return true;
        message = "Page has %1 numbered lines.  At least %2 numbered lines were expected.";
        break;
    case 4:
        message = "Page has %1 numbered lines.  At least %2 numbered lines were expected.";
        m_linesPerPage = found;
        break;
    case 5:
        message = "Page has %1 numbered lines.  Only %2 numbered lines were expected.";
        m_linesPerPage = found;
        break;
    // Same wording as code 5, but this code leaves m_linesPerPage alone.
    case 6:
        message = "Page has %1 numbered lines.  Only %2 numbered lines were expected.";
        break;
    case 7:
        message = "No page number found.";
        break;
    case 8:
        message = "Line number %1 found when %2 was expected.";
        break;
    case 9:
        message = "Page number %1 found when %2 was expected.";
        break;
    case 10:
        // The two choices are appended as finished numbers because Replace12 fills each key once.
        // With 12 found and 11 expected, Ignore offers page 12 and Override page 11.
        message = "Page number %1 found when %2 was expected.\r\n\r\nChoose Ignore to number as page " +
                  std::to_string(found) + "\r\nor Override to number as page " + std::to_string(expected);
        break;
    default:
        break;
    }
    // Code 0 is exempt because its message holds the source path, where a literal %1 would be
    // overwritten.
    if (code != 0)
        message = Replace12(message, found, expected);
    bool result = true;
    if (m_logOn) {
        std::string line;
        if (code != 0)
            line = std::to_string(code) + ": Previous page was number " + std::to_string(m_lastPageNumber) + ". ";
        WriteLog(line + message);
    }
    // Bit 0x01 asks for an automatic answer. Without it the user is asked, and if there is no UI
    // or wizard the answer passed in stands.
    if (!(flags & 0x01)) {
        if (m_wizard != nullptr && m_wizardFlag != 0 && g_ui != nullptr) {
            if (!g_ui->Query(m_wizard, m_lastPageNumber, message, flags, answer)) {
                m_cancelled = true;
                result = false;
                WriteLog("Aborted\r\n");
            }
        }
        if (!m_logOn)
            return result;
        // Bit 2 of the answer discards the page and bit 4 overrides its number; discarding wins if
        // both are set.
        if (answer & 2)
            WriteLog("Discarded page\r\n");
        else if (answer & 4)
            WriteLog("Overrode page number\r\n");
    } else {
        // The first matching bit decides, in the order 0x20, 0x10, 0x40. Flags 0x51 give 2 because
        // 0x10 is tested before 0x40, flags 0x41 give 4, and 0x01 alone gives 1.
        answer = (flags & 0x20) ? 1 : (flags & 0x10) ? 2 : (flags & 0x40) ? 4 : 1;
    }
    WriteLog("\r\n");
    return result;
}

void CTextToPvxConverter::OpenLog()
{
    // m_logOn is the working copy for this run. A log that fails clears it and leaves m_log as
    // set, so the next conversion tries again.
    m_logOn = m_log;
    if (!m_logOn || m_logOpen)
        return;
    XErrClear();
    m_logHandle = std::make_unique<XFile>();
    struct stat st {};
    uint32_t mode = kXFileReadWrite | kXFileShareExclusive;
    if (::stat(m_logFile.c_str(), &st) != 0)
        mode |= kXFileCreate;  // appended to when it exists
    if (!m_logHandle->Open(m_logFile, mode) || m_logHandle->Seek(0, 2) < 0) {
        ReportFailure();
        // The error must not linger: AddLine keeps an error that is already set, and would
        // otherwise pass this one off as the reason for a failed page. The conversion goes on
        // without a log.
        XErrClear();
        m_logHandle.reset();
        m_logOn = false;
        return;
    }
    m_logOpen = true;
}

void CTextToPvxConverter::CloseLog()
{
    if (m_logOpen && m_logHandle)
        (void)m_logHandle->Close();  // a failed close leaves the log as written
    m_logHandle.reset();
    m_logOpen = false;
}

void CTextToPvxConverter::WriteLog(const std::string& text)
{
    if (!m_logOn || !m_logOpen || !m_logHandle)
        return;
    if (m_logHandle->Write(text.data(), static_cast<uint32_t>(text.size())))
        return;
    // The log is a by-product: a failed write ends the logging, not the
    // conversion.
    m_logHandle->Abandon();
    m_logHandle.reset();
    m_logOpen = false;
    m_logOn = false;
    XErrClear();
}

// Having no wizard or UI is no failure. m_progressShown is set only after the UI has accepted, and
// the other two progress methods rely on it to use g_ui without a null test.
bool CTextToPvxConverter::BeginProgress(int64_t size)
{
    m_range.Reset();
    m_range.SetPhase(0, size);
    m_progressShown = false;
    if (m_wizard == nullptr || g_ui == nullptr)
        return true;
    if (!g_ui->BeginProgress(m_wizard, m_source, m_layout.nFirstPage, m_layout.nLinesPerPage)) {
        if (!XErrGetHandler()->IsErrorSet())
            XErrReport("XERR_OUTOFMEMORY");
        return false;
    }
    m_progressShown = true;
    return true;
}

bool CTextToPvxConverter::UpdateProgress(int64_t position, int32_t line, int32_t page)
{
    if (!m_progressShown)
        return true;
    m_range.SetPosition(position);
    const int64_t total = m_range.GetTotal();
    // Multiplied before dividing, as integer division would otherwise give 0 until the end: 500 of
    // 2000 gives 25. A total of zero counts as 100 percent and avoids the division.
    const int32_t percent = total > 0 ? static_cast<int32_t>(m_range.GetPosition() * 100 / total) : 100;
    PumpDialogMessages(m_wizard);
    return g_ui->UpdateProgress(percent, page, line == 0 ? 1 : line, m_pageCount, m_pagesNoLineNums);
}

// Convert calls this after Finish, on failure and cancel as well. The result of the last update is
// ignored, as nothing is left to cancel.
void CTextToPvxConverter::EndProgress()
{
    if (!m_progressShown)
        return;
    m_range.NextPhase();  // the bar shows full
    g_ui->UpdateProgress(100, m_lastPageNumber, m_linesPerPage, m_pageCount, m_pagesNoLineNums);
    g_ui->EndProgress(m_lastPageNumber, m_linesPerPage);
    m_progressShown = false;
}

// --- Structure

bool CStructureRecipient::AddEntry(int32_t page, int32_t line, int32_t kind, int32_t level, const char* title,
                                   const char* text)
{
    STXStructureEntry entry;
    entry.wPage = static_cast<uint16_t>(page);
    entry.bLine = static_cast<uint8_t>(line);
    entry.wColumn = static_cast<uint16_t>(kind);
    entry.wLevel = static_cast<uint16_t>(level);
    // A null title or text becomes an empty string, and both are cut to 255 bytes.
    entry.strText = std::string(title != nullptr ? title : "").substr(0, 255);
    entry.strDetail = std::string(text != nullptr ? text : "").substr(0, 255);
    // With a target, the entry is also stored there as an index record. The record is filled first
    // because the entry is moved away below.
    if (m_target != nullptr) {
        auto record = std::make_unique<CTXIndexEntry>();
        record->wValue1 = entry.wPage;
        record->wValue2 = entry.bLine;
        record->wValue3 = entry.wColumn;
        record->wValue4 = entry.wLevel;
        record->szText1.Set(entry.strText);
        record->szText2.Set(entry.strDetail);
        m_target->IndexEntries.push_back(std::move(record));
    }
    m_entries.push_back(std::move(entry));
    return true;
}

namespace {

// The finder's entries go to the structure converter's list.
struct SStructureSink : CStructureRecipient {
    explicit SStructureSink(CTXAuxData* aux) { m_target = aux; }
    // Must be set before the first entry arrives, since AddEntry uses it without a null test.
    std::vector<STXStructureEntry>* list = nullptr;
    bool AddEntry(int32_t page, int32_t line, int32_t kind, int32_t level, const char* title,
                  const char* text) override
    {
        // The base method stores the entry in m_entries and in the target, if there is one. The
        // copy is then taken from the back and m_entries emptied, so the list is the one place
        // where entries gather.
        CStructureRecipient::AddEntry(page, line, kind, level, title, text);
        list->push_back(m_entries.back());
        m_entries.clear();
        return true;
    }
};

// The call is virtual: during a conversion it reaches SStructureSink, and during ScanTranscript
// the recipient that runs the scan.
void ForwardToSink(int32_t page, int32_t line, int32_t kind, int32_t level, const char* title, const char* text,
                   void* context)
{
    static_cast<CStructureRecipient*>(context)->AddEntry(page, line, kind, level, title, text);
}

}  // namespace

CTextToPvxStructure::CTextToPvxStructure() = default;

CTextToPvxStructure::~CTextToPvxStructure() = default;

CBaseTXPreParser* CTextToPvxStructure::CreateParser(XFile& source)
{
    CBaseTXPreParser* parser = CTextToPvxConverter::CreateParser(source);
    if (parser == nullptr)
        return nullptr;
    // Old entries are cleared only once the base class has a parser, so a conversion that fails to
    // start leaves them in place. The target's index is emptied even when detection is off.
    m_structure.clear();
    if (pTargetAux != nullptr)
        pTargetAux->IndexEntries.clear();
    if (bDetectStructure) {
        auto sink = std::make_unique<SStructureSink>(pTargetAux);
        sink->list = &m_structure;
        // The finder gets a raw pointer to the sink, so the sink is stored in the member before
        // the finder is made and must outlive it.
        m_sink = std::move(sink);
        m_finder.reset(new (std::nothrow) CStructureFinder(ForwardToSink, m_sink.get()));
        if (!m_finder) {
            // The caller receives null and cannot free the parser, so it is deleted here.
            delete parser;
            XErrReport("XERR_OUTOFMEMORY");
            return nullptr;
        }
        parser->SetStructureFinder(m_finder.get());
    }
    return parser;
}

// Flush can still deliver entries, so it runs while the sink exists. The parser was given the
// finder's address and must not be asked for more lines after this.
bool CTextToPvxStructure::Finish()
{
    if (m_finder) {
        m_finder->Flush();
        m_finder.reset();
    }
    m_sink.reset();
    return CTextToPvxConverter::Finish();
}

// Feeds a finished transcript to a structure finder line by line; the entries come back through
// AddEntry. Returns false when the file does not open or Confirm refuses to go on. In the latter
// case the finder is not flushed, and entries already delivered stay.
bool CStructureRecipient::ScanTranscript(const std::string& path, CTXAuxData* aux, bool dos, bool emptyFirst)
{
    CTXParseFile reader;
    if (!reader.Open(path, kXFileModeRead)) {
        if (g_ui != nullptr)
            g_ui->ShowError();
        return false;
    }
    m_target = aux;
    if (emptyFirst && aux != nullptr)
        aux->IndexEntries.clear();
    CStructureFinder finder(ForwardToSink, this);
    uint16_t page = reader.GetPageIndex();
    std::vector<CTXToken> tokens;
    for (;;) {
        // A new tokenizer for each line keeps state from one line out of the next. If it cannot
        // attach, the line still reaches the finder, without tokens.
        CTXTokenizer tokenizer;
        tokens.clear();
        if (tokenizer.Attach(&reader, dos)) {
            CTXToken token;
            while (tokenizer.GetToken(token) && token.nKind != TXTOK_LINEEND && token.nKind != TXTOK_END)
                tokens.push_back(token);
        }
        int32_t first = 0, indent = 0;
        // A leading blank token is indentation and not content: four spaces before a word give
        // first 1 and indent 4.
        if (!tokens.empty() && tokens[0].nKind == TXTOK_BLANK) {
            first = 1;
            indent = static_cast<int32_t>(tokens[0].strText.size());
        }
        const int32_t line = reader.GetLineNumber();
        Progress(page * 25 + std::min(line, 25));
        finder.AddLine(line, tokens.data(), static_cast<int32_t>(tokens.size()), first, indent);
        if (!reader.NextLine()) {
            finder.EndPage(page);
            finder.Flush();
            return true;
        }
        // The old page is closed under its own index before the first line of the new page is
        // added.
        if (reader.GetPageIndex() != page) {
            Progress((page + 1) * 25);
            finder.EndPage(page);
            page = reader.GetPageIndex();
        }
        if (!Confirm(static_cast<int32_t>(reader.GetSession()->GetPageNumber(page)), reader.GetLineNumber(), page,
                     reader.GetPagesWithoutLineNumbers()))
            return false;
    }
}
