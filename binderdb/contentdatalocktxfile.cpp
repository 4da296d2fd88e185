/*
 * Opening the transcript first swaps in a fresh read lock and then runs the base class's open,
 * whose result alone is returned.
 */
#include "binderdb/contentdatalocktxfile.h"

#include "base/sdlogger.h"

CContentDataLockTXFile::CContentDataLockTXFile(CContentDataLock::DatabaseFinder databases, int32_t transcriptId)
    : CTXFile(), m_databases(std::move(databases)), m_transcriptId(transcriptId) {}

CContentDataLockTXFile::~CContentDataLockTXFile() { m_lock.reset(); }

bool CContentDataLockTXFile::Open(const std::string& path, const CTranscriptKey& password) {
    // The old lock goes before a new one is requested: both would share owner and content, so a
    // later release would take the new row too.
    m_lock.reset();
    m_lock = std::make_unique<CContentDataLock>(m_databases, m_transcriptId, 0, 60, 5);
    // Whether the lock was granted does not decide whether the file opens.
    m_lock->LockData(BinderDBLockRequirements::eReadOnly, false, 0);
    if (SDLoggingAtLevel(0))
        SDLogPPDebugF("CONTENT LOCK----> CONTENT ID: %d, DATA TYPE: 0, ACCESS TYPE: 1, FILE NAME: %s",
                      m_transcriptId, path.c_str());
    return CTXFile::Open(path, password);
}
