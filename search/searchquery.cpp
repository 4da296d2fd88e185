// The engine's queries: a query text evaluated over the index tables into
// hits, the hits written, scored and counted; the rows of a document's
// word wheel as results; the context of every hit.
//
// Every offset, range, document number and word id read from an index file
// is bounded before use: a bad value gives no hit, never a read outside.
#include "search/searchclient.h"

#include "base/sdlogger.h"
#include "platform/fs/fs.h"
#include "search/enginehold.h"
#include "search/globalwheel.h"
#include "search/indexfolder.h"
#include "search/indexwriter.h"
#include "search/wheellines.h"
#include "search/wheelstamps.h"
#include "util/nativepath.h"
#include "util/pathfs.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr uint32_t kNativeTags[] = {0xFFFF, 0xFFFE, 0xFFFD};

bool IsNativeHit(uint16_t page, uint32_t position2)
{
    const uint32_t tag = position2 >> 16;
    return page != 0 && (tag == 0xFFFF || tag == 0xFFFE || tag == 0xFFFD);
}

bool IsNativeTag(uint32_t position2)
{
    const uint32_t tag = position2 >> 16;
    return std::find(std::begin(kNativeTags), std::end(kNativeTags), tag) != std::end(kNativeTags);
}

// The document type a wheel row stands for, by its fields.
uint16_t WheelRowDocType(const SWordWheelRow& row)
{
    if (row.page == 0)
        return 1;
    switch (row.position2 >> 16) {
    case 0xFFFF:
        return 3;
    case 0xFFFE:
        return 4;
    case 0xFFFD:
        return 5;
    default:
        return 2;
    }
}

void LogError(const char* format, int32_t r)
{
    char text[200];
    std::snprintf(text, sizeof text, format, int(r));
    SDLOG_ERROR(text);
}

// Row buffers kept by each thread from one query to the next: a query's
// rows then go to memory already mapped, not to pages the system must
// first fault in.
std::vector<SResultSetRow>& ScratchRows(int which)
{
    thread_local std::vector<SResultSetRow> buffers[2];
    return buffers[which];
}

// Lets go of a buffer grown past what queries mostly need.
void TrimScratchRows()
{
    constexpr size_t kKeptRows = size_t(1) << 20;
    for (int k = 0; k < 2; ++k) {
        std::vector<SResultSetRow>& b = ScratchRows(k);
        b.clear();
        if (b.capacity() > kKeptRows)
            std::vector<SResultSetRow>().swap(b);
    }
}

// The rows [first, last) of one scored run.
struct SRowSpan {
    size_t first, last;
};

// Orders rows scored in runs as CompareScoredResults does. Within a run the
// rows already stand by page and position and share rank, score and
// localId, so the runs are ordered, not the rows; runs whose keys tie (one
// localId under two document types of one rank) are merged by a full sort.
// When no runs tie and inPlace is asked, the rows stay where they are and
// runs gives their order (false); otherwise the rows are put in order
// (true).
bool OrderScoredRuns(std::vector<SResultSetRow>& rows, std::vector<SRowSpan>& runs, bool inPlace)
{
    auto key = [&](const SRowSpan& s) -> const SResultSetRow& { return rows[s.first]; };
    auto before = [](const SResultSetRow& a, const SResultSetRow& b) {
        const int ra = DocTypeRank(a.docType), rb = DocTypeRank(b.docType);
        if (ra != rb)
            return ra < rb;
        if (a.score != b.score)
            return a.score > b.score;
        return a.localId < b.localId;
    };
    std::stable_sort(runs.begin(), runs.end(),
                     [&](const SRowSpan& a, const SRowSpan& b) { return before(key(a), key(b)); });
    bool ties = false;
    for (size_t i = 1; i < runs.size() && !ties; ++i)
        ties = !before(key(runs[i - 1]), key(runs[i]));
    if (inPlace && !ties)
        return false;
    std::vector<SResultSetRow>& ordered = ScratchRows(1);
    ordered.clear();
    ordered.reserve(rows.size());
    for (size_t i = 0; i < runs.size();) {
        size_t j = i + 1;
        while (j < runs.size() && !before(key(runs[i]), key(runs[j])))
            ++j;
        const size_t from = ordered.size();
        for (size_t k = i; k < j; ++k)
            ordered.insert(ordered.end(), rows.begin() + ptrdiff_t(runs[k].first), rows.begin() + ptrdiff_t(runs[k].last));
        if (j - i > 1)
            std::sort(ordered.begin() + ptrdiff_t(from), ordered.end(), [](const SResultSetRow& a, const SResultSetRow& b) {
                return CompareScoredResults(a, b) < 0;
            });
        i = j;
    }
    rows.swap(ordered);
    return true;
}

// Writes the runs of rows in the order runs gives, a block of rows per
// write.
bool AppendRuns(CSearchResultSet& results, const std::vector<SResultSetRow>& rows, const std::vector<SRowSpan>& runs)
{
    constexpr size_t kBlockRows = 65536 / sizeof(SResultSetRow);
    constexpr size_t kDirectRows = 256;
    thread_local std::vector<SResultSetRow> stage;
    stage.clear();
    stage.reserve(kBlockRows);
    for (const SRowSpan& s : runs) {
        const size_t n = s.last - s.first;
        if (stage.size() + n > kBlockRows) {
            if (!stage.empty() && !results.AppendRows(stage.data(), stage.size()))
                return false;
            stage.clear();
        }
        // A run of a few kilobytes costs a write less than its copy.
        if (n >= kDirectRows) {
            if (!stage.empty() && !results.AppendRows(stage.data(), stage.size()))
                return false;
            stage.clear();
            if (!results.AppendRows(rows.data() + s.first, n))
                return false;
            continue;
        }
        stage.insert(stage.end(), rows.begin() + ptrdiff_t(s.first), rows.begin() + ptrdiff_t(s.last));
    }
    return stage.empty() || results.AppendRows(stage.data(), stage.size());
}

// Sorts rows that mostly come as a few ordered runs (the hits of each word
// of a query stand in document order): the runs are merged, and only many
// of them are sorted whole.
template <class Less>
void SortInRuns(SResultSetRow* rows, size_t count, Less less)
{
    constexpr size_t kMaxRuns = 32;
    std::vector<size_t> starts{0};
    for (size_t k = 1; k < count; ++k) {
        if (less(rows[k], rows[k - 1])) {
            starts.push_back(k);
            if (starts.size() > kMaxRuns) {
                std::sort(rows, rows + count, less);
                return;
            }
        }
    }
    starts.push_back(count);
    // Merged through a buffer kept by the thread: an in-place merge takes
    // and frees one of its own each time, for every document of a query.
    thread_local std::vector<SResultSetRow> buffer;
    while (starts.size() > 2) {
        std::vector<size_t> merged{0};
        for (size_t r = 0; r + 2 < starts.size(); r += 2) {
            SResultSetRow* const first = rows + starts[r];
            SResultSetRow* const mid = rows + starts[r + 1];
            SResultSetRow* const last = rows + starts[r + 2];
            // The left run is copied aside and merged back with the right
            // one, read where it stands (the merged rows never pass it);
            // ties take the left first, as inplace_merge.
            buffer.assign(first, mid);
            const SResultSetRow* left = buffer.data();
            const SResultSetRow* const leftEnd = left + buffer.size();
            SResultSetRow* right = mid;
            SResultSetRow* out = first;
            while (left != leftEnd && right != last)
                *out++ = less(*right, *left) ? *right++ : *left++;
            while (left != leftEnd)
                *out++ = *left++;
            merged.push_back(starts[r + 2]);
        }
        if (starts.size() % 2 == 0)
            merged.push_back(starts.back());
        starts.swap(merged);
    }
    if (buffer.capacity() > (size_t(1) << 20))
        std::vector<SResultSetRow>().swap(buffer);
}

// The first index in [from, end) whose element fails pred (pred holds for a
// leading part of the range), found by steps doubling from `from`: the
// sweeps below look a short way ahead of the last answer.
template <class It, class Pred>
size_t GallopPartition(It begin, size_t from, size_t end, Pred pred)
{
    if (from >= end || !pred(begin[ptrdiff_t(from)]))
        return from;
    size_t lo = from, step = 1;  // pred holds at lo
    while (lo + step < end && pred(begin[ptrdiff_t(lo + step)])) {
        lo += step;
        step *= 2;
    }
    const size_t hi = std::min(end, lo + step);
    return size_t(std::partition_point(begin + ptrdiff_t(lo) + 1, begin + ptrdiff_t(hi), pred) - begin);
}

// GallopPartition over indexes: the first index in [from, end) where
// pred(index) fails.
template <class Pred>
size_t GallopIndex(size_t from, size_t end, Pred pred)
{
    if (from >= end || !pred(from))
        return from;
    size_t lo = from, step = 1;  // pred holds at lo
    while (lo + step < end && pred(lo + step)) {
        lo += step;
        step *= 2;
    }
    size_t first = lo + 1, last = std::min(end, lo + step);
    while (first < last) {
        const size_t mid = first + (last - first) / 2;
        if (pred(mid))
            first = mid + 1;
        else
            last = mid;
    }
    return first;
}

// Rows (localId holding a document number below docCount) put in document,
// page and position order: by a counting pass over the documents, keeping
// the rows' order, then each document's few runs (a run a word) merged;
// a sort of all the rows at once compared far more.
void GroupByDocument(std::vector<SResultSetRow>& rows, uint32_t docCount)
{
    auto byPagePosition = [](const SResultSetRow& a, const SResultSetRow& b) {
        return a.page != b.page ? a.page < b.page : a.position < b.position;
    };
    auto byDocPosition = [&](const SResultSetRow& a, const SResultSetRow& b) {
        return a.localId != b.localId ? a.localId < b.localId : byPagePosition(a, b);
    };
    if (std::is_sorted(rows.begin(), rows.end(), byDocPosition))
        return;
    std::vector<size_t> start(size_t(docCount) + 1, 0);
    for (const SResultSetRow& row : rows)
        ++start[row.localId + 1];
    for (size_t d = 1; d < start.size(); ++d)
        start[d] += start[d - 1];
    std::vector<SResultSetRow>& grouped = ScratchRows(1);
    grouped.resize(rows.size());
    std::vector<size_t> next(start.begin(), start.end() - 1);
    for (const SResultSetRow& row : rows)
        grouped[next[row.localId]++] = row;
    rows.swap(grouped);
    grouped.clear();
    for (size_t d = 0; d + 1 < start.size(); ++d)
        if (start[d + 1] - start[d] > 1)
            SortInRuns(rows.data() + start[d], start[d + 1] - start[d], byPagePosition);
}

// The score of one document's rows, in their order: 10 a hit, for a
// transcript or text hit 10 more on pages 0 to 2 and 20 more when the row
// before does not start after it or does not end before it.
uint32_t ScoreRun(const SResultSetRow* rows, size_t count)
{
    uint32_t score = 0;
    for (size_t k = 0; k < count; ++k) {
        const SResultSetRow& row = rows[k];
        score += 10;
        if (row.page == 0) {
            if (row.position < 0x30000)
                score += 10;
            if (k > 0 && (rows[k - 1].contextStart <= row.contextStart || rows[k - 1].contextEnd >= row.contextEnd))
                score += 20;
        }
    }
    return score;
}

// The first of a document's lines (in lineStart order) whose start is not
// below sought, looked for from at (every line before at starts below
// sought): a few steps for the next hit of a frequent word, and for one
// further on a guess from the spread of the points, then steps doubling
// from the guess, so a hit costs a few cache lines, not a search's.
size_t NextLine(const SPageIndexRow* lines, size_t count, size_t at, uint32_t sought)
{
    for (int step = 0; step < 4; ++step, ++at)
        if (at >= count || lines[at].lineStart >= sought)
            return at;
    if (lines[count - 1].lineStart < sought)
        return count;
    auto below = [sought](const SPageIndexRow& line) { return line.lineStart < sought; };
    // lines[at - 1] is below sought, lines[count - 1] is not.
    const size_t lo = at, hi = count - 1;
    if (!below(lines[lo]))
        return lo;
    const uint64_t span = uint64_t(lines[hi].lineStart) - lines[lo].lineStart;
    const size_t guess = lo + size_t((uint64_t(sought) - lines[lo].lineStart) * (hi - lo) / span);
    if (below(lines[guess]))
        return GallopPartition(lines, guess, count, below);
    size_t top = guess, step = 1;  // below fails at top, holds at lo
    while (top - lo > step && !below(lines[top - step])) {
        top -= step;
        step *= 2;
    }
    const size_t bottom = top - lo > step ? top - step : lo;
    return size_t(std::partition_point(lines + bottom, lines + top, below) - lines);
}

// The lines a line context adds around the rows i..j of a document whose
// lines are first..last, count lines held already: one at a time, the
// first above, then below, by turns; a side without lines is passed over.
void ExpandLines(uint32_t& i, uint32_t& j, uint32_t first, uint32_t last, uint32_t count, uint32_t limit)
{
    // Room on both sides (the usual hit): the turns give above the odd
    // lines, below the even ones.
    if (count < limit) {
        const uint64_t k = limit - count, up = (k + 1) / 2, down = k / 2;
        if (i - first >= up && last - j >= down) {
            i -= uint32_t(up);
            j += uint32_t(down);
            return;
        }
    }
    bool above = true;
    while (count < limit) {
        const bool canAbove = i > first, canBelow = j < last;
        if (!canAbove && !canBelow)
            break;
        if (above && canAbove) {
            --i;
            ++count;
        } else if (!above && canBelow) {
            ++j;
            ++count;
        }
        above = !above;
    }
}

}  // namespace

// One occurrence row a query hit: its word, its row in the word's block,
// and the row itself.
struct SQueryHit {
    uint32_t wordId;
    uint32_t row;
    SWordIndexRow occ;
};

namespace {

// Hit vectors kept by each thread from one query to the next: the hits of
// a frequent word then go to memory already faulted in. Vectors grown past
// what queries mostly need are let go.
std::vector<std::vector<SQueryHit>>& HitPool()
{
    thread_local std::vector<std::vector<SQueryHit>> pool;
    return pool;
}

std::vector<SQueryHit> TakeHits()
{
    std::vector<std::vector<SQueryHit>>& pool = HitPool();
    if (pool.empty())
        return {};
    std::vector<SQueryHit> hits = std::move(pool.back());
    pool.pop_back();
    hits.clear();
    return hits;
}

void GiveHits(std::vector<SQueryHit>&& hits)
{
    constexpr size_t kKeptVectors = 4;
    constexpr size_t kKeptHits = size_t(1) << 19;
    std::vector<std::vector<SQueryHit>>& pool = HitPool();
    if (hits.capacity() == 0 || hits.capacity() > kKeptHits || pool.size() >= kKeptVectors)
        return;
    pool.push_back(std::move(hits));
}

bool IsImageHit(const SWordIndexRow& o)
{
    return o.page != 0 && !IsNativeTag(o.position2);
}

}  // namespace

namespace {

// Positions of a line looked at one by one; more are searched.
constexpr size_t kScannedColumns = 32;

}  // namespace

void CSearchClient::SDocumentWheel::IndexLines()
{
    m_starts.clear();
    m_columns.clear();
    lineStarts = {};
    columns = {};
    firstPage = linesPerPage = 0;
    count = positions.size();
    if (positions.empty())
        return;
    // A transcript's line holds a few words; points spread wider (boxes,
    // offsets) would make a table far larger than the positions, and the
    // searches stand in.
    uint32_t maxLine = 0;
    for (uint32_t p : positions)
        maxLine = std::max(maxLine, (p >> 8) & 0xFFu);
    const uint32_t first = positions.front() >> 16, last = positions.back() >> 16;
    const uint64_t slots = uint64_t(last - first + 1) * (maxLine + 1);
    if (slots > 2 * uint64_t(positions.size()) + wheellines::kSpareSlots)
        return;
    firstPage = first;
    linesPerPage = maxLine + 1;
    m_starts.resize(size_t(slots) + 1);
    m_columns.resize(positions.size());
    size_t s = 0;
    for (size_t i = 0; i < positions.size(); ++i) {
        const uint32_t p = positions[i];
        const size_t slot = size_t((p >> 16) - first) * linesPerPage + ((p >> 8) & 0xFFu);
        while (s <= slot)
            m_starts[s++] = uint32_t(i);
        m_columns[i] = uint8_t(p);
    }
    while (s < m_starts.size())
        m_starts[s++] = uint32_t(positions.size());
    lineStarts = m_starts;
    columns = m_columns;
}

// A wheel's line table made by counting, by column then by line, where the
// table is made at all (the test IndexLines applies), in place of its
// positions. False leaves the positions as they were, to be sorted and
// indexed apart.
bool CSearchClient::SDocumentWheel::SortIntoLines()
{
    count = positions.size();
    wheellines::SLines lines;
    if (!wheellines::OrderByLines(positions, lines))
        return false;
    // The table and columns give every position: the rows' order is not kept.
    positions.clear();
    positions.shrink_to_fit();
    m_starts = std::move(lines.starts);
    m_columns = std::move(lines.columns);
    lineStarts = m_starts;
    columns = m_columns;
    firstPage = lines.firstPage;
    linesPerPage = lines.linesPerPage;
    return true;
}

inline bool CSearchClient::SDocumentWheel::LineRange(uint32_t value, size_t& lo, size_t& hi) const
{
    if (lineStarts.empty())
        return false;
    const uint32_t page = value >> 16, line = (value >> 8) & 0xFFu;
    const uint64_t slots = lineStarts.size() - 1;
    if (page < firstPage) {
        lo = hi = 0;
        return true;
    }
    const uint64_t pageSlot = uint64_t(page - firstPage) * linesPerPage;
    if (pageSlot >= slots) {
        lo = hi = count;
        return true;
    }
    // A line past every line of the wheel's pages: the page's positions
    // are all below it.
    if (line >= linesPerPage) {
        lo = hi = lineStarts[size_t(pageSlot + linesPerPage)];
        return true;
    }
    lo = lineStarts[size_t(pageSlot + line)];
    hi = lineStarts[size_t(pageSlot + line + 1)];
    return true;
}

inline size_t CSearchClient::SDocumentWheel::UpperBound(uint32_t value) const
{
    size_t lo = 0, hi = count;
    if (!LineRange(value, lo, hi))
        return size_t(std::upper_bound(positions.begin(), positions.end(), value) - positions.begin());
    // The line's positions differ in their low byte alone; a line of many
    // (rows repeated in a damaged wheel) is searched.
    const uint8_t column = uint8_t(value);
    if (hi - lo > kScannedColumns)
        return size_t(std::upper_bound(columns.begin() + ptrdiff_t(lo), columns.begin() + ptrdiff_t(hi), column) -
                      columns.begin());
    while (lo < hi && columns[lo] <= column)
        ++lo;
    return lo;
}

inline size_t CSearchClient::SDocumentWheel::LowerBound(uint32_t value) const
{
    size_t lo = 0, hi = count;
    if (!LineRange(value, lo, hi))
        return size_t(std::lower_bound(positions.begin(), positions.end(), value) - positions.begin());
    const uint8_t column = uint8_t(value);
    if (hi - lo > kScannedColumns)
        return size_t(std::lower_bound(columns.begin() + ptrdiff_t(lo), columns.begin() + ptrdiff_t(hi), column) -
                      columns.begin());
    while (lo < hi && columns[lo] < column)
        ++lo;
    return lo;
}

inline void CSearchClient::SDocumentWheel::Bounds(uint32_t value, size_t& lower, size_t& upper) const
{
    size_t lo = 0, hi = count;
    if (!LineRange(value, lo, hi) || hi - lo > kScannedColumns) {
        lower = LowerBound(value);
        upper = UpperBound(value);
        return;
    }
    const uint8_t column = uint8_t(value);
    while (lo < hi && columns[lo] < column)
        ++lo;
    lower = lo;
    while (lo < hi && columns[lo] == column)
        ++lo;
    upper = lo;
}

size_t CSearchClient::SDocumentWheel::SlotOf(size_t i, size_t hint) const
{
    // lineStarts ascends, starts at 0 and ends past i: the last slot
    // starting at or before i holds it. Looked for a few lines either way
    // from the hint (a line near the hit's own), then searched.
    constexpr int kSteps = 8;
    const size_t slots = lineStarts.size() - 1;
    if (hint < slots) {
        if (lineStarts[hint] <= i) {
            for (int step = 0; step < kSteps; ++step, ++hint)
                if (lineStarts[hint + 1] > i)
                    return hint;
        } else {
            for (int step = 0; step < kSteps && hint > 0; ++step)
                if (lineStarts[--hint] <= i)
                    return hint;
        }
    }
    return size_t(std::upper_bound(lineStarts.begin(), lineStarts.end(), i) - lineStarts.begin()) - 1;
}

size_t CSearchClient::SDocumentWheel::SlotNear(uint32_t value) const
{
    const uint32_t page = value >> 16, line = std::min((value >> 8) & 0xFFu, linesPerPage - 1);
    if (lineStarts.empty() || page < firstPage)
        return 0;
    return size_t(std::min<uint64_t>(uint64_t(page - firstPage) * linesPerPage + line, lineStarts.size() - 2));
}

uint32_t CSearchClient::SDocumentWheel::SlotPoint(size_t slot) const
{
    return (uint32_t(firstPage + slot / linesPerPage) << 16) | (uint32_t(slot % linesPerPage) << 8);
}

uint32_t CSearchClient::SDocumentWheel::LineFirstPoint(size_t i, size_t& hint) const
{
    hint = SlotOf(i, hint);
    return SlotPoint(hint);
}

uint32_t CSearchClient::SDocumentWheel::LineLastPoint(size_t i, size_t& hint) const
{
    hint = SlotOf(i, hint);
    return SlotPoint(hint) | 0xFFu;
}

