#include "transcript/shellservices.h"

#include "platform/fs/fs.h"
#include "util/nativepath.h"
#include "util/pathfs.h"
#include "util/xerr.h"
#include "util/xfile.h"
#include "util/xfilesys.h"

#include <cerrno>
#include <unistd.h>

namespace {

CTXSessionMgr* g_sessionManager = nullptr;
std::string g_appName;
bool g_useTranscriptPrintSetups = false;

}  // namespace

CBndSessionMgr::~CBndSessionMgr()
{
    CloseAll();
}

CTXSessionMgr* GetSessionManager()
{
    return g_sessionManager;
}

CTXSessionMgr* SetSessionManager(CTXSessionMgr* manager)
{
    CTXSessionMgr* before = g_sessionManager;
    g_sessionManager = manager;
    return before;
}

std::string GetPublisherAppName()
{
    return g_appName.empty() ? std::string(kDefaultPublisherAppName) : g_appName;
}

void SetPublisherAppName(const std::string& title)
{
    g_appName = title;
}

bool UseTranscriptPrintSetups()
{
    return g_useTranscriptPrintSetups;
}

void SetUseTranscriptPrintSetups(bool use)
{
    g_useTranscriptPrintSetups = use;
}

bool CopyFileWithOemName(XFileErrObj* /*status*/, const std::string& source, const std::string& destination)
{
    // Names are Windows-1252 here and NativePath converts them; there is no
    // OEM form to try first, so one attempt is made.
    int e = XFileSys::CopyFileExclusive(source, destination);
    if (e != 0) {
        XFileErrObj::ReportSystemError(e, e == EACCES ? destination.c_str() : source.c_str());
        return false;
    }
    e = 0;
    if (pathfs::Remove(StoredPath(source)) != 0)
        e = errno;
    if (e != 0) {
        // The source stays: take the copy away again so that the file is
        // not left in two places after a move that answered failure.
        pathfs::Remove(StoredPath(destination));
        XFileErrObj::ReportSystemError(e, source.c_str());
        return false;
    }
    return true;
}
