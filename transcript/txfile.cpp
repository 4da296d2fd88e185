/*
 * Serves the pages of a transcript file as parsed, counted objects and builds the text, citation
 * and row calls on them. Opening a file resets the tables kept by page index and checks the file
 * checksum. GetPage then parses a page on first use, gives its lines their speech classes if the
 * record stores none, and caches it. A page taken with GetPage goes back through ReleasePage; one
 * still held when the cache is emptied waits in m_detached and is deleted at its last release.
 * CTXFileTextSource holds pages by index for the searches on top of the same two calls.
 */
#include "transcript/txfile.h"

#include "base/sdlogger.h"
#include "foundation/lbyteorder.h"
#include "transcript/auxblock.h"
#include "transcript/stream/auxdata.h"
#include "transcript/stream/auxstream.h"
#include "transcript/txpage.h"
#include "transcript/txpoint.h"
#include "util/xerr.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Marks an entry of m_summaries or m_carried that has not been worked out yet. Real values are
// zero or more, so neither this nor kMissing can be taken for one.
constexpr int32_t kUnknown = -2;
constexpr int32_t kMissing = -1;
// A page summary that found a non-zero classification: this bit and the
// low byte of the last line's result.
constexpr int32_t kSummaryFound = 0x100;

// ASCII only, so the answer does not depend on the locale. The hyphen and the apostrophe count as
// letters, which keeps "don't" and "twenty-one" whole; a byte above 127 ends a word.
bool IsWordChar(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || c == '-' || c == '\'';
}

// Takes a null page, so callers can pass on what GetPage gave and test only the line. The search
// is by the line's number, not its position, and the first match wins. The line belongs to the
// page: use it before the page is released.
CNumberedLine* FindLine(CTranscriptPage* page, uint32_t lineNumber)
{
    for (CNumberedLine* line = page ? page->GetFirstLine() : nullptr; line; line = line->GetNext())
        if (line->bLineNumber == lineNumber)
            return line;
    return nullptr;
}

// Fills a caller's line format with the page and line numbers. Only the
// integer conversions (d, i, u, x, X, with flags, width, precision and an
// l or h size) take an argument; "%%" gives "%"; anything else is copied as
// it stands, so a format can never read arguments it was not given.
std::string FormatPageLine(const std::string& format, uint32_t pageNumber, uint32_t lineNumber)
{
    std::string out;
    const uint32_t values[2] = {pageNumber, lineNumber};
    int used = 0;
    for (size_t i = 0; i < format.size();) {
        if (format[i] != '%') {
            out += format[i++];
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            out += '%';
            i += 2;
            continue;
        }
        size_t j = i + 1;
        while (j < format.size() && std::strchr("-+ #0", format[j]))
            ++j;
        while (j < format.size() && format[j] >= '0' && format[j] <= '9' && j - i < 8)
            ++j;
        if (j < format.size() && format[j] == '.') {
            ++j;
            while (j < format.size() && format[j] >= '0' && format[j] <= '9' && j - i < 12)
                ++j;
        }
        // The size letters are stepped over but left out of the conversion that is run, because
        // the values are passed as plain int or unsigned: "%ld" is run as "%d".
        const size_t specEnd = j;
        while (j < format.size() && (format[j] == 'l' || format[j] == 'h'))
            ++j;
        // For an incomplete or unsupported conversion, or a third one, only the percent sign is
        // copied here. Scanning goes on at the next character, so the rest comes out as ordinary
        // text and "%s" stays "%s".
        if (j >= format.size() || !std::strchr("diuxX", format[j]) || used >= 2) {
            out += format[i++];
            continue;
        }
        std::string spec = format.substr(i, specEnd - i) + format[j];
        char piece[64];
        const bool isSigned = format[j] == 'd' || format[j] == 'i';
        if (isSigned)
            std::snprintf(piece, sizeof piece, spec.c_str(), static_cast<int>(values[used]));
        else
            std::snprintf(piece, sizeof piece, spec.c_str(), static_cast<unsigned>(values[used]));
        ++used;
        out += piece;
        i = j + 1;
    }
    return out;
}

// The lump reader's positioned read as a byte source for the block reader.
class CLumpSource : public ITXByteSource {
public:
    explicit CLumpSource(CIndexLumpFile& file) : m_file(file) {}
    uint32_t ReadAt(uint64_t pos, void* buffer, uint32_t count) override { return m_file.ReadAt(pos, buffer, count); }

private:
    // Not owned. Both sources made here are locals of a CTXFile method and so end before the file
    // does.
    CIndexLumpFile& m_file;
};

}  // namespace

// The cache is a table by page index, sized with the file: the bucket count
// callers pass is kept in the signature only.
CTXFile::CTXFile(uint32_t /*bucketCount*/) {}

CTXFile::~CTXFile()
{
    // Deletes the pages nobody holds and moves the others to m_detached, so it has to run before
    // that set is counted and emptied.
    FreePageCache();
    // Pages must be given back before their file: a holder left now has
    // nothing to release them through.
    if (!m_detached.empty())
        SDLOG_WARN("Transcript file " + GetFileName() + " closed with " + std::to_string(m_detached.size()) +
                   " pages still held");
    for (CTranscriptPage* page : m_detached)
        delete page;
    m_detached.clear();
    Close();
}

uint32_t CTXFile::GetFileType() const
{
    return m_fileType;
}

