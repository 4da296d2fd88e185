// One log file per test process for the tests that check what the kit logs
// (exceptions, registry). Created on first use at level 0 in a temporary
// folder that is removed at exit. The logger tests proper run in child
// processes of their own and never touch this log.
#pragma once

#include "base/sdlogger.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace basalt_test {

inline std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteWholeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

inline const std::string& SharedLogPath() {
    static const std::string path = [] {
        // Removed at exit, with the static.
        static const qvtest::TempDir folder("basalt-test-");
        if (folder.Path().empty())
            std::abort();
        std::string file = folder.Path() + "/test.log";
        CSDLogger::InitLoggerWithLogFileName(file, CSDLogger::k_nMaxFileSize, CSDLogger::k_nMaxBackupIndex, false);
        return file;
    }();
    return path;
}

// Reads what was appended to the shared log since Mark().
class SharedLog {
public:
    // Sets the level and forgets everything written so far.
    void Mark(int level = 0) {
        SharedLogPath();
        CSDLogger::GetLogger()->SetLogLevel(level);
        m_offset = ReadWholeFile(SharedLogPath()).size();
    }
    std::string Since() const { return ReadWholeFile(SharedLogPath()).substr(m_offset); }

private:
    size_t m_offset = 0;
};

// Fixture of every test that may write to the log: the shared log must be
// configured before the first line, or that line would open the default one.
class SharedLogTest : public ::testing::Test {
protected:
    void SetUp() override { m_log.Mark(0); }
    SharedLog m_log;
};

}  // namespace basalt_test
