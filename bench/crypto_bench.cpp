// Blowfish in codebook mode and SHA-1: ours against OpenSSL's, on the same
// buffers in one run. Ours reads each eight bytes as two little-endian
// words; OpenSSL's block function (BF_encrypt / BF_decrypt) is handed the
// same two words, loaded and stored the same way, so that both sides do
// the same work (BF_ecb_encrypt would add its big-endian loads). The
// summary at the end gives each pair's throughput and the ratio ours /
// OpenSSL, and says whether both gave the same bytes.
#define OPENSSL_API_COMPAT 0x10100000L
#include <openssl/blowfish.h>
#include <openssl/sha.h>

#include "foundation/lblowfish.h"
#include "foundation/lbyteorder.h"
#include "foundation/lsha1.h"

#include "bench/bench_report.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr size_t kCipherBytes = size_t(64) << 20;
constexpr size_t kDigestBytes = size_t(256) << 20;
const unsigned char kKey[8] = {0x5C, 0x11, 0x93, 0x27, 0xA8, 0x4E, 0xF0, 0x6D};

std::vector<unsigned char>& Data(size_t bytes)
{
    return qvbench::RandomBuffer(bytes);
}

void OursBlowfish(benchmark::State& state, bool encrypt)
{
    QVFC::LBlowfish bf;
    bf.SetKey(kKey, sizeof kKey);
    auto& data = Data(kCipherBytes);
    for (auto _ : state) {
        if (encrypt)
            bf.Encrypt(data.data(), static_cast<int64_t>(data.size()));
        else
            bf.Decrypt(data.data(), static_cast<int64_t>(data.size()));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}

// OpenSSL's block function over the buffer, eight bytes as two
// little-endian words at a time, in place.
void OpensslBlocks(const BF_KEY& key, bool encrypt, unsigned char* p, size_t length)
{
    void (*const cipher)(BF_LONG*, const BF_KEY*) = encrypt ? BF_encrypt : BF_decrypt;
    for (unsigned char* end = p + (length & ~size_t(7)); p != end; p += 8) {
        BF_LONG words[2] = {QVFC::LoadLE32(p), QVFC::LoadLE32(p + 4)};
        cipher(words, &key);
        QVFC::StoreLE32(p, words[0]);
        QVFC::StoreLE32(p + 4, words[1]);
    }
}

void OpensslBlowfish(benchmark::State& state, bool encrypt)
{
    BF_KEY key;
    BF_set_key(&key, sizeof kKey, kKey);
    auto& data = Data(kCipherBytes);
    for (auto _ : state) {
        OpensslBlocks(key, encrypt, data.data(), data.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}

// Both ciphers on the same 64 KB: true when they give the same bytes.
bool SameBlowfishOutput()
{
    std::vector<unsigned char> ours = qvbench::RandomBuffer(size_t(64) << 10);
    std::vector<unsigned char> theirs = ours;
    QVFC::LBlowfish bf;
    bf.SetKey(kKey, sizeof kKey);
    bf.Encrypt(ours.data(), static_cast<int64_t>(ours.size()));
    BF_KEY key;
    BF_set_key(&key, sizeof kKey, kKey);
    OpensslBlocks(key, true, theirs.data(), theirs.size());
    return ours == theirs;
}

void OursSha1(benchmark::State& state, bool portable)
{
    QVFC::Sha1ForcePortable(portable);
    auto& data = Data(kDigestBytes);
    unsigned char out[QVFC::kSha1DigestLength];
    for (auto _ : state) {
        QVFC::Sha1Context context;
        QVFC::Sha1Begin(context);
        QVFC::Sha1Update(context, data.data(), data.size());
        QVFC::Sha1End(context, out);
        benchmark::DoNotOptimize(out);
    }
    QVFC::Sha1ForcePortable(false);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}

void OpensslSha1(benchmark::State& state)
{
    auto& data = Data(kDigestBytes);
    unsigned char out[SHA_DIGEST_LENGTH];
    for (auto _ : state) {
        SHA1(data.data(), data.size(), out);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}

void BM_BlowfishEncrypt_Ours(benchmark::State& state) { OursBlowfish(state, true); }
void BM_BlowfishEncrypt_OpenSSL(benchmark::State& state) { OpensslBlowfish(state, true); }
void BM_BlowfishDecrypt_Ours(benchmark::State& state) { OursBlowfish(state, false); }
void BM_BlowfishDecrypt_OpenSSL(benchmark::State& state) { OpensslBlowfish(state, false); }
void BM_Sha1_Ours(benchmark::State& state) { OursSha1(state, false); }
void BM_Sha1Portable_Ours(benchmark::State& state) { OursSha1(state, true); }
void BM_Sha1_OpenSSL(benchmark::State& state) { OpensslSha1(state); }

BENCHMARK(BM_BlowfishEncrypt_Ours)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_BlowfishEncrypt_OpenSSL)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_BlowfishDecrypt_Ours)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_BlowfishDecrypt_OpenSSL)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Sha1_Ours)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Sha1Portable_Ours)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Sha1_OpenSSL)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Each pair's throughput in MB/s.
void PrintSummary(const qvbench::SummaryReporter& r)
{
    constexpr double kMB = 1024.0 * 1024.0;
    const auto pair = [&](const char* title, const char* ours, const char* theirs) {
        r.PrintPair(34, title, "OpenSSL", ours, theirs, kMB);
    };
    std::printf("\nours / OpenSSL (MB/s, 1 MB = 2^20 bytes)\n");
    std::printf("Blowfish on little-endian words, same bytes as OpenSSL's BF_encrypt: %s\n",
                SameBlowfishOutput() ? "yes" : "NO");
    pair("Blowfish ECB encrypt, 64 MB", "BM_BlowfishEncrypt_Ours", "BM_BlowfishEncrypt_OpenSSL");
    pair("Blowfish ECB decrypt, 64 MB", "BM_BlowfishDecrypt_Ours", "BM_BlowfishDecrypt_OpenSSL");
    pair(QVFC::Sha1AcceleratedAvailable() ? "SHA-1 (SHA instructions), 256 MB" : "SHA-1 (portable), 256 MB",
         "BM_Sha1_Ours", "BM_Sha1_OpenSSL");
    pair("SHA-1 portable, 256 MB", "BM_Sha1Portable_Ours", "BM_Sha1_OpenSSL");
}

}  // namespace

int main(int argc, char** argv)
{
    return qvbench::RunWithSummary(argc, argv, qvbench::BytesPerSecond, PrintSummary);
}