uint16_t CTXFile::GetPageCount()
{
    return m_pageCount;
}

// Sizes the tables to the new file and marks each derived value as not known: 0xFFFF for the
// flagged page counts, -1 for the widths, kUnknown for the speech states. The cache pointers are
// overwritten without being deleted, so FreePageCache must have run before.
void CTXFile::ResetFileState(uint16_t count)
{
    m_pageCount = count;
    m_leading = m_trailing = 0xFFFF;
    m_maxText2Width = m_maxTextWidth = -1;
    m_summaries.assign(count, kUnknown);
    m_carried.assign(count, kUnknown);
    m_cache.assign(count, nullptr);
}

bool CTXFile::Open(const std::string& path, const CTranscriptKey& password)
{
    // The old pages go before the new file is tried, so a failed Open leaves an object with no
    // pages. Reopen does it the other way round and keeps its pages on failure.
    FreePageCache();
    uint16_t count = 0;
    const bool opened = CIndexLumpFile::Open(path, count, password);
    ResetFileState(opened ? count : 0);
    if (!opened) {
        m_damaged = false;
        m_integrity = TXFileIntegrity::Unknown;
        return false;
    }
    // A checksum that does not match does not fail the opening: it only sets m_damaged and
    // m_integrity and records a message, and the pages can still be asked for.
    CheckIntegrity();
    return true;
}

bool CTXFile::Reopen(const CTranscriptKey& password)
{
    uint16_t count = 0;
    if (!CIndexLumpFile::Reopen(count, password))
        return false;
    // The old pages came from the old file: none may be handed out again.
    FreePageCache();
    ResetFileState(count);
    CheckIntegrity();
    return true;
}

std::string DescribeTranscriptDamage(TXFileIntegrity integrity)
{
    switch (integrity) {
    case TXFileIntegrity::Intact:
        return {};
    case TXFileIntegrity::DamagedOutsidePages:
        return "its pages are intact, but its other data (case details, cover page, errata sheet or "
               "signatures) may be damaged";
    case TXFileIntegrity::PagesDamaged:
        return "its text may be damaged";
    // Pages that could not be shown to be intact are described as if damaged, the graver of the
    // two answers.
    case TXFileIntegrity::Unknown:
        break;
    }
    return "its text may be damaged";
}

// Works in two stages. The checksum of the whole file, or the outcome of an earlier check of the
// same bytes, decides whether there is damage. Only on a mismatch is the CRC of the page region
// computed, to tell on which side of the auxiliary block's start the damage lies.
void CTXFile::CheckIntegrity()
{
    m_damaged = false;
    m_integrity = TXFileIntegrity::Intact;
    m_check = TXChecksumCheck();
    TXFileStamp stamp;
    // The stamp is taken before the bytes are read. If the file is written during the check, the
    // outcome is tied to the earlier stamp and a later reader, finding another one, does not take
    // it over.
    const bool stamped = StampFile(stamp);
    const TXChecksumCheck* known = nullptr;
    if (stamped && m_knownChecks != nullptr)
        for (const TXChecksumCheck& check : *m_knownChecks)
            if (check.file == stamp)
                known = &check;
    bool matches = false;
    if (known != nullptr) {
        matches = known->matches;
        m_check = *known;
    } else {
        // In a file of 1000 bytes the CRC covers bytes 0 to 991 and the last 8 are left out. When
        // either step fails, the file counts as not matching, but m_check stays unmade, so a
        // failed read is not passed on as the outcome of a check.
        const uint64_t size = GetFileSize();
        uint32_t stored = 0;
        uint32_t crc = 0;
        const bool computed = ReadStoredFileCrc(stored) && ComputeStoredCrc(0, size - 8, crc);
        matches = computed && crc == stored;
        if (computed && stamped)
            m_check = TXChecksumCheck{stamp, matches};
    }
    if (matches)
        return;
    m_damaged = true;
    m_integrity = TXFileIntegrity::Unknown;
    // The block's page-data CRC covers the page region as stored, from the
    // lump base to the block; it is read through the cipher like the rest
    // of the block.
    const uint64_t auxStart = GetAuxStart();
    // The verdict stays Unknown when the file has no auxiliary block, the block has no such field,
    // or either read falls short. Only with both values in hand are the pages called intact or
    // damaged.
    if (auxStart != 0) {
        CLumpSource source(*this);
        const uint64_t field = FindPageDataCrcField(source, auxStart, GetAuxLimit());
        uint8_t word[4];
        uint32_t pageCrc = 0;
        if (field != 0 && ReadAt(field, word, 4) == 4 && ComputeStoredCrc(GetLumpBase(), auxStart, pageCrc))
            m_integrity = pageCrc == QVFC::LoadLE32(word) ? TXFileIntegrity::DamagedOutsidePages
                                                           : TXFileIntegrity::PagesDamaged;
    }
    const char* what = m_integrity == TXFileIntegrity::DamagedOutsidePages ? "the pages are intact"
                       : m_integrity == TXFileIntegrity::PagesDamaged       ? "the pages are damaged"
                                                                            : "whether the pages are intact is unknown";
    Fail(std::string("the file checksum does not match; the file is damaged and ") + what);
}

bool CTXFile::IsFileOpen() const
{
    return IsLumpFileOpen();
}

bool CTXFile::AcquireHandle()
{
    if (!IsLumpFileOpen())
        return false;
    ++m_holdCount;
    return true;
}

