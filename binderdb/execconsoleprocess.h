// CExecConsoleProcess: runs a console program hidden, from an argument
// vector (never through a shell), with its standard output and error
// collected from one pipe, its standard input empty, and its process group
// tied to the object (CProcessTether): whatever it leaves running ends with
// the object.
//
// Threads: the calling thread blocks while the child runs; one thread per
// object. Failures throw CSDException* (the caller deletes it): "CreateProcess()
// failed." (the program could not be started; details: the system's
// text), "ReadFile() failed.", "GetExitCodeProcess() failed.". A program is run
// once per object.
#pragma once

#include "binderdb/processtether.h"

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CExecConsoleProcess {
public:
    // args: the program (looked up on PATH when it holds no "/") and its
    // arguments, each passed as it stands.
    explicit CExecConsoleProcess(std::vector<std::string> args);
    CExecConsoleProcess(const CExecConsoleProcess&) = delete;
    CExecConsoleProcess& operator=(const CExecConsoleProcess&) = delete;
    virtual ~CExecConsoleProcess();

    // An environment variable the child gets beside (or in place of) ours.
    void AddEnvironment(const std::string& name, const std::string& value);

    // Runs the program to its end; output (when given) receives everything
    // it wrote. The child's exit code (128 plus the signal for one ended by
    // a signal).
    int32_t Execute(std::string* output);

protected:
    // Starts the child with its output and error into a pipe whose read end
    // it returns, attached to the tether.
    int PrepAndLaunchRedirectedChild();

private:
    std::vector<std::string> m_args;
    pid_t m_child = 0;
    bool m_attached = false;
    std::unique_ptr<CProcessTether> m_tether;
    std::vector<std::pair<std::string, std::string>> m_env;
};
