#include "platform/office/officestart.h"

#include "base/sdlogger.h"
#include "platform/fs/fs.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace platform::office {

namespace {

// The profile's settings. Macros never run and their security is at its
// highest; a document outside the (empty) trusted locations cannot pull in
// linked content; Writer (0) and Calc (1) never update links on loading.
// A profile that has not recorded the version it was last used with counts
// as just upgraded, and LibreOffice then runs its graphics self-tests on
// every start, seconds of each conversion (it records the version only
// through its user interface): a version no release reaches marks the
// profile as current whichever is installed.
constexpr const char kSettings[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
    "<item oor:path=\"/org.openoffice.Office.Common/Security/Scripting\"><prop oor:name=\"DisableMacrosExecution\" "
    "oor:op=\"fuse\"><value>true</value></prop></item>\n"
    "<item oor:path=\"/org.openoffice.Office.Common/Security/Scripting\"><prop oor:name=\"MacroSecurityLevel\" "
    "oor:op=\"fuse\"><value>3</value></prop></item>\n"
    "<item oor:path=\"/org.openoffice.Office.Common/Security/Scripting\"><prop "
    "oor:name=\"BlockUntrustedRefererLinks\" oor:op=\"fuse\"><value>true</value></prop></item>\n"
    "<item oor:path=\"/org.openoffice.Office.Writer/Content/Update\"><prop oor:name=\"Link\" "
    "oor:op=\"fuse\"><value>0</value></prop></item>\n"
    "<item oor:path=\"/org.openoffice.Office.Calc/Content/Update\"><prop oor:name=\"Link\" "
    "oor:op=\"fuse\"><value>1</value></prop></item>\n"
    "<item oor:path=\"/org.openoffice.Office.Common/Misc\"><prop oor:name=\"FirstRun\" "
    "oor:op=\"fuse\"><value>false</value></prop></item>\n"
    "<item oor:path=\"/org.openoffice.Setup/Product\"><prop oor:name=\"ooSetupLastVersion\" "
    "oor:op=\"fuse\"><value>99.9</value></prop></item>\n"
    "</oor:items>\n";

}  // namespace

const char* ProfileSettings()
{
    return kSettings;
}

int PrepareProfile(const std::string& folder)
{
    const std::string user = folder + "/user";
    if (fs::Current().MakeFolder(user.c_str(), 0700) != 0 && errno != EEXIST)
        return errno;
    return fs::ReplaceFileContents(user + "/registrymodifications.xcu", kSettings, sizeof kSettings - 1);
}

std::string FileUrl(const std::string& path)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (const unsigned char c : path) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += hex[c >> 4];
            url += hex[c & 15];
        }
    }
    return url;
}

// A network of its own for LibreOffice, where the system allows one (root,
// or unprivileged user namespaces): then no document can make it fetch
// anything from outside, whatever its import filters follow. Asked once.
const std::vector<std::string>& Isolation()
{
    static const std::vector<std::string> prefix = [] {
        const std::vector<std::vector<std::string>> candidates = {{"unshare", "--net"},
                                                                  {"unshare", "--net", "--map-root-user"}};
        for (const auto& candidate : candidates) {
            std::vector<std::string> probe = candidate;
            probe.push_back("true");
            spawn::Options options;
            options.out = spawn::Output::Discard;
            options.err = spawn::Output::Discard;
            if (spawn::Run(probe, options).ExitedZero())
                return candidate;
        }
        SDLogPPWarnF("LibreOffice runs without a network of its own: no network namespace can be made here");
        return std::vector<std::string>{};
    }();
    return prefix;
}

std::vector<std::string> StartArguments(const std::string& program, const std::string& profile)
{
    std::vector<std::string> args = Isolation();
    const std::vector<std::string> office = {
        program,
        "-env:UserInstallation=" + FileUrl(profile),
        "--headless",
        "--invisible",
        "--nocrashreport",
        "--nodefault",
        "--nofirststartwizard",
        "--nolockcheck",
        "--nologo",
        "--norestore",
    };
    args.insert(args.end(), office.begin(), office.end());
    return args;
}

spawn::Options StartOptions()
{
    spawn::Options options;
    options.out = spawn::Output::Discard;
    options.err = spawn::Output::Capture;
    options.ownProcessGroup = true;
    options.extraEnv = {"SAL_USE_VCLPLUGIN=svp"};
    return options;
}

bool RunResult::ExitedZero() const
{
    return startError == 0 && !timedOut && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

RunResult WaitUntil(pid_t pid, int errFd, std::chrono::steady_clock::time_point deadline)
{
    RunResult result;
    if (errFd >= 0)
        ::fcntl(errFd, F_SETFL, ::fcntl(errFd, F_GETFL) | O_NONBLOCK);
    for (;;) {
        DrainTail(errFd, result.said);
        const pid_t waited = spawn::Wait(pid, &result.status, WNOHANG);
        if (waited == pid || waited < 0)
            break;
        if (std::chrono::steady_clock::now() >= deadline) {
            // The whole group: the launcher's children too.
            ::kill(-pid, SIGKILL);
            spawn::Wait(pid, &result.status);
            result.timedOut = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    DrainTail(errFd, result.said);
    if (errFd >= 0)
        ::close(errFd);
    return result;
}

RunResult Run(const std::vector<std::string>& args, const spawn::Options& options, std::chrono::milliseconds limit)
{
    pid_t pid = 0;
    int errFd = -1;
    const bool capture = options.err == spawn::Output::Capture || options.out == spawn::Output::Capture;
    if (const int e = spawn::Start(args, options, &pid, capture ? &errFd : nullptr)) {
        RunResult result;
        result.startError = e;
        return result;
    }
    return WaitUntil(pid, errFd, std::chrono::steady_clock::now() + limit);
}

void DrainTail(int fd, std::string& kept)
{
    if (fd < 0)
        return;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            return;
        kept.append(buffer, static_cast<size_t>(n));
        if (kept.size() > 8192)
            kept.erase(0, kept.size() - 8192);
    }
}

}  // namespace platform::office