void CTXFile::ReleaseHandle()
{
    // A release without a matching AcquireHandle is ignored, so the count cannot fall below zero.
    if (m_holdCount > 0 && --m_holdCount == 0)
        CloseIfUnheld();
}

bool CTXFile::IsHandleHeld() const
{
    return m_holdCount > 0;
}

void CTXFile::CloseIfUnheld()
{
    // The descriptor stays open: the object reads through it for its whole
    // life (see the header).
}

void CTXFile::FreePageCache()
{
    // m_cachedCount is the number of filled entries, which spares the walk over the whole table
    // when no page was ever loaded.
    if (m_cachedCount == 0)
        return;
    // Last page first: pages read in order were allocated in order, and
    // freeing them oldest first made the allocator hand the memory back to
    // the system, which the next file then faulted in again (twice the time
    // a page in bench_txcache).
    for (auto it = m_cache.rbegin(); it != m_cache.rend(); ++it) {
        CTranscriptPage*& page = *it;
        if (!page)
            continue;
        // A held page cannot be deleted under its holder, yet its entry must be free for another
        // file's page. It moves to m_detached, where ReleasePage finds it when the last holder
        // gives it back.
        if (page->nRefCount > 0)
            m_detached.insert(page);
        else
            delete page;
        page = nullptr;
    }
    m_cachedCount = 0;
}

CTranscriptPage* CTXFile::FindCached(uint32_t index) const
{
    return index < m_cache.size() ? m_cache[index] : nullptr;
}

// A cached page gains a reference here; a fresh one is handed out with the count it was parsed
// with. Either way the caller gives it back with ReleasePage. A page that fails to load leaves its
// entry empty, so the next request reads the file again.
CTranscriptPage* CTXFile::GetPage(uint32_t index)
{
    if (index >= m_pageCount || index >= m_cache.size())
        return nullptr;
    if (CTranscriptPage* page = FindCached(index)) {
        page->AddRef();
        return page;
    }
    CTranscriptPage* page = LoadPage(index);
    if (!page)
        return nullptr;
    m_cache[index] = page;
    ++m_cachedCount;
    return page;
}

// Reads and parses one record into the caller's buffer, without caching or classifying anything. A
// missing or short record gives null without a message, while a record that does not parse is
// reported through PageFailed. hasClasses tells LoadPage whether the lines still need their speech
// classes.
CTranscriptPage* CTXFile::ParseRecord(uint32_t index, std::vector<uint8_t>& record, bool& hasClasses)
{
    uint32_t pageNumber = 0;
    hasClasses = false;
    // A record too short to hold a page is no page, as a missing lump is.
    if (!ReadLump(index, record, pageNumber) || record.size() < kMinPageRecordLength)
        return nullptr;
    std::string error;
    CTranscriptPage* page =
        CTranscriptPage::Parse(record.data(), static_cast<uint32_t>(record.size()), static_cast<uint16_t>(index),
                               pageNumber, nullptr, hasClasses, error);
    if (!page)
        PageFailed(index, error);
    return page;
}

void CTXFile::PageFailed(uint32_t index, const std::string& error)
{
    Fail("page index " + std::to_string(index) + ": " + error);
    // The message is passed as an argument to "%s", so a percent sign in it is not read as a
    // conversion.
    XErrSetError("XERR_FILEHARDIO", "%s", GetLastError().c_str());
}

// The page belongs to the caller alone: it is not in the cache, must not go to ReleasePage, and
// its lines have not been through LoadPage's classification. The record buffer is a member so that
// a run over many pages can use the same memory again.
std::unique_ptr<CTranscriptPage> CTXFile::ReadPageOnce(uint32_t index)
{
    if (index >= m_pageCount)
        return nullptr;
    bool hasClasses = false;
    return std::unique_ptr<CTranscriptPage>(ParseRecord(index, m_onceRecord, hasClasses));
}

// Treat the views as pointing into m_onceRecord: the next call of this method or of ReadPageOnce
// overwrites it, so use or copy the texts before then. On failure the function returns false.
bool CTXFile::ReadLineTextsOnce(uint32_t index, std::vector<std::string_view>& texts)
{
    texts.clear();
    uint32_t pageNumber = 0;
    // As ParseRecord reads a record.
    if (index >= m_pageCount || !ReadLump(index, m_onceRecord, pageNumber) ||
        m_onceRecord.size() < kMinPageRecordLength)
        return false;
    std::string error;
    if (!CTranscriptPage::ReadLineTexts(m_onceRecord.data(), static_cast<uint32_t>(m_onceRecord.size()), texts,
                                        error)) {
        PageFailed(index, error);
        return false;
    }
    return true;
}

CTranscriptPage* CTXFile::LoadPage(uint32_t index)
{
    std::vector<uint8_t> record;
    bool hasClasses = false;
    CTranscriptPage* page = ParseRecord(index, record, hasClasses);
    if (!page)
        return nullptr;
    // Classes stored in the record are used as they stand. Otherwise each line is classified from
    // the state of the line before it, so the lines must be taken in order.
    if (!hasClasses) {
        CNumberedLine* line = page->GetFirstLine();
        if (line) {
            uint32_t state = line->ClassifySpeech(0);
            // A first line that says nothing by itself goes on with the state of the pages before.
            // If that state is 2, the line gets 2 and the second line is classified from 2.
            if (state == 0)
                state = CarriedState(index);
            line->SetFlags(state);
            for (line = line->GetNext(); line; line = line->GetNext()) {
                state = line->ClassifySpeech(state);
                line->SetFlags(state);
            }
        }
    }
    return page;
}

