// The case library's logon and case list on a PostgreSQL network repository
// of 1,000 cases, through the host program's own road (libdossel.so alone:
// the case-open wizard, its Repositories dialog's Logon, the logon dialog,
// the case list under the repository), against `psql -f` running the same
// statements in one process. The statements are the library's own: the
// server logs every statement (log_statement = all) and those of the
// repository database between the user's OK and the listed cases are
// replayed, their parameters put in. Three runs each; median and spread.
//
// The server is the tests' own (platform/ado's pg_fixture.sh): given through
// its exec, or started for the run and stopped afterwards. The repository
// is made by dosselseed, as the host's server suite makes it.
#include "pg_bench.h"

#include "testsupport/dosselhost/hostkit.h"
#include "testsupport/dosselhost/hostroads.h"
#include "testsupport/dosselhost/networkroad.h"
#include "testsupport/dosselhost/userscript.h"

#include "caselib/caseopen/caseopenwizard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTreeWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kCases = 1000;
constexpr int kRuns = 3;
const char* const kDatabase = "qvpgroadbench";
const char* const kBegin = "qvpgroad-begin";
const char* const kEnd = "qvpgroad-end";

using Clock = std::chrono::steady_clock;

std::optional<std::string> Psql(const std::string& database, const std::string& sql)
{
    return dosselhost::RunTool({"psql", "-h", qvbench::PgHost(), "-p", qvbench::PgPort(), "-U", "postgres", "-d",
                                database, "-X", "-A", "-t", "-q", "-c", sql});
}

// One walk of the host's road; the milliseconds from the user's OK in the
// logon dialog to the case list under the repository, or -1.
double HostRun(const std::string& repositoryName, bool mark)
{
    Clock::time_point start;
    Clock::time_point end;
    dosselhost::UserScript user(120);
    user.SetInterval(1);
    dosselhost::AddLogonSteps(user, repositoryName, "ann", "Tr0ub4dor", [&] {
        if (mark)
            (void)Psql(kDatabase, std::string("SELECT '") + kBegin + "'");
        start = Clock::now();
    });
    user.Then("the case list, then Cancel", [&](QWidget& modal) {
        QTreeWidget* tree = dosselhost::FindTree(modal);
        if (tree == nullptr || dosselhost::CaseCount(*tree, repositoryName) != kCases)
            return false;
        end = Clock::now();
        if (mark)
            (void)Psql(kDatabase, std::string("SELECT '") + kEnd + "'");
        QAbstractButton* cancel = dosselhost::FindButton(modal, QStringLiteral("Cancel"));
        if (cancel == nullptr)
            return false;
        dosselhost::Click(*cancel);
        return true;
    });
    std::unique_ptr<CCaseOpenWizard> wizard;
    const dosselhost::WizardOutcome outcome = dosselhost::RunWizard("Host Program", &user, wizard);
    wizard.reset();
    if (!outcome.failure.empty()) {
        std::fprintf(stderr, "pgroad: %s\n", outcome.failure.c_str());
        return -1;
    }
    return std::chrono::duration<double, std::milli>(end - start).count();
}

// $1 ... $n of a logged statement replaced by the logged values (the
// highest first, so that $1 does not take $10's digits).
std::string Substitute(std::string sql, const std::string& detail)
{
    std::map<int, std::string> values;
    size_t at = 0;
    while ((at = detail.find('$', at)) != std::string::npos) {
        size_t digits = at + 1;
        while (digits < detail.size() && std::isdigit(static_cast<unsigned char>(detail[digits])))
            ++digits;
        const int number = std::atoi(detail.c_str() + at + 1);
        const size_t eq = detail.find(" = ", digits);
        if (eq == std::string::npos)
            break;
        size_t valueStart = eq + 3;
        std::string value;
        if (detail.compare(valueStart, 4, "NULL") == 0) {
            value = "NULL";
            at = valueStart + 4;
        } else {
            // A quoted literal, '' inside it.
            size_t i = valueStart + 1;
            for (; i < detail.size(); ++i) {
                if (detail[i] == '\'') {
                    if (i + 1 < detail.size() && detail[i + 1] == '\'') {
                        ++i;
                        continue;
                    }
                    break;
                }
            }
            value = detail.substr(valueStart, i + 1 - valueStart);
            at = i + 1;
        }
        values[number] = value;
    }
    for (auto it = values.rbegin(); it != values.rend(); ++it) {
        const std::string name = "$" + std::to_string(it->first);
        for (size_t pos = 0; (pos = sql.find(name, pos)) != std::string::npos;) {
            sql.replace(pos, name.size(), it->second);
            pos += it->second.size();
        }
    }
    return sql;
}

