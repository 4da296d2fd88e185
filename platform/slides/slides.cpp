#include "platform/slides/slides.h"

#include "base/sdlogger.h"
#include "platform/fs/fs.h"
#include "platform/office/officestart.h"
#include "platform/spawn/spawn.h"
#include "base/lextension.h"

#include <openssl/evp.h>

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

namespace platform::slides {

namespace {

constexpr char kFilter[] = "MS PowerPoint 97";

struct Settings {
    std::mutex mutex;
    std::string office = "soffice";
    std::string python;
    std::string script;
    std::chrono::milliseconds limit{120000};
};

Settings& TheSettings()
{
    static Settings settings;
    return settings;
}

bool IsExecutable(const std::string& path)
{
    return ::access(path.c_str(), X_OK) == 0;
}

bool IsFile(const std::string& path)
{
    struct stat st {};
    return fs::Current().Stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A program name as posix_spawnp would find it; the name itself when it
// holds a slash; empty when it is nowhere.
std::string FindProgram(const std::string& name)
{
    if (name.find('/') != std::string::npos)
        return IsExecutable(name) ? name : std::string();
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        const std::string folder = end > start ? folders.substr(start, end - start) : ".";
        const std::string candidate = folder + "/" + name;
        if (IsExecutable(candidate) && IsFile(candidate))
            return candidate;
        start = end + 1;
    }
    return {};
}

std::string OfficeProgram()
{
    std::lock_guard<std::mutex> lock(TheSettings().mutex);
    return TheSettings().office;
}

std::string PythonProgram()
{
    std::lock_guard<std::mutex> lock(TheSettings().mutex);
    if (!TheSettings().python.empty())
        return TheSettings().python;
    // The system's Python is the one Debian's UNO bridge is built for.
    return IsExecutable("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
}

std::chrono::milliseconds TimeLimit()
{
    std::lock_guard<std::mutex> lock(TheSettings().mutex);
    return TheSettings().limit;
}

std::string ProgramFolder()
{
    char exe[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0)
        return ".";
    std::string path(exe, static_cast<size_t>(n));
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string Absolute(const std::string& path)
{
    if (path.empty() || path[0] == '/')
        return path;
    char cwd[PATH_MAX];
    if (::getcwd(cwd, sizeof cwd) == nullptr)
        return path;
    return std::string(cwd) + "/" + path;
}

void AppendJsonString(std::string& out, const std::string& text)
{
    static const char hex[] = "0123456789abcdef";
    out += '"';
    for (const unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
}

void AppendJsonField(std::string& out, const char* name, const std::optional<std::string>& value)
{
    if (!value)
        return;
    out += ",\"";
    out += name;
    out += "\":";
    AppendJsonString(out, *value);
}

std::string JobText(const Presentation& p, const std::string& work, const std::string& templateCopy,
                    const std::string& output, const std::string& pipe, std::chrono::milliseconds limit)
{
    std::string json = "{\"pipe\":";
    AppendJsonString(json, pipe);
    json += ",\"work\":";
    AppendJsonString(json, work);
    json += ",\"template\":";
    AppendJsonString(json, templateCopy);
    json += ",\"fromTemplate\":";
    json += p.appendTo.empty() ? "true" : "false";
    json += ",\"dropFirst\":";
    json += p.appendTo.empty() && p.dropTemplateSlide ? "true" : "false";
    json += ",\"output\":";
    AppendJsonString(json, output);
    json += ",\"filter\":";
    AppendJsonString(json, kFilter);
    json += ",\"connectSeconds\":" + std::to_string(std::max<long long>(1, limit.count() / 1000));
    json += ",\"slides\":[";
    bool first = true;
    for (const Slide& slide : p.slides) {
        if (!first)
            json += ',';
        first = false;
        json += "{\"templateSlide\":" + std::to_string(slide.templateSlide);
        AppendJsonField(json, "title", slide.title);
        AppendJsonField(json, "text", slide.text);
        if (slide.video && !slide.video->empty())
            AppendJsonField(json, "video", Absolute(*slide.video));
        json += '}';
    }
    json += "]}\n";
    return json;
}

// Removes a folder this save made, with everything in it, never following
// a link out of it.
void RemoveTree(const std::string& path)
{
    struct stat st {};
    if (fs::Current().LinkStat(path.c_str(), &st) != 0)
        return;
    if (S_ISDIR(st.st_mode)) {
        std::vector<std::string> names;
        if (fs::Current().ListFolder(path.c_str(), names) == 0) {
            for (const std::string& name : names)
                RemoveTree(path + "/" + name);
        }
        fs::Current().RemoveFolder(path.c_str());
    } else {
        fs::Current().Remove(path.c_str());
    }
}

std::string TempBase()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string base = tmp != nullptr && *tmp == '/' ? tmp : "/tmp";
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    return base;
}

class PrivateFolder {
public:
    PrivateFolder()
    {
        std::string pattern = TempBase() + "/qvslides-XXXXXX";
        if (fs::Current().MakeTempFolder(pattern) == 0)
            m_path = pattern;
    }
    ~PrivateFolder()
    {
        if (!m_path.empty())
            RemoveTree(m_path);
    }
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

// Copies a folder's files and folders (links and other kinds left out).
int CopyTree(const std::string& from, const std::string& to)
{
    if (fs::Current().MakeFolder(to.c_str(), 0700) != 0 && errno != EEXIST)
        return errno;
    std::vector<std::string> names;
    if (fs::Current().ListFolder(from.c_str(), names) != 0)
        return errno;
    fs::FileReplacement::Options scratch;
    scratch.scratch = true;
    for (const std::string& name : names) {
        struct stat st {};
        const std::string source = from + "/" + name;
        if (fs::Current().LinkStat(source.c_str(), &st) != 0)
            return errno;
        if (S_ISDIR(st.st_mode)) {
            if (const int e = CopyTree(source, to + "/" + name))
                return e;
        } else if (S_ISREG(st.st_mode)) {
            if (const int e = fs::ReplaceWithCopy(source, to + "/" + name, scratch))
                return e;
        }
    }
    return 0;
}

// A profile LibreOffice has started on once, made once a process and
// copied for every save: LibreOffice records its build in a profile, and
// one without that record costs a quarter of a second of each start.
// Removed at exit; made again when it has gone.
class SeedProfile {
public:
    ~SeedProfile()
    {
        if (!m_folder.empty())
            RemoveTree(m_folder);
    }

    // Copies the seed to profile; false when there is none (the caller
    // starts from a new profile then).
    bool CopyTo(const std::string& office, const std::string& profile)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        struct stat st {};
        if (!m_folder.empty() && fs::Current().Stat((m_folder + "/profile/user").c_str(), &st) != 0) {
            RemoveTree(m_folder);
            m_folder.clear();
        }
        if (m_folder.empty() && !Make(office))
            return false;
        return CopyTree(m_folder + "/profile", profile) == 0;
    }

private:
    bool Make(const std::string& office)
    {
        std::string folder = TempBase() + "/qvslides-seed-XXXXXX";
        if (fs::Current().MakeTempFolder(folder) != 0)
            return false;
        const std::string profile = folder + "/profile";
        const std::string scratch = folder + "/tmp";
        bool made = fs::Current().MakeFolder(profile.c_str(), 0700) == 0 &&
                    fs::Current().MakeFolder(scratch.c_str(), 0700) == 0 && office::PrepareProfile(profile) == 0;
        if (made) {
            std::vector<std::string> args = office::StartArguments(office, profile);
            args.push_back("--terminate_after_init");
            spawn::Options options = office::StartOptions();
            options.err = spawn::Output::Discard;
            options.extraEnv.push_back("TMPDIR=" + scratch);
            made = office::Run(args, options, std::chrono::seconds(60)).ExitedZero();
        }
        RemoveTree(scratch);
        if (!made) {
            RemoveTree(folder);
            return false;
        }
        m_folder = folder;
        return true;
    }

    std::mutex m_mutex;
    std::string m_folder;
};

SeedProfile& Seed()
{
    static SeedProfile seed;
    return seed;
}

Result Fail(Result result, std::string* detail, const std::string& why)
{
    if (detail != nullptr)
        *detail = why;
    SDLogPPErrorF("The presentation was not written (%s): %s", ResultName(result), why.c_str());
    return result;
}

// After a failure the script asks LibreOffice to end; past this it is
// ended.
constexpr std::chrono::seconds kOfficeGraceAfterFailure{3};

// "qvslides-" and 32 random hexadecimal digits; empty when the system
// gives no random bytes.
std::string PipeName()
{
    unsigned char bytes[16];
    const int fd = fs::Current().Open("/dev/urandom", O_RDONLY, 0);
    if (fd < 0)
        return {};
    const ssize_t n = fs::Current().Read(fd, bytes, sizeof bytes);
    (void)fs::Current().Close(fd);  // read only
    if (n != static_cast<ssize_t>(sizeof bytes))
        return {};
    static const char hex[] = "0123456789abcdef";
    std::string name = "qvslides-";
    for (const unsigned char b : bytes) {
        name += hex[b >> 4];
        name += hex[b & 15];
    }
    return name;
}

// The name of the pipe through which a LibreOffice finds another on the
// same profile: "SingleOfficeIPC_" and the MD5 digest of the profile's URL
// in UTF-16 (little-endian), each byte in hexadecimal without padding.
std::string InstancePipeName(const std::string& profileUrl)
{
    std::string utf16;
    for (const char c : profileUrl) {  // the URL is ASCII (FileUrl escapes the rest)
        utf16 += c;
        utf16 += '\0';
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(utf16.data(), utf16.size(), digest, &size, EVP_md5(), nullptr) != 1)
        return {};
    std::string name = "SingleOfficeIPC_";
    char hex[4];
    for (unsigned int i = 0; i < size; ++i) {
        std::snprintf(hex, sizeof hex, "%x", digest[i]);
        name += hex;
    }
    return name;
}

// The pipes an ended LibreOffice leaves in the system's temporary folder
// (sockets of this user only).
void RemovePipes(const std::vector<std::string>& names)
{
    for (const std::string& name : names) {
        if (name.empty())
            continue;
        for (const char* folder : {"/tmp", "/var/tmp"}) {
            const std::string path = std::string(folder) + "/OSL_PIPE_" + std::to_string(::getuid()) + "_" + name;
            struct stat st {};
            if (fs::Current().LinkStat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == ::getuid())
                (void)fs::Current().Remove(path.c_str());  // a dead socket: nothing to keep
        }
    }
}

void EndGroup(pid_t pid)
{
    ::kill(-pid, SIGKILL);
    spawn::Wait(pid, nullptr);
}

struct Ending {
    bool timedOut = false;
    bool officeEndedFirst = false;
    bool officeKilled = false;  // its pipes are left behind
    int scriptStatus = 0;
    std::string said;  // the end of the script's error stream
};

// Waits for the script, then ends LibreOffice (the pipes it leaves are
// removed afterwards); a LibreOffice that ends first leaves the script
// waiting for it, which is then ended too.
Ending WaitForBoth(pid_t scriptPid, int scriptErr, pid_t officePid, std::chrono::steady_clock::time_point deadline)
{
    Ending ending;
    ::fcntl(scriptErr, F_SETFL, ::fcntl(scriptErr, F_GETFL) | O_NONBLOCK);
    bool scriptDone = false;
    bool officeDone = false;
    int officeStatus = 0;
    // When the first of the two ended.
    auto since = std::chrono::steady_clock::time_point::max();
    while (!(scriptDone && officeDone)) {
        office::DrainTail(scriptErr, ending.said);
        const auto now = std::chrono::steady_clock::now();
        if (!scriptDone && spawn::Wait(scriptPid, &ending.scriptStatus, WNOHANG) != 0)
            scriptDone = true;
        if (!officeDone && spawn::Wait(officePid, &officeStatus, WNOHANG) != 0) {
            officeDone = true;
            if (!scriptDone)
                since = now;
        }
        if (now >= deadline) {
            if (!scriptDone)
                EndGroup(scriptPid);
            if (!officeDone) {
                EndGroup(officePid);
                ending.officeKilled = true;
            }
            ending.timedOut = !scriptDone;
            break;
        }
        if (scriptDone && !officeDone) {
            if (since == std::chrono::steady_clock::time_point::max())
                since = now;
            // The presentation is stored (the script leaves it open), and
            // the profile goes with the folder: LibreOffice's own shutdown (a
            // second for a long presentation) is not waited for. A script that failed has
            // asked it to end, if it got so far.
            const bool fine = WIFEXITED(ending.scriptStatus) && WEXITSTATUS(ending.scriptStatus) == 0;
            if (fine || now - since > kOfficeGraceAfterFailure) {
                EndGroup(officePid);
                ending.officeKilled = true;
                officeDone = true;
            }
        }
        if (officeDone && !scriptDone && now - since > std::chrono::seconds(5)) {
            EndGroup(scriptPid);
            ending.officeEndedFirst = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    office::DrainTail(scriptErr, ending.said);
    ::close(scriptErr);
    return ending;
}

// Percent escapes decoded, a trailing slash dropped: LibreOffice and we
// escape file URLs differently.
std::string PlainUrl(const std::string& url)
{
    std::string plain;
    for (size_t i = 0; i < url.size(); ++i) {
        if (url[i] == '%' && i + 2 < url.size() && std::isxdigit(static_cast<unsigned char>(url[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(url[i + 2]))) {
            plain += static_cast<char>(std::stoi(url.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            plain += url[i];
        }
    }
    while (plain.size() > 1 && plain.back() == '/')
        plain.pop_back();
    return plain;
}

// The fields of a lock file: comma-separated up to the first semicolon,
// a backslash escaping the next character.
std::vector<std::string> LockFields(const std::string& text)
{
    std::vector<std::string> fields(1);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\' && i + 1 < text.size()) {
            fields.back() += text[++i];
        } else if (c == ',') {
            fields.emplace_back();
        } else if (c == ';') {
            break;
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

bool ReadSmallFile(const std::string& path, std::string& text, size_t limit)
{
    const int fd = fs::Current().Open(path.c_str(), O_RDONLY, 0);
    if (fd < 0)
        return false;
    text.assign(limit, '\0');
    size_t have = 0;
    while (have < limit) {
        const ssize_t n = fs::Current().Read(fd, text.data() + have, limit - have);
        if (n <= 0)
            break;
        have += static_cast<size_t>(n);
    }
    (void)fs::Current().Close(fd);  // read only: nothing to lose
    text.resize(have);
    return true;
}

// Whether a LibreOffice process runs on the profile the URL names (a
// process without a profile argument runs on the default one, whose folder
// ends in "libreoffice/4").
bool OfficeRunsOn(const std::string& userUrl)
{
    const std::string wanted = PlainUrl(userUrl);
    std::vector<std::string> pids;
    if (fs::Current().ListFolder("/proc", pids) != 0)
        return false;
    for (const std::string& pid : pids) {
        if (pid.empty() || !std::all_of(pid.begin(), pid.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        std::string cmdline;
        if (!ReadSmallFile("/proc/" + pid + "/cmdline", cmdline, 65536) || cmdline.empty())
            continue;
        std::vector<std::string> args;
        for (size_t start = 0; start < cmdline.size();) {
            const size_t end = cmdline.find('\0', start);
            args.push_back(cmdline.substr(start, end == std::string::npos ? std::string::npos : end - start));
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
        const std::string& program = args.front();
        const size_t slash = program.rfind('/');
        if (program.substr(slash == std::string::npos ? 0 : slash + 1) != "soffice.bin")
            continue;
        std::string profile;
        for (const std::string& arg : args) {
            static const std::string kOption = "-env:UserInstallation=";
            if (arg.compare(0, kOption.size(), kOption) == 0)
                profile = arg.substr(kOption.size());
        }
        static const std::string kDefault = "/libreoffice/4";
        const bool onDefault = wanted.size() >= kDefault.size() &&
                               wanted.compare(wanted.size() - kDefault.size(), kDefault.size(), kDefault) == 0;
        if (profile.empty() ? onDefault : PlainUrl(profile) == wanted)
            return true;
    }
    return false;
}

std::string ThisHost()
{
    char host[HOST_NAME_MAX + 1] = {};
    if (::gethostname(host, sizeof host - 1) != 0)
        return {};
    return host;
}

bool UnoBridgeWorks(const std::string& python)
{
    static std::mutex mutex;
    static std::string checked;
    static bool works = false;
    std::lock_guard<std::mutex> lock(mutex);
    if (checked != python) {
        spawn::Options options;
        options.out = spawn::Output::Discard;
        options.err = spawn::Output::Discard;
        works = spawn::Run({python, "-c", "import uno"}, options).ExitedZero();
        checked = python;
    }
    return works;
}

}  // namespace

const char* ResultName(Result result)
{
    switch (result) {
    case Result::Ok: return "written";
    case Result::NoOffice: return "no office";
    case Result::Failed: return "failed";
    case Result::TimedOut: return "timed out";
    case Result::NoFolder: return "no private folder";
    case Result::WriteFailed: return "not put in place";
    }
    return "?";
}

void SetOfficeProgram(std::string program)
{
    std::lock_guard<std::mutex> lock(TheSettings().mutex);
    TheSettings().office = std::move(program);
}

void SetPythonProgram(std::string program)
{
    std::lock_guard<std::mutex> lock(TheSettings().mutex);
    TheSettings().python = std::move(program);
}

void SetScriptPath(std::string path)
{
    std::lock_guard<std::mutex> lock(TheSettings().mutex);
    TheSettings().script = std::move(path);
}

std::string ScriptPath()
{
    {
        std::lock_guard<std::mutex> lock(TheSettings().mutex);
        if (!TheSettings().script.empty())
            return TheSettings().script;
    }
    if (const char* dir = std::getenv("QUOVELLA_SLIDES_DIR"); dir != nullptr && *dir != '\0')
        return std::string(dir) + "/qvslides.py";
    return ProgramFolder() + "/slides/qvslides.py";
}

void SetTimeLimit(std::chrono::milliseconds limit)
{
    std::lock_guard<std::mutex> lock(TheSettings().mutex);
    TheSettings().limit = limit;
}

bool IsImpressAvailable()
{
    const std::string office = FindProgram(OfficeProgram());
    if (office.empty())
        return false;
    char real[PATH_MAX];
    if (::realpath(office.c_str(), real) == nullptr)
        return false;
    std::string folder(real);
    folder.erase(folder.rfind('/'));
    // Impress is the sd library beside the office's own program.
    if (!IsFile(folder + "/libsdlo.so"))
        return false;
    const std::string python = FindProgram(PythonProgram());
    return !python.empty() && IsFile(ScriptPath()) && UnoBridgeWorks(python);
}

std::string LockFilePathOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".~lock." + path + "#";
    return path.substr(0, slash + 1) + ".~lock." + path.substr(slash + 1) + "#";
}

bool IsFileLockedForWriting(const std::string& path)
{
    struct stat st {};
    if (fs::Current().Stat(path.c_str(), &st) != 0)
        return false;
    std::string text;
    if (!ReadSmallFile(LockFilePathOf(path), text, 4096))
        return false;
    // User name, system user, host, time, profile URL.
    const std::vector<std::string> fields = LockFields(text);
    if (fields.size() < 3)
        return false;  // not a lock LibreOffice finished writing
    if (fields[2] != ThisHost())
        return true;
    return OfficeRunsOn(fields.size() > 4 ? fields[4] : std::string());
}

Result SavePresentation(const Presentation& presentation, const std::string& target, std::string* detail)
{
    const std::string office = OfficeProgram();
    const std::string python = PythonProgram();
    const std::string script = ScriptPath();
    const std::chrono::milliseconds limit = TimeLimit();
    if (!IsFile(script))
        return Fail(Result::NoOffice, detail, "the slide script " + script + " is missing");
    if (FindProgram(office).empty())
        return Fail(Result::NoOffice, detail, office + " is not installed");

    PrivateFolder folder;
    if (folder.Path().empty())
        return Fail(Result::NoFolder, detail, std::string("no private folder: ") + std::strerror(errno));
    const std::string profile = folder.Path() + "/profile";
    // LibreOffice's own temporaries go with the folder, also when it is
    // ended.
    const std::string scratchFolder = folder.Path() + "/tmp";
    const std::string& source = presentation.appendTo.empty() ? presentation.templatePath : presentation.appendTo;
    const std::string work = folder.Path() + "/work" + std::string(QVFC::ExtensionWithDot(source, "/"));
    const std::string output = folder.Path() + "/out.ppt";
    const std::string job = folder.Path() + "/job.json";
    // LibreOffice makes its pipe in the system's temporary folder, where
    // only its owner may connect: the name is not to be guessed.
    const std::string pipe = PipeName();
    if (pipe.empty())
        return Fail(Result::NoFolder, detail, "no random pipe name");
    if (fs::Current().MakeFolder(profile.c_str(), 0700) != 0 ||
        fs::Current().MakeFolder(scratchFolder.c_str(), 0700) != 0)
        return Fail(Result::NoFolder, detail, std::string("no private folder: ") + std::strerror(errno));
    if (!Seed().CopyTo(office, profile)) {
        if (const int e = office::PrepareProfile(profile))
            return Fail(Result::NoFolder, detail, std::string("no profile: ") + std::strerror(e));
    }
    // LibreOffice works on a copy: the user's file is never opened, and
    // the copy taken here is what the new slides are appended to.
    fs::FileReplacement::Options scratch;
    scratch.scratch = true;
    if (const int e = fs::ReplaceWithCopy(source, work, scratch))
        return Fail(e == ENOENT ? Result::Failed : Result::NoFolder, detail,
                    "cannot copy " + source + ": " + std::strerror(e));
    // The template too, when it is opened beside the work: LibreOffice
    // would leave its lock beside the original, and another save of the
    // same template would find it locked.
    std::string templateCopy = work;
    if (!presentation.appendTo.empty()) {
        templateCopy =
            folder.Path() + "/template" + std::string(QVFC::ExtensionWithDot(presentation.templatePath, "/"));
        if (const int e = fs::ReplaceWithCopy(presentation.templatePath, templateCopy, scratch))
            return Fail(e == ENOENT ? Result::Failed : Result::NoFolder, detail,
                        "cannot copy " + presentation.templatePath + ": " + std::strerror(e));
    }
    const std::string text = JobText(presentation, work, templateCopy, output, pipe, limit);
    if (const int e = fs::ReplaceFileContents(job, text.data(), text.size(), scratch))
        return Fail(Result::NoFolder, detail, std::string("cannot write the job: ") + std::strerror(e));

    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::vector<std::string> officeArgs = office::StartArguments(office, profile);
    officeArgs.push_back("--accept=pipe,name=" + pipe + ";urp;");
    spawn::Options officeOptions = office::StartOptions();
    officeOptions.err = spawn::Output::Discard;  // its chatter; the script reports what failed
    officeOptions.extraEnv.push_back("TMPDIR=" + scratchFolder);
    pid_t officePid = 0;
    if (const int e = spawn::Start(officeArgs, officeOptions, &officePid))
        return Fail(Result::NoOffice, detail, "cannot start " + office + ": " + std::strerror(e));

    spawn::Options scriptOptions;
    scriptOptions.out = spawn::Output::Discard;
    scriptOptions.err = spawn::Output::Capture;
    scriptOptions.ownProcessGroup = true;
    scriptOptions.extraEnv = {"PYTHONDONTWRITEBYTECODE=1", "TMPDIR=" + scratchFolder};
    pid_t scriptPid = 0;
    int scriptErr = -1;
    if (const int e = spawn::Start({python, script, job}, scriptOptions, &scriptPid, &scriptErr)) {
        EndGroup(officePid);
        return Fail(Result::NoOffice, detail, "cannot start " + python + ": " + std::strerror(e));
    }
    const Ending ending = WaitForBoth(scriptPid, scriptErr, officePid, deadline);
    if (ending.officeKilled)
        RemovePipes({pipe, InstancePipeName(office::FileUrl(profile))});

    if (ending.timedOut)
        return Fail(Result::TimedOut, detail, "no presentation within " + std::to_string(limit.count()) + " ms");
    if (ending.officeEndedFirst)
        return Fail(Result::NoOffice, detail, "LibreOffice ended before the slides were built");
    if (!WIFEXITED(ending.scriptStatus) || WEXITSTATUS(ending.scriptStatus) != 0) {
        std::string said = ending.said;
        while (!said.empty() && (said.back() == '\n' || said.back() == '\r'))
            said.pop_back();
        const bool missing = said.find("No module named 'uno'") != std::string::npos;
        return Fail(missing ? Result::NoOffice : Result::Failed, detail,
                    said.empty() ? "the slide script failed (status " + std::to_string(ending.scriptStatus) + ")"
                                 : said);
    }
    fs::FileReplacement::Options options;
    if (const int e = fs::ReplaceContentsWithFile(output, target, options))
        return Fail(Result::WriteFailed, detail, "cannot write " + target + ": " + std::strerror(e));
    return Result::Ok;
}

}  // namespace platform::slides
