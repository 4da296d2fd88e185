// The word index against Xapian and SQLite FTS5, all three fed by our
// transcript reader and tokenizer (timed in all three) on the same
// transcripts, each build ending durable (ours flushes its folder before the
// commit; Xapian's commit and FTS5's COMMIT sync):
//   - a database build of 100 transcripts of 300 pages (some 7.5 million
//     words, made here) by BuildIndex with the in-memory delegate and no
//     noise words, against a Xapian database (positions, one commit) and an
//     FTS5 table (detail=full, one transaction); target <= 1.5 each;
//   - the sizes: ours against Xapian's (reported) and against the format's
//     floor (32 bytes an occurrence, the word texts, the line rows;
//     target <= 1.1);
//   - query latency on that index, every hit written (our result set with
//     contexts, FTS5's instances, all Xapian matches): every kind <= 1.5 x
//     FTS5; the worst case a phrase and /5 of two frequent words;
//   - the same queries on real prose: the Debian changelogs under
//     /usr/share/doc (on every machine our packages are installed on), its
//     lines as transcript lines, 25 a page, some 4 million words, the
//     query words taken by the same frequency ranks;
//   - ten times the text (the same transcripts listed ten times): build
//     time <= 12 x;
//   - a 5,000-page transcript's word index ready to show (the item's build
//     and its word list's first 50 words with their references) against
//     reading every page once through CTXFile: target <= 3.
// Environment: QV_WORDINDEX_DIR (default $TMPDIR or /tmp) for the data,
// QV_WORDINDEX_PROSE (default /usr/share/doc) for the prose.
#include "bench_report.h"
#include "peerindexes.h"

#include "search/indexfolder.h"
#include "search/searchclient.h"
#include "testsupport/memorydelegate.h"
#include "transcript/sessionmgr.h"
#include "transcript/tests/ptxfixture.h"
#include "transcript/txfile.h"
#include "transcript/txpage.h"

#include <cctype>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <sys/stat.h>
#include <unordered_map>
#include <zlib.h>

