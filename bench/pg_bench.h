// What the benchmarks on a PostgreSQL server share: the server from the
// environment, a fresh case database on it, and, with no server named, this
// program run again on a server of its own through the test fixture.
// Header only; QV_PG_FIXTURE names the fixture script.
#pragma once

#include "binderdb/schemaddl.h"
#include "util/db/sandoriandb.h"

#include <cstdio>
#include <cstdlib>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace qvbench {

inline std::string PgHost() {
    const char* host = std::getenv("QV_TEST_PGHOST");
    return host ? host : "";
}

inline std::string PgPort() {
    const char* port = std::getenv("QV_TEST_PGPORT");
    return port ? port : "5432";
}

inline std::string PgConnection(const char* database) {
    return "Provider=SQLOLEDB;Data Source=" + PgHost() + ";Port=" + PgPort() + ";Initial Catalog=" + database +
           ";User Id=postgres";
}

// Drops `database` when it is there and makes it anew with the case schema.
inline bool MakeCaseDatabase(const char* database) {
    CSandorianDB master;
    if (!master.OpenGeneric(PgConnection("master").c_str()))
        return false;
    master.RunStatement(std::string("DROP DATABASE IF EXISTS ") + database);
    if (!master.RunStatement(std::string("CREATE DATABASE ") + database))
        return false;
    CSandorianDB db;
    std::string error;
    return db.OpenGeneric(PgConnection(database).c_str(), &error) && bndSchema::CreateCaseSchema(db, &error);
}

// Runs args with our standard streams; its exit status, or -1.
inline int RunShown(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// This program again, through the fixture's exec on a server of its own in
// a fresh folder made from `dirTemplate` (a mkdtemp pattern).
inline int RunOnOwnServer(const char* dirTemplate, int argc, char** argv) {
    std::string pattern(dirTemplate);
    std::vector<char> dir(pattern.begin(), pattern.end());
    dir.push_back('\0');
    if (!mkdtemp(dir.data()))
        return 2;
    if (RunShown({QV_PG_FIXTURE, "start", dir.data()}) != 0)
        return 2;
    std::vector<std::string> args = {QV_PG_FIXTURE, "exec", dir.data(), "/proc/self/exe"};
    char self[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0)
        args[3] = std::string(self, static_cast<size_t>(n));
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    const int rc = RunShown(args);
    RunShown({QV_PG_FIXTURE, "stop", dir.data()});
    rmdir(dir.data());
    return rc;
}

}  // namespace qvbench
