// RIPEMD-160 and CBinData's Base64: ours against OpenSSL's, on the same
// buffers in one run. OpenSSL's Base64 (EVP_EncodeBlock / EVP_DecodeBlock)
// writes no line breaks, ours breaks lines every 76 characters, so the
// Base64 pair compares like work, not identical output. The summary at the
// end gives each pair's throughput and the ratio ours / OpenSSL.
#include <openssl/evp.h>

#include "util/bindata.h"
#include "util/ripemd160.h"

#include "bench/bench_report.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr size_t kDigestBytes = size_t(64) << 20;
constexpr size_t kBase64Bytes = size_t(16) << 20;

const std::vector<unsigned char>& Data(size_t bytes)
{
    return qvbench::RandomBuffer(bytes);
}

void BM_Ripemd160_Ours(benchmark::State& state)
{
    const auto& data = Data(kDigestBytes);
    uint8_t out[kRipemd160DigestSize];
    for (auto _ : state) {
        Ripemd160Stream stream;
        stream.Add(data.data(), data.size());
        stream.Finish(out);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}

void BM_Ripemd160_OpenSSL(benchmark::State& state)
{
    const auto& data = Data(kDigestBytes);
    const EVP_MD* md = EVP_ripemd160();
    if (!md) {
        state.SkipWithError("OpenSSL has no RIPEMD-160 here");
        return;
    }
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    for (auto _ : state) {
        if (EVP_Digest(data.data(), data.size(), out, &length, md, nullptr) != 1) {
            state.SkipWithError("EVP_Digest failed");
            return;
        }
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}

void BM_Base64RoundTrip_Ours(benchmark::State& state)
{
    const auto& data = Data(kBase64Bytes);
    for (auto _ : state) {
        CBinData buffer;
        buffer.Append(data.data(), static_cast<int32_t>(data.size()));
        buffer.ToBase64();
        buffer.FromBase64();
        benchmark::DoNotOptimize(buffer.GetData());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}

void BM_Base64RoundTrip_OpenSSL(benchmark::State& state)
{
    const auto& data = Data(kBase64Bytes);
    std::vector<unsigned char> text(data.size() / 3 * 4 + 8);
    std::vector<unsigned char> back(data.size() + 8);
    for (auto _ : state) {
        const int n = EVP_EncodeBlock(text.data(), data.data(), static_cast<int>(data.size()));
        EVP_DecodeBlock(back.data(), text.data(), n);
        benchmark::DoNotOptimize(back.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}

BENCHMARK(BM_Ripemd160_Ours)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Ripemd160_OpenSSL)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Base64RoundTrip_Ours)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Base64RoundTrip_OpenSSL)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Each pair's throughput in MB/s.
void PrintSummary(const qvbench::SummaryReporter& r)
{
    constexpr double kMB = 1024.0 * 1024.0;
    std::printf("\nours / OpenSSL (MB/s, 1 MB = 2^20 bytes)\n");
    r.PrintPair(34, "RIPEMD-160, 64 MB", "OpenSSL", "BM_Ripemd160_Ours", "BM_Ripemd160_OpenSSL", kMB);
    r.PrintPair(34, "Base64 there and back, 16 MB", "OpenSSL", "BM_Base64RoundTrip_Ours",
                "BM_Base64RoundTrip_OpenSSL", kMB);
}

}  // namespace

int main(int argc, char** argv)
{
    return qvbench::RunWithSummary(argc, argv, qvbench::BytesPerSecond, PrintSummary);
}
