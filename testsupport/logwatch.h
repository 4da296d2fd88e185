// What the process log received while a LogWatch lived. Header only: the
// suites that use it link the base kit through their subject. Other test
// processes may write the same file at the same time, so a check that
// something was NOT logged should look for text only its own subject writes.
#pragma once

#include "base/sdlogger.h"

#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace qvtest {

inline std::string LogFile()
{
    const std::string configured = CSDLogger::GetLogger() ? CSDLogger::GetLogger()->GetLogFileName() : "";
    return configured.empty() ? CSDLogger::DefaultLogFileName() : configured;
}

inline std::string ReadLog()
{
    std::ifstream in(LogFile(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class LogWatch {
public:
    LogWatch() : m_start(ReadLog().size()) {}
    // Logs at `level` while it lives, then at the usual 3 again.
    explicit LogWatch(int level) : m_level(level)
    {
        CSDLogger::GetLogger()->SetLogLevel(level);
        m_start = ReadLog().size();
    }
    ~LogWatch()
    {
        if (m_level && CSDLogger::GetLogger())
            CSDLogger::GetLogger()->SetLogLevel(3);
    }
    LogWatch(const LogWatch&) = delete;
    LogWatch& operator=(const LogWatch&) = delete;

    std::string Text() const
    {
        const std::string all = ReadLog();
        return all.size() > m_start ? all.substr(m_start) : std::string();
    }

private:
    std::optional<int> m_level;
    size_t m_start = 0;
};

}  // namespace qvtest