int32_t CTXFile::PageSummary(uint32_t index)
{
    if (m_summaries[index] != kUnknown)
        return m_summaries[index];
    // The page's text alone decides: its lines classified from state 0,
    // whatever classes it stores. A page not yet cached is parsed for this
    // and dropped, so that no carried state is needed for it.
    CTranscriptPage* page = FindCached(index);
    CTranscriptPage* temporary = nullptr;
    // LoadPage cannot be used here: it may ask CarriedState, which asks for this summary. A page
    // that cannot be read or parsed is recorded as kMissing without an error message; that is left
    // to GetPage.
    if (!page) {
        std::vector<uint8_t> record;
        uint32_t pageNumber = 0;
        bool hasClasses = false;
        std::string error;
        if (ReadLump(index, record, pageNumber) && !record.empty())
            temporary = CTranscriptPage::Parse(record.data(), static_cast<uint32_t>(record.size()),
                                               static_cast<uint16_t>(index), pageNumber, nullptr, hasClasses, error);
        page = temporary;
    }
    int32_t summary = kMissing;
    if (page) {
        summary = 0;
        uint32_t state = 0;
        bool any = false;
        for (CNumberedLine* line = page->GetFirstLine(); line; line = line->GetNext()) {
            // Only the state is followed. SetFlags is not called, so a cached page keeps the
            // classes it has.
            state = line->ClassifySpeech(state);
            any = any || state != 0;
        }
        // Tells a page that ended in state 0 after a non-zero line (0x100, which ends the walk in
        // CarriedState with 0) from a page with no such line (0, which lets the walk go on to the
        // page before). A page ending in state 3 gives 0x103.
        if (any)
            summary = kSummaryFound | static_cast<int32_t>(state & 0xFF);
    }
    delete temporary;
    m_summaries[index] = summary;
    return summary;
}

uint32_t CTXFile::CarriedState(uint32_t index)
{
    // carried(0) = 0; carried(i) comes from page i - 1 when any of its lines
    // classifies non-zero, is 0 when page i - 1 is missing, and is
    // carried(i - 1) otherwise. Walked back iteratively and cached, so a
    // page never recurses through all the pages before it.
    std::vector<uint32_t> pending;
    // For index 5, when pages 4 and 3 have summary 0 and page 2 has 0x102, the walk puts 5 and 4
    // on the pending list and stops at 3 with result 2. Entries 3, 4 and 5 are then all 2, and a
    // later call for page 6 looks no further back than entry 5.
    uint32_t i = index;
    int32_t result = 0;
    while (true) {
        if (i == 0) {
            result = 0;
            break;
        }
        if (m_carried[i] != kUnknown) {
            result = m_carried[i];
            break;
        }
        const int32_t summary = PageSummary(i - 1);
        // Must be tested before the found bit: kMissing is -1, which has all bits set and would
        // pass for a found state of 255.
        if (summary == kMissing) {
            result = 0;
            m_carried[i] = 0;
            break;
        }
        if (summary & kSummaryFound) {
            result = summary & 0xFF;
            m_carried[i] = result;
            break;
        }
        pending.push_back(i);
        --i;
    }
    for (uint32_t p : pending)
        m_carried[p] = result;
    return static_cast<uint32_t>(result);
}

void CTXFile::ReleasePage(CTranscriptPage* page)
{
    // Null is accepted, so error paths can release whatever GetPage gave.
    if (!page || page->nRefCount <= 0)
        return;
    // A cached page whose count reaches zero stays in the table for the next GetPage. Only a page
    // in m_detached is deleted here, because no table entry leads to it any more.
    if (page->Release() == 0 && !m_detached.empty()) {
        if (auto it = m_detached.find(page); it != m_detached.end()) {
            m_detached.erase(it);
            delete page;
        }
    }
}

// Gives the old page back before the new one is fetched, so lines of the old page must not be used
// after the call. On false both page and firstLine are null; on true firstLine can still be null,
// for a page without lines.
bool CTXFile::MovePage(CTranscriptPage*& page, uint32_t index, CNumberedLine*& firstLine)
{
    ReleasePage(page);
    page = nullptr;
    firstLine = nullptr;
    // The ordinary end of a walk forward. Any larger index, such as 0 stepped down to 0xFFFFFFFF,
    // is turned away by GetPage.
    if (index == m_pageCount)
        return false;
    page = GetPage(index);
    if (!page)
        return false;
    firstLine = page->GetFirstLine();
    return true;
}

uint32_t CTXFile::GetPageNumber(uint32_t index)
{
    // Only the low 16 bits of the index count: 0x10002 asks for page 2. Check the range before
    // calling.
    return CIndexLumpFile::GetPageNumber(index & 0xFFFF);
}

