#include "transcript/txxml.h"

#include "platform/codepage/codepage.h"
#include "transcript/stream/auxdata.h"
#include "transcript/bundleservices.h"
#include "transcript/shellservices.h"
#include "transcript/txfile.h"
#include "transcript/txpage.h"
#include "transcript/txreader.h"
#include "transcript/videosync.h"
#include "util/bindata.h"
#include "util/guid.h"
#include "foundation/lxmlescape.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

// Linux 6.1's synchronous collapse into huge pages; older C libraries do
// not name it, older kernels refuse it (harmlessly).
#ifndef MADV_COLLAPSE
#define MADV_COLLAPSE 25
#endif

namespace {

constexpr char kCrLf[] = "\r\n";
constexpr size_t kFileStoreBuffer = 64 * 1024;
constexpr int32_t kMemoryStep = 64 * 1024;
constexpr uint32_t kLastPage = 32767;

std::string Format(const char* format, auto... args)
{
    char buffer[128];
    const int n = std::snprintf(buffer, sizeof buffer, format, args...);
    return std::string(buffer, n < 0 ? 0 : std::min<size_t>(size_t(n), sizeof buffer - 1));
}

const char* YesNo(bool yes)
{
    return yes ? "Yes" : "No";
}

// One row of a numbered line: [begin, end) of its text, and its leading
// blanks.
struct Row {
    uint32_t begin;
    uint32_t end;
    uint32_t blanks;
    bool HasContent() const { return begin + blanks < end; }
};

// The rows of text from startColumn to endColumn (exclusive; 255: the end
// of the text). A row ends at a line feed or the end; the next one starts
// after the line feed.
template <typename Fn>
void ForEachRow(std::string_view text, uint32_t startColumn, uint32_t endColumn, Fn&& fn)
{
    const uint32_t length = static_cast<uint32_t>(text.size());
    const uint32_t end = endColumn == CTXToXML::kEndColumn ? length : std::min(endColumn, length);
    uint32_t p = std::min(startColumn, length);
    const uint32_t stop = std::max(end, p);
    for (;;) {
        uint32_t q = p;
        while (q < stop && text[q] != '\n')
            ++q;
        uint32_t blanks = 0;
        while (p + blanks < q && text[p + blanks] == ' ')
            ++blanks;
        fn(Row{p, q, blanks});
        if (q < stop && text[q] == '\n')
            p = q + 1;
        else
            break;
    }
}

// A generous guess at a transcript's document from a sample of its pages
// spread over the file: each row costs its Line, SpanRef and Span markup
// (about 200 bytes with the indentation) and its text twice at most as
// escaped, and the sample's mean is taken for every page with half as much
// again to spare. Space beyond the document is address space that is never
// touched, so erring high costs little, while a low guess only means one
// more growth.
size_t ExpectedSize(CTXFile& transcript)
{
    constexpr size_t kPerRow = 256;
    constexpr uint32_t kSamples = 32;
    const uint32_t count = transcript.GetPageCount();
    const uint32_t samples = std::min(count, kSamples);
    size_t sampled = 0;
    for (uint32_t s = 0; s < samples; ++s) {
        CTranscriptPage* page = transcript.GetPage(uint32_t(uint64_t(s) * count / samples));
        if (!page)
            continue;
        sampled += 128;
        for (CNumberedLine* line = page->GetFirstLine(); line; line = line->GetNext())
            sampled += kPerRow * line->CountRows() + 2 * size_t(line->GetTextLength()) + 2 * line->GetText2Length();
        transcript.ReleasePage(page);
    }
    const size_t perPage = samples ? sampled / samples : 0;
    return 4096 + perPage * count + perPage * count / 2;
}

}  // namespace

// ---- Stores

bool CXmlStore::WriteText(const char* text)
{
    return Write(text, text ? std::strlen(text) : 0);
}

CXmlFileStore::~CXmlFileStore()
{
    if (pFile && pFile->IsOpen())
        (void)Flush();  // a destructor has no one to tell
}

bool CXmlFileStore::Write(const void* bytes, size_t n)
{
    if (!m_ok)
        return false;
    const char* b = static_cast<const char*>(bytes);
    m_buffer.insert(m_buffer.end(), b, b + n);
    if (m_buffer.size() >= kFileStoreBuffer)
        return Flush();
    return true;
}

