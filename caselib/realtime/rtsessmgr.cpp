/*
 * Realtime sessions live in a singly linked list headed by m_sessions, newest first.
 * CreateRtSession has to register a path before GetRealTimeFile or OpenSession can hand out its
 * file, since neither of them makes a session. Each file handed out raises m_refCount and is paid
 * back through ReleaseRealTimeFile or CloseSession. DestroyRtSession refuses while the count is
 * not zero, whereas CloseAll deletes the sessions whatever their counts. Operations overridden
 * from CTXSessionMgr pass paths without the realtime ending to that base class.
 */
#include "caselib/realtime/rtsessmgr.h"

#include "base/sdlogger.h"
#include "caselib/realtime/rtcontroller.h"
#include "caselib/realtime/rtfile.h"
#include "caselib/realtime/rtsessoptions.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <vector>

namespace {

// The size test makes the bounded comparison a whole one: without it "ab.rtx" would equal
// "ab.rtx2", because only the first 6 characters are looked at.
bool SessSameNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

bool SessHasSeparator(const std::string& path)
{
    return path.find('/') != std::string::npos || path.find('\\') != std::string::npos;
}

bool SessTextExists(const std::string& path)
{
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0;
}

// Reads the lines and page breaks a text file of an earlier session holds
// into the file object's pages, without writing to the text file: pages
// and line numbers follow the writer's rules (a full page starts the next
// one; a page break names its page).
void LoadLeftoverText(const std::string& path, CTranscriptFileQVRT& file)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return;
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty())
        return;
    const int32_t linesPerPage = file.GetLinesPerPage();
    std::vector<uint32_t> pageNumbers{1};
    // Gives each page number a zero-based index in order of first appearance. Page 1 is seeded at
    // index 0; a break naming page 5 then gets index 1, and a later return to page 1 finds index 0
    // again instead of adding a page.
    auto indexOf = [&](uint32_t n) {
        for (size_t i = 0; i < pageNumbers.size(); ++i)
            if (pageNumbers[i] == n)
                return static_cast<uint16_t>(i);
        pageNumbers.push_back(n);
        return static_cast<uint16_t>(pageNumbers.size() - 1);
    };
    uint32_t page = 1;
    int32_t lineInPage = 0;
    std::string text;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<uint8_t>(bytes[i]);
        if (b == kRealtimeLineEnd) {
            if (++lineInPage > linesPerPage) {
                ++page;
                lineInPage = 1;
            }
            const uint16_t index = indexOf(page);
            // The qualified call bypasses the override in CTranscriptFileQVRT, so lines that come
            // from the text file are not written back to it. NewPage below is called the same way
            // for the same reason.
            file.CTranscriptFileRT::AddLine(
                new CNumberedLineRT(index, page, static_cast<uint8_t>(lineInPage), text));
            text.clear();
        } else if (b == kRealtimePageBreak && text.empty() && i + 4 < bytes.size()) {
            // A page break counts only at the start of a line and with four bytes after it;
            // anywhere else the byte is kept as text. "0012" after the break selects page 12.
            const std::string digits(bytes.begin() + static_cast<std::ptrdiff_t>(i + 1),
                                     bytes.begin() + static_cast<std::ptrdiff_t>(i + 5));
            char* end = nullptr;
            const long n = std::strtol(digits.c_str(), &end, 10);
            // strtol stops at the first character it cannot use, so "12a4" leaves end short of the
            // terminator and is refused, as is page 0. The break byte then becomes ordinary text
            // and the four bytes are read again one by one.
            if (end && *end == '\0' && n > 0) {
                page = static_cast<uint32_t>(n);
                lineInPage = 0;
                file.CTranscriptFileRT::NewPage(indexOf(page), page);
                // Together with the loop's own step this passes the break and its four digits.
                i += 4;
                continue;
            }
            text.push_back(static_cast<char>(b));
        } else {
            text.push_back(static_cast<char>(b));
        }
    }
}

}  // namespace

// ---- sessions ---------------------------------------------------------------

void CRTSession::Notify(int32_t code, void*)
{
    if (m_target) {
        // The record lives on the stack and points into m_path, so a target must copy what it
        // wants to keep past the call. The record passed in by the caller is not forwarded.
        struct {
            const char* path;
            int32_t value;
        } record{m_path.c_str(), m_value};
        m_target->Notify(code, &record);
    }
}

CRTSession::~CRTSession()
{
    // The link is dropped, not followed: a session does not own the one after it, and the manager
    // deletes them one at a time.
    m_next = nullptr;
    m_file.reset();
}