// Counts the pages without a printed number at both ends of the file, once, and keeps the result
// until the next reset. A page that cannot be loaded counts as unflagged and ends the run.
bool CTXFile::GetFlaggedPageCounts(uint16_t& leading, uint16_t& trailing)
{
    if (m_leading == 0xFFFF) {
        auto flagged = [this](uint32_t i) {
            CTranscriptPage* page = GetPage(i);
            const bool set = page && (page->GetPageFlags() & TXPAGE_NO_PAGE_NUMBER);
            ReleasePage(page);
            return set;
        };
        const uint16_t count = GetPageCount();
        uint16_t lead = 0;
        while (lead < count && flagged(lead))
            ++lead;
        uint16_t trail = 0;
        // Stops before page 0, so the two counts can overlap. In a file of three pages, all
        // flagged, leading is 3 and trailing 2; FindPageIndex then has last = 1, which is below
        // leading, and answers kNoPageIndex.
        for (uint32_t i = count; i > 1 && flagged(i - 1); --i)
            ++trail;
        m_leading = lead;
        m_trailing = trail;
    }
    leading = m_leading;
    trailing = m_trailing;
    return true;
}

// Finds the first page whose printed number is at least the one asked for, so a number that is
// skipped leads to the next page: with pages numbered 1, 2 and 4, asking for 3 gives index 2.
// Unless allPages is set, the flagged pages at the front are not looked at.
uint16_t CTXFile::FindPageIndex(uint32_t pageNumber, bool allPages)
{
    uint16_t leading = 0;
    uint16_t trailing = 0;
    if (!allPages)
        GetFlaggedPageCounts(leading, trailing);
    // The count through the virtual, as a file made another way answers it.
    const int32_t last = static_cast<int32_t>(GetPageCount()) - trailing;
    if (leading > last)
        return kNoPageIndex;
    for (int32_t i = leading; i <= last; ++i)
        if (GetPageNumber(static_cast<uint32_t>(i)) >= pageNumber)
            return static_cast<uint16_t>(i);
    return kNoPageIndex;
}

bool CTXFile::GetRowText(uint32_t index, uint32_t lineNumber, char* buffer, uint32_t bufferSize, uint32_t column,
                         uint32_t& rowStart)
{
    // Terminated before anything can fail, so a caller's buffer holds an empty string when the
    // line is not found. A null buffer asks for rowStart alone.
    if (buffer && bufferSize > 0)
        buffer[0] = 0;
    rowStart = 0;
    CTranscriptPage* page = GetPage(index);
    CNumberedLine* line = FindLine(page, lineNumber);
    if (!line) {
        ReleasePage(page);
        return false;
    }
    const std::string_view text = line->GetTextView();
    // A column past the text is taken as its end.
    size_t pos = std::min<size_t>(column, text.size());
    while (pos > 0 && text[pos - 1] != '\n')
        --pos;
    // In "ab\ncd", column 4 walks back to 3, just after the break, and gives "cd". Column 2, the
    // break itself, belongs to the row it ends and gives "ab".
    rowStart = static_cast<uint32_t>(pos);
    if (buffer && bufferSize > 0) {
        uint32_t n = 0;
        while (n + 1 < bufferSize && pos + n < text.size() && text[pos + n] != '\n') {
            buffer[n] = text[pos + n];
            ++n;
        }
        buffer[n] = 0;
    }
    ReleasePage(page);
    return true;
}

// n is a position on the page counted from 1, not a line number: 3 adds up the rows of the first
// two lines, 0 and 1 give 0, and a position past the end gives the rows of the whole page.
uint32_t CTXFile::CountRowsBefore(uint32_t index, uint32_t n)
{
    if (n == 0)
        return 0;
    CTranscriptPage* page = GetPage(index);
    if (!page)
        return 0;
    uint32_t rows = 0;
    uint32_t taken = 0;
    for (CNumberedLine* line = page->GetFirstLine(); line && taken + 1 < n; line = line->GetNext(), ++taken)
        rows += line->CountRows();
    ReleasePage(page);
    return rows;
}

// The first call loads every page, and they stay in the cache afterwards; later calls return the
// kept value until the file is opened again. Pages that cannot be loaded are left out of the
// maximum.
int32_t CTXFile::GetMaxText2Width()
{
    if (m_maxText2Width < 0) {
        int32_t widest = 0;
        for (uint32_t i = 0; i < m_pageCount; ++i) {
            if (CTranscriptPage* page = GetPage(i)) {
                widest = std::max(widest, page->GetMaxText2Width());
                ReleasePage(page);
            }
        }
        m_maxText2Width = widest;
    }
    return m_maxText2Width;
}

int32_t CTXFile::GetMaxTextWidth()
{
    if (m_maxTextWidth < 0) {
        int32_t widest = 0;
        for (uint32_t i = 0; i < m_pageCount; ++i) {
            if (CTranscriptPage* page = GetPage(i)) {
                widest = std::max(widest, page->GetMaxTextWidth());
                ReleasePage(page);
            }
        }
        m_maxTextWidth = widest;
    }
    return m_maxTextWidth;
}