bool CXmlFileStore::Flush()
{
    if (!m_ok)
        return false;
    size_t done = 0;
    while (done < m_buffer.size()) {
        const uint32_t n = static_cast<uint32_t>(std::min<size_t>(m_buffer.size() - done, UINT32_MAX / 2));
        if (!pFile || !pFile->Write(m_buffer.data() + done, n)) {
            m_ok = false;
            break;
        }
        done += n;
    }
    m_buffer.clear();
    return m_ok;
}

bool CXmlMemoryStore::Write(const void* bytes, size_t n)
{
    if (!m_ok)
        return false;
    if (n == 0)
        return true;
    const int64_t length = pBuffer->GetLength();
    if (int64_t(n) > INT32_MAX - length) {
        m_ok = false;
        return false;
    }
    if (length + int64_t(n) > pBuffer->GetCapacity()) {
        // Grow by the buffer's own size: doubling keeps the whole export
        // linear where fixed steps would copy it over and over.
        const int64_t step = std::max<int64_t>(kMemoryStep, pBuffer->GetCapacity());
        pBuffer->SetGrowth(static_cast<int32_t>(std::min<int64_t>(step, INT32_MAX - length)));
    }
    m_ok = pBuffer->Append(bytes, static_cast<int32_t>(n));
    return m_ok;
}

namespace {

constexpr size_t kHugePage = size_t(2) << 20;

// A size for a large array such that the allocator's own mapping of it
// (the array and the allocator's few bytes of header, rounded up to whole
// pages) is a whole number of huge pages: the system then places it on a
// huge-page boundary, so the hint below covers all of it rather than all
// but a run of small pages at its head, each of which faults on its own.
// 32 bytes short of the boundary leaves room for the header. Smaller
// arrays keep their size.
size_t HugePageFriendlySize(size_t size)
{
    constexpr size_t kHeader = 32;
    if (size < CXmlBufferStore::kHugeFrom || size > size_t(INT32_MAX) - kHugePage)
        return size;
    return (size + kHeader + kHugePage - 1) / kHugePage * kHugePage - kHeader;
}

// Asks for huge pages over a large array that is about to be filled, from
// the page it starts on. That page already holds the allocator's header,
// so on a huge-page boundary the first huge page is collapsed at once:
// otherwise the rest of it would fault in page by page. Only hints: where
// the system declines, small pages serve as before, with the same bytes.
void AdviseHugePages(uint8_t* data, size_t size)
{
    if (size < CXmlBufferStore::kHugeFrom)
        return;
    const uintptr_t page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    const uintptr_t begin = reinterpret_cast<uintptr_t>(data) & ~(page - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + size) & ~(page - 1);
    if (end <= begin || ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE) != 0)
        return;
    if (begin % kHugePage == 0 && end - begin >= kHugePage)
        ::madvise(reinterpret_cast<void*>(begin), kHugePage, MADV_COLLAPSE);
}

}  // namespace

CXmlBufferStore::CXmlBufferStore(CBinData& out) : m_out(&out)
{
    // The array stays; only the length goes.
    out.Reserve(0);
}

bool CXmlBufferStore::Grow(size_t needed)
{
    const size_t limit = size_t(INT32_MAX);
    if (needed > limit)
        return false;
    const size_t capacity = size_t(std::max<int32_t>(m_out->GetCapacity(), 0));
    const size_t wanted = std::max({needed, 2 * capacity, size_t(kMemoryStep)});
    const size_t size = HugePageFriendlySize(std::min(wanted, limit));
    CBinData grown(m_out->GetGrowth());
    if (!grown.Reserve(static_cast<int32_t>(size)))
        return false;
    AdviseHugePages(grown.GetData(), size);
    if (m_length > 0)
        std::memcpy(grown.GetData(), m_out->GetData(), m_length);
    *m_out = std::move(grown);
    return true;
}

bool CXmlBufferStore::Expect(size_t size)
{
    if (!m_ok || size <= size_t(std::max<int32_t>(m_out->GetCapacity(), 0)))
        return m_ok;
    return Grow(std::min(size, size_t(INT32_MAX)));
}

bool CXmlBufferStore::Write(const void* bytes, size_t n)
{
    if (!m_ok)
        return false;
    if (n == 0)
        return true;
    if (n > size_t(std::max<int32_t>(m_out->GetCapacity(), 0)) - m_length && !Grow(m_length + n)) {
        m_ok = false;
        return false;
    }
    std::memcpy(m_out->GetData() + m_length, bytes, n);
    m_length += n;
    return true;
}

bool CXmlBufferStore::Finish()
{
    if (!m_ok) {
        m_out->Reserve(0);
        return false;
    }
    return m_out->Reserve(static_cast<int32_t>(m_length));
}

