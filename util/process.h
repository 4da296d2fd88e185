// Helper processes: CExecProcess, a long-running job that starts a support
// program shipped beside the application (converters, trimmers), lets the
// caller poll it until it ends, judges its exit code and can stop it; and
// OpenWithDesktop, which hands a document or a web address to the desktop's
// opener (xdg-open).
//
// Programs are started with posix_spawn from an argument vector, never
// through a shell: the argument text is split with the Windows command-line
// rules (SplitCommandLine), or the caller gives the vector itself, so that a
// path holding quotes or backslashes reaches the program as it is. Each
// helper runs in a process group of its own so that stopping it stops
// whatever it started too.
//
// Showing: failures are shown only through the job's IExecProcessUICallback;
// the default one shows a plain message box through the base kit's report
// hook (SDShowReport), which a user-interface program installs.
//
// Threads: a job is polled from the thread that owns it (the progress
// dialog's); no locks. OpenWithDesktop may be called from any thread.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

// A job a progress dialog drives: start it, poll it until it ends, or
// cancel it.
class ILongProcess {
public:
    virtual ~ILongProcess() = default;
    // True when the job started.
    virtual bool Start() = 0;
    // Non-blocking: true when the job has ended (succeeded then says how),
    // false while it runs.
    virtual bool WaitForCompletion(bool& succeeded) = 0;
    virtual void Cancel() = 0;
    virtual std::string GetDescription() const = 0;
};

// Where a job's failure messages go.
class IExecProcessUICallback {
public:
    virtual ~IExecProcessUICallback() = default;
    virtual void ShowMessage(const std::string& text) = 0;
};

// A plain message box (OK, no icon) through SDShowReport.
class IExecProcessUICallbackDefault : public IExecProcessUICallback {
public:
    void ShowMessage(const std::string& text) override;
};

// One run of a support program.
class CExecProcess : public ILongProcess {
public:
    // program: a stored path; one that is not absolute (a drive, a share or,
    // on this system, a leading "/") is taken relative to the folder of the
    // running program. arguments: the Windows-form argument text (not
    // including the program). callback: owned, may be null (then failures
    // are silent).
    CExecProcess(std::string_view program, std::string_view description = {}, std::string_view arguments = {},
                 IExecProcessUICallback* callback = nullptr);
    // The same with the arguments as a vector (not including the program),
    // handed to the program as they are.
    CExecProcess(std::string_view program, std::vector<std::string> argv, std::string_view description,
                 IExecProcessUICallback* callback);
    CExecProcess(const CExecProcess&) = delete;
    CExecProcess& operator=(const CExecProcess&) = delete;
    // Stops a helper that still runs (with its process group).
    ~CExecProcess() override;

    // Back to the text form.
    void SetArguments(std::string_view arguments)
    {
        m_arguments = arguments;
        m_argv.reset();
    }
    // The vector form.
    void SetArgumentVector(std::vector<std::string> argv) { m_argv = std::move(argv); }

    // Starts the program hidden (standard input from /dev/null). False, with
    // the message through the callback, when the program file is missing or
    // cannot be started.
    bool Start() override;
    // Polls without blocking. Ended with exit code 0: succeeded := Finish();
    // any other code (or -1 when the helper died by a signal): succeeded :=
    // false after Cleanup(). Still running: succeeded := true, false. No
    // process: false, succeeded untouched. A failed wait: the message
    // through the callback, succeeded := false, true.
    bool WaitForCompletion(bool& succeeded) override;
    // Stops the helper and its process group when it still runs, and
    // forgets it (back to the created state).
    void Cancel() override;
    std::string GetDescription() const override { return m_description; }

    // Program, a blank, arguments (for messages); the vector form's
    // arguments quoted as a command line.
    std::string GetCommandText() const;
    // Start, then poll every 500 ms until the job ends, then Cancel (which
    // then only forgets it); succeeded, or false when the start failed.
    bool RunToCompletion();
    bool RunAndWait() { return RunToCompletion(); }

    const std::string& GetProgram() const { return m_program; }
    const std::string& GetArguments() const { return m_arguments; }
    // The arguments the program gets (after its own name).
    std::vector<std::string> GetArgumentVector() const;
    // The running or ended helper's process id; 0 when none.
    pid_t GetProcessId() const { return m_pid; }

protected:
    // Called when the helper ended with exit code 0; the result is the job's
    // success. The base has nothing to do: true.
    virtual bool Finish();
    // Called when the helper failed; the base does nothing.
    virtual void Cleanup();

private:
    void Show(const std::string& text) const;

    std::string m_program;
    std::string m_arguments;
    std::optional<std::vector<std::string>> m_argv;  // set: the vector form
    std::string m_description;
    std::unique_ptr<IExecProcessUICallback> m_callback;
    pid_t m_pid = 0;
    bool m_ended = false;  // reaped; m_exitCode holds the result
    int m_exitCode = 0;
};

// The folder of the running program (native form, no trailing "/").
std::string GetProgramFolder();

// The folder of the loaded file (program or shared library) that holds the
// code at address, links resolved (native form, no trailing "/"); empty
// when the loader cannot say. A library passes one of its own functions,
// so that it finds the files shipped beside it whichever program loaded it.
std::string GetModuleFolderOf(const void* address);

// Hands a document (a stored path, made native) or a web address to
// xdg-open, started from an argument vector. Addresses from data are opened
// only when they are http or https; any other scheme (file:, javascript:,
// ...) is refused. False when refused, when the document does not exist,
// when xdg-open cannot be started, or when it ends with a failure within
// kDesktopOpenerWait (it found no program to open the target with); an
// opener still running then counts as success and is not waited for.
inline constexpr std::chrono::milliseconds kDesktopOpenerWait{1500};
// Whether target is an http or https address (the scheme in any case): the
// only addresses from data that are handed on.
bool IsWebAddress(std::string_view target);
bool OpenWithDesktop(std::string_view target);
