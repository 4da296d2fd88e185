// The clip store (video/cliparchiver.h) with 1,000 clips on one transcript:
// the changes the clip pane stores as the user makes them, each writing
// only what changed in one settings batch (one registry transaction): an
// added clip (one key, five values), an edited description (one value), and
// a removal, whose rows after the removed clip are renumbered and whose last
// key goes: the first clip (the worst case, 999 rows) and the middle one.
// The registry lives in a temporary folder (QUOVELLA_REGISTRY_DIR).
//
// The peer is the sqlite3 C API writing the same changed rows in one
// transaction, as a competent user keeps such a list: a table of the five
// values keyed by transcript and number, statements prepared once, WAL with
// synchronous=NORMAL as the registry runs, BEGIN IMMEDIATE ... COMMIT per
// change. The store is put back between passes, untimed. The summary gives
// the median time of each change over three repetitions with the spread,
// and ours / theirs (bound: 3), and the WAL pages one change writes.
//
// Both sides checkpoint their WAL as SQLite does by default: inside the
// commit that takes it past 1,000 pages, which waits for the disk (several
// milliseconds). Which commit that is depends on how the pages of a pass
// divide 1,000: with nothing done about it, one side's timed change pays
// every checkpoint and the other side's put-back all of them, by the
// arithmetic of the pass rather than by the work. So the put-back of both
// sides ends with a pseudo-random number (0 to 7, the same sequence on each
// side) of one-page scratch writes, and each timed change pays checkpoints
// in proportion to the pages it writes.
//
// A removal renames the keys after the removed clip (one statement each)
// instead of writing their values again. An added clip changes three
// b-tree pages (the key, its name index, the values) and its removal
// three; the peer's row changes its table's and its index's pages. The
// figures move with the machine's disk.
#include "platform/registry/registry.h"
#include "util/settings.h"
#include "video/cliparchiver.h"

#include "bench/bench_report.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kClips = 1000;
constexpr const char* kTranscript = "{C11B0000-0000-4000-8000-000000001000}";
constexpr double kBound = 3.0;
// The add and the edit take tens of microseconds, and a checkpoint several
// milliseconds: enough passes that the checkpoints each side pays average
// out (a few dozen a repetition).
constexpr double kShortChangeSeconds = 2.0;

enum Change { kAdd = 0, kEdit = 1, kRemoveFirst = 2, kRemoveMiddle = 3 };
constexpr const char* kChangeNames[] = {"add a clip", "edit a description", "remove the first clip",
                                        "remove the middle clip"};

std::vector<CVideoClipForUI> MakeClips(int count)
{
    std::vector<CVideoClipForUI> clips;
    clips.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const uint32_t page = static_cast<uint32_t>(i / 4);
        const uint32_t line = static_cast<uint32_t>(1 + (i % 4) * 6);
        clips.emplace_back(CTranscriptRange(CTranscriptPoint(page, line, 0), CTranscriptPoint(page, line + 5, 0)),
                           CTranscriptRange(CTranscriptPoint(page + 1, line, 0), CTranscriptPoint(page + 1, line + 5, 0)),
                           "Clip " + std::to_string(i) + ": the witness on the exhibit");
    }
    return clips;
}

const std::vector<CVideoClipForUI>& Clips()
{
    static const std::vector<CVideoClipForUI> clips = MakeClips(kClips);
    return clips;
}

std::vector<CVideoClipForUI> Without(size_t index)
{
    std::vector<CVideoClipForUI> clips = Clips();
    clips.erase(clips.begin() + static_cast<std::ptrdiff_t>(index));
    return clips;
}

std::string g_peerFile;

std::string Name(const char* side, int change)
{
    return std::string(side) + "/" + std::to_string(change);
}

