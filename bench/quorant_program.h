// What the whole-program benchmarks share: the quorant binary started as a
// user starts it (its own start-up, offscreen), in a private home whose
// every folder (settings, data, state, runtime, temporary files) lies below
// one root, with the first-paint probe plug-in loaded (probe/firstpaint.cpp)
// so that the benchmark learns when the main window has been painted. Also
// what the program does while the benchmark watches: its CPU time (every
// thread's, from the kernel's scheduler statistics) and the files it opens
// or makes below the root (inotify). Header only; the main thread.
#pragma once

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace qvbench {

inline int64_t MonotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// A private root with the folders the program uses; removed when it goes.
class ProgramHome {
public:
    ProgramHome()
    {
        char folder[] = "/tmp/quorant_program.XXXXXX";
        if (::mkdtemp(folder) == nullptr)
            std::abort();
        m_root = folder;
        for (const char* sub : {"/home", "/config", "/data", "/state", "/cache", "/runtime", "/tmp", "/registry",
                                "/files"})
            std::filesystem::create_directories(m_root + sub);
        ::chmod((m_root + "/runtime").c_str(), 0700);
    }
    ~ProgramHome() { std::filesystem::remove_all(m_root); }
    ProgramHome(const ProgramHome&) = delete;
    ProgramHome& operator=(const ProgramHome&) = delete;

    const std::string& Root() const { return m_root; }
    // Where the benchmark puts the files it has the program open.
    std::string Files() const { return m_root + "/files"; }

    // The environment of the program: the caller's, with the home's folders,
    // the offscreen platform and the probe.
    std::vector<std::string> Environment(int probeFd) const
    {
        static const char* const kReplaced[] = {"HOME",           "XDG_CONFIG_HOME",        "XDG_DATA_HOME",
                                                "XDG_STATE_HOME", "XDG_CACHE_HOME",         "XDG_RUNTIME_DIR",
                                                "TMPDIR",         "QUOVELLA_REGISTRY_DIR",  "QT_QPA_PLATFORM",
                                                "QT_PLUGIN_PATH", "QT_QPA_GENERIC_PLUGINS", "QV_PROBE_FD",
                                                "DISPLAY",        "WAYLAND_DISPLAY",        "QV_PROBE_OBJECT"};
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            const std::string name = entry.substr(0, entry.find('='));
            if (std::none_of(std::begin(kReplaced), std::end(kReplaced), [&](const char* r) { return name == r; }))
                env.push_back(entry);
        }
        env.push_back("HOME=" + m_root + "/home");
        env.push_back("XDG_CONFIG_HOME=" + m_root + "/config");
        env.push_back("XDG_DATA_HOME=" + m_root + "/data");
        env.push_back("XDG_STATE_HOME=" + m_root + "/state");
        env.push_back("XDG_CACHE_HOME=" + m_root + "/cache");
        env.push_back("XDG_RUNTIME_DIR=" + m_root + "/runtime");
        env.push_back("TMPDIR=" + m_root + "/tmp");
        env.push_back("QUOVELLA_REGISTRY_DIR=" + m_root + "/registry");
        env.push_back("QT_QPA_PLATFORM=offscreen");
        env.push_back(std::string("QT_PLUGIN_PATH=") + QV_PROBE_PLUGIN_DIR);
        env.push_back("QT_QPA_GENERIC_PLUGINS=qvfirstpaint");
        env.push_back("QV_PROBE_FD=" + std::to_string(probeFd));
        return env;
    }

private:
    std::string m_root;
};

