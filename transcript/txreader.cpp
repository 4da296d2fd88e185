/*
 * Holds one session on a transcript and, if asked, a temporary folder with a copy to read from,
 * and gives them back in a fixed order: session first, folder second. Open and OpenPath obtain the
 * session from m_sessions, and Close hands it back to that same manager before the path, the copy
 * or the manager changes. m_path, m_key and m_isCopy describe what is read, so UseFile,
 * MakePrivateCopy or AdoptPrivateFile can set up a source that OpenPath opens later. A null m_file
 * means that no session is held, which is also how a failed opening ends.
 */
#include "transcript/txreader.h"

#include "transcript/stream/auxdata.h"
#include "transcript/sessionmgr.h"
#include "transcript/shellservices.h"
#include "transcript/txfile.h"
#include "util/xfilesys.h"
#include "util/xtemp.h"

#include <cerrno>
#include <utility>

OpenTranscriptForReading::OpenTranscriptForReading(CTXSessionMgr* sessions) : m_sessions(sessions) {}

OpenTranscriptForReading::OpenTranscriptForReading(Sessions sessions)
{
    if (sessions == Sessions::ProgramOrOwn)
        m_sessions = GetSessionManager();
    // Sessions::Own arrives here with m_sessions still null, as does ProgramOrOwn when the program
    // has no manager.
    if (m_sessions == nullptr) {
        m_own = std::make_unique<CTXSessionMgr>();
        m_sessions = m_own.get();
    }
}

OpenTranscriptForReading::OpenTranscriptForReading(CTXSessionMgr* sessions, const std::string& path,
                                                   const CTranscriptKey& key)
    : OpenTranscriptForReading(sessions)
{
    // The delegated constructor has finished by now, so the destructor still runs if this throws.
    // The result is dropped: a failed opening shows as a null File().
    Open(path, key);
}

OpenTranscriptForReading::OpenTranscriptForReading(Sessions sessions, const std::string& path,
                                                   const CTranscriptKey& key)
    : OpenTranscriptForReading(sessions)
{
    Open(path, key);
}

OpenTranscriptForReading::OpenTranscriptForReading(CTXSessionMgr* sessions, const pathfs::FilePath& path,
                                                   const CTranscriptKey& key)
    : OpenTranscriptForReading(sessions, path.Native().native(), key)
{
}

OpenTranscriptForReading::OpenTranscriptForReading(Sessions sessions, const pathfs::FilePath& path,
                                                   const CTranscriptKey& key)
    : OpenTranscriptForReading(sessions, path.Native().native(), key)
{
}

OpenTranscriptForReading::~OpenTranscriptForReading()
{
    // The session goes before the copy it reads.
    Reset();
}

// Moving m_own leaves the manager at the same address, so the raw m_sessions pointer taken after
// it stays valid.
OpenTranscriptForReading::OpenTranscriptForReading(OpenTranscriptForReading&& other) noexcept
    : m_own(std::move(other.m_own)),
      m_sessions(std::exchange(other.m_sessions, nullptr)),
      m_file(std::exchange(other.m_file, nullptr)),
      m_folder(std::move(other.m_folder)),
      m_path(std::move(other.m_path)),
      m_key(std::move(other.m_key)),
      m_isCopy(std::exchange(other.m_isCopy, false)),
      m_copyError(std::exchange(other.m_copyError, 0))
{
    other.m_path.clear();
}

OpenTranscriptForReading& OpenTranscriptForReading::operator=(OpenTranscriptForReading&& other) noexcept
{
    if (this != &other) {
        // Must come before m_own is replaced: the held session goes back to the old manager, which
        // the next line may destroy.
        Reset();
        m_own = std::move(other.m_own);
        m_sessions = std::exchange(other.m_sessions, nullptr);
        m_file = std::exchange(other.m_file, nullptr);
        m_folder = std::move(other.m_folder);
        m_path = std::move(other.m_path);
        other.m_path.clear();
        m_key = std::move(other.m_key);
        m_isCopy = std::exchange(other.m_isCopy, false);
        m_copyError = std::exchange(other.m_copyError, 0);
    }
    return *this;
}

CTXFile* OpenTranscriptForReading::Open(const std::string& path, const CTranscriptKey& key)
{
    Close();
    // Kept even when the opening fails, so OpenPath can try again with the same path and key.
    m_path = path;
    m_key = key;
    m_isCopy = false;
    if (m_sessions != nullptr && !path.empty())
        m_file = m_sessions->OpenSession(path, key);
    return m_file;
}