bool WriteIndent(CXmlStore& store, int32_t count)
{
    if (count < 1)
        return false;
    static const std::string blanks(256, ' ');
    while (count > 0) {
        const int32_t n = std::min<int32_t>(count, 256);
        if (!store.Write(blanks.data(), size_t(n)))
            return false;
        count -= n;
    }
    return true;
}

// ---- CTXToXML

std::string CTXToXML::Prefix() const
{
    const char* prefix = GetIdPrefix();
    return prefix ? prefix : "";
}

std::string CTXToXML::LineId(uint32_t pageIndex, int32_t row)
{
    // Below 100 rows the two-digit form is unambiguous and is what other
    // programs read; beyond it "Line1100" would be page 1 row 100 and page
    // 11 row 0 alike, so those rows take a form with a separator.
    if (row < 100)
        return Format("Line%u%02d", pageIndex, row);
    return Format("Line%u-%d", pageIndex, row);
}

bool CTXToXML::ConvertToMemory(CBinData& out, int32_t indent, CTXFile& transcript)
{
    // Written in place into the caller's array: no second copy of the
    // document, and a buffer kept between exports needs no new memory.
    CXmlBufferStore store(out);
    store.Expect(ExpectedSize(transcript));
    const bool written = Convert(store, indent, transcript);
    return store.Finish() && written;
}

bool CTXToXML::Convert(CXmlStore& store, int32_t indent, CTXFile& transcript)
{
    const int32_t n = indent;
    int32_t at = indent;
    // The store keeps its first failure; Ok() answers for the lot.
    (void)WriteHeader(store, at, transcript);
    // Unreadable auxiliary data leaves the head empty; the body still goes out.
    (void)WriteInfo(store, at, transcript);
    (void)WriteIndent(store, n + 2);  // the store's Ok() answers
    (void)store.WriteText("</Head>\r\n");  // the store's Ok() answers
    (void)WriteIndent(store, n + 2);  // the store's Ok() answers
    (void)store.WriteText("<Body>\r\n");  // the store's Ok() answers
    // The store's Ok() answers.
    (void)WriteBody(store, n + 4, transcript, CTranscriptPoint(0, 0, 0), CTranscriptPoint(kLastPage, 0, 0));
    (void)WriteFooter(store, at, transcript);  // the store's Ok() answers
    return store.Ok();
}

bool CTXToXML::WriteHeader(CBinData& out, int32_t& indent, CTXFile& transcript)
{
    CXmlMemoryStore store(out);
    return WriteHeader(store, indent, transcript);
}

bool CTXToXML::WriteHeader(CXmlStore& store, int32_t& indent, CTXFile&)
{
    if (indent == 0) {
        // The store keeps its first failure; Ok() answers for the lot.
        (void)store.WriteText("<?xml version=\"1.0\" standalone=\"no\" ?>\r\n");
        (void)store.WriteText("<!DOCTYPE Transcript SYSTEM \"trnx2001_02_12.dtd\" >\r\n");  // the store's Ok() answers
    }
    (void)WriteIndent(store, indent);  // the store's Ok() answers
    (void)store.WriteText("<Transcript>\r\n");  // the store's Ok() answers
    (void)WriteIndent(store, indent + 2);  // the store's Ok() answers
    (void)store.WriteText("<Head>\r\n");  // the store's Ok() answers
    indent += 4;
    return store.Ok();
}

bool CTXToXML::WriteInfo(CBinData& out, int32_t indent, CTXFile& transcript)
{
    CXmlMemoryStore store(out);
    return WriteInfo(store, indent, transcript);
}

