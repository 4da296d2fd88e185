// Settings (util/settings.h) over the SQLite-backed registry: 10,000 named
// values written through CDrxSettings, then read back, as whole numbers and as
// texts. Each call opens the object's key, acts and closes it, as the
// program's settings objects do. The registry lives in a temporary folder
// (QUOVELLA_REGISTRY_DIR). The summary gives values per second.
#include "platform/registry/registry.h"
#include "util/settings.h"

#include "bench/bench_report.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kValues = 10000;

class BenchSettings : public CDrxSettings {
public:
    std::string GetKeyName() const override { return "Bench\\Values"; }
};

const std::vector<std::string>& Names()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> result;
        for (int i = 0; i < kValues; ++i)
            result.push_back("Value" + std::to_string(i));
        return result;
    }();
    return names;
}

void WriteInts(benchmark::State& state)
{
    BenchSettings settings;
    for (auto _ : state) {
        for (int i = 0; i < kValues; ++i)
            settings.WriteInt(Names()[static_cast<size_t>(i)].c_str(), i);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kValues);
}

void ReadInts(benchmark::State& state)
{
    BenchSettings settings;
    int64_t sum = 0;
    for (auto _ : state) {
        for (int i = 0; i < kValues; ++i) {
            int32_t value = 0;
            settings.GetInt(Names()[static_cast<size_t>(i)].c_str(), value, -1);
            sum += value;
        }
    }
    benchmark::DoNotOptimize(sum);
    if (sum != int64_t(state.iterations()) * (int64_t(kValues) * (kValues - 1) / 2))
        state.SkipWithError("values read back wrong");
    state.SetItemsProcessed(int64_t(state.iterations()) * kValues);
}

void WriteStrings(benchmark::State& state)
{
    BenchSettings settings;
    for (auto _ : state) {
        for (int i = 0; i < kValues; ++i)
            settings.WriteString(Names()[static_cast<size_t>(i)].c_str(), "C:\\Transcripts\\Case " + std::to_string(i));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kValues);
}

void ReadStrings(benchmark::State& state)
{
    BenchSettings settings;
    size_t total = 0;
    for (auto _ : state) {
        for (int i = 0; i < kValues; ++i) {
            std::string text;
            settings.GetString(Names()[static_cast<size_t>(i)].c_str(), text, "", 256);
            total += text.size();
        }
    }
    benchmark::DoNotOptimize(total);
    if (total == 0)
        state.SkipWithError("nothing read back");
    state.SetItemsProcessed(int64_t(state.iterations()) * kValues);
}

// Numbers first (write, read), then texts (write, read), in this order.
BENCHMARK(WriteInts)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ReadInts)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(WriteStrings)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ReadStrings)->Unit(benchmark::kMillisecond)->Iterations(3);

void PrintSummary(const qvbench::SummaryReporter& r)
{
    std::printf("\nCDrxSettings over the registry, %d values (values per second)\n", kValues);
    for (const char* name : {"WriteInts", "ReadInts", "WriteStrings", "ReadStrings"})
        std::printf("%-14s %12.0f\n", name, r.Find(name).value_or(0.0));
}

}  // namespace

int main(int argc, char** argv)
{
    char pattern[] = "/tmp/qvsettings-bench.XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    setenv("QUOVELLA_REGISTRY_DIR", pattern, 1);
    SetSettingsRootKeyPath(std::string(kMainProgramSettingsRoot));

    if (const int rc = qvbench::RunWithSummary(argc, argv, qvbench::ItemsPerSecond, PrintSummary))
        return rc;

    platform::registry::CloseStores();
    std::error_code ignored;
    std::filesystem::remove_all(pattern, ignored);
    return 0;
}