inline void CSearchClient::SDocumentWheel::Prefetch(uint32_t value, bool deep) const
{
    const uint32_t page = value >> 16, line = (value >> 8) & 0xFFu;
    if (lineStarts.empty() || page < firstPage || line >= linesPerPage)
        return;
    const uint64_t slot = uint64_t(page - firstPage) * linesPerPage + line;
    if (slot >= lineStarts.size() - 1)
        return;
    if (!deep) {
        __builtin_prefetch(&lineStarts[size_t(slot)]);
        return;
    }
    const uint32_t at = lineStarts[size_t(slot)];
    if (at < columns.size())
        __builtin_prefetch(&columns[at]);
}

class CQueryEvaluator {
public:
    explicit CQueryEvaluator(CSearchClient& engine) : m_engine(engine) {}

    // The documents in scope, from the host: 0 or its code.
    int32_t GetDocList(int32_t scopeGroup, int32_t scopeFlags)
    {
        CEngineHold hold(m_engine.m_lock);
        m_filter.assign(size_t(m_engine.m_nMaxDocNumber) + 1, 0);
        std::unique_ptr<IDocumentsTableSet> set(m_engine.m_pDelegate->CreateDocumentsTableSet());
        if (!set)
            return ESCR_DOCUMENTS_FAILED;
        if (int32_t r = m_engine.m_pDelegate->GetDocumentsInScope(*set, nullptr, scopeGroup, nullptr, scopeFlags))
            return r;
        if (!set->IsOpen())
            return ESCR_OK;
        do {
            const uint32_t n = set->GetDocNumber();
            if (n < m_filter.size())
                m_filter[n] = 1;
        } while (set->MoveNext());
        (void)set->Close();  // the rows were only read
        return ESCR_OK;
    }

    void FindWordIds(CSearchTree* term)
    {
        if (term == nullptr)
            return;
        if (term->IsOperator()) {
            FindWordIds(term->left);
            FindWordIds(term->right);
            return;
        }
        CEngineHold hold(m_engine.m_lock);
        term->wordIds.clear();
        auto* lookText = m_engine.m_pLookTextTable.get();
        auto* text = m_engine.m_pTextTable.get();
        if (lookText == nullptr || text == nullptr)
            return;
        if (!term->wildcard) {
            uint32_t id = 0;
            if (FindWordId(term->word, lookText->Count(), id))
                term->wordIds.push_back(id);
            return;
        }
        const size_t underscore = term->word.find('_');
        const size_t prefix = underscore != std::string::npos ? underscore : term->word.find('%');
        if (prefix == 0 || prefix == std::string::npos)
            return;  // an empty prefix matches nothing
        SWordPattern pattern;
        pattern.text = term->word;
        pattern.length = prefix;
        pattern.wildcard = underscore != std::string::npos;
        FindMatchingWordIds(pattern, *lookText, *text, term->wordIds);
    }

    // The word look-ups of the writer (CIndexFileWriter::FindWordId and
    // FindMatchingWordIds), their binary searches on the engine's probes.
    bool FindWordId(const std::string& word, uint32_t count, uint32_t& id)
    {
        uint32_t row = 0;
        if (!FindAnyRow(count, [&](uint32_t i) { return CompareWordText(word, m_engine.WordProbe(i).text); }, row))
            return false;
        id = m_engine.WordProbe(row).wordId;
        return true;
    }
    void FindMatchingWordIds(const SWordPattern& pattern, TLookupTable<SLookTextRow>& lookText, CMemoryMapFile& text,
                             std::vector<uint32_t>& wordIds)
    {
        const uint32_t count = lookText.Count();
        // The run of matches by two binary searches on the engine's probes,
        // for its first row and for the first row past it: the run's rows
        // lie together but their texts apart, and a walk along the run
        // would read a text for every row. The last steps of a search lie
        // within a few rows, which are read at once.
        constexpr uint32_t kWindowRows = 64;
        SLookTextRow window[kWindowRows];
        uint32_t windowFrom = 0, windowTo = 0;
        auto compare = [&](uint32_t i, uint32_t low, uint32_t high) {
            if ((i < windowFrom || i >= windowTo) && high - low <= kWindowRows && !m_engine.m_wordProbes.contains(i)) {
                const uint32_t bytes = (high - low) * uint32_t(sizeof(SLookTextRow));
                const bool read = lookText.ReadAt(uint64_t(low) * sizeof(SLookTextRow), window, bytes) == bytes;
                windowFrom = read ? low : 0;
                windowTo = read ? high : 0;
            }
            const SLookTextRow* known = i >= windowFrom && i < windowTo ? &window[i - windowFrom] : nullptr;
            return CompareWordPrefix(pattern.text, m_engine.WordProbe(i, known).text, pattern.length, pattern.wildcard);
        };
        uint32_t low = 0, high = count, past = count;
        while (low < high) {
            const uint32_t mid = low + (high - low) / 2;
            const int c = compare(mid, low, high);
            if (c > 0) {
                low = mid + 1;
            } else {
                high = mid;
                if (c < 0)
                    past = mid;
            }
        }
        const uint32_t first = low;
        if (first >= past || compare(first, first, first + 1) != 0)
            return;
        low = first + 1;
        high = past;
        while (low < high) {
            const uint32_t mid = low + (high - low) / 2;
            if (compare(mid, low, high) == 0)
                low = mid + 1;
            else
                high = mid;
        }
        const uint32_t runCount = low - first;
        // The run's rows in one read; a long run's from the view, where its
        // faults are shared.
        constexpr uint32_t kReadRunRows = 4096;
        thread_local std::vector<SLookTextRow> runRows;
        const SLookTextRow* rows = nullptr;
        if (runCount <= kReadRunRows) {
            runRows.resize(runCount);
            const uint32_t bytes = runCount * uint32_t(sizeof(SLookTextRow));
            if (lookText.ReadAt(uint64_t(first) * sizeof(SLookTextRow), runRows.data(), bytes) == bytes)
                rows = runRows.data();
        }
        if (rows == nullptr && lookText.GetData() != nullptr)
            rows = reinterpret_cast<const SLookTextRow*>(lookText.GetData()) + first;
        if (rows == nullptr)
            return;
        if (!pattern.wildcard) {
            for (uint32_t k = 0; k < runCount; ++k)
                wordIds.push_back(rows[k].wordId);
            return;
        }
        // A wildcard is judged on each whole text: a short run's read one
        // by one, a long run's from the view.
        constexpr uint32_t kProbedRows = 64;
        const auto* texts = reinterpret_cast<const char*>(text.GetData());
        const uint32_t size = texts != nullptr ? text.GetSize() : 0;
        for (uint32_t k = 0; k < runCount; ++k) {
            const std::string_view word = runCount <= kProbedRows
                                              ? std::string_view(m_engine.WordProbe(first + k, &rows[k]).text)
                                              : WordTextAt(texts, size, rows[k].textOffset);
            if (CompareWordPrefix(pattern.text, word, pattern.text.size(), pattern.wildcard) == 0)
                wordIds.push_back(rows[k].wordId);
        }
    }

    // The hits of a term or operator, ordered by word and row, each once;
    // with byPlace, a proximity's may come by document, page and position
    // instead (as its result rows stand), each once. The vector comes from
    // the thread's kept ones: give it back (GiveHits) when done.
    std::vector<SQueryHit> Evaluate(const CSearchTree* term, bool byPlace = false)
    {
        std::vector<SQueryHit> out = TakeHits();
        if (term == nullptr)
            return out;
        if (!term->IsOperator()) {
            TermHits(*term, out);
            return out;
        }
        if ((term->type == kTermWithin || term->type == kTermPrecedes || term->type == kTermPhrase) &&
            term->distance > 0) {
            EvaluateProximity(*term, out, std::nullopt, std::nullopt, byPlace);
            return out;
        }
        std::vector<SQueryHit> l = Evaluate(term->left);
        std::vector<SQueryHit> r = Evaluate(term->right);
        switch (term->type) {
        case kTermAnd:
            And(l, r, out);
            break;
        case kTermButNot: {
            const std::vector<uint8_t>& inRight = Documents(r, m_docsR);
            for (const SQueryHit& h : l)
                if (!inRight[h.occ.docNumber])
                    out.push_back(h);
            break;
        }
        case kTermOr:
            out.swap(l);
            out.insert(out.end(), r.begin(), r.end());
            break;
        default:  // /n, +n and phrases by passages alone
            EvaluateProximity(*term, out, std::move(l), std::move(r));
            return out;
        }
        GiveHits(std::move(l));
        GiveHits(std::move(r));
        Normalise(out);
        return out;
    }

    // /n, +n and phrases: a side of one word is read in place (the side
    // holds its block, which the other side's opens may drop from the
    // engine's); passage-only pairing takes the hits l and r when given.
    void EvaluateProximity(const CSearchTree& term, std::vector<SQueryHit>& out,
                           std::optional<std::vector<SQueryHit>> l = std::nullopt,
                           std::optional<std::vector<SQueryHit>> r = std::nullopt, bool byPlace = false)
    {
        // Sides of their own: a side may hold a proximity of its own.
        SSide x, y;
        x.matched = TakeHits();
        y.matched = TakeHits();
        const bool inPlace = term.distance > 0;
        const bool xInPlace = inPlace && !l && RowsInPlace(term.left, x);
        if (!xInPlace)
            x.hits = l ? std::move(*l) : Evaluate(term.left);
        const bool yInPlace = inPlace && !r && RowsInPlace(term.right, y);
        if (!yInPlace)
            y.hits = r ? std::move(*r) : Evaluate(term.right);
        Proximity(x, y, term.distance, term.passageDistance, term.type != kTermWithin);
        // Each side's pairing hits stand by document and position: merged so
        // when every hit becomes a row (past the bound on rows, which rows
        // are kept follows the word order), and the rows then need no
        // sorting.
        if (byPlace && x.matched.size() + y.matched.size() <= m_engine.m_nMaxResults &&
            MergeByPlace(x.matched, y.matched, out)) {
            GiveHits(std::move(x.matched));
            GiveHits(std::move(y.matched));
            GiveHits(std::move(x.hits));
            GiveHits(std::move(y.hits));
            return;
        }
        // Each side's pairing hits stand in its order: a side of one word
        // is in word and row order already, and put first when its word
        // comes first, the two stand in order together.
        const bool yFirst = !x.matched.empty() && !y.matched.empty() &&
                            (y.matched.back().wordId != x.matched.front().wordId
                                 ? y.matched.back().wordId < x.matched.front().wordId
                                 : y.matched.back().row < x.matched.front().row);
        out.swap(yFirst ? y.matched : x.matched);
        const std::vector<SQueryHit>& second = yFirst ? x.matched : y.matched;
        out.insert(out.end(), second.begin(), second.end());
        // Two words read in place: their rows ordered so, and none of one
        // the other's.
        const bool ordered = x.InPlace() && y.InPlace() && x.rows.wordId != y.rows.wordId;
        GiveHits(std::move(x.matched));
        GiveHits(std::move(y.matched));
        GiveHits(std::move(x.hits));
        GiveHits(std::move(y.hits));
        if (!ordered)
            Normalise(out);
    }

private:
    // Two sides' hits, each by document, page and position, merged so into
    // out, each hit once: hits at one place by word and row, as a stable
    // sort of the word order by place puts them. False when a side does not
    // stand so (out then holds nothing of worth).
    static bool MergeByPlace(const std::vector<SQueryHit>& x, const std::vector<SQueryHit>& y,
                             std::vector<SQueryHit>& out)
    {
        // A hit's place as one number: document, page, position.
        using Place = unsigned __int128;
        constexpr Place kPast = ~Place(0);  // past every place
        auto placeOf = [](const SQueryHit& h) {
            return Place(h.occ.docNumber) << 48 | Place(h.occ.page) << 32 | Place(h.occ.position);
        };
        const size_t nx = x.size(), ny = y.size();
        auto at = [&](const std::vector<SQueryHit>& side, size_t n, size_t k) {
            return k < n ? placeOf(side[k]) : kPast;
        };
        auto byWordRow = [](const SQueryHit& a, const SQueryHit& b) {
            return a.wordId != b.wordId ? a.wordId < b.wordId : a.row < b.row;
        };
        out.resize(nx + ny);
        SQueryHit* to = out.data();
        size_t i = 0, j = 0;
        Place px = at(x, nx, 0), py = at(y, ny, 0);
        while (px != kPast || py != kPast) {
            // A hit alone at its place goes as it is.
            if (px < py) {
                const Place next = at(x, nx, i + 1);
                if (next != px) {
                    if (next < px)
                        return false;
                    *to++ = x[i++];
                    px = next;
                    continue;
                }
            } else if (py < px) {
                const Place next = at(y, ny, j + 1);
                if (next != py) {
                    if (next < py)
                        return false;
                    *to++ = y[j++];
                    py = next;
                    continue;
                }
            }
            // Every hit at the first place either side is at, by word and
            // row, a hit both sides paired once.
            const Place place = std::min(px, py);
            SQueryHit* const from = to;
            for (; px == place; px = at(x, nx, ++i))
                *to++ = x[i];
            for (; py == place; py = at(y, ny, ++j))
                *to++ = y[j];
            if (px < place || py < place)
                return false;
            std::sort(from, to, byWordRow);
            to = std::unique(from, to, [](const SQueryHit& a, const SQueryHit& b) {
                return a.wordId == b.wordId && a.row == b.row;
            });
        }
        out.resize(size_t(to - out.data()));
        return true;
    }

    static void Normalise(std::vector<SQueryHit>& hits)
    {
        auto byWordRow = [](const SQueryHit& a, const SQueryHit& b) {
            return a.wordId != b.wordId ? a.wordId < b.wordId : a.row < b.row;
        };
        // A term's rows and a filtered side come out ordered already, an
        // AND's or OR's as two ordered runs: those are merged.
        const auto mid = std::is_sorted_until(hits.begin(), hits.end(), byWordRow);
        if (mid != hits.end()) {
            if (std::is_sorted(mid, hits.end(), byWordRow))
                std::inplace_merge(hits.begin(), mid, hits.end(), byWordRow);
            else
                std::sort(hits.begin(), hits.end(), byWordRow);
        }
        hits.erase(std::unique(hits.begin(), hits.end(),
                               [](const SQueryHit& a, const SQueryHit& b) {
                                   return a.wordId == b.wordId && a.row == b.row;
                               }),
                   hits.end());
    }

    bool InScope(uint32_t docNumber) const { return docNumber < m_filter.size() && m_filter[docNumber] != 0; }

    // The block rows of a word (all of them: the scope is the caller's to
    // apply); false when they cannot be read, an empty span when it has none.
    bool WordRows(uint32_t id, CSearchClient::SOccurrenceSpan& span)
    {
        CEngineHold hold(m_engine.m_lock);
        span = {};
        auto* lookWord = m_engine.m_pLookWordTable.get();
        if (lookWord == nullptr)
            return false;
        const SLookWordRow* look = lookWord->Seek(id);
        if (look == nullptr || look->lastRow < look->firstRow)
            return false;
        TLookupTable<SWordIndexRow>* block = m_engine.QueryBlock(id).get();
        if (block == nullptr || block->Count() == 0)
            return false;
        const uint64_t last = std::min<uint64_t>(look->lastRow, block->Count() - 1);
        if (look->firstRow > last)
            return false;
        span.base = block->GetData() + uint64_t(look->firstRow) * sizeof(SWordIndexRow);
        span.stride = sizeof(SWordIndexRow);
        span.count = size_t(last - look->firstRow + 1);
        return true;
    }

    // Room for more hits: a reserve of the exact size word after word would
    // copy the hits each time.
    static void Reserve(std::vector<SQueryHit>& out, size_t more)
    {
        if (out.capacity() < out.size() + more)
            out.reserve(std::max(out.size() + more, out.capacity() * 2));
    }

    // A word of the term with its look-up row.
    struct SLookedWord {
        uint32_t id;
        SLookWordRow look;
    };

    // The in-scope rows of words of a few rows each, neighbours in one
    // block whose rows lie close, read from the block's file at once, when
    // no query holds the block mapped: a view costs its mapping and a page
    // fault each few pages, where the rows are read at once. False when the
    // block is mapped already or the rows cannot be read so: the view then
    // serves.
    // The hits of a word's count rows from block row first that lie in
    // scope, written in place and cut to what was kept: a frequent word's
    // rows one push at a time cost more than the copy.
    void AppendInScope(std::vector<SQueryHit>& out, uint32_t id, uint64_t first, const SWordIndexRow* rows,
                       size_t count) const
    {
        Reserve(out, count);
        const size_t base = out.size();
        out.resize(base + count);
        SQueryHit* to = out.data() + base;
        for (size_t k = 0; k < count; ++k)
            if (InScope(rows[k].docNumber))
                *to++ = {id, uint32_t(first + k), rows[k]};
        out.resize(size_t(to - out.data()));
    }

    bool ReadTermRows(const SLookedWord* words, size_t n, std::vector<SQueryHit>& out)
    {
        if (m_engine.OpenQueryBlock(words[0].id) != nullptr)
            return false;
        const std::shared_ptr<CMemoryMapFile> file = m_engine.ReadBlock(words[0].id);
        if (!file)
            return false;
        const uint64_t count = file->GetSize() / sizeof(SWordIndexRow);
        if (count == 0)
            return true;  // an empty or missing block has no rows
        const uint64_t from = words[0].look.firstRow;
        const uint64_t to = std::min<uint64_t>(words[n - 1].look.lastRow, count - 1);
        if (from > to)
            return true;
        thread_local std::vector<SWordIndexRow> rows;
        rows.resize(size_t(to - from + 1));
        const uint32_t bytes = uint32_t(rows.size() * sizeof(SWordIndexRow));
        if (file->ReadAt(from * sizeof(SWordIndexRow), rows.data(), bytes) != bytes)
            return false;
        for (size_t w = 0; w < n; ++w) {
            const uint64_t first = words[w].look.firstRow;
            const uint64_t last = std::min<uint64_t>(words[w].look.lastRow, to);
            if (first > last)
                continue;
            AppendInScope(out, words[w].id, first, rows.data() + size_t(first - from), size_t(last - first + 1));
        }
        return true;
    }

    // The in-scope rows of each of the term's words.
    void TermHits(const CSearchTree& term, std::vector<SQueryHit>& out)
    {
        CEngineHold hold(m_engine.m_lock);
        auto* lookWord = m_engine.m_pLookWordTable.get();
        if (lookWord == nullptr)
            return;
        // In id order, the words' rows come out ordered.
        std::vector<uint32_t> ids = term.wordIds;
        std::sort(ids.begin(), ids.end());
        // The look-up rows of a query's first words are read from the file,
        // ids close together in one read: word ids lie apart, and each
        // would cost a page fault in a view just mapped.
        constexpr size_t kReadLookRows = 64;
        constexpr uint32_t kLookSpan = 128;
        std::vector<SLookedWord> words;
        words.reserve(ids.size());
        for (size_t k = 0; k < ids.size();) {
            if (k >= kReadLookRows) {
                if (const SLookWordRow* look = lookWord->Seek(ids[k]))
                    words.push_back({ids[k], *look});
                ++k;
                continue;
            }
            size_t g = k + 1;
            while (g < ids.size() && g < kReadLookRows && ids[g] - ids[k] < kLookSpan)
                ++g;
            SLookWordRow read[kLookSpan];
            const uint32_t from = ids[k];
            const uint32_t bytes = (ids[g - 1] - from + 1) * uint32_t(sizeof(SLookWordRow));
            const uint32_t got = lookWord->ReadAt(uint64_t(from) * sizeof(SLookWordRow), read, bytes);
            for (; k < g; ++k)
                if ((ids[k] - from + 1) * sizeof(SLookWordRow) <= got)
                    words.push_back({ids[k], read[ids[k] - from]});
        }
        std::erase_if(words, [](const SLookedWord& w) { return w.look.lastRow < w.look.firstRow; });
        // Words of a few rows are read from their block's file, neighbours
        // whose rows lie close in one read.
        constexpr uint32_t kMaxReadRows = 4096;
        constexpr uint32_t kMaxGapRows = 256;
        auto few = [&](const SLookedWord& w) { return w.look.lastRow - w.look.firstRow < kMaxReadRows; };
        for (size_t k = 0; k < words.size();) {
            size_t g = k + 1;
            if (few(words[k]))
                while (g < words.size() && few(words[g]) &&
                       WordIndexBlockOf(words[g].id) == WordIndexBlockOf(words[k].id) &&
                       words[g].look.firstRow > words[g - 1].look.lastRow &&
                       words[g].look.firstRow - words[g - 1].look.lastRow <= kMaxGapRows &&
                       words[g].look.lastRow - words[k].look.firstRow < kMaxReadRows)
                    ++g;
            if (few(words[k]) && ReadTermRows(&words[k], g - k, out)) {
                k = g;
                continue;
            }
            for (; k < g; ++k) {
                const uint32_t id = words[k].id;
                const SLookWordRow& look = words[k].look;
                TLookupTable<SWordIndexRow>* block = m_engine.QueryBlock(id).get();
                if (block == nullptr || block->Count() == 0)
                    continue;
                const uint64_t last = std::min<uint64_t>(look.lastRow, block->Count() - 1);
                const auto* rows = reinterpret_cast<const SWordIndexRow*>(block->GetData());
                if (look.firstRow <= last)
                    AppendInScope(out, id, look.firstRow, rows + look.firstRow, size_t(last - look.firstRow + 1));
            }
        }
        // One word's rows come out ordered and each once.
        if (term.wordIds.size() > 1)
            Normalise(out);
    }

    // A byte per document in scope: 1 where a hit is.
    const std::vector<uint8_t>& Documents(const std::vector<SQueryHit>& hits, std::vector<uint8_t>& docs) const
    {
        docs.assign(m_filter.size(), 0);
        for (const SQueryHit& h : hits)
            docs[uint32_t(h.occ.docNumber)] = 1;  // every hit is in scope, so inside
        return docs;
    }

