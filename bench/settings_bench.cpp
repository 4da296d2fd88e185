// Settings (util/settings.h) over the SQLite-backed registry: 10,000 named
// values written through CDrxSettings, then read back, as whole numbers and as
// texts, and values that are not there read as their default. Each write is
// its own commit (no batch), as a lone setting saved by the program is. The
// registry lives in a temporary folder (QUOVELLA_REGISTRY_DIR).
//
// The peer is the sqlite3 C API doing the same work on a table of the same
// shape in a file of its own, as a competent user would: statements
// prepared once, WAL with synchronous=NORMAL as the registry runs, and each
// write its own BEGIN IMMEDIATE ... COMMIT; reads are single SELECTs. The
// summary gives values per second of both and ours / theirs.
#include "platform/registry/registry.h"
#include "util/settings.h"

#include "bench/bench_report.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

constexpr int kValues = 10000;

// Every benchmark of ours makes its own object, but they share this one key, so what a write
// benchmark stores is what the next read benchmark finds.
class BenchSettings : public CDrxSettings {
public:
    std::string GetKeyName() const override { return "Bench\\Values"; }
};

// The list is built on the first call and kept for the life of the program, so the references
// handed out stay valid and later calls cost no string building.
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
        bool written = true;
        // The &= does not short-circuit: a failed write is remembered while the rest of the pass
        // goes on, and the check comes once after the pass.
        for (int i = 0; i < kValues; ++i)
            written &= settings.WriteInt(Names()[static_cast<size_t>(i)].c_str(), i);
        if (!written) {
            state.SkipWithError("a settings write failed");
            break;
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kValues);
}

// Relies on WriteInts having run before it in the same process, with no text written over the
// numbers since.
void ReadInts(benchmark::State& state)
{
    BenchSettings settings;
    int64_t sum = 0;
    for (auto _ : state) {
        for (int i = 0; i < kValues; ++i) {
            int32_t value = 0;
            // The default of -1 is not a stored value, so a missing entry pulls the sum below the
            // expected total.
            settings.GetInt(Names()[static_cast<size_t>(i)].c_str(), value, -1);
            sum += value;
        }
    }
    benchmark::DoNotOptimize(sum);
    // One pass must add up to 0 + 1 + ... + 9999 = 49,995,000, and three passes to 149,985,000.
    // The 64-bit factors keep the product from overflowing.
    if (sum != int64_t(state.iterations()) * (int64_t(kValues) * (kValues - 1) / 2))
        state.SkipWithError("values read back wrong");
    state.SetItemsProcessed(int64_t(state.iterations()) * kValues);
}

// Uses the same names as WriteInts, so it has to run after ReadInts is done with the numbers.
void WriteStrings(benchmark::State& state)
{
    BenchSettings settings;
    for (auto _ : state) {
        bool written = true;
        for (int i = 0; i < kValues; ++i)
            written &= settings.WriteString(Names()[static_cast<size_t>(i)].c_str(),
                                            "C:\\Transcripts\\Case " + std::to_string(i));
        if (!written) {
            state.SkipWithError("a settings write failed");
            break;
        }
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
            // The longest text, for 9999, has 24 characters, well within the limit of 256.
            settings.GetString(Names()[static_cast<size_t>(i)].c_str(), text, "", 256);
            total += text.size();
        }
    }
    benchmark::DoNotOptimize(total);
    // Shows just that something came back; the texts themselves are not compared.
    if (total == 0)
        state.SkipWithError("nothing read back");
    state.SetItemsProcessed(int64_t(state.iterations()) * kValues);
}

// The worst case of a read: the value is not there, the default is given.
void ReadMissing(benchmark::State& state)
{
    BenchSettings settings;
    int64_t sum = 0;
    for (auto _ : state) {
        for (int i = 0; i < kValues; ++i) {
            int32_t value = 0;
            // Stepping one character into the stored name gives a key that was never written, at
            // no cost for building a string.
            settings.GetInt(Names()[static_cast<size_t>(i)].c_str() + 1, value, 1);  // "alue0" ..
            sum += value;
        }
    }
    benchmark::DoNotOptimize(sum);
    // With a default of 1 the sum counts the misses: 10,000 for each pass.
    if (sum != int64_t(state.iterations()) * kValues)
        state.SkipWithError("a missing value was found");
    state.SetItemsProcessed(int64_t(state.iterations()) * kValues);
}

// ---- the peer: the sqlite3 C API -------------------------------------------

std::string g_peerFile;

