/*
 * Attach records a child once its group id is seen to equal its own id, WaitForExit watches for
 * its end without reaping it, and the destructor kills and then reaps. The recorded ids tie these
 * steps together: an id outside the list is neither waited for nor signalled.
 */
#include "binderdb/processtether.h"

#include "base/sdlogger.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

CProcessTether::~CProcessTether() {
    for (const pid_t child : m_children) {
        if (kill(-child, SIGKILL) != 0 && errno != ESRCH)
            SDLogPPWarnF("CProcessTether: could not end the process group %d: %s", static_cast<int>(child),
                         std::strerror(errno));
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
}

void CProcessTether::CreateJob() {
    if (!m_job)
        m_job = true;
}

bool CProcessTether::Attach(pid_t child) {
    CreateJob();
    if (child <= 0)
        return false;
    const pid_t group = getpgid(child);
    if (group != child || group == getpgrp()) {
        SDLogPPWarnF("CProcessTether::Attach: process %d does not lead a process group of its own: %s",
                     static_cast<int>(child), group < 0 ? std::strerror(errno) : "left untied");
        return false;
    }
    if (std::find(m_children.begin(), m_children.end(), child) == m_children.end())
        m_children.push_back(child);
    return true;
}

bool CProcessTether::WaitForExit(pid_t child, int32_t* exitCode) {
    if (std::find(m_children.begin(), m_children.end(), child) == m_children.end())
        return false;
    // WNOWAIT keeps the ended child waitable, so the destructor's waitpid still finds it and a
    // repeated call gives the same code.
    siginfo_t info{};
    int rc;
    do
        rc = waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT);
    while (rc < 0 && errno == EINTR);
    if (rc < 0)
        return false;
    // Without CLD_EXITED, si_status holds a signal number: SIGKILL, 9, gives 137.
    if (exitCode)
        *exitCode = info.si_code == CLD_EXITED ? info.si_status : 128 + info.si_status;
    return true;
}