    // An AND's hits: both sides' in the documents that hold both, the side
    // whose hits come first in word and row order first, so that they
    // stand in order already when each side is one word. Where every
    // document of each side holds the other, as in a transcript's own
    // index, a side is taken whole and only the other copied.
    void And(std::vector<SQueryHit>& l, std::vector<SQueryHit>& r, std::vector<SQueryHit>& out)
    {
        const bool rightFirst = !l.empty() && !r.empty() &&
                                (r.back().wordId != l.front().wordId ? r.back().wordId < l.front().wordId
                                                                     : r.back().row < l.front().row);
        std::vector<SQueryHit>& first = rightFirst ? r : l;
        std::vector<SQueryHit>& second = rightFirst ? l : r;
        const std::vector<uint8_t>& inFirst = Documents(first, m_docsL);
        const std::vector<uint8_t>& inSecond = Documents(second, m_docsR);
        auto whole = [](const std::vector<SQueryHit>& hits, const std::vector<uint8_t>& other) {
            return std::all_of(hits.begin(), hits.end(), [&other](const SQueryHit& h) { return other[h.occ.docNumber] != 0; });
        };
        if (whole(first, inSecond) && whole(second, inFirst)) {
            out.clear();
            out.swap(first);
            out.insert(out.end(), second.begin(), second.end());
            return;
        }
        Intersect(first, second, out, out);
    }

    // Both sides' hits in the documents that hold both.
    void Intersect(const std::vector<SQueryHit>& l, const std::vector<SQueryHit>& r, std::vector<SQueryHit>& outL,
                   std::vector<SQueryHit>& outR)
    {
        const std::vector<uint8_t>& inL = Documents(l, m_docsL);
        const std::vector<uint8_t>& inR = Documents(r, m_docsR);
        for (const SQueryHit& h : l)
            if (inR[h.occ.docNumber])
                outL.push_back(h);
        for (const SQueryHit& h : r)
            if (inL[h.occ.docNumber])
                outR.push_back(h);
    }

    struct SPlaced {
        const SQueryHit* hit;
        uint32_t passage;
    };

    // The passage of every hit of one document; hits whose passage is not
    // found are left out.
    void Place(const SQueryHit* const* hits, size_t count, std::vector<SPlaced>& placed)
    {
        placed.clear();
        for (size_t k = 0; k < count; ++k) {
            const SQueryHit* h = hits[k];
            uint32_t passage = 0;
            if (m_engine.GetPassageIndex(h->occ.docNumber, h->occ.page, h->occ.position, passage) == ESCR_OK)
                placed.push_back({h, passage});
        }
    }

    // The ordered copy of a document's wheel.
    const CSearchClient::SDocumentWheel& Wheel(uint32_t docNumber)
    {
        if (!m_wheelFolderChecked) {
            m_engine.CheckWheelFolder();
            m_wheelFolderChecked = true;
        }
        if (!m_wheel || m_wheelDoc != docNumber) {
            m_wheelDoc = docNumber;
            m_wheel = m_engine.DocumentWheel(docNumber);
        }
        return *m_wheel;
    }

    // std::upper_bound over the wheel's positions: straight to the value's
    // line where the wheel has a line table, else looked for forward from
    // the former answer at.
    static size_t PlaceInWheel(const CSearchClient::SDocumentWheel& wheel, size_t at, uint32_t value)
    {
        return wheel.lineStarts.empty() ? UpperBoundFrom(wheel.positions, at, value) : wheel.UpperBound(value);
    }

    using SRank = CSearchClient::SWheelPlace;
    // A position's bounds among a lined wheel's: its line's start, then the
    // line's columns below and not above its own counted 16 at a time.
    static SRank RankInWheel(const CSearchClient::SDocumentWheel& wheel, uint32_t value)
    {
        const uint32_t page = value >> 16, line = (value >> 8) & 0xFFu;
        const uint64_t slots = wheel.lineStarts.size() - 1;
        const uint64_t slot = uint64_t(page - wheel.firstPage) * wheel.linesPerPage + line;
        if (page < wheel.firstPage || line >= wheel.linesPerPage || slot >= slots) {
            size_t lower = 0, upper = 0;
            wheel.Bounds(value, lower, upper);
            return {uint32_t(lower), uint32_t(upper)};
        }
        uint32_t lo = wheel.lineStarts[size_t(slot)];
        const uint32_t hi = wheel.lineStarts[size_t(slot) + 1];
        const uint8_t column = uint8_t(value);
        const uint8_t* columns = wheel.columns.data();
        const size_t total = wheel.columns.size();
        uint32_t lower = UINT32_MAX;  // not yet found
#if defined(__SSE2__)
        const __m128i c = _mm_set1_epi8(char(column));
        while (hi - lo >= 16 || (hi > lo && size_t(lo) + 16 <= total)) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(columns + lo));
            // Bytes not above the column, and those equal to it.
            const uint32_t notAbove = uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(v, c), c)));
            const uint32_t equal = uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(v, c)));
            const uint32_t n = std::min<uint32_t>(16, hi - lo);
            const uint32_t inLine = n == 16 ? 0xFFFFu : (1u << n) - 1;
            // The line's columns ascend, so both masks are runs from the
            // first byte: their lengths are counted by the first zero bit.
            const uint32_t below = std::min<uint32_t>(n, uint32_t(__builtin_ctz(~(notAbove & ~equal & inLine))));
            const uint32_t upTo = std::min<uint32_t>(n, uint32_t(__builtin_ctz(~(notAbove & inLine))));
            // A run short of n ends here.
            if (lower == UINT32_MAX && below < n)
                lower = lo + below;
            if (upTo < n)
                return {lower, lo + upTo};
            lo += n;
            if (lo >= hi)
                return {lower == UINT32_MAX ? hi : lower, hi};
        }
#else
        (void)total;
