// A serial CAT feed from a pseudo-terminal at the parser's ceiling: 300
// bytes each half second, sent evenly (the feed's tick reads 300 at a time),
// in lines of at most 50 bytes, for a long session (RTPTY_BENCH_SECONDS, 600 by
// default), the feed ticked every half second as the feed manager does.
// Figures: lines lost (a line written that never reached the realtime text
// file whole), and the latency from a line's last byte written to the line
// read back from the text file after a tick. Target: none lost, latency at
// most one tick (500 ms) plus 100 ms.
#include "bench/bench_report.h"

#include "caselib/realtime/catsystem.h"
#include "caselib/realtime/connectprofile.h"
#include "caselib/realtime/rtfile.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <pty.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kTick = std::chrono::milliseconds(500);
constexpr size_t kBytesPerTick = 300;

int Seconds()
{
    const char* text = std::getenv("RTPTY_BENCH_SECONDS");
    const int n = text ? std::atoi(text) : 0;
    return n > 0 ? n : 600;
}

// Line k: at most 50 bytes with its carriage return, lengths varying.
std::string LineText(long k)
{
    std::string text = "L" + std::to_string(k) + " ";
    const size_t length = 20 + static_cast<size_t>(k % 30);  // 20..49 before the return
    while (text.size() < length)
        text.push_back(static_cast<char>('a' + (text.size() + static_cast<size_t>(k)) % 26));
    return text;
}

struct Figures {
    long written = 0;
    long lost = 0;
    double maxLatencyMs = 0;
    double medianLatencyMs = 0;
    // Where a late line's time went: the worst wake-up after a tick was due,
    // and the worst tick's own work (the reads, the parse and the file writes).
    double maxLateWakeMs = 0;
    double maxTickMs = 0;
};
std::vector<Figures>& Runs()
{
    static std::vector<Figures> runs;
    return runs;
}

