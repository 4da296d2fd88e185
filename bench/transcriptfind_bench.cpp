// The find of a transcript window on real prose nobody here wrote, against
// SQLite FTS5 doing the same at the same scope.
//   - The corpus: one transcript of 5,000 pages of 25 lines made of text
//     already on the machine: the licences in /usr/share/common-licenses,
//     Perl's manual pages (/usr/share/perl/*/**.pod) and the packages'
//     copyright files and plain READMEs under /usr/share/doc (each text
//     once), printable
//     ASCII, the lines of sentences only (no file lists, tables or code),
//     long lines wrapped at a blank.
//   - Ours: the transcript's word index as the program makes it (the word
//     index manager's item index, one document), each query run as the
//     window's find runs it: Search into the window's result table, then
//     every row's point read, as the hits are handed to the view.
//   - FTS5: one table holding the transcript as one row (the scope of our
//     AND: both words in the one transcript), fed with our indexer's tokens,
//     as a competent user would: MATCH '"a" AND "b"', the instances read
//     back and each token of each turned into its point (page, line,
//     column), the places the user sees.
//   - The queries: AND of two middling words (the friendly case), AND of two
//     frequent words (the worst case: a sixth of the transcript's words),
//     a phrase of three words (the 200th most frequent run of three) and
//     the most frequent one (the worst case). Target: each at most 1.5
//     times FTS5.
// Three runs each, taking turns; median and spread (fastest-slowest).
// Environment: QV_FIND_DIR (default $TMPDIR or /tmp) for the data,
// QV_FIND_PROFILE_SECONDS (below).
#include "bench_report.h"
#include "peerindexes.h"

#include "search/searchclient.h"
#include "search/wordindexmanager.h"
#include "transcript/tests/ptxfixture.h"
#include "transcript/txpoint.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <unordered_map>

