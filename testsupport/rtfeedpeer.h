// The realtime service peer of the internet feed's tests (rtfeedpeer.py),
// started with its own tables and stopped when the object goes. Header
// only, for the suites that need it.
//
// Failures never throw: a peer that did not come up within the bound has
// Port() 0 and Failure() says why.
#pragma once

#include "testsupport/files.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace qvtest {

class RtFeedPeer {
public:
    // script: the peer's path; key: the feed key in hexadecimal; lines: the
    // text events sent after a connect; port 0: any free port; holdTcp: a
    // TCP port of its own too, whose connections are held silent.
    RtFeedPeer(const std::string& script, const std::string& key, const std::vector<std::string>& lines,
               uint16_t port = 0, bool holdTcp = false, std::chrono::seconds bound = std::chrono::seconds(20))
    {
        // A folder of its own, so that the header needs no test library.
        const char* root = std::getenv("TMPDIR");
        std::string pattern = std::string(root && *root ? root : "/tmp") + "/qvrtfeedpeer-XXXXXX";
        if (!mkdtemp(pattern.data())) {
            m_failure = "no folder for the peer";
            return;
        }
        m_dir = pattern;
        m_log = m_dir + "/peer.log";
        const std::string ready = m_dir + "/ready";
        std::vector<std::string> args{"python3", script, "--key", key, "--log", m_log, "--ready", ready,
                                      "--port", std::to_string(port)};
        if (holdTcp)
            args.push_back("--hold-tcp");
        for (const std::string& line : lines) {
            args.push_back("--line");
            args.push_back(line);
        }
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&m_pid, "python3", nullptr, nullptr, argv.data(), environ) != 0) {
            m_pid = -1;
            m_failure = "python3 could not be started";
            return;
        }
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (!Exists(ready)) {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                m_failure = "the peer ended before it was ready (status " + std::to_string(status) + ")";
                return;
            }
            if (std::chrono::steady_clock::now() > deadline) {
                m_failure = "the peer was not ready within the bound";
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        const std::string ports = ReadText(ready);
        m_port = static_cast<uint16_t>(std::stoi(ports));
        const size_t space = ports.find(' ');
        if (space != std::string::npos)
            m_tcpPort = static_cast<uint16_t>(std::stoi(ports.substr(space + 1)));
    }
    ~RtFeedPeer()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            int status = 0;
            while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
            }
        }
        std::error_code ignored;  // a folder left behind is only litter
        if (!m_dir.empty())
            std::filesystem::remove_all(m_dir, ignored);
    }
    RtFeedPeer(const RtFeedPeer&) = delete;
    RtFeedPeer& operator=(const RtFeedPeer&) = delete;

    uint16_t Port() const { return m_port; }
    // The held TCP port (holdTcp): accepted connections that never answer.
    uint16_t TcpPort() const { return m_tcpPort; }
    const std::string& Failure() const { return m_failure; }
    // What the peer deciphered, one JSON object ("size", "text") a line.
    std::string Log() const { return Exists(m_log) ? ReadText(m_log) : std::string(); }
    // The JSON form of a received text as the log writes it.
    static std::string Logged(const std::string& text)
    {
        std::string out = "\"text\": \"";
        for (char c : text) {
            if (c == '\r')
                out += "\\r";
            else if (c == '\n')
                out += "\\n";
            else if (c == '"' || c == '\\')
                out += std::string("\\") + c;
            else
                out += c;
        }
        return out + "\"";
    }

private:
    std::string m_dir;
    std::string m_log;
    std::string m_failure;
    pid_t m_pid = -1;
    uint16_t m_port = 0;
    uint16_t m_tcpPort = 0;
};

}  // namespace qvtest
