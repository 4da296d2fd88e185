// The Firebird repository back end through libqvdb.so against isql-fb
// running the same statements on the same repository and server. isql runs
// one process for a whole batch, so its start-up is paid once a pass; only
// the first look-up after Init is set against an isql process of one query.
//
// - 1,000 identifiers allocated and cases added, each its own committed
//   transaction on both sides (the counter row locked and updated, the case
//   looked up, then inserted);
// - FindByName over 10,000 cases: 100 prefixes of ten cases each, and as the
//   worst case 5 prefixes matching every case; the first look-up after Init;
// - a user's case list of 1,000 cases (through the user's quarrel), 20 times;
// - logon by password, 1,000 times.
//
// Every look-up and logon is its own transaction on both sides, as the back
// end's operations are: isql commits after each statement.
//
// The server is the tests' own (platform/ibpp's fb_fixture.sh): given through
// its exec, or started for the run and stopped afterwards.
#include "bench_report.h"

#include "repository/firebird/dbcrypt.h"
#include "repository/firebird/fbrepo/getbuilder.h"
#include "repository/firebird/icase.h"
#include "repository/firebird/iidentfactory.h"
#include "repository/firebird/iuser.h"

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

// Times repository operations in pairs, one side through the back end's factories and the other by
// running isql on a prepared script. Without a server in the environment, main runs the program
// again through the fixture; with one, it makes and fills a repository, initialises the shared
// host, runs the benchmarks and drops the repository. The globals for server, path and script
// folder must be set before any helper uses them. Both sides work on the same rows, so a benchmark
// that adds cases must remove them before the next one counts.
constexpr int kCases = 10000;
constexpr int kUserCases = 1000;
constexpr int kAdds = 1000;
constexpr int kPrefixLookups = 100;
constexpr int kWorstLookups = 5;
constexpr int kListReads = 20;
constexpr int kLogons = 1000;
const char* const kUserName = "bench.user";
const char* const kPassword = "s3cret pass";
const char* const kUserUid = "AA00000000000001";
const char* const kCaseColumns = "c_uid, c_number, c_name, c_location, c_comment, c_clientref, c_state";

// An unset variable reads as an empty string, since a std::string may not be built from a null
// pointer; main takes an empty server name as no server given.
std::string Env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

std::string g_server;    // host/port
std::string g_path;      // the repository's path on the server
std::string g_scripts;   // a folder of the run's own

// Firebird's connection string, such as "localhost/3051:/data/bench-42.fdb"; Record takes the same
// two globals apart for the back end.
std::string Database() { return g_server + ":" + g_path; }

bool WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
    return bool(out);
}

// isql on the repository, the script from a file, its output thrown away.
bool Isql(const std::string& script)
{
    // The password is not on the command line: isql reads it from ISC_PASSWORD, which main must
    // have set before the first script runs. With -b isql stops at the first error and exits
    // non-zero, so a failing statement makes this false.
    return qvbench::RunQuietly({"isql-fb", "-q", "-b", "-user", Env("QV_TEST_FBUSER"), Database(), "-i", script}) == 0;
}

bool IsqlText(const std::string& name, const std::string& sql)
{
    const std::string path = g_scripts + "/" + name + ".sql";
    return WriteFile(path, sql) && Isql(path);
}

// Eight upper-case hex digits with leading zeros, so that a prefix of eight more makes a full
// 16-digit identifier: 1000 gives 000003E8.
std::string Hex4(int n)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08X", n);
    return text;
}

std::string Prefix(int i)
{
    // "Case 0123" matches Case 01230 to Case 01239.
    char text[32];
    // Upper case, because the isql query compares it with UPPER(c_name). 97 shares no factor with
    // 1,000, so i from 0 to 99 gives 100 different prefixes scattered over the cases; i = 7 gives
    // 679, hence "CASE 0679".
    std::snprintf(text, sizeof text, "CASE %04d", (i * 97) % (kCases / 10));
    return text;
}

QVDB::SConnect Record()
{
    QVDB::SConnect rec(QVDB::SConnectBase::eDirect);
    // "localhost/3051" splits into the host "localhost" and the port 3051. Without a slash the
    // whole string is the host and the port keeps the value SConnect gave it.
    const auto slash = g_server.find('/');
    rec.host = g_server.substr(0, slash);
    if (slash != std::string::npos)
        rec.port = static_cast<uint16_t>(std::stoi(g_server.substr(slash + 1)));
    rec.database = g_path;
    rec.user = Env("QV_TEST_FBUSER");
    rec.password.SetPlainText(Env("QV_TEST_FBPASSWORD").c_str());
    return rec;
}

