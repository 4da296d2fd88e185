// The console tools: a child run from an argument vector with its output
// collected and its process group tied to the object; the server tool's
// runner, which keeps the password off the child's command line and
// environment; the server instance finder's search and filters.
#include "binderdb/execconsoleprocess.h"
#include "binderdb/sqlcmdexe.h"
#include "binderdb/sqlserverinstancefinder.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "testsupport/env.h"
#include "testsupport/logwatch.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

// A shell script of the test's own, executable.
std::string WriteConsoleScript(const std::string& folder, const std::string& name, const std::string& body) {
    const std::string path = folder + "/" + name;
    // The temporary stream closes at the end of this statement. The script is thus fully written,
    // and no longer open for writing, before it is made executable and run.
    std::ofstream(path) << "#!/bin/sh\n" << body;
    chmod(path.c_str(), 0755);
    return path;
}

// Whether the process is gone (or only a zombie nobody has reaped yet).
bool ConsoleProcessGone(pid_t pid) {
    // Signal 0 delivers nothing and only checks that the process can be signalled. A zombie still
    // passes this check, hence the look into /proc below.
    if (kill(pid, 0) != 0)
        return true;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    // The program name stands in parentheses and may itself hold blanks or a ')', so the last ')'
    // is the one to count from. In "4711 (sleep) Z 1" it is at 11 and the state letter at 13.
    const auto close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z';
}