#endif
        if (lower == UINT32_MAX) {
            while (lo < hi && columns[lo] < column)
                ++lo;
            lower = lo;
        }
        while (lo < hi && columns[lo] == column)
            ++lo;
        return {lower, lo};
    }

    // Whether a bit of m_marks from first to last (both in it) is set.
    bool AnyMarked(uint64_t first, uint64_t last) const
    {
        const uint64_t* words = m_marks.data();
        size_t w = size_t(first >> 6);
        const size_t end = size_t(last >> 6);
        uint64_t bits = words[w] & (~uint64_t(0) << (first & 63));
        for (; w < end; bits = words[++w])
            if (bits != 0)
                return true;
        return (bits & (~uint64_t(0) >> (63 - (last & 63)))) != 0;
    }

    // Bounds of a position's place that its line alone gives: where the
    // line's positions start and end (lower no higher, upper no lower than
    // RankInWheel's); RankInWheel's own where the table holds no such line.
    static SRank LineRankInWheel(const CSearchClient::SDocumentWheel& wheel, uint32_t value)
    {
        const uint32_t page = value >> 16, line = (value >> 8) & 0xFFu;
        const uint64_t slots = wheel.lineStarts.size() - 1;
        const uint64_t slot = uint64_t(page - wheel.firstPage) * wheel.linesPerPage + line;
        if (page < wheel.firstPage || line >= wheel.linesPerPage || slot >= slots)
            return RankInWheel(wheel, value);
        return {wheel.lineStarts[size_t(slot)], wheel.lineStarts[size_t(slot) + 1]};
    }
    // The wheel's position i (below its count) from its line and column,
    // its slot looked for from slot (left at it): the bytes a rank read.
    static uint32_t WheelPoint(const CSearchClient::SDocumentWheel& wheel, size_t i, size_t& slot)
    {
        return wheel.LineFirstPoint(i, slot) | wheel.columns[i];
    }

    // Sides this dense are placed in the wheel whole (PairBySweep): below,
    // a look near each drive hit costs less than placing the other side.
    static constexpr size_t kRankedDriveHits = 16;
    static constexpr size_t kRankedOtherPerDrive = 16;

    // Drive hits whose wheel lines are fetched before they are reached,
    // and passages fetched ahead of a drive hit's.
    static constexpr size_t kPrefetchAhead = 16;
    static constexpr size_t kPassagesAhead = 12;
    // Passages looked at one by one before the rest are searched.
    static constexpr size_t kSteppedPassages = 16;
    // Drive hits near a partner by their lines whose wheel columns are
    // fetched before they are reached.
    static constexpr size_t kNearPrefetchAhead = 32;
    // The first drive hits of a dense document judged by their lines: more
    // than one in kNearShare near a partner places both sides whole.
    static constexpr size_t kJudgedDriveHits = 64;
    static constexpr size_t kNearShare = 4;

    // std::upper_bound over w, looked for forward from a former answer:
    // hits in position order step a little at a time.
    static size_t UpperBoundFrom(const std::vector<uint32_t>& w, size_t at, uint32_t value)
    {
        if (at > w.size() || (at > 0 && w[at - 1] > value))
            return size_t(std::upper_bound(w.begin(), w.end(), value) - w.begin());
        return GallopPartition(w.begin(), at, w.size(), [value](uint32_t p) { return p <= value; });
    }

    // Words of the wheel strictly between two positions.
    static size_t WordsBetween(const CSearchClient::SDocumentWheel& wheel, uint32_t a, uint32_t b)
    {
        if (a > b)
            std::swap(a, b);
        if (!wheel.lineStarts.empty()) {
            const size_t lo = wheel.UpperBound(a), hi = wheel.LowerBound(b);
            return hi > lo ? hi - lo : 0;
        }
        const std::vector<uint32_t>& w = wheel.positions;
        const auto lo = std::upper_bound(w.begin(), w.end(), a);
        const auto hi = std::lower_bound(w.begin(), w.end(), b);
        return hi > lo ? size_t(hi - lo) : 0;
    }

    // Whether fewer than n wheel words stand between two image hits, by
    // their boxes.
    bool ImageWithinDistance(const SWordIndexRow& x, const SWordIndexRow& y, uint32_t n)
    {
        if (x.page != y.page)
            return false;
        Wheel(x.docNumber);
        const uint16_t xl = uint16_t(x.position), xt = uint16_t(x.position >> 16);
        const uint16_t yl = uint16_t(y.position), yt = uint16_t(y.position >> 16);
        const uint16_t h = uint16_t(uint16_t(x.position2 >> 16) - xt);
        const uint16_t half = uint16_t(h / 2);
        const uint16_t minLeft = std::min(xl, yl), maxLeft = std::max(xl, yl);
        uint16_t minTop = std::min(xt, yt), maxTop = std::max(xt, yt);
        const bool oneLine = uint16_t(maxTop - minTop) < half;
        if (oneLine)
            maxTop = minTop;
        const uint16_t low = uint16_t(minTop - half);
        const uint16_t high = uint16_t(maxTop + half);
        uint32_t count = 0;
        for (const SWordWheelRow& w : m_wheel->pageRows) {
            if (w.page != x.page)
                continue;
            const uint16_t wl = uint16_t(w.position), wt = uint16_t(w.position >> 16);
            bool counts = false;
            if (!(wt > low && wt < high))
                continue;
            if (oneLine)
                counts = wl > minLeft && wl < maxLeft;
            else if (uint16_t(wt - low) < h)
                counts = wl > minLeft;
            else if (uint16_t(high - wt) < h)
                counts = wl < maxLeft;
            else
                counts = true;
            if (counts && ++count >= n)
                return false;
        }
        return true;
    }

    // The hits of the documents marked in keep, ordered by document, then
    // position. True when an image hit is among them.
    static bool OrderByDocument(const std::vector<SQueryHit>& hits, const std::vector<uint8_t>& keep,
                                std::vector<const SQueryHit*>& out)
    {
        out.clear();
        bool image = false;
        const SQueryHit* before = nullptr;
        // Where the order breaks: hits in word order are a run per word,
        // each in document and position order.
        thread_local std::vector<size_t> runStarts;
        runStarts.clear();
        for (const SQueryHit& h : hits) {
            if (!keep[h.occ.docNumber])
                continue;
            if (before != nullptr) {
                const uint32_t d0 = before->occ.docNumber, d1 = h.occ.docNumber;
                if (d0 > d1 || (d0 == d1 && before->occ.position > h.occ.position))
                    runStarts.push_back(out.size());
            }
            image = image || IsImageHit(h.occ);
            out.push_back(&h);
            before = &h;
        }
        if (runStarts.empty())
            return image;
        const auto byPlace = [](const SQueryHit* a, const SQueryHit* b) {
            const uint32_t da = a->occ.docNumber, db = b->occ.docNumber;
            return da != db ? da < db : a->occ.position < b->occ.position;
        };
        // A few ordered runs are merged, pairwise; many are sorted.
        constexpr size_t kMergedRuns = 16;
        if (runStarts.size() >= kMergedRuns) {
            std::sort(out.begin(), out.end(), byPlace);
            return image;
        }
        runStarts.insert(runStarts.begin(), 0);
        runStarts.push_back(out.size());
        // Merged through a buffer kept by the thread: an in-place merge
        // takes and frees one of its own each time.
        thread_local std::vector<const SQueryHit*> buffer;
        while (runStarts.size() > 2) {
            size_t kept = 0;
            for (size_t k = 0; k + 2 < runStarts.size(); k += 2) {
                const SQueryHit** const first = out.data() + runStarts[k];
                const SQueryHit** const mid = out.data() + runStarts[k + 1];
                const SQueryHit** const last = out.data() + runStarts[k + 2];
                // The left run copied aside and merged back with the right
                // one where it stands (the merged hits never pass it); ties
                // take the left first, as inplace_merge.
                buffer.assign(first, mid);
                const SQueryHit* const* left = buffer.data();
                const SQueryHit* const* const leftEnd = left + buffer.size();
                const SQueryHit** right = mid;
                const SQueryHit** to = first;
                while (left != leftEnd && right != last)
                    *to++ = byPlace(*right, *left) ? *right++ : *left++;
                std::copy(left, leftEnd, to);
                runStarts[kept++] = runStarts[k];
            }
            if ((runStarts.size() - 1) % 2 == 1)
                runStarts[kept++] = runStarts[runStarts.size() - 2];
            runStarts[kept++] = runStarts.back();
            runStarts.resize(kept);
        }
        return image;
    }

    // The hits of one side of a pairing in one document, read by index:
    // hits made (pointers to them), or a word's block rows where they lie.
    struct SHitRefs {
        const SQueryHit* const* hits;
        const SWordIndexRow& Occ(size_t j) const { return hits[j]->occ; }
        SQueryHit Hit(size_t j) const { return *hits[j]; }
    };
    struct SBlockRows {
        const SWordIndexRow* rows;
        uint32_t wordId;
        uint32_t firstRow;  // the block row of rows[0]
        const std::shared_ptr<TLookupTable<SWordIndexRow>>* block;  // the table rows lie in
        const SWordIndexRow& Occ(size_t j) const { return rows[j]; }
        SQueryHit Hit(size_t j) const { return {wordId, firstRow + uint32_t(j), rows[j]}; }
    };

    // A side's hits of one document, [first, last) of its refs or rows.
    using SDocRun = CSearchClient::SWordRun;

    // One side of a pairing: its hits in scope by document, then position,
    // as runs of one document each. A single word's hits are its block
    // rows where they lie (the block held open) when they stand in that
    // order; any other side's are hits made.
    struct SSide {
        std::vector<SQueryHit> hits;
        std::vector<const SQueryHit*> refs;
        std::shared_ptr<TLookupTable<SWordIndexRow>> block;
        SBlockRows rows{};
        std::vector<SDocRun> runs;
        std::vector<SQueryHit> matched;  // the side's hits that pair
        bool InPlace() const { return block != nullptr; }
    };

    // How a word's rows stand (count of them, the first the block's row
    // firstRow): kept by the engine from the query that first read them,
    // else read now and kept.
    std::shared_ptr<const CSearchClient::SWordRuns> KeptRuns(uint32_t id,
                                                             const std::shared_ptr<TLookupTable<SWordIndexRow>>& block,
                                                             uint32_t firstRow, const SWordIndexRow* rows, size_t count)
    {
        // Words whose runs are kept at most: past it they are read again.
        constexpr size_t kMaxKeptWords = 4096;
        CEngineHold hold(m_engine.m_lock);
        auto& kept = m_engine.m_wordRuns;
        auto it = kept.find(id);
        if (it != kept.end()) {
            const CSearchClient::SWordRuns& w = *it->second;
            if (w.firstRow == firstRow && w.count == count && !w.block.owner_before(block) &&
                !block.owner_before(w.block))
                return it->second;
        }
        auto made = std::make_shared<CSearchClient::SWordRuns>();
        made->block = block;
        made->firstRow = firstRow;
        made->count = count;
        made->inOrder = true;
        uint32_t before = 0;
        for (size_t k = 0; k < count;) {
            const uint32_t doc = rows[k].docNumber;
            if (k > 0 && doc <= before) {
                made->inOrder = false;  // a document's rows apart, or out of order
                break;
            }
            bool paged = rows[k].page != 0;
            uint32_t position = rows[k].position;
            size_t e = k + 1;
            for (; e < count && rows[e].docNumber == doc; ++e) {
                if (rows[e].position < position)
                    break;
                position = rows[e].position;
                paged = paged || rows[e].page != 0;
            }
            if (e < count && rows[e].docNumber == doc) {
                made->inOrder = false;
                break;
            }
            // Only rows on a page can be image hits.
            bool image = false;
            for (size_t j = k; paged && j < e && !image; ++j)
                image = IsImageHit(rows[j]);
            made->runs.push_back({doc, k, e, image, !paged});
            before = doc;
            k = e;
        }
        if (!made->inOrder)
            made->runs.clear();
        if (kept.size() >= kMaxKeptWords)
            kept.clear();
        kept[id] = made;
        return made;
    }

    // The side of a term in place: its word's block rows in scope, when the
    // term is one word whose rows stand by document, then position (as a
    // merged block's do). False leaves the side to be made from hits.
    bool RowsInPlace(const CSearchTree* term, SSide& side)
    {
        if (term == nullptr || term->IsOperator() || term->wordIds.size() != 1)
            return false;
        const uint32_t id = term->wordIds[0];
        CEngineHold hold(m_engine.m_lock);
        auto* lookWord = m_engine.m_pLookWordTable.get();
        if (lookWord == nullptr)
            return false;
        const SLookWordRow* look = lookWord->Seek(id);
        if (look == nullptr || look->lastRow < look->firstRow)
            return false;
        std::shared_ptr<TLookupTable<SWordIndexRow>> block = m_engine.QueryBlock(id);
        if (block == nullptr || block->Count() == 0)
            return false;
        const uint64_t last = std::min<uint64_t>(look->lastRow, block->Count() - 1);
        if (look->firstRow > last)
            return false;
        const auto* rows = reinterpret_cast<const SWordIndexRow*>(block->GetData()) + look->firstRow;
        const size_t count = size_t(last - look->firstRow + 1);
        std::shared_ptr<const CSearchClient::SWordRuns> runs = KeptRuns(id, block, look->firstRow, rows, count);
        if (!runs->inOrder)
            return false;
        side.runs.clear();
        for (const SDocRun& run : runs->runs)
            if (InScope(run.doc))
                side.runs.push_back(run);
        side.rows = {rows, id, look->firstRow, nullptr};
        side.block = std::move(block);
        return true;
    }

    // The side of hits made, keeping the documents marked in keep.
    static void RunsOfHits(SSide& side, const std::vector<uint8_t>& keep)
    {
        const bool image = OrderByDocument(side.hits, keep, side.refs);
        side.runs.clear();
        const std::vector<const SQueryHit*>& refs = side.refs;
        for (size_t k = 0; k < refs.size();) {
            const uint32_t doc = refs[k]->occ.docNumber;
            SDocRun run{doc, k, k, false, true};
            for (; run.last < refs.size() && refs[run.last]->occ.docNumber == doc; ++run.last) {
                run.image = run.image || (image && IsImageHit(refs[run.last]->occ));
                run.transcript = run.transcript && refs[run.last]->occ.page == 0;
            }
            side.runs.push_back(run);
            k = run.last;
        }
    }

    // A byte per document in scope: 1 where the side has a run.
    const std::vector<uint8_t>& Documents(const SSide& side, std::vector<uint8_t>& docs) const
    {
        if (!side.InPlace())
            return Documents(side.hits, docs);
        docs.assign(m_filter.size(), 0);
        for (const SDocRun& run : side.runs)
            docs[run.doc] = 1;  // in scope, so inside
        return docs;
    }

    // The pairs of two sides (x before y where ordered): each side's hits
    // that pair go to its matched, in document and position order.
    void Proximity(SSide& x, SSide& y, uint32_t n, uint32_t p, bool ordered)
    {
        // The hits made of one side kept only in the documents of the other.
        if (!x.InPlace())
            RunsOfHits(x, Documents(y, m_docsR));
        if (!y.InPlace())
            RunsOfHits(y, Documents(x, m_docsL));
        x.matched.clear();
        y.matched.clear();
        for (size_t xi = 0, yi = 0; xi < x.runs.size() && yi < y.runs.size();) {
            const SDocRun& rx = x.runs[xi];
            const SDocRun& ry = y.runs[yi];
            if (rx.doc != ry.doc) {
                (rx.doc < ry.doc ? xi : yi) += 1;
                continue;
            }
            if (!rx.image && !ry.image && n > 0) {
                const bool transcript = rx.transcript && ry.transcript;
                const bool driveX = rx.last - rx.first <= ry.last - ry.first;
                SSide& drive = driveX ? x : y;
                SSide& other = driveX ? y : x;
                const SDocRun& rd = driveX ? rx : ry;
                const SDocRun& ro = driveX ? ry : rx;
                auto sweep = [&](const auto& d, const auto& o) {
                    m_matched.assign(ro.last - ro.first, 0);
                    PairBySweep(rx.doc, transcript, d, rd.last - rd.first, o, ro.last - ro.first, driveX, n, p, ordered,
                                drive.matched);
                    // Written in place, as a word's rows are.
                    std::vector<SQueryHit>& out = other.matched;
                    const size_t base = out.size();
                    out.resize(base + size_t(std::count_if(m_matched.begin(), m_matched.end(), [](uint8_t m) { return m != 0; })));
                    SQueryHit* to = out.data() + base;
                    for (size_t j = 0; j < m_matched.size(); ++j)
                        if (m_matched[j])
                            *to++ = o.Hit(j);
                };
                if (drive.InPlace() && other.InPlace())
                    sweep(Rows(drive, rd), Rows(other, ro));
                else if (drive.InPlace())
                    sweep(Rows(drive, rd), Refs(other, ro));
                else if (other.InPlace())
                    sweep(Refs(drive, rd), Rows(other, ro));
                else
                    sweep(Refs(drive, rd), Refs(other, ro));
            } else {
                const SQueryHit* const* xs = Pointers(x, rx, m_madeX, m_pointersX);
                const SQueryHit* const* ys = Pointers(y, ry, m_madeY, m_pointersY);
                PairEach(rx.doc, xs, rx.last - rx.first, ys, ry.last - ry.first, n, p, ordered, x.matched, y.matched);
            }
            ++xi;
            ++yi;
        }
    }

    static SBlockRows Rows(const SSide& side, const SDocRun& run)
    {
        return {side.rows.rows + run.first, side.rows.wordId, side.rows.firstRow + uint32_t(run.first), &side.block};
    }
    static SHitRefs Refs(const SSide& side, const SDocRun& run) { return {side.refs.data() + run.first}; }

    // A run's hits as pointers, made from the block rows of a side in place.
    static const SQueryHit* const* Pointers(const SSide& side, const SDocRun& run, std::vector<SQueryHit>& made,
                                            std::vector<const SQueryHit*>& pointers)
    {
        if (!side.InPlace())
            return side.refs.data() + run.first;
        const SBlockRows rows = Rows(side, run);
        made.clear();
        for (size_t j = 0; j < run.last - run.first; ++j)
            made.push_back(rows.Hit(j));
        pointers.clear();
        for (const SQueryHit& h : made)
            pointers.push_back(&h);
        return pointers.data();
    }

    // Every hit's place among a lined wheel's words, the lines of the hits
    // to come fetched a few ahead.
    template <class Side>
    static void PlaceAmongWords(const CSearchClient::SDocumentWheel& wheel, const Side& side, size_t count,
                                std::vector<SRank>& ranks)
    {
        ranks.resize(count);
        for (size_t j = 0; j < count; ++j) {
            if (j + kPrefetchAhead < count)
                wheel.Prefetch(side.Occ(j + kPrefetchAhead).position, false);
            if (j + kPrefetchAhead / 2 < count)
                wheel.Prefetch(side.Occ(j + kPrefetchAhead / 2).position, true);
            ranks[j] = RankInWheel(wheel, side.Occ(j).position);
        }
    }

    // The places of a document's rows of one word (a side read in place)
    // among the words of m_wheel, the document's, and with speech (the
    // document's passages) each row's passage: kept by the engine from the
    // query that first placed them, else placed now and kept. Null for a
    // side of hits made, or one too large to keep.
    // Whether a side's places were asked for before (marking them asked):
    // only then are they worth placing whole and keeping. Never for a side
    // of hits made.
    bool AskedBefore(uint32_t, const SHitRefs&) { return false; }
    bool AskedBefore(uint32_t doc, const SBlockRows& rows)
    {
        // Keys remembered at most: past it the asks start again.
        constexpr size_t kMaxAsked = size_t(1) << 16;
        CEngineHold hold(m_engine.m_lock);
        const std::pair<uint32_t, uint32_t> key{doc, rows.wordId};
        auto& asked = m_engine.m_wordPlacesAsked;
        if (asked.count(key) != 0 || m_engine.m_wordPlaces.count(key) != 0)
            return true;
        if (asked.size() >= kMaxAsked)
            asked.clear();
        asked.insert(key);
        return false;
    }

    std::shared_ptr<const CSearchClient::SWordPlaces> KeptPlaces(uint32_t, const SHitRefs&, size_t,
                                                                 const SSpeechIndexRow*, size_t)
    {
        return nullptr;
    }
    std::shared_ptr<const CSearchClient::SWordPlaces> KeptPlaces(uint32_t doc, const SBlockRows& rows, size_t count,
                                                                 const SSpeechIndexRow* speech, size_t speechCount)
    {
        // At most this many places are kept over all words and documents:
        // past it they are placed again.
        constexpr size_t kMaxPlaces = size_t(4) << 20;
        if (rows.block == nullptr || *rows.block == nullptr || m_wheel == nullptr || count > kMaxPlaces)
            return nullptr;
        auto same = [](const auto& weak, const auto& shared) {
            return !weak.owner_before(shared) && !shared.owner_before(weak);
        };
        CEngineHold hold(m_engine.m_lock);
        auto& kept = m_engine.m_wordPlaces;
        const std::pair<uint32_t, uint32_t> key{doc, rows.wordId};
        auto it = kept.find(key);
        if (it != kept.end()) {
            const CSearchClient::SWordPlaces& w = *it->second;
            if (w.firstRow == rows.firstRow && w.places.size() == count && same(w.wheel, m_wheel) &&
                same(w.block, *rows.block) && (speech == nullptr || w.passages.size() == count))
                return it->second;
            m_engine.m_nWordPlaceRows -= w.places.size();
            kept.erase(it);
        }
        auto made = std::make_shared<CSearchClient::SWordPlaces>();
        made->wheel = m_wheel;
        made->block = *rows.block;
        made->firstRow = rows.firstRow;
        PlaceAmongWords(*m_wheel, rows, count, made->places);
        made->oneWordEach = std::all_of(made->places.begin(), made->places.end(),
                                        [](const SRank& r) { return uint64_t(r.lower) + 1 == r.upper; });
        if (speech != nullptr) {
            // As a drive hit's passage is found: the first ending at or
            // after its line, when it starts at or before it.
            made->passages.resize(count);
            size_t at = 0;
            uint32_t soughtBefore = 0;
            for (size_t j = 0; j < count; ++j) {
                const uint32_t sought = rows.Occ(j).position & ~0xFFu;
                if (sought < soughtBefore)
                    at = 0;
                soughtBefore = sought;
                // The next hit's passage is mostly a few on: stepped to,
                // searched for past those.
                auto before = [sought](const SSpeechIndexRow& s) { return s.end < sought; };
                for (size_t step = 0; step < kSteppedPassages && at < speechCount && before(speech[at]); ++step)
                    ++at;
                at = GallopPartition(speech, at, speechCount, before);
                made->passages[j] =
                    at < speechCount && speech[at].start <= sought ? uint32_t(at) : CSearchClient::kNoPassage;
            }
        }
        if (m_engine.m_nWordPlaceRows + count > kMaxPlaces) {
            kept.clear();
            m_engine.m_nWordPlaceRows = 0;
        }
        m_engine.m_nWordPlaceRows += count;
        kept[key] = made;
        return made;
    }

    // A side's places for PairByPlaces: each hit's, and in a transcript its
    // passage.
    struct SSidePlaces {
        const SRank* ranks = nullptr;
        const uint32_t* passages = nullptr;
        bool oneWordEach = false;  // every hit one wheel word's place
    };
    // Places gathered for a side of hits made, and the kept places they
    // came from, held while the pairing reads them.
    struct SGathered {
        struct SWord {
            uint32_t id;
            uint32_t firstRow;
            uint32_t count;
            const SRank* places;
            const uint32_t* passages;
        };
        std::vector<SRank> ranks;
        std::vector<uint32_t> passages;
        std::vector<SWord> words;
        std::vector<std::shared_ptr<const CSearchClient::SWordPlaces>> held;
    };
    // A side of one word's rows: its kept places (placed whole now when not
    // yet) once they were asked for before.
    bool SidePlaces(uint32_t doc, const SBlockRows& rows, size_t count, bool asked, const SSpeechIndexRow* speech,
                    size_t speechCount, std::shared_ptr<const CSearchClient::SWordPlaces>& kept, SGathered&,
                    SSidePlaces& places)
    {
        if (!asked || !(kept = KeptPlaces(doc, rows, count, speech, speechCount)))
            return false;
        places = {kept->places.data(), kept->passages.data(), kept->oneWordEach};
        return true;
    }
    // A side of hits made: each hit's place read from the places kept for
    // its word, where every word's are kept and good (the document's wheel,
    // the word's block table the one the engine holds open, the passages
    // in a transcript) and the places rise as the hits' positions do.
    // Nothing is placed here: a side without them is placed otherwise.
    bool SidePlaces(uint32_t doc, const SHitRefs& refs, size_t count, bool, const SSpeechIndexRow* speech, size_t,
                    std::shared_ptr<const CSearchClient::SWordPlaces>&, SGathered& gathered, SSidePlaces& places)
    {
        const bool transcript = speech != nullptr;
        gathered.held.clear();
        gathered.words.clear();
        gathered.ranks.resize(count);
        gathered.passages.resize(transcript ? count : 0);
        auto same = [](const auto& weak, const auto& shared) {
            return !weak.owner_before(shared) && !shared.owner_before(weak);
        };
        CEngineHold hold(m_engine.m_lock);
        // The word's places, looked up once a query side.
        auto wordOf = [&](uint32_t id) -> const SGathered::SWord* {
            for (const SGathered::SWord& w : gathered.words)
                if (w.id == id)
                    return &w;
            auto it = m_engine.m_wordPlaces.find({doc, id});
            if (it == m_engine.m_wordPlaces.end())
                return nullptr;
            const CSearchClient::SWordPlaces& k = *it->second;
            const TLookupTable<SWordIndexRow>* block = m_engine.OpenQueryBlock(id);
            if (block == nullptr || k.block.lock().get() != block || !same(k.wheel, m_wheel) ||
                (transcript && k.passages.size() != k.places.size()) || k.places.size() > UINT32_MAX)
                return nullptr;
            gathered.held.push_back(it->second);
            gathered.words.push_back({id, k.firstRow, uint32_t(k.places.size()), k.places.data(), k.passages.data()});
            return &gathered.words.back();
        };
        gathered.words.reserve(8);  // pointers to them stay good while few
        const SGathered::SWord* w = nullptr;
        const SGathered::SWord* other = nullptr;  // the word before, as a phrase's sides take turns
        SRank before{0, 0};
        bool oneWordEach = true;
        for (size_t j = 0; j < count; ++j) {
            const SQueryHit& h = *refs.hits[j];
            if (w == nullptr || h.wordId != w->id) {
                if (other != nullptr && other->id == h.wordId) {
                    std::swap(w, other);
                } else {
                    if (gathered.words.size() == gathered.words.capacity())
                        return false;  // more words than kept apart here
                    other = w;
                    if ((w = wordOf(h.wordId)) == nullptr)
                        return false;
                }
            }
            if (h.row < w->firstRow || h.row - w->firstRow >= w->count)
                return false;
            const uint32_t k = h.row - w->firstRow;
            const SRank r = w->places[k];
            if (r.lower < before.lower || r.upper < before.upper)
                return false;
            before = r;
            oneWordEach = oneWordEach && uint64_t(r.lower) + 1 == r.upper;
            gathered.ranks[j] = r;
            if (transcript)
                gathered.passages[j] = w->passages[k];
        }
        places = {gathered.ranks.data(), transcript ? gathered.passages.data() : nullptr, oneWordEach};
        return true;
    }

    // A side's places from its blocks' places files (one row a hit, at out:
    // in the file, or gathered), when each fits: the file made from the
    // block, the passages and the document's wheel there now, and the rows
    // bounded and in order (a file found otherwise is refused).
    const wordplaces::CMappedPlaces* PlacesFileOf(uint32_t wordId, uint32_t doc, uint32_t speechCount,
                                                  wordplaces::SDocEntry& entry)
    {
        if (!m_wheelFolderChecked) {
            m_engine.CheckWheelFolder();
            m_wheelFolderChecked = true;
        }
        std::shared_ptr<const wordplaces::CMappedPlaces> file = m_engine.PlacesFile(wordId);
        if (!file || !file->Document(doc, entry) || entry.speechCount != speechCount ||
            !m_engine.WheelFileIs(doc, entry.wheel))
            return nullptr;
        m_placesHeld.push_back(file);
        return file.get();
    }
    // A run of a places file's rows decoded into ranks (firstRow on, one a
    // hit at occ): the low bits and span code from the row, the high bits
    // the count of the document's thresholds at or below the hit's
    // position, walked forward as the positions rise; each row's passage
    // marks to marks. With check, whether they stand as hits in position
    // order do (bounded by the wheel).
    template <bool Check>
    static bool DecodeRun(const wordplaces::CMappedPlaces& file, const wordplaces::SDocEntry& entry,
                          const SWordIndexRow* occ, size_t firstRow, size_t count, SRank* out, uint8_t* marks)
    {
        const wordplaces::PlaceRow* rows = file.Rows() + firstRow;
        const uint32_t* t = file.Thresholds(entry);
        const uint32_t tn = entry.thresholdCount;
        const uint64_t wheelCount = entry.wheelCount;
        const uint32_t first = count == 0 ? 0 : occ[0].position;  // a copy: rows are packed
        uint32_t ti = count == 0 ? 0 : uint32_t(std::upper_bound(t, t + tn, first) - t);
        // The next threshold (none: past every position) and the high bits
        // below it, held apart from out's stores.
        uint64_t next = ti < tn ? t[ti] : uint64_t(UINT32_MAX) + 1;
        uint32_t high = ti << wordplaces::kLowBits;
        uint32_t lower = 0;
        uint64_t upper = 0;
        bool held = true;
        // The run's exceptions, found at the first that is needed and
        // stepped on from there.
        const wordplaces::SSpanException* exceptions = file.Exceptions();
        const size_t exceptionCount = file.ExceptionCount();
        size_t exceptionAt = SIZE_MAX;
        for (size_t j = 0; j < count; ++j) {
            const uint32_t position = occ[j].position;
            if (__builtin_expect(position >= next, 0)) {
                while (ti < tn && t[ti] <= position)
                    ++ti;
                next = ti < tn ? t[ti] : uint64_t(UINT32_MAX) + 1;
                high = ti << wordplaces::kLowBits;
            }
            const uint32_t v = rows[j];
            const uint32_t l = high | (v & wordplaces::kLowMask);
            uint32_t span = 1;
            if (__builtin_expect((v & wordplaces::kSpanInExceptions) != 0, 0)) {
                const size_t row = firstRow + j;
                if (exceptionAt == SIZE_MAX)
                    exceptionAt = file.FirstExceptionFrom(row);
                while (exceptionAt < exceptionCount && exceptions[exceptionAt].row < row)
                    ++exceptionAt;
                span = exceptionAt < exceptionCount && exceptions[exceptionAt].row == row ? exceptions[exceptionAt].span
                                                                                          : 0;
            }
            marks[j] = uint8_t(wordplaces::MarksOf(wordplaces::PlaceRow(v)));
            const uint64_t u = uint64_t(l) + span;
            if constexpr (Check)
                held &= u <= wheelCount && l >= lower && u >= upper;
            lower = l;
            upper = u;
            out[j] = {l, uint32_t(u)};
        }
        return held;
    }
    bool FilePlaces(uint32_t doc, const SBlockRows& rows, size_t count, size_t speechCount, std::vector<SRank>& ranks,
                    std::vector<uint8_t>& marks)
    {
        wordplaces::SDocEntry entry{};
        const wordplaces::CMappedPlaces* file = PlacesFileOf(rows.wordId, doc, uint32_t(speechCount), entry);
        if (file == nullptr || uint64_t(rows.firstRow) + count > file->RowCount())
            return false;
        ranks.resize(count);
        marks.resize(count);
        // Checked once: the file and the run stay as they were while the
        // engine holds the file.
        const CSearchClient::SPlacesRun run{WordIndexBlockOf(rows.wordId), doc, rows.firstRow, uint32_t(count),
                                            false};
        if (m_engine.PlacesRunChecked(run)) {
            DecodeRun<false>(*file, entry, rows.rows, rows.firstRow, count, ranks.data(), marks.data());
            return true;
        }
        if (DecodeRun<true>(*file, entry, rows.rows, rows.firstRow, count, ranks.data(), marks.data())) {
            m_engine.NotePlacesRunChecked(run);
            return true;
        }
        m_engine.RefusePlacesFile(rows.wordId);
        return false;
    }
    bool FilePlaces(uint32_t doc, const SHitRefs& refs, size_t count, size_t speechCount, std::vector<SRank>& ranks,
                    std::vector<uint8_t>& marks)
    {
        ranks.resize(count);
        marks.resize(count);
        const wordplaces::CMappedPlaces* file = nullptr;
        uint32_t block = 0;
        wordplaces::SDocEntry entry{}, first{};
        uint32_t lower = 0, upper = 0;
        for (size_t j = 0; j < count; ++j) {
            const SQueryHit& h = *refs.hits[j];
            if (file == nullptr || WordIndexBlockOf(h.wordId) != block) {
                block = WordIndexBlockOf(h.wordId);
                file = PlacesFileOf(h.wordId, doc, uint32_t(speechCount), entry);
                if (file == nullptr || (j > 0 && !(entry.wheel == first.wheel && entry.wheelCount == first.wheelCount)))
                    return false;
                if (j == 0)
                    first = entry;
            }
            if (h.row >= file->RowCount())
                return false;
            // Hits of several blocks: each its own search of its file's
            // thresholds.
            if (!DecodeRun<true>(*file, entry, &h.occ, h.row, 1, &ranks[j], &marks[j]) || ranks[j].lower < lower ||
                ranks[j].upper < upper) {
                m_engine.RefusePlacesFile(h.wordId);  // the query pairs by the sweep
                return false;
            }
            lower = ranks[j].lower;
            upper = ranks[j].upper;
        }
        return true;
    }

    // A hit's passage, looked up once into its memo: kUnknown until then,
    // kNotFound when the hit has none.
    static constexpr int64_t kUnknown = -1, kNotFound = -2;
    int64_t PassageOf(const SWordIndexRow& h, int64_t& memo) const
    {
        if (memo == kUnknown) {
            uint32_t passage = 0;
            memo = m_engine.GetPassageIndex(h.docNumber, h.page, h.position, passage) == ESCR_OK ? int64_t(passage)
                                                                                                 : kNotFound;
        }
        return memo;
    }

    // The pairs of a document whose two sides' places are kept (d the
    // drive's, o the other's): the other side's hits fewer than n words
    // from a drive hit are a window of its places that moves forward with
    // it; the order is read from the places too, and in a transcript the
    // passages, so that only the rows that pair are read.
    // Places as PairByPlaces reads them: kept ones (with their passages in
    // a transcript), or ones decoded from the places files (passages looked
    // up as the pairing needs them).
    struct SKeptPlaces {
        const SRank* places;
        SRank Rank(size_t k) const { return places[k]; }
    };
    struct SFilePlaces {
        const SRank* ranks;
        SRank Rank(size_t k) const { return ranks[k]; }
    };
    // A pairing's passages: whether drive hit k has one, and the gap from
    // it to other hit j's (kNotFound: j has none).
    struct SKeptPassages {
        const uint32_t* d;
        const uint32_t* o;
        bool DriveIn(size_t k) const { return d[k] != CSearchClient::kNoPassage; }
        template <class DrivePosition, class Position>
        int64_t Gap(size_t k, size_t j, DrivePosition, Position) const
        {
            const uint32_t x = d[k], y = o[j];
            return y == CSearchClient::kNoPassage ? kNotFound : x > y ? int64_t(x - y) : int64_t(y - x);
        }
    };
    // A hit's passage as KeptPlaces finds it (the first ending at or after
    // its line, when it starts at or before it), looked for forward from
    // the last answer.
    struct SPassageWalk {
        const SSpeechIndexRow* speech;
        size_t count;
        size_t at = 0;
        double perEnd = -1;  // passages a unit of their ends, once needed
        uint32_t Of(uint32_t position)
        {
            const uint32_t sought = position & ~0xFFu;
            auto before = [sought](const SSpeechIndexRow& s) { return s.end < sought; };
            if (at < count && before(speech[at])) {
                // Forward: a few steps, else a guess by the ends' spread
                // (pages fill alike, so it lands near) and steps doubling
                // from it either way.
                for (size_t step = 0; step < 4 && at < count && before(speech[at]); ++step)
                    ++at;
                const size_t last = count - 1;
                if (at < count && before(speech[at]) && before(speech[last])) {
                    at = count;
                } else if (at < count && before(speech[at])) {
                    // at before last, where before fails
                    if (perEnd < 0) {
                        const uint32_t span = speech[last].end - speech[0].end;
                        perEnd = span == 0 ? 0 : double(last) / span;
                    }
                    const double ahead = double(sought - speech[at].end) * perEnd;
                    const size_t guess = at + 1 + size_t(std::min(ahead, double(last - at - 1)));
                    at = before(speech[guess]) ? GallopPartition(speech, guess, count, before)
                                               : BackTo(guess, at, before);
                }
            } else if (at > 0 && at <= count && !before(speech[at - 1])) {
                at = BackTo(at - 1, 0, before);  // back: a line before the last one sought
            }
            return at < count && speech[at].start <= sought ? uint32_t(at) : CSearchClient::kNoPassage;
        }
        // The first index in (floor, from] whose row fails before, where
        // before fails at from and holds at floor (or floor is 0), found by
        // steps doubling back from from.
        template <class Pred>
        size_t BackTo(size_t from, size_t floor, Pred before) const
        {
            size_t hi = from, step = 1;  // before fails at hi
            while (hi > floor + step && !before(speech[hi - step])) {
                hi -= step;
                step *= 2;
            }
            const size_t lo = hi > floor + step ? hi - step : floor;
            return size_t(std::partition_point(speech + lo, speech + hi, before) - speech);
        }
    };
    // Passages for a pairing by places files: whether a hit has one, and
    // between adjacent lines of a page the later's step from the earlier's,
    // from the rows' marks; otherwise looked up: a drive hit's once it needs
    // it, a partner's stepped to from the drive hit's (partners are near),
    // else looked for.
    struct SLookedPassages {
        SPassageWalk drive, other;
        const uint8_t* dMarks;
        const uint8_t* oMarks;
        size_t lookedK = SIZE_MAX;
        uint32_t dPassage = 0;
        static constexpr size_t kNearSteps = 8;
        static constexpr uint32_t kLine = 0x100, kLineOfPage = 0xFF00;
        bool DriveIn(size_t k) const { return (dMarks[k] & wordplaces::kNoPassage) == 0; }
        template <class DrivePosition, class Position>
        int64_t Gap(size_t k, size_t j, DrivePosition drivePositionOf, Position positionOf)
        {
            const uint32_t drivePosition = drivePositionOf(), position = positionOf();
            const uint32_t om = oMarks[j];
            if ((om & wordplaces::kNoPassage) != 0)
                return kNotFound;
            const uint32_t dLine = drivePosition & ~0xFFu, oLine = position & ~0xFFu;
            if (dLine == oLine)
                return 0;  // one line, one passage
            uint32_t step = wordplaces::kStepFar;
            if (oLine == dLine + kLine && (oLine & kLineOfPage) != 0)
                step = om >> wordplaces::kStepShift;
            else if (dLine == oLine + kLine && (dLine & kLineOfPage) != 0)
                step = uint32_t(dMarks[k]) >> wordplaces::kStepShift;
            if (step < wordplaces::kStepFar)
                return step;
            if (lookedK != k) {
                lookedK = k;
                dPassage = drive.Of(drivePosition);
            }
            if (dPassage == CSearchClient::kNoPassage)
                return kNotFound;
            const uint32_t o = Other(position, drivePosition, dPassage);
            if (o == CSearchClient::kNoPassage)
                return kNotFound;
            return o > dPassage ? int64_t(o - dPassage) : int64_t(dPassage - o);
        }
        uint32_t Other(uint32_t position, uint32_t drivePosition, uint32_t drivePassage)
        {
            const uint32_t sought = position & ~0xFFu;
            // The first passage ending at or after sought: those before the
            // drive hit's end before its line, the drive hit's ends at or
            // after it.
            const SSpeechIndexRow* speech = drive.speech;
            const size_t count = drive.count;
            size_t at = drivePassage, steps = 0;
            if (sought > drivePosition) {
                for (; at < count && speech[at].end < sought && steps < kNearSteps; ++steps)
                    ++at;
                if (at < count && speech[at].end < sought)
                    return other.Of(position);
            } else {
                for (; at > 0 && speech[at - 1].end >= sought && steps < kNearSteps; ++steps)
                    --at;
                if (at > 0 && speech[at - 1].end >= sought)
                    return other.Of(position);
            }
            return at < count && speech[at].start <= sought ? uint32_t(at) : CSearchClient::kNoPassage;
        }
    };
    template <class DrivePlaces, class OtherPlaces, class Passages, class Drive, class Other>
    void PairByPlaces(const DrivePlaces& d, const OtherPlaces& o, Passages& passages, const Drive& drive,
                      size_t driveCount, const Other& other, size_t otherCount, bool driveX, uint32_t n, uint32_t p,
                      bool ordered, bool transcript, std::vector<SQueryHit>& out)
    {
        if (!transcript)
            m_passages.assign(otherCount, kUnknown);
        // x before y: its upper bound below y's lower; at y's lower when y's
        // position is a wheel word's (else the two may stand at one place
        // that no wheel word holds: their positions tell, read only then).
        auto before = [](const SRank& x, const SRank& y, auto xpos, auto ypos) {
            if (x.upper != y.lower)
                return x.upper < y.lower;
            return y.upper > y.lower || xpos() < ypos();
        };
        // The rows' positions, read only where the places leave a question.
        auto drivePosition = [&](size_t k) { return [&drive, k] { return drive.Occ(k).position; }; };
        auto otherPosition = [&](size_t j) { return [&other, j] { return other.Occ(j).position; }; };
        // The drive hits that pair written in place, cut to those at the end.
        const size_t base = out.size();
        out.resize(base + driveCount);
        SQueryHit* written = out.data() + base;
        size_t from = 0, to = 0;
        for (size_t k = 0; k < driveCount; ++k) {
            const SRank dk = d.Rank(k);
            const uint64_t lower = dk.lower, upper = dk.upper;
            // Forward by steps doubling: a sparse drive side passes over
            // most of the other's places.
            from = GallopIndex(from, otherCount, [&](size_t j) { return uint64_t(o.Rank(j).upper) + n <= lower; });
            to = std::max(to, from);
            while (to < otherCount && o.Rank(to).lower < upper + n)
                ++to;
            if (from == to)
                continue;
            int64_t dPassage = kUnknown;
            bool matched = false;
            for (size_t j = from; j < to; ++j) {
                if (ordered) {
                    const SRank oj = o.Rank(j);
                    const bool inOrder = driveX ? before(dk, oj, drivePosition(k), otherPosition(j))
                                                : before(oj, dk, otherPosition(j), drivePosition(k));
                    if (!inOrder)
                        continue;
                }
                int64_t gap = kNotFound;
                if (transcript) {
                    // Whether the drive hit has a passage once a partner is
                    // in order: a hit in none pairs with nothing.
                    if (dPassage == kUnknown) {
                        if (!passages.DriveIn(k))
                            break;
                        dPassage = 0;
                    }
                    gap = passages.Gap(k, j, drivePosition(k), otherPosition(j));
                } else {
                    if (dPassage == kUnknown && PassageOf(drive.Occ(k), dPassage) == kNotFound)
                        break;
                    const int64_t oPassage = PassageOf(other.Occ(j), m_passages[j]);
                    if (oPassage != kNotFound)
                        gap = dPassage > oPassage ? dPassage - oPassage : oPassage - dPassage;
                }
                if (gap == kNotFound)
                    continue;
                if (gap > int64_t(p))
                    continue;
                matched = true;
                m_matched[j] = 1;
            }
            if (matched)
                *written++ = drive.Hit(k);
        }
        out.resize(size_t(written - out.data()));
    }

    // PairByPlaces of a phrase's two words in a transcript (n 1, x before
    // y) where every hit on both sides is one wheel word's place: y's hit
    // pairs with the x hit of the word right before it, in the same or a
    // passage within p, so the two sides' places are walked together once.
    template <class Drive>
    void PairNextWords(const SSidePlaces& d, const SSidePlaces& o, const Drive& drive, size_t driveCount,
                       size_t otherCount, bool driveX, uint32_t p, std::vector<SQueryHit>& out)
    {
        const size_t base = out.size();
        out.resize(base + driveCount);
        SQueryHit* written = out.data() + base;
        size_t j = 0;
        for (size_t k = 0; k < driveCount; ++k) {
            // The other side's word next to this one: after it (the drive
            // side is x), or before it.
            const uint32_t lower = d.ranks[k].lower;
            if (!driveX && lower == 0)
                continue;
            const uint32_t sought = driveX ? lower + 1 : lower - 1;
            j = GallopIndex(j, otherCount, [&](size_t i) { return o.ranks[i].lower < sought; });
            if (j == otherCount)
                break;
            if (o.ranks[j].lower != sought)
                continue;
            const uint32_t x = d.passages[k], y = o.passages[j];
            if (x == CSearchClient::kNoPassage || y == CSearchClient::kNoPassage || (x > y ? x - y : y - x) > p)
                continue;
            m_matched[j] = 1;
            *written++ = drive.Hit(k);
        }
        out.resize(size_t(written - out.data()));
    }

    // The pairs of a text or native document, n > 0: each hit of the drive
    // side (the smaller) looks for partners among the other side's hits in the window of
    // the position-ordered wheel that can be fewer than n words away (in a
    // transcript first in the passages within p of its own, so that rare
    // pairs never need the wheel); both sides, the passages and the wheel
    // are walked forward once. A hit's passage is looked up only when it
    // has a partner to check. The drive hits that pair go to out, the
    // other side's are marked in m_matched (otherCount bytes).
    template <class Drive, class Other>
    void PairBySweep(uint32_t doc, bool transcript, const Drive& drive, size_t driveCount, const Other& other,
                     size_t otherCount, bool driveX, uint32_t n, uint32_t p, bool ordered, std::vector<SQueryHit>& out)
    {
        // The document's passages, in position order.
        const SSpeechIndexRow* speech = nullptr;
        size_t speechCount = 0;
        if (transcript) {
            if (!m_engine.m_pSpeechTable || !m_engine.m_pLookSpeechTable)
                return;  // no hit has a passage
            const SRowRun run = DocumentRows(*m_engine.m_pLookSpeechTable, doc, m_engine.m_pSpeechTable->Count());
            if (run.count == 0)
                return;
            speech = reinterpret_cast<const SSpeechIndexRow*>(m_engine.m_pSpeechTable->GetData()) + run.first;
            speechCount = run.count;
        }
        // The other side's passages, once each: kUnknown until looked up.
        if (!transcript)
            m_passages.assign(otherCount, kUnknown);
        const CSearchClient::SDocumentWheel* wheel = nullptr;
        size_t wheelAt = 0, fromW = 0, toW = 0, fromP = 0, toP = 0, passageAt = 0, passageFrom = 0, passageTo = 0;
        size_t otherAt = 0;
        uint32_t soughtBefore = 0;
        const bool partnersAfter = !ordered || driveX, partnersBefore = !ordered || !driveX;
        // Two dense sides of a lined wheel: a drive hit's partners fewer
        // than n words away are a window of the other side's that moves
        // forward with it, by each hit's place among the wheel's words (its
        // lower and upper bound there): no search a hit. Sparse sides keep
        // the sweep below, which looks at the wheel only near a partner.
        // The blocks' places files, where both sides' fit, place every hit
        // with no wheel, line or passage row read.
        {
            const bool filed = FilePlaces(doc, drive, driveCount, speechCount, m_filePlacesD, m_fileMarksD) &&
                               FilePlaces(doc, other, otherCount, speechCount, m_filePlacesO, m_fileMarksO);
            if (filed) {
                SLookedPassages passages{
                    {speech, speechCount}, {speech, speechCount}, m_fileMarksD.data(), m_fileMarksO.data()};
                PairByPlaces(SFilePlaces{m_filePlacesD.data()}, SFilePlaces{m_filePlacesO.data()}, passages, drive,
                             driveCount, other, otherCount, driveX, n, p, ordered, transcript, out);
            }
            m_placesHeld.clear();
            if (filed)
                return;
        }
        bool ranked = false;
        if (driveCount >= kRankedDriveHits && otherCount <= kRankedOtherPerDrive * driveCount) {
            wheel = &Wheel(doc);
            ranked = !wheel->lineStarts.empty();
        }
        // Sides of one word each asked for again are placed whole once, with
        // their passages in a transcript, and kept for the queries to come;
        // the first ask takes the sweep below, which places only what it
        // needs.
        const bool askedD = ranked && AskedBefore(doc, drive);
        const bool askedO = ranked && AskedBefore(doc, other);
        // A side of hits made takes the places kept for the words its hits
        // came from (a phrase's inner pair placed its words so), looked at
        // before the other side is placed whole.
        if (ranked) {
            SSidePlaces placesD, placesO;
            auto drivePlaces = [&] {
                return SidePlaces(doc, drive, driveCount, askedD, speech, speechCount, m_keptD, m_gatheredD, placesD);
            };
            auto otherPlaces = [&] {
                return SidePlaces(doc, other, otherCount, askedO, speech, speechCount, m_keptO, m_gatheredO, placesO);
            };
            const bool placed =
                std::is_same_v<Other, SHitRefs> ? otherPlaces() && drivePlaces() : drivePlaces() && otherPlaces();
            if (placed) {
                if (transcript && n == 1 && ordered && placesD.oneWordEach && placesO.oneWordEach) {
                    PairNextWords(placesD, placesO, drive, driveCount, otherCount, driveX, p, out);
                } else {
                    SKeptPassages passages{placesD.passages, placesO.passages};
                    PairByPlaces(SKeptPlaces{placesD.ranks}, SKeptPlaces{placesO.ranks}, passages, drive, driveCount,
                                 other, otherCount, driveX, n, p, ordered, transcript, out);
                }
            }
            m_keptD.reset();
            m_keptO.reset();
            m_gatheredD.held.clear();
            m_gatheredO.held.clear();
            if (placed)
                return;
        }
        const SRank* rankD = nullptr;
        const SRank* rankO = nullptr;
        size_t rankFrom = 0, rankTo = 0;
        const size_t wheelWords = ranked ? wheel->count : 0;
        // First by lines alone: the other side's nearest hits after and
        // before a drive hit, n words away or more by their lines' words,
        // leave it no partner (the nearest is the closest in words). Where
        // few drive hits are near one so, only they are placed exactly
        // (their lines fetched a few ahead); where many are (judged by the
        // first few), both sides are placed whole, in one stream each.
        bool placeAll = false;
        if (ranked) {
            m_nearDrive.clear();
            for (size_t k = 0, nearAt = 0; k < driveCount; ++k) {
                if (k == kJudgedDriveHits && m_nearDrive.size() * kNearShare > kJudgedDriveHits) {
                    placeAll = true;
                    break;
                }
                const uint32_t dpos = drive.Occ(k).position;
                const SRank dLine = LineRankInWheel(*wheel, dpos);
                nearAt = GallopIndex(nearAt, otherCount, [&](size_t j) { return other.Occ(j).position < dpos; });
                bool near = false;
                if (partnersAfter && nearAt < otherCount)
                    near = LineRankInWheel(*wheel, other.Occ(nearAt).position).lower < uint64_t(dLine.upper) + n;
                if (!near && partnersBefore && nearAt > 0)
                    near = uint64_t(LineRankInWheel(*wheel, other.Occ(nearAt - 1).position).upper) + n > dLine.lower;
                if (near)
                    m_nearDrive.push_back(k);
            }
        }
        // A side of one word asked for before takes its kept places (placed
        // now and kept when not yet), whatever the other side is: a
        // phrase's outer pairing meets the same word again query after
        // query beside hits made.
        std::shared_ptr<const CSearchClient::SWordPlaces> keptD, keptO;
        if (placeAll) {
            if (askedD)
                keptD = KeptPlaces(doc, drive, driveCount, speech, speechCount);
            if (askedO)
                keptO = KeptPlaces(doc, other, otherCount, speech, speechCount);
            if (keptD && keptD->places.size() == driveCount) {
                rankD = keptD->places.data();
            } else {
                PlaceAmongWords(*wheel, drive, driveCount, m_rankD);
                rankD = m_rankD.data();
            }
            if (keptO && keptO->places.size() == otherCount) {
                rankO = keptO->places.data();
            } else {
                PlaceAmongWords(*wheel, other, otherCount, m_rankO);
                rankO = m_rankO.data();
            }
        }
        // The wheel words the other side's hits stand at (each hit's bounds
        // and what lies between), a bit each: a drive hit with none set
        // within n words of its own has no partner, and costs no more. A
        // wheel of many words at one position is left to the window alone.
        bool marked = placeAll;
        if (marked) {
            m_marks.assign(wheelWords / 64 + 2, 0);
            for (size_t j = 0; j < otherCount && marked; ++j) {
                const SRank r = rankO[j];
                marked = r.upper - r.lower <= 64;
                for (uint64_t b = r.lower; marked && b <= r.upper; ++b)
                    m_marks[size_t(b >> 6)] |= uint64_t(1) << (b & 63);
            }
        }
        const bool nearOnly = ranked && !placeAll;
        const size_t driveSteps = nearOnly ? m_nearDrive.size() : driveCount;
        for (size_t step = 0; step < driveSteps; ++step) {
            const size_t k = nearOnly ? m_nearDrive[step] : step;
            const SWordIndexRow& d = drive.Occ(k);
            const uint32_t dpos = d.position;
            if (nearOnly && step + kNearPrefetchAhead < driveSteps)
                wheel->Prefetch(drive.Occ(m_nearDrive[step + kNearPrefetchAhead]).position, true);
            // d's passage and those within p of it (false: in none).
            auto placeD = [&]() {
                const uint32_t sought = dpos & ~0xFFu;
                if (sought < soughtBefore)
                    passageAt = 0;
                soughtBefore = sought;
                passageAt = GallopPartition(speech, passageAt, speechCount,
                                            [sought](const SSpeechIndexRow& s) { return s.end < sought; });
                // The passages of the drive hits to come, some lines on.
                __builtin_prefetch(&speech[std::min(speechCount - 1, passageAt + kPassagesAhead)]);
                if (passageAt >= speechCount || speech[passageAt].start > sought)
                    return false;
                passageFrom = passageAt >= p ? passageAt - p : 0;
                passageTo = size_t(std::min<uint64_t>(speechCount - 1, uint64_t(passageAt) + p));
                return true;
            };
            bool placed = false;
            m_near.clear();
            if (ranked) {
                // Before d: fewer than n words from the other hit's upper
                // bound to d's lower; after d: from d's upper bound to the
                // other's lower. Both bounds rise with the position.
                if (placeAll) {
                    const uint64_t lower = rankD[k].lower, upper = rankD[k].upper;
                    if (marked &&
                        !AnyMarked(lower + 1 > n ? lower + 1 - n : 0, std::min<uint64_t>(upper + n - 1, wheelWords)))
                        continue;
                    while (rankFrom < otherCount && uint64_t(rankO[rankFrom].upper) + n <= lower)
                        ++rankFrom;
                    rankTo = std::max(rankTo, rankFrom);
                    while (rankTo < otherCount && rankO[rankTo].lower < upper + n)
                        ++rankTo;
                } else {
                    // Placed alone: the other hit at or after the wheel's
                    // word n before d, or at or before its word n - 1 after
                    // d's upper bound. Both points rise with d.
                    const SRank dRank = RankInWheel(*wheel, dpos);
                    const uint64_t lower = dRank.lower, upper = dRank.upper;
                    size_t slot = wheel->SlotNear(dpos);
                    const uint32_t first = lower >= n ? WheelPoint(*wheel, size_t(lower - n), slot) : 0;
                    slot = wheel->SlotNear(dpos);
                    const uint32_t last =
                        upper + n - 1 < wheelWords ? WheelPoint(*wheel, size_t(upper + n - 1), slot) : UINT32_MAX;
                    rankFrom =
                        GallopIndex(rankFrom, otherCount, [&](size_t j) { return other.Occ(j).position < first; });
                    rankTo = GallopIndex(std::max(rankFrom, rankTo), otherCount,
                                         [&](size_t j) { return other.Occ(j).position <= last; });
                }
                for (size_t j = rankFrom; j < rankTo; ++j) {
                    const uint32_t opos = other.Occ(j).position;
                    if (ordered && (driveX ? dpos >= opos : opos >= dpos))
                        continue;
                    m_near.push_back(j);
                }
            } else {
                // Every hit is a word of the wheel: n drive hits at positions
                // strictly between d and the other side's nearest hit on one
                // side put every partner on that side n words away or more,
                // with no look at the wheel (two frequent words mostly meet so).
                otherAt = GallopIndex(otherAt, otherCount, [&](size_t j) { return other.Occ(j).position < dpos; });
                if (otherAt == otherCount || other.Occ(otherAt).position != dpos) {
                    bool near = false;
                    if (partnersAfter && otherAt < otherCount) {
                        const uint32_t limit = other.Occ(otherAt).position;
                        uint32_t between = 0, last = dpos;
                        for (size_t j = k + 1; j < driveCount && between < n; ++j) {
                            const uint32_t pos = drive.Occ(j).position;
                            if (pos >= limit)
                                break;
                            if (pos > last) {
                                ++between;
                                last = pos;
                            }
                        }
                        near = between < n;
                    }
                    if (!near && partnersBefore && otherAt > 0) {
                        const uint32_t limit = other.Occ(otherAt - 1).position;
                        uint32_t between = 0, last = dpos;
                        for (size_t j = k; j-- > 0 && between < n;) {
                            const uint32_t pos = drive.Occ(j).position;
                            if (pos <= limit)
                                break;
                            if (pos < last) {
                                ++between;
                                last = pos;
                            }
                        }
                        near = between < n;
                    }
                    if (!near)
                        continue;
                }
                size_t from = 0, to = otherCount;
                if (transcript && wheel == nullptr) {
                    // Until a partner is near, the passages alone: no wheel.
                    if (!placeD())
                        continue;
                    placed = true;
                    const uint32_t ps = speech[passageFrom].start, pe = speech[passageTo].end | 0xFFu;
                    fromP = GallopIndex(fromP, otherCount, [&](size_t j) { return other.Occ(j).position < ps; });
                    toP = GallopIndex(std::max(fromP, toP), otherCount,
                                      [&](size_t j) { return other.Occ(j).position <= pe; });
                    from = fromP;
                    to = toP;
                    if (from >= to)
                        continue;
                }
                if (wheel == nullptr)
                    wheel = &Wheel(doc);
                const std::vector<uint32_t>& w = wheel->positions;
                const bool lined = !wheel->lineStarts.empty();
                size_t up = 0, down = 0;
                uint32_t lo = 0, hi = UINT32_MAX;
                if (lined) {
                    // The lines of the wheel words n before and n after: a
                    // position outside them is n words away or more.
                    wheel->Bounds(dpos, down, up);
                    size_t slot = wheel->SlotNear(dpos);
                    if (up + n - 1 < wheel->count)
                        hi = wheel->LineLastPoint(up + n - 1, slot);
                    slot = wheel->SlotNear(dpos);
                    if (down >= n)
                        lo = wheel->LineFirstPoint(down - n, slot);
                    // The lines of the drive hits to come, a few ahead.
                    if (k + kPrefetchAhead < driveCount)
                        wheel->Prefetch(drive.Occ(k + kPrefetchAhead).position, false);
                    if (k + kPrefetchAhead / 2 < driveCount)
                        wheel->Prefetch(drive.Occ(k + kPrefetchAhead / 2).position, true);
                } else {
                    up = wheelAt = UpperBoundFrom(w, wheelAt, dpos);
                    down = up;  // before the wheel words at dpos (mostly d's own)
                    while (down > 0 && w[down - 1] == dpos)
                        --down;
                    // Only positions from the nth wheel word before to the nth
                    // after can be fewer than n words away.
                    hi = up + n - 1 < w.size() ? w[up + n - 1] : UINT32_MAX;
                    lo = down >= n ? w[down - n] : 0;
                }
                // The words strictly between d and a position of that window.
                auto wordsBetween = [&](uint32_t pos) -> size_t {
                    if (lined)
                        return pos > dpos ? wheel->LowerBound(pos) - up : pos < dpos ? down - wheel->UpperBound(pos) : 0;
                    if (pos > dpos) {
                        const auto end = w.begin() + ptrdiff_t(std::min<uint64_t>(w.size(), uint64_t(up) + n));
                        return size_t(std::lower_bound(w.begin() + ptrdiff_t(up), end, pos) - w.begin()) - up;
                    }
                    if (pos < dpos) {
                        const auto begin = w.begin() + ptrdiff_t(down >= n ? down - n : 0);
                        return down - size_t(std::upper_bound(begin, w.begin() + ptrdiff_t(down), pos) - w.begin());
                    }
                    return 0;
                };
                fromW = GallopIndex(fromW, otherCount, [&](size_t j) { return other.Occ(j).position < lo; });
                toW = GallopIndex(std::max(fromW, toW), otherCount, [&](size_t j) { return other.Occ(j).position <= hi; });
                from = std::max(from, fromW);
                to = std::min(to, toW);
                if (from >= to)
                    continue;
                // The partners in order and near enough in words first: only
                // their passages, and d's, are looked up.

                for (size_t j = from; j < to; ++j) {
                    const uint32_t opos = other.Occ(j).position;
                    const uint32_t xpos = driveX ? dpos : opos;
                    const uint32_t ypos = driveX ? opos : dpos;
                    if (ordered && xpos >= ypos)
                        continue;
                    if (wordsBetween(opos) >= n)
                        continue;
                    m_near.push_back(j);
                }
            }
            if (m_near.empty())
                continue;
            int64_t dPassage = kUnknown;
            if (transcript) {
                if (!placed && !placeD())
                    continue;
                dPassage = int64_t(passageAt);
            } else if (PassageOf(d, dPassage) == kNotFound) {
                continue;
            }
            bool matched = false;
            for (size_t j : m_near) {
                const SWordIndexRow& o = other.Occ(j);
                int64_t oPassage = kNotFound;
                if (transcript) {
                    // In the passages within p of d's, which the window holds.
                    const uint32_t sought = uint32_t(o.position) & ~0xFFu;
                    for (size_t q = passageFrom; q <= passageTo; ++q)
                        if (ComparePositionToPassage(sought, speech[q]) == 0) {
                            oPassage = int64_t(q);
                            break;
                        }
                } else {
                    oPassage = PassageOf(o, m_passages[j]);
                }
                if (oPassage == kNotFound)
                    continue;
                const int64_t gap = dPassage > oPassage ? dPassage - oPassage : oPassage - dPassage;
                if (gap > int64_t(p))
                    continue;
                matched = true;
                m_matched[j] = 1;
            }
            if (matched)
                out.push_back(drive.Hit(k));
        }
    }

    // The pairs of a document by each x against the other side's placed
    // hits: image documents (boxes), and passage-only proximity (n = 0).
    void PairEach(uint32_t doc, const SQueryHit* const* xs, size_t xCount, const SQueryHit* const* yHits,
                  size_t yCount, uint32_t n, uint32_t p, bool ordered, std::vector<SQueryHit>& outX,
                  std::vector<SQueryHit>& outY)
    {
        std::vector<SPlaced>& ys = m_placed;
        Place(yHits, yCount, ys);
        auto byPosition = [](const SPlaced& u, const SPlaced& v) { return u.hit->occ.position < v.hit->occ.position; };
        if (!std::is_sorted(ys.begin(), ys.end(), byPosition))
            std::stable_sort(ys.begin(), ys.end(), byPosition);
        m_matched.assign(ys.size(), 0);
        size_t wheelAt = 0;
        for (size_t xk = 0; xk < xCount; ++xk) {
            const SQueryHit* xh = xs[xk];
            const SWordIndexRow& xo = xh->occ;
            const bool image = IsImageHit(xo);
            bool matched = false;
            size_t from = 0, to = ys.size();
            const CSearchClient::SDocumentWheel* wheel = nullptr;
            if (!image && n > 0) {
                // Only a window of the position-ordered copy can be
                // fewer than n words away.
                wheel = &Wheel(doc);
                const uint32_t xpos = xo.position;
                uint32_t lo = 0, hi = UINT32_MAX;
                if (!wheel->lineStarts.empty()) {
                    // The lines of the wheel words n before and n after.
                    size_t down = 0, up = 0;
                    wheel->Bounds(xpos, down, up);
                    size_t slot = wheel->SlotNear(xpos);
                    if (up + n - 1 < wheel->count)
                        hi = wheel->LineLastPoint(up + n - 1, slot);
                    slot = wheel->SlotNear(xpos);
                    if (down >= n)
                        lo = wheel->LineFirstPoint(down - n, slot);
                } else {
                    const auto& w = wheel->positions;
                    const size_t up = wheelAt = PlaceInWheel(*wheel, wheelAt, xpos);
                    const size_t down =
                        up > 0 && w[up - 1] == xpos
                            ? size_t(std::lower_bound(w.begin(), w.begin() + ptrdiff_t(up), xpos) - w.begin())
                            : up;
                    hi = up + n - 1 < w.size() ? w[up + n - 1] : UINT32_MAX;
                    lo = down >= n ? w[down - n] : 0;
                }
                from = size_t(std::lower_bound(ys.begin(), ys.end(), lo,
                                               [](const SPlaced& u, uint32_t v) { return u.hit->occ.position < v; }) -
                              ys.begin());
                to = size_t(std::upper_bound(ys.begin(), ys.end(), hi,
                                             [](uint32_t v, const SPlaced& u) { return v < u.hit->occ.position; }) -
                            ys.begin());
            }
            // No hit of the other side near: x's passage is not needed.
            if (from >= to)
                continue;
            // Hits whose passage is not found are left out.
            SPlaced x{xh, 0};
            if (m_engine.GetPassageIndex(xo.docNumber, xo.page, xo.position, x.passage) != ESCR_OK)
                continue;
            if (!image) {
                // Passages stand in position order: only those within
                // p of x's can match.
                const uint32_t px = x.passage;
                from = size_t(std::partition_point(ys.begin() + ptrdiff_t(from), ys.begin() + ptrdiff_t(to),
                                                   [&](const SPlaced& u) { return uint64_t(u.passage) + p < px; }) -
                              ys.begin());
                to = size_t(std::partition_point(ys.begin() + ptrdiff_t(from), ys.begin() + ptrdiff_t(to),
                                                 [&](const SPlaced& u) { return u.passage <= uint64_t(px) + p; }) -
                            ys.begin());
            }
            for (size_t k = from; k < to; ++k) {
                const SWordIndexRow& yo = ys[k].hit->occ;
                const uint32_t gap = x.passage > ys[k].passage ? x.passage - ys[k].passage : ys[k].passage - x.passage;
                if (gap > p)
                    continue;
                if (ordered && !image && xo.position >= yo.position)
                    continue;
                if (n > 0) {
                    if (image ? !ImageWithinDistance(xo, yo, n) : WordsBetween(*wheel, xo.position, yo.position) >= n)
                        continue;
                }
                matched = true;
                m_matched[k] = 1;
            }
            if (matched)
                outX.push_back(*xh);
        }
        for (size_t k = 0; k < ys.size(); ++k)
            if (m_matched[k])
                outY.push_back(*ys[k].hit);
    }

    CSearchClient& m_engine;
    std::vector<uint8_t> m_filter;
    uint32_t m_wheelDoc = 0;
    bool m_wheelFolderChecked = false;
    std::shared_ptr<const CSearchClient::SDocumentWheel> m_wheel;
    // Working space of the operators, kept through the query.
    std::vector<uint8_t> m_docsL, m_docsR, m_matched;
    std::vector<SQueryHit> m_madeX, m_madeY;
    std::vector<size_t> m_near;
    std::vector<SRank> m_rankD, m_rankO;
    std::shared_ptr<const CSearchClient::SWordPlaces> m_keptD, m_keptO;
    // Kept by the thread from one query to the next, as the hit vectors.
    static SGathered& Gathered(int which)
    {
        thread_local SGathered gathered[2];
        return gathered[which];
    }
    SGathered& m_gatheredD = Gathered(0);
    SGathered& m_gatheredO = Gathered(1);
    // Places gathered from the places files for hits made, and the files a
    // pairing reads held until it is done.
    std::vector<SRank> m_filePlacesD, m_filePlacesO;
    std::vector<uint8_t> m_fileMarksD, m_fileMarksO;
    std::vector<std::shared_ptr<const wordplaces::CMappedPlaces>> m_placesHeld;
    std::vector<uint64_t> m_marks;
    std::vector<size_t> m_nearDrive;
    std::vector<const SQueryHit*> m_pointersX, m_pointersY;
    std::vector<SPlaced> m_placed;
    std::vector<int64_t> m_passages;

    // Whether a term pairs hits by their words (a distance in words).
    static bool PairsByWords(const CSearchTree* term)
    {
        if (term == nullptr || !term->IsOperator())
            return false;
        if ((term->type == kTermWithin || term->type == kTermPrecedes || term->type == kTermPhrase) &&
            term->distance > 0)
            return true;
        return PairsByWords(term->left) || PairsByWords(term->right);
    }

