// The audio packet codec against the reference library of the standard
// codec, both packing two frames into the same 65-byte block: 10 s of audio
// encoded and decoded, on a steady tone (the friendly case) and on
// full-scale noise (the worst case: the largest residuals and every lag).
// The summary gives packets a second and the ratio ours / reference.
extern "C" {
#include <gsm.h>
}

#include "players/audio/gsmcodec.h"

#include "bench/bench_report.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace {

// Encodes and decodes the same 80,000 samples with both codecs and compares packets a second. At
// 320 samples a packet they make 250 packets, each filling 65 bytes. Audio makes the samples once
// and Packets encodes them for the two decoders, so both sides get identical input. A fresh codec
// is made for every pass, because a codec carries state from one frame to the next.
constexpr std::size_t kSamples = 8000 * 10;

const std::vector<int16_t>& Audio(bool noise)
{
    static std::vector<int16_t> tone, full;
    std::vector<int16_t>& s = noise ? full : tone;
    // Filled at the first call and kept, so the returned reference stays good for the whole run.
    // The fixed seed makes the noise the same in every run.
    if (s.empty()) {
        std::mt19937 rng(11);
        std::uniform_int_distribution<int> any(-32768, 32767);
        for (std::size_t i = 0; i < kSamples; ++i)
            s.push_back(noise ? static_cast<int16_t>(any(rng))
                              : static_cast<int16_t>(std::lround(6000 * std::sin(i * 2 * M_PI * 440 / 8000))));
    }
    return s;
}

std::vector<uint8_t> Packets(const std::vector<int16_t>& audio)
{
    auto codec = sonwell::CreateCodec(1);
    // 80,000 samples give 250 packets, or 16,250 bytes. The division drops an incomplete packet at
    // the end, and the loop below stops at the same count.
    std::vector<uint8_t> out(audio.size() / 320 * 65);
    for (std::size_t n = 0; n < audio.size() / 320; ++n)
        codec->Encode(&audio[n * 320], &out[n * 65]);
    return out;
}

void BM_Encode_Ours(benchmark::State& state)
{
    const auto& audio = Audio(state.range(0));
    uint8_t packet[65];
    for (auto _ : state) {
        auto codec = sonwell::CreateCodec(1);
        for (std::size_t at = 0; at < audio.size(); at += 320) {
            codec->Encode(&audio[at], packet);
            benchmark::DoNotOptimize(packet);
        }
    }
    // 250 packets a pass; the summary's rates come from this count.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(audio.size() / 320));
}

void BM_Encode_Libgsm(benchmark::State& state)
{
    const auto& audio = Audio(state.range(0));
    uint8_t packet[65];
    int one = 1;
    for (auto _ : state) {
        gsm g = gsm_create();
        // Without this option libgsm writes frames of 33 bytes each, and two would take 66 instead
        // of 65.
        gsm_option(g, GSM_OPT_WAV49, &one);
        for (std::size_t at = 0; at < audio.size(); at += 320) {
            gsm_encode(g, const_cast<gsm_signal*>(&audio[at]), packet);
            // A frame is 260 bits, or 32.5 bytes. The first call writes 32 bytes and keeps the
            // last four bits in g; the second writes 33 bytes starting with them. Both calls must
            // therefore use the same g, in this order.
            gsm_encode(g, const_cast<gsm_signal*>(&audio[at + 160]), packet + 32);
            benchmark::DoNotOptimize(packet);
        }
        gsm_destroy(g);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(audio.size() / 320));
}

void BM_Decode_Ours(benchmark::State& state)
{
    // Our encoder makes the packets before the clock starts, for this benchmark and for libgsm's
    // decoder alike.
    const auto packets = Packets(Audio(state.range(0)));
    int16_t samples[320];
    for (auto _ : state) {
        auto codec = sonwell::CreateCodec(1);
        for (std::size_t at = 0; at < packets.size(); at += 65) {
            codec->Decode(&packets[at], 65, samples, false);
            benchmark::DoNotOptimize(samples);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(packets.size() / 65));
}

void BM_Decode_Libgsm(benchmark::State& state)
{
    const auto packets = Packets(Audio(state.range(0)));
    int16_t samples[320];
    int one = 1;
    for (auto _ : state) {
        gsm g = gsm_create();
        gsm_option(g, GSM_OPT_WAV49, &one);
        for (std::size_t at = 0; at < packets.size(); at += 65) {
            gsm_decode(g, const_cast<gsm_byte*>(&packets[at]), samples);
            // Decoding splits the block the other way: the first call reads 33 bytes and keeps the
            // spare half byte in g, and the second reads the remaining 32.
            gsm_decode(g, const_cast<gsm_byte*>(&packets[at + 33]), samples + 160);
            benchmark::DoNotOptimize(samples);
        }
        gsm_destroy(g);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(packets.size() / 65));
}

// The argument 0 picks the tone and 1 the noise. It also becomes the "/0" or "/1" in the names
// that PrintSummary asks for.
BENCHMARK(BM_Encode_Ours)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Encode_Libgsm)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Decode_Ours)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Decode_Libgsm)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void PrintSummary(const qvbench::SummaryReporter& r)
{
    std::printf("\nours / libgsm (packets of 40 ms a second, thousands)\n");
    r.PrintPair(30, "encode, tone", "libgsm", "BM_Encode_Ours/0", "BM_Encode_Libgsm/0", 1000);
    r.PrintPair(30, "encode, full-scale noise", "libgsm", "BM_Encode_Ours/1", "BM_Encode_Libgsm/1", 1000);
    r.PrintPair(30, "decode, tone", "libgsm", "BM_Decode_Ours/0", "BM_Decode_Libgsm/0", 1000);
    r.PrintPair(30, "decode, full-scale noise", "libgsm", "BM_Decode_Ours/1", "BM_Decode_Libgsm/1", 1000);
}

} // namespace

int main(int argc, char** argv)
{
    // Results are compared as items a second, so a benchmark here has to call SetItemsProcessed.
    return qvbench::RunWithSummary(argc, argv, qvbench::ItemsPerSecond, PrintSummary);
}