bool CTXToXML::WriteInfo(CXmlStore& store, int32_t indent, CTXFile& transcript)
{
    CTXAuxData aux;
    uint16_t hdrFtrOption = 0;
    if (!transcript.ReadHeader(aux, hdrFtrOption, false))
        return false;

    auto element = [&](const char* name, const char* text) {
        // The store keeps its first failure; Ok() answers for the lot.
        (void)WriteIndent(store, indent);
        (void)store.WriteText(std::string("<") + name + ">");  // the store's Ok() answers
        (void)WriteEscaped(store, text, -1);  // the store's Ok() answers
        (void)store.WriteText(std::string("</") + name + ">\r\n");  // the store's Ok() answers
    };
    element("Title", aux.szTitle);
    std::string date = Format("%d-%d-%d", int(aux.TxDate.Year), int(aux.TxDate.Month), int(aux.TxDate.Day));
    if (aux.TxTime != 0xFFFF)
        date += Format(" %d:%02d", int(aux.TxTime >> 8), int(aux.TxTime & 0xFF));
    (void)WriteIndent(store, indent);  // the store's Ok() answers
    (void)store.WriteText("<Date>" + date + "</Date>\r\n");  // the store's Ok() answers
    (void)WriteIndent(store, indent);  // the store's Ok() answers
    // The store's Ok() answers.
    (void)store.WriteText(std::string("<Flags IsDraft=\"") + YesNo(aux.dwFlags & kTXFlagDraft) + "\" IsSealed=\"" +
                    YesNo(aux.dwFlags & kTXFlagSealed) + "\"/>\r\n");
    const std::pair<const char*, const char*> optional[] = {
        {"Reporter", aux.szReporter}, {"Company", aux.szCompany},  {"JobNumber", aux.szJobNumber},
        {"Witness", aux.szWitness},   {"Examiner", aux.szExaminer}, {"DeposedBy", aux.szDeposedBy},
    };
    for (const auto& [name, text] : optional) {
        if (text[0] != '\0')
            element(name, text);
    }
    (void)WriteIndent(store, indent);  // the store's Ok() answers
    (void)store.WriteText("<GUID>" + FormatGuid(aux.TxGuid) + "</GUID>\r\n");  // the store's Ok() answers
    return store.Ok();
}

bool CTXToXML::WriteBody(CBinData& out, int32_t indent, CTXFile& transcript, CTranscriptPoint start,
                         CTranscriptPoint end)
{
    CXmlMemoryStore store(out);
    return WriteBody(store, indent, transcript, start, end);
}

bool CTXToXML::WriteBody(CXmlStore& store, int32_t indent, CTXFile& transcript, CTranscriptPoint start,
                         CTranscriptPoint end)
{
    const uint32_t pageCount = transcript.GetPageCount();
    const uint32_t last = pageCount ? std::min<uint32_t>(end.GetPage(), pageCount - 1) : 0;
    auto forPages = [&](auto&& write) {
        if (pageCount == 0)
            return;
        for (uint32_t i = start.GetPage(); i <= last && store.Ok(); ++i) {
            CTranscriptPage* page = transcript.GetPage(i);
            if (!page)
                continue;
            write(*page);
            transcript.ReleasePage(page);
        }
    };

    // The store keeps its first failure; Ok() answers for the lot.
    (void)WriteIndent(store, indent);
    (void)store.WriteText("<Layout>\r\n");  // the store's Ok() answers
    int32_t spanCounter = 0;
    forPages([&](CTranscriptPage& page) {
        int32_t at = indent + 2;
        (void)WritePage(store, at, page, start, end, spanCounter);  // the store's Ok() answers
    });
    (void)WriteIndent(store, indent);  // the store's Ok() answers
    (void)store.WriteText("</Layout>\r\n");  // the store's Ok() answers

    (void)WriteIndent(store, indent);  // the store's Ok() answers
    (void)store.WriteText("<Text>\r\n");  // the store's Ok() answers
    spanCounter = 0;
    bInSpeech = false;
    int32_t at = indent + 2;
    // The store's Ok() answers.
    forPages([&](CTranscriptPage& page) { (void)WriteTextPage(store, at, page, start, end, spanCounter); });
    if (bInSpeech) {
        (void)WriteIndent(store, indent + 2);  // the store's Ok() answers
        (void)store.WriteText("</Speech>\r\n");  // the store's Ok() answers
        bInSpeech = false;
    }
    (void)WriteIndent(store, indent);  // the store's Ok() answers
    (void)store.WriteText("</Text>\r\n");  // the store's Ok() answers
    return store.Ok();
}

bool CTXToXML::WriteFooter(CBinData& out, int32_t& indent, CTXFile& transcript)
{
    CXmlMemoryStore store(out);
    return WriteFooter(store, indent, transcript);
}

bool CTXToXML::WriteFooter(CXmlStore& store, int32_t& indent, CTXFile&)
{
    // The store keeps its first failure; Ok() answers for the lot.
    (void)WriteIndent(store, indent - 2);
    (void)store.WriteText("</Body>\r\n");  // the store's Ok() answers
    (void)WriteIndent(store, indent - 4);  // the store's Ok() answers
    (void)store.WriteText("</Transcript>\r\n");  // the store's Ok() answers
    indent -= 4;
    return store.Ok();
}