// Polls every 10 ms, up to 3000 times, so it gives up after about 30 seconds. A killed process
// does not vanish at once, which makes a single check unreliable.
bool WaitUntilGone(pid_t pid) {
    for (int i = 0; i < 3000; ++i) {
        if (ConsoleProcessGone(pid))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Splits at line feeds. Blank lines are kept, but a final line feed adds no empty entry.
std::vector<std::string> ConsoleLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

}  // namespace

// Output and error arrive in one text, the exit code is the child's, and
// each argument reaches the child as it stands: no shell reads it.
TEST(CExecConsoleProcess, CollectsOutputAndPassesArgumentsVerbatim) {
    {
        CExecConsoleProcess p({"sh", "-c", "echo out; echo err >&2; exit 7"});
        std::string output;
        EXPECT_EQ(p.Execute(&output), 7);
        EXPECT_EQ(output, "out\nerr\n");
    }
    {
        CExecConsoleProcess p({"true"});
        std::string output = "";
        EXPECT_EQ(p.Execute(&output), 0);
        EXPECT_EQ(output, "");
    }
    {
        qvtest::TempDir dir("console-");
        const std::string marker = dir.Path() + "/marker";
        // Read by a shell, this text would close a quote, create the marker file and expand $HOME
        // and the backquotes. Passed on verbatim it is only printed.
        const std::string tricky = "a b\"; touch " + marker + "; echo \"$HOME' `id`";
        // The program printf reuses its format for each further argument, so the empty last
        // argument yields a line of its own. Were it dropped on the way, the output would end in
        // one line feed instead of two.
        CExecConsoleProcess p({"printf", "%s\\n", tricky, ""});
        std::string output;
        EXPECT_EQ(p.Execute(&output), 0);
        EXPECT_EQ(output, tricky + "\n\n");
        EXPECT_NE(access(marker.c_str(), F_OK), 0);
    }
    {
        CExecConsoleProcess p({"sh", "-c", "printf '%s' \"$QV_CONSOLE_EXTRA\""});
        p.AddEnvironment("QV_CONSOLE_EXTRA", "value with blanks");
        std::string output;
        EXPECT_EQ(p.Execute(&output), 0);
        EXPECT_EQ(output, "value with blanks");
    }
    {
        // The shell signals itself, so it has no exit code of its own. The result follows the
        // shell convention of 128 plus the signal number, 143 for SIGTERM. A null output pointer
        // is accepted.
        CExecConsoleProcess p({"sh", "-c", "kill -TERM $$"});
        EXPECT_EQ(p.Execute(nullptr), 128 + SIGTERM);
    }
}

TEST(CExecConsoleProcess, AProgramThatCannotStartThrows) {
    // A program that never started must differ from one that ran and failed: the first throws, the
    // second returns its exit code.
    CExecConsoleProcess p({"/nonexistent/qv-no-such-tool"});
    try {
        p.Execute(nullptr);
        ADD_FAILURE() << "no exception";
    } catch (CSDException* caught) {
        const auto e = TakeException(caught);
        EXPECT_EQ(e->GetError(), "CreateProcess() failed.");
        EXPECT_FALSE(e->GetDetails().empty());
    }
}

// What the child leaves running ends with the object, not before.
TEST(CExecConsoleProcess, TheChildsProcessGroupEndsWithTheObject) {
    pid_t left = 0;
    {
        // The shell exits at once and prints the pid of the sleep it leaves behind. The
        // redirection keeps sleep from holding the collected output open, which could otherwise
        // delay its end by 300 seconds.
        CExecConsoleProcess p({"sh", "-c", "sleep 300 >/dev/null 2>&1 & echo $!"});
        std::string output;
        ASSERT_EQ(p.Execute(&output), 0);
        left = static_cast<pid_t>(std::atoi(output.c_str()));
        // Text without a number gives 0, and kill() with pid 0 addresses the caller's own process
        // group, so the test must stop here.
        ASSERT_GT(left, 0);
        // Execute has returned but p still lives, so the sleep must too. Only the end of this
        // block may stop it.
        EXPECT_FALSE(ConsoleProcessGone(left));
    }
    EXPECT_TRUE(WaitUntilGone(left));
}

// The tool's password goes into a private file named by PGPASSFILE, never
// into its arguments or environment, and the file is gone afterwards.
TEST(CSqlCmdExe, ThePasswordTravelsInAPrivateFileOnly) {
    qvtest::TempDir dir("sqlcmd-");
    // Stands in for psql and reports what it was given: each argument, PGPASSWORD, and the path,
    // mode and content of the password file. ENVHITS counts the environment lines that hold the
    // password's tail. Exit code 3 shows that the tool's own code comes back.
    const std::string tool = WriteConsoleScript(dir.Path(), "psql",
                                                "for a in \"$@\"; do printf 'ARG %s\\n' \"$a\"; done\n"
                                                "printf 'PGPASSWORD [%s]\\n' \"$PGPASSWORD\"\n"
                                                "printf 'FILE %s\\n' \"$PGPASSFILE\"\n"
                                                "printf 'MODE %s\\n' \"$(stat -c %a \"$PGPASSFILE\")\"\n"
                                                "printf 'LINE %s\\n' \"$(cat \"$PGPASSFILE\")\"\n"
                                                "env | grep -c 'se:cr' | sed 's/^/ENVHITS /'\n"
                                                "exit 3\n");
    // The child would inherit this variable if the runner did not clear it. The empty brackets
    // expected below prove that it does.
    qvtest::ScopedEnv oldPassword("PGPASSWORD", "from-our-environment");
    CSqlCmdExe sqlcmd(tool);
    std::string output;
    int32_t exitCode = 0;
    // Each value is awkward on purpose: the server carries its port after a comma, the password
    // holds a colon, a backslash, a quote and a blank, and the database name looks like connection
    // settings.
    ASSERT_TRUE(sqlcmd.ExecuteSql("dbhost,5433", "qvuser", "pa:ss\\w'ord se:cr", "case=x host=evil",
                                  "SELECT 1", output, &exitCode));
    EXPECT_EQ(exitCode, 3);
    const std::vector<std::string> lines = ConsoleLines(output);
    std::string passFile;
    for (const auto& line : lines) {
        // The LINE entry does not trip this check, because the file holds the tail escaped, as
        // se\:cr.
        EXPECT_EQ(line.find("se:cr"), std::string::npos) << line;
        if (line.rfind("FILE ", 0) == 0)
            passFile = line.substr(5);
    }
    EXPECT_NE(std::find(lines.begin(), lines.end(), "ARG --host=dbhost"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "ARG --port=5433"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "ARG --username=qvuser"), lines.end());
    // psql reads a --dbname value with an equals sign as connection settings. Wrapped and quoted
    // as dbname='...', the whole text stays a name, and host=evil cannot change the server.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "ARG --dbname=dbname='case=x host=evil'"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "ARG --command=SELECT 1"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "PGPASSWORD []"), lines.end());
    // On Unix, libpq ignores a password file that group or others may access.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "MODE 600"), lines.end());
    // The file's fields are host, port, database, user and password, split by colons. Four stars
    // match any connection, and a colon or backslash in the password takes a backslash before it.
    // The quote and the blank stay as they are.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "LINE *:*:*:*:pa\\:ss\\\\w'ord se\\:cr"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "ENVHITS 0"), lines.end());
    ASSERT_FALSE(passFile.empty());
    EXPECT_NE(access(passFile.c_str(), F_OK), 0);

    output.clear();
    // Two commas fit neither "host" nor "host,port". The call returns false and the output names
    // the port.
    EXPECT_FALSE(sqlcmd.ExecuteSql("a,b,c", "u", "p", "d", "SELECT 1", output));
    EXPECT_NE(output.find("port"), std::string::npos);
}

TEST(CSqlCmdExe, WithoutTheToolNothingRuns) {
    qvtest::LogWatch log;
    // An explicit empty path means no tool, unlike the default constructor used below, which finds
    // psql by itself.
    CSqlCmdExe none{std::string()};
    std::string output;
    EXPECT_FALSE(none.ExecuteCmd({"--version"}, output));
    EXPECT_NE(log.Text().find("SQLCMD.EXE path not set."), std::string::npos);
    // This call also reports failure by returning false, with a text for the user in output.
    EXPECT_FALSE(none.AttachDatabaseFile("h", "u", "p", "d", "/x.mdf", output));
    EXPECT_FALSE(output.empty());
    if (qvtest::ToolAvailable("psql")) {
        CSqlCmdExe found;
        EXPECT_FALSE(found.GetPath().empty());
        std::string version;
        ASSERT_TRUE(found.ExecuteCmd({"--version"}, version));
        EXPECT_NE(version.find("psql"), std::string::npos);
    }
}

namespace {

// A finder whose database test answers from a table, or throws.
class TableFinder : public CSQLServerInstanceFinder {
public:
    using CSQLServerInstanceFinder::CSQLServerInstanceFinder;
    // Servers in the order they were tested, including the one whose test threw.
    std::vector<std::string> asked;

protected:
    bool DatabaseExistsOnServer(const std::string& server, const std::string&, const std::string&,
                                const std::string&) override {
        // Recorded before the throw below, or LAB1 would be missing from the list.
        asked.push_back(server);
        if (server == "LAB1")
            ThrowSDExceptionFn(kSDErrorDatabase, "The master database is not available on the specified server.",
                               nullptr, __FILE__, __LINE__, true);
        return server == "LAB2";
    }
};

}  // namespace

// Header skipped, names trimmed, duplicates of another case kept once; then
// exclusion, name filter and database test, a server whose test throws
// removed while the next is still tested.
TEST(CSQLServerInstanceFinder, SearchesOnceAndFilters) {
    // The found name is "abc", so this entry works only if exclusion ignores case.
    const std::vector<std::string> excluded = {"ABC"};
    TableFinder finder(0, "LAB", &excluded);
    // The \r\n separators and the header are given by the caller. "servers:" matches the printed
    // "Servers:" although the case differs.
    finder.ProcessConsoleSearch({"printf", "Servers:\r\n    abc\r\n  LAB1  \r\nlab1\r\nLAB2\r\nLab3\r\nOTHER\r\n"},
                                "\r\n", "servers:", nullptr);
    // The found list is unfiltered and in output order. Of LAB1 and lab1 the first spelling stays.
    EXPECT_EQ(finder.GetFoundServers(), (std::vector<std::string>{"abc", "LAB1", "LAB2", "Lab3", "OTHER"}));
    // abc is excluded and OTHER lacks "LAB", while Lab3 passes because the filter ignores case.
    // Without a database name no server is asked.
    EXPECT_EQ(finder.GetServers(), (std::vector<std::string>{"LAB1", "LAB2", "Lab3"}));
    finder.SetDatabaseName("Case1");
    EXPECT_EQ(finder.GetServers(), (std::vector<std::string>{"LAB2"}));
    // Tested from last to first, and only the servers that passed the name filters. Lab3 answers
    // no, LAB2 yes, and LAB1 throws, which drops it without failing the search.
    EXPECT_EQ(finder.asked, (std::vector<std::string>{"Lab3", "LAB2", "LAB1"}));
}

// The cluster tool lists the servers: online clusters only, with or without
// its header; without the tool, or when it fails, there are none.
TEST(CSQLServerInstanceFinder, ClustersOfTheClusterTool) {
    qvtest::TempDir dir("clusters-");
    WriteConsoleScript(dir.Path(), "pg_lsclusters",
                       "[ \"$1\" = --no-header ] || echo 'Ver Cluster Port Status Owner    Data directory Log file'\n"
                       "echo '15  main    5433 online postgres /var/lib/postgresql/15/main /var/log/a.log'\n"
                       "echo '15  test    5434 down   postgres /var/lib/postgresql/15/test /var/log/b.log'\n"
                       "echo '16  other   5435 online,recovery postgres /x /y'\n");
    const char* path = std::getenv("PATH");
    {
        // The script's folder comes first, so it hides an installed pg_lsclusters while the usual
        // programs stay reachable. The old PATH returns at the end of the block.
        qvtest::ScopedEnv onPath("PATH", (dir.Path() + ":" + (path ? path : "/usr/bin:/bin")).c_str());
        for (int32_t mode : {0, 1}) {
            SCOPED_TRACE(mode);
            CSQLServerInstanceFinder finder(mode, "", nullptr);
            // The port column becomes "localhost,port". 5434 is down and drops out, while
            // "online,recovery" still counts as online.
            EXPECT_EQ(finder.GetServers(), (std::vector<std::string>{"localhost,5433", "localhost,5435"}));
        }
        // The tool is still on the PATH here, so the empty list comes from the mode alone.
        CSQLServerInstanceFinder none(5, "", nullptr);
        EXPECT_TRUE(none.GetServers().empty());
    }
    {
        qvtest::LogWatch log;
        qvtest::TempDir empty("noclusters-");
        // The PATH holds just an empty folder, so the tool cannot be started. The finder logs the
        // exception's text and returns an empty list instead of throwing.
        qvtest::ScopedEnv onPath("PATH", empty.Path().c_str());
        CSQLServerInstanceFinder finder(0, "", nullptr);
        EXPECT_TRUE(finder.GetServers().empty());
        EXPECT_NE(log.Text().find("CreateProcess() failed."), std::string::npos);
    }
    {
        qvtest::LogWatch log;
        qvtest::TempDir failing("failclusters-");
        // The line is a valid online cluster, yet the exit code 1 must discard it: output of a
        // failed run is not used.
        WriteConsoleScript(failing.Path(), "pg_lsclusters", "echo '15 main 5433 online x /a /b'\nexit 1\n");
        qvtest::ScopedEnv onPath("PATH", (failing.Path() + ":" + (path ? path : "/usr/bin:/bin")).c_str());
        CSQLServerInstanceFinder finder(0, "", nullptr);
        EXPECT_TRUE(finder.GetServers().empty());
        EXPECT_NE(log.Text().find("did not termintate execution properly"), std::string::npos);
    }
    // The status is online, but 99999x is no port number, so there is no name rather than a wrong
    // one.
    EXPECT_EQ(CSQLServerInstanceFinder::ClusterServerName("15 main 99999x online a b c"), std::nullopt);
    EXPECT_EQ(CSQLServerInstanceFinder::ClusterServerName("garbage"), std::nullopt);
}
