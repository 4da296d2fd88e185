#include "shell/globalmem.h"

void* CGlobalMemory::Lock()
{
    if (m_bytes.empty())
        return nullptr;
    ++m_nLocks;
    return m_bytes.data();
}

bool CGlobalMemory::Unlock()
{
    if (m_nLocks == 0)
        return false;
    --m_nLocks;
    return true;
}

CAutoHGlobal::~CAutoHGlobal()
{
    if (m_bLocked && m_hGlobal)
        m_hGlobal->Unlock();
    delete m_hGlobal;
}

HGLOBAL CAutoHGlobal::Detach()
{
    if (m_bLocked && m_hGlobal)
        m_hGlobal->Unlock();
    m_bLocked = false;
    m_pLocked = nullptr;
    HGLOBAL block = m_hGlobal;
    m_hGlobal = nullptr;
    return block;
}

CAutoHGlobalLock::CAutoHGlobalLock(CAutoHGlobal* holder) : m_pHolder(holder)
{
    LockIfNeeded();
}

CAutoHGlobalLock::~CAutoHGlobalLock()
{
    if (m_pHolder && m_pHolder->m_bLocked) {
        m_pHolder->m_bLocked = false;
        m_pHolder->m_pLocked = nullptr;
        if (m_pHolder->m_hGlobal)
            m_pHolder->m_hGlobal->Unlock();
    }
}

void CAutoHGlobalLock::LockIfNeeded()
{
    if (!m_pHolder || !m_pHolder->m_hGlobal || m_pHolder->m_bLocked)
        return;
    if (void* pointer = m_pHolder->m_hGlobal->Lock()) {
        m_pHolder->m_pLocked = pointer;
        m_pHolder->m_bLocked = true;
    }
}

void* CAutoHGlobalLock::GetPointer()
{
    LockIfNeeded();
    return m_pHolder ? m_pHolder->m_pLocked : nullptr;
}