// A builder, initialised, and its factories.
struct Host {
    QVFC::TPtr<QVDB::IFactoryBuilder> builder;
    bool Init()
    {
        // Must run before Factory, which goes through the builder made here. The result is that of
        // the builder's own Init.
        const QVDB::SConnect rec = Record();
        builder = GetBuilder(&rec);
        return builder->Init(nullptr, nullptr, false);
    }
    template <class F>
    QVFC::TPtr<F> Factory(int32_t id)
    {
        QVFC::TPtr<QVDB::IFactory> f = builder->GetFactory(id);
        // A factory that isn't an F leaves the cast null and the result empty, so callers can test
        // for it. f keeps the factory alive until the typed pointer has been made.
        return QVFC::TPtr<F>(dynamic_cast<F*>(f.get()));
    }
    ~Host()
    {
        // Nothing is closed for a host that was never initialised, or whose builder main has
        // already closed and cleared.
        if (builder)
            (void)builder->Close();
    }
};

Host& Shared()
{
    // One host serves the whole run. main initialises it before the benchmarks start, so
    // connecting is not part of their times; only BM_OursFirstFind makes hosts of its own.
    static Host host;
    return host;
}

// The repository's starting rows: 10,000 cases, the user with the password
// and a quarrel tying 1,000 of the cases to the user.
bool Populate()
{
    std::ostringstream sql;
    // The block's body contains semicolons, so the terminator is changed to ^ until the block
    // ends. Case 42 gets the uid BB00000000000042 and the name "Case 00042 v. Party". With five
    // digits in the name and i below 10,000, a four-digit prefix matches exactly ten cases;
    // changing kCases or the padding changes the counts that OursFind and BM_OursFirstFind expect.
    sql << "SET TERM ^ ;\n"
           "EXECUTE BLOCK AS DECLARE i INTEGER = 0; BEGIN\n"
           "  WHILE (i < "
        << kCases
        << ") DO BEGIN\n"
           "    INSERT INTO QVCase (c_uid, c_number, c_name, c_clientref, c_location) VALUES\n"
           "      ('BB' || LPAD(:i, 14, '0'), 'N-' || LPAD(:i, 5, '0'), 'Case ' || LPAD(:i, 5, '0') || ' v. Party',\n"
           "       'Matter ' || :i, 'Court ' || MOD(:i, 50));\n"
           "    IF (i < "
        << kUserCases
        << ") THEN INSERT INTO QVQuarrelCase (qc_quid, qc_cuid) VALUES (1, 'BB' || LPAD(:i, 14, '0'));\n"
           "    i = i + 1;\n"
           "  END\n"
           "END^\n"
           "SET TERM ; ^\n";
    std::ostringstream head;
    // The password is stored as db_encrypt gives it in base64, the same text BM_IsqlLogon compares
    // with. Quarrel 1 is what links the user to cases 0 to 999, whose rows in QVQuarrelCase are
    // written by the block.
    head << "INSERT INTO QVUser (u_uid, u_lastname, u_firstname, u_username, u_password, u_state) VALUES ('"
         << kUserUid << "', 'User', 'Bench', '" << kUserName << "', '" << db_encrypt(kPassword, eDbTextBase64)
         << "', 'A');\n"
            "INSERT INTO QVQuarrel (q_uid, q_name, q_type) VALUES (1, 'Bench quarrel', 0);\n"
            "INSERT INTO QVQuarrelUser (qu_quid, qu_uuid) VALUES (1, '"
         << kUserUid << "');\n";
    // The head goes first although it is built second, so the user and quarrel 1 exist before the
    // block ties cases to that quarrel.
    return IsqlText("populate", head.str() + sql.str() + "COMMIT;\n");
}

bool RemoveAdded()
{
    // Both add benchmarks name their cases "Added case N", and STARTING WITH is case-sensitive, so
    // the populated "Case ..." rows stay. Left in place, the added rows would raise the 10,000
    // that OursFind expects for the empty pattern.
    return IsqlText("remove", "DELETE FROM QVCase WHERE c_name STARTING WITH 'Added case';\nCOMMIT;\n");
}

// -- identifier allocation and case Add, each committed on its own

