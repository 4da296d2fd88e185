#include "util/process.h"
#include "base/lascii.h"

#include "base/sdexception.h"
#include "platform/spawn/spawn.h"
#include "util/cmdline.h"
#include "util/nativepath.h"
#include "util/xfilesys.h"
#include "util/xerr.h"

#include <cerrno>
#include <dlfcn.h>
#include <filesystem>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(500);

// Every helper starts in its own process group, with the signals it would
// have from a fresh login, nothing blocked, reading nothing.
int StartHelper(const std::vector<std::string>& args, bool search, pid_t& pid)
{
    spawn::Options options;
    options.searchPath = search;
    options.ownProcessGroup = true;
    return spawn::Start(args, options, &pid);
}

// "http:" or "https:" (any case) at the start.
// A URL scheme of at least two characters before a colon (one letter and a
// colon is a drive).
bool HasUrlScheme(std::string_view text)
{
    size_t i = 0;
    auto alpha = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (text.empty() || !alpha(text[0]))
        return false;
    while (i < text.size() && (alpha(text[i]) || (text[i] >= '0' && text[i] <= '9') || text[i] == '+' ||
                               text[i] == '-' || text[i] == '.'))
        ++i;
    return i >= 2 && i < text.size() && text[i] == ':';
}

}  // namespace

void IExecProcessUICallbackDefault::ShowMessage(const std::string& text)
{
    SDShowReport(text, kSDMessageBoxOK);
}

std::string GetProgramFolder()
{
    const std::string module = GetModulePath();
    const size_t slash = module.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : module.substr(0, slash);
}

std::string GetModuleFolderOf(const void* address)
{
    Dl_info info{};
    if (dladdr(address, &info) == 0 || info.dli_fname == nullptr || *info.dli_fname == 0)
        return {};
    std::error_code error;
    const std::filesystem::path file = std::filesystem::canonical(info.dli_fname, error);
    if (error)
        return {};
    return file.parent_path().string();
}

CExecProcess::CExecProcess(std::string_view program, std::string_view description, std::string_view arguments,
                           IExecProcessUICallback* callback)
    : m_arguments(arguments), m_description(description), m_callback(callback)
{
    if (IsAbsolutePath(program))
        m_program = program;
    else
        m_program = GetProgramFolder() + "\\" + std::string(program);
}

CExecProcess::CExecProcess(std::string_view program, std::vector<std::string> argv, std::string_view description,
                           IExecProcessUICallback* callback)
    : CExecProcess(program, description, {}, callback)
{
    m_argv = std::move(argv);
}

CExecProcess::~CExecProcess()
{
    Cancel();
}

void CExecProcess::Show(const std::string& text) const
{
    if (m_callback)
        m_callback->ShowMessage(text);
}

std::string CExecProcess::GetCommandText() const
{
    if (!m_argv)
        return m_program + " " + m_arguments;
    std::string text = m_program;
    for (const std::string& argument : *m_argv)
        text += " " + QuoteCommandLineArgument(argument);
    return text;
}

std::vector<std::string> CExecProcess::GetArgumentVector() const
{
    if (m_argv)
        return *m_argv;
    std::vector<std::string> args = SplitCommandLine("p " + m_arguments);
    if (!args.empty())
        args.erase(args.begin());
    return args;
}

bool CExecProcess::Finish()
{
    return true;
}

void CExecProcess::Cleanup() {}

bool CExecProcess::Start()
{
    XFileStatus status;
    if (!XFileSys().GetFileStatus(m_program, status)) {
        std::string text;
        FormatSDError(text,
                      "Could not find application support file!\n%s\n"
                      "Reinstalling the application may fix this problem.",
                      m_program.c_str());
        Show(text);
        return false;
    }
    // Forget an earlier run that was never cancelled.
    Cancel();
    const std::string native = NativePath(StoredPath(m_program)).native();
    std::vector<std::string> args{native};
    for (std::string& argument : GetArgumentVector())
        args.push_back(std::move(argument));
    pid_t pid = 0;
    const int error = StartHelper(args, false, pid);
    if (error != 0) {
        std::string text;
        FormatSDError(text, "Failed to execute...\n%s\n%s", GetCommandText().c_str(),
                      GetSystemErrorText(error).c_str());
        Show(text);
        return false;
    }
    m_pid = pid;
    m_ended = false;
    m_exitCode = 0;
    return true;
}

bool CExecProcess::WaitForCompletion(bool& succeeded)
{
    if (m_pid == 0)
        return false;
    if (!m_ended) {
        int status = 0;
        const pid_t r = spawn::Wait(m_pid, &status, WNOHANG);
        if (r == 0) {
            succeeded = true;
            return false;
        }
        if (r < 0) {
            const int error = errno;
            std::string text;
            FormatSDError(text, "An error occurred while waiting for command to finish!\n%s",
                          error != 0 ? GetSystemErrorText(error).c_str() : "");
            Show(text);
            succeeded = false;
            return true;
        }
        m_ended = true;
        // A helper killed by a signal has no exit code: it failed.
        m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    if (m_exitCode != 0) {
        succeeded = false;
        Cleanup();
        return true;
    }
    succeeded = Finish();
    return true;
}

void CExecProcess::Cancel()
{
    if (m_pid == 0)
        return;
    if (!m_ended) {
        // The whole group: a converter may have started helpers of its own.
        kill(-m_pid, SIGKILL);
        int status = 0;
        spawn::Wait(m_pid, &status, 0);
    }
    m_pid = 0;
    m_ended = false;
    m_exitCode = 0;
}

bool CExecProcess::RunToCompletion()
{
    if (!Start())
        return false;
    bool succeeded = false;
    while (!WaitForCompletion(succeeded))
        std::this_thread::sleep_for(kPollInterval);
    Cancel();
    return succeeded;
}

bool IsWebAddress(std::string_view target)
{
    return QVFC::AsciiStartsWithNoCase(target, "http://") || QVFC::AsciiStartsWithNoCase(target, "https://");
}

bool OpenWithDesktop(std::string_view target)
{
    std::string argument;
    if (HasUrlScheme(target)) {
        if (!IsWebAddress(target))
            return false;
        argument = target;
    } else {
        if (target.empty())
            return false;
        argument = NativePath(StoredPath(target)).native();
        struct stat st;
        if (stat(argument.c_str(), &st) != 0)
            return false;
        // Never let a name be read as an option of the opener.
        if (argument[0] == '-')
            argument = "./" + argument;
    }
    pid_t pid = 0;
    if (StartHelper({"xdg-open", argument}, true, pid) != 0)
        return false;
    // The opener hands over to the desktop and ends at once, or finds no
    // program and ends with a failure just as fast: wait a moment for its
    // answer. One still running after that (it waits for the browser it
    // started) has succeeded; it is reaped off the caller's thread.
    const auto deadline = std::chrono::steady_clock::now() + kDesktopOpenerWait;
    for (;;) {
        int status = 0;
        const pid_t waited = spawn::Wait(pid, &status, WNOHANG);
        if (waited == pid)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (waited < 0)
            return false;
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    spawn::ReapInBackground(pid);
    return true;
}
