#include "search/lookuptable.h"

#include "platform/codepage/codepage.h"
#include "platform/fs/fs.h"
#include "util/nativepath.h"
#include "util/pathfs.h"

#include <algorithm>

namespace {

// A Windows-1252 byte as its one UTF-16 unit (every byte of the page maps
// into the basic plane).
char16_t Unit(char c)
{
    return char16_t(codepage::ToUnicode(codepage::CodePage::Ansi1252, uint8_t(c)));
}

int CompareUnits(std::string_view a, std::string_view b)
{
    // Each byte has a unit of its own, so only the first differing byte
    // needs its unit; the bytes before are equal as units too.
    const size_t n = std::min(a.size(), b.size());
    const auto at = std::mismatch(a.begin(), a.begin() + ptrdiff_t(n), b.begin());
    if (at.first != a.begin() + ptrdiff_t(n)) {
        const char16_t x = Unit(*at.first);
        const char16_t y = Unit(*at.second);
        return x < y ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

template <class T>
int Order(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

thread_local TLookupTable<SLookSortWordIndexRow>* t_sortPositions = nullptr;

}  // namespace

int CompareWordText(std::string_view a, std::string_view b)
{
    return CompareUnits(a, b);
}

int CompareWordPrefix(std::string_view sought, std::string_view word, size_t n, bool wildcard)
{
    const size_t blank = sought.find('_');
    if (wildcard && blank != std::string_view::npos && n == sought.size()) {
        if (word.size() == sought.size()) {
            std::string filled(sought);
            filled[blank] = word[blank];
            return CompareUnits(filled, word);
        }
        return CompareUnits(sought, word);
    }
    return CompareUnits(sought.substr(0, std::min(n, sought.size())), word.substr(0, std::min(n, word.size())));
}

std::string_view WordTextAt(const char* text, uint32_t textSize, uint32_t offset)
{
    if (text == nullptr || offset >= textSize)
        return {};
    const char* start = text + offset;
    const void* end = std::memchr(start, 0, textSize - offset);
    return std::string_view(start, end ? size_t(static_cast<const char*>(end) - start) : textSize - offset);
}

int ComparePositionToPassage(uint32_t position, const SSpeechIndexRow& row)
{
    if (position < row.start)
        return -1;
    if (position > row.end)
        return 1;
    return 0;
}

int ComparePointToLine(uint32_t point, const SPageIndexRow& row)
{
    return Order(point & ~0xFFu, uint32_t(row.lineStart));
}

int ComparePageLine(uint32_t pageLine, const SVTPageIndexRow& row)
{
    return Order(pageLine, uint32_t(row.pageLine));
}

int CompareRawOccurrences(const SWordIndexRawRow& a, const SWordIndexRawRow& b)
{
    if (int c = Order<uint32_t>(a.wordId, b.wordId))
        return c;
    if (int c = Order<uint32_t>(a.docNumber, b.docNumber))
        return c;
    if (int c = Order<uint16_t>(a.page, b.page))
        return c;
    return Order<uint32_t>(a.position, b.position);
}

TLookupTable<SLookSortWordIndexRow>* SetThreadSortPositions(TLookupTable<SLookSortWordIndexRow>* table)
{
    TLookupTable<SLookSortWordIndexRow>* previous = t_sortPositions;
    t_sortPositions = table;
    return previous;
}

int CompareOccurrencesBySortPosition(const SWordIndexRow& a, const SWordIndexRow& b)
{
    // Read from the data, not through Seek: the comparison must not move
    // the table's cursor under its owner. A document without a sort row
    // goes after every sorted one: were it equal to any other, the order
    // would not be transitive, and a sort given such an order may run past
    // its range.
    const TLookupTable<SLookSortWordIndexRow>* table = t_sortPositions;
    const uint32_t count = table ? table->Count() : 0;
    const auto* rows = count ? reinterpret_cast<const SLookSortWordIndexRow*>(table->GetData()) : nullptr;
    auto position = [&](uint32_t doc) -> uint64_t { return doc < count ? rows[doc].sortPosition : UINT64_MAX; };
    if (int c = Order(position(a.docNumber), position(b.docNumber)))
        return c;
    if (int c = Order<uint16_t>(a.page, b.page))
        return c;
    return Order<uint32_t>(a.position, b.position);
}

int CompareSortRows(const SSortWordIndexRow& a, const SSortWordIndexRow& b)
{
    if (int c = Order<uint16_t>(a.docType, b.docType))
        return c;
    return Order<uint32_t>(a.localId, b.localId);
}

int CompareHitRanges(const SHitRangeRow& a, const SHitRangeRow& b)
{
    if (int c = Order<uint32_t>(a.wordId, b.wordId))
        return c;
    return Order<uint32_t>(a.firstRow, b.firstRow);
}

int DocTypeRank(uint16_t docType)
{
    switch (docType) {
    case 1:
    case 11: return 0;
    case 2:
    case 5: return 5;
    case 4:
    case 6: return 10;
    case 3:
    case 7: return 15;
    case 10: return 20;
    case 8: return 25;
    default: return 30;
    }
}

int CompareScoredResults(const SResultSetRow& a, const SResultSetRow& b)
{
    if (int c = Order(DocTypeRank(a.docType), DocTypeRank(b.docType)))
        return c;
    if (int c = Order<uint32_t>(b.score, a.score))
        return c;
    if (int c = Order<uint32_t>(a.localId, b.localId))
        return c;
    if (int c = Order<uint16_t>(a.page, b.page))
        return c;
    return Order<uint32_t>(a.position, b.position);
}

// --- word index blocks ---

bool CWordIndexBlock::OpenFor(uint32_t wordId, bool readWrite)
{
    const uint32_t block = WordIndexBlockOf(wordId);
    if (block == m_nBlock)
        return true;
    m_table.Close();
    m_nBlock = block;
    ++m_nOpens;
    const std::string name = m_strFolder + std::to_string(block) + ".wix";
    const bool opened = readWrite ? m_table.OpenReadWrite(name) : m_table.OpenReadOnly(name);
    return opened || m_table.GetStatus() == kMapStatusOk;
}

// --- the result table of the transcript word search ---

TLookupTable<SResultSetRow>::TLookupTable(const TLookupTable& other)
{
    CopyFrom(other);
}

TLookupTable<SResultSetRow>& TLookupTable<SResultSetRow>::operator=(const TLookupTable& other)
{
    if (this != &other) {
        Clear();
        CopyFrom(other);
    }
    return *this;
}

namespace {

// A temporary of the table's own holding a copy of the other's rows.
template <class Row>
bool CopyRowsInto(TRowTable<Row>& to, const TRowTable<Row>& from)
{
    const uint32_t bytes = from.Count() * uint32_t(sizeof(Row));
    if (bytes == 0)
        return false;
    const std::string name = to.MakeMemoryTempFileName();
    if (name.empty() || !to.OpenAppend(name, true))
        return false;
    to.CMemoryMapFile::Append(from.GetData(), bytes);
    return true;
}

// The table's temporary closed and deleted, its name forgotten.
template <class Row>
void DropTemporary(TRowTable<Row>& table)
{
    const std::string name = table.GetFileNamePtr();
    table.Close();
    // The close deletes an open temporary; one left closed by a failed
    // reopen is ours all the same.
    if (!name.empty())
        pathfs::Remove(StoredPath(name));
    table.SetDeleteOnClose(false);
    table.SetFileName("");
    table.First();
}

}  // namespace

void TLookupTable<SResultSetRow>::CopyFrom(const TLookupTable& other)
{
    other.Sync();
    m_bPending = CopyRowsInto(m_rows, other.m_rows);
    m_bGroupsPending = CopyRowsInto(m_groups, other.m_groups);
    Sync();
    m_rows.Seek(other.m_rows.CursorIndex());
    m_bConflated = other.m_bConflated;
}

void TLookupTable<SResultSetRow>::Sync() const
{
    // An empty file maps nothing: no rows.
    if (m_bPending) {
        m_bPending = false;
        m_rows.ReopenReadOnly();
    }
    if (m_bGroupsPending) {
        m_bGroupsPending = false;
        m_groups.ReopenReadOnly();
    }
}

size_t TLookupTable<SResultSetRow>::GetRowCount() const
{
    Sync();
    return m_rows.Count();
}

bool TLookupTable<SResultSetRow>::Seek(size_t row)
{
    Sync();
    return row <= UINT32_MAX && m_rows.Seek(uint32_t(row)) != nullptr;
}

const SResultSetRow& TLookupTable<SResultSetRow>::Current() const
{
    static const SResultSetRow none{};
    Sync();
    const SResultSetRow* row = m_rows.Current();
    return row ? *row : none;
}

bool TLookupTable<SResultSetRow>::BeginAppend()
{
    if (m_bPending)
        return true;
    // The first row makes the temporary; later ones go on appending to it
    // (the rows written stay). A copy's rows lie in a temporary of its own.
    const std::string name = m_rows.GetFileNamePtr();
    const bool opened =
        !name.empty() && !m_rows.IsScratch() ? m_rows.OpenAppend(name, true) : m_rows.OpenAppendScratch();
    if (!opened)
        return false;
    m_bPending = true;
    return true;
}

bool TLookupTable<SResultSetRow>::Append(const SResultSetRow& row)
{
    return BeginAppend() && m_rows.Append(row);
}

bool TLookupTable<SResultSetRow>::AppendRows(const SResultSetRow* rows, size_t count)
{
    if (count == 0)
        return true;
    if (!BeginAppend())
        return false;
    // A block of 64 KiB per write: one system call for 2,048 rows.
    constexpr size_t kBlockRows = 65536 / sizeof(SResultSetRow);
    for (size_t done = 0; done < count;) {
        const size_t n = std::min(kBlockRows, count - done);
        const uint32_t bytes = uint32_t(n * sizeof(SResultSetRow));
        if (m_rows.CMemoryMapFile::Append(rows + done, bytes) != bytes)
            return false;
        done += n;
    }
    return true;
}

void TLookupTable<SResultSetRow>::Clear()
{
    DropTemporary(m_rows);
    m_bPending = false;
    DropTemporary(m_groups);
    m_bGroupsPending = false;
}

bool TLookupTable<SResultSetRow>::AppendGroups(const std::vector<SConflateSetRow>& groups)
{
    if (groups.empty())
        return true;
    if (!m_bGroupsPending) {
        std::string name = m_groups.GetFileNamePtr();
        if (name.empty())
            name = m_groups.MakeMemoryTempFileName();
        if (name.empty() || !m_groups.OpenAppend(name, true))
            return false;
        m_bGroupsPending = true;
    }
    const uint32_t bytes = uint32_t(groups.size() * sizeof(SConflateSetRow));
    return m_groups.CMemoryMapFile::Append(groups.data(), bytes) == bytes;
}

std::vector<SConflateSetRow> TLookupTable<SResultSetRow>::Groups() const
{
    Sync();
    const uint32_t count = m_groups.Count();
    std::vector<SConflateSetRow> groups(count);
    if (count != 0)
        std::memcpy(groups.data(), m_groups.GetData(), count * sizeof(SConflateSetRow));
    return groups;
}

size_t TLookupTable<SResultSetRow>::GetGroupCount() const
{
    Sync();
    return m_groups.Count();
}

TRowTable<SConflateSetRow>& TLookupTable<SResultSetRow>::GroupRows()
{
    Sync();
    return m_groups;
}

TRowTable<SResultSetRow>& TLookupTable<SResultSetRow>::Rows()
{
    Sync();
    return m_rows;
}
