// The realtime transcripts a running session writes, as the word-index
// build reads them: from the session's in-memory pages, never from a file.
// The factory keeps the transcripts registered for instant indexing by
// name and falls back on the sessions of the realtime session manager it
// was given. Each step through a page's lines takes the transcript's
// realtime mutex, so a line being replaced is never read half-written;
// when the mutex cannot be had in time the page ends there and the next
// update reads it again.
//
// Threads: registration on the user-interface thread, reading on the
// build thread; the registry of files is guarded. Registered transcripts
// are not owned and must stay until unregistered.
#pragma once

#include "caselib/dossel_export.h"
#include "caselib/framework/caseinterfaces.h"
#include "search/rtxfileindexer.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

class CTranscriptFileRT;
class CRTSessionManager;

namespace bnd {

class DOSSEL_EXPORT CIndexableRTXFileFactory : public IIndexableRTXFileFactory, public IRealtimeTranscriptSource {
public:
    // The realtime session manager, asked when a reader is opened; it may
    // answer null: only registered transcripts are found then.
    using SessionsFinder = std::function<CRTSessionManager*()>;
    explicit CIndexableRTXFileFactory(SessionsFinder sessions = {});
    ~CIndexableRTXFileFactory() override;

    // A later registration under the same name replaces the entry.
    void RegisterFile(CTranscriptFileRT* transcript, const std::string& name);
    void UnregisterFile(const std::string& name);
    bool IsRegistered(const std::string& name) const;
    bool HasFiles() const;
    // The transcript registered under a path's or name's file name up to
    // its first "."; null when none is.
    CTranscriptFileRT* GetFile(const std::string& name) const;

    // The registered transcript, else the running session of the path
    // (held until the reader closes); null when neither has it.
    IRealtimeTranscriptReader* OpenReader(const std::string& path) override;
    void CloseReader(IRealtimeTranscriptReader* reader) override;

    // Milliseconds a reader waits for the realtime mutex.
    void SetReaderWait(uint32_t ms) { m_nReaderWaitMs = ms; }

private:
    static std::string KeyOf(const std::string& name);

    SessionsFinder m_sessions;
    mutable std::mutex m_lock;
    std::map<std::string, CTranscriptFileRT*> m_files;
    uint32_t m_nReaderWaitMs = 5000;
};

}  // namespace bnd
