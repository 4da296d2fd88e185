// Content locks on PostgreSQL: 8 threads, each with a connection and an owner
// of its own, take an exclusive lock on each of 1,000 items (in a random
// order of their own, so that they race), renew it and release it, against
// pgbench -c 8 running the same statements (the advisory lock on the item,
// the deletes, the conflict count, the insert, the owner's count) for 8,000
// script runs on items drawn from the same range. Never two grants of one
// item at once: every grant is counted while it is held.
//
// The server is the tests' own (platform/ado's pg_fixture.sh): given through
// its exec, or started for the run and stopped afterwards.
#include "bench_report.h"
#include "pg_bench.h"

#include "binderdb/contentdatalock.h"
#include "binderdb/schemaddl.h"
#include "util/db/sandoriandb.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <thread>

namespace {

// Both sides use these numbers: threads here and clients there, and per thread as many requests as
// there are items. One iteration is thus 8 x 1,000 = 8,000 requests on either side.
constexpr int kThreads = 8;
constexpr int kItems = 1000;
const char* const kDatabase = "qvlockbench";

using qvbench::PgConnection;
using qvbench::PgHost;
using qvbench::PgPort;

// A lock whose database lookup ignores its argument and returns the connection it was built with.
// It keeps only the pointer, so the CSandorianDB must outlive it; in the benchmark the connection
// is declared before the lock in the same thread function and so is destroyed after it.
class BenchLock : public CContentDataLock {
public:
    BenchLock(CSandorianDB* db, int32_t item, const std::string& owner)
        : CContentDataLock([db](int32_t) { return db; }, item, 0, 60, 5) {
        SetLockOwnerForTesting(owner);
    }
    ~BenchLock() override { Stop(); }
};

void BM_OursLockRenewUnlock(benchmark::State& state) {
    std::atomic<int> doubleGrants{0}, grants{0}, failures{0};
    for (auto _ : state) {
        // Items run from 1 to kItems and index this array directly, hence the extra slot; the
        // trailing parentheses start each count at zero.
        std::unique_ptr<std::atomic<int>[]> holders(new std::atomic<int>[kItems + 1]());
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            // The thread number is captured by value because the loop goes on changing t while the
            // threads start.
            threads.emplace_back([&, t] {
                CSandorianDB db;
                if (!db.OpenGeneric(PgConnection(kDatabase).c_str())) {
                    ++failures;
                    return;
                }
                // A fixed seed per thread gives every repetition the same draws. Items are drawn
                // with replacement, so a thread can meet one item twice and another not at all.
                std::mt19937 random(1234 + t);
                std::uniform_int_distribution<int> pick(1, kItems);
                const std::string owner = "bench-owner-" + std::to_string(t);
                for (int i = 0; i < kItems; ++i) {
                    const int item = pick(random);
                    BenchLock lock(&db, item, owner);
                    // A refusal is an expected outcome of the race, not a failure; the grants
                    // counter can therefore stay below 8,000.
                    if (!lock.LockData(BinderDBLockRequirements::eExclusive, false, 0))
                        continue;
                    ++grants;
                    // The increment returns the new count atomically: the first holder of item 17
                    // gets 1, and a second grant during that time would get 2 and be counted.
                    if (++holders[item] > 1)
                        ++doubleGrants;
                    if (!lock.LockData(BinderDBLockRequirements::eExclusive, true, 0))
                        ++failures;
                    // The count goes down before the release. The other way round, a thread
                    // granted the item right after the release could still find the old count and
                    // report a double grant that never was.
                    --holders[item];
                    if (!lock.UnlockData(0))
                        ++failures;
                }
            });
        }
        for (auto& th : threads)
            th.join();
    }
    // All threads are joined by now, so the totals are final. A double grant takes precedence in
    // the message.
    if (failures || doubleGrants)
        state.SkipWithError(doubleGrants ? "two grants of one item" : "a request failed");
    state.counters["grants"] = grants.load();
    state.counters["double_grants"] = doubleGrants.load();
    state.SetItemsProcessed(state.iterations() * kThreads * kItems);
}

std::string g_script;