CQVRTSession::CQVRTSession(std::string path, int32_t transcriptId)
{
    m_path = std::move(path);
    m_file = std::make_unique<CTranscriptFileQVRT>(transcriptId);
}

CQVRTSession::~CQVRTSession() = default;

int32_t CQVRTSession::GetFlag() { return m_file ? m_file->GetLineInCurrentPage() : 0; }
int32_t CQVRTSession::GetValue() { return m_file ? m_file->GetCurrentPageNumber() : 0; }

// ---- the manager ------------------------------------------------------------

CRTSessionManager::CRTSessionManager() : m_options(std::make_unique<CRTSessOptions>())
{
    m_flag = 3;
    m_options->Load();
}

CRTSessionManager::~CRTSessionManager()
{
    // The base destructor can no longer reach this class's CloseAll, so the session list has to be
    // emptied here, while m_options still exists for the save below.
    CloseAll();
    if (!m_options->Save())
        SDLOG_ERROR("The realtime settings could not be saved");
}

bool CRTSessionManager::IsRealtimePath(const std::string& path)
{
    const size_t sep = path.find_last_of("/\\");
    const size_t dot = path.rfind('.');
    // A dot before the last separator belongs to a folder name: in "/a.rtx/file" the dot is at 2
    // and the separator at 6, so the path is not realtime.
    if (dot == std::string::npos || (sep != std::string::npos && dot < sep))
        return false;
    return SessSameNoCase(path.substr(dot), ".rtx");
}

CQVRTSession* CRTSessionManager::FindSession(const std::string& path) const
{
    if (!IsRealtimePath(path))
        return nullptr;
    const bool whole = SessHasSeparator(path);
    for (CRTSession* s = m_sessions; s; s = s->m_next) {
        const std::string& own = s->m_path;
        if (whole) {
            if (SessSameNoCase(own, path))
                return static_cast<CQVRTSession*>(s);
        } else {
            // For "ab.rtx" the last 6 characters of each session's path are compared. A session
            // path shorter than the name is taken whole, because the subtraction would wrap and
            // substr would throw; the differing sizes then make the comparison fail.
            const std::string tail = own.size() < path.size() ? own : own.substr(own.size() - path.size());
            if (SessSameNoCase(tail, path))
                return static_cast<CQVRTSession*>(s);
        }
    }
    return nullptr;
}

int32_t CRTSessionManager::CreateRtSession(const std::string& path, int32_t transcriptId)
{
    if (!IsRealtimePath(path)) {
        SDLOG_ERROR("Not a realtime path: " + path);
        return 0;
    }
    auto session = std::make_unique<CQVRTSession>(path, transcriptId);
    // The old lines are read in before the hooks are installed and the windows told, so whoever is
    // attached below meets a file that already holds them.
    if (SessTextExists(path)) {
        LoadLeftoverText(path, *session->m_file);
    } else {
        // There is no O_TRUNC, so a text file that appears after the test above keeps its
        // contents. On failure the unique_ptr frees the session, and the list has not been touched
        // yet.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) {
            SDLOG_ERROR("Could not make the realtime text file: " + path);
            return 0;
        }
        ::close(fd);
    }
    (void)session->m_file->SetFileName(path);  // always true: a new session's file takes the name
    session->m_file->SetSessionPath(path);
    CQVRealTimeUICtlr::GetInstance()->InstallFileHooks(*session->m_file);
    if (m_newFileHook)
        m_newFileHook(*session->m_file);
    // Fetched before release() leaves the local pointer null. The message goes out only after the
    // session is linked, so a window that handles it can already find the session by path.
    CTranscriptFileQVRT* file = session->m_file.get();
    session->m_next = m_sessions;
    m_sessions = session.release();
    file->SendToWindows(kRtFileSessionRegistered, 0, 0);
    return 1;
}

CTranscriptFileQVRT* CRTSessionManager::GetRealTimeFile(const std::string& path)
{
    CQVRTSession* session = FindSession(path);
    if (!session)
        return nullptr;
    // Every successful call needs one matching release. As a new session starts at 0, the first
    // holder makes it 1, and that holder's release alone would end the session.
    ++session->m_refCount;
    SDLogPPDebugF("GetRealTimeFile() - refCount now %d", session->m_refCount);
    return session->m_file.get();
}

void CRTSessionManager::ReleaseRealTimeFile(const std::string& path, bool spareTextFile)
{
    CQVRTSession* session = FindSession(path);
    if (!session)
        return;
    --session->m_refCount;
    SDLogPPDebugF("ReleaseRealTimeFile() - refCount now %d", session->m_refCount);
    if (session->m_refCount != 0)
        return;
    // A copy is needed because the session and its m_path are deleted by the next call. It also
    // gives the full path for the removal when the caller passed a bare name.
    const std::string own = session->m_path;
    (void)DestroyRtSession(own);  // the count is zero here, so the session goes
    if (!spareTextFile && std::remove(own.c_str()) != 0 && errno != ENOENT)
        SDLOG_ERROR("Could not delete the realtime text file: " + own);
}