public:
    // The whole evaluation of Search and SearchCount. hits: give it back
    // (GiveHits) when done.
    static int32_t Run(CSearchClient& engine, const std::string& query, int32_t scopeGroup, int32_t scopeFlags,
                       std::vector<SQueryHit>& hits, const char* who,
                       CSearchClient::SOccurrenceSpan* wordRows = nullptr, std::vector<uint8_t>* scope = nullptr)
    {
        CSearchTermList terms;
        int32_t r = engine.ParseTerms(query, terms);
        if (r != 0) {
            engine.InitSearch();
            char text[200];
            std::snprintf(text, sizeof text, "%s - Error returned from call to ParseTerms - %d", who, int(r));
            SDLogPPInfo(text);
            return r;
        }
        CSearchTree* root = BuildQueryTree(terms);
        CQueryEvaluator eval(engine);
        // The wheel files' stamps are looked at while the tables open and
        // the words are looked up; never past the query.
        struct SWheelLook {
            CSearchClient& engine;
            ~SWheelLook() { engine.EndWheelLook(); }
        } look{engine};
        if (PairsByWords(root)) {
            engine.BeginWheelLook();
            eval.m_wheelFolderChecked = true;
        }
        engine.InitSearch();
        if ((r = eval.GetDocList(scopeGroup, scopeFlags)) != 0) {
            char text[200];
            std::snprintf(text, sizeof text, "%s - Error returned from call to GetDocList - %d", who, int(r));
            SDLOG_ERROR(text);
            return r;
        }
        eval.FindWordIds(root);
        // A single word: its rows in the word's block, not copied.
        if (wordRows != nullptr && scope != nullptr && root != nullptr && !root->IsOperator() &&
            root->wordIds.size() == 1 && eval.WordRows(root->wordIds[0], *wordRows)) {
            scope->swap(eval.m_filter);
            return ESCR_OK;
        }
        hits = eval.Evaluate(root, true);
        return ESCR_OK;
    }
};

