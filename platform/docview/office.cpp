#include "platform/docview/office.h"

#include "base/sdlogger.h"
#include "platform/docview/docviewkit.h"
#include "platform/docview/kit.h"
#include "platform/fs/fs.h"
#include "platform/spawn/spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

namespace docview::office {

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

// Named destinations for bookmarks, and the tagged PDF whose artifacts
// mark headers and footers.
constexpr const char kPdfOptions[] =
    "{\"ExportBookmarksToPDFDestination\":{\"type\":\"boolean\",\"value\":\"true\"},"
    "\"UseTaggedPDF\":{\"type\":\"boolean\",\"value\":\"true\"}}";

const char* ExportFilter(Import import)
{
    return import == Import::Calc ? "calc_pdf_Export" : "writer_pdf_Export";
}

const char* InputFilter(Import import)
{
    switch (import) {
    case Import::Html: return "HTML (StarWriter)";
    case Import::TextUtf8: return "Text (encoded):UTF8,CRLF,,,";
    case Import::TextWindows: return "Text (encoded):MS_1252,CRLF,,,";
    default: return nullptr;
    }
}

int MakeFolder(const std::string& path)
{
    if (platform::fs::Current().MakeFolder(path.c_str(), 0700) != 0 && errno != EEXIST)
        return errno;
    return 0;
}

// The one PDF LibreOffice wrote into the folder.
std::string FindPdf(const std::string& folder)
{
    std::vector<std::string> names;
    if (platform::fs::Current().ListFolder(folder.c_str(), names) != 0)
        return {};
    for (const std::string& name : names) {
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".pdf") == 0) {
            struct stat st {};
            const std::string path = folder + "/" + name;
            if (platform::fs::Current().Stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
                return path;
        }
    }
    return {};
}

// Keeps the end of what LibreOffice says on its error stream, for the log.
void Drain(int fd, std::string& kept)
{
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

}  // namespace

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

int PrepareProfile(const std::string& folder)
{
    const std::string user = folder + "/user";
    if (const int e = MakeFolder(user))
        return e;
    return platform::fs::ReplaceFileContents(user + "/registrymodifications.xcu", kSettings, sizeof kSettings - 1);
}

uint32_t Convert(const Job& job, std::string* pdf)
{
    std::vector<std::string> args = Isolation();
    const std::vector<std::string> office = {
        job.program,
        "-env:UserInstallation=" + FileUrl(job.profile),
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
    if (const char* filter = InputFilter(job.import))
        args.push_back(std::string("--infilter=") + filter);
    args.push_back("--convert-to");
    args.push_back(std::string("pdf:") + ExportFilter(job.import) + ":" + kPdfOptions);
    args.push_back("--outdir");
    args.push_back(job.outdir);
    args.push_back(job.input);

    spawn::Options options;
    options.out = spawn::Output::Discard;
    options.err = spawn::Output::Capture;
    options.ownProcessGroup = true;
    options.extraEnv = {"SAL_USE_VCLPLUGIN=svp"};
    pid_t pid = 0;
    int errFd = -1;
    if (const int e = spawn::Start(args, options, &pid, &errFd)) {
        SDLogPPErrorF("The kit cannot start %s: %s", job.program.c_str(), std::strerror(e));
        return kKitFilterLoadFailed;
    }
    ::fcntl(errFd, F_SETFL, ::fcntl(errFd, F_GETFL) | O_NONBLOCK);

    std::string said;
    const auto deadline = std::chrono::steady_clock::now() + job.limit;
    int status = 0;
    bool ended = false;
    bool timedOut = false;
    while (!ended) {
        Drain(errFd, said);
        const pid_t waited = spawn::Wait(pid, &status, WNOHANG);
        if (waited == pid || waited < 0) {
            ended = true;
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            // The whole group: the launcher's children too.
            ::kill(-pid, SIGKILL);
            spawn::Wait(pid, &status);
            timedOut = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    Drain(errFd, said);
    ::close(errFd);

    if (timedOut) {
        SDLogPPErrorF("LibreOffice did not convert '%s' within %lld ms", job.input.c_str(),
                      static_cast<long long>(job.limit.count()));
        return kKitTimedOut;
    }
    const std::string written = FindPdf(job.outdir);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || written.empty()) {
        SDLogPPErrorF("LibreOffice did not convert '%s' (status %d): %s", job.input.c_str(), status, said.c_str());
        return kKitFilterLoadFailed;
    }
    *pdf = written;
    return kKitOk;
}

}  // namespace docview::office

namespace docview {

const char* OfficeProfileSettings()
{
    return office::kSettings;
}

}  // namespace docview
