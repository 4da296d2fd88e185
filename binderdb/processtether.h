// CProcessTether: ties console children to their owner. A child is started
// in a process group of its own and attached here; when the tether ends, the
// whole group is killed (whatever the child started and left behind goes
// too) and the child is reaped. Until then an ended child stays unreaped, so
// that its id, which is also its group's id, cannot be given to another
// process while the tether may still signal that group.
//
// Threads: one thread per object. Nothing throws but std::bad_alloc; failures
// are logged at warning level and only lose the tie, never stop the child.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <vector>

class CProcessTether {
public:
    CProcessTether() = default;
    CProcessTether(const CProcessTether&) = delete;
    CProcessTether& operator=(const CProcessTether&) = delete;
    // Kills every attached child's process group, then reaps the children.
    virtual ~CProcessTether();

    // Makes the tether ready for children (only once).
    void CreateJob();
    // Takes the child, which must lead a process group of its own (anything
    // else is logged and left untied: killing its group would hit ours).
    // The tether reaps it; the caller must not wait for it.
    bool Attach(pid_t child);
    // Waits until an attached child has ended and gives its exit code (the
    // exit status, or 128 plus the signal that ended it), leaving it unreaped.
    // False when the child is not attached or the wait failed.
    bool WaitForExit(pid_t child, int32_t* exitCode);

private:
    bool m_job = false;
    std::vector<pid_t> m_children;
};
