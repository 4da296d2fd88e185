// Starting LibreOffice headless, the way every part of the program that
// needs it does: a private profile of its own (macros off, no links from
// untrusted documents, no link updates, no first-start or upgrade work), a
// network namespace of its own where the system allows one, its own process
// group, and a time limit after which the whole group is ended.
//
// Stateless but for Isolation's one probe; safe on any thread. A started
// LibreOffice belongs to the caller (Run waits for it; Start hands it over).
// Failures are errno values or the RunResult's fields; nothing throws but
// std::bad_alloc.
#pragma once

#include "platform/spawn/spawn.h"

#include <chrono>
#include <string>
#include <vector>

namespace platform::office {

// The private profile's settings (registrymodifications.xcu).
const char* ProfileSettings();

// Writes the private profile's settings into folder (which exists). 0 or an
// errno.
int PrepareProfile(const std::string& folder);

// A file: URL of an absolute path, every byte outside the plain set escaped.
std::string FileUrl(const std::string& path);

// The prefix that gives LibreOffice a network of its own ("unshare --net",
// else with "--map-root-user"), or empty where neither works. Probed once.
const std::vector<std::string>& Isolation();

// The argument vector that starts program headless on the profile folder,
// behind the isolation prefix; the caller appends what LibreOffice is to do.
std::vector<std::string> StartArguments(const std::string& program, const std::string& profile);

// Its own process group, no window system, standard output discarded and
// standard error captured (for the log).
spawn::Options StartOptions();

struct RunResult {
    int startError = 0;     // Start's errno; the rest is empty when not 0
    bool timedOut = false;  // ended at the limit, the whole group with it
    int status = 0;         // waitpid's status when it ended by itself
    std::string said;       // the end of its error stream

    bool ExitedZero() const;
};

// Starts args with options (a captured error stream is drained into said),
// waits up to limit and ends the whole process group past it.
RunResult Run(const std::vector<std::string>& args, const spawn::Options& options,
              std::chrono::milliseconds limit);

// Waits for a started process group leader up to deadline, draining errFd
// (closed here; -1 for none) into said; past the deadline the group is
// killed.
RunResult WaitUntil(pid_t pid, int errFd, std::chrono::steady_clock::time_point deadline);

// Reads what is waiting on a non-blocking stream, keeping its last 8 KiB in
// kept (for the log); a negative fd reads nothing.
void DrainTail(int fd, std::string& kept);

}  // namespace platform::office