// One run of the program: started by the constructor, stopped (SIGTERM,
// which the program answers with its ordinary shut-down) by Stop or the
// destructor.
class QuorantProcess {
public:
    // extraEnv: further NAME=value entries (the probe's QV_PROBE_OBJECT).
    QuorantProcess(const ProgramHome& home, const std::vector<std::string>& arguments,
                   const std::vector<std::string>& extraEnv = {})
    {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0)
            std::abort();
        m_probe = pipeFds[0];
        std::vector<std::string> args{QV_QUORANT_BINARY};
        args.insert(args.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> env = home.Environment(pipeFds[1]);
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        m_started = MonotonicNs();
        const int rc = ::posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipeFds[1]);
        if (rc != 0)
            m_pid = -1;
    }
    ~QuorantProcess()
    {
        Stop();
        ::close(m_probe);
    }
    QuorantProcess(const QuorantProcess&) = delete;
    QuorantProcess& operator=(const QuorantProcess&) = delete;

    bool Started() const { return m_pid > 0; }
    pid_t Pid() const { return m_pid; }

    struct Painted {
        int64_t wallNs;  // from the start to the end of the first paint
        int64_t cpuNs;   // the program's CPU time until then
    };
    // The main window's first paint; none when the program did not paint
    // within the bound or ended first.
    std::optional<Painted> WaitPainted(std::chrono::milliseconds bound)
    {
        std::string text;
        const int64_t end = MonotonicNs() + int64_t(bound.count()) * 1000000;
        while (text.find('\n') == std::string::npos) {
            const int64_t left = (end - MonotonicNs()) / 1000000;
            if (left <= 0)
                return std::nullopt;
            pollfd p{m_probe, POLLIN, 0};
            if (::poll(&p, 1, int(left)) <= 0)
                continue;
            char buffer[128];
            const ssize_t n = ::read(m_probe, buffer, sizeof buffer);
            if (n <= 0)
                return std::nullopt;  // the program ended without painting
            text.append(buffer, size_t(n));
        }
        long long painted = 0, cpu = 0;
        if (std::sscanf(text.c_str(), "painted %lld %lld", &painted, &cpu) != 2)
            return std::nullopt;
        return Painted{painted - m_started, cpu};
    }

    // The program's peak resident memory so far (VmHWM), in bytes; 0 when
    // it cannot be read.
    uint64_t PeakRssBytes() const
    {
        FILE* f = std::fopen(("/proc/" + std::to_string(m_pid) + "/status").c_str(), "r");
        if (f == nullptr)
            return 0;
        char line[256];
        unsigned long long kb = 0;
        while (std::fgets(line, sizeof line, f) != nullptr)
            if (std::sscanf(line, "VmHWM: %llu kB", &kb) == 1)
                break;
        std::fclose(f);
        return uint64_t(kb) * 1024;
    }

    // CPU time of every thread of the program so far, in nanoseconds.
    uint64_t CpuNs() const
    {
        uint64_t total = 0;
        const std::string tasks = "/proc/" + std::to_string(m_pid) + "/task";
        DIR* dir = ::opendir(tasks.c_str());
        if (dir == nullptr)
            return 0;
        while (dirent* entry = ::readdir(dir)) {
            if (entry->d_name[0] == '.')
                continue;
            FILE* f = std::fopen((tasks + "/" + entry->d_name + "/schedstat").c_str(), "r");
            if (f == nullptr)
                continue;
            unsigned long long ns = 0;
            if (std::fscanf(f, "%llu", &ns) == 1)
                total += ns;
            std::fclose(f);
        }
        ::closedir(dir);
        return total;
    }

    // Stops the program as a user's close would; true when it ended by
    // itself (after 20 s it is killed).
    bool Stop()
    {
        if (m_pid <= 0)
            return false;
        ::kill(m_pid, SIGTERM);
        int status = 0;
        for (int i = 0; i < 200; ++i) {
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                return true;
            }
            ::usleep(100000);
        }
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
        return false;
    }

private:
    pid_t m_pid = -1;
    int m_probe = -1;
    int64_t m_started = 0;
};

// The files opened and made below a folder while it watches (every folder
// below it, and those made while it watches).
class OpenWatch {
public:
    explicit OpenWatch(const std::string& root) : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (m_fd < 0)
            return;
        Add(root);
        std::error_code error;
        for (auto it = std::filesystem::recursive_directory_iterator(root, error);
             it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
            if (error)
                break;
            if (it->is_directory(error))
                Add(it->path().string());
        }
    }
    ~OpenWatch()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;

    bool Ok() const { return m_fd >= 0; }
    // Reads what came so far; the opens of files (a file made is opened
    // once as it is made).
    uint64_t Opens()
    {
        alignas(inotify_event) char buffer[64 * 1024];
        for (;;) {
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            for (char* p = buffer; p < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(p);
                if (event->mask & IN_ISDIR) {
                    if ((event->mask & IN_CREATE) && event->len > 0) {
                        const auto folder = m_folders.find(event->wd);
                        if (folder != m_folders.end())
                            Add(folder->second + "/" + event->name);
                    }
                } else if (event->mask & IN_OPEN) {
                    ++m_opens;
                }
                p += sizeof(inotify_event) + event->len;
            }
        }
        return m_opens;
    }

private:
    void Add(const std::string& folder)
    {
        const int wd = ::inotify_add_watch(m_fd, folder.c_str(), IN_OPEN | IN_CREATE | IN_ONLYDIR);
        if (wd >= 0)
            m_folders[wd] = folder;
    }

    int m_fd;
    std::map<int, std::string> m_folders;
    uint64_t m_opens = 0;
};

}  // namespace qvbench