// Returns a malloc block that the caller frees with FreeExtractedText, or null when there is no
// text. The page fields of both points are indexes, not printed numbers. Only the pages are
// compared at the start: a range reversed within one page matches no line and ends as null too.
char* CTXFile::ExtractRangeText(const CTranscriptPoint& start, const CTranscriptPoint& end, bool withNumbers,
                                const char* separator)
{
    if (start.GetPage() > end.GetPage())
        return nullptr;
    const std::string sep = separator ? separator : "";
    std::string out;
    for (uint32_t p = start.GetPage(); p <= end.GetPage(); ++p) {
        CTranscriptPage* page = GetPage(p);
        if (!page)
            break;
        bool firstOfPage = true;
        for (CNumberedLine* line = page->GetFirstLine(); line; line = line->GetNext()) {
            const uint32_t number = line->bLineNumber;
            if (p == start.GetPage() && number < start.GetLine())
                continue;
            if (p == end.GetPage() && number > end.GetLine())
                continue;
            const bool isEndLine = p == end.GetPage() && number == end.GetLine();
            size_t indent = 4;
            std::string_view text = line->GetTextView();
            size_t from = 0;
            size_t to = text.size();
            if (p == start.GetPage() && number == start.GetLine())
                from = std::min<size_t>(start.GetColumn(), text.size());
            // The end column is exclusive, and 255 stands for the end of the line. Columns 2 to 5
            // of "abcdef" give "cde".
            if (isEndLine && end.GetColumn() != 255)
                to = std::min<size_t>(end.GetColumn(), text.size());
            if (to < from)
                to = from;
            if (withNumbers) {
                if (firstOfPage) {
                    if (!out.empty())
                        out += sep;
                    // The printed number stands right-aligned in 78 columns above the page's first
                    // line. A page without one still gets the separator that follows.
                    if (!(page->GetPageFlags() & TXPAGE_NO_PAGE_NUMBER)) {
                        char number78[96];
                        std::snprintf(number78, sizeof number78, "%78u", page->dwPageNumber);
                        out += number78;
                    }
                    out += sep;
                }
                // Numbers of 100 and more are printed whole; continuation
                // rows line up with the text after the prefix.
                char lineNo[16];
                std::snprintf(lineNo, sizeof lineNo, "%2u", number);
                out += lineNo;
                out += "  ";
                indent = std::strlen(lineNo) + 2;
            }
            firstOfPage = false;
            for (size_t k = from; k < to; ++k) {
                if (text[k] == '\n') {
                    out += sep;
                    if (withNumbers)
                        out.append(indent, ' ');
                } else {
                    out += text[k];
                }
            }
            if (!isEndLine)
                out += sep;
        }
        ReleasePage(page);
    }
    if (out.empty())
        return nullptr;
    char* block = static_cast<char*>(std::malloc(out.size() + 1));
    if (!block)
        return nullptr;
    std::memcpy(block, out.data(), out.size());
    block[out.size()] = 0;
    return block;
}

void CTXFile::FreeExtractedText(char* block)
{
    // Paired with the malloc in ExtractRangeText, so the block goes back to the allocator it came
    // from.
    std::free(block);
}

bool CTXFile::WriteText(ITXTextSink& file, bool withPrecision, int32_t precision, int32_t numberPosition,
                        bool includeText2, bool text2Left, bool doubleSpace, bool formFeed, int32_t margin,
                        int32_t gap, bool forceNumbers, bool includeHeaderFooter)
{
    GetMaxText2Width();
    for (uint32_t i = 0; i < m_pageCount; ++i) {
        CTranscriptPage* page = GetPage(i);
        if (!page)
            continue;
        const bool ok = page->WriteText(file, withPrecision, precision, numberPosition, includeText2, text2Left,
                                        doubleSpace, formFeed, margin, gap, forceNumbers, includeHeaderFooter);
        ReleasePage(page);
        // A failed write is reported, not answered as success.
        if (!ok)
            return false;
    }
    return true;
}

bool CTXFile::GetRowIndex(uint32_t index, uint32_t lineNumber, uint32_t column, int32_t& row)
{
    CTranscriptPage* page = GetPage(index);
    if (!page)
        return false;
    const bool result = page->GetRowIndex(static_cast<int32_t>(lineNumber), static_cast<int32_t>(column), &row, nullptr);
    ReleasePage(page);
    return result;
}

bool CTXFile::ReadHeader(CTXAuxData& aux, uint16_t& hdrFtrOption, bool allowAdding)
{
    return ReadHeader(aux, hdrFtrOption, allowAdding, nullptr);
}

bool CTXFile::ReadHeader(CTXAuxData& aux, uint16_t& hdrFtrOption, bool allowAdding, ITXThemeHook* hook)
{
    if (GetAuxStart() == 0 || !IsLumpFileOpen())
        return false;
    CLumpSource source(*this);
    // The block reader's window runs to the end of the file less the check
    // block: what is left after the block decides whether print setups follow.
    const uint64_t end = GetFileSize() - (IsProtected() ? kTranscriptCheckBlockSize : 0);
    CTXAuxReader reader(source, GetAuxStart(), end);
    const bool ok = ReadAuxDataBlock(reader, aux, hdrFtrOption, allowAdding, hook);
    if (reader.Failed())
        SDLOG_WARN("Transcript file " + GetFileName() + ": auxiliary data: " + reader.Error());
    // Set after the block is read, whether or not that succeeded, so these three always describe
    // the open file's own pages. Without pages all are 0.
    aux.dwPageCount = m_pageCount;
    aux.dwFirstPage = m_pageCount ? CIndexLumpFile::GetPageNumber(0) : 0;
    aux.dwLastPage = m_pageCount ? CIndexLumpFile::GetPageNumber(m_pageCount - 1u) : 0;
    return ok;
}

CTranscriptPoint CTXFile::ToPageNumberPoint(const CTranscriptPoint& point)
{
    return CTranscriptPoint(GetPageNumber(point.GetPage()), point.GetLine(), point.GetColumn());
}

