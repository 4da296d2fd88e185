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
#include "util/nativepath.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>

#include <sys/stat.h>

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
void OrderScoredRuns(std::vector<SResultSetRow>& rows, std::vector<SRowSpan>& runs)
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
}

}  // namespace

// One occurrence row a query hit: its word, its row in the word's block,
// and the row itself.
struct SQueryHit {
    uint32_t wordId;
    uint32_t row;
    SWordIndexRow occ;
};

class CQueryEvaluator {
public:
    explicit CQueryEvaluator(CSearchClient& engine)
        : m_engine(engine), m_block(engine.m_strActiveFolder)
    {
    }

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
        set->Close();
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
            if (CIndexFileWriter::FindWordId(term->word, *lookText, *text, id))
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
        CIndexFileWriter::FindMatchingWordIds(pattern, *lookText, *text, term->wordIds);
    }

    // The hits of a term or operator, ordered by word and row, each once.
    std::vector<SQueryHit> Evaluate(const CSearchTree* term)
    {
        std::vector<SQueryHit> out;
        if (term == nullptr)
            return out;
        if (!term->IsOperator()) {
            TermHits(*term, out);
            return out;
        }
        std::vector<SQueryHit> l = Evaluate(term->left);
        std::vector<SQueryHit> r = Evaluate(term->right);
        switch (term->type) {
        case kTermAnd:
            Intersect(l, r, out, out);
            break;
        case kTermButNot: {
            const std::vector<uint8_t> inRight = Documents(r);
            for (const SQueryHit& h : l)
                if (!inRight[h.occ.docNumber])
                    out.push_back(h);
            break;
        }
        case kTermOr:
            out = std::move(l);
            out.insert(out.end(), r.begin(), r.end());
            break;
        case kTermWithin:
            Proximity(l, r, term->distance, term->passageDistance, false, out);
            break;
        default:  // PRECEDES, PHRASE
            Proximity(l, r, term->distance, term->passageDistance, true, out);
            break;
        }
        Normalise(out);
        return out;
    }

