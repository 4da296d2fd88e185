// What the process log received while a LogWatch lived (tests only).
#pragma once

#include "base/sdlogger.h"

#include <fstream>
#include <sstream>
#include <string>

namespace shelltest {

// Falls back to the default name both when there is no logger and when the logger has no file
// name.
inline std::string LogFile()
{
    const std::string configured = CSDLogger::GetLogger() ? CSDLogger::GetLogger()->GetLogFileName() : "";
    return configured.empty() ? CSDLogger::DefaultLogFileName() : configured;
}

// A file that cannot be opened reads as empty text.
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
    std::string Text() const
    {
        const std::string all = ReadLog();
        // A log that has become shorter since the start gives empty text, as substr past the end
        // would throw.
        return all.size() > m_start ? all.substr(m_start) : std::string();
    }

private:
    size_t m_start;
};

}  // namespace shelltest