// The repository database's statements between the marks in the server's
// log (prefix "<database>|<application>|"), the marks' own connection left
// out.
std::vector<std::string> LoggedStatements(const std::string& logFile)
{
    std::ifstream in(logFile);
    std::vector<std::string> entries;  // whole entries, continuation lines joined
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] == '\t' && !entries.empty())
            entries.back() += "\n" + line.substr(1);
        else
            entries.push_back(line);
    }
    std::vector<std::string> statements;
    bool inside = false;
    const std::string prefix = std::string(kDatabase) + "|";
    for (size_t i = 0; i < entries.size(); ++i) {
        const std::string& e = entries[i];
        if (e.find(kBegin) != std::string::npos && e.find("statement: SELECT") != std::string::npos) {
            inside = true;
            statements.clear();
            continue;
        }
        if (e.find(kEnd) != std::string::npos && e.find("statement: SELECT") != std::string::npos)
            break;
        if (!inside || e.compare(0, prefix.size(), prefix) != 0 || e.find("|psql|") != std::string::npos)
            continue;
        std::string sql;
        if (const size_t s = e.find("LOG:  statement: "); s != std::string::npos)
            sql = e.substr(s + 17);
        else if (const size_t x = e.find("LOG:  execute "); x != std::string::npos)
            sql = e.substr(e.find(": ", x + 14) + 2);
        else
            continue;
        if (i + 1 < entries.size())
            if (const size_t d = entries[i + 1].find("DETAIL:  parameters: "); d != std::string::npos)
                sql = Substitute(sql, entries[i + 1].substr(d + 21));
        statements.push_back(sql);
    }
    return statements;
}