namespace {

// A wheel's positions in ascending order by three passes of 11 bits: the
// wheel stands in word order, and a comparison sort of every document's
// copy made the first proximity query of an index slow.
void SortPositions(std::vector<uint32_t>& positions)
{
    if (std::is_sorted(positions.begin(), positions.end()))
        return;
    constexpr unsigned kBits = 11;
    constexpr size_t kBuckets = size_t(1) << kBits;
    std::vector<uint32_t> other(positions.size());
    for (unsigned shift = 0; shift < 32; shift += kBits) {
        size_t start[kBuckets + 1] = {};
        for (uint32_t p : positions)
            ++start[((p >> shift) & (kBuckets - 1)) + 1];
        for (size_t b = 1; b <= kBuckets; ++b)
            start[b] += start[b - 1];
        for (uint32_t p : positions)
            other[start[(p >> shift) & (kBuckets - 1)]++] = p;
        positions.swap(other);
    }
}

}  // namespace

void CSearchClient::DropWheelCopies()
{
    CEngineHold hold(m_lock);
    m_wheelCopies.clear();
    m_nWheelCopyRows = 0;
    m_settledWheelFolder.reset();
    m_wordPlaces.clear();
    m_nWordPlaceRows = 0;
    m_wordPlacesAsked.clear();
    m_wordRuns.clear();
    m_wheelStamps.clear();
    m_pWheelLook.reset();
}

namespace {

// What a wheel copy counts for against the engine's bound: its positions
// and line starts, and a share for the copy itself, so that many small
// copies count for more than their rows.
size_t WheelCopyRows(size_t positions, size_t lineStarts)
{
    constexpr size_t kRowsPerCopy = 2048;
    return positions + lineStarts + kRowsPerCopy;
}

}  // namespace