// Writes one pgbench script run. The advisory lock lasts until COMMIT, so runs on one item take
// turns and no other insert comes between the conflict count and this one. The delete drops the
// owner's own row as well as expired ones, which lets the same block serve as the renewal.
bool WriteScript(const std::string& path) {
    const std::string item = "\"ContentId\" = :id AND \"ContentType\" = 0";
    const std::string now = "(now() AT TIME ZONE 'UTC')";
    const std::string expiry = "(now() AT TIME ZONE 'UTC') + make_interval(mins => 5)";
    const std::string owner = "'bench-owner-' || :client_id";
    const std::string take =
        "BEGIN;\n"
        "SELECT pg_advisory_xact_lock(35, :id);\n"
        "DELETE FROM \"ContentLocks\" WHERE " + item + " AND (\"LockOwner\" = " + owner + " OR \"Expiration\" < " +
        now + ");\n"
        "SELECT COUNT(*) AS conflicts FROM \"ContentLocks\" WHERE " + item + " AND \"Expiration\" >= " + now +
        " \\gset\n"
        "\\if :conflicts = 0\n"
        "INSERT INTO \"ContentLocks\" (\"ContentId\", \"LockType\", \"Expiration\", \"LockOwner\", \"ContentType\") "
        "VALUES (:id, 3, " + expiry + ", " + owner + ", 0);\n"
        "\\endif\n"
        "SELECT COUNT(*) AS mine FROM \"ContentLocks\" WHERE \"LockOwner\" = " + owner + " AND " + item +
        " AND \"LockType\" = 3 \\gset\n"
        "COMMIT;\n";
    // Each run draws one item. A run that did not get the lock has mine = 0 and skips renewal and
    // release, as the threads do after a refusal.
    std::ofstream out(path);
    out << "\\set id random(1, " << kItems << ")\n" << take << "\\if :mine = 1\n";
    // The renewal and the release, as our lock makes them after a grant.
    out << take
        << "BEGIN;\n"
           "SELECT pg_advisory_xact_lock(35, :id);\n"
           "DELETE FROM \"ContentLocks\" WHERE " << item << " AND (\"LockOwner\" = " << owner
        << " OR \"Expiration\" < " << now << ");\n"
           "COMMIT;\n"
           "\\endif\n";
    return bool(out);
}

void BM_PgbenchLockRenewUnlock(benchmark::State& state) {
    // Tries the versioned install folders from the newest down, then falls back to the bare name.
    const std::string pgbench = [] {
        for (const char* v : {"17", "16", "15", "14", "13"}) {
            const std::string p = std::string("/usr/lib/postgresql/") + v + "/bin/pgbench";
            if (access(p.c_str(), X_OK) == 0)
                return p;
        }
        return std::string("pgbench");
    }();
    for (auto _ : state) {
        // -n skips the vacuum of pgbench's standard tables, which this custom script does not use;
        // -t counts runs per client, not in total.
        const int rc = qvbench::RunQuietly({pgbench, "-n", "-c", std::to_string(kThreads), "-j",
                                            std::to_string(kThreads), "-t", std::to_string(kItems), "-f", g_script,
                                            "-h", PgHost(), "-p", PgPort(), "-U", "postgres", kDatabase});
        if (rc != 0) {
            state.SkipWithError("pgbench failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kThreads * kItems);
}

// One iteration already holds 8,000 requests, so the repetitions alone supply the median and
// spread.
BENCHMARK(BM_OursLockRenewUnlock)->Iterations(1)->Apply(qvbench::Repeated<3>);
BENCHMARK(BM_PgbenchLockRenewUnlock)->Iterations(1)->Apply(qvbench::Repeated<3>);

void PrintSummary(const qvbench::SummaryReporter& r) {
    std::printf("\n8 threads x 1,000 items: exclusive lock, renewal, release (ms, median of 3)\n");
    r.PrintPair(40, "locks against pgbench", "pgbench", "BM_OursLockRenewUnlock", "BM_PgbenchLockRenewUnlock");
    std::printf("spread: ours %s ms, pgbench %s ms\n", qvbench::Spread("BM_OursLockRenewUnlock").c_str(),
                qvbench::Spread("BM_PgbenchLockRenewUnlock").c_str());
}

}  // namespace

int main(int argc, char** argv) {
    if (PgHost().empty())
        return qvbench::RunOnOwnServer("/tmp/qvlockbench-server-XXXXXX", argc, argv);
    if (!qvbench::MakeCaseDatabase(kDatabase)) {
        std::fprintf(stderr, "the benchmark database could not be made\n");
        return 2;
    }
    char dir[] = "/tmp/qvlockbench-XXXXXX";
    if (!mkdtemp(dir))
        return 2;
    // The pgbench benchmark reads this path, so the script must be written before the benchmarks
    // run.
    g_script = std::string(dir) + "/locks.sql";
    if (!WriteScript(g_script))
        return 2;
    const int rc = qvbench::RunWithSummary(argc, argv, qvbench::Median, PrintSummary);
    // The script goes first, since rmdir removes only an empty folder.
    std::remove(g_script.c_str());
    rmdir(dir);
    return rc;
}