void CRTSessionManager::Unlink(CQVRTSession* session)
{
    // Walking the links rather than the sessions spares a special case for the head: in A, B, C,
    // removing B rewrites A's m_next, and removing A rewrites m_sessions.
    CRTSession** link = &m_sessions;
    while (*link && *link != session)
        link = &(*link)->m_next;
    if (*link)
        *link = session->m_next;
    session->m_next = nullptr;
}

int32_t CRTSessionManager::DestroyRtSession(const std::string& path)
{
    CQVRTSession* session = FindSession(path);
    // No session counts as success, which lets DeleteTranscript go on to remove a text file nobody
    // has registered.
    if (!session)
        return 1;
    if (session->m_refCount != 0) {
        SDLogPPDebugF("CRTSessionManager::DestroyRtSession - Failed: %s", path.c_str());
        SDLOG_DEBUG("m_nRefCount Was Not Zero. ***");
        return 0;
    }
    Unlink(session);
    delete session;
    return 1;
}

CTXFile* CRTSessionManager::OpenSession(const std::string& path, const CTranscriptKey& password)
{
    if (IsRealtimePath(path))
        return GetRealTimeFile(path);
    return CTXSessionMgr::OpenSession(path, password);
}

bool CRTSessionManager::CloseSession(CTXFile*& file)
{
    if (file == nullptr)
        return true;
    if (auto* rt = dynamic_cast<CTranscriptFileQVRT*>(file)) {
        ReleaseRealTimeFile(rt->GetTextFileName());
        // The release may have destroyed the file, so the caller's pointer is cleared even when
        // other holders keep the session alive.
        file = nullptr;
        return true;
    }
    return CTXSessionMgr::CloseSession(file);
}

void CRTSessionManager::CloseAll()
{
    while (m_sessions) {
        CRTSession* session = m_sessions;
        // The head moves on before the delete, as m_next cannot be read afterwards. Files still
        // held elsewhere become dangling here, and the text files stay on disk for a later
        // CreateRtSession to read.
        m_sessions = session->m_next;
        delete session;
    }
    CTXSessionMgr::CloseAll();
}

bool CRTSessionManager::IsOpenSession(const CTXFile* file) const
{
    if (CTXSessionMgr::IsOpenSession(file))
        return true;
    for (CRTSession* s = m_sessions; s; s = s->m_next)
        if (s->m_file.get() == file)
            return true;
    return false;
}

bool CRTSessionManager::DeleteTranscript(const std::string& path, bool& accessDenied)
{
    if (!IsRealtimePath(path))
        return CTXSessionMgr::DeleteTranscript(path, accessDenied);
    accessDenied = false;
    // A session that is still held is reported as access denied, and its text file is left alone.
    if (DestroyRtSession(path) == 0) {
        accessDenied = true;
        return false;
    }
    if (!SessTextExists(path) || std::remove(path.c_str()) == 0)
        return true;
    // errno still belongs to the failed remove, since this point is reached only when the file
    // exists and could not be deleted.
    if (errno == EACCES || errno == EPERM || errno == EROFS)
        accessDenied = true;
    return false;
}

bool CRTSessionManager::MoveTranscript(const std::string& source, const std::string& destination,
                                       bool& accessDenied)
{
    if (!IsRealtimePath(source))
        return CTXSessionMgr::MoveTranscript(source, destination, accessDenied);
    // A realtime transcript is never moved: its session is found by the path it was registered
    // with.
    accessDenied = true;
    return false;
}

uint16_t CRTSessionManager::GetPageCount(const std::string& path, const CTranscriptKey& password)
{
    if (!IsRealtimePath(path))
        return CTXSessionMgr::GetPageCount(path, password);
    CQVRTSession* session = FindSession(path);
    // Looks without becoming a holder, so no release is due; a path without a session has 0 pages.
    return session ? session->m_file->CTranscriptFileRT::GetPageCount() : 0;
}

uint32_t CRTSessionManager::GetPageNumber(const std::string& path, uint32_t pageIndex,
                                          const CTranscriptKey& password)
{
    if (!IsRealtimePath(path))
        return CTXSessionMgr::GetPageNumber(path, pageIndex, password);
    CQVRTSession* session = FindSession(path);
    return session ? session->m_file->GetPageNumber(pageIndex) : 0;
}