private:
    static void Normalise(std::vector<SQueryHit>& hits)
    {
        auto byWordRow = [](const SQueryHit& a, const SQueryHit& b) {
            return a.wordId != b.wordId ? a.wordId < b.wordId : a.row < b.row;
        };
        // A term's rows and a filtered side come out ordered already.
        if (!std::is_sorted(hits.begin(), hits.end(), byWordRow))
            std::sort(hits.begin(), hits.end(), byWordRow);
        hits.erase(std::unique(hits.begin(), hits.end(),
                               [](const SQueryHit& a, const SQueryHit& b) {
                                   return a.wordId == b.wordId && a.row == b.row;
                               }),
                   hits.end());
    }

    bool InScope(uint32_t docNumber) const { return docNumber < m_filter.size() && m_filter[docNumber] != 0; }

    // The in-scope rows of each of the term's words.
    void TermHits(const CSearchTree& term, std::vector<SQueryHit>& out)
    {
        CEngineHold hold(m_engine.m_lock);
        auto* lookWord = m_engine.m_pLookWordTable.get();
        if (lookWord == nullptr)
            return;
        for (uint32_t id : term.wordIds) {
            const SLookWordRow* look = lookWord->Seek(id);
            if (look == nullptr || look->lastRow < look->firstRow || !m_block.OpenFor(id))
                continue;
            auto& block = m_block.Table();
            if (block.Count() == 0)
                continue;
            const uint64_t last = std::min<uint64_t>(look->lastRow, block.Count() - 1);
            if (look->firstRow <= last)
                out.reserve(out.size() + size_t(last - look->firstRow + 1));
            for (uint64_t i = look->firstRow; i <= last; ++i) {
                const SWordIndexRow* row = block.Seek(uint32_t(i));
                if (row == nullptr)
                    break;
                if (InScope(row->docNumber))
                    out.push_back({id, uint32_t(i), *row});
            }
        }
        Normalise(out);
    }

    std::vector<uint8_t> Documents(const std::vector<SQueryHit>& hits) const
    {
        std::vector<uint8_t> docs(m_filter.size(), 0);
        for (const SQueryHit& h : hits)
            docs[uint32_t(h.occ.docNumber)] = 1;  // every hit is in scope, so inside
        return docs;
    }

    // Both sides' hits in the documents that hold both.
    void Intersect(const std::vector<SQueryHit>& l, const std::vector<SQueryHit>& r, std::vector<SQueryHit>& outL,
                   std::vector<SQueryHit>& outR)
    {
        const std::vector<uint8_t> inL = Documents(l);
        const std::vector<uint8_t> inR = Documents(r);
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
    std::vector<SPlaced> Place(const std::vector<const SQueryHit*>& hits)
    {
        std::vector<SPlaced> placed;
        for (const SQueryHit* h : hits) {
            uint32_t passage = 0;
            if (m_engine.GetPassageIndex(h->occ.docNumber, h->occ.page, h->occ.position, passage) == ESCR_OK)
                placed.push_back({h, passage});
        }
        return placed;
    }

    // The word positions of a document's wheel, ordered.
    const std::vector<uint32_t>& WheelPositions(uint32_t docNumber)
    {
        if (!m_wheel || m_wheelDoc != docNumber) {
            m_wheelDoc = docNumber;
            m_wheel = m_engine.DocumentWheel(docNumber);
        }
        return m_wheel->positions;
    }

    // std::upper_bound over w, looked for forward from a former answer:
    // hits in position order step a little at a time.
    static size_t UpperBoundFrom(const std::vector<uint32_t>& w, size_t at, uint32_t value)
    {
        if (at > w.size() || (at > 0 && w[at - 1] > value))
            return size_t(std::upper_bound(w.begin(), w.end(), value) - w.begin());
        size_t lo = at, step = 1;
        while (lo + step <= w.size() && w[lo + step - 1] <= value) {
            lo += step;
            step *= 2;
        }
        const size_t hi = std::min(w.size(), lo + step);
        return size_t(std::upper_bound(w.begin() + ptrdiff_t(lo), w.begin() + ptrdiff_t(hi), value) - w.begin());
    }

    // Words of the wheel strictly between two positions.
    static size_t WordsBetween(const std::vector<uint32_t>& w, uint32_t a, uint32_t b)
    {
        if (a > b)
            std::swap(a, b);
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
        WheelPositions(x.docNumber);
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

    void Proximity(const std::vector<SQueryHit>& l, const std::vector<SQueryHit>& r, uint32_t n, uint32_t p,
                   bool ordered, std::vector<SQueryHit>& out)
    {
        std::vector<SQueryHit> a, b;
        Intersect(l, r, a, b);
        std::map<uint32_t, std::pair<std::vector<const SQueryHit*>, std::vector<const SQueryHit*>>> docs;
        for (const SQueryHit& h : a)
            docs[uint32_t(h.occ.docNumber)].first.push_back(&h);
        for (const SQueryHit& h : b)
            docs[uint32_t(h.occ.docNumber)].second.push_back(&h);
        for (auto& [doc, sides] : docs) {
            std::vector<SPlaced> ys = Place(sides.second);
            auto byPosition = [](const SPlaced& u, const SPlaced& v) {
                return u.hit->occ.position < v.hit->occ.position;
            };
            std::sort(ys.begin(), ys.end(), byPosition);
            std::vector<uint8_t> yMatched(ys.size(), 0);
            size_t wheelAt = 0;
            for (const SQueryHit* xh : sides.first) {
                const SWordIndexRow& xo = xh->occ;
                const bool image = xo.page != 0 && !IsNativeTag(xo.position2);
                bool matched = false;
                size_t from = 0, to = ys.size();
                const std::vector<uint32_t>* wheel = nullptr;
                if (!image && n > 0) {
                    // Only a window of the position-ordered copy can be
                    // fewer than n words away.
                    wheel = &WheelPositions(doc);
                    const auto& w = *wheel;
                    const uint32_t xpos = xo.position;
                    const size_t up = wheelAt = UpperBoundFrom(w, wheelAt, xpos);
                    const size_t down = up > 0 && w[up - 1] == xpos
                                            ? size_t(std::lower_bound(w.begin(), w.begin() + ptrdiff_t(up), xpos) - w.begin())
                                            : up;
                    const uint32_t hi = up + n - 1 < w.size() ? w[up + n - 1] : UINT32_MAX;
                    const uint32_t lo = down >= n ? w[down - n] : 0;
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
                    from = size_t(std::partition_point(ys.begin() + from, ys.begin() + to,
                                                       [&](const SPlaced& u) { return uint64_t(u.passage) + p < px; }) -
                                  ys.begin());
                    to = size_t(std::partition_point(ys.begin() + from, ys.begin() + to,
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
                    yMatched[k] = 1;
                }
                if (matched)
                    out.push_back(*xh);
            }
            for (size_t k = 0; k < ys.size(); ++k)
                if (yMatched[k])
                    out.push_back(*ys[k].hit);
        }
    }

    CSearchClient& m_engine;
    CWordIndexBlock m_block;
    std::vector<uint8_t> m_filter;
    uint32_t m_wheelDoc = 0;
    std::shared_ptr<const CSearchClient::SDocumentWheel> m_wheel;

public:
    // The whole evaluation of Search and SearchCount.
    static int32_t Run(CSearchClient& engine, const std::string& query, int32_t scopeGroup, int32_t scopeFlags,
                       std::vector<SQueryHit>& hits, const char* who)
    {
        engine.InitSearch();
        CSearchTermList terms;
        int32_t r = engine.ParseTerms(query, terms);
        if (r != 0) {
            char text[200];
            std::snprintf(text, sizeof text, "%s - Error returned from call to ParseTerms - %d", who, int(r));
            SDLogPPInfo(text);
            return r;
        }
        CSearchTree* root = BuildQueryTree(terms);
        CQueryEvaluator eval(engine);
        if ((r = eval.GetDocList(scopeGroup, scopeFlags)) != 0) {
            char text[200];
            std::snprintf(text, sizeof text, "%s - Error returned from call to GetDocList - %d", who, int(r));
            SDLOG_ERROR(text);
            return r;
        }
        eval.FindWordIds(root);
        hits = eval.Evaluate(root);
        return ESCR_OK;
    }
};

void CSearchClient::DropWheelCopies()
{
    CEngineHold hold(m_lock);
    m_wheelCopies.clear();
    m_nWheelCopyRows = 0;
}

std::shared_ptr<const CSearchClient::SDocumentWheel> CSearchClient::DocumentWheel(uint32_t docNumber)
{
    // At most this many positions are kept over all documents: past it the
    // copies start again.
    constexpr size_t kMaxCopyRows = size_t(32) << 20;
    CEngineHold hold(m_lock);
    const std::string path = m_strBaseFolder + indexfiles::kWheelFolder + indexfiles::WheelRows(docNumber);
    struct stat st {};
    const bool found = platform::fs::Current().Stat(NativePath(path).c_str(), &st) == 0;
    const int64_t modified = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    auto it = m_wheelCopies.find(docNumber);
    if (it != m_wheelCopies.end()) {
        const SDocumentWheel& w = *it->second;
        if (found && w.device == uint64_t(st.st_dev) && w.inode == uint64_t(st.st_ino) &&
            w.size == uint64_t(st.st_size) && w.modifiedNs == modified)
            return it->second;
        m_nWheelCopyRows -= w.positions.size();
        m_wheelCopies.erase(it);
    }
    auto wheel = std::make_shared<SDocumentWheel>();
    TLookupTable<SWordWheelRow> table;
    if (found && table.OpenReadOnly(path)) {
        const uint32_t count = table.Count();
        wheel->positions.reserve(count);
        for (const SWordWheelRow* w = table.First(); w != nullptr; w = table.Next()) {
            wheel->positions.push_back(uint32_t{w->position});
            if (w->page != 0)
                wheel->pageRows.push_back(*w);
        }
        std::sort(wheel->positions.begin(), wheel->positions.end());
        wheel->device = uint64_t(st.st_dev);
        wheel->inode = uint64_t(st.st_ino);
        wheel->size = uint64_t(st.st_size);
        wheel->modifiedNs = modified;
    }
    if (!found || wheel->size == 0)
        return wheel;  // nothing to keep: a missing file is looked for again
    if (m_nWheelCopyRows + wheel->positions.size() > kMaxCopyRows) {
        m_wheelCopies.clear();
        m_nWheelCopyRows = 0;
    }
    m_nWheelCopyRows += wheel->positions.size();
    m_wheelCopies[docNumber] = wheel;
    return wheel;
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
    if (int32_t r = CQueryEvaluator::Run(*this, query, scopeGroup, scopeFlags, hits, "CSearchClient::Search"))
        return r;

    // One row per hit, at most maxResults, for documents the index knows.
    std::vector<SResultSetRow>& rows = ScratchRows(0);
    rows.clear();
    rows.reserve(std::min<size_t>(hits.size(), m_nMaxResults));
    {
        CEngineHold hold(m_lock);
        for (const SQueryHit& h : hits) {
            if (rows.size() >= m_nMaxResults)
                break;
            const SLookDocIdRow* doc = m_pLookDocTable ? m_pLookDocTable->Seek(h.occ.docNumber) : nullptr;
            if (doc == nullptr)
                continue;
            SResultSetRow row;
            row.score = 0;
            row.docType = doc->docType;
            row.page = h.occ.page;
            row.position = h.occ.position;
            row.position2 = h.occ.position2;
            row.localId = h.occ.docNumber;
            uint32_t start = 0, end = 0;
            ComputeHitContext(row, start, end);
            row.contextStart = start;
            row.contextEnd = end;
            row.localId = doc->localId;
            rows.push_back(row);
        }
    }
    std::sort(rows.begin(), rows.end(), [](const SResultSetRow& a, const SResultSetRow& b) {
        if (a.localId != b.localId)
            return a.localId < b.localId;
        if (a.page != b.page)
            return a.page < b.page;
        return a.position < b.position;
    });
    // Score per document: a run of rows with one localId and docType.
    std::vector<SRowSpan> runs;
    for (size_t first = 0; first < rows.size();) {
        size_t last = first;
        uint32_t score = 0;
        while (last < rows.size() && rows[last].localId == rows[first].localId &&
               rows[last].docType == rows[first].docType) {
            const SResultSetRow& row = rows[last];
            score += 10;
            if (row.page == 0) {
                if (row.position < 0x30000)
                    score += 10;
                if (last > first) {
                    const SResultSetRow& before = rows[last - 1];
                    if (before.contextStart <= row.contextStart || before.contextEnd >= row.contextEnd)
                        score += 20;
                }
            }
            ++last;
        }
        for (size_t k = first; k < last; ++k)
            rows[k].score = score;
        runs.push_back({first, last});
        first = last;
    }
    OrderScoredRuns(rows, runs);
    std::vector<SConflateSetRow> groups;
    if (results.IsConflated())
        ConflateResultRows(rows, m_bConflateByPage, groups);
    const bool written = results.AppendRows(rows.data(), rows.size());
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
    if (int32_t r = CQueryEvaluator::Run(*this, query, scopeGroup, scopeFlags, hits, "CSearchClient::SearchCount"))
        return r;
    count = uint32_t(hits.size());
    return ESCR_OK;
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
    bool above = true;
    while (count < m_context.lineContext) {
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
    set->Close();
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
    set->Close();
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
    // The rows go in at the end, in blocks; a conflating set also gets
    // the groups of these rows, after those of rows it already holds.
    std::vector<SResultSetRow> rows;
    auto write = [&](int32_t result) {
        const uint32_t before = uint32_t(results.GetRowCount());
        std::vector<SConflateSetRow> groups;
        if (results.IsConflated()) {
            ConflateResultRows(rows, m_bConflateByPage, groups);
            for (SConflateSetRow& group : groups)
                group.firstRow += before;
        }
        if (!results.AppendRows(rows.data(), rows.size()) || !results.AppendGroups(groups))
            return int32_t(ESCR_RESULT_SET_FAILED);
        return result;
    };
    for (uint32_t k = 0; k < count && w != nullptr; ++k) {
        SResultSetRow row;
        row.score = 1000;
        row.docType = type;
        row.page = w->page;
        row.position = w->position;
        row.position2 = w->position2;
        row.localId = docNumber;
        uint32_t start = 0, end = 0;
        ComputeHitContext(row, start, end);
        row.contextStart = start;
        row.contextEnd = end;
        row.localId = w->localId;
        rows.push_back(row);
        w = wheel.Next();
        if (w != nullptr && wheel.IsComposite() && (w->localId != localId || WheelRowDocType(*w) != type)) {
            localId = w->localId;
            type = WheelRowDocType(*w);
            if (composite != nullptr)
                docNumber = composite->GetCurrentDocNumber();
            else if (FindDocNumber(type, localId, docNumber) != ESCR_OK)
                return write(ESCR_DOCUMENTS_FAILED);
        }
    }
    return write(ESCR_OK);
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