double PsqlRun(const std::string& file)
{
    const Clock::time_point start = Clock::now();
    const auto out = dosselhost::RunTool({"psql", "-h", qvbench::PgHost(), "-p", qvbench::PgPort(), "-U", "postgres",
                                          "-d", kDatabase, "-X", "-q", "-v", "ON_ERROR_STOP=1", "-o", "/dev/null",
                                          "-f", file});
    if (!out)
        return -1;
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void Summary(const char* name, std::vector<double> times, double& median)
{
    std::sort(times.begin(), times.end());
    median = times[times.size() / 2];
    std::printf("%-28s median %9.1f ms  spread %7.1f ms  (", name, median, times.back() - times.front());
    for (double t : times)
        std::printf(" %.1f", t);
    std::printf(" )\n");
}

int Bench(int argc, char** argv)
{
    dosselhost::TempDir home("pgroad-bench-");
    std::filesystem::create_directories(home.Path() + "/registry");
    std::filesystem::create_directories(home.Path() + "/tmp");
    setenv("QUOVELLA_REGISTRY_DIR", (home.Path() + "/registry").c_str(), 1);
    setenv("TMPDIR", (home.Path() + "/tmp").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::string server = qvbench::PgHost() + "," + qvbench::PgPort();

    // The repository as the administrator's tools leave it.
    (void)Psql("postgres", std::string("DROP DATABASE IF EXISTS ") + kDatabase);
    const Clock::time_point seedStart = Clock::now();
    const auto report = dosselhost::RunTool({QV_DOSSELSEED, "pg", server, kDatabase, "--cases", std::to_string(kCases),
                                             "--name", "Bench Repository", "--store-login", "yes", "--transcripts",
                                             "0", "--case-databases", "0"});
    dosselhost::SeededRepository seeded;
    if (!report || !seeded.Parse(*report) || seeded.cases.size() != static_cast<size_t>(kCases)) {
        std::fprintf(stderr, "pgroad: the repository was not seeded\n");
        return 1;
    }
    std::printf("seeded %d cases in %.1f s\n", kCases,
                std::chrono::duration<double>(Clock::now() - seedStart).count());
    dosselhost::SettingsStore store = dosselhost::SettingsStore::OfEnvironment();
    if (!dosselhost::WriteNetworkRepository(store, seeded, qvbench::PgHost(), qvbench::PgPort(), kDatabase) ||
        !store.PutString("Settings\\OpenCase", "ListMode", "repos")) {
        std::fprintf(stderr, "pgroad: the repository entry was not written\n");
        return 1;
    }

    QApplication app(argc, argv);
    // Every statement logged, with its database and application.
    (void)Psql("postgres", "ALTER SYSTEM SET log_statement = 'all'");
    (void)Psql("postgres", "ALTER SYSTEM SET log_line_prefix = '%d|%a|'");
    (void)Psql("postgres", "SELECT pg_reload_conf()");
    // A first walk, not timed, warms the server and leaves the statements in the log.
    if (HostRun(seeded.name, true) < 0)
        return 1;
    const std::string logFile = std::filesystem::path(qvbench::PgHost()).parent_path().string() + "/server.log";
    const std::vector<std::string> statements = LoggedStatements(logFile);
    (void)Psql("postgres", "ALTER SYSTEM RESET log_statement");
    (void)Psql("postgres", "ALTER SYSTEM RESET log_line_prefix");
    (void)Psql("postgres", "SELECT pg_reload_conf()");
    if (statements.empty()) {
        std::fprintf(stderr, "pgroad: no statements of the library in %s\n", logFile.c_str());
        return 1;
    }
    const std::string sqlFile = home.Path() + "/statements.sql";
    // The walk's own session is gone with its logoff; the replay makes its row again.
    (void)Psql(kDatabase, "DELETE FROM \"QVWEBSESSION\"");
    {
        std::ofstream out(sqlFile);
        for (const std::string& sql : statements)
            out << sql << ";\n";
    }
    const size_t caseReads = std::count_if(statements.begin(), statements.end(), [](const std::string& sql) {
        return sql.find("\"QVCASE\"") != std::string::npos && sql.compare(0, 6, "SELECT") == 0;
    });
    std::printf("the library's logon and case list: %zu statements, %zu of them reading QVCASE (%s)\n",
                statements.size(), caseReads, sqlFile.c_str());

    // psql's own start-up and connection, which ours has behind it when the
    // user presses OK: an empty script's run.
    const std::string emptyFile = home.Path() + "/empty.sql";
    std::ofstream(emptyFile).flush();
    std::vector<double> ours;
    std::vector<double> theirs;
    std::vector<double> startup;
    for (int run = 0; run < kRuns; ++run) {
        const double t = HostRun(seeded.name, false);
        if (t < 0)
            return 1;
        ours.push_back(t);
        const double p = PsqlRun(sqlFile);
        if (p < 0) {
            std::fprintf(stderr, "pgroad: psql -f %s failed\n", sqlFile.c_str());
            return 1;
        }
        theirs.push_back(p);
        const double e = PsqlRun(emptyFile);
        if (e < 0)
            return 1;
        startup.push_back(e);
        // The replayed logon's session row goes, as the host's logoff takes its own.
        (void)Psql(kDatabase, "DELETE FROM \"QVWEBSESSION\"");
    }
    double ourMedian = 0;
    double theirMedian = 0;
    Summary("host logon + 1,000 cases", ours, ourMedian);
    Summary("psql -f same statements", theirs, theirMedian);
    double startupMedian = 0;
    Summary("psql -f empty script", startup, startupMedian);
    std::printf("ratio (ours / psql): %.2f (bar 1.5)\n", ourMedian / theirMedian);
    // The strict form: psql's statements alone, its start-up taken off.
    if (theirMedian > startupMedian)
        std::printf("ratio (ours / psql without its start-up): %.2f\n", ourMedian / (theirMedian - startupMedian));
    (void)Psql("postgres", std::string("DROP DATABASE IF EXISTS ") + kDatabase);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qvbench::PgHost().empty())
        return qvbench::RunOnOwnServer("/tmp/qvpgroadbench.XXXXXX", argc, argv);
    return Bench(argc, argv);
}
