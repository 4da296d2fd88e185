// The transcript session manager with realtime sessions: CRTSessionManager
// answers every operation on a ".rtx" path from its own list of realtime
// sessions and hands every other path to the transcript library's manager.
//
// A session (CQVRTSession) ties one realtime path (the transcript's GUID
// with ".rtx" in the case's "Transcripts" folder) to one realtime file
// object and counts its holders. The release that brings the count to 0
// destroys the session and its file and deletes the realtime text file
// (unless the caller spares it). The manager also owns the realtime
// settings (CRTSessOptions), loaded when it is made and saved when it goes.
//
// A session registered for a text file already on disk (left by an earlier
// process) keeps that file as it is and reads its lines into the in-memory
// transcript, so that converting it keeps what it held.
//
// Paths: a path holding a separator is compared whole, a bare name against
// the end of each session's path; both without regard to case.
//
// Threads: the user-interface thread; nothing is locked.
#pragma once

#include "transcript/sessionmgr.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CTranscriptFileQVRT;
class CRTSessOptions;

// The realtime type definitions' empty base.
class CTypesRT {};

// A receiver of notifications that may forward them to a target.
class CListener {
public:
    virtual ~CListener() = default;
    virtual void Notify(int32_t code, void* record) = 0;
};

class CRTSession : public CTypesRT, public CListener {
public:
    CRTSession() = default;
    CRTSession(const CRTSession&) = delete;
    CRTSession& operator=(const CRTSession&) = delete;

    void Notify(int32_t code, void* record) override;
    ~CRTSession() override;
    virtual int32_t GetFlag() { return m_flag; }
    virtual int32_t GetValue() { return m_value; }
    virtual void SetFlag(int32_t flag) { m_flag = static_cast<uint8_t>(flag); }
    virtual void SetValue(int32_t value) { m_value = value; }
    virtual bool HasStages() { return false; }
    virtual bool HasSource() { return false; }

    int32_t m_refCount = 0;
    std::string m_path;
    CRTSession* m_next = nullptr;
    std::unique_ptr<CTranscriptFileQVRT> m_file;
    CListener* m_target = nullptr;

protected:
    uint8_t m_flag = 1;
    int32_t m_value = 0;
};

class CQVRTSession : public CRTSession {
public:
    CQVRTSession(std::string path, int32_t transcriptId);
    ~CQVRTSession() override;
    // The file's line number in its page and its current page number.
    int32_t GetFlag() override;
    int32_t GetValue() override;
    void SetFlag(int32_t) override {}
    void SetValue(int32_t) override {}
    bool HasStages() override { return true; }
    bool HasSource() override { return true; }
};

class CRTSessionManager : public CTXSessionMgr, public CTypesRT, public CListener {
public:
    CRTSessionManager();
    ~CRTSessionManager() override;

    void Notify(int32_t, void*) override {}

    // ---- the transcript manager's operations ---------------------------
    CTXFile* OpenSession(const std::string& path, const CTranscriptKey& password = CTranscriptKey()) override;
    [[nodiscard]] bool CloseSession(CTXFile*& file) override;
    void CloseAll() override;
    bool IsOpenSession(const CTXFile* file) const override;
    bool DeleteTranscript(const std::string& path, bool& accessDenied) override;
    bool MoveTranscript(const std::string& source, const std::string& destination, bool& accessDenied) override;
    uint16_t GetPageCount(const std::string& path, const CTranscriptKey& password) override;
    uint32_t GetPageNumber(const std::string& path, uint32_t pageIndex, const CTranscriptKey& password) override;

    // ---- realtime sessions ---------------------------------------------
    CQVRTSession* FindSession(const std::string& path) const;
    // Registers a session for path (its file numbered by the transcript
    // id); its count starts at 0. 1; 0 for a path that is not realtime or
    // whose text file cannot be made.
    int32_t CreateRtSession(const std::string& path, int32_t transcriptId);
    // The session's file with one more holder; null without a session.
    CTranscriptFileQVRT* GetRealTimeFile(const std::string& path);
    void ReleaseRealTimeFile(const std::string& path, bool spareTextFile = false);
    // 1 when no session remains for the path, 0 while it is held.
    int32_t DestroyRtSession(const std::string& path);
    // Non-zero when a session exists for the path (the checksum test).
    int32_t VerifyChecksum(const std::string& path) const { return FindSession(path) ? 1 : 0; }
    static bool IsRealtimePath(const std::string& path);

    // Called with every new session's file before the session manager tells
    // the file's windows (message 1038) that it is registered: where the
    // program lists the windows that follow the file.
    using FileHook = std::function<void(CTranscriptFileQVRT&)>;
    void SetNewFileHook(FileHook hook) { m_newFileHook = std::move(hook); }

    CRTSessOptions* GetOptions() const { return m_options.get(); }
    CQVRTSession* GetFirstSession() const { return static_cast<CQVRTSession*>(m_sessions); }

private:
    void Unlink(CQVRTSession* session);

    CListener* m_target = nullptr;
    CRTSession* m_sessions = nullptr;
    std::unique_ptr<CRTSessOptions> m_options;
    FileHook m_newFileHook;
};
