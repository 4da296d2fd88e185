#include "platform/spawn/spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

namespace spawn {

namespace {

// Our environment with the extra entries in place of those of the same name.
std::vector<std::string> MergedEnvironment(const std::vector<std::string>& extraEnv) {
    std::vector<std::string> texts;
    for (char** e = environ; *e; ++e) {
        bool replaced = false;
        for (const auto& x : extraEnv) {
            const auto eq = x.find('=');
            if (std::strncmp(*e, x.c_str(), eq + 1) == 0)
                replaced = true;
        }
        if (!replaced)
            texts.emplace_back(*e);
    }
    for (const auto& x : extraEnv)
        texts.push_back(x);
    return texts;
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> out;
    out.reserve(texts.size() + 1);
    for (auto& t : texts)
        out.push_back(t.data());
    out.push_back(nullptr);
    return out;
}

void Redirect(posix_spawn_file_actions_t* actions, int fd, Output output, int pipeWrite) {
    if (output == Output::Discard)
        posix_spawn_file_actions_addopen(actions, fd, "/dev/null", O_WRONLY, 0);
    else if (output == Output::Capture)
        posix_spawn_file_actions_adddup2(actions, pipeWrite, fd);
}

}  // namespace

int Start(const std::vector<std::string>& args, const Options& options, pid_t* pid, int* captureFd) {
    const bool capture = options.out == Output::Capture || options.err == Output::Capture;
    if (args.empty() || !pid || (options.out == Output::Capture && options.err == Output::Capture) ||
        options.out == Output::AsOut || (capture && !captureFd))
        return EINVAL;
    std::vector<std::string> argTexts = args;
    std::vector<char*> argv = Pointers(argTexts);
    std::vector<std::string> envTexts;
    std::vector<char*> envp;
    if (!options.extraEnv.empty()) {
        envTexts = MergedEnvironment(options.extraEnv);
        envp = Pointers(envTexts);
    }

    int pipeFds[2] = {-1, -1};
    if (capture && pipe2(pipeFds, O_CLOEXEC) != 0)
        return errno;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (options.stdinPath)
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, options.stdinPath->c_str(), O_RDONLY, 0);
    Redirect(&actions, STDOUT_FILENO, options.out, pipeFds[1]);
    if (options.err == Output::AsOut)
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    else
        Redirect(&actions, STDERR_FILENO, options.err, pipeFds[1]);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    if (options.ownProcessGroup) {
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attr, &none);
        sigset_t defaults;
        sigemptyset(&defaults);
        for (int sig : {SIGPIPE, SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGCHLD, SIGUSR1, SIGUSR2})
            sigaddset(&defaults, sig);
        posix_spawnattr_setsigdefault(&attr, &defaults);
        posix_spawnattr_setpgroup(&attr, 0);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }

    char** env = envp.empty() ? environ : envp.data();
    const int rc = options.searchPath ? posix_spawnp(pid, argv[0], &actions, &attr, argv.data(), env)
                                      : posix_spawn(pid, argv[0], &actions, &attr, argv.data(), env);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (capture) {
        close(pipeFds[1]);
        if (rc == 0)
            *captureFd = pipeFds[0];
        else
            close(pipeFds[0]);
    }
    return rc;
}

pid_t Wait(pid_t pid, int* status, int options) {
    pid_t r;
    do
        r = waitpid(pid, status, options);
    while (r < 0 && errno == EINTR);
    return r;
}

bool Result::ExitedZero() const {
    return startError == 0 && waited && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

Result Run(const std::vector<std::string>& args, const Options& options) {
    Result result;
    pid_t pid = 0;
    int fd = -1;
    result.startError = Start(args, options, &pid, &fd);
    if (result.startError != 0)
        return result;
    if (fd >= 0) {
        char buffer[65536];
        for (;;) {
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n > 0)
                result.captured.append(buffer, static_cast<size_t>(n));
            else if (n == 0 || errno != EINTR)
                break;
        }
        close(fd);
    }
    int status = 0;
    result.waited = Wait(pid, &status, 0) == pid;
    result.status = result.waited ? status : 0;
    return result;
}

void ReapInBackground(pid_t pid) {
    std::thread([pid] {
        int status = 0;
        Wait(pid, &status, 0);
    }).detach();
}

}  // namespace spawn