Figures RunSession(int seconds)
{
    Figures figures;
    int master = -1, slave = -1;
    char name[256] = {};
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0)
        std::abort();
    char folder[] = "/tmp/rtpty_bench.XXXXXX";
    if (!::mkdtemp(folder))
        std::abort();
    const std::string text = std::string(folder) + "/session.txt";
    { std::ofstream(text, std::ios::binary); }
    CTranscriptFileQVRT file(1);
    file.SetFileName(text);
    LSerialProfile profile(1);
    profile.m_serialPort = name;
    profile.m_baudRate = 9600;
    profile.m_catSystemId = 5;
    profile.m_logInput = false;
    std::unique_ptr<LCatSystem> feed(MakeLocalCatSystem(5));
    if (!feed->Open(&profile, &file))
        std::abort();

    // The writer: lines as a CAT system sends them, byte for byte at the
    // ceiling's rate (300 bytes a tick), each line written when its bytes
    // are due; the time each line's last byte went out.
    std::mutex mutex;
    std::vector<Clock::time_point> sent;
    std::atomic<bool> writing{true};
    const auto start = Clock::now();
    std::thread writer([&] {
        const double bytesPerSecond = static_cast<double>(kBytesPerTick) * 1000.0 / kTick.count();
        size_t bytes = 0;
        for (long k = 0;; ++k) {
            const std::string line = LineText(k) + "\r";
            bytes += line.size();
            const auto due = start + std::chrono::duration_cast<Clock::duration>(
                                         std::chrono::duration<double>(static_cast<double>(bytes) / bytesPerSecond));
            if (due - start > std::chrono::seconds(seconds))
                break;
            std::this_thread::sleep_until(due);
            if (::write(master, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
                std::abort();
            const auto now = Clock::now();
            std::lock_guard<std::mutex> lock(mutex);
            sent.push_back(now);
        }
        writing = false;
    });

    // The ticks, and the text file read back after each: a line arrived
    // when an entry with its whole text was appended.
    std::vector<double> latencies;
    long expected = 0;
    size_t offset = 0;
    std::string entry;
    int quiet = 0;
    for (auto next = start + kTick; writing || quiet < 4; next += kTick) {
        std::this_thread::sleep_until(next);
        const auto woke = Clock::now();
        if (!feed->ProcessInput() && !writing)
            ++quiet;
        const auto now = Clock::now();
        figures.maxLateWakeMs = std::max(figures.maxLateWakeMs, std::chrono::duration<double, std::milli>(woke - next).count());
        figures.maxTickMs = std::max(figures.maxTickMs, std::chrono::duration<double, std::milli>(now - woke).count());
        std::ifstream in(text, std::ios::binary);
        in.seekg(static_cast<std::streamoff>(offset));
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        offset += bytes.size();
        for (char c : bytes) {
            if (static_cast<uint8_t>(c) != kRealtimeLineEnd) {
                entry.push_back(c);
                continue;
            }
            if (entry == LineText(expected)) {
                std::lock_guard<std::mutex> lock(mutex);
                if (static_cast<size_t>(expected) < sent.size())
                    latencies.push_back(std::chrono::duration<double, std::milli>(now - sent[expected]).count());
                ++expected;
            }
            entry.clear();
        }
    }
    writer.join();
    feed->Close();
    figures.written = static_cast<long>(sent.size());
    figures.lost = figures.written - expected;
    if (!latencies.empty()) {
        std::sort(latencies.begin(), latencies.end());
        figures.maxLatencyMs = latencies.back();
        figures.medianLatencyMs = latencies[latencies.size() / 2];
    }
    feed.reset();
    ::close(slave);
    ::close(master);
    qvbench::RunQuietly({"rm", "-rf", folder});
    return figures;
}

void BM_PtySession(benchmark::State& state)
{
    const int seconds = Seconds();
    for (auto _ : state) {
        const Figures f = RunSession(seconds);
        Runs().push_back(f);
        state.counters["lines"] = static_cast<double>(f.written);
        state.counters["lost"] = static_cast<double>(f.lost);
        state.counters["max_latency_ms"] = f.maxLatencyMs;
    }
}

BENCHMARK(BM_PtySession)->Iterations(1)->Apply(qvbench::Repeated<3>);

std::string MedianAndSpread(std::vector<double> v)
{
    if (v.empty())
        return "?";
    std::sort(v.begin(), v.end());
    char text[96];
    std::snprintf(text, sizeof text, "%.1f (%.1f-%.1f)", v[v.size() / 2], v.front(), v.back());
    return text;
}

}  // namespace

int main(int argc, char** argv)
{
    return qvbench::RunWithSummary(argc, argv, qvbench::Median, [](const qvbench::SummaryReporter&) {
        std::vector<double> lines, lost, maxLatency, medianLatency, lateWake, tick;
        for (const Figures& f : Runs()) {
            lateWake.push_back(f.maxLateWakeMs);
            tick.push_back(f.maxTickMs);
            lines.push_back(static_cast<double>(f.written));
            lost.push_back(static_cast<double>(f.lost));
            maxLatency.push_back(f.maxLatencyMs);
            medianLatency.push_back(f.medianLatencyMs);
        }
        std::printf("\nA serial feed from a pseudo-terminal at 300 bytes a tick for %d s, median of %zu "
                    "(fastest-slowest):\n",
                    Seconds(), Runs().size());
        std::printf("  lines written %s, lost %s\n", MedianAndSpread(lines).c_str(), MedianAndSpread(lost).c_str());
        std::printf("  latency, last byte to the file: median %s ms, worst %s ms (target <= 600)\n",
                    MedianAndSpread(medianLatency).c_str(), MedianAndSpread(maxLatency).c_str());
        std::printf("  worst wake-up after a tick was due %s ms; worst tick's own work %s ms\n",
                    MedianAndSpread(lateWake).c_str(), MedianAndSpread(tick).c_str());
    });
}