// The frames in a WAL file, from its WAL index ("<file>-shm": mxFrame, the
// 32-bit word at offset 16 of the index header); -1 when unreadable.
int64_t WalFrames(const std::string& file)
{
    const int fd = open((file + "-shm").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    uint32_t frames = 0;
    const bool read = pread(fd, &frames, sizeof frames, 16) == static_cast<ssize_t>(sizeof frames);
    close(fd);
    return read ? frames : -1;
}

// WAL pages one change wrote, by side and change: the first pass whose
// change did not restart the WAL.
std::map<std::string, int64_t> g_pages;

void NotePages(const std::string& name, int64_t before, int64_t after)
{
    if (before >= 0 && after > before && g_pages.count(name) == 0)
        g_pages[name] = after - before;
}

// How many scratch writes end a put-back: the same sequence on each side.
class ScratchCount {
public:
    int Next() { return static_cast<int>(rng_() % 8); }

private:
    std::minstd_rand rng_{35};
};

// ---- ours -------------------------------------------------------------------

void BM_Ours(benchmark::State& state)
{
    const Change change = static_cast<Change>(state.range(0));
    if (!CVideoClipForUIArchiver().SaveClips(Clips(), kTranscript)) {
        state.SkipWithError("the clips were not stored");
        return;
    }
    std::vector<CVideoClipForUI> added = Clips();
    added.push_back(CVideoClipForUI(CTranscriptRange(CTranscriptPoint(300, 1, 0), CTranscriptPoint(300, 4, 0)), {},
                                    "New video clip"));
    std::vector<CVideoClipForUI> edited = Clips();
    const size_t removed = change == kRemoveFirst ? 0 : kClips / 2;
    const std::vector<CVideoClipForUI> after = Without(removed);
    platform::registry::HKEY scratchKey = nullptr;
    if (platform::registry::CreateKey(platform::registry::HKEY_CURRENT_USER,
                                      *SettingsRootKeyPath() + "\\ClipStoreBench", platform::registry::KEY_ALL_ACCESS,
                                      &scratchKey) != platform::registry::ERROR_SUCCESS) {
        state.SkipWithError("the scratch key was not made");
        return;
    }
    const platform::registry::UniqueKey scratch(scratchKey);
    const std::string file = platform::registry::HiveFilePath(platform::registry::HKEY_CURRENT_USER);
    ScratchCount scratchCount;
    // Read while the timing is paused: before the first pass, then at the
    // end of each put-back.
    int64_t framesBefore = WalFrames(file);
    int pass = 0;
    for (auto _ : state) {
        bool stored = false;
        switch (change) {
        case kAdd:
            stored = CVideoClipForUIArchiver().StoreRows(added, kTranscript, kClips, kClips);
            break;
        case kEdit:
            edited[kClips / 2].SetDescription("Edited " + std::to_string(++pass));
            stored = CVideoClipForUIArchiver().StoreDescriptions(edited, kTranscript, {kClips / 2});
            break;
        case kRemoveFirst:
        case kRemoveMiddle:
            stored = CVideoClipForUIArchiver().StoreRemovals(kTranscript, {removed}, kClips);
            break;
        }
        if (!stored) {
            state.SkipWithError("a change was not stored");
            break;
        }
        state.PauseTiming();
        NotePages(Name("BM_Ours", change), framesBefore, WalFrames(file));
        bool back = true;
        if (change == kAdd) {
            back = CVideoClipForUIArchiver().StoreRows(Clips(), kTranscript, kClips, kClips + 1);
        } else if (change != kEdit) {
            // The removal's result, checked once: the list without the clip.
            std::vector<CVideoClipForUI> now;
            if (pass++ == 0 && (!CVideoClipForUIArchiver().LoadClips(now, kTranscript) || now != after)) {
                state.SkipWithError("the removal did not store the list without the clip");
                break;
            }
            back = CVideoClipForUIArchiver().SaveClips(Clips(), kTranscript);
        }
        for (int n = scratchCount.Next(); n > 0 && back; --n)
            back = platform::registry::SetDword(scratch.get(), "Scratch", static_cast<uint32_t>(n)) ==
                   platform::registry::ERROR_SUCCESS;
        framesBefore = WalFrames(file);
        state.ResumeTiming();
        if (!back) {
            state.SkipWithError("the store was not put back");
            break;
        }
    }
    std::vector<CVideoClipForUI> loaded;
    if (!CVideoClipForUIArchiver().LoadClips(loaded, kTranscript) ||
        loaded.size() != static_cast<size_t>(kClips))
        state.SkipWithError("the store does not read back");
}
BENCHMARK(BM_Ours)->DenseRange(kAdd, kEdit)->Apply(qvbench::Repeated<3>)->MinTime(kShortChangeSeconds);
BENCHMARK(BM_Ours)->DenseRange(kRemoveFirst, kRemoveMiddle)->Apply(qvbench::Repeated<3>)->MinTime(0.5);

// ---- the peer: the sqlite3 C API --------------------------------------------

class Peer {
public:
    Peer()
    {
        if (sqlite3_open_v2(g_peerFile.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
            return;
        sqlite3_busy_timeout(db_, 15000);
        ok_ = Exec("PRAGMA journal_mode = WAL") && Exec("PRAGMA synchronous = NORMAL") &&
              Exec("CREATE TABLE IF NOT EXISTS clips(transcript TEXT NOT NULL, number INTEGER NOT NULL,"
                   " comment TEXT NOT NULL, clip_start INTEGER NOT NULL, clip_end INTEGER NOT NULL,"
                   " display_start INTEGER NOT NULL, display_end INTEGER NOT NULL,"
                   " PRIMARY KEY(transcript, number))") &&
              Prepare("BEGIN IMMEDIATE", &begin_) && Prepare("COMMIT", &commit_) &&
              Prepare("INSERT INTO clips VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7) ON CONFLICT(transcript, number) DO UPDATE"
                      " SET comment = excluded.comment, clip_start = excluded.clip_start, clip_end = excluded.clip_end,"
                      " display_start = excluded.display_start, display_end = excluded.display_end",
                      &upsert_) &&
              Prepare("UPDATE clips SET comment = ?3 WHERE transcript = ?1 AND number = ?2", &comment_) &&
              Prepare("DELETE FROM clips WHERE transcript = ?1 AND number >= ?2", &delete_) &&
              Exec("CREATE TABLE IF NOT EXISTS scratch(n INTEGER NOT NULL);"
                   "INSERT INTO scratch SELECT 0 WHERE NOT EXISTS (SELECT 1 FROM scratch)") &&
              Prepare("UPDATE scratch SET n = ?1", &scratch_);
    }
    ~Peer()
    {
        for (sqlite3_stmt* stmt : {begin_, commit_, upsert_, comment_, delete_, scratch_})
            sqlite3_finalize(stmt);
        sqlite3_close_v2(db_);
    }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    bool Ok() const { return ok_; }

    // The rows from first on written, those from clips.size() on deleted:
    // one transaction.
    bool StoreRows(const std::vector<CVideoClipForUI>& clips, size_t first, bool deleteBeyond)
    {
        if (!Step(begin_))
            return false;
        bool ok = true;
        for (size_t n = first; n < clips.size() && ok; ++n) {
            const CVideoClipForUI& clip = clips[n];
            Bind(upsert_, n);
            sqlite3_bind_text(upsert_, 3, clip.GetDescription().c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_int64(upsert_, 4, clip.GetClipRange().GetStart().GetPacked());
            sqlite3_bind_int64(upsert_, 5, clip.GetClipRange().GetEnd().GetPacked());
            sqlite3_bind_int64(upsert_, 6, clip.GetDisplayRange().GetStart().GetPacked());
            sqlite3_bind_int64(upsert_, 7, clip.GetDisplayRange().GetEnd().GetPacked());
            ok = Step(upsert_);
        }
        if (ok && deleteBeyond) {
            Bind(delete_, clips.size());
            ok = Step(delete_);
        }
        return Step(commit_) && ok;
    }
    bool StoreComment(size_t number, const std::string& text)
    {
        if (!Step(begin_))
            return false;
        Bind(comment_, number);
        sqlite3_bind_text(comment_, 3, text.c_str(), -1, SQLITE_STATIC);
        const bool ok = Step(comment_);
        return Step(commit_) && ok;
    }
    // One scratch write, a commit of its own.
    bool Scratch(int n)
    {
        sqlite3_bind_int(scratch_, 1, n);
        return Step(scratch_);
    }
    int Count()
    {
        sqlite3_stmt* count = nullptr;
        if (!Prepare("SELECT count(*) FROM clips", &count))
            return -1;
        const int n = sqlite3_step(count) == SQLITE_ROW ? sqlite3_column_int(count, 0) : -1;
        sqlite3_finalize(count);
        return n;
    }

private:
    bool Exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
    bool Prepare(const char* sql, sqlite3_stmt** stmt)
    {
        return sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, stmt, nullptr) == SQLITE_OK;
    }
    static void Bind(sqlite3_stmt* stmt, size_t number)
    {
        sqlite3_bind_text(stmt, 1, kTranscript, -1, SQLITE_STATIC);
        sqlite3_bind_int64(stmt, 2, static_cast<sqlite3_int64>(number));
    }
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
    sqlite3_stmt* comment_ = nullptr;
    sqlite3_stmt* delete_ = nullptr;
    sqlite3_stmt* scratch_ = nullptr;
    bool ok_ = false;
};

void BM_Sqlite(benchmark::State& state)
{
    const Change change = static_cast<Change>(state.range(0));
    Peer peer;
    if (!peer.Ok() || !peer.StoreRows(Clips(), 0, true)) {
        state.SkipWithError("sqlite3 store not made");
        return;
    }
    std::vector<CVideoClipForUI> added = Clips();
    added.push_back(CVideoClipForUI(CTranscriptRange(CTranscriptPoint(300, 1, 0), CTranscriptPoint(300, 4, 0)), {},
                                    "New video clip"));
    const size_t removed = change == kRemoveFirst ? 0 : kClips / 2;
    const std::vector<CVideoClipForUI> after = Without(removed);
    ScratchCount scratchCount;
    int64_t framesBefore = WalFrames(g_peerFile);
    int pass = 0;
    for (auto _ : state) {
        bool stored = false;
        switch (change) {
        case kAdd:
            stored = peer.StoreRows(added, kClips, false);
            break;
        case kEdit:
            stored = peer.StoreComment(kClips / 2, "Edited " + std::to_string(++pass));
            break;
        case kRemoveFirst:
        case kRemoveMiddle:
            stored = peer.StoreRows(after, removed, true);
            break;
        }
        if (!stored) {
            state.SkipWithError("sqlite3 change failed");
            break;
        }
        state.PauseTiming();
        NotePages(Name("BM_Sqlite", change), framesBefore, WalFrames(g_peerFile));
        bool back = change == kEdit || peer.StoreRows(Clips(), change == kAdd ? kClips : 0, true);
        for (int n = scratchCount.Next(); n > 0 && back; --n)
            back = peer.Scratch(n);
        framesBefore = WalFrames(g_peerFile);
        state.ResumeTiming();
        if (!back) {
            state.SkipWithError("sqlite3 store not put back");
            break;
        }
    }
    if (peer.Count() != kClips)
        state.SkipWithError("sqlite3 store holds another count");
}
BENCHMARK(BM_Sqlite)->DenseRange(kAdd, kEdit)->Apply(qvbench::Repeated<3>)->MinTime(kShortChangeSeconds);
BENCHMARK(BM_Sqlite)->DenseRange(kRemoveFirst, kRemoveMiddle)->Apply(qvbench::Repeated<3>)->MinTime(0.5);

// "fastest-slowest" of a benchmark's repetitions, in ms with three
// decimals (the changes take well under a millisecond).
std::string SpreadMs(const std::string& name)
{
    std::optional<double> low, high;
    for (const auto& [run, value] : qvbench::Aggregates()) {
        if (!run.starts_with(name + "/"))
            continue;
        if (run.ends_with("_min"))
            low = value;
        else if (run.ends_with("_max"))
            high = value;
    }
    if (!low || !high)
        return "?";
    char text[64];
    std::snprintf(text, sizeof text, "%.3f-%.3f", *low, *high);
    return text;
}

}  // namespace

int main(int argc, char** argv)
{
    char pattern[] = "/tmp/qvclipstore-bench.XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    setenv("QUOVELLA_REGISTRY_DIR", pattern, 1);
    g_peerFile = std::string(pattern) + "/peer.sqlite";
    SetSettingsRootKeyPath(std::string(kMainProgramSettingsRoot));

    int count = 0;
    std::vector<char*> args = qvbench::WithInterleaving(argc, argv, count);
    const int rc = qvbench::RunWithSummary(count, args.data(), qvbench::Median, [](const qvbench::SummaryReporter& r) {
        std::printf("\nThe clip store, %d clips on one transcript, each change in one transaction "
                    "(ms per change, median of 3 (fastest-slowest); ratio ours / sqlite3, bound %.0f)\n",
                    kClips, kBound);
        for (int change = kAdd; change <= kRemoveMiddle; ++change) {
            const auto ours = r.Find(Name("BM_Ours", change));
            const auto theirs = r.Find(Name("BM_Sqlite", change));
            if (!ours || !theirs || *theirs <= 0) {
                std::printf("%-24s (not run)\n", kChangeNames[change]);
                continue;
            }
            const double ratio = qvbench::Ratio(*ours, *theirs);
            const auto pages = [](const std::string& name) {
                const auto found = g_pages.find(name);
                return found != g_pages.end() ? std::to_string(found->second) : std::string("?");
            };
            std::printf("%-24s ours %8.3f (%s)  sqlite3 %8.3f (%s)  ratio %.2f %s  (WAL pages %s / %s)\n",
                        kChangeNames[change], *ours, SpreadMs(Name("BM_Ours", change)).c_str(), *theirs,
                        SpreadMs(Name("BM_Sqlite", change)).c_str(), ratio,
                        ratio <= kBound ? "within the bound" : "OVER THE BOUND",
                        pages(Name("BM_Ours", change)).c_str(), pages(Name("BM_Sqlite", change)).c_str());
        }
    });

    platform::registry::CloseStores();
    std::error_code ignored;
    std::filesystem::remove_all(pattern, ignored);
    return rc;
}
