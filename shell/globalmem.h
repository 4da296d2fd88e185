// Movable memory blocks and their scope lock: CGlobalMemory is a block of
// bytes reached only while it is locked (the block a clipboard text or a
// packed bitmap travels in); CAutoHGlobal owns one and remembers whether it
// holds it locked; CAutoHGlobalLock locks the holder's block for a scope.
//
// A block of size 0 cannot be locked (as a discarded block cannot).
// Threads: a block belongs to one thread at a time. Nothing throws but
// std::bad_alloc.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CGlobalMemory {
public:
    explicit CGlobalMemory(size_t size) : m_bytes(size) {}

    size_t Size() const { return m_bytes.size(); }
    int LockCount() const { return m_nLocks; }

    // The bytes, the lock count raised; null (not locked) for an empty block.
    void* Lock();
    // Lowers the lock count; false when the block was not locked.
    bool Unlock();

private:
    std::vector<uint8_t> m_bytes;
    int m_nLocks = 0;
};

using HGLOBAL = CGlobalMemory*;

// Owns a block (or none).
class CAutoHGlobal {
public:
    CAutoHGlobal() = default;
    explicit CAutoHGlobal(size_t size) : m_hGlobal(new CGlobalMemory(size)) {}
    // Takes ownership of the block.
    explicit CAutoHGlobal(HGLOBAL block) : m_hGlobal(block) {}
    ~CAutoHGlobal();
    CAutoHGlobal(const CAutoHGlobal&) = delete;
    CAutoHGlobal& operator=(const CAutoHGlobal&) = delete;

    HGLOBAL GetHandle() const { return m_hGlobal; }
    bool IsLocked() const { return m_bLocked; }
    void* GetLockedPointer() const { return m_pLocked; }
    // Gives the block up to the caller (unlocked first).
    HGLOBAL Detach();

private:
    friend class CAutoHGlobalLock;
    HGLOBAL m_hGlobal = nullptr;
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