CTranscriptPoint CTXFile::ToPageNumberPoint(uint32_t pageIndex, uint32_t line, uint32_t column)
{
    return CTranscriptPoint(GetPageNumber(pageIndex), line, column);
}

std::string CTXFile::CitePageLine(const CTranscriptPoint& point)
{
    // Not through the packed point: a printed number may pass 16 bits.
    return std::to_string(GetPageNumber(point.GetPage())) + ":" + std::to_string(point.GetLine());
}

// Joins the lines of the range into one text, then cuts it at both ends. The end column is
// inclusive, unlike in ExtractRangeText and GetText. From "The quick fox", columns 5 to 6 give
// "ui"; with wholeWords the cut widens to "quick".
void CTXFile::GetLineText(std::string& text, uint32_t startPage, uint32_t startLine, uint32_t startColumn,
                          uint32_t endPage, uint32_t endLine, uint32_t endColumn, bool wholeWords)
{
    text.clear();
    uint32_t pageIndex = startPage;
    CTranscriptPage* page = GetPage(pageIndex);
    CNumberedLine* line = FindLine(page, startLine);
    if (!line) {
        ReleasePage(page);
        return;
    }
    text.assign(line->GetTextView());
    size_t end = endColumn;
    // Never runs past the end page: an end line that the page lacks ends
    // the text at that page instead of walking on to the end of the file.
    while (pageIndex < endPage || line->bLineNumber != endLine) {
        CNumberedLine* next = line->GetNext();
        if (!next) {
            if (pageIndex >= endPage)
                break;
            ReleasePage(page);
            page = GetPage(++pageIndex);
            next = page ? page->GetFirstLine() : nullptr;
            if (!next)
                break;
        }
        // Lines are joined with a space, but a line ending in a hyphen is joined directly, so a
        // word broken after its hyphen stays in one piece.
        if (text.empty() || (text.back() != '-' && text.back() != ' '))
            text += ' ';
        // The end column counts within the last line, so it is moved by the length of the text
        // before that line, and has to be taken before the append.
        end = text.size() + endColumn;
        line = next;
        text.append(line->GetTextView());
    }
    ReleasePage(page);

    if (text.empty())
        return;
    // Column 255 is the end of the line, however long the line is.
    if (endColumn == 255)
        end = text.size();
    if (end >= text.size())
        end = text.size() - 1;
    if (wholeWords && IsWordChar(text[end]))
        while (end + 1 < text.size() && IsWordChar(text[end + 1]))
            ++end;
    // The tail is cut first: offsets from the front, such as startColumn, stay right, which they
    // would not if the front went first.
    text.resize(end + 1);

    size_t start = startColumn;
    // Also reached when the end lies before the start on a single line; the result is then empty.
    if (start >= text.size()) {
        text.clear();
        return;
    }
    if (wholeWords && IsWordChar(text[start]))
        while (start > 0 && IsWordChar(text[start - 1]))
            --start;
    text.erase(0, start);
    std::replace(text.begin(), text.end(), '\n', ' ');
    if (wholeWords) {
        const size_t first = text.find_first_not_of(' ');
        if (first == std::string::npos) {
            text.clear();
            return;
        }
        text.erase(0, first);
        text.erase(text.find_last_not_of(' ') + 1);
    }
}

void CTXFile::GetRangeText(std::string& text, const CTranscriptPoint& start, const CTranscriptPoint& end,
                           bool wholeWords)
{
    GetLineText(text, start.GetPage(), start.GetLine(), start.GetColumn(), end.GetPage(), end.GetLine(),
                end.GetColumn(), wholeWords);
}

// Adds one string for each line to texts without clearing it. When a page cannot be read on the
// way, the strings added so far stay.
void CTXFile::GetText(const CTranscriptRange& range, std::vector<std::string>& texts, const std::string& format)
{
    const CTranscriptPoint& s = range.GetStart();
    const CTranscriptPoint& e = range.GetEnd();
    uint32_t pageIndex = s.GetPage();
    CTranscriptPage* page = GetPage(pageIndex);
    if (!page) {
        SDLOG_ERROR("Unexpected NULL pointer");
        return;
    }
    CNumberedLine* line = FindLine(page, s.GetLine());
    if (!line) {
        ReleasePage(page);
        return;
    }
    auto cut = [](std::string_view text, size_t from, size_t count) {
        // substr throws when the start is past the end of the text, so a column beyond a short
        // line is answered with an empty string.
        if (from >= text.size())
            return std::string();
        return std::string(text.substr(from, count));
    };
    bool first = true;
    while (true) {
        const bool isEnd = pageIndex == e.GetPage() && line->bLineNumber == e.GetLine();
        std::string text;
        const std::string_view whole = line->GetTextView();
        const size_t endCount = e.GetColumn() == 255 ? std::string::npos : e.GetColumn();
        if (first) {
            const size_t from = s.GetColumn();
            size_t count = std::string::npos;
            // On a single-line range the count is the distance between the columns: 3 to 8 takes
            // five characters, and an end at or before the start takes none.
            if (isEnd)
                count = endCount == std::string::npos ? count : (endCount > from ? endCount - from : 0);
            text = cut(whole, from, count);
        } else {
            text = cut(whole, 0, isEnd ? endCount : std::string::npos);
        }
        first = false;
        if (format.empty())
            texts.push_back(std::move(text));
        else
            texts.push_back(FormatPageLine(format, page->dwPageNumber, line->bLineNumber) + text);
        if (isEnd)
            break;
        line = line->GetNext();
        if (!line) {
            ReleasePage(page);
            page = nullptr;
            // The end page has no line with the end number: the texts collected so far are the
            // answer, and this is not logged as an error.
            if (pageIndex >= e.GetPage())
                return;
            page = GetPage(++pageIndex);
            line = page ? page->GetFirstLine() : nullptr;
            if (!line) {
                SDLOG_ERROR("Unexpected NULL pointer");
                ReleasePage(page);
                return;
            }
        }
    }
    ReleasePage(page);
}