template <typename Fn>
bool CTXToXML::ForLinesInRange(CTranscriptPage& page, CTranscriptPoint start, CTranscriptPoint end,
                               int32_t& rowCounter, Fn&& fn)
{
    const bool onStart = page.wPageIndex == start.GetPage();
    const bool onEnd = page.wPageIndex == end.GetPage();
    // Points name a line by its number; where numbers repeat (unnumbered
    // lines) the first line carrying it is meant, as everywhere else.
    bool started = !onStart;
    for (CNumberedLine* line = page.GetFirstLine(); line; line = line->GetNext()) {
        const uint32_t number = line->bLineNumber;
        if (onEnd && number > end.GetLine())
            break;
        uint32_t startColumn = 0;
        if (!started) {
            if (number < start.GetLine()) {
                rowCounter += static_cast<int32_t>(line->CountRows());
                continue;
            }
            started = true;
            if (number == start.GetLine()) {
                startColumn = start.GetColumn();
                const std::string_view text = line->GetTextView();
                rowCounter += static_cast<int32_t>(
                    std::count(text.begin(), text.begin() + std::min<size_t>(startColumn, text.size()), '\n'));
            }
        }
        const bool endLine = onEnd && number == end.GetLine();
        fn(*line, startColumn, endLine ? end.GetColumn() : kEndColumn);
        if (endLine)
            break;
    }
    return true;
}

bool CTXToXML::WritePage(CXmlStore& store, int32_t& indent, CTranscriptPage& page, CTranscriptPoint start,
                         CTranscriptPoint end, int32_t& spanCounter)
{
    const std::string prefix = Prefix();
    // The store keeps its first failure; Ok() answers for the lot.
    (void)WriteIndent(store, indent);
    // The store's Ok() answers.
    (void)store.WriteText(Format("<Page ID=\"%sPage%d\" Number=\"%ld\">\r\n", prefix.c_str(), int(page.wPageIndex),
                           long(page.dwPageNumber)));
    int32_t rowCounter = 0;
    ForLinesInRange(page, start, end, rowCounter, [&](const CNumberedLine& line, uint32_t from, uint32_t to) {
        // The store's Ok() answers.
        (void)WriteLine(store, indent + 2, page.wPageIndex, line, from, to, rowCounter, spanCounter);
    });
    (void)WriteIndent(store, indent);  // the store's Ok() answers
    (void)store.WriteText("</Page>\r\n");  // the store's Ok() answers
    return store.Ok();
}

bool CTXToXML::WriteTextPage(CXmlStore& store, int32_t& indent, CTranscriptPage& page, CTranscriptPoint start,
                             CTranscriptPoint end, int32_t& spanCounter)
{
    int32_t rowCounter = 0;
    ForLinesInRange(page, start, end, rowCounter, [&](const CNumberedLine& line, uint32_t from, uint32_t to) {
        // The store keeps its first failure; Ok() answers for the lot.
        (void)WriteSpeech(store, line, indent);
        // The store's Ok() answers.
        (void)WriteSpans(store, indent, page.wPageIndex, line, from, to, rowCounter, spanCounter);
    });
    return store.Ok();
}

bool CTXToXML::WriteLine(CXmlStore& store, int32_t indent, uint32_t pageIndex, const CNumberedLine& line,
                         uint32_t startColumn, uint32_t endColumn, int32_t& rowCounter, int32_t& spanCounter)
{
    const std::string prefix = Prefix();
    bool first = true;
    ForEachRow(line.GetTextView(), startColumn, endColumn, [&](const Row& row) {
        std::string tag = "<Line ID=\"" + prefix + LineId(pageIndex, rowCounter) + "\"";
        if (first)
            tag += Format(" Number=\"%d\"", int(line.bLineNumber));
        if (row.blanks > 0)
            tag += Format(" Indent=\"%d\"", int(row.blanks));
        first = false;
        // The store keeps its first failure; Ok() answers for the lot.
        (void)WriteIndent(store, indent);
        if (row.HasContent()) {
            (void)store.WriteText(tag + ">\r\n");  // the store's Ok() answers
            (void)WriteIndent(store, indent + 2);  // the store's Ok() answers
            // The store's Ok() answers.
            (void)store.WriteText(Format("<SpanRef IDREF=\"%sSpan%d\"/>\r\n", prefix.c_str(), spanCounter));
            ++spanCounter;
            (void)WriteIndent(store, indent);  // the store's Ok() answers
            (void)store.WriteText("</Line>\r\n");  // the store's Ok() answers
        } else {
            (void)store.WriteText(tag + "/>\r\n");  // the store's Ok() answers
        }
        ++rowCounter;
    });
    return store.Ok();
}