namespace {

namespace fsys = std::filesystem;

constexpr int kTranscripts = 100;
constexpr int kPages = 300;
constexpr int kTenfold = 10;
constexpr int kLongPages = 5000;
constexpr int kVocabulary = 20000;

// --- the data ---

std::string Root()
{
    static const std::string root = [] {
        const char* given = std::getenv("QV_WORDINDEX_DIR");
        const char* tmp = std::getenv("TMPDIR");
        std::string folder = std::string(given ? given : tmp ? tmp : "/tmp") + "/qv-wordindex-bench.XXXXXX";
        if (::mkdtemp(folder.data()) == nullptr)
            std::abort();
        return folder;
    }();
    return root;
}

// Word r of the vocabulary, made of syllables; r = 0 is the most frequent.
std::string Word(int r)
{
    static const char* const syllables[] = {"ba", "ce", "di", "fo", "gu", "ha", "je", "ki", "lo", "mu",
                                            "na", "pe", "qui", "ro", "su", "ta", "ve", "wi", "xo", "ze"};
    std::string w;
    int n = r;
    do {
        w += syllables[n % 20];
        n /= 20;
    } while (n > 0);
    if (w.size() < 4)
        w += "n";
    return w;
}

// Zipf's law over the vocabulary, the same draws in every run.
class WordSource {
public:
    explicit WordSource(uint32_t seed) : m_random(seed)
    {
        static const std::vector<double> cumulative = [] {
            std::vector<double> c(kVocabulary);
            double total = 0;
            for (int r = 0; r < kVocabulary; ++r)
                c[size_t(r)] = total += 1.0 / (r + 1);
            return c;
        }();
        m_cumulative = &cumulative;
    }
    const std::string& Next()
    {
        static const std::vector<std::string> words = [] {
            std::vector<std::string> w;
            for (int r = 0; r < kVocabulary; ++r)
                w.push_back(Word(r));
            return w;
        }();
        const double u = double(m_random()) / 4294967296.0 * m_cumulative->back();
        const auto at = std::upper_bound(m_cumulative->begin(), m_cumulative->end(), u);
        const size_t r = size_t(at - m_cumulative->begin());
        return words[std::min<size_t>(r, kVocabulary - 1)];
    }
    uint32_t Below(uint32_t n) { return m_random() % n; }

private:
    std::mt19937 m_random;
    const std::vector<double>* m_cumulative;
};

constexpr int kLinesPerPage = 25;

// A transcript of `pages` pages of 25 lines, Q. and A. by turns, each
// line's words from line(l).
void WriteTranscriptOf(const std::string& path, int pages, const std::function<std::string()>& line)
{
    using namespace ptxfixture;
    Spec spec;
    for (int p = 1; p <= pages; ++p) {
        Record record;
        for (int l = 1; l <= kLinesPerPage; ++l) {
            const bool question = l % 2 == 1;
            std::string text = question ? "Q.  " : "A.  ";
            text += line();
            text += question ? "?" : ".";
            record.lines.push_back({uint16_t(l), text, {}});
            record.classes.push_back(int16_t(question ? 0x1002 : 0x1004));
        }
        spec.pages.push_back({uint32_t(p), EncodeRecord(record), {}, 0});
    }
    if (!WriteFile(path, Build(spec, Root())))
        std::abort();
}

// A generated transcript: 6 to 12 words a line.
void WriteTranscript(const std::string& path, int pages, uint32_t seed)
{
    WordSource words(seed);
    WriteTranscriptOf(path, pages, [&words] {
        std::string text;
        const uint32_t count = 6 + words.Below(7);
        for (uint32_t k = 0; k < count; ++k)
            text += (k ? " " : "") + words.Next();
        return text;
    });
}

// The transcripts' folder: kTranscripts files, and each linked under
// kTenfold names for the tenfold build.
const std::string& Transcripts()
{
    static const std::string folder = [] {
        const std::string f = Root() + "/ptx";
        ::mkdir(f.c_str(), 0700);
        for (int t = 1; t <= kTranscripts; ++t) {
            const std::string name = f + "/" + std::to_string(t) + ".ptx";
            WriteTranscript(name, kPages, uint32_t(t) * 2654435761u);
            for (int copy = 1; copy < kTenfold; ++copy)
                fsys::create_hard_link(name, f + "/" + std::to_string(copy * kTranscripts + t) + ".ptx");
        }
        return f;
    }();
    return folder;
}

// --- the prose ---

constexpr size_t kProseWords = 4000000;

// The changelogs' lines in path order, printable ASCII only (other bytes
// become blanks), blank lines left out, until kProseWords words.
std::vector<std::string> ProseLines()
{
    const char* given = std::getenv("QV_WORDINDEX_PROSE");
    const std::string top = given ? given : "/usr/share/doc";
    std::vector<std::string> files;
    std::error_code ignored;
    for (fsys::recursive_directory_iterator it(top, ignored), end; it != end; it.increment(ignored)) {
        const std::string name = it->path().filename();
        if (name.starts_with("changelog") && name.ends_with(".gz") && it->is_regular_file(ignored))
            files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    std::vector<std::string> lines;
    size_t words = 0;
    char buffer[4096];
    for (const std::string& file : files) {
        gzFile in = gzopen(file.c_str(), "rb");
        if (in == nullptr)
            continue;
        while (words < kProseWords && gzgets(in, buffer, sizeof buffer) != nullptr) {
            std::string line;
            bool blank = true;
            for (const char* c = buffer; *c != 0; ++c) {
                const bool printable = *c > ' ' && *c < 0x7F;
                if (printable || !blank)
                    line.push_back(printable ? *c : ' ');
                if (!printable && !blank)
                    ++words;
                blank = !printable;
            }
            while (!line.empty() && line.back() == ' ')
                line.pop_back();
            if (line.empty())
                continue;
            if (blank)
                ++words;
            lines.push_back(std::move(line));
        }
        gzclose(in);
        if (words >= kProseWords)
            break;
    }
    std::printf("prose: %zu changelogs, %zu lines, about %zu words\n", files.size(), lines.size(), words);
    return lines;
}

// The prose's folder: its lines as transcripts of kPages pages; the count
// made is left in g_proseTranscripts.
int g_proseTranscripts = 0;
const std::string& ProseTranscripts()
{
    static const std::string folder = [] {
        const std::string f = Root() + "/prose";
        ::mkdir(f.c_str(), 0700);
        const std::vector<std::string> lines = ProseLines();
        const size_t perTranscript = size_t(kPages) * kLinesPerPage;
        for (size_t first = 0; first < lines.size(); first += perTranscript) {
            size_t at = first;
            ++g_proseTranscripts;
            WriteTranscriptOf(f + "/" + std::to_string(g_proseTranscripts) + ".ptx", kPages,
                              [&] { return at < lines.size() ? lines[at++] : std::string(); });
        }
        return f;
    }();
    return folder;
}

// A corpus: its transcripts' folder and count.
struct Corpus {
    std::string folder;
    int count;
};
Corpus Generated()
{
    return {Transcripts(), kTranscripts};
}
Corpus Prose()
{
    const std::string& folder = ProseTranscripts();
    return {folder, g_proseTranscripts};
}

std::string DocPath(int number, const std::string& folder = Transcripts())
{
    return folder + "/" + std::to_string(number) + ".ptx";
}

// --- the builds ---

struct OurIndex {
    std::string base;
    std::string nativeBase;  // the same folder as the measures walk it
    std::unique_ptr<qvtest::CMemorySearchDelegate> delegate;
    std::unique_ptr<CSearchClient> engine;
};

// A fresh base folder and an engine over it, documents 1..count waiting.
OurIndex PrepareOurs(const std::string& name, int count)
{
    OurIndex ix;
    std::error_code ignored;
    fsys::remove_all(Root() + "/" + name, ignored);
    ix.base = Root() + "\\" + name + "\\";
    ix.nativeBase = Root() + "/" + name + "/";
    if (!CCreateSearchFiles::PrepareIndexFolder(ix.base))
        std::abort();
    ix.delegate = std::make_unique<qvtest::CMemorySearchDelegate>();
    ix.delegate->AddBuild(0, 1);
    for (int d = 1; d <= count; ++d)
        ix.delegate->AddDocumentRow(uint32_t(d), 1, kDocStatusToIndex, std::to_string(d) + ".ptx");
    ix.engine = std::make_unique<CSearchClient>(ix.delegate.get(), false);
    if (ix.engine->Open(ix.base, false, nullptr) != ESCR_OK)
        std::abort();
    return ix;
}

bool BuildOurs(OurIndex& ix, const std::string& transcripts = Transcripts())
{
    // A folder for each of the document types 1 to 5.
    std::vector<CDocumentDir> folders;
    for (uint32_t type = 1; type <= 5; ++type)
        folders.push_back({type, transcripts + "/"});
    CBuildProgress silent;
    return ix.engine->BuildIndex(&silent, uint32_t(folders.size()), folders.data(), Root() + "/noise.txt", 0,
                                 nullptr) == ESCR_OK;
}

qvpeer::DocTokens Tokens(int number, const std::string& folder = Transcripts())
{
    CPtxFileIndexer indexer;
    if (indexer.IndexLines(nullptr, DocPath(number, folder)) != kIndexerOk)
        std::abort();
    return qvpeer::TokensOf(indexer, uint32_t(number));
}

void BuildXapian(qvpeer::XapianIndex& xapian, int count, const std::string& folder = Transcripts())
{
    for (int d = 1; d <= count; ++d)
        xapian.Add(Tokens(d, folder));
    xapian.Commit();
}

void BuildFts5(qvpeer::Fts5Index& fts5, int count, const std::string& folder = Transcripts())
{
    fts5.Begin();
    for (int d = 1; d <= count; ++d)
        fts5.Add(Tokens(d, folder));
    fts5.Commit();
}

uint64_t FolderBytes(const std::string& native)
{
    uint64_t total = 0;
    std::error_code ignored;
    for (const auto& e : fsys::recursive_directory_iterator(native, ignored))
        if (e.is_regular_file())
            total += e.file_size();
    return total;
}

struct Sizes {
    uint64_t ours = 0, floor = 0, occurrences = 0, xapian = 0, fts5 = 0;
    uint64_t places = 0;  // the blocks' places files, a cache among ours
    std::string kinds;
};
Sizes g_sizes;

// Our folder's bytes and the format's floor: 32 bytes an occurrence (its
// block row and wheel row), the word texts (the index's and the wheel's),
// a line row per line.
void MeasureOurs(const OurIndex& ix)
{
    const std::string& base = ix.nativeBase;
    const std::string active = base + std::to_string(ix.engine->GetActiveBuildID()) + "/";
    g_sizes.ours = FolderBytes(base);
    g_sizes.places = 0;
    uint64_t occurrences = 0, texts = 0;
    for (const auto& e : fsys::directory_iterator(active)) {
        const std::string name = e.path().filename();
        if (name.ends_with(".wix"))
            occurrences += e.file_size() / sizeof(SWordIndexRow);
        if (name == "text.idx")
            texts += e.file_size();
        if (name.ends_with(".wpl"))
            g_sizes.places += e.file_size();
    }
    for (const auto& e : fsys::directory_iterator(base + "wheel"))
        if (e.path().extension() == ".wrd")
            texts += e.file_size();
    const uint64_t lines = fsys::file_size(active + "page.idx") / sizeof(SPageIndexRow);
    // Bytes by kind of file ("n.idx" counts as ".idx"), to see where the
    // folder goes beyond the floor.
    std::map<std::string, uint64_t> kinds;
    std::error_code ignored;
    for (const auto& e : fsys::recursive_directory_iterator(base, ignored))
        if (e.is_regular_file()) {
            const std::string name = e.path().filename();
            const bool numbered = !name.empty() && std::isdigit(static_cast<unsigned char>(name[0]));
            const std::string where = e.path().parent_path().filename();
            kinds[(where == "wheel" ? "wheel/" : "") + (numbered ? "n" + e.path().extension().string() : name)] +=
                e.file_size();
        }
    if (const char* keep = std::getenv("QV_WORDINDEX_KEEP"))
        fsys::copy(base, keep, fsys::copy_options::recursive | fsys::copy_options::overwrite_existing, ignored);
    g_sizes.kinds.clear();
    for (const auto& [kind, bytes] : kinds)
        g_sizes.kinds += kind + " " + std::to_string(bytes) + "; ";
    g_sizes.occurrences = occurrences;
    g_sizes.floor = 32 * occurrences + texts + lines * sizeof(SPageIndexRow);
}

void BM_BuildOurs(benchmark::State& state)
{
    const int count = int(state.range(0));
    Transcripts();
    for (auto _ : state) {
        state.PauseTiming();
        OurIndex ix = PrepareOurs("build", count);
        state.ResumeTiming();
        if (!BuildOurs(ix)) {
            state.SkipWithError("BuildIndex failed");
            break;
        }
        state.PauseTiming();
        if (count == kTranscripts)
            MeasureOurs(ix);
        ix.engine.reset();
        std::error_code ignored;
        fsys::remove_all(Root() + "/build", ignored);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuildOurs)->Arg(kTranscripts)->Arg(kTranscripts * kTenfold)->Iterations(1)->Apply(qvbench::Repeated<3>);

void BM_BuildXapian(benchmark::State& state)
{
    Transcripts();
    const std::string folder = Root() + "/xapian-build";
    for (auto _ : state) {
        state.PauseTiming();
        std::error_code ignored;
        fsys::remove_all(folder, ignored);
        state.ResumeTiming();
        {
            qvpeer::XapianIndex xapian(folder);
            BuildXapian(xapian, kTranscripts);
        }
        state.PauseTiming();
        g_sizes.xapian = FolderBytes(folder);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuildXapian)->Arg(kTranscripts)->Iterations(1)->Apply(qvbench::Repeated<3>);

void BM_BuildFts5(benchmark::State& state)
{
    Transcripts();
    const std::string file = Root() + "/fts5-build.sqlite";
    for (auto _ : state) {
        state.PauseTiming();
        std::error_code ignored;
        fsys::remove(file, ignored);
        state.ResumeTiming();
        {
            qvpeer::Fts5Index fts5(file);
            BuildFts5(fts5, kTranscripts);
        }
        state.PauseTiming();
        g_sizes.fts5 = fsys::file_size(file);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuildFts5)->Arg(kTranscripts)->Iterations(1)->Apply(qvbench::Repeated<3>);

// --- queries on the 100-transcript index and on the prose ---

// The query words of a corpus: frequent ones (of the 50 most frequent),
// middling ones and a rare one, by their frequency ranks.
struct QueryWords {
    std::string f1, f2, m1, m2, m3, rare;
};
constexpr int kRankF1 = 2, kRankF2 = 5, kRankM1 = 300, kRankM2 = 600, kRankM3 = 900, kRankRare = 15000;

QueryWords GeneratedWords()
{
    return {Word(kRankF1), Word(kRankF2), Word(kRankM1), Word(kRankM2), Word(kRankM3), Word(kRankRare)};
}

// The prose's words of letters alone (so that no query word reads as a
// number) by their counts in the index's tokens, most frequent first,
// ties by text.
QueryWords RankedWords(int count, const std::string& folder)
{
    std::unordered_map<std::string, size_t> counts;
    for (int d = 1; d <= count; ++d)
        for (std::string& w : Tokens(d, folder).words)
            ++counts[std::move(w)];
    std::vector<std::pair<size_t, std::string>> ranked;
    for (auto& [w, n] : counts)
        if (std::all_of(w.begin(), w.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
            ranked.emplace_back(n, w);
    std::sort(ranked.begin(), ranked.end(),
              [](const auto& a, const auto& b) { return a.first != b.first ? a.first > b.first : a.second < b.second; });
    if (ranked.empty())
        std::abort();
    auto at = [&](int r) -> const std::string& { return ranked[std::min<size_t>(size_t(r), ranked.size() - 1)].second; };
    std::printf("prose query words: %s %s %s %s %s %s (of %zu words)\n", at(kRankF1).c_str(), at(kRankF2).c_str(),
                at(kRankM1).c_str(), at(kRankM2).c_str(), at(kRankM3).c_str(), at(kRankRare).c_str(), ranked.size());
    return {at(kRankF1), at(kRankF2), at(kRankM1), at(kRankM2), at(kRankM3), at(kRankRare)};
}

struct Query {
    const char* label;
    std::string ours;
    std::string fts5;
    std::function<Xapian::Query()> xapian;
};

Xapian::Query Term(const std::string& w)
{
    return Xapian::Query(w);
}
Xapian::Query Pair(Xapian::Query::op op, const std::string& a, const std::string& b, Xapian::termcount window = 0)
{
    const std::vector<Xapian::Query> t = {Term(a), Term(b)};
    return Xapian::Query(op, t.begin(), t.end(), window);
}
std::string Quoted(const std::string& w)
{
    return "\"" + w + "\"";
}

constexpr int kQueryKinds = 11;

std::vector<Query> MakeQueries(const QueryWords& q)
{
    const std::string f1 = q.f1, f2 = q.f2, m1 = q.m1, m2 = q.m2, m3 = q.m3, rare = q.rare;
    const std::string prefix = m1.substr(0, 4);
    return {
        {"word, rare", rare, Quoted(rare), [=] { return Term(rare); }},
        {"word, frequent", f1, Quoted(f1), [=] { return Term(f1); }},
        {"AND", m1 + " & " + m2, Quoted(m1) + " AND " + Quoted(m2),
         [=] { return Xapian::Query(Xapian::Query::OP_AND, Term(m1), Term(m2)); }},
        {"OR", m1 + " " + m2, Quoted(m1) + " OR " + Quoted(m2),
         [=] { return Xapian::Query(Xapian::Query::OP_OR, Term(m1), Term(m2)); }},
        {"BUT NOT", m1 + " % " + m2, Quoted(m1) + " NOT " + Quoted(m2),
         [=] { return Xapian::Query(Xapian::Query::OP_AND_NOT, Term(m1), Term(m2)); }},
        {"prefix", prefix + "!", Quoted(prefix) + " *",
         [=] { return Xapian::Query(Xapian::Query::OP_WILDCARD, prefix); }},
        {"phrase, two words", "\"" + f1 + " " + m1 + "\"", "\"" + f1 + " " + m1 + "\"",
         [=] { return Pair(Xapian::Query::OP_PHRASE, f1, m1); }},
        {"phrase, three words", "\"" + f1 + " " + f2 + " " + m1 + "\"", "\"" + f1 + " " + f2 + " " + m1 + "\"",
         [=] {
             const std::vector<Xapian::Query> t = {Term(f1), Term(f2), Term(m1)};
             return Xapian::Query(Xapian::Query::OP_PHRASE, t.begin(), t.end());
         }},
        {"/5", m1 + " /5 " + m3, "NEAR(" + Quoted(m1) + " " + Quoted(m3) + ", 4)",
         [=] { return Pair(Xapian::Query::OP_NEAR, m1, m3, 6); }},
        {"phrase, two frequent", "\"" + f1 + " " + f2 + "\"", "\"" + f1 + " " + f2 + "\"",
         [=] { return Pair(Xapian::Query::OP_PHRASE, f1, f2); }},
        {"/5, two frequent", f1 + " /5 " + f2, "NEAR(" + Quoted(f1) + " " + Quoted(f2) + ", 4)",
         [=] { return Pair(Xapian::Query::OP_NEAR, f1, f2, 6); }},
    };
}

struct QueryIndexes {
    OurIndex ours;
    std::unique_ptr<qvpeer::Fts5Index> fts5;
    std::unique_ptr<qvpeer::XapianIndex> xapian;
    std::vector<Query> queries;
};

// The three indexes of a corpus and its queries, made once, when the
// corpus's first query benchmark runs.
QueryIndexes MakeIndexes(const std::string& name, const Corpus& corpus, const QueryWords& words)
{
    QueryIndexes q;
    q.ours = PrepareOurs(name, corpus.count);
    if (!BuildOurs(q.ours, corpus.folder))
        std::abort();
    q.ours.engine->SetMaxResults(UINT32_MAX);
    q.ours.engine->GetNoiseWords().CopyFrom(NoiseWordList());
    q.fts5 = std::make_unique<qvpeer::Fts5Index>(Root() + "/fts5-" + name + ".sqlite");
    BuildFts5(*q.fts5, corpus.count, corpus.folder);
    q.xapian = std::make_unique<qvpeer::XapianIndex>(Root() + "/xapian-" + name);
    BuildXapian(*q.xapian, corpus.count, corpus.folder);
    q.queries = MakeQueries(words);
    return q;
}

QueryIndexes& Indexes()
{
    static QueryIndexes ix = MakeIndexes("query", Generated(), GeneratedWords());
    return ix;
}
QueryIndexes& ProseIndexes()
{
    static QueryIndexes ix = [] {
        const Corpus prose = Prose();
        return MakeIndexes("prosequery", prose, RankedWords(prose.count, prose.folder));
    }();
    return ix;
}

void QueryOurs(benchmark::State& state, QueryIndexes& ix)
{
    const Query& q = ix.queries[size_t(state.range(0))];
    size_t hits = 0;
    for (auto _ : state) {
        CSearchResultSet results;
        if (ix.ours.engine->Search(q.ours, results, 0, 0x3F) != ESCR_OK) {
            state.SkipWithError("Search failed");
            break;
        }
        hits = results.GetRowCount();
    }
    state.counters["hits"] = double(hits);
}

void QueryFts5(benchmark::State& state, QueryIndexes& ix)
{
    const Query& q = ix.queries[size_t(state.range(0))];
    size_t hits = 0;
    for (auto _ : state)
        hits = ix.fts5->CountHits(q.fts5);
    state.counters["hits"] = double(hits);
}

void QueryXapian(benchmark::State& state, QueryIndexes& ix)
{
    const Query& q = ix.queries[size_t(state.range(0))];
    size_t docs = 0;
    for (auto _ : state)
        docs = ix.xapian->Documents(q.xapian()).size();
    state.counters["docs"] = double(docs);
}

void BM_QueryOurs(benchmark::State& state)
{
    QueryOurs(state, Indexes());
}
void BM_QueryFts5(benchmark::State& state)
{
    QueryFts5(state, Indexes());
}
void BM_QueryXapian(benchmark::State& state)
{
    QueryXapian(state, Indexes());
}
void BM_ProseQueryOurs(benchmark::State& state)
{
    QueryOurs(state, ProseIndexes());
}
void BM_ProseQueryFts5(benchmark::State& state)
{
    QueryFts5(state, ProseIndexes());
}
void BM_ProseQueryXapian(benchmark::State& state)
{
    QueryXapian(state, ProseIndexes());
}

// The first query after each index is opened, as a new session meets it:
// ours a fresh engine over the built folder, FTS5 a fresh connection,
// Xapian a fresh read-only database, the page cache warm for all three.
// Only the query is timed (the open is not, on every side alike: what each
// open leaves to the first query, our tables' opening and FTS5's reading of
// its schema, is timed with the query); the
// three take turns within a pass, and the median of the passes is the
// figure.
constexpr int kFirstQueryPasses = 7;
// QV_WORDINDEX_FIRST_PASSES=n runs n passes instead, for profiling.
int FirstQueryPasses()
{
    static const int passes = [] {
        const char* s = std::getenv("QV_WORDINDEX_FIRST_PASSES");
        return s != nullptr && std::atoi(s) > 0 ? std::atoi(s) : kFirstQueryPasses;
    }();
    return passes;
}
std::map<std::string, std::vector<double>> g_firstQuery;  // ms by "<corpus>/<peer>/<kind>"

template <class F>
double Milliseconds(const F& run)
{
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void FirstQueries(benchmark::State& state, QueryIndexes& ix, const std::string& name, const char* corpus)
{
    const int k = int(state.range(0));
    const Query& q = ix.queries[size_t(k)];
    const std::string key = "/" + std::to_string(k);
    for (auto _ : state) {
        state.PauseTiming();
        for (int pass = 0; pass < FirstQueryPasses(); ++pass) {
            {
                CSearchClient engine(ix.ours.delegate.get(), false);
                if (engine.Open(ix.ours.base, false, nullptr) != ESCR_OK) {
                    state.SkipWithError("Open failed");
                    return;
                }
                engine.SetMaxResults(UINT32_MAX);
                engine.GetNoiseWords().CopyFrom(NoiseWordList());
                CSearchResultSet results;
                int32_t rc = ESCR_OK;
                g_firstQuery[corpus + std::string("/ours") + key].push_back(
                    Milliseconds([&] { rc = engine.Search(q.ours, results, 0, 0x3F); }));
                if (rc != ESCR_OK) {
                    state.SkipWithError("Search failed");
                    return;
                }
            }
            {
                qvpeer::Fts5Index fts5(Root() + "/fts5-" + name + ".sqlite", true);
                size_t hits = 0;
                g_firstQuery[corpus + std::string("/fts5") + key].push_back(
                    Milliseconds([&] { hits = fts5.CountHits(q.fts5); }));
                benchmark::DoNotOptimize(hits);
            }
            {
                Xapian::Database xapian(Root() + "/xapian-" + name);
                size_t docs = 0;
                g_firstQuery[corpus + std::string("/xapian") + key].push_back(Milliseconds([&] {
                    Xapian::Enquire enquire(xapian);
                    enquire.set_query(q.xapian());
                    enquire.set_weighting_scheme(Xapian::BoolWeight());
                    docs = enquire.get_mset(0, xapian.get_doccount()).size();
                }));
                benchmark::DoNotOptimize(docs);
            }
        }
        state.ResumeTiming();
    }
}

void BM_FirstQuery(benchmark::State& state)
{
    FirstQueries(state, Indexes(), "query", "");
}
void BM_ProseFirstQuery(benchmark::State& state)
{
    FirstQueries(state, ProseIndexes(), "prosequery", "Prose");
}

// Median, fastest and slowest of a first query's passes; none when not run.
struct FirstFigures {
    double median, fastest, slowest;
};
std::optional<FirstFigures> First(const std::string& key)
{
    auto it = g_firstQuery.find(key);
    if (it == g_firstQuery.end() || it->second.empty())
        return std::nullopt;
    std::vector<double> v = it->second;
    std::sort(v.begin(), v.end());
    return FirstFigures{v[v.size() / 2], v.front(), v.back()};
}

// Each query kind by the three indexes in turn, so that a change in the
// machine's load between kinds falls on all three alike; each warmed up
// first (the first query of an index reads what it keeps between queries).
void RegisterQueries()
{
    using Run = void (*)(benchmark::State&);
    const std::pair<const char*, Run> corpora[][3] = {
        {{"BM_QueryOurs", &BM_QueryOurs}, {"BM_QueryFts5", &BM_QueryFts5}, {"BM_QueryXapian", &BM_QueryXapian}},
        {{"BM_ProseQueryOurs", &BM_ProseQueryOurs},
         {"BM_ProseQueryFts5", &BM_ProseQueryFts5},
         {"BM_ProseQueryXapian", &BM_ProseQueryXapian}},
    };
    for (const auto& corpus : corpora)
        for (int k = 0; k < kQueryKinds; ++k)
            for (const auto& [name, run] : corpus)
                benchmark::RegisterBenchmark(name, run)
                    ->Arg(k)
                    ->MinWarmUpTime(0.05)
                    ->MinTime(0.2)
                    ->Apply(qvbench::Repeated<3>);
    for (auto [name, run] : {std::pair{"BM_FirstQuery", &BM_FirstQuery}, std::pair{"BM_ProseFirstQuery", &BM_ProseFirstQuery}})
        benchmark::RegisterBenchmark(name, run)->DenseRange(0, kQueryKinds - 1)->Iterations(1)->Unit(
            benchmark::kMillisecond);
}

// --- a 5,000-page transcript ready to show ---

const std::string& LongTranscript()
{
    static const std::string path = [] {
        const std::string p = Root() + "/long.ptx";
        WriteTranscript(p, kLongPages, 77);
        return p;
    }();
    return path;
}

// The item's index as the word index manager makes it, then the word
// list's first 50 words: their texts and every reference's result row
// with its context.
void BM_ReadyToShow(benchmark::State& state)
{
    const std::string& path = LongTranscript();
    const std::string base = Root() + "\\item\\";
    size_t references = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!CCreateSearchFiles::PrepareIndexFolder(base))
            std::abort();
        state.ResumeTiming();
        CSearchClient engine;
        const NoiseWordList none;
        if (engine.Open(base, false, nullptr) != ESCR_OK || engine.BuildDocumentIndex(path, 1, &none) != ESCR_OK) {
            state.SkipWithError("build failed");
            break;
        }
        CSearchWordWheel wheel;
        CSearchWordTexts texts;
        engine.GetWordWheel(1, 1, &wheel, &texts);
        // The rows of the first 50 words: runs of one word id.
        uint32_t rows = 0, words = 0, last = 0;
        for (const SWordWheelRow* r = wheel.First(); r != nullptr; r = wheel.Next(), ++rows) {
            if (rows == 0 || r->wordId != last) {
                if (++words > 50)
                    break;
                last = r->wordId;
            }
        }
        CSearchResultSet results;
        engine.SearchFromWheel(&wheel, 0, rows, 1, &results);
        references = results.GetRowCount();
    }
    state.counters["references"] = double(references);
}
BENCHMARK(BM_ReadyToShow)->Iterations(1)->Apply(qvbench::Repeated<3>);

void BM_ReadEveryPage(benchmark::State& state)
{
    const std::string& path = LongTranscript();
    size_t bytes = 0;
    for (auto _ : state) {
        CTXSessionMgr sessions;
        CTXFile* file = sessions.OpenSession(path);
        if (file == nullptr) {
            state.SkipWithError("open failed");
            break;
        }
        bytes = 0;
        const uint32_t pages = file->GetPageCount();
        for (uint32_t p = 0; p < pages; ++p) {
            CTranscriptPage* page = file->GetPage(p);
            if (page == nullptr)
                break;
            for (CNumberedLine* line = page->GetFirstLine(); line != nullptr; line = line->GetNext())
                bytes += line->GetTextView().size();
            file->ReleasePage(page);
            file->FreePageCache();
        }
        (void)sessions.CloseSession(file);  // the transcript was only read
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["text_bytes"] = double(bytes);
}
BENCHMARK(BM_ReadEveryPage)->Iterations(1)->Apply(qvbench::Repeated<3>);

std::string Name(const char* bench, int arg)
{
    return std::string(bench) + "/" + std::to_string(arg);
}

void Summary(const qvbench::SummaryReporter& r)
{
    using qvbench::Ratio;
    using qvbench::Spread;
    std::printf("\nWord index, medians of 3 runs in ms (fastest-slowest)\n");
    const auto ours = r.Find(Name("BM_BuildOurs", kTranscripts));
    const auto xapian = r.Find(Name("BM_BuildXapian", kTranscripts));
    const auto fts5 = r.Find(Name("BM_BuildFts5", kTranscripts));
    const auto tenfold = r.Find(Name("BM_BuildOurs", kTranscripts * kTenfold));
    if (ours && xapian)
        std::printf("build of %d transcripts of %d pages: ours %.0f (%s), Xapian %.0f (%s): ratio %.2f "
                    "(target <= 1.5)\n",
                    kTranscripts, kPages, *ours, Spread(Name("BM_BuildOurs", kTranscripts)).c_str(), *xapian,
                    Spread(Name("BM_BuildXapian", kTranscripts)).c_str(), Ratio(*ours, *xapian));
    if (ours && fts5)
        std::printf("build of %d transcripts of %d pages: ours %.0f, FTS5 %.0f (%s): ratio %.2f (target <= 1.5)\n",
                    kTranscripts, kPages, *ours, *fts5, Spread(Name("BM_BuildFts5", kTranscripts)).c_str(),
                    Ratio(*ours, *fts5));
    if (ours && tenfold)
        std::printf("build of ten times the text: %.0f (%s) against %.0f: ratio %.2f (target <= 12)\n", *tenfold,
                    Spread(Name("BM_BuildOurs", kTranscripts * kTenfold)).c_str(), *ours, Ratio(*tenfold, *ours));
    if (g_sizes.ours)
        std::printf("sizes: ours %.1f MB (%llu occurrences), the format's floor %.1f MB: ratio %.3f (target <= 1.1); "
                    "of ours, the blocks' places files %.1f MB: without them %.3f\n",
                    g_sizes.ours / 1e6, static_cast<unsigned long long>(g_sizes.occurrences), g_sizes.floor / 1e6,
                    Ratio(double(g_sizes.ours), double(g_sizes.floor)), g_sizes.places / 1e6,
                    Ratio(double(g_sizes.ours - g_sizes.places), double(g_sizes.floor)));
    if (g_sizes.ours)
        std::printf("sizes: ours by kind of file (bytes): %s\n", g_sizes.kinds.c_str());
    if (g_sizes.ours && g_sizes.xapian)
        std::printf("sizes: ours against Xapian's %.1f MB: ratio %.2f (reported)\n", g_sizes.xapian / 1e6,
                    Ratio(double(g_sizes.ours), double(g_sizes.xapian)));
    if (g_sizes.ours && g_sizes.fts5)
        std::printf("sizes: ours against FTS5's %.1f MB: ratio %.2f (reported)\n", g_sizes.fts5 / 1e6,
                    Ratio(double(g_sizes.ours), double(g_sizes.fts5)));
    const std::vector<Query> labels = MakeQueries(GeneratedWords());
    for (const char* corpus : {"", "Prose"}) {
        std::printf("%s\n", *corpus ? "queries on the prose:" : "queries on the generated transcripts:");
        for (int k = 0; k < kQueryKinds; ++k) {
            const std::string ours = std::string("BM_") + corpus + "QueryOurs";
            const std::string fts5 = std::string("BM_") + corpus + "QueryFts5";
            const std::string xapian = std::string("BM_") + corpus + "QueryXapian";
            const auto a = r.Find(Name(ours.c_str(), k));
            const auto b = r.Find(Name(fts5.c_str(), k));
            const auto c = r.Find(Name(xapian.c_str(), k));
            if (!a || !b) {
                std::printf("query %-22s (not run)\n", labels[size_t(k)].label);
                continue;
            }
            std::printf("query %-22s ours %9.3f (%s)  FTS5 %9.3f (%s)  ratio %.2f (target <= 1.5)",
                        labels[size_t(k)].label, *a, Spread(Name(ours.c_str(), k)).c_str(), *b,
                        Spread(Name(fts5.c_str(), k)).c_str(), Ratio(*a, *b));
            if (c)
                std::printf("  Xapian %9.3f: ratio %.2f", *c, Ratio(*a, *c));
            std::printf("\n");
        }
        std::printf("%s, the first query after the open (open not timed), medians of %d passes in ms "
                    "(fastest-slowest):\n",
                    *corpus ? "prose" : "generated", FirstQueryPasses());
        for (int k = 0; k < kQueryKinds; ++k) {
            const std::string at = std::string(corpus) + "/%s/" + std::to_string(k);
            auto figures = [&](const char* peer) {
                char key[64];
                std::snprintf(key, sizeof key, at.c_str(), peer);
                return First(key);
            };
            const auto a = figures("ours");
            const auto b = figures("fts5");
            const auto c = figures("xapian");
            if (!a || !b || !c) {
                std::printf("first %-22s (not run)\n", labels[size_t(k)].label);
                continue;
            }
            std::printf("first %-22s ours %9.3f (%.3f-%.3f)  FTS5 %9.3f (%.3f-%.3f)  ratio %.2f (target <= 1.5)"
                        "  Xapian %9.3f: ratio %.2f\n",
                        labels[size_t(k)].label, a->median, a->fastest, a->slowest, b->median, b->fastest, b->slowest,
                        Ratio(a->median, b->median), c->median, Ratio(a->median, c->median));
        }
    }
    const auto show = r.Find("BM_ReadyToShow");
    const auto read = r.Find("BM_ReadEveryPage");
    if (show && read)
        std::printf("%d-page transcript's word index ready to show %.0f (%s) against reading every page %.0f (%s): "
                    "ratio %.2f (target <= 3)\n",
                    kLongPages, *show, Spread("BM_ReadyToShow").c_str(), *read, Spread("BM_ReadEveryPage").c_str(),
                    Ratio(*show, *read));
    std::error_code ignored;
    fsys::remove_all(Root(), ignored);
}

}  // namespace

int main(int argc, char** argv)
{
    RegisterQueries();
    // For profiling the query phase alone: QV_WORDINDEX_PROFILE_SECONDS=s
    // adds BM_ProfileQueryOurs/k and BM_ProfileProseQueryOurs/k, each query
    // run for s seconds once.
    if (const char* s = std::getenv("QV_WORDINDEX_PROFILE_SECONDS"))
        for (auto [name, run] : {std::pair{"BM_ProfileQueryOurs", &BM_QueryOurs},
                                 std::pair{"BM_ProfileProseQueryOurs", &BM_ProseQueryOurs}})
            benchmark::RegisterBenchmark(name, run)
                ->DenseRange(0, kQueryKinds - 1)
                ->MinTime(std::atof(s))
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond);
    return qvbench::RunWithSummary(argc, argv, qvbench::Median, Summary);
}
