// Sixteen writers of 200 annotations each on one local case, as threads of
// one process (each with its own case connection) and as processes, each
// opening the case as the program does: every annotation lands, the case
// stays sound and keeps its rollback journal, and no journal is left beside
// it. The sqlite3 tool reads the result.
#include "binderdb/annotationsets.h"
#include "binderdb/localbinderdb.h"

#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr int kWriters = 16;
constexpr int kEach = 200;
// The whole run's bound. Each wait for another writer's lock is bounded
// by the connection; the run takes seconds where commits are quick.
constexpr auto kRunBound = std::chrono::minutes(5);

class ConcurrentWritersTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(m_dir.Path().empty());
        m_project = m_dir.Path() + "/Smith.qvp";
        m_case = m_dir.Path() + "/Smith.mdf";
        std::filesystem::copy_file(QV_CASE_TEMPLATE, m_case);
        ASSERT_EQ(Tool("INSERT INTO QvUser VALUES (1, 1, 'Doe', 'Jo', 'jdoe', '', 'g');"
                       "INSERT INTO Transcript (TranscriptId, GUID, DocumentType, Name, Comment, Deponent, "
                       "DepoAttorney, DepoParty, Volume, Defendant, Plaintiff, CaseNumber) VALUES (1, 't1', 0, "
                       "'Smith', '', '', '', '', '', '', '', '');"),
                  "");
    }

    std::string Tool(const std::string& sql) const {
        return qvtest::RunToolText({"sqlite3", "-batch", "-bail", m_case, sql}).value_or("failed");
    }

    // One writer: opens the case as the program opens a local case and adds
    // its annotations, each at a place of its own through the insert batch.
    // The count that failed, the first failure's text in *error.
    int Write(int writer, std::string* error) const {
        CLocalBinderDB db(CBinderDBConstruct{m_project, false, nullptr});
        if (!db.OpenCase("", "", "", kLocalCaseServer, true, m_project)) {
            *error = "writer " + std::to_string(writer) + ": the case did not open";
            return kEach;
        }
        int failed = 0;
        for (int i = 0; i < kEach; ++i) {
            CInsertAnnotProc proc(&db, false);
            proc.Record().SetContentId(CBinderDataTypes::eTranscript, 1);
            proc.Record().SetRawLocation(1, static_cast<uint32_t>(writer * 1000 + i));
            proc.Record().SetRawLocation(2, static_cast<uint32_t>(writer * 1000 + i + 1));
            proc.Record().UserId = 1;
            proc.Record().Comments = "writer " + std::to_string(writer) + " note " + std::to_string(i);
            proc.Record().DateTime = COleDateTime(2024, 3, 4, 10, 11, 12);
            proc.SetIssues(nullptr);
            proc.SetKeyFacts(nullptr);
            if (!proc.Execute() && failed++ == 0)
                *error = "writer " + std::to_string(writer) + ": " + proc.GetError();
        }
        if (!db.Close() && failed == 0) {
            *error = "writer " + std::to_string(writer) + ": the case did not close";
            ++failed;
        }
        return failed;
    }

    void ExpectEveryAnnotationLanded() const {
        EXPECT_EQ(Tool("SELECT count(*), count(DISTINCT AnnotationId), count(DISTINCT RawLocation1) FROM "
                       "Annotation; PRAGMA integrity_check; PRAGMA foreign_key_check; PRAGMA journal_mode;"),
                  "3200|3200|3200\nok\ndelete\n");
        for (const char* beside : {"-journal", "-wal", "-shm"})
            EXPECT_FALSE(std::filesystem::exists(m_case + beside)) << beside;
    }

    qvtest::TempDir m_dir{"qvwriters-"};
    std::string m_project;
    std::string m_case;
};

// The threads of one program, each with its own connection to the case.
TEST_F(ConcurrentWritersTest, SixteenThreadsEachLandEveryAnnotation) {
    std::atomic<int> failed{0};
    std::mutex errorsMutex;
    std::vector<std::string> errors;
    std::vector<std::thread> writers;
    const auto start = std::chrono::steady_clock::now();
    for (int w = 0; w < kWriters; ++w)
        writers.emplace_back([&, w] {
            std::string error;
            if (const int n = Write(w, &error)) {
                failed += n;
                std::lock_guard<std::mutex> hold(errorsMutex);
                errors.push_back(error);
            }
        });
    for (std::thread& t : writers)
        t.join();
    const auto took = std::chrono::steady_clock::now() - start;
    std::printf("16 threads x 200 annotations: %lld ms\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
    EXPECT_EQ(failed.load(), 0) << (errors.empty() ? std::string() : errors.front());
    ExpectEveryAnnotationLanded();
}

// Processes, as sixteen users of one case on a shared folder; each tells
// its failures by its exit status and the first one's text on stderr.
TEST_F(ConcurrentWritersTest, SixteenProcessesEachLandEveryAnnotation) {
    std::vector<pid_t> children;
    const auto start = std::chrono::steady_clock::now();
    for (int w = 0; w < kWriters; ++w) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0) << "fork failed";
        if (pid == 0) {
            std::string error;
            const int failed = Write(w, &error);
            if (failed)
                std::fprintf(stderr, "%s\n", error.c_str());
            ::_exit(std::min(failed, 100));
        }
        children.push_back(pid);
    }
    int failed = 0;
    std::vector<pid_t> running = children;
    while (!running.empty() && std::chrono::steady_clock::now() - start < kRunBound) {
        int status = 0;
        const pid_t done = ::waitpid(-1, &status, WNOHANG);
        const auto found = std::find(running.begin(), running.end(), done);
        if (done <= 0 || found == running.end()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        running.erase(found);
        failed += WIFEXITED(status) ? WEXITSTATUS(status) : kEach;
    }
    for (const pid_t pid : running) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    ASSERT_TRUE(running.empty()) << running.size() << " writers were still running after " << kRunBound.count()
                                 << " minutes";
    const auto took = std::chrono::steady_clock::now() - start;
    std::printf("16 processes x 200 annotations: %lld ms\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
    EXPECT_EQ(failed, 0);
    ExpectEveryAnnotationLanded();
}

}  // namespace