bool CTXToXML::WriteSpans(CXmlStore& store, int32_t indent, uint32_t, const CNumberedLine& line,
                          uint32_t startColumn, uint32_t endColumn, int32_t& rowCounter, int32_t& spanCounter)
{
    const std::string prefix = Prefix();
    const std::string_view text = line.GetTextView();
    bool beginWritten = false;
    ForEachRow(text, startColumn, endColumn, [&](const Row& row) {
        ++rowCounter;
        if (!row.HasContent())
            return;
        // The store keeps its first failure; Ok() answers for the lot.
        (void)WriteIndent(store, indent);
        // The store's Ok() answers.
        (void)store.WriteText(Format("<Span ID=\"%sSpan%d\"", prefix.c_str(), spanCounter));
        // The second text goes with the line's first span, so that a line
        // whose first row is blank keeps it too.
        if (!beginWritten && line.szText2 && line.GetText2Length() > 0) {
            (void)store.WriteText(" Begin=\"");  // the store's Ok() answers
            // The store's Ok() answers.
            (void)WriteEscaped(store, line.szText2, static_cast<int32_t>(line.GetText2Length()));
            (void)store.WriteChar('"');  // the store's Ok() answers
        }
        beginWritten = true;
        (void)store.WriteText(">\r\n");  // the store's Ok() answers
        (void)WriteIndent(store, indent);  // the store's Ok() answers
        const uint32_t from = row.begin + row.blanks;
        // The store's Ok() answers.
        (void)WriteEscaped(store, text.data() + from, static_cast<int32_t>(row.end - from));
        (void)store.WriteText(kCrLf);  // the store's Ok() answers
        (void)WriteIndent(store, indent);  // the store's Ok() answers
        (void)store.WriteText("</Span>\r\n");  // the store's Ok() answers
        ++spanCounter;
    });
    return store.Ok();
}

bool CTXToXML::WriteSpeech(CXmlStore& store, const CNumberedLine& line, int32_t& indent)
{
    const uint32_t flags = line.dwSpeechFlags;
    if (!(flags & (SPEECH_QA_START | SPEECH_COLLOQUY_START)))
        return store.Ok();
    if (bInSpeech) {
        indent -= 2;
        // The store keeps its first failure; Ok() answers for the lot.
        (void)WriteIndent(store, indent);
        (void)store.WriteText("</Speech>\r\n");  // the store's Ok() answers
    }
    const char* type = (flags & SPEECH_QUESTION) ? "Question" : (flags & SPEECH_ANSWER) ? "Answer" : "Other";
    (void)WriteIndent(store, indent);  // the store's Ok() answers
    (void)store.WriteText(std::string("<Speech Type=\"") + type + "\">\r\n");  // the store's Ok() answers
    indent += 2;
    bInSpeech = true;
    return store.Ok();
}

bool CTXToXML::WriteEscaped(CXmlStore& store, const char* text, int32_t length)
{
    return WriteEscapedText(store, text, length, false);
}

bool CTXToXML::WriteEscapedText(CXmlStore& store, const char* text, int32_t length, bool controlAsNbsp)
{
    if (!text)
        return store.Ok();
    const size_t n = length < 0 ? std::strlen(text) : size_t(length);
    QVFC::XmlEscapeRules rules;
    rules.controls = controlAsNbsp ? QVFC::XmlEscapeRules::Controls::Nbsp : QVFC::XmlEscapeRules::Controls::Blank;
    rules.repeatedBlankAsNbsp = true;
    const std::string out = QVFC::XmlEscaped(std::string_view(text, n), rules);
    return store.WriteText(out);
}

// ---- CRuviTxToXmlSuper

CRuviTxToXmlSuper::CRuviTxToXmlSuper(CTXFile* transcript, const std::string& guid, const std::string& title,
                                     uint32_t date, uint32_t time, bool draft)
    : pTranscript(transcript), strGuid(guid), strTitle(title), dwDate(date), dwTime(time), bDraft(draft)
{
}

CRuviTxToXmlSuper::~CRuviTxToXmlSuper()
{
    m_store.reset();
    pStore = nullptr;
    if (m_file && m_file->IsOpen())
        m_file->Abandon();
}

