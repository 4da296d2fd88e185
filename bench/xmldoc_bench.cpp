// XMLDoc against xmllint on the same 50 MB document, timed in one run. Both
// sides run as fresh processes (this program starts itself again for our
// side), so that each pass pays for starting a process and loading its
// libraries alike: our load against `xmllint --noout` (parse only), and our
// load and save against `xmllint --output` followed by an fsync of its
// output (parse and write the same bytes; xmllint never syncs, our save
// does, through the file-replacement primitive). The summary checks that
// both saves wrote the same bytes. Our load and our save inside this
// process are timed as well, for the record. The document is generated in
// a temporary folder at start-up and removed at exit. The summary gives
// each pair's wall-clock time per pass and the ratio ours / xmllint of the
// times: below 1 means ours is faster.
#include "util/xmldoc.h"

#include "bench/bench_report.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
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

// The option that makes this program our side's fresh process:
// `--child load INPUT` or `--child save INPUT OUTPUT`.
constexpr const char* kChildOption = "--child";

// This program started again as our side's process.
bool RunOurs(const std::vector<std::string>& childArgs)
{
    std::vector<std::string> args{"/proc/self/exe", kChildOption};
    args.insert(args.end(), childArgs.begin(), childArgs.end());
    return Run(args);
}

// The child's work; its exit status.
int Child(int argc, char** argv)
{
    XMLDoc doc;
    if (argc == 4 && std::strcmp(argv[2], "load") == 0)
        return doc.Load(argv[3], true) && doc.GetRootElement() ? 0 : 1;
    if (argc == 5 && std::strcmp(argv[2], "save") == 0)
        return doc.Load(argv[3], true) && doc.SaveAs(argv[4]) ? 0 : 1;
    return 2;
}

// Puts a finished file on the disk, as our save does for its own.
bool SyncFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

std::optional<std::string> Contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void BM_Load_Ours(benchmark::State& state)
{
    const Workspace& w = Files();
    for (auto _ : state)
        if (!RunOurs({"load", w.input}))
            state.SkipWithError("XMLDoc::Load failed");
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

void BM_LoadSave_Ours(benchmark::State& state)
{
    const Workspace& w = Files();
    for (auto _ : state)
        if (!RunOurs({"save", w.input, w.ours}))
            state.SkipWithError("XMLDoc load and save failed");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * w.bytes));
}

void BM_LoadSave_Xmllint(benchmark::State& state)
{
    const Workspace& w = Files();
    for (auto _ : state)
        if (!Run({"xmllint", "--nonet", "--output", w.theirs, w.input}) || !SyncFile(w.theirs))
            state.SkipWithError("xmllint --output failed");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * w.bytes));
}

// Load alone inside this process, for the record.
void BM_LoadInProcess_XMLDoc(benchmark::State& state)
{
    const Workspace& w = Files();
    for (auto _ : state) {
        XMLDoc doc;
        if (!doc.Load(w.input, true) || !doc.GetRootElement())
            state.SkipWithError("XMLDoc::Load failed");
    }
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

BENCHMARK(BM_Load_Ours)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_Load_Xmllint)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_LoadSave_Ours)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_LoadSave_Xmllint)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_LoadInProcess_XMLDoc)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_Save_XMLDoc)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// Each pair's real time per pass, in milliseconds.
void PrintSummary(const qvbench::SummaryReporter& r)
{
    std::printf("\nours / xmllint (wall-clock ms per pass; ratio of times, below 1: ours faster)\n");
    std::printf("document: %.1f MB (1 MB = 2^20 bytes)\n", static_cast<double>(Files().bytes) / (1 << 20));
    r.PrintPair(32, "load vs xmllint --noout", "xmllint", "BM_Load_Ours", "BM_Load_Xmllint");
    r.PrintPair(32, "load+save vs xmllint --output", "xmllint", "BM_LoadSave_Ours", "BM_LoadSave_Xmllint");
    if (r.Find("BM_LoadSave_Ours") && r.Find("BM_LoadSave_Xmllint")) {
        const std::optional<std::string> ours = Contents(Files().ours);
        const std::optional<std::string> theirs = Contents(Files().theirs);
        std::printf("%-32s %s\n", "saved files the same bytes", ours && theirs && *ours == *theirs ? "yes" : "NO");
    }
    std::printf("in this process (no process start):\n");
    if (const std::optional<double> load = r.Find("BM_LoadInProcess_XMLDoc"))
        std::printf("%-32s ours %8.1f\n", "load alone", *load);
    if (const std::optional<double> save = r.Find("BM_Save_XMLDoc"))
        std::printf("%-32s ours %8.1f\n", "save alone", *save);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], kChildOption) == 0)
        return Child(argc, argv);
    return qvbench::RunWithSummary(argc, argv, qvbench::RealTime, PrintSummary, [] { Files(); });
}
