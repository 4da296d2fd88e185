// CContentDataLockTXFile: a transcript file that holds a read lock on its
// transcript while it is open, so that others can see who is reading it (a
// realtime session may still be writing it). The lock is taken at Open and
// released when the file object ends; a lock that is refused does not stop
// the file from opening.
//
// Threads: the owner's thread (the lock renews on its own timer thread).
#pragma once

#include "binderdb/contentdatalock.h"
#include "transcript/txfile.h"

#include <cstdint>
#include <memory>
#include <string>

class CContentDataLockTXFile : public CTXFile {
public:
    // databases: the case database for a usage type (see CContentDataLock).
    CContentDataLockTXFile(CContentDataLock::DatabaseFinder databases, int32_t transcriptId);
    // Releases the lock, then closes the file.
    ~CContentDataLockTXFile() override;

    // A new read lock on the transcript (replacing, and so releasing, any
    // lock held before), then the file opens as CTXFile::Open does.
    bool Open(const std::string& path, const CTranscriptKey& password) override;

    int32_t GetTranscriptId() const { return m_transcriptId; }
    // The lock of the last Open; null before.
    CContentDataLock* GetLock() const { return m_lock.get(); }

private:
    CContentDataLock::DatabaseFinder m_databases;
    int32_t m_transcriptId;
    std::unique_ptr<CContentDataLock> m_lock;
};