bool CRuviTxToXmlSuper::WriteInfo(CXmlStore& store, int32_t indent, CTXFile&)
{
    // The store keeps its first failure; Ok() answers for the lot.
    (void)WriteIndent(store, indent);
    (void)store.WriteText("<Title>");  // the store's Ok() answers
    (void)WriteEscaped(store, strTitle);  // the store's Ok() answers
    (void)store.WriteText("</Title>\r\n");  // the store's Ok() answers
    std::string date = Format("%lu-%lu-%lu", static_cast<unsigned long>(dwDate >> 16),
                              static_cast<unsigned long>((dwDate >> 8) & 0xFF),
                              static_cast<unsigned long>(dwDate & 0xFF));
    if (dwTime > 0)
        date += Format(" %d:%02d", int((dwTime >> 8) & 0xFF), int(dwTime & 0xFF));
    (void)WriteIndent(store, indent);  // the store's Ok() answers
    (void)store.WriteText("<Date>" + date + "</Date>\r\n");  // the store's Ok() answers
    (void)WriteIndent(store, indent);  // the store's Ok() answers
    // The store's Ok() answers.
    (void)store.WriteText(std::string("<Flags IsDraft=\"") + YesNo(bDraft) + "\" IsSealed=\"No\"/>\r\n");
    (void)WriteIndent(store, indent);  // the store's Ok() answers
    // The GUID text comes from the bundle's record: escaped like every other
    // text, so that no record can break the document.
    (void)store.WriteText("<GUID>");
    (void)WriteEscaped(store, strGuid);  // the store's Ok() answers
    (void)store.WriteText("</GUID>\r\n");  // the store's Ok() answers
    return store.Ok();
}

bool CRuviTxToXmlSuper::WriteEscaped(CXmlStore& store, const char* text, int32_t length)
{
    return WriteEscapedText(store, text, length, true);
}

bool CRuviTxToXmlSuper::BeginInfoFile(const std::string& path)
{
    m_store.reset();
    pStore = nullptr;
    if (m_file && m_file->IsOpen())
        m_file->Abandon();
    pOffsets.clear();
    if (!pTranscript || path.empty())
        return false;
    m_file = std::make_unique<XFile>();
    if (!m_file->Open(path, kXFileModeWrite))
        return false;
    pFile = m_file.get();
    m_store = std::make_unique<CXmlFileStore>(*m_file);
    pStore = m_store.get();

    CXmlStore& store = *pStore;
    // The store keeps its first failure; Ok() answers for the lot.
    (void)store.WriteText("<?xml version=\"1.0\" standalone=\"no\" ?>\r\n");
    // The store's Ok() answers.
    (void)store.WriteText("<!DOCTYPE BinderTranscriptInfo SYSTEM \"bndr2001_02_12.dtd\" >\r\n");
    (void)store.WriteText("<BinderTranscriptInfo>\r\n");  // the store's Ok() answers
    for (const char* group : {"StructureEntries", "Issues", "Annotations"}) {
        (void)store.WriteText(std::string("  <") + group + ">\r\n");  // the store's Ok() answers
        (void)store.WriteText(std::string("  </") + group + ">\r\n");  // the store's Ok() answers
    }
    Convert(store, 2, *pTranscript);
    (void)store.WriteText("  <VideoEx>\r\n");  // the store's Ok() answers
    (void)store.WriteText("    <VideoSources>\r\n");  // the store's Ok() answers
    return store.Ok();
}

bool CRuviTxToXmlSuper::BeginVideoSource(const std::string& source, uint32_t index, const std::string& label)
{
    if (!pStore)
        return false;
    CXmlStore& store = *pStore;
    // The store keeps its first failure; Ok() answers for the lot.
    (void)WriteIndent(store, 6);
    // The store's Ok() answers.
    (void)store.WriteText(Format("<VideoSource ID=\"vs%3.3lu\" Type=\"file\" Format=\"Mpeg2\" Source=\"",
                           static_cast<unsigned long>(index)));
    (void)WriteEscaped(store, source);  // the store's Ok() answers
    (void)store.WriteText("\">\r\n");  // the store's Ok() answers
    (void)WriteIndent(store, 8);  // the store's Ok() answers
    (void)store.WriteText("<MediaLabel>");  // the store's Ok() answers
    (void)WriteEscaped(store, label);  // the store's Ok() answers
    (void)store.WriteText("</MediaLabel>\r\n");  // the store's Ok() answers
    return store.Ok();
}

void CRuviTxToXmlSuper::AddOffset(uint32_t lineKey, uint32_t offset)
{
    pOffsets.push_back({lineKey, offset});
}