void BM_OursAllocAdd(benchmark::State& state)
{
    Host& host = Shared();
    QVFC::TPtr<QVDB::IIdentFactory> idents = host.Factory<QVDB::IIdentFactory>(QVDB::eIdentFactory);
    QVFC::TPtr<QVDB::ICaseFactory> cases = host.Factory<QVDB::ICaseFactory>(QVDB::eCaseFactory);
    if (!idents || !cases) {
        state.SkipWithError("no factories");
        return;
    }
    for (auto _ : state) {
        for (int i = 0; i < kAdds; ++i) {
            // The identifier is allocated first and handed to Add by pointer, so a round makes two
            // calls on the back end, matching the two commits a case gets in AllocAddScript.
            const QVFC::LIdent id = idents->Alloc(QVDB::eCaseFactory);
            QVFC::TPtr<QVDB::ICase> item(dynamic_cast<QVDB::ICase*>(cases->Create().get()));
            item->GetName() = "Added case " + std::to_string(i);
            item->number = "A-" + std::to_string(i);
            // Add gives back an identifier, and an empty one means the case was not stored.
            if (cases->Add(item, &id).IsEmpty()) {
                state.SkipWithError("Add failed");
                return;
            }
        }
        // The clean-up is an isql process of its own, so the clock is stopped around it. It must
        // run after every pass, as the next benchmark counts cases.
        state.PauseTiming();
        const bool removed = RemoveAdded();
        state.ResumeTiming();
        if (!removed) {
            state.SkipWithError("cleanup failed");
            return;
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kAdds);
}

std::string AllocAddScript()
{
    std::ostringstream s;
    for (int i = 0; i < kAdds; ++i) {
        // The last case, i = 999, gets CC000000000003E8. The CC start keeps these identifiers
        // apart from the populated cases (BB) and the user (AA).
        const std::string id = "CC000000" + Hex4(i + 1);
        // WITH LOCK holds the counter row until the COMMIT after the UPDATE, so the allocation is
        // one transaction; the look-up and INSERT form the second. 1,000 cases thus make 2,000
        // transactions.
        s << "SELECT r_cuid FROM QVRepository FOR UPDATE OF r_cuid WITH LOCK;\n"
             "UPDATE QVRepository SET r_cuid = '"
          << id
          << "';\nCOMMIT;\n"
             "SELECT c_uid FROM QVCase WHERE c_uid = '"
          << id
          << "';\n"
             "INSERT INTO QVCase (c_uid, c_beuid, c_number, c_name, c_eststart, c_estend, c_actstart, c_actend,"
             " c_country, c_city, c_courttype, c_courtname, c_location, c_clientref, c_comment, c_state, c_ruid)"
             " VALUES ('"
          << id << "', NULL, 'A-" << i << "', 'Added case " << i
          << "', NULL, NULL, NULL, NULL, '', '', '', '', '', '', NULL, 0, NULL);\nCOMMIT;\n";
    }
    return s.str();
}

void BM_IsqlAllocAdd(benchmark::State& state)
{
    const std::string script = g_scripts + "/allocadd.sql";
    // The script is written once, outside the timed loop. Its identifiers are fixed, so a later
    // pass inserts the very same ones and needs the earlier rows gone.
    if (!WriteFile(script, AllocAddScript())) {
        state.SkipWithError("no script");
        return;
    }
    for (auto _ : state) {
        if (!Isql(script)) {
            state.SkipWithError("isql failed");
            return;
        }
        state.PauseTiming();
        const bool removed = RemoveAdded();
        state.ResumeTiming();
        if (!removed) {
            state.SkipWithError("cleanup failed");
            return;
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kAdds);
}

// -- FindByName

void OursFind(benchmark::State& state, bool everything)
{
    QVFC::TPtr<QVDB::ICaseFactory> cases = Shared().Factory<QVDB::ICaseFactory>(QVDB::eCaseFactory);
    const int n = everything ? kWorstLookups : kPrefixLookups;
    // The expected count follows from Populate: an empty pattern finds all 10,000 cases, a
    // four-digit prefix ten.
    const size_t expected = everything ? kCases : 10;
    for (auto _ : state) {
        for (int i = 0; i < n; ++i) {
            QVFC::LString pattern = everything ? "" : Prefix(i);
            // A new list for each look-up, so that its size is the result of this call alone.
            std::vector<QVDB::SCaseEntry> list;
            cases->FindByName(pattern, list);
            // A wrong count ends the benchmark with an error, so a fast but incomplete answer
            // can't pass for a good time.
            if (list.size() != expected) {
                state.SkipWithError("wrong number of cases");
                return;
            }
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
}

std::string FindScript(bool everything)
{
    std::ostringstream s;
    const int n = everything ? kWorstLookups : kPrefixLookups;
    for (int i = 0; i < n; ++i) {
        // With no prefix the condition becomes LIKE '%', which matches every name; for i = 0 it is
        // LIKE 'CASE 0000%'. The prefixes come in the same order as in OursFind.
        s << "SELECT " << kCaseColumns << " FROM QVCase WHERE UPPER(c_name) LIKE '"
          << (everything ? std::string() : Prefix(i)) << "%';\nCOMMIT;\n";
    }
    return s.str();
}

void IsqlFind(benchmark::State& state, bool everything)
{
    const std::string script = g_scripts + (everything ? "/findall.sql" : "/find.sql");
    if (!WriteFile(script, FindScript(everything))) {
        state.SkipWithError("no script");
        return;
    }
    for (auto _ : state) {
        if (!Isql(script)) {
            state.SkipWithError("isql failed");
            return;
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * (everything ? kWorstLookups : kPrefixLookups));
}

void BM_OursFindPrefix(benchmark::State& state) { OursFind(state, false); }
void BM_IsqlFindPrefix(benchmark::State& state) { IsqlFind(state, false); }
void BM_OursFindAll(benchmark::State& state) { OursFind(state, true); }
void BM_IsqlFindAll(benchmark::State& state) { IsqlFind(state, true); }

// The first look-up of a host: a builder made, initialised and asked once,
// against an isql process that runs the one query.
void BM_OursFirstFind(benchmark::State& state)
{
    for (auto _ : state) {
        // The host lives for one iteration, so connecting, the look-up and closing are all timed,
        // as an isql process does all three. The shared host stays open meanwhile.
        Host host;
        if (!host.Init()) {
            state.SkipWithError("Init failed");
            return;
        }
        // Declared after the host, so it is destroyed first and the factory is released before the
        // host closes its builder.
        QVFC::TPtr<QVDB::ICaseFactory> cases = host.Factory<QVDB::ICaseFactory>(QVDB::eCaseFactory);
        QVFC::LString pattern = Prefix(7);
        std::vector<QVDB::SCaseEntry> list;
        cases->FindByName(pattern, list);
        if (list.size() != 10) {
            state.SkipWithError("wrong number of cases");
            return;
        }
    }
}

void BM_IsqlFirstFind(benchmark::State& state)
{
    const std::string script = g_scripts + "/findone.sql";
    // The same prefix as in BM_OursFirstFind, "CASE 0679", and a single statement, so the time is
    // mostly that of one process and its connection.
    if (!WriteFile(script, "SELECT " + std::string(kCaseColumns) + " FROM QVCase WHERE UPPER(c_name) LIKE '" +
                               Prefix(7) + "%';\n")) {
        state.SkipWithError("no script");
        return;
    }
    for (auto _ : state) {
        if (!Isql(script)) {
            state.SkipWithError("isql failed");
            return;
        }
    }
}

// -- a user's case list

QVFC::LIdent UserUid()
{
    QVFC::LIdent id;
    // Parsed from the same hex text that Populate writes into QVUser and QVQuarrelUser, so
    // FindByUID finds that row.
    id.SetFromHex(kUserUid);
    return id;
}

void BM_OursUserCases(benchmark::State& state)
{
    QVFC::TPtr<QVDB::IUserFactory> users = Shared().Factory<QVDB::IUserFactory>(QVDB::eUserFactory);
    // The user is looked up once, before the timed loop; only GetCases is measured.
    QVFC::TPtr<QVDB::IUser> user = users ? users->FindByUID(UserUid()) : QVFC::TPtr<QVDB::IUser>();
    if (!user) {
        state.SkipWithError("no user");
        return;
    }
    for (auto _ : state) {
        for (int i = 0; i < kListReads; ++i) {
            std::vector<QVDB::SCaseEntry> list;
            user->GetCases(list, 0);
            // Populate ties cases 0 to 999 to quarrel 1, the user's only quarrel, so exactly 1,000
            // must come back.
            if (list.size() != kUserCases) {
                state.SkipWithError("wrong number of cases");
                return;
            }
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kListReads);
}

void BM_IsqlUserCases(benchmark::State& state)
{
    std::ostringstream s;
    for (int i = 0; i < kListReads; ++i) {
        // The first half reaches cases through the user's quarrels; the second adds those with the
        // 2 bit set in c_state, whoever the user is. UNION drops a case found by both.
        s << "SELECT DISTINCT " << kCaseColumns
          << " FROM QVCase, QVQuarrelUser, QVQuarrelCase WHERE c_uid = qc_cuid AND qu_quid = qc_quid AND qu_uuid = '"
          << kUserUid << "' UNION SELECT DISTINCT " << kCaseColumns
          << " FROM QVCase WHERE BIN_AND(c_state, 2) <> 0;\nCOMMIT;\n";
    }
    const std::string script = g_scripts + "/usercases.sql";
    if (!WriteFile(script, s.str())) {
        state.SkipWithError("no script");
        return;
    }
    for (auto _ : state) {
        if (!Isql(script)) {
            state.SkipWithError("isql failed");
            return;
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kListReads);
}

// -- logon by password

void BM_OursLogon(benchmark::State& state)
{
    QVFC::TPtr<QVDB::IUserFactory> users = Shared().Factory<QVDB::IUserFactory>(QVDB::eUserFactory);
    if (!users) {
        state.SkipWithError("no user factory");
        return;
    }
    for (auto _ : state) {
        for (int i = 0; i < kLogons; ++i) {
            // Login is given the plain password, while BM_IsqlLogon's script holds it already
            // encrypted; that work is done before its clock starts.
            if (!users->Login({}, kUserName, kPassword, false)) {
                state.SkipWithError("logon refused");
                return;
            }
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kLogons);
}

void BM_IsqlLogon(benchmark::State& state)
{
    QVFC::LString name = kUserName;
    // The query compares with UPPER(u_username), so the name has to be "BENCH.USER" to match the
    // stored "bench.user".
    name.MakeUpper();
    std::ostringstream s;
    for (int i = 0; i < kLogons; ++i) {
        s << "SELECT u_uid, u_lastname, u_firstname, u_email, u_username, u_password, u_prompt, u_answer, u_message,"
             " u_language, u_country, u_variant, u_state, u_legacyguid FROM QVUser WHERE UPPER(u_username) = '"
          << name << "' AND u_password = '" << db_encrypt(kPassword, eDbTextBase64) << "';\nCOMMIT;\n";
    }
    const std::string script = g_scripts + "/logon.sql";
    if (!WriteFile(script, s.str())) {
        state.SkipWithError("no script");
        return;
    }
    for (auto _ : state) {
        if (!Isql(script)) {
            state.SkipWithError("isql failed");
            return;
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kLogons);
}

void Once(benchmark::internal::Benchmark* b)
{
    // One iteration is a whole pass of up to 1,000 operations, so the library need not search for
    // an iteration count; Repeated<3> gives the three runs whose median is printed.
    b->Iterations(1)->Apply(qvbench::Repeated<3>);
}

// Benchmarks run in the order of registration, so the adds come before the finds. Names must keep
// the form BM_Ours... and BM_Isql... with the same ending, because Pair builds them from it.
BENCHMARK(BM_OursAllocAdd)->Apply(Once);
BENCHMARK(BM_IsqlAllocAdd)->Apply(Once);
BENCHMARK(BM_OursFindPrefix)->Apply(Once);
BENCHMARK(BM_IsqlFindPrefix)->Apply(Once);
BENCHMARK(BM_OursFindAll)->Apply(Once);
BENCHMARK(BM_IsqlFindAll)->Apply(Once);
BENCHMARK(BM_OursFirstFind)->Apply(Once);
BENCHMARK(BM_IsqlFirstFind)->Apply(Once);
BENCHMARK(BM_OursUserCases)->Apply(Once);
BENCHMARK(BM_IsqlUserCases)->Apply(Once);
BENCHMARK(BM_OursLogon)->Apply(Once);
BENCHMARK(BM_IsqlLogon)->Apply(Once);

void Pair(const qvbench::SummaryReporter& r, const char* title, const std::string& what)
{
    // "AllocAdd" becomes BM_OursAllocAdd and BM_IsqlAllocAdd. The width 44 is the same as in the
    // next line's blank column, which keeps the spread under its title.
    r.PrintPair(44, title, "isql", "BM_Ours" + what, "BM_Isql" + what);
    std::printf("%-44s spread: ours %s ms, isql %s ms\n", "", qvbench::Spread("BM_Ours" + what).c_str(),
                qvbench::Spread("BM_Isql" + what).c_str());
}

void PrintSummary(const qvbench::SummaryReporter& r)
{
    std::printf("\nFirebird repository against isql-fb, one isql process a pass (ms, median of 3)\n");
    // The counts in these titles are plain text; a change to kAdds, kCases or the other constants
    // has to be made here too.
    Pair(r, "Alloc + case Add x1000, each committed", "AllocAdd");
    Pair(r, "FindByName x100, ten of 10,000 cases", "FindPrefix");
    Pair(r, "FindByName x5, every one of 10,000 (worst)", "FindAll");
    Pair(r, "first look-up after Init (isql: a process)", "FirstFind");
    Pair(r, "user's case list of 1,000 x20", "UserCases");
    Pair(r, "logon by password x1000", "Logon");
}

// Starts the tests' server, runs this program again through its exec, and
// stops it.
int RunOnOwnServer(int argc, char** argv)
{
    char dir[] = "/tmp/qvfbbench-server-XXXXXX";
    if (!mkdtemp(dir))
        return 2;
    // The fixture's exec must put QV_TEST_FBSERVER into the environment, because that is what
    // sends main of the second run past this function.
    if (qvbench::RunTool({QV_FB_FIXTURE, "start", dir}, "", "") != 0)
        return 2;
    char self[4096] = {};
    // readlink doesn't end the text with a zero, so the string is built from the returned length.
    // If it fails, argv[0] is used.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::vector<std::string> args = {QV_FB_FIXTURE, "exec", dir, n > 0 ? std::string(self, size_t(n)) : argv[0]};
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    // These pointers lead into the strings of args, which must not change or go away before execv.
    std::vector<char*> cargs;
    for (std::string& a : args)
        cargs.push_back(a.data());
    cargs.push_back(nullptr);
    // The child's output is the run's output.
    pid_t pid = fork();
    int rc = 2;
    if (pid == 0) {
        execv(cargs[0], cargs.data());
        // The child leaves by _exit when execv fails, so it neither flushes the parent's copied
        // output buffers nor goes on to stop the server.
        _exit(127);
    }
    int status = 0;
    // The child's exit code is passed on only after a normal exit; a failed fork or a child ended
    // by a signal leaves 2.
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        rc = WEXITSTATUS(status);
    qvbench::RunTool({QV_FB_FIXTURE, "stop", dir}, "", "");
    rmdir(dir);
    return rc;
}

}  // namespace

int main(int argc, char** argv)
{
    g_server = Env("QV_TEST_FBSERVER");
    if (g_server.empty())
        return RunOnOwnServer(argc, argv);
    // isql and the creation script take the password from the environment.
    setenv("ISC_USER", Env("QV_TEST_FBUSER").c_str(), 1);
    setenv("ISC_PASSWORD", Env("QV_TEST_FBPASSWORD").c_str(), 1);
    char dir[] = "/tmp/qvfbbench-XXXXXX";
    if (!mkdtemp(dir))
        return 2;
    g_scripts = dir;
    // The process id in the name keeps runs at the same time on one server apart: process 4321
    // gets bench-4321.fdb.
    g_path = Env("QV_TEST_FBDATA") + "/bench-" + std::to_string(getpid()) + ".fdb";
    // Populate runs only if the creation script succeeded, as it needs the tables.
    if (qvbench::RunTool({"sh", QV_FB_CREATE, "--server", g_server, g_path, "Bench"}, "", "") != 0 || !Populate()) {
        std::fprintf(stderr, "the benchmark repository could not be made\n");
        return 2;
    }
    int rc = 2;
    if (Shared().Init())
        rc = qvbench::RunWithSummary(argc, argv, qvbench::Median, PrintSummary);
    else
        std::fprintf(stderr, "the back end could not open the repository\n");
    if (Shared().builder)
        (void)Shared().builder->Close();
    // Cleared so that the static host's destructor, which runs after main, doesn't close the
    // builder again.
    Shared().builder = nullptr;
    // Comes after the close because Firebird refuses to drop a database that another connection
    // still uses. The script folder must still exist here, as IsqlText writes drop.sql into it.
    IsqlText("drop", "DROP DATABASE;\n");
    std::system(("rm -rf '" + g_scripts + "'").c_str());
    return rc;
}