void CTXFile::GetLinesText(uint32_t startPage, uint32_t startLine, uint32_t endPage, uint32_t endLine,
                           std::vector<std::string>& texts, const std::string& format)
{
    // Column 0 to column 255, the end-of-line mark, takes both outer lines whole.
    GetText(CTranscriptRange(CTranscriptPoint(startPage, startLine, 0), CTranscriptPoint(endPage, endLine, 255)),
            texts, format);
}

// Crosses at most one page boundary. On a page of 25 rows, row 24 with offset 3 gives 27 and so
// row 2 of the next page; row 1 with offset -3 gives -2, which is row 28 of a previous page of 30
// rows.
bool CTXFile::FindFromLine(uint32_t pageIndex, int32_t row, int32_t rowOffset, char* buffer, int32_t bufferSize,
                           int32_t& rowStart, int32_t& lineNumber, uint32_t& flags, uint32_t& usedPage)
{
    CTranscriptPage* page = GetPage(pageIndex);
    if (!page)
        return false;
    int32_t target = row + rowOffset;
    uint32_t index = pageIndex;
    if (target < 0 || target >= page->wRowCount) {
        // Kept before the release, after which the page may no longer be read.
        const int32_t rows = page->wRowCount;
        ReleasePage(page);
        page = nullptr;
        if (target < 0 && pageIndex > 0) {
            index = pageIndex - 1;
            page = GetPage(index);
            if (page)
                target += page->wRowCount;
        } else if (target >= rows) {
            index = pageIndex + 1;
            page = GetPage(index);
            target -= rows;
        }
        if (!page)
            return false;
    }
    usedPage = index;
    const bool found = page->GetRowText(target, buffer, bufferSize, &rowStart, &lineNumber, &flags);
    ReleasePage(page);
    return found;
}

// page goes in and out with its reference: null asks for the page at pageIndex. On true the caller
// holds the page and must release it. On false it has been released and set to null, though
// pageIndex and row may already have moved.
bool CTXFile::FindAcrossPages(bool backwards, CTranscriptPage*& page, uint32_t& pageIndex, int32_t& row,
                              char* buffer, int32_t bufferSize, int32_t& rowStart, int32_t& lineNumber,
                              uint32_t& flags)
{
    if (!page)
        page = GetPage(pageIndex);
    if (page && page->GetRowText(row, buffer, bufferSize, &rowStart, &lineNumber, &flags))
        return true;
    ReleasePage(page);
    page = nullptr;
    if (backwards) {
        if (pageIndex == 0)
            return false;
        page = GetPage(--pageIndex);
        if (!page)
            return false;
        row = static_cast<int32_t>(page->wRowCount) - 1;
    } else {
        page = GetPage(++pageIndex);
        if (!page)
            return false;
        row = 0;
    }
    if (page->GetRowText(row, buffer, bufferSize, &rowStart, &lineNumber, &flags))
        return true;
    ReleasePage(page);
    page = nullptr;
    return false;
}

// ---- the text source of the digest and phrase search ----

CTXFileTextSource::~CTXFileTextSource()
{
    // Gives back what the searches left acquired, so the file must outlive this object.
    for (auto& [index, page] : m_pages)
        m_file.ReleasePage(page);
}

int32_t CTXFileTextSource::GetPageCount()
{
    return m_file.GetPageCount();
}

bool CTXFileTextSource::AcquirePage(int32_t page)
{
    if (page < 0)
        return false;
    // One reference is held for each page index, however often it is acquired, so a single
    // ReleasePage undoes all the calls.
    if (m_pages.count(page))
        return true;
    CTranscriptPage* p = m_file.GetPage(static_cast<uint32_t>(page));
    if (!p)
        return false;
    m_pages[page] = p;
    return true;
}

int32_t CTXFileTextSource::GetLineCount(int32_t page)
{
    // Only acquired pages are looked at: any other index gives 0 here and an empty string in
    // GetLineText, and nothing is loaded.
    auto found = m_pages.find(page);
    return found == m_pages.end() ? 0 : static_cast<int32_t>(found->second->GetLineCount());
}

std::string CTXFileTextSource::GetLineText(int32_t page, int32_t line)
{
    auto found = m_pages.find(page);
    if (found == m_pages.end() || line < 0)
        return std::string();
    CNumberedLine* l = found->second->GetLine(static_cast<uint32_t>(line));
    // A copy, so the text stays good after the page is released.
    return l ? std::string(l->GetTextView()) : std::string();
}

void CTXFileTextSource::ReleasePage(int32_t page)
{
    auto found = m_pages.find(page);
    if (found == m_pages.end())
        return;
    m_file.ReleasePage(found->second);
    m_pages.erase(found);
}
