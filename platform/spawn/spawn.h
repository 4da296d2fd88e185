// Starting programs from an argument vector (posix_spawn), never through a
// shell: optional PATH lookup, extra environment entries, the standard
// streams redirected, optionally a process group of the child's own, and
// waiting for the exit status. Stateless functions, safe on any thread; a
// started child belongs to the caller, who waits for it (Wait, Run) or hands
// it to ReapInBackground.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace spawn {

// Where a child's standard output or error goes.
enum class Output {
    Inherit,  // ours
    Discard,  // /dev/null
    Capture,  // a pipe the caller reads (at most one of the two streams)
    AsOut,    // standard error only: where standard output goes (2>&1)
};

struct Options {
    bool searchPath = true;             // args[0] looked up on PATH when it has no '/'
    std::vector<std::string> extraEnv;  // "NAME=value", replacing an entry of the same name
    // The file the child reads as standard input; none: ours.
    std::optional<std::string> stdinPath = std::string("/dev/null");
    Output out = Output::Inherit;
    Output err = Output::Inherit;
    // A process group of its own (killable as a whole), with no signal
    // blocked and the usual signals at their default action.
    bool ownProcessGroup = false;
};

// Starts args[0] with args. 0 and *pid, or an errno (EINVAL for no
// arguments or both streams captured). With a captured stream, *captureFd is
// the read end (close-on-exec), which the caller reads and closes.
int Start(const std::vector<std::string>& args, const Options& options, pid_t* pid, int* captureFd = nullptr);

// waitpid, again after a signal. The waited pid, 0 (WNOHANG, still running)
// or -1 with errno.
pid_t Wait(pid_t pid, int* status, int options = 0);

struct Result {
    int startError = 0;    // Start's errno; the rest is empty when not 0
    bool waited = false;   // the exit status was collected
    int status = 0;        // waitpid's status when waited, else 0
    std::string captured;  // everything the captured stream carried

    // Started, waited for and ended by exit(0).
    bool ExitedZero() const;
};

// Starts, reads the captured stream (if any) to its end, then waits.
Result Run(const std::vector<std::string>& args, const Options& options);

// Waits for the child on a detached thread so that it leaves no zombie.
void ReapInBackground(pid_t pid);

}  // namespace spawn
