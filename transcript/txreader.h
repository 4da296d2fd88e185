// OpenTranscriptForReading: a transcript opened for reading for as long as
// the object lives. It holds the session (one hold on a session manager's
// shared file), the key it was opened with and, when the caller asks for
// one, a private copy of the transcript in a folder of its own (mkdtemp,
// mode 0700) that the reading is done from. The end of the object gives the
// session back first, then removes the copy with its folder.
//
// The reader never prompts: a protected transcript is opened with a key the
// caller has (or through OpenTranscriptWithPrompt in transcript/ui, which
// asks and reads an unprotected copy).
//
// Sessions: the manager given, or, with Sessions::ProgramOrOwn, the
// program's (GetSessionManager) and a manager of the reader's own when the
// program set none; Sessions::Own always uses one of its own. With a null
// manager nothing opens.
//
// One thread (the session manager's). Failures: Open answers null (the
// session manager's error state says why); a failed copy keeps its errno
// (CopyError; CopyFolder() empty when no folder could be made) and leaves
// nothing behind. Nothing throws except std::bad_alloc.
#pragma once

#include "transcript/txkey.h"
#include "util/pathfs.h"

#include <memory>
#include <string>

class CTempFolder;
class CTXAuxData;
class CTXFile;
class CTXSessionMgr;

class OpenTranscriptForReading {
public:
    enum class Sessions { ProgramOrOwn, Own };

    // Through sessions (not owned; null: nothing opens).
    explicit OpenTranscriptForReading(CTXSessionMgr* sessions);
    explicit OpenTranscriptForReading(Sessions sessions);
    // Opens path at once (see Open).
    OpenTranscriptForReading(CTXSessionMgr* sessions, const std::string& path,
                             const CTranscriptKey& key = CTranscriptKey());
    OpenTranscriptForReading(Sessions sessions, const std::string& path, const CTranscriptKey& key = CTranscriptKey());
    // The same on a typed path: a stored one is converted here, and the
    // native name is what Path() keeps.
    OpenTranscriptForReading(CTXSessionMgr* sessions, const pathfs::FilePath& path,
                             const CTranscriptKey& key = CTranscriptKey());
    OpenTranscriptForReading(Sessions sessions, const pathfs::FilePath& path, const CTranscriptKey& key = CTranscriptKey());
    ~OpenTranscriptForReading();
    OpenTranscriptForReading(OpenTranscriptForReading&& other) noexcept;
    OpenTranscriptForReading& operator=(OpenTranscriptForReading&& other) noexcept;
    OpenTranscriptForReading(const OpenTranscriptForReading&) = delete;
    OpenTranscriptForReading& operator=(const OpenTranscriptForReading&) = delete;

    // Opens the file at path (an earlier session is given back first; a
    // private copy stays). Null for an empty path, a missing file or one
    // that does not open with key.
    CTXFile* Open(const std::string& path, const CTranscriptKey& key = CTranscriptKey());
    CTXFile* Open(const pathfs::FilePath& path, const CTranscriptKey& key = CTranscriptKey());
    // Copies source whole into the private folder (made at the first copy)
    // under name and makes the copy the path to read (source may be Path(),
    // and a copy made before stays beside it); the session, if any, is given
    // back first. False when no folder can be made or the copy
    // fails (CopyError; an earlier path is cleared).
    bool MakePrivateCopy(const std::string& source, const std::string& name);
    bool MakePrivateCopy(const pathfs::FilePath& source, const std::string& name);
    // MakePrivateCopy, then Open of the copy.
    CTXFile* OpenPrivateCopy(const std::string& source, const std::string& name,
                             const CTranscriptKey& key = CTranscriptKey());
    // Opens Path() (a copy made earlier) when no session is held.
    CTXFile* OpenPath();
    // Reads the file's auxiliary data; false when no file is open or the
    // header does not read. hdrFtrOption may be null.
    bool ReadHeader(CTXAuxData& aux, uint16_t* hdrFtrOption = nullptr, bool allowAdding = false) const;

    // Gives the session back; the copy stays.
    void Close();
    // Close, and the private copy goes with its folder; Path() is cleared.
    void Reset();
    // Hands the session's hold to the caller, who gives it back to
    // GetSessions(); the reader keeps the copy.
    CTXFile* TakeFile();

    CTXFile* File() const { return m_file; }
    CTXSessionMgr* GetSessions() const { return m_sessions; }
    // What is read: the file opened, or the private copy.
    const std::string& Path() const { return m_path; }
    const CTranscriptKey& Key() const { return m_key; }
    // Path() is a copy of ours.
    bool IsCopy() const { return m_isCopy; }
    // The private folder (empty before the first copy).
    std::string CopyFolder() const;
    // The errno of the last failed copy (0 after a good one).
    int CopyError() const { return m_copyError; }

    // Records path as what is read, not opened yet (OpenPath opens it).
    void UseFile(const std::string& path, const CTranscriptKey& key = CTranscriptKey());
    // Records that path, written into CopyFolder() by the caller, is what
    // is read (an unprotected rewrite of a protected transcript).
    void AdoptPrivateFile(const std::string& path, const CTranscriptKey& key = CTranscriptKey());
    // The private folder, made when there is none yet; empty on failure.
    const std::string& EnsureCopyFolder();

    // A copy's name: prefix and source's extension, so that a self-viewing
    // ".exe" is still read as one.
    static std::string CopyNameFor(const std::string& prefix, const std::string& source);

private:
    std::unique_ptr<CTXSessionMgr> m_own;
    CTXSessionMgr* m_sessions = nullptr;
    CTXFile* m_file = nullptr;
    std::unique_ptr<CTempFolder> m_folder;
    std::string m_path;
    CTranscriptKey m_key;
    bool m_isCopy = false;
    int m_copyError = 0;
};
