/*
 * Starts a child process, drains its merged output through one pipe until end of file, then
 * collects the exit status. Reading comes first because a child that fills the pipe blocks, so
 * waiting before draining could hang both sides. Whether the tether took the child, recorded at
 * launch, decides which of two ways the exit code is fetched.
 */
#include "binderdb/execconsoleprocess.h"

#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "platform/spawn/spawn.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

[[noreturn]] void ThrowConsoleError(const char* text, int error) {
    ThrowSDExceptionFn(kSDErrorGeneral, text, std::strerror(error), __FILE__, __LINE__, true);
}

// Closes the pipe's read end however Execute leaves.
struct ConsolePipeCloser {
    int fd;
    ~ConsolePipeCloser() {
        if (fd >= 0 && close(fd) != 0)
            SDLogPPWarnF("CExecConsoleProcess::Execute: closing the pipe failed: %s", std::strerror(errno));
    }
};

}  // namespace

CExecConsoleProcess::CExecConsoleProcess(std::vector<std::string> args)
    : m_args(std::move(args)), m_tether(std::make_unique<CProcessTether>()) {}

CExecConsoleProcess::~CExecConsoleProcess() = default;

void CExecConsoleProcess::AddEnvironment(const std::string& name, const std::string& value) {
    m_env.emplace_back(name, value);
}

int CExecConsoleProcess::PrepAndLaunchRedirectedChild() {
    spawn::Options options;
    options.searchPath = true;
    options.out = spawn::Output::Capture;
    options.err = spawn::Output::AsOut;
    options.ownProcessGroup = true;
    for (const auto& [name, value] : m_env)
        options.extraEnv.push_back(name + "=" + value);
    int fd = -1;
    pid_t pid = 0;
    // An empty argument vector never reaches spawn::Start; EINVAL sends it down the same error
    // path as a failed start.
    const int rc = m_args.empty() ? EINVAL : spawn::Start(m_args, options, &pid, &fd);
    if (rc != 0)
        ThrowConsoleError("CreateProcess() failed.", rc);
    m_child = pid;
    m_attached = m_tether->Attach(pid);
    return fd;
}

int32_t CExecConsoleProcess::Execute(std::string* output) {
    ConsolePipeCloser pipe{PrepAndLaunchRedirectedChild()};
    char chunk[256];
    for (;;) {
        const ssize_t n = read(pipe.fd, chunk, sizeof chunk);
        if (n > 0) {
            // Without an output string the bytes are still read and dropped, so the child cannot
            // stall on a full pipe.
            if (output)
                output->append(chunk, static_cast<size_t>(n));
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            ThrowConsoleError("ReadFile() failed.", errno);
        }
    }
    int32_t exitCode = 0;
    if (m_attached) {
        if (!m_tether->WaitForExit(m_child, &exitCode))
            ThrowConsoleError("GetExitCodeProcess() failed.", errno ? errno : ECHILD);
        return exitCode;
    }
    // Untied: nobody else reaps it.
    int status = 0;
    if (spawn::Wait(m_child, &status) != m_child)
        ThrowConsoleError("GetExitCodeProcess() failed.", errno);
    m_child = 0;
    // An exit(3) gives 3; a child ended by signal 9 gives 128 + 9 = 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