namespace {

namespace fsys = std::filesystem;

constexpr int kPages = 5000;
constexpr int kLinesPerPage = 25;
constexpr size_t kLineWidth = 72;

std::string Root()
{
    static const std::string root = [] {
        const char* given = std::getenv("QV_FIND_DIR");
        const char* tmp = std::getenv("TMPDIR");
        std::string folder = std::string(given ? given : tmp ? tmp : "/tmp") + "/qv-find-bench.XXXXXX";
        if (::mkdtemp(folder.data()) == nullptr)
            std::abort();
        return folder;
    }();
    return root;
}

// The text files of the corpus, in a fixed order, each text once.
std::vector<std::string> ProseFiles()
{
    std::vector<std::string> groups[4];
    std::error_code ignored;
    for (const auto& e : fsys::directory_iterator("/usr/share/common-licenses", ignored))
        if (e.is_regular_file(ignored))
            groups[0].push_back(e.path());
    for (fsys::recursive_directory_iterator it("/usr/share/perl", ignored), end; it != end; it.increment(ignored))
        if (it->path().extension() == ".pod" && it->is_regular_file(ignored))
            groups[1].push_back(it->path());
    for (fsys::recursive_directory_iterator it("/usr/share/doc", ignored), end; it != end; it.increment(ignored))
        if (it->is_regular_file(ignored)) {
            const std::string name = it->path().filename();
            if (name == "copyright")
                groups[2].push_back(it->path());
            else if ((name.starts_with("README") || name.ends_with(".txt")) && !name.ends_with(".gz"))
                groups[3].push_back(it->path());
        }
    std::vector<std::string> files;
    std::set<size_t> seen;
    for (auto& group : groups) {
        std::sort(group.begin(), group.end());
        for (const std::string& f : group) {
            std::ifstream in(f, std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            if (seen.insert(std::hash<std::string>()(text.str())).second)
                files.push_back(f);
        }
    }
    return files;
}

// A line of sentences, not a list of files, a table or code: four words
// or more, nine of ten of its characters letters, blanks or the marks of
// sentences.
bool IsProse(const std::string& line)
{
    size_t words = 0, textual = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        words += c != ' ' && (i == 0 || line[i - 1] == ' ');
        textual += std::isalpha(static_cast<unsigned char>(c)) || std::strchr(" ,.;:'\"?!()-", c) != nullptr;
    }
    return words >= 4 && textual * 10 >= line.size() * 9;
}

// The corpus's lines: printable ASCII (other bytes blanks), blanks run
// together, empty lines left out, lines wider than kLineWidth wrapped at a
// blank; as many as the transcript takes.
std::vector<std::string> ProseLines()
{
    const size_t wanted = size_t(kPages) * kLinesPerPage;
    std::vector<std::string> lines;
    const std::vector<std::string> files = ProseFiles();
    size_t used = 0;
    for (const std::string& f : files) {
        if (lines.size() >= wanted)
            break;
        ++used;
        std::ifstream in(f, std::ios::binary);
        std::string raw;
        while (lines.size() < wanted && std::getline(in, raw)) {
            std::string line;
            for (char c : raw) {
                const char k = c > ' ' && c < 0x7F ? c : ' ';
                if (k == ' ' && (line.empty() || line.back() == ' '))
                    continue;
                line.push_back(k);
            }
            while (!line.empty() && line.back() == ' ')
                line.pop_back();
            if (!IsProse(line))
                continue;
            while (line.size() > kLineWidth && lines.size() < wanted) {
                size_t cut = line.rfind(' ', kLineWidth);
                if (cut == std::string::npos || cut == 0)
                    cut = kLineWidth;
                lines.push_back(line.substr(0, cut));
                line.erase(0, cut + (cut < line.size() && line[cut] == ' ' ? 1 : 0));
            }
            if (!line.empty() && lines.size() < wanted)
                lines.push_back(std::move(line));
        }
    }
    std::printf("prose: %zu lines from %zu of %zu texts (licences, Perl's manual pages, copyright files, READMEs)\n",
                lines.size(), used, files.size());
    if (lines.size() < wanted / 2)
        std::abort();
    return lines;
}

const std::string& Transcript()
{
    static const std::string path = [] {
        const std::vector<std::string> lines = ProseLines();
        using namespace ptxfixture;
        Spec spec;
        size_t at = 0;
        for (int p = 1; p <= kPages && at < lines.size(); ++p) {
            Record record;
            for (int l = 1; l <= kLinesPerPage && at < lines.size(); ++l) {
                record.lines.push_back({uint16_t(l), lines[at++], {}});
                record.classes.push_back(int16_t(l % 2 ? 0x1002 : 0x1004));
            }
            spec.pages.push_back({uint32_t(p), EncodeRecord(record), {}, 0});
        }
        const std::string p = Root() + "/prose.ptx";
        if (!WriteFile(p, Build(spec, Root())))
            std::abort();
        return p;
    }();
    return path;
}

struct Query {
    const char* label;
    std::string ours;
    std::string fts5;
};

struct Indexes {
    CSimpleSearchClientUser manager;
    std::shared_ptr<CSearchSD> engine;
    std::unique_ptr<qvpeer::Fts5Index> fts5;
    qvpeer::DocTokens tokens;
    std::vector<Query> queries;
};

std::string Quoted(const std::string& w)
{
    return "\"" + w + "\"";
}

Indexes& TheIndexes()
{
    static Indexes& ix = *[] {
        auto* made = new Indexes;  // lives to the end: the manager removes its folder then
        Indexes& x = *made;
        const std::string& path = Transcript();
        x.engine = x.manager.GetSearchClientForItem(Root() + "\\index", "prose", 1, NativePath::FromNative(path));
        if (!x.engine)
            std::abort();
        CPtxFileIndexer indexer;
        if (indexer.IndexLines(nullptr, path) != kIndexerOk)
            std::abort();
        x.tokens = qvpeer::TokensOf(indexer, 1);
        x.fts5 = std::make_unique<qvpeer::Fts5Index>(Root() + "/fts5.sqlite");
        x.fts5->Begin();
        x.fts5->Add(x.tokens);
        x.fts5->Commit();
        // Words of letters alone by their counts, most frequent first.
        std::unordered_map<std::string, size_t> counts;
        for (const std::string& w : x.tokens.words)
            ++counts[w];
        std::vector<std::pair<size_t, std::string>> ranked;
        for (const auto& [w, n] : counts)
            if (std::all_of(w.begin(), w.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
                ranked.emplace_back(n, w);
        std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
            return a.first != b.first ? a.first > b.first : a.second < b.second;
        });
        auto at = [&](size_t r) { return ranked[std::min(r, ranked.size() - 1)]; };
        const auto f1 = at(2), f2 = at(5), m1 = at(300), m2 = at(600);
        // The phrases: runs of three words of letters, the most frequent
        // (the worst case) and the 200th most frequent.
        std::map<std::string, size_t> runs;
        const std::vector<std::string>& w = x.tokens.words;
        auto letters = [&](size_t i) {
            return std::all_of(w[i].begin(), w[i].end(), [](char c) { return c >= 'a' && c <= 'z'; });
        };
        for (size_t i = 2; i < w.size(); ++i)
            if (letters(i - 2) && letters(i - 1) && letters(i))
                ++runs[w[i - 2] + " " + w[i - 1] + " " + w[i]];
        std::vector<std::pair<size_t, std::string>> phrases;
        for (const auto& [text, n] : runs)
            phrases.emplace_back(n, text);
        std::sort(phrases.begin(), phrases.end(), [](const auto& a, const auto& b) {
            return a.first != b.first ? a.first > b.first : a.second < b.second;
        });
        const auto& top = phrases.front();
        const auto& middling = phrases[std::min<size_t>(200, phrases.size() - 1)];
        std::printf("phrases: \"%s\" (%zu), \"%s\" (%zu)\n", top.second.c_str(), top.first, middling.second.c_str(),
                    middling.first);
        std::printf("query words: %s (%zu), %s (%zu), %s (%zu), %s (%zu); %zu tokens\n", f1.second.c_str(),
                    f1.first, f2.second.c_str(), f2.first, m1.second.c_str(), m1.first, m2.second.c_str(), m2.first,
                    x.tokens.words.size());
        x.queries = {
            {"AND, middling", m1.second + " & " + m2.second, Quoted(m1.second) + " AND " + Quoted(m2.second)},
            {"AND, frequent", f1.second + " & " + f2.second, Quoted(f1.second) + " AND " + Quoted(f2.second)},
            {"phrase of three", Quoted(middling.second), Quoted(middling.second)},
            {"phrase, most frequent", Quoted(top.second), Quoted(top.second)},
        };
        return made;
    }();
    return ix;
}

// The window's find: the rows into its table, then every row's point.
size_t FindOurs(Indexes& ix, const Query& q, std::vector<CTranscriptPoint>& points)
{
    TLookupTable<SResultSetRow> results;
    if (ix.engine->Search(q.ours, results, 0, 0) != ESCR_OK)
        return SIZE_MAX;
    points.clear();
    points.reserve(results.GetRowCount());
    for (size_t i = 0; results.Seek(i); ++i)
        points.push_back(CTranscriptPoint(results.Current().position));
    return points.size();
}

// FTS5's match, its instances' tokens turned into their points.
size_t FindFts5(Indexes& ix, const Query& q, std::vector<CTranscriptPoint>& points)
{
    points.clear();
    for (const auto& [row, instances] : ix.fts5->Match(q.fts5))
        for (const qvpeer::Fts5Instance& i : instances)
            for (int t = i.offset; t < i.offset + i.size && size_t(t) < ix.tokens.positions.size(); ++t)
                points.push_back(CTranscriptPoint(ix.tokens.positions[size_t(t)]));
    return points.size();
}

std::map<std::string, size_t> g_hits;

void BM_FindOurs(benchmark::State& state)
{
    Indexes& ix = TheIndexes();
    const Query& q = ix.queries[size_t(state.range(0))];
    std::vector<CTranscriptPoint> points;
    size_t hits = 0;
    for (auto _ : state) {
        hits = FindOurs(ix, q, points);
        if (hits == SIZE_MAX) {
            state.SkipWithError("Search failed");
            return;
        }
    }
    g_hits["ours/" + std::to_string(state.range(0))] = hits;
    state.counters["hits"] = double(hits);
}

void BM_FindFts5(benchmark::State& state)
{
    Indexes& ix = TheIndexes();
    const Query& q = ix.queries[size_t(state.range(0))];
    std::vector<CTranscriptPoint> points;
    size_t hits = 0;
    for (auto _ : state)
        hits = FindFts5(ix, q, points);
    g_hits["fts5/" + std::to_string(state.range(0))] = hits;
    state.counters["hits"] = double(hits);
}

constexpr int kQueries = 4;

void Register()
{
    // For profiling the finds alone: QV_FIND_PROFILE_SECONDS=s adds
    // BM_ProfileFindOurs/k, each query run for s seconds once.
    if (const char* s = std::getenv("QV_FIND_PROFILE_SECONDS"))
        benchmark::RegisterBenchmark("BM_ProfileFindOurs", &BM_FindOurs)
            ->DenseRange(0, kQueries - 1)
            ->MinTime(std::atof(s))
            ->Unit(benchmark::kMicrosecond);
    for (int k = 0; k < kQueries; ++k)
        for (auto [name, run] : {std::pair{"BM_FindOurs", &BM_FindOurs}, std::pair{"BM_FindFts5", &BM_FindFts5}})
            benchmark::RegisterBenchmark(name, run)
                ->Arg(k)
                ->MinWarmUpTime(0.1)
                ->MinTime(0.3)
                ->Apply(qvbench::Repeated<3>)
                ->Unit(benchmark::kMicrosecond);
}

// "fastest-slowest" in ms, three places.
std::string SpreadMs(const std::string& name)
{
    std::optional<double> lo, hi;
    for (const auto& [run, value] : qvbench::Aggregates()) {
        if (!run.starts_with(name + "/"))
            continue;
        if (run.ends_with("_min"))
            lo = value;
        if (run.ends_with("_max"))
            hi = value;
    }
    if (!lo || !hi)
        return "?";
    char text[64];
    std::snprintf(text, sizeof text, "%.3f-%.3f", *lo / 1000, *hi / 1000);
    return text;
}

void Summary(const qvbench::SummaryReporter& r)
{
    std::printf("\nFind in a %d-page transcript of real prose, medians of 3 runs in ms (fastest-slowest)\n", kPages);
    const Indexes& ix = TheIndexes();
    for (int k = 0; k < kQueries; ++k) {
        const std::string ours = "BM_FindOurs/" + std::to_string(k);
        const std::string fts5 = "BM_FindFts5/" + std::to_string(k);
        const auto a = r.Find(ours);
        const auto b = r.Find(fts5);
        if (!a || !b) {
            std::printf("%-22s (not run)\n", ix.queries[size_t(k)].label);
            continue;
        }
        std::printf("%-22s ours %8.3f (%s)  FTS5 %8.3f (%s)  ratio %.2f (target <= 1.5)  hits %zu / %zu\n",
                    ix.queries[size_t(k)].label, *a / 1000, SpreadMs(ours).c_str(), *b / 1000,
                    SpreadMs(fts5).c_str(), qvbench::Ratio(*a, *b), g_hits["ours/" + std::to_string(k)],
                    g_hits["fts5/" + std::to_string(k)]);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    Register();
    const int status = qvbench::RunWithSummary(argc, argv, qvbench::Median, Summary);
    TheIndexes().engine.reset();
    TheIndexes().manager.ReleaseSearchClientForItem("prose");
    std::error_code ignored;
    fsys::remove_all(Root(), ignored);
    return status;
}
