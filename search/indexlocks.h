// The locks of an index folder. Every numbered build folder holds two empty
// lock files, "login.mtx" and "build.mtx"; advisory locks on the open file
// (flock) coordinate the processes and engines that use the folder:
//
// - CLoginLock holds "login.mtx" with a shared lock while an engine reads
//   the folder: any number of engines log in at once, and nobody removes
//   the folder under them (removal takes the exclusive lock first).
// - CBuildIndexLock holds "build.mtx" with an exclusive lock while a build
//   or a replication reads or replaces the folder: one at a time.
//
// Lock files answer at once: no wait and no retry. A missing lock file
// fails (it is never made here). Threads: one object, one thread at a
// time; the locks themselves work between processes and between objects
// of one process alike.
#pragma once

#include "util/pathfs.h"

#include <string>
#include <vector>

class CIndexFileLock {
public:
    CIndexFileLock(const CIndexFileLock&) = delete;
    CIndexFileLock& operator=(const CIndexFileLock&) = delete;
    virtual ~CIndexFileLock();

    // Lets go of a lock held (on any file), then takes the lock on path
    // (a stored path). False when the file is missing or the lock is held
    // elsewhere in a mode that excludes ours.
    bool Lock(const std::string& path);
    // The same for a typed path (a stored one converted in the file layer).
    bool Lock(const pathfs::FilePath& path);
    // Lets go of the lock when one is held.
    void Unlock();
    bool IsHeld() const { return m_fd >= 0; }

protected:
    explicit CIndexFileLock(bool exclusive) : m_bExclusive(exclusive) {}

private:
    int m_fd = -1;
    bool m_bExclusive;
};

// The shared login of an engine on "login.mtx".
class CLoginLock : public CIndexFileLock {
public:
    CLoginLock() : CIndexFileLock(false) {}
};

// The exclusive lock of a build or a replication on "build.mtx".
class CBuildIndexLock : public CIndexFileLock {
public:
    CBuildIndexLock() : CIndexFileLock(true) {}
};

// The exclusive hold on "login.mtx" that removing a folder needs: taken
// only when no engine is logged in, and while held no engine logs in.
class CLoginExclusiveLock : public CIndexFileLock {
public:
    CLoginExclusiveLock() : CIndexFileLock(true) {}
};

// Removes one build folder (a stored path ending with "\") when no engine
// is logged in to it: under the exclusive hold of its "login.mtx", its index
// files first, then "login.mtx", then the rest and the folder. False, with
// the folder left alone, when the hold can't be had (an engine is logged
// in, or the folder has no "login.mtx").
bool RemoveBuildFolderIfUnused(const std::string& folder);

// Removes a whole base folder (stored path ending with "\") with its build
// folders and word wheel, only when no engine is logged in to any of its
// build folders: every "login.mtx" below it is held exclusively first, and
// all of them stay held until the folder is gone. A folder holding no build
// folder is removed as it is. False, with everything left, when one hold
// can't be had, or when the removal fails part way (what is left is then
// logged).
bool RemoveIndexBaseFolderIfUnused(const std::string& baseFolder);
