// The engine's re-entrant lock, held for a scope by the engine's calls.
#pragma once

#include "foundation/lsync.h"

class CEngineHold {
public:
    explicit CEngineHold(QVFC::LMutex& lock) : m_lock(lock) { m_lock.Lock(); }
    ~CEngineHold() { m_lock.Unlock(); }
    CEngineHold(const CEngineHold&) = delete;
    CEngineHold& operator=(const CEngineHold&) = delete;

private:
    QVFC::LMutex& m_lock;
};