void CSearchClient::CheckWheelFolder()
{
    // A change stamps the folder with the kernel's coarse clock, some
    // milliseconds behind: a stamp younger than this may yet be given
    // again to a change to come.
    constexpr int64_t kSettledNs = int64_t(2) * 1000000000;
    CEngineHold hold(m_lock);
    m_settledWheelFolder.reset();
    m_wheelFolderPath.reset();
    CloseWheelFolder();
    struct stat st {};
    const pathfs::FilePath folder{StoredPath(m_strBaseFolder + indexfiles::kWheelFolder)};
    if (pathfs::Stat(folder, &st) != 0) {
        m_pWheelLook.reset();
        return;
    }
    m_wheelFolderPath = folder;
    m_nWheelFolderFd = pathfs::Open(folder, O_PATH | O_DIRECTORY | O_CLOEXEC, 0);
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const int64_t nowNs = int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
    const SFolderStamp stamp{uint64_t(st.st_dev), uint64_t(st.st_ino),
                             int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                             int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
    if (nowNs - stamp.modifiedNs > kSettledNs && nowNs - stamp.changedNs > kSettledNs)
        m_settledWheelFolder = stamp;
    // The helpers' looks serve on only under the same settled folder.
    if (!m_settledWheelFolder || m_wheelLookUnder != m_settledWheelFolder)
        m_pWheelLook.reset();
}

std::shared_ptr<TLookupTable<SWordIndexRow>> CSearchClient::QueryBlock(uint32_t wordId)
{
    // Blocks stay open as the other tables do, until CloseSearch; the one
    // used longest ago goes past a few (a query reading its rows in place
    // holds it on). A prefix's words lie in many blocks: kept too few, each
    // such query would map and unmap them all again.
    constexpr size_t kKeptBlocks = 64;
    CEngineHold hold(m_lock);
    const uint32_t number = WordIndexBlockOf(wordId);
    for (auto it = m_queryBlocks.begin(); it != m_queryBlocks.end(); ++it)
        if (it->first == number) {
            std::rotate(it, it + 1, m_queryBlocks.end());
            return m_queryBlocks.back().second;
        }
    auto table = std::make_shared<TLookupTable<SWordIndexRow>>();
    // An empty or missing block has no rows; a failed open is tried again
    // by the next query.
    if (!OpenActiveFile(*table, indexfiles::WordIndexBlock(number), true) && table->GetStatus() != kMapStatusOk)
        return nullptr;
    if (m_queryBlocks.size() >= kKeptBlocks)
        m_queryBlocks.erase(m_queryBlocks.begin());
    m_queryBlocks.emplace_back(number, table);
    return table;
}

TLookupTable<SWordIndexRow>* CSearchClient::OpenQueryBlock(uint32_t wordId)
{
    CEngineHold hold(m_lock);
    const uint32_t number = WordIndexBlockOf(wordId);
    for (const auto& [n, table] : m_queryBlocks)
        if (n == number)
            return table.get();
    return nullptr;
}

std::shared_ptr<CMemoryMapFile> CSearchClient::ReadBlock(uint32_t wordId)
{
    constexpr size_t kKeptBlocks = 64;  // as QueryBlock keeps
    CEngineHold hold(m_lock);
    const uint32_t number = WordIndexBlockOf(wordId);
    for (auto it = m_readBlocks.begin(); it != m_readBlocks.end(); ++it)
        if (it->first == number) {
            std::rotate(it, it + 1, m_readBlocks.end());
            return m_readBlocks.back().second;
        }
    auto file = std::make_shared<CMemoryMapFile>();
    if (!OpenActiveFile(*file, indexfiles::WordIndexBlock(number), false))
        return nullptr;  // tried again by the next query
    if (m_readBlocks.size() >= kKeptBlocks)
        m_readBlocks.erase(m_readBlocks.begin());
    m_readBlocks.emplace_back(number, file);
    return file;
}

namespace {

// The text at offset in a "text.idx" table, as WordTextAt reads it from the
// view, read from the file.
std::string ReadWordText(const CMemoryMapFile& text, uint32_t offset)
{
    std::string out;
    char chunk[64];
    for (uint64_t at = offset;;) {
        const uint32_t got = text.ReadAt(at, chunk, sizeof chunk);
        const void* zero = std::memchr(chunk, 0, got);
        out.append(chunk, zero != nullptr ? size_t(static_cast<const char*>(zero) - chunk) : got);
        if (zero != nullptr || got < sizeof chunk)
            return out;
        at += got;
    }
}

}  // namespace

const CSearchClient::SWordProbe& CSearchClient::WordProbe(uint32_t i, const SLookTextRow* known)
{
    // Past this many the kept probes start again.
    constexpr size_t kMaxProbes = size_t(1) << 15;
    CEngineHold hold(m_lock);
    if (auto it = m_wordProbes.find(i); it != m_wordProbes.end())
        return it->second;
    if (m_wordProbes.size() >= kMaxProbes)
        m_wordProbes.clear();
    SWordProbe probe;
    SLookTextRow row{};
    if (known != nullptr)
        row = *known;
    if (known != nullptr ||
        (m_pLookTextTable && m_pLookTextTable->ReadAt(uint64_t(i) * sizeof row, &row, sizeof row) == sizeof row)) {
        probe.wordId = row.wordId;
        if (m_pTextTable)
            probe.text = ReadWordText(*m_pTextTable, row.textOffset);
    }
    return m_wordProbes.emplace(i, std::move(probe)).first->second;
}

std::shared_ptr<const CSearchClient::SDocumentWheel> CSearchClient::DocumentWheel(uint32_t docNumber)
{
    // At most this many positions and line starts are kept over all
    // documents: past it the copies start again.
    constexpr size_t kMaxCopyRows = size_t(32) << 20;
    CEngineHold hold(m_lock);
    auto it = m_wheelCopies.find(docNumber);
    if (it != m_wheelCopies.end() && m_settledWheelFolder && it->second.checkedUnder == m_settledWheelFolder)
        return it->second.wheel;
    const std::string path = m_strBaseFolder + indexfiles::kWheelFolder + indexfiles::WheelRows(docNumber);
    // The folder as the query found it: its files by their own names.
    const pathfs::FilePath native = m_wheelFolderPath ? m_wheelFolderPath->Child(indexfiles::WheelRows(docNumber))
                                                      : pathfs::FilePath{StoredPath(path)};
    struct stat st {};
    const bool found = pathfs::Stat(native, &st) == 0;
    const int64_t modified = wheellines::ModifiedNs(st);
    if (it != m_wheelCopies.end()) {
        const SDocumentWheel& w = *it->second.wheel;
        if (found && w.device == uint64_t(st.st_dev) && w.inode == uint64_t(st.st_ino) &&
            w.size == uint64_t(st.st_size) && w.modifiedNs == modified) {
            it->second.checkedUnder = m_settledWheelFolder;
            return it->second.wheel;
        }
        m_nWheelCopyRows -= WheelCopyRows(w.count, w.lineStarts.size());
        m_wheelCopies.erase(it);
    }
    auto wheel = std::make_shared<SDocumentWheel>();
    TLookupTable<SWordWheelRow> table;
    bool read = false;
    wheel->docNumber = docNumber;
    if (found && table.OpenReadOnly(path)) {
        read = true;
        const uint32_t count = table.Count();
        const auto* rows = reinterpret_cast<const SWordWheelRow*>(table.GetData());
        wheel->positions.resize(count);
        for (uint32_t k = 0; k < count; ++k) {
            wheel->positions[k] = rows[k].position;
            if (rows[k].page != 0)
                wheel->pageRows.push_back(rows[k]);
        }
        if (!wheel->SortIntoLines()) {
            SortPositions(wheel->positions);
            wheel->IndexLines();
        }
    }
    if (read) {
        wheel->device = uint64_t(st.st_dev);
        wheel->inode = uint64_t(st.st_ino);
        wheel->size = uint64_t(st.st_size);
        wheel->modifiedNs = modified;
    }
    if (!found || wheel->size == 0)
        return wheel;  // nothing to keep: a missing file is looked for again
    const size_t rows = WheelCopyRows(wheel->count, wheel->lineStarts.size());
    if (m_nWheelCopyRows + rows > kMaxCopyRows) {
        m_wheelCopies.clear();
        m_nWheelCopyRows = 0;
    }
    m_nWheelCopyRows += rows;
    m_wheelCopies[docNumber] = {wheel, m_settledWheelFolder};
    return wheel;
}

std::shared_ptr<const wordplaces::CMappedPlaces> CSearchClient::PlacesFile(uint32_t wordId)
{
    // Files kept at most: past it they are mapped again.
    constexpr size_t kMaxPlacesFiles = 256;
    CEngineHold hold(m_lock);
    const uint32_t number = WordIndexBlockOf(wordId);
    if (auto it = m_placesFiles.find(number); it != m_placesFiles.end())
        return it->second;
    if (m_strNativeFolderOf != m_strActiveFolder || m_strNativeFolder.empty()) {
        m_strNativeFolder = NativePath(StoredPath(m_strActiveFolder)).native();
        if (!m_strNativeFolder.empty() && m_strNativeFolder.back() != '/')
            m_strNativeFolder += '/';
        m_strNativeFolderOf = m_strActiveFolder;
    }
    const pathfs::FilePath folder(NativePath::FromNative(m_strNativeFolder));
    auto stampOf = [&](const std::string& name, wordplaces::SFileStamp& stamp) {
        struct stat st {};
        if (pathfs::Stat(folder.Child(name), &st) != 0)
            return false;
        stamp = wordplaces::StampOf(st);
        return true;
    };
    std::shared_ptr<const wordplaces::CMappedPlaces> file;
    if (!m_passageStamps) {
        wordplaces::SFileStamp passages, look;
        if (stampOf(indexfiles::kPassages, passages) && stampOf(indexfiles::kLookPassages, look))
            m_passageStamps.emplace(passages, look);
    }
    wordplaces::SFileStamp block;
    if (m_passageStamps && stampOf(indexfiles::WordIndexBlock(number), block))
        file = wordplaces::CMappedPlaces::Open(folder.Child(wordplaces::PlacesFileName(number)), block,
                                               m_passageStamps->first, m_passageStamps->second);
    if (m_placesFiles.size() >= kMaxPlacesFiles)
        m_placesFiles.clear();
    m_placesFiles[number] = file;
    return file;
}

void CSearchClient::RefusePlacesFile(uint32_t wordId)
{
    CEngineHold hold(m_lock);
    SDLogPPDebugF("CSearchClient - the places file of block %u is out of order: the wheels are read",
                  unsigned(WordIndexBlockOf(wordId)));
    m_placesFiles[WordIndexBlockOf(wordId)] = nullptr;
    m_placesRunsChecked.clear();
}

bool CSearchClient::PlacesRunChecked(const SPlacesRun& run)
{
    CEngineHold hold(m_lock);
    return m_placesRunsChecked.count(run) != 0;
}

void CSearchClient::NotePlacesRunChecked(const SPlacesRun& run)
{
    // Runs remembered at most: past it they are looked at again.
    constexpr size_t kMaxRuns = size_t(1) << 16;
    CEngineHold hold(m_lock);
    if (m_placesRunsChecked.size() >= kMaxRuns)
        m_placesRunsChecked.clear();
    m_placesRunsChecked.insert(run);
}

void CSearchClient::CloseWheelFolder()
{
    if (m_nWheelFolderFd >= 0)
        (void)platform::fs::Current().Close(m_nWheelFolderFd);  // the folder was only read
    m_nWheelFolderFd = -1;
}

bool CSearchClient::WheelFileIs(uint32_t docNumber, const wordplaces::SFileStamp& stamp)
{
    CEngineHold hold(m_lock);
    SWheelStamp& known = m_wheelStamps[docNumber];
    if (!m_settledWheelFolder || known.checkedUnder != m_settledWheelFolder) {
        struct stat st {};
        // Through the folder the query found, open: a look at each of many
        // documents' files walks no path.
        if (m_pWheelLook && m_pWheelLook->Take(docNumber, m_nWheelFolderFd, known.found, known.stamp)) {
            known.checkedUnder = m_settledWheelFolder;
            return known.found && known.stamp == stamp;
        }
        if (m_nWheelFolderFd >= 0) {
            known.found =
                platform::fs::Current().StatAt(m_nWheelFolderFd, indexfiles::WheelRows(docNumber).c_str(), &st) == 0;
        } else {
            const pathfs::FilePath native =
                m_wheelFolderPath ? m_wheelFolderPath->Child(indexfiles::WheelRows(docNumber))
                                  : pathfs::FilePath{StoredPath(m_strBaseFolder + indexfiles::kWheelFolder +
                                                                indexfiles::WheelRows(docNumber))};
            known.found = pathfs::Stat(native, &st) == 0;
        }
        known.stamp = known.found ? wordplaces::StampOf(st) : wordplaces::SFileStamp{};
        known.checkedUnder = m_settledWheelFolder;
    }
    return known.found && known.stamp == stamp;
}

void CSearchClient::BeginWheelLook()
{
    // The first documents' files are looked at ahead, those past them as
    // the pairings come to them; a helper for every so many files, none
    // for fewer (waking one costs the query as much as a dozen looks).
    constexpr uint32_t kLookAhead = 4096;
    constexpr size_t kFilesPerHelper = 48;
    constexpr unsigned kMaxHelpers = 3;
    CEngineHold hold(m_lock);
    CheckWheelFolder();
    // A look made under the folder settled as it is now serves on: the
    // files it did not reach are looked at as they come.
    if (m_pWheelLook || m_nWheelFolderFd < 0)
        return;
    if (m_nMaxDocNumber == 0)
        m_nMaxDocNumber = GetMaxDocumentNumber();
    const uint32_t count = std::min(m_nMaxDocNumber, kLookAhead);
    std::vector<uint32_t> docs;
    docs.reserve(count);
    auto known = m_wheelStamps.begin();
    for (uint32_t d = 1; d <= count; ++d) {
        while (known != m_wheelStamps.end() && known->first < d)
            ++known;
        if (m_settledWheelFolder && known != m_wheelStamps.end() && known->first == d &&
            known->second.checkedUnder == m_settledWheelFolder)
            continue;
        docs.push_back(d);
    }
    if (docs.empty())
        return;
    const auto helpers = unsigned(std::min<size_t>(kMaxHelpers, docs.size() / kFilesPerHelper));
    m_pWheelLook = std::make_unique<CWheelStampLook>(m_nWheelFolderFd, std::move(docs), helpers);
    m_wheelLookUnder = m_settledWheelFolder;
}

void CSearchClient::EndWheelLook()
{
    CEngineHold hold(m_lock);
    if (m_pWheelLook)
        m_pWheelLook->Stop();
}

int32_t CSearchClient::ParseTerms(const std::string& text, CSearchTermList& terms)
{
    NoiseWordList* noise = m_noiseWords.GetLoaded();
    std::function<bool(const std::string&)> isNoise;
    if (noise != nullptr)
        isNoise = [noise](const std::string& word) { return noise->Contains(word); };
    return ParseQueryTerms(NormaliseQuery(text), isNoise, terms);
}

uint32_t CSearchClient::CountQueryTerms(const std::string& text)
{
    InitSearch();
    CSearchTermList terms;
    if (ParseTerms(text, terms) != 0)
        return 0;
    return CountWordTerms(terms);
}

int32_t CSearchClient::Search(const std::string& query, CSearchResultSet& results, int32_t scopeGroup,
                              int32_t scopeFlags)
{
    SDLogPPDebug("CSearchClient::Search( const char*, CSearchResultSet*, unsigned long*, unsigned long )");
    SDLogPPInfo("CSearchClient::Search - Search term is " + query);
    if (!IsOpen()) {
        SDLOG_ERROR("CSearchClient::Search - ESCR_DB_NOT_OPEN");
        return ESCR_DB_NOT_OPEN;
    }
    results.Clear();
    std::vector<SQueryHit> hits;
    // A query of one word reads its rows where they lie.
    SOccurrenceSpan wordRows;
    std::vector<uint8_t> scope;
    if (int32_t r = CQueryEvaluator::Run(*this, query, scopeGroup, scopeFlags, hits, "CSearchClient::Search",
                                         &wordRows, &scope)) {
        GiveHits(std::move(hits));
        return r;
    }

    // One row per hit, at most maxResults, for documents the index knows.
    std::vector<SResultSetRow>& rows = ScratchRows(0);
    rows.clear();
    std::vector<size_t> runStarts;
    bool scored = false, broken = false;
    if (wordRows.base != nullptr) {
        wordRows.scope = &scope;
        rows.reserve(std::min<size_t>(wordRows.count, m_nMaxResults));
        scored = ComputeRowContexts(rows, &runStarts, wordRows, true, &broken);
    }
    if (wordRows.base == nullptr || broken) {
        SOccurrenceSpan span = wordRows;
        if (wordRows.base == nullptr) {
            span.base = hits.empty() ? nullptr : reinterpret_cast<const uint8_t*>(&hits[0].occ);
            span.stride = sizeof(SQueryHit);
            span.count = hits.size();
            span.scope = nullptr;
        }
        rows.reserve(std::min<size_t>(span.count, m_nMaxResults));
        scored = ComputeRowContexts(rows, &runStarts, span, false);
    }
    GiveHits(std::move(hits));
    std::vector<SRowSpan> runs;
    // Every document with a local id of its own: its rows, in document
    // order, are the run sorting by local id would give, scored already.
    if (scored) {
        for (size_t k = 0; k + 1 < runStarts.size(); ++k)
            runs.push_back({runStarts[k], runStarts[k + 1]});
    } else {
        auto byLocalId = [](const SResultSetRow& a, const SResultSetRow& b) {
            if (a.localId != b.localId)
                return a.localId < b.localId;
            if (a.page != b.page)
                return a.page < b.page;
            return a.position < b.position;
        };
        SortInRuns(rows.data(), rows.size(), byLocalId);
    }
    // Score per document: a run of rows with one localId and docType.
    for (size_t first = scored ? rows.size() : 0; first < rows.size();) {
        size_t last = first;
        while (last < rows.size() && rows[last].localId == rows[first].localId &&
               rows[last].docType == rows[first].docType)
            ++last;
        const uint32_t score = ScoreRun(rows.data() + first, last - first);
        for (size_t k = first; k < last; ++k)
            rows[k].score = score;
        runs.push_back({first, last});
        first = last;
    }
    const bool conflated = results.IsConflated();
    const bool inOrder = OrderScoredRuns(rows, runs, !conflated);
    // Groups need the rows in their final order: a conflating set orders
    // them in place.
    std::vector<SConflateSetRow> groups;
    if (conflated)
        ConflateResultRows(rows, m_bConflateByPage, groups);
    const bool written = inOrder ? results.AppendRows(rows.data(), rows.size()) : AppendRuns(results, rows, runs);
    TrimScratchRows();
    if (!written) {
        LogError("CSearchClient::Search - Error returned from call to WriteResultSet - %d", ESCR_RESULT_SET_FAILED);
        return ESCR_RESULT_SET_FAILED;
    }
    if (!results.AppendGroups(groups)) {
        LogError("CSearchClient::Search - Error returned from call to WriteConflate - %d", ESCR_RESULT_SET_FAILED);
        return ESCR_RESULT_SET_FAILED;
    }
    return ESCR_OK;
}

namespace {

// A box as contexts hold it: the left in the low 16 bits of the corner,
// the top in the high 16.
struct SBox {
    uint32_t left, top, right, bottom;
};

SBox BoxOf(uint32_t start, uint32_t end)
{
    return {start & 0xFFFF, start >> 16, end & 0xFFFF, end >> 16};
}

bool ConflatesAsText(const SResultSetRow& row)
{
    return row.page == 0 || (row.docType >= 3 && row.docType <= 5);
}

}  // namespace

void ConflateResultRows(std::vector<SResultSetRow>& rows, bool conflateByPage, std::vector<SConflateSetRow>& groups)
{
    groups.clear();
    size_t first = 0;
    uint32_t start = 0;
    uint32_t end = 0;
    auto close = [&](size_t last) {
        for (size_t k = first; k < last; ++k) {
            rows[k].contextStart = start;
            rows[k].contextEnd = end;
        }
        groups.push_back({uint32_t(first), uint32_t(last - first)});
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        const SResultSetRow& row = rows[i];
        if (i > 0) {
            bool joins = false;
            if (row.localId == rows[first].localId && row.docType == rows[first].docType) {
                const uint32_t s = row.contextStart;
                const uint32_t e = row.contextEnd;
                if (ConflatesAsText(row)) {
                    joins = (start <= s && s <= end) || (start <= e && e <= end) || (s <= start && end <= e);
                    if (joins) {
                        start = std::min(start, s);
                        end = std::max(end, e);
                    }
                } else if (row.page == rows[i - 1].page) {
                    const SBox g = BoxOf(start, end);
                    const SBox b = BoxOf(s, e);
                    joins = conflateByPage ||
                            !(b.bottom < g.top || b.top > g.bottom || b.right < g.left || b.left > g.right);
                    if (joins) {
                        start = (std::min(g.top, b.top) << 16) | std::min(g.left, b.left);
                        end = (std::max(g.bottom, b.bottom) << 16) | std::max(g.right, b.right);
                    }
                }
            }
            if (joins)
                continue;
            close(i);
        }
        first = i;
        start = row.contextStart;
        end = row.contextEnd;
    }
    if (!rows.empty())
        close(rows.size());
}

int32_t CSearchClient::SearchCount(const std::string& query, uint32_t& count, int32_t scopeGroup, int32_t scopeFlags)
{
    count = 0;
    if (!IsOpen()) {
        SDLOG_ERROR("CSearchClient::SearchCount - ESCR_DB_NOT_OPEN");
        return ESCR_DB_NOT_OPEN;
    }
    std::vector<SQueryHit> hits;
    const int32_t r = CQueryEvaluator::Run(*this, query, scopeGroup, scopeFlags, hits, "CSearchClient::SearchCount");
    count = r == ESCR_OK ? uint32_t(hits.size()) : 0;
    GiveHits(std::move(hits));
    return r;
}

// --- position look-ups ---

int32_t CSearchClient::GetPassageIndex(uint32_t docNumber, uint32_t page, uint32_t position, uint32_t& index)
{
    CEngineHold hold(m_lock);
    if (!m_pSpeechTable || !m_pLookSpeechTable || m_pLookSpeechTable->Seek(docNumber) == nullptr)
        return ESCR_NO_PASSAGES;
    const uint32_t sought = page != 0 ? uint32_t(page) << 16 : position & ~0xFFu;
    if (DocumentRows(*m_pLookSpeechTable, docNumber, m_pSpeechTable->Count()).count == 0)
        return ESCR_POSITION_NOT_FOUND;
    uint32_t hint = m_nPassageHint.load(std::memory_order_relaxed);
    const bool found =
        FindDocumentRowFrom(*m_pSpeechTable, *m_pLookSpeechTable, docNumber, sought, ComparePositionToPassage, hint, index);
    m_nPassageHint.store(hint, std::memory_order_relaxed);
    return found ? ESCR_OK
               : ESCR_POSITION_NOT_FOUND;
}

int32_t CSearchClient::GetLineIndex(uint32_t docNumber, uint32_t point, uint32_t& index)
{
    if (!m_pPageTable || !m_pLookPageTable || m_pLookPageTable->Seek(docNumber) == nullptr)
        return ESCR_NO_LINES;
    uint32_t hint = m_nLineHint.load(std::memory_order_relaxed);
    const bool found = FindDocumentRowFrom(*m_pPageTable, *m_pLookPageTable, docNumber, point, ComparePointToLine, hint, index);
    m_nLineHint.store(hint, std::memory_order_relaxed);
    return found ? ESCR_OK
               : ESCR_LINE_NOT_FOUND;
}

int32_t CSearchClient::GetNativeLineIndex(uint32_t docNumber, uint32_t pageLine, uint32_t& index)
{
    CEngineHold hold(m_lock);
    if (!m_pNativePageTable || !m_pLookNativePageTable || m_pLookNativePageTable->Seek(docNumber) == nullptr)
        return ESCR_NO_LINES;
    return FindDocumentRow(*m_pNativePageTable, *m_pLookNativePageTable, docNumber, pageLine, ComparePageLine, index)
               ? ESCR_OK
               : ESCR_LINE_NOT_FOUND;
}

// --- hit contexts ---

int32_t CSearchClient::GetHitContext(const SResultSetRow& row, uint32_t& start, uint32_t& end)
{
    if (!IsOpen())
        return ESCR_DB_NOT_OPEN;
    InitSearch();
    return ComputeHitContext(row, start, end);
}

int32_t CSearchClient::ComputeHitContext(const SResultSetRow& row, uint32_t& start, uint32_t& end)
{
    if (row.page != 0) {
        if (IsNativeHit(row.page, row.position2)) {
            start = end = row.position;
            if (m_context.nativePageContext)
                return GetNativePageContext(row, start, end);
            if (m_context.nativeLineContext != 0)
                return GetNativeLineContext(row, start, end);
            return ESCR_OK;
        }
        start = row.position;
        end = row.position2;
        GetImageContext(start, end);
        return ESCR_OK;
    }
    start = row.position & ~0xFFu;
    end = row.position | 0xFFu;
    if (m_context.pageContext)
        return GetPageContext(row, start, end);
    if (m_context.passageContext == 0)
        return GetLineContext(row, start, end);
    if (m_context.lineContext != 0)
        return GetPassageLineContext(row, start, end);
    return GetPassageContext(row, start, end);
}

bool CSearchClient::ComputeRowContexts(std::vector<SResultSetRow>& rows, std::vector<size_t>* runStarts,
                                       const SOccurrenceSpan& hits, bool inOrder, bool* broken)
{
    CEngineHold hold(m_lock);
    const uint32_t docCount = m_pLookDocTable ? m_pLookDocTable->Count() : 0;
    const auto* docs = docCount ? reinterpret_cast<const SLookDocIdRow*>(m_pLookDocTable->GetData()) : nullptr;
    const std::vector<uint8_t>* scope = hits.scope;
    auto occurrence = [&](size_t k) -> const SWordIndexRow* {
        const auto* o = reinterpret_cast<const SWordIndexRow*>(hits.base + k * hits.stride);
        if (scope != nullptr && (o->docNumber >= scope->size() || (*scope)[o->docNumber] == 0))
            return nullptr;
        return o;
    };
    // Written in place: a row put together on the stack and copied is read
    // back wider than its fields were written, which stalls.
    auto makeRow = [&](const SWordIndexRow& o) {
        SResultSetRow& row = rows.emplace_back();
        row.localId = o.docNumber;
        row.docType = docs[o.docNumber].docType;
        row.page = o.page;
        row.position = o.position;
        row.position2 = o.position2;
    };
    // Scored here while a document's rows are at hand: the score of its
    // run when no other document shares its local id (checked at the end).
    std::vector<uint32_t> localIds;
    if (runStarts != nullptr)
        runStarts->clear();
    auto finish = [&](size_t first, size_t last) {
        const uint32_t doc = rows[first].localId;
        ComputeDocumentContexts(doc, rows.data() + first, last - first);
        const uint32_t localId = doc < docCount ? uint32_t(docs[doc].localId) : doc;
        const uint32_t score = runStarts != nullptr ? ScoreRun(rows.data() + first, last - first) : 0;
        for (size_t k = first; k < last; ++k) {
            rows[k].localId = localId;
            rows[k].score = score;
        }
        if (runStarts != nullptr) {
            runStarts->push_back(first);
            localIds.push_back(localId);
        }
    };
    if (inOrder) {
        // Each document's hits together, by page and position (documents
        // in any order: a build with sort keys orders them so).
        std::vector<uint8_t> seen(docCount, 0);
        size_t first = 0;
        const SWordIndexRow* before = nullptr;
        for (size_t k = 0; k < hits.count && rows.size() < m_nMaxResults; ++k) {
            const SWordIndexRow* o = occurrence(k);
            if (o == nullptr || o->docNumber >= docCount)
                continue;
            const bool sameDoc = before != nullptr && before->docNumber == o->docNumber;
            if (sameDoc ? before->page > o->page || (before->page == o->page && before->position > o->position)
                        : seen[o->docNumber] != 0) {
                if (broken != nullptr)
                    *broken = true;
                rows.clear();
                return false;
            }
            seen[o->docNumber] = 1;
            before = o;
            if (!sameDoc && rows.size() > first) {
                finish(first, rows.size());
                first = rows.size();
            }
            makeRow(*o);
        }
        if (rows.size() > first)
            finish(first, rows.size());
    } else {
        for (size_t k = 0; k < hits.count && rows.size() < m_nMaxResults; ++k)
            if (const SWordIndexRow* o = occurrence(k); o != nullptr && o->docNumber < docCount)
                makeRow(*o);
        // A document's hits at a time, in position order: line contexts
        // then walk the document's lines forward once.
        GroupByDocument(rows, docCount);
        for (size_t first = 0; first < rows.size();) {
            size_t last = first;
            while (last < rows.size() && rows[last].localId == rows[first].localId)
                ++last;
            finish(first, last);
            first = last;
        }
    }
    if (runStarts == nullptr)
        return false;
    runStarts->push_back(rows.size());
    std::sort(localIds.begin(), localIds.end());
    return std::adjacent_find(localIds.begin(), localIds.end()) == localIds.end();
}

void CSearchClient::ComputeDocumentContexts(uint32_t doc, SResultSetRow* rows, size_t count)
{
    CEngineHold hold(m_lock);
    const bool lineContexts = !m_context.pageContext && m_context.passageContext == 0 && !m_context.alignToSpeeches;
    SRowRun lines;
    const SPageIndexRow* lineRows = nullptr;
    if (lineContexts && m_pPageTable && m_pLookPageTable && m_pLookPageTable->Seek(doc) != nullptr) {
        lines = DocumentRows(*m_pLookPageTable, doc, m_pPageTable->Count());
        if (lines.count != 0)
            lineRows = reinterpret_cast<const SPageIndexRow*>(m_pPageTable->GetData()) + lines.first;
    }
    // Pages mostly hold the first page's number of lines, numbered alike:
    // a line's index is then reckoned from its page and line, and taken
    // when that row holds the point sought.
    uint32_t firstPage = 0, firstLine = 0, perPage = 0;
    if (lineRows != nullptr) {
        firstPage = lineRows[0].lineStart >> 16;
        firstLine = (lineRows[0].lineStart >> 8) & 0xFF;
        while (perPage < lines.count && (lineRows[perPage].lineStart >> 16) == firstPage)
            ++perPage;
    }
    const uint32_t limit = m_context.lineContext;
    auto guessOf = [&](uint32_t sought) {
        return uint64_t(int64_t(sought >> 16) - firstPage) * perPage + uint64_t(int64_t((sought >> 8) & 0xFF) - firstLine);
    };
    // Hits spread over a table just mapped miss the cache and the TLB one
    // by one: the line rows of the hits some way ahead are asked for early,
    // so that their misses overlap.
    constexpr size_t kAhead = 12;
    auto prefetch = [&](size_t k) {
        if (k < count && rows[k].page == 0) {
            const uint64_t guess = guessOf(rows[k].position & ~0xFFu);
            if (guess < lines.count)
                __builtin_prefetch(lineRows + guess);
        }
    };
    if (lineRows != nullptr)
        for (size_t k = 0; k < kAhead; ++k)
            prefetch(k);
    // The line found last: hits further on are looked for from it.
    size_t at = 0;
    uint32_t before = 0;
    for (size_t k = 0; k < count; ++k) {
        SResultSetRow& row = rows[k];
        uint32_t start = 0, end = 0;
        bool done = false;
        if (lineRows != nullptr)
            prefetch(k + kAhead);
        if (lineRows != nullptr && row.page == 0 && row.docType != 12) {
            const uint32_t sought = row.position & ~0xFFu;
            const uint64_t guess = guessOf(sought);
            if (sought >> 16 >= firstPage && guess < lines.count && lineRows[guess].lineStart == sought) {
                at = size_t(guess);
            } else {
                if (sought < before)
                    at = 0;
                at = NextLine(lineRows, lines.count, at, sought);
            }
            before = sought;
            if (at < lines.count && lineRows[at].lineStart == sought) {
                uint32_t i = uint32_t(at), j = i;
                const uint32_t last = lines.count - 1;
                // Room on both sides, the usual hit: half the lines above
                // (the odd one too), half below.
                const uint32_t up = limit > 1 ? limit / 2 : 0, down = limit > 1 ? (limit - 1) / 2 : 0;
                if (limit > 1 && i >= up && last - j >= down) {
                    i -= up;
                    j += down;
                } else {
                    ExpandLines(i, j, 0, last, 1, limit);
                }
                start = lineRows[i].lineStart;
                end = lineRows[j].lineStart;
                done = true;
            }
        }
        // Anything else, and a line not found, as one hit alone.
        if (!done)
            ComputeHitContext(row, start, end);
        row.contextStart = start;
        row.contextEnd = end;
    }
}

int32_t CSearchClient::GetPageContext(const SResultSetRow& row, uint32_t& start, uint32_t& end)
{
    CEngineHold hold(m_lock);
    const uint32_t doc = row.localId;
    uint32_t i = 0;
    if (int32_t r = GetLineIndex(doc, row.position, i))
        return r;
    const SRowRun run = DocumentRows(*m_pLookPageTable, doc, m_pPageTable->Count());
    if (run.count == 0)
        return ESCR_LINE_NOT_FOUND;
    const uint32_t first = run.first, last = run.first + run.count - 1;
    auto line = [&](uint32_t k) { return m_pPageTable->Seek(k)->lineStart; };
    start = end = line(i);
    const uint32_t page = line(i) >> 16;
    for (uint32_t k = i; k > first && (line(k - 1) >> 16) == page; --k)
        start = line(k - 1);
    uint32_t j = i;
    uint32_t forwardPage = page;
    if (row.docType == 12) {
        if (int32_t r = GetLineIndex(doc, row.position2, j))
            return r;
        end = line(j);
        forwardPage = line(j) >> 16;
    }
    for (uint32_t k = j; k < last && (line(k + 1) >> 16) == forwardPage; ++k)
        end = line(k + 1);
    return ESCR_OK;
}

int32_t CSearchClient::GetLineContext(const SResultSetRow& row, uint32_t& start, uint32_t& end)
{
    CEngineHold hold(m_lock);
    const uint32_t doc = row.localId;
    uint32_t i = 0;
    if (int32_t r = GetLineIndex(doc, row.position, i))
        return r;
    const SRowRun run = DocumentRows(*m_pLookPageTable, doc, m_pPageTable->Count());
    if (run.count == 0)
        return ESCR_LINE_NOT_FOUND;
    const uint32_t first = run.first, last = run.first + run.count - 1;
    uint32_t j = i;
    uint32_t count = 1;
    if (row.docType == 12) {
        if (int32_t r = GetLineIndex(doc, row.position2, j))
            return r;
        count = 0;
    }
    ExpandLines(i, j, first, last, count, m_context.lineContext);
    start = m_pPageTable->Seek(i)->lineStart;
    end = m_pPageTable->Seek(j)->lineStart;
    if (m_context.alignToSpeeches && m_pLookSpeechTable && m_pLookSpeechTable->Seek(doc) != nullptr) {
        const SRowRun passages = DocumentRows(*m_pLookSpeechTable, doc, m_pSpeechTable->Count());
        uint32_t p = 0;
        if (passages.count != 0 && GetPassageIndex(doc, 0, start, p) == ESCR_OK) {
            const SSpeechIndexRow speech = *m_pSpeechTable->Seek(p);
            if (speech.kind & 4) {
                const SSpeechIndexRow* before = p > passages.first ? m_pSpeechTable->Seek(p - 1) : nullptr;
                start = before != nullptr ? before->start : speech.start;
            } else if (speech.kind & 2) {
                start = speech.start;
            }
        }
        if (passages.count != 0 && GetPassageIndex(doc, 0, end, p) == ESCR_OK) {
            const SSpeechIndexRow speech = *m_pSpeechTable->Seek(p);
            if (speech.kind & 2) {
                const SSpeechIndexRow* after =
                    p < passages.first + passages.count - 1 ? m_pSpeechTable->Seek(p + 1) : nullptr;
                end = after != nullptr ? after->end : speech.end;
            } else if (speech.kind & 4) {
                end = speech.end;
            }
        }
    }
    return ESCR_OK;
}

// Speeches around the hit, in pairs so that a question keeps its answer.
int32_t CSearchClient::GetPassageContext(const SResultSetRow& row, uint32_t& start, uint32_t& end)
{
    CEngineHold hold(m_lock);
    const uint32_t doc = row.localId;
    if (!m_pLookSpeechTable || m_pLookSpeechTable->Seek(doc) == nullptr)
        return ESCR_NO_PASSAGES;
    uint32_t i = 0;
    if (int32_t r = GetPassageIndex(doc, 0, row.position, i))
        return r;
    uint32_t j = i;
    if (row.docType == 12)
        if (int32_t r = GetPassageIndex(doc, 0, row.position2, j))
            return r;
    const SRowRun run = DocumentRows(*m_pLookSpeechTable, doc, m_pSpeechTable->Count());
    const uint32_t first = run.first, last = run.first + run.count - 1;
    const SSpeechIndexRow* hit = m_pSpeechTable->Seek(i);
    if (hit == nullptr)
        return ESCR_POSITION_NOT_FOUND;
    uint32_t k = 1;
    const uint64_t limit = uint64_t(m_context.passageContext) * 2;
    bool backward = (hit->kind & 2) == 0;
    while (k < limit) {
        const bool canBack = i > first, canForward = j < last;
        if (!canBack && !canForward)
            break;
        if (backward && canBack) {
            --i;
            ++k;
        } else if (!backward && canForward) {
            ++j;
            ++k;
        }
        if (backward)
            backward = i == first ? false : (k % 2 == 1) ? true : (k % 4 == 2);
        else
            backward = j == last ? true : (k % 2 == 1) ? false : (k % 4 == 2);
    }
    const SSpeechIndexRow* a = m_pSpeechTable->Seek(i);
    const SSpeechIndexRow* b = m_pSpeechTable->Seek(j);
    if (a == nullptr || b == nullptr)
        return ESCR_POSITION_NOT_FOUND;
    start = a->start;
    end = b->end & ~0xFFu;
    return ESCR_OK;
}

uint32_t CSearchClient::CountLines(uint32_t docNumber, uint32_t passage)
{
    const SSpeechIndexRow* p = m_pSpeechTable ? m_pSpeechTable->Seek(passage) : nullptr;
    if (p == nullptr)
        return 0;
    const uint32_t from = p->start, to = p->end;
    uint32_t a = 0, b = 0;
    if (GetLineIndex(docNumber, from, a) != ESCR_OK || GetLineIndex(docNumber, to, b) != ESCR_OK || b < a)
        return 0;
    return b - a + 1;
}

// Speeches around the hit while their lines stay within lineContext; the
// lines past it are cut from the side last added.
int32_t CSearchClient::GetPassageLineContext(const SResultSetRow& row, uint32_t& start, uint32_t& end)
{
    CEngineHold hold(m_lock);
    const uint32_t doc = row.localId;
    if (!m_pLookSpeechTable || m_pLookSpeechTable->Seek(doc) == nullptr)
        return ESCR_NO_PASSAGES;
    uint32_t i = 0;
    if (int32_t r = GetPassageIndex(doc, 0, row.position, i))
        return r;
    const bool range = row.docType == 12;
    uint32_t j = i;
    if (range)
        if (int32_t r = GetPassageIndex(doc, 0, row.position2, j))
            return r;
    const SRowRun run = DocumentRows(*m_pLookSpeechTable, doc, m_pSpeechTable->Count());
    const uint32_t first = run.first, last = run.first + run.count - 1;
    const SSpeechIndexRow* hit = m_pSpeechTable->Seek(i);
    if (hit == nullptr || m_pSpeechTable->Seek(j) == nullptr)
        return ESCR_POSITION_NOT_FOUND;
    const uint64_t lineLimit = m_context.lineContext;
    if (!range && CountLines(doc, i) > lineLimit)
        return GetLineContext(row, start, end);

    uint64_t steps = 1, k = 1, total = CountLines(doc, i);
    if (range) {
        steps = 0;
        k = j - i;
        total = 0;
        uint32_t a = 0, b = 0;
        if (GetLineIndex(doc, m_pSpeechTable->Seek(i)->start, a) == ESCR_OK &&
            GetLineIndex(doc, row.position, b) == ESCR_OK && b >= a)
            total += b - a;
        if (GetLineIndex(doc, row.position2, a) == ESCR_OK &&
            GetLineIndex(doc, m_pSpeechTable->Seek(j)->end, b) == ESCR_OK && b >= a)
            total += b - a;
    }
    const uint64_t limit = uint64_t(m_context.passageContext) * 2;
    bool backward = (hit->kind & 2) == 0;
    int lastStep = 0;  // -1 backward, 1 forward
    while (steps < limit && total < lineLimit) {
        const bool canBack = i > first, canForward = j < last;
        if (!canBack && !canForward)
            break;
        uint32_t added = UINT32_MAX;
        if (backward && canBack)
            added = --i;
        else if (!backward && canForward)
            added = ++j;
        if (added != UINT32_MAX) {
            ++steps;
            ++k;
            total += CountLines(doc, added);
            lastStep = backward ? -1 : 1;
        }
        if (backward)
            backward = i == first ? false : (k % 2 == 1) ? true : (k % 4 == 2);
        else
            backward = j == last ? true : (k % 2 == 1) ? false : (k % 4 == 2);
        if (added != UINT32_MAX && total > lineLimit)
            break;
    }
    start = m_pSpeechTable->Seek(i)->start;
    end = m_pSpeechTable->Seek(j)->end & ~0xFFu;
    if (total > lineLimit && lastStep != 0) {
        const uint64_t excess = total - lineLimit;
        const SRowRun lines = DocumentRows(*m_pLookPageTable, doc, m_pPageTable->Count());
        uint32_t at = 0;
        if (GetLineIndex(doc, lastStep < 0 ? start : end, at) != ESCR_OK)
            return ESCR_LINE_NOT_FOUND;
        const uint64_t moved = lastStep < 0 ? at + excess : uint64_t(at) - std::min<uint64_t>(excess, at);
        if ((lastStep > 0 && excess > at) || moved < lines.first || moved >= uint64_t(lines.first) + lines.count)
            return ESCR_LINE_NOT_FOUND;
        (lastStep < 0 ? start : end) = m_pPageTable->Seek(uint32_t(moved))->lineStart;
    }
    return ESCR_OK;
}

int32_t CSearchClient::GetNativeLineRun(const SResultSetRow& row, uint32_t& index, uint32_t& first, uint32_t& last)
{
    if (int32_t r = GetNativeLineIndex(row.localId, (uint32_t(row.page) << 16) | (row.position2 & 0xFFFF), index))
        return r;
    const SRowRun run = DocumentRows(*m_pLookNativePageTable, row.localId, m_pNativePageTable->Count());
    if (run.count == 0)
        return ESCR_LINE_NOT_FOUND;
    first = run.first;
    last = run.first + run.count - 1;
    return ESCR_OK;
}

int32_t CSearchClient::GetNativePageContext(const SResultSetRow& row, uint32_t& start, uint32_t& end)
{
    CEngineHold hold(m_lock);
    uint32_t i = 0, first = 0, last = 0;
    if (int32_t r = GetNativeLineRun(row, i, first, last))
        return r;
    auto at = [&](uint32_t k) { return *m_pNativePageTable->Seek(k); };
    start = end = row.position;
    for (uint32_t k = i; k > first && (at(k - 1).pageLine >> 16) == row.page; --k)
        start = at(k - 1).offset;
    for (uint32_t k = i; k < last && (at(k + 1).pageLine >> 16) == row.page; ++k)
        end = at(k + 1).offset;
    return ESCR_OK;
}

int32_t CSearchClient::GetNativeLineContext(const SResultSetRow& row, uint32_t& start, uint32_t& end)
{
    CEngineHold hold(m_lock);
    uint32_t i = 0, first = 0, last = 0;
    if (int32_t r = GetNativeLineRun(row, i, first, last))
        return r;
    uint32_t j = i;
    uint32_t count = 0;
    bool below = true;
    while (count < m_context.nativeLineContext) {
        const bool canAbove = i > first, canBelow = j < last;
        if (!canAbove && !canBelow)
            break;
        if (below && canBelow) {
            ++j;
            ++count;
        } else if (!below && canAbove) {
            --i;
            ++count;
        }
        below = !below;
    }
    start = m_pNativePageTable->Seek(i)->offset;
    end = m_pNativePageTable->Seek(j)->offset;
    return ESCR_OK;
}

void CSearchClient::GetImageContext(uint32_t& start, uint32_t& end) const
{
    const uint32_t h = m_context.imageContextWidth / 2;
    const uint32_t v = m_context.imageContextHeight / 2;
    uint32_t left = start & 0xFFFF, top = start >> 16;
    uint32_t right = end & 0xFFFF, bottom = end >> 16;
    left = left > h ? left - h : 0;
    top = top > v ? top - v : 0;
    if (h != 0 && right + h <= 0xFFFF)
        right += h;
    if (v != 0 && bottom + v <= 0xFFFF)
        bottom += v;
    start = (top << 16) | left;
    end = (bottom << 16) | right;
}

int32_t CSearchClient::UpdateResultContexts(CSearchResultSet* results)
{
    if (results == nullptr)
        return ESCR_RESULT_SET_FAILED;
    if (!IsOpen())
        return ESCR_DB_NOT_OPEN;
    InitSearch();
    TRowTable<SResultSetRow>& rows = results->Rows();
    // The rows are rewritten in place: a written set is mapped read-only.
    if (rows.Count() != 0 && !rows.ReopenReadWrite())
        return ESCR_RESULT_SET_FAILED;
    bool known = false;
    uint32_t docNumber = 0, localId = 0;
    uint16_t docType = 0;
    for (uint32_t k = 0; k < rows.Count(); ++k) {
        SResultSetRow row = *rows.Seek(k);
        if (!known || row.localId != localId || row.docType != docType) {
            localId = row.localId;
            docType = row.docType;
            known = FindDocNumber(docType == 12 ? 1 : 2, localId, docNumber) == ESCR_OK;
            if (!known)
                continue;
        }
        row.localId = docNumber;
        uint32_t start = row.contextStart, end = row.contextEnd;
        ComputeHitContext(row, start, end);
        row.localId = localId;
        row.contextStart = start;
        row.contextEnd = end;
        rows.SetRow(k, row);
    }
    return ESCR_OK;
}

// --- the word wheel ---

int32_t CSearchClient::FindDocNumber(uint16_t docType, uint32_t localId, uint32_t& number)
{
    std::unique_ptr<IDocumentsTableSet> set(m_pDelegate->CreateDocumentsTableSet());
    if (!set)
        return ESCR_DOCUMENTS_FAILED;
    if (m_pDelegate->GetDocumentByLocalId(*set, docType, localId) != ESCR_OK || !set->IsOpen())
        return ESCR_DOCUMENTS_FAILED;
    number = set->GetDocNumber();
    (void)set->Close();  // the rows were only read
    return ESCR_OK;
}

int32_t CSearchClient::GetWordWheel(uint16_t docType, uint32_t localId, CSearchWordWheel* wheel,
                                    CSearchWordTexts* words)
{
    CEngineHold hold(m_lock);
    if (!IsOpen())
        return ESCR_DB_NOT_OPEN;
    InitSearch();
    if (wheel == nullptr) {
        SDLOG_ERROR("CSearchClient::GetWordWheel - NULL CSearchResultSet");
        return ESCR_RESULT_SET_FAILED;
    }
    if (wheel->IsComposite())
        return ESCR_INVALID_ARGUMENT;
    std::unique_ptr<IDocumentsTableSet> set(m_pDelegate->CreateDocumentsTableSet());
    if (!set)
        return ESCR_DOCUMENTS_FAILED;
    if (int32_t r = m_pDelegate->GetDocumentByLocalId(*set, docType, localId))
        return r;
    if (!set->IsOpen())
        return ESCR_OK;
    const uint32_t n = set->GetDocNumber();
    (void)set->Close();  // the rows were only read
    const std::string folder = m_strBaseFolder + indexfiles::kWheelFolder;
    wheel->OpenReadOnly(folder + indexfiles::WheelRows(n));
    if (words != nullptr)
        words->OpenReadOnly(folder + indexfiles::WheelWords(n));
    return ESCR_OK;
}

int32_t CSearchClient::SearchFromWheel(CSearchWordWheel* wheel, uint32_t first, uint32_t count, uint16_t docType,
                                       CSearchResultSet* results)
{
    if (results == nullptr) {
        SDLOG_ERROR("CSearchClient::SearchFromWheel - NULL CSearchResultSet");
        return ESCR_RESULT_SET_FAILED;
    }
    if (!IsOpen()) {
        SDLOG_ERROR("CSearchClient::SearchFromWheel - ESCR_DB_NOT_OPEN");
        return ESCR_DB_NOT_OPEN;
    }
    InitSearch();
    if (wheel == nullptr)
        return ESCR_OK;
    if (int32_t r = WriteWheelResultSet(*wheel, first, count, docType, *results)) {
        LogError("CSearchClient::SearchFromWheel - Error returned from call to WriteResultSet - %d", r);
        return r;
    }
    return ESCR_OK;
}

int32_t CSearchClient::WriteWheelResultSet(CSearchWordWheel& wheel, uint32_t first, uint32_t count, uint16_t docType,
                                           CSearchResultSet& results)
{
    const SWordWheelRow* w = wheel.Seek(first);
    if (w == nullptr || count == 0)
        return ESCR_OK;
    uint32_t localId = w->localId;
    uint16_t type = docType;
    auto* composite = wheel.IsComposite() ? dynamic_cast<CGlobalWordWheelResultSet*>(&wheel) : nullptr;
    uint32_t docNumber = 0;
    if (composite != nullptr)
        docNumber = composite->GetCurrentDocNumber();
    else if (FindDocNumber(type, localId, docNumber) != ESCR_OK)
        return ESCR_DOCUMENTS_FAILED;
    // The rows of one document at a time get their contexts together, and
    // are written a block at a time.
    std::vector<SResultSetRow>& rows = ScratchRows(0);
    rows.clear();
    std::vector<uint32_t> localIds;
    size_t docFirst = 0;
    auto flushDocument = [&] {
        ComputeDocumentContexts(docNumber, rows.data() + docFirst, rows.size() - docFirst);
        docFirst = rows.size();
    };
    int32_t result = ESCR_OK;
    for (uint32_t k = 0; k < count && w != nullptr; ++k) {
        SResultSetRow row;
        row.score = 1000;
        row.docType = type;
        row.page = w->page;
        row.position = w->position;
        row.position2 = w->position2;
        row.localId = docNumber;
        rows.push_back(row);
        localIds.push_back(uint32_t{w->localId});  // a copy: the field is packed
        w = wheel.Next();
        if (w != nullptr && wheel.IsComposite() && (w->localId != localId || WheelRowDocType(*w) != type)) {
            flushDocument();
            localId = w->localId;
            type = WheelRowDocType(*w);
            if (composite != nullptr) {
                docNumber = composite->GetCurrentDocNumber();
            } else if (FindDocNumber(type, localId, docNumber) != ESCR_OK) {
                result = ESCR_DOCUMENTS_FAILED;
                break;
            }
        }
    }
    if (result == ESCR_OK)
        flushDocument();
    rows.resize(docFirst);
    for (size_t k = 0; k < docFirst; ++k)
        rows[k].localId = localIds[k];
    // A conflating set also gets the groups of these rows, after those of
    // rows it already holds.
    std::vector<SConflateSetRow> groups;
    if (results.IsConflated()) {
        const uint32_t before = uint32_t(results.GetRowCount());
        ConflateResultRows(rows, m_bConflateByPage, groups);
        for (SConflateSetRow& group : groups)
            group.firstRow += before;
    }
    const bool written = results.AppendRows(rows.data(), rows.size()) && results.AppendGroups(groups);
    TrimScratchRows();
    if (!written)
        return ESCR_RESULT_SET_FAILED;
    return result;
}

int32_t CSearchClient::GetWheelHitContext(const SWordWheelRow& wheelRow, uint32_t& start, uint32_t& end)
{
    if (!IsOpen())
        return ESCR_DB_NOT_OPEN;
    InitSearch();
    const uint16_t type = WheelRowDocType(wheelRow);
    uint32_t docNumber = 0;
    if (FindDocNumber(type, wheelRow.localId, docNumber) != ESCR_OK)
        return ESCR_DOCUMENTS_FAILED;
    SResultSetRow row;
    row.localId = docNumber;
    row.docType = type;
    row.page = wheelRow.page;
    row.position = wheelRow.position;
    row.position2 = wheelRow.position2;
    return GetHitContext(row, start, end);
}