// Holds one connection and its four prepared statements for the length of a benchmark. The
// constructor does not throw: a failure on the way leaves ok_ false, to be asked through Ok().
class Peer {
public:
    Peer()
    {
        // SQLite may hand back a handle even when opening fails; the destructor closes it in that
        // case too.
        if (sqlite3_open_v2(g_peerFile.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
            return;
        // Waits up to 15 seconds for a lock instead of failing at once.
        sqlite3_busy_timeout(db_, 15000);
        // The chain stops at the first failure, and its order matters: the statements cannot be
        // prepared before the table exists, and the ON CONFLICT clause needs the unique index on
        // (key, fold).
        ok_ = Exec("PRAGMA journal_mode = WAL") && Exec("PRAGMA synchronous = NORMAL") &&
              Exec("CREATE TABLE IF NOT EXISTS vals(id INTEGER PRIMARY KEY, key INTEGER NOT NULL, name TEXT NOT NULL,"
                   " fold TEXT NOT NULL, type INTEGER NOT NULL, data BLOB NOT NULL);"
                   "CREATE UNIQUE INDEX IF NOT EXISTS vals_name ON vals(key, fold)") &&
              Prepare("BEGIN IMMEDIATE", &begin_) && Prepare("COMMIT", &commit_) &&
              Prepare("INSERT INTO vals(key, name, fold, type, data) VALUES(2, ?1, ?1, ?2, ?3) "
                      "ON CONFLICT(key, fold) DO UPDATE SET type = excluded.type, data = excluded.data",
                      &upsert_) &&
              Prepare("SELECT type, data FROM vals WHERE key = 2 AND fold = ?1", &select_);
    }
    ~Peer()
    {
        // Finalizing a null statement does nothing, so this also works after a constructor that
        // stopped halfway. The statements go before the connection they belong to.
        for (sqlite3_stmt* stmt : {begin_, commit_, upsert_, select_})
            sqlite3_finalize(stmt);
        sqlite3_close_v2(db_);
    }
    // A copy would finalize the same statements and close the same connection twice.
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    bool Ok() const { return ok_; }

    // One value in a commit of its own.
    bool Write(const std::string& name, uint32_t type, const void* data, int size)
    {
        // BEGIN IMMEDIATE takes the write lock up front; if that fails no transaction is open, so
        // there is nothing to commit.
        if (!Step(begin_))
            return false;
        // SQLITE_STATIC makes SQLite use the caller's bytes without copying them. That holds here
        // because the statement is stepped before Write returns. The name fills both the name and
        // fold columns.
        sqlite3_bind_text(upsert_, 1, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
        sqlite3_bind_int64(upsert_, 2, type);
        sqlite3_bind_blob(upsert_, 3, data, size, SQLITE_STATIC);
        const bool stored = Step(upsert_);
        // The commit comes first in the expression so that it runs even when the upsert failed;
        // otherwise the transaction would stay open and the next BEGIN would fail.
        return Step(commit_) && stored;
    }

    // The value's bytes into out (room bytes); its size, or -1 when missing.
    int Read(const std::string& name, void* out, int room)
    {
        sqlite3_bind_text(select_, 1, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
        int size = -1;
        if (sqlite3_step(select_) == SQLITE_ROW) {
            // A value larger than room is not copied, yet its full size is returned, so the caller
            // must compare the size before using out. An empty value gives 0 and also skips the
            // copy, as its blob pointer may be null.
            size = sqlite3_column_bytes(select_, 1);
            if (size <= room && size > 0)
                std::memcpy(out, sqlite3_column_blob(select_, 1), static_cast<size_t>(size));
        }
        // Reset after the copy, because the column pointer is valid only until then; it also ends
        // the read, which would otherwise keep its snapshot open.
        sqlite3_reset(select_);
        return size;
    }

private:
    bool Exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
    bool Prepare(const char* sql, sqlite3_stmt** stmt)
    {
        // The persistent flag tells SQLite that the statement will be kept and reused many times.
        return sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, stmt, nullptr) == SQLITE_OK;
    }
    // For statements whose rows are of no interest. The result is saved before the reset, which
    // makes the statement ready for its next run and leaves its bindings in place.
    static bool Step(sqlite3_stmt* stmt)
    {
        const int rc = sqlite3_step(stmt);
        sqlite3_reset(stmt);
        return rc == SQLITE_DONE || rc == SQLITE_ROW;
    }

    sqlite3* db_ = nullptr;
    sqlite3_stmt* begin_ = nullptr;
    sqlite3_stmt* commit_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* select_ = nullptr;
    bool ok_ = false;
};

void SqliteWriteInts(benchmark::State& state)
{
    Peer peer;
    if (!peer.Ok())
        state.SkipWithError("sqlite3 store not opened");
    for (auto _ : state) {
        for (int i = 0; i < kValues; ++i) {
            // Lowest byte first, whatever the machine's own order: 9999 is 0x270F and is stored as
            // 0F 27 00 00.
            const uint8_t bytes[4] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8),
                                      static_cast<uint8_t>(i >> 16), static_cast<uint8_t>(i >> 24)};
            if (!peer.Write(Names()[static_cast<size_t>(i)], platform::registry::REG_DWORD, bytes, 4))
                state.SkipWithError("sqlite3 write failed");
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kValues);
}

void SqliteReadInts(benchmark::State& state)
{
    Peer peer;
    int64_t sum = 0;
    for (auto _ : state) {
        for (int i = 0; i < kValues; ++i) {
            uint8_t bytes[4] = {0, 0, 0, 0};
            // Puts the four bytes together again, lowest first. The top byte is made unsigned
            // before the shift, so that it cannot overflow an int. A missing value adds nothing
            // and shows up in the sum check below.
            if (peer.Read(Names()[static_cast<size_t>(i)], bytes, 4) == 4)
                sum += int64_t(bytes[0] | bytes[1] << 8 | bytes[2] << 16 | uint32_t(bytes[3]) << 24);
        }
    }
    benchmark::DoNotOptimize(sum);
    if (sum != int64_t(state.iterations()) * (int64_t(kValues) * (kValues - 1) / 2))
        state.SkipWithError("values read back wrong");
    state.SetItemsProcessed(int64_t(state.iterations()) * kValues);
}

void SqliteWriteStrings(benchmark::State& state)
{
    Peer peer;
    for (auto _ : state) {
        for (int i = 0; i < kValues; ++i) {
            const std::string text = "C:\\Transcripts\\Case " + std::to_string(i);
            // The terminating zero is stored with the text: "C:\Transcripts\Case 7" has 21
            // characters and takes 22 bytes.
            if (!peer.Write(Names()[static_cast<size_t>(i)], platform::registry::REG_SZ, text.c_str(),
                            static_cast<int>(text.size() + 1)))
                state.SkipWithError("sqlite3 write failed");
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kValues);
}

void SqliteReadStrings(benchmark::State& state)
{
    Peer peer;
    size_t total = 0;
    for (auto _ : state) {
        for (int i = 0; i < kValues; ++i) {
            char text[256];
            const int size = peer.Read(Names()[static_cast<size_t>(i)], text, sizeof text);
            // The size is checked first, since Read leaves the buffer untouched for a missing or
            // oversized value. Building a string puts a text object in the peer's work as in ours,
            // and strlen leaves the stored zero out of the count.
            if (size > 0 && size <= int(sizeof text))
                total += std::strlen(std::string(text, static_cast<size_t>(size)).c_str());
        }
    }
    benchmark::DoNotOptimize(total);
    if (total == 0)
        state.SkipWithError("nothing read back");
    state.SetItemsProcessed(int64_t(state.iterations()) * kValues);
}

void SqliteReadMissing(benchmark::State& state)
{
    Peer peer;
    int64_t missing = 0;
    for (auto _ : state) {
        for (int i = 0; i < kValues; ++i) {
            uint8_t bytes[4];
            // The same names as in ReadMissing, without their first letter; Read answers -1 for
            // each, which counts as one miss.
            missing += peer.Read(Names()[static_cast<size_t>(i)].substr(1), bytes, 4) < 0 ? 1 : 0;
        }
    }
    benchmark::DoNotOptimize(missing);
    if (missing != int64_t(state.iterations()) * kValues)
        state.SkipWithError("a missing value was found");
    state.SetItemsProcessed(int64_t(state.iterations()) * kValues);
}

// Numbers first (write, read), then texts (write, read), then the missing
// values, ours beside the peer's; each three times (kRepeats), so that the
// summary can give the median and the spread of one run of the program.
constexpr int kRepeats = 3;
// The count of iterations is fixed, so each repetition handles 3 x 10,000 values on both sides.
// Each repetition is reported by itself, which the reporter below needs for its spread.
#define QV_SETTINGS_BENCH(name) \
    BENCHMARK(name)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(kRepeats)->ReportAggregatesOnly(false)
// Benchmarks run in the order they are registered. Each read must follow the write of its own
// kind, and the texts must come after the numbers have been read, since both use the same names.
QV_SETTINGS_BENCH(WriteInts);
QV_SETTINGS_BENCH(SqliteWriteInts);
QV_SETTINGS_BENCH(ReadInts);
QV_SETTINGS_BENCH(SqliteReadInts);
QV_SETTINGS_BENCH(WriteStrings);
QV_SETTINGS_BENCH(SqliteWriteStrings);
QV_SETTINGS_BENCH(ReadStrings);
QV_SETTINGS_BENCH(SqliteReadStrings);
QV_SETTINGS_BENCH(ReadMissing);
QV_SETTINGS_BENCH(SqliteReadMissing);
#undef QV_SETTINGS_BENCH

// Every repetition's values per second, by the benchmark's own name (the
// part before the first '/'); the aggregates are left out.
class RepeatReporter : public benchmark::ConsoleReporter {
public:
    // Colour is used only when the output goes to a terminal, so a redirected report stays plain
    // text.
    RepeatReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        // The usual console lines are printed first; the rates are then gathered from the same
        // runs.
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // Google Benchmark's own mean and median rows come through here too; counting them as
            // repetitions would distort the figures, and a failed run has no rate worth keeping.
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            if (const std::optional<double> rate = qvbench::ItemsPerSecond(run)) {
                const std::string name = run.benchmark_name();
                // The reported name carries its settings, as in
                // "WriteInts/iterations:3/repeats:3", and is cut to "WriteInts". A name without a
                // slash is kept whole.
                m_rates[name.substr(0, name.find('/'))].push_back(*rate);
            }
        }
    }

    // Median, least and most of a benchmark's repetitions; none when it did
    // not run.
    struct Spread {
        double median;
        double low;
        double high;
    };
    std::optional<Spread> Find(const std::string& name) const
    {
        const auto found = m_rates.find(name);
        if (found == m_rates.end() || found->second.empty())
            return std::nullopt;
        // Sorted in a copy, so the stored rates keep the order in which they were measured.
        std::vector<double> rates = found->second;
        std::sort(rates.begin(), rates.end());
        const size_t n = rates.size();
        // With three rates the median is the one at index 1; with four it would be the mean of
        // those at indices 1 and 2.
        const double median = n % 2 == 1 ? rates[n / 2] : (rates[n / 2 - 1] + rates[n / 2]) / 2;
        return Spread{median, rates.front(), rates.back()};
    }

private:
    std::map<std::string, std::vector<double>> m_rates;
};

void PrintSummary(const RepeatReporter& r)
{
    std::printf("\nCDrxSettings over the registry against the sqlite3 C API, %d values, one commit per write\n"
                "(values per second over %d repetitions: median [least .. most]; ratio of the medians ours / sqlite3)\n",
                kValues, kRepeats);
    // Each peer is found by putting "Sqlite" before our name, so the two function names have to
    // stay in step.
    for (const char* name : {"WriteInts", "ReadInts", "WriteStrings", "ReadStrings", "ReadMissing"}) {
        const std::optional<RepeatReporter::Spread> ours = r.Find(name);
        const std::optional<RepeatReporter::Spread> theirs = r.Find(std::string("Sqlite") + name);
        // Guards the division below; a pair lacking either side, as when a filter left one out, is
        // shown as not run.
        if (!ours || !theirs || theirs->median <= 0) {
            std::printf("%-13s (not run)\n", name);
            continue;
        }
        std::printf("%-13s ours %8.0f [%8.0f .. %8.0f]  sqlite3 %8.0f [%8.0f .. %8.0f]  ratio %.3f\n", name,
                    ours->median, ours->low, ours->high, theirs->median, theirs->low, theirs->high,
                    ours->median / theirs->median);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // A writable array, because mkdtemp puts the real folder name over the X's.
    char pattern[] = "/tmp/qvsettings-bench.XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    // Set before anything touches the settings, so that the registry opens in the temporary folder
    // and not in the user's own.
    setenv("QUOVELLA_REGISTRY_DIR", pattern, 1);
    // Next to the registry's files, so both stores write to the same file system and are removed
    // together.
    g_peerFile = std::string(pattern) + "/peer.sqlite";
    SetSettingsRootKeyPath(std::string(kMainProgramSettingsRoot));

    // Takes the benchmark library's own flags out of argv; whatever is left over is reported as
    // unrecognized and ends the program.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RepeatReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintSummary(reporter);
    benchmark::Shutdown();

    // The stores are closed before their folder is deleted, so that no database is open on files
    // being removed.
    platform::registry::CloseStores();
    std::error_code ignored;
    // The overload with an error code does not throw for a file that cannot be removed, and a
    // failed clean-up does not change the exit status.
    std::filesystem::remove_all(pattern, ignored);
    return 0;
}
