// XMLDoc against xmllint on the same 50 MB document, timed in one run: our
// load against `xmllint --noout` (parse only), and our load and save against
// `xmllint --format --output` (parse and write). The document is generated
// in a temporary folder at start-up and removed at exit. The summary gives
// each pair's wall-clock time per pass (xmllint's includes starting the
// process, a few milliseconds) and the ratio ours / xmllint of the times:
// below 1 means ours is faster.
#include "util/xmldoc.h"

#include "bench/bench_report.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr size_t kDocumentBytes = size_t(50) << 20;

struct Workspace {
    Workspace()
    {
        const char* tmp = std::getenv("TMPDIR");
        folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/qv-xmlbench-XXXXXX";
        if (!::mkdtemp(folder.data()))
            std::abort();
        input = folder + "/input.xml";
        ours = folder + "/ours.xml";
        theirs = folder + "/xmllint.xml";
        Generate();
    }
    ~Workspace()
    {
        ::unlink(input.c_str());
        ::unlink(ours.c_str());
        ::unlink(theirs.c_str());
        ::rmdir(folder.c_str());
    }

    // A bundle-like document: items with attributes, text, escapes and
    // some nesting, about 50 MB.
    void Generate()
    {
        FILE* f = std::fopen(input.c_str(), "wb");
        if (!f)
            std::abort();
        std::mt19937 rng(3105);
        size_t written = static_cast<size_t>(
            std::fprintf(f, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Bundle name=\"bench\">\n"));
        char line[512];
        for (unsigned i = 0; written < kDocumentBytes; ++i) {
            const int n = std::snprintf(
                line, sizeof line,
                "  <Document id=\"d%u\" pages=\"%u\" path=\"C:\\Bundles\\%08x.tif\" kind=\"image\">\n"
                "    <Title>Exhibit %u &amp; attachments \xC3\xA9t\xC3\xA9</Title>\n"
                "    <Page n=\"1\" ocr=\"%08x\"/><Page n=\"2\" ocr=\"%08x\"/>\n"
                "  </Document>\n",
                i, static_cast<unsigned>(rng() % 500), static_cast<unsigned>(rng()), i, static_cast<unsigned>(rng()),
                static_cast<unsigned>(rng()));
            std::fwrite(line, 1, static_cast<size_t>(n), f);
            written += static_cast<size_t>(n);
        }
        written += static_cast<size_t>(std::fprintf(f, "</Bundle>\n"));
        std::fclose(f);
        bytes = written;
    }

    std::string folder, input, ours, theirs;
    size_t bytes = 0;
};

Workspace& Files()
{
    static Workspace workspace;
    return workspace;
}

bool Run(const std::vector<std::string>& args)
{
    return qvbench::RunQuietly(args) == 0;
}

void BM_Load_XMLDoc(benchmark::State& state)
{
    const Workspace& w = Files();
    for (auto _ : state) {
        XMLDoc doc;
        if (!doc.Load(w.input, true) || !doc.GetRootElement())
            state.SkipWithError("XMLDoc::Load failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * w.bytes));
}

void BM_Load_Xmllint(benchmark::State& state)
{
    const Workspace& w = Files();
    for (auto _ : state)
        if (!Run({"xmllint", "--noout", "--nonet", w.input}))
            state.SkipWithError("xmllint --noout failed");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * w.bytes));
}

void BM_LoadSave_XMLDoc(benchmark::State& state)
{
    const Workspace& w = Files();
    for (auto _ : state) {
        XMLDoc doc;
        if (!doc.Load(w.input, true) || !doc.SaveAs(w.ours))
            state.SkipWithError("XMLDoc load and save failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * w.bytes));
}

void BM_LoadSave_Xmllint(benchmark::State& state)
{
    const Workspace& w = Files();
    for (auto _ : state)
        if (!Run({"xmllint", "--nonet", "--format", "--output", w.theirs, w.input}))
            state.SkipWithError("xmllint --format failed");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * w.bytes));
}

// Save alone (the document loaded once), for the record.
void BM_Save_XMLDoc(benchmark::State& state)
{
    const Workspace& w = Files();
    XMLDoc doc;
    if (!doc.Load(w.input, true)) {
        state.SkipWithError("XMLDoc::Load failed");
        return;
    }
    for (auto _ : state)
        if (!doc.SaveAs(w.ours))
            state.SkipWithError("XMLDoc::SaveAs failed");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * w.bytes));
}

BENCHMARK(BM_Load_XMLDoc)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_Load_Xmllint)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_LoadSave_XMLDoc)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_LoadSave_Xmllint)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_Save_XMLDoc)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// Each pair's real time per pass, in milliseconds.
void PrintSummary(const qvbench::SummaryReporter& r)
{
    std::printf("\nours / xmllint (wall-clock ms per pass; ratio of times, below 1: ours faster)\n");
    std::printf("document: %.1f MB (1 MB = 2^20 bytes)\n", static_cast<double>(Files().bytes) / (1 << 20));
    r.PrintPair(32, "load vs xmllint --noout", "xmllint", "BM_Load_XMLDoc", "BM_Load_Xmllint");
    r.PrintPair(32, "load+save vs xmllint --format", "xmllint", "BM_LoadSave_XMLDoc", "BM_LoadSave_Xmllint");
    if (const std::optional<double> save = r.Find("BM_Save_XMLDoc"))
        std::printf("%-32s ours %8.1f\n", "save alone", *save);
}

}  // namespace

int main(int argc, char** argv)
{
    return qvbench::RunWithSummary(argc, argv, qvbench::RealTime, PrintSummary, [] { Files(); });
}
