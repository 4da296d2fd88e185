// The scope lock over a global memory block (picture/imagelib.h's
// CGlobalBlock, the block a clipboard text or a packed bitmap travels in):
// CAutoHGlobal owns a block and remembers whether it is held locked, with
// the locked pointer; CAutoHGlobalLock locks the holder's block for a
// scope. Locking a block answers its bytes; an empty block cannot be locked
// (as a discarded block cannot). Locks are counted on the holder: a lock
// taken while one is held is the same lock.
//
// Threads: a holder belongs to one thread at a time. Nothing throws but
// std::bad_alloc.
#pragma once

#include "picture/imagelib.h"

class CAutoHGlobal {
public:
    CAutoHGlobal() = default;
    explicit CAutoHGlobal(TXGlobalHandle block) : m_hGlobal(std::move(block)) {}
    CAutoHGlobal(const CAutoHGlobal&) = delete;
    CAutoHGlobal& operator=(const CAutoHGlobal&) = delete;

    CGlobalBlock* GetHandle() const { return m_hGlobal.get(); }
    bool IsLocked() const { return m_bLocked; }
    void* GetLockedPointer() const { return m_pLocked; }
    // Gives the block up (unlocked) to the caller.
    TXGlobalHandle Detach();

private:
    friend class CAutoHGlobalLock;
    TXGlobalHandle m_hGlobal;
    bool m_bLocked = false;
    void* m_pLocked = nullptr;
};

class CAutoHGlobalLock {
public:
    // Locks the holder's block when it has one and is not locked yet; a
    // failed lock leaves it unlocked. holder may be null.
    explicit CAutoHGlobalLock(CAutoHGlobal* holder);
    // Unlocks when the holder is locked.
    ~CAutoHGlobalLock();
    CAutoHGlobalLock(const CAutoHGlobalLock&) = delete;
    CAutoHGlobalLock& operator=(const CAutoHGlobalLock&) = delete;

    // Locks when needed; the holder's pointer (null without a holder or
    // when the lock failed).
    void* GetPointer();

private:
    void LockIfNeeded();
    CAutoHGlobal* m_pHolder;
};