CTXFile* OpenTranscriptForReading::Open(const pathfs::FilePath& path, const CTranscriptKey& key)
{
    return Open(path.Native().native(), key);
}

bool OpenTranscriptForReading::MakePrivateCopy(const std::string& source, const std::string& name)
{
    return MakePrivateCopy(pathfs::FilePath(StoredPath(source)), name);
}

bool OpenTranscriptForReading::MakePrivateCopy(const pathfs::FilePath& sourcePath, const std::string& name)
{
    // The source may be Path() itself, cleared below.
    const pathfs::FilePath source = sourcePath;
    Close();
    m_path.clear();
    m_isCopy = false;
    m_copyError = 0;
    const std::string& folder = EnsureCopyFolder();
    if (folder.empty()) {
        m_copyError = ENOENT;
        return false;
    }
    const std::string copy = folder + "/" + name;
    if (const int e = XFileSys::ReplaceWithCopy(source, StoredPath(copy)); e != 0) {
        m_copyError = e;
        return false;
    }
    // Set only once the copy has succeeded; after a failure the path stays empty and OpenPath
    // opens nothing.
    m_path = copy;
    m_isCopy = true;
    return true;
}

CTXFile* OpenTranscriptForReading::OpenPrivateCopy(const std::string& source, const std::string& name,
                                                   const CTranscriptKey& key)
{
    if (!MakePrivateCopy(source, name))
        return nullptr;
    // MakePrivateCopy leaves m_key alone, so the key must be in place before OpenPath uses it.
    m_key = key;
    return OpenPath();
}

CTXFile* OpenTranscriptForReading::OpenPath()
{
    if (m_file == nullptr && m_sessions != nullptr && !m_path.empty())
        m_file = m_sessions->OpenSession(m_path, m_key);
    return m_file;
}

bool OpenTranscriptForReading::ReadHeader(CTXAuxData& aux, uint16_t* hdrFtrOption, bool allowAdding) const
{
    uint16_t option = 0;
    const bool read = m_file != nullptr && m_file->ReadHeader(aux, option, allowAdding);
    // Written on failure too: without an open file the caller gets 0.
    if (hdrFtrOption != nullptr)
        *hdrFtrOption = option;
    return read;
}

void OpenTranscriptForReading::Close()
{
    if (m_file != nullptr && m_sessions != nullptr)
        (void)m_sessions->CloseSession(m_file);  // a session given back cannot fail
    // Keeps a second Close, such as the destructor's, from giving the same hold back twice.
    m_file = nullptr;
}

void OpenTranscriptForReading::Reset()
{
    Close();
    m_path.clear();
    m_isCopy = false;
    m_folder.reset();
}

// Path and key stay, so a later OpenPath takes a new hold. If the manager is the reader's own, the
// hold must go back before the reader ends, because the manager ends with it.
CTXFile* OpenTranscriptForReading::TakeFile()
{
    return std::exchange(m_file, nullptr);
}

std::string OpenTranscriptForReading::CopyFolder() const
{
    return m_folder ? m_folder->GetPath() : std::string();
}

void OpenTranscriptForReading::UseFile(const std::string& path, const CTranscriptKey& key)
{
    Close();
    m_path = path;
    m_key = key;
    m_isCopy = false;
}

void OpenTranscriptForReading::AdoptPrivateFile(const std::string& path, const CTranscriptKey& key)
{
    Close();
    m_path = path;
    m_key = key;
    m_isCopy = true;
}

const std::string& OpenTranscriptForReading::EnsureCopyFolder()
{
    // A folder object with an empty path is a failed attempt; replacing it lets a later copy try
    // again.
    if (!m_folder || m_folder->GetPath().empty())
        m_folder = std::make_unique<CTempFolder>();
    return m_folder->GetPath();
}

std::string OpenTranscriptForReading::CopyNameFor(const std::string& prefix, const std::string& source)
{
    const size_t slash = source.find_last_of("/\\");
    const size_t dot = source.rfind('.');
    // A dot before the last separator belongs to a directory: "/a.b/file" has its dot at 2 and its
    // slash at 4, giving the bare prefix, while "/a/file.exe" adds ".exe".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return prefix;
    return prefix + source.substr(dot);
}
