#include "util/searchmutex.h"

#include "foundation/lsync.h"

void LockGlobalSearchMutex::Lock(uint32_t timeoutMs)
{
    if (m_bHeld)
        return;
    QVFC::LockGlobalMutex(timeoutMs);
    m_bHeld = true;
}

void LockGlobalSearchMutex::Unlock()
{
    if (!m_bHeld)
        return;
    m_bHeld = false;
    QVFC::UnlockGlobalMutex();
}
