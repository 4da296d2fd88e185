// One exhibit page of an online case read through the remote access
// stand-in, against curl fetching the same bytes from the same server.
// Ours: the package reader of remote cases (NGRepos::CPEXReaderRAS over the
// library's client), fetching the page member anew each pass into the
// package's cache folder. Theirs: one `curl` process per page, posting the
// very request body ours sent (read back from the stand-in's log) and
// writing the reply to a file. A 250 KiB page (a scanned page as cases
// hold them) and a 4 KiB one, where the per-request cost of each side
// weighs most; and twenty pages to one curl process, on one connection
// and on a new connection each (as ours asks, a client per request). Every
// pass checks the bytes that arrived.
#include "bench/bench_report.h"

#include "repository/manager/pexreaderras.h"
#include "repository/manager/rasclient.h"
#include "testsupport/rascase.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

namespace {

constexpr char kNamespace[] = "bench";
constexpr char kGuid[] = "6a1f0c3e-2b4d-4e5f-9a7b-0c1d2e3f4a5b";

std::string g_folder;
uint16_t g_port = 0;
std::string g_contentType;  // as ours sent it
std::shared_ptr<CRASClient> g_client;
std::unique_ptr<NGRepos::CPEXReaderRAS> g_reader;

struct Page {
    const char* member;
    size_t bytes;
    std::string content;
    std::string body;  // the request ours sent, for curl
};
Page g_pages[] = {{"page250k.tif", 250 * 1024, {}, {}}, {"page4k.tif", 4 * 1024, {}, {}}};

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string Url() { return "http://127.0.0.1:" + std::to_string(g_port) + "/" + kNamespace + "/GetPexFile.aspx"; }

bool Prepare() {
    std::string error;
    qvtest::RASServedCase served;
    if (!served.Create(g_folder + "/served", QV_CASE_TEMPLATE, kGuid, error))
        return std::fprintf(stderr, "%s\n", error.c_str()), false;
    std::vector<std::pair<std::string, std::string>> members;
    for (Page& page : g_pages) {
        const std::vector<unsigned char>& random = qvbench::RandomBuffer(page.bytes);
        page.content.assign(random.begin(), random.end());
        members.emplace_back(page.member, page.content);
    }
    if (!served.AddExhibit(kGuid, "Exhibit 1", members, error) || !served.Serve(g_port, kNamespace, 7, error))
        return std::fprintf(stderr, "%s\n", error.c_str()), false;

    SRASConnectionInfo info;
    info.host = "127.0.0.1";
    info.port = g_port;
    info.path = kNamespace;
    info.sessionId = "SID-bench";
    g_client = std::make_shared<CRASClient>(info);
    g_reader = std::make_unique<NGRepos::CPEXReaderRAS>(g_client);
    const std::string package = g_folder + "/cache/Exhibits/" + kGuid + "/RAS.pex";
    std::filesystem::create_directories(g_folder + "/cache/Exhibits/" + kGuid);
    g_reader->Open(package);
    g_reader->SetRefetch(true);
    for (Page& page : g_pages) {
        (void)qvtest::RASStandinReset(g_port, kNamespace);
        if (!served.Serve(g_port, kNamespace, 7, error))
            return std::fprintf(stderr, "%s\n", error.c_str()), false;
        std::string path;
        if (!g_reader->Fetch(page.member, path) || ReadAll(path) != page.content)
            return std::fprintf(stderr, "the page %s did not arrive: %s\n", page.member, g_client->m_strError.c_str()),
                   false;
        const std::vector<qvtest::RASStandinRequest> log = qvtest::RASStandinLog(g_port, kNamespace);
        if (log.empty())
            return std::fprintf(stderr, "the stand-in logged nothing\n"), false;
        page.body = log.back().body;
        g_contentType = "Content-Type: " + log.back().contentType;
        std::ofstream(g_folder + "/" + page.member + ".xml", std::ios::binary) << page.body;
    }
    return true;
}

void BM_OursPage(benchmark::State& state) {
    const Page& page = g_pages[state.range(0)];
    for (auto _ : state) {
        std::string path;
        if (!g_reader->Fetch(page.member, path) || std::filesystem::file_size(path) != page.bytes) {
            state.SkipWithError("the page did not arrive");
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(page.bytes));
}

void BM_CurlPage(benchmark::State& state) {
    const Page& page = g_pages[state.range(0)];
    const std::string out = g_folder + "/curl.out";
    for (auto _ : state) {
        const int rc = qvbench::RunQuietly({"curl", "-s", "-f", "-o", out, "-A", CRASClient::kCopyAgent, "-H",
                                            g_contentType, "--data-binary",
                                            "@" + g_folder + "/" + page.member + ".xml", Url()});
        if (rc != 0 || std::filesystem::file_size(out) != page.bytes) {
            state.SkipWithError("curl did not fetch the page");
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(page.bytes));
}

// The same pages, twenty to one curl process (--next between them), so
// that its start-up is shared out: the strictest form of the comparison.
constexpr int kBatch = 20;

// freshConnections: each page on a connection of its own, as ours asks.
void CurlBatch(benchmark::State& state, bool freshConnections) {
    const Page& page = g_pages[state.range(0)];
    std::vector<std::string> args = {"curl", "-s", "-f"};
    for (int i = 0; i < kBatch; ++i) {
        if (i > 0)
            args.push_back("--next");
        for (const std::string& a : {std::string("-o"), g_folder + "/curl" + std::to_string(i) + ".out",
                                     std::string("-A"), std::string(CRASClient::kCopyAgent), std::string("-H"),
                                     g_contentType, std::string("--data-binary"),
                                     "@" + g_folder + "/" + page.member + ".xml", Url()})
            args.push_back(a);
        if (freshConnections) {
            args.push_back("-H");
            args.push_back("Connection: close");
        }
    }
    for (auto _ : state) {
        if (qvbench::RunQuietly(args) != 0 ||
            std::filesystem::file_size(g_folder + "/curl" + std::to_string(kBatch - 1) + ".out") != page.bytes) {
            state.SkipWithError("curl did not fetch the pages");
            break;
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBatch);
}

void BM_CurlBatchPage(benchmark::State& state) { CurlBatch(state, false); }
void BM_CurlBatchFreshPage(benchmark::State& state) { CurlBatch(state, true); }

BENCHMARK(BM_OursPage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Apply(qvbench::Repeated<3>);
BENCHMARK(BM_CurlPage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Apply(qvbench::Repeated<3>);
BENCHMARK(BM_CurlBatchPage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Apply(qvbench::Repeated<3>);
BENCHMARK(BM_CurlBatchFreshPage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Apply(qvbench::Repeated<3>);

void PrintSummary(const qvbench::SummaryReporter& r) {
    std::printf("\nAn exhibit page through the remote access stand-in (ms per page, median of 3)\n");
    r.PrintPair(40, "250 KiB page", "curl", "BM_OursPage/0", "BM_CurlPage/0");
    r.PrintPair(40, "4 KiB page (worst case)", "curl", "BM_OursPage/1", "BM_CurlPage/1");
    for (const char* batchName : {"BM_CurlBatchPage/", "BM_CurlBatchFreshPage/"})
        for (const char* arg : {"0", "1"}) {
            const std::optional<double> ours = r.Find(std::string("BM_OursPage/") + arg);
            const std::optional<double> batch = r.Find(batchName + std::string(arg));
            const bool fresh = std::string(batchName).find("Fresh") != std::string::npos;
            const std::string title = std::string(arg[0] == '0' ? "250 KiB" : "4 KiB") + " page, curl x20" +
                                      (fresh ? ", new connections" : "");
            if (ours && batch && *batch > 0)
                std::printf("%-40s ours %8.1f  curl %8.1f  ratio %.3f\n", title.c_str(), *ours, *batch / kBatch,
                            *ours / (*batch / kBatch));
        }
    std::printf("spread: ours %s / %s ms, curl %s / %s ms, curl x20 %s / %s ms, new connections %s / %s ms\n",
                qvbench::Spread("BM_OursPage/0").c_str(), qvbench::Spread("BM_OursPage/1").c_str(),
                qvbench::Spread("BM_CurlPage/0").c_str(), qvbench::Spread("BM_CurlPage/1").c_str(),
                qvbench::Spread("BM_CurlBatchPage/0").c_str(), qvbench::Spread("BM_CurlBatchPage/1").c_str(),
                qvbench::Spread("BM_CurlBatchFreshPage/0").c_str(),
                qvbench::Spread("BM_CurlBatchFreshPage/1").c_str());
}

}  // namespace

int main(int argc, char** argv) {
    char dir[] = "/tmp/qvraspagebench-XXXXXX";
    if (!mkdtemp(dir))
        return 2;
    g_folder = dir;
    const std::string standin = g_folder + "/standin";
    int rc = 2;
    if (qvbench::RunQuietly({"python3", QV_RAS_STANDIN, "start", standin}) == 0) {
        ::setenv("QV_TEST_RAS_DIR", standin.c_str(), 1);
        g_port = qvtest::RASStandinPort();
        if (g_port != 0 && Prepare()) {
            int count = 0;
            std::vector<char*> args = qvbench::WithInterleaving(argc, argv, count);
            rc = qvbench::RunWithSummary(count, args.data(), qvbench::Median, PrintSummary);
        } else {
            std::fprintf(stderr, "the benchmark's served case could not be made\n");
        }
        g_reader.reset();
        g_client.reset();
        (void)qvbench::RunQuietly({"python3", QV_RAS_STANDIN, "stop", standin});
    } else {
        std::fprintf(stderr, "the remote access stand-in did not start\n");
    }
    std::error_code ignored;
    std::filesystem::remove_all(g_folder, ignored);  // our own temporary folder
    return rc;
}