bool CRuviTxToXmlSuper::EndVideoSource()
{
    if (!pStore)
        return false;
    CXmlStore& store = *pStore;
    if (!pOffsets.empty()) {
        auto key = [](uint32_t k) { return static_cast<unsigned long>(k); };
        // The store keeps its first failure; Ok() answers for the lot.
        (void)WriteIndent(store, 10 + 14);
        // The store's Ok() answers.
        (void)store.WriteText(Format("<Offsets StartID=\"Off-Line%3.3lu-0\" EndID=\"Off-Line%3.3lu-end\">\r\n",
                               key(pOffsets.front().dwLineKey), key(pOffsets.back().dwLineKey)));
        for (const CRuviOffset& o : pOffsets) {
            (void)WriteIndent(store, 14);  // the store's Ok() answers
            // The store's Ok() answers.
            (void)store.WriteText(Format("<Offset ID=\"Off-Line%3.3lu-0\" Off=\"%lu\"/>\r\n", key(o.dwLineKey),
                                   static_cast<unsigned long>(o.dwOffset)));
        }
        (void)WriteIndent(store, 14);  // the store's Ok() answers
        // The store's Ok() answers.
        (void)store.WriteText(Format("<Offset ID=\"Off-Line%3.3lu-end\" Off=\"%lu\"/>\r\n",
                               key(pOffsets.back().dwLineKey), static_cast<unsigned long>(pOffsets.back().dwOffset)));
        (void)WriteIndent(store, 10);  // the store's Ok() answers
        (void)store.WriteText("</Offsets>\r\n");  // the store's Ok() answers
        pOffsets.clear();
    }
    (void)WriteIndent(store, 6);  // the store's Ok() answers
    (void)store.WriteText("</VideoSource>\r\n");  // the store's Ok() answers
    return store.Ok();
}

bool CRuviTxToXmlSuper::EndInfoFile()
{
    if (!pStore || !m_file)
        return false;
    CXmlFileStore& store = *m_store;
    // The store keeps its first failure; Ok() answers for the lot.
    (void)store.WriteText("    </VideoSources>\r\n");
    (void)store.WriteText("  </VideoEx>\r\n");  // the store's Ok() answers
    (void)store.WriteText("</BinderTranscriptInfo>\r\n");  // the store's Ok() answers
    const bool written = store.Flush();
    m_store.reset();
    pStore = nullptr;
    pFile = nullptr;
    if (!written) {
        m_file->Abandon();
        return false;
    }
    return m_file->Close();
}

// ---- Export driver

bool ExportTranscriptVideoXml(const std::string& videoPath, const std::string& contentId)
{
    CTXBundleServices& bundles = CTXBundleServices::GetInstance();
    CTXBundleTranscript record;
    if (!bundles.GetCurrentBundle().GetTranscript(contentId, record))
        return false;
    CPubTranscriptInfo info;
    info.SetFromBundleRecord(record);
    std::string infoPath;
    std::string transcriptPath;
    bundles.GetBundlePath(infoPath, contentId);
    bundles.GetTranscriptFilePath(transcriptPath, contentId);

    CTXSessionMgr* sessions = GetSessionManager();
    if (!sessions)
        return false;
    OpenTranscriptForReading reader(sessions, transcriptPath);
    CTXFile* transcript = reader.File();
    if (!transcript)
        return false;

    pqvc::CVidFile video;
    if (!video.Open(videoPath)) {
        // No synchronisation file: nothing to export, which is no failure.
        return true;
    }
    bool ok = false;
    {
        CRuviTxToXmlSuper writer(transcript, info.strGuid, info.strTitle, info.dwDate, info.dwTime, info.bDraft);
        if (writer.BeginInfoFile(infoPath)) {
            ok = true;
            for (uint32_t i = 0; i < video.GetRecordCount() && ok; ++i) {
                const int r = static_cast<int>(i);
                ok = writer.BeginVideoSource(video.GetSource(r), i, video.GetLabel(r));
                const uint32_t first = video.GetFirstLine(r);
                const uint32_t count = video.SeekEntries(r);
                for (uint32_t j = 0; j < count; ++j) {
                    uint32_t offset = 0;
                    uint32_t page = 0;
                    uint32_t lineOffset = 0;
                    if (!video.ReadValue(offset))
                        break;
                    if (video.LocateLine(first + j, page, lineOffset))
                        writer.AddOffset(page * 100 + lineOffset, offset);
                }
                ok = writer.EndVideoSource() && ok;
            }
            // A failed export is abandoned: an earlier document stays as it was.
            if (ok)
                ok = writer.EndInfoFile();
        }
    }
    video.Close();
    reader.Close();
    return ok;
}
