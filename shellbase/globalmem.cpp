/*
 * The lock state lives on the holder, so lock objects over one holder share its flag and pointer.
 */
#include "shellbase/globalmem.h"

// Flag and pointer are cleared before the block moves out, so a lock object still in scope finds
// nothing to undo in its destructor.
TXGlobalHandle CAutoHGlobal::Detach()
{
    m_bLocked = false;
    m_pLocked = nullptr;
    return std::move(m_hGlobal);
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
    }
}

void CAutoHGlobalLock::LockIfNeeded()
{
    if (!m_pHolder || !m_pHolder->m_hGlobal || m_pHolder->m_bLocked)
        return;
    CGlobalBlock& block = *m_pHolder->m_hGlobal;
    if (block.Size() == 0 || !block.Data())
        return;
    m_pHolder->m_pLocked = block.Data();
    m_pHolder->m_bLocked = true;
}

void* CAutoHGlobalLock::GetPointer()
{
    LockIfNeeded();
    return m_pHolder ? m_pHolder->m_pLocked : nullptr;
}
