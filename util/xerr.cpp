#include "util/xerr.h"

#include "base/sdexception.h"
#include "util/xfilename.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

// Trivially initialised, so a lookup installed from a static initialiser of
// another file is never overwritten by ours.
XErrMessageLookup g_lookup = nullptr;

// Guards the process-wide handler's record in the free functions;
// recursive, as a report without a text reports XERR_RESDATA first.
std::recursive_mutex& RecordLock() {
    static std::recursive_mutex lock;
    return lock;
}

// Fills "%s" placeholders in order; our own formatter rather than printf so
// that a template with more placeholders than arguments stays harmless.
std::string FormatTemplate(const char* messageTemplate, const char* const* args, int argCount,
                           size_t reserve) {
    std::string out;
    out.reserve(reserve);
    int next = 0;
    for (const char* p = messageTemplate; *p != '\0'; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            if (next < argCount && args[next] != nullptr) {
                out += args[next];
            }
            ++next;
            ++p;
        } else if (p[0] == '%' && p[1] == '%') {
            out += '%';
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

}  // namespace

XErrHandler::XErrHandler(int owner) : m_owner(owner) {}

XErrHandler::~XErrHandler() = default;

bool XErrHandler::LoadMessage(const char* code) {
    m_scratch.clear();
    XErrMessageLookup lookup = g_lookup;
    if (lookup == nullptr || code == nullptr) {
        return false;
    }
    const char* text = lookup(code);
    if (text == nullptr) {
        return false;
    }
    m_scratch = text;
    return true;
}

void XErrHandler::Report(const char* code, const char* a1, const char* a2, const char* a3) {
    if (code == nullptr) {
        code = "XERR_NONE";
    }
    if (LoadMessage(code)) {
        // SetError empties the scratch text; format from a copy.
        const std::string messageTemplate = m_scratch;
        SetError(code, messageTemplate.c_str(), a1, a2, a3);
        return;
    }
    const std::string ownCode = code;  // the code may live in our own fields
    if (ownCode != "XERR_RESDATA") {
        XErrReport("XERR_RESDATA");
    }
    const std::string fallback = "Problem " + ownCode + " occurred.";
    SetError(ownCode.c_str(), fallback.c_str(), nullptr, nullptr, nullptr);
}

void XErrHandler::Assign(const XErrHandler& other) {
    if (&other == this) {
        return;
    }
    m_code = other.m_code;
    m_message = other.m_message;
    m_errorSet = other.m_errorSet;
    m_scratch = other.m_scratch;
    m_shown = other.m_shown;
    m_owner = other.m_owner;
    m_criticalCount = other.m_criticalCount;
}

void XErrHandler::SetError(const char* code, const char* messageTemplate, const char* a1,
                           const char* a2, const char* a3) {
    const std::string ownCode = code != nullptr ? code : "";
    const char* tmpl = messageTemplate != nullptr ? messageTemplate : "";
    size_t reserve = std::strlen(tmpl);
    for (const char* a : {a1, a2, a3}) {
        if (a != nullptr) {
            reserve += std::strlen(a);
        }
    }
    // Chosen by presence, as the callers expect: a3 gives three, else a2
    // two, else a1 one.
    const char* args[3] = {a1, a2, a3};
    int count = a3 != nullptr ? 3 : a2 != nullptr ? 2 : a1 != nullptr ? 1 : 0;
    std::string message = FormatTemplate(tmpl, args, count, reserve);

    m_message = std::move(message);
    m_code = ownCode;
    m_errorSet = 1;
    m_scratch.clear();
    m_shown = IsCode("XERR_NONE") ? 1 : 0;
    OnError();
}

void XErrHandler::ShowMessage() {
    if (m_shown == 0) {
        // Marked first: a hook that reports again must not show this twice.
        m_shown = 1;
        SDShowReport(m_message, kXErrMessageBoxStyle);
    }
}

void XErrHandler::Critical() {
    if (m_criticalCount == 0) {
        Report("XERR_CRITICAL");
        ShowMessage();
    }
    ++m_criticalCount;
}

void XErrHandler::Clear() {
    m_shown = 1;
    m_errorSet = 0;
    m_message.clear();
    m_code.clear();
}

void XErrHandler::OnError() {}

bool XErrHandler::IsCode(const char* code) const {
    return code != nullptr && m_code == code;
}

XErrMessageLookup XErrSetMessageLookup(XErrMessageLookup lookup) {
    XErrMessageLookup old = g_lookup;
    g_lookup = lookup;
    return old;
}

XErrMessageLookup XErrGetMessageLookup() {
    return g_lookup;
}

XErrHandler* XErrGetHandler() {
    // Made on first use, so that reports from other static initialisers
    // find it; never destroyed before them.
    static XErrHandler* handler = new XErrHandler(0);
    return handler;
}

void XErrReport(const char* code, const char* a1, const char* a2, const char* a3) {
    const std::lock_guard<std::recursive_mutex> guard(RecordLock());
    XErrGetHandler()->Report(code, a1, a2, a3);
}

void XErrReportEx(const char* code, const char* a1, const char* a2, const char* a3) {
    XErrReport(code, a1, a2, a3);
}

void XErrSetError(const char* code, const char* messageTemplate, const char* a1, const char* a2,
                  const char* a3) {
    const std::lock_guard<std::recursive_mutex> guard(RecordLock());
    XErrGetHandler()->SetError(code, messageTemplate, a1, a2, a3);
}

void XErrClear() {
    const std::lock_guard<std::recursive_mutex> guard(RecordLock());
    XErrGetHandler()->Clear();
}

void XErrShowMessage() {
    XErrGetHandler()->ShowMessage();
}

std::string XErrGetCode() {
    const std::lock_guard<std::recursive_mutex> guard(RecordLock());
    return XErrGetHandler()->GetCode();
}

void* XErrAlloc(size_t size) {
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) {
        XErrReport("XERR_OUTOFMEMORY");
    }
    return block;
}

std::string GetSystemErrorText(int number) {
    // strerrordesc_np answers null for a number the system has no text for,
    // where strerror would invent "Unknown error N".
    const char* text = strerrordesc_np(number);
    if (text == nullptr) {
        return "<error lookup failed!>";
    }
    std::string result = text;
    while (!result.empty() && (result.back() == '\n' || result.back() == '\r')) {
        result.pop_back();
    }
    if (result.empty()) {
        return "<error lookup failed!>";
    }
    return result;
}

int MapSystemErrorToErrno() {
    int e = errno;
    int mapped;
    switch (e) {
    case ENOENT:
        mapped = ENOENT;
        break;
    case ENOTDIR:
    case ENAMETOOLONG:
        mapped = ENOTDIR;
        break;
    case EMFILE:
    case ENFILE:
        mapped = EMFILE;
        break;
    case EBADF:
        mapped = EBADF;
        break;
    case ENOSPC:
    case EDQUOT:
        mapped = ENOSPC;
        break;
    case EEXIST:
        mapped = EEXIST;
        break;
    default:
        mapped = EACCES;
        break;
    }
    errno = mapped;
    return mapped;
}

const char* XFileErrObj::CodeForErrno(int cErrno) {
    switch (cErrno) {
    case EPERM:
    case EACCES:
        return "XERR_FILEACCESSDENIED";
    case ENOENT:
    case ENFILE:
        return "XERR_FILENOTFOUND";
    case EIO:
    case EINVAL:
        return "XERR_FILEHARDIO";
    case EBADF:
        return "XERR_FILEBADHANDLE";
    case ENOTDIR:
        return "XERR_FILEBADPATH";
    case EMFILE:
        return "XERR_FILETOOMANYOPEN";
    case ENOSPC:
        return "XERR_FILEDISKFULL";
    case EDEADLK:
        return "XERR_FILESHAREVIOLATION";
    default:
        return "XERR_FILEGENERIC";
    }
}

const char* XFileErrObj::CodeForSystemError(int systemError) {
    switch (systemError) {
    case ENOENT:
        return "XERR_FILENOTFOUND";
    case ENOTDIR:
    case ENODEV:
        return "XERR_FILEBADPATH";
    case EMFILE:
    case ENFILE:
        return "XERR_FILETOOMANYOPEN";
    case EACCES:
    case EPERM:
    case EROFS:
        return "XERR_FILEACCESSDENIED";
    case EBADF:
        return "XERR_FILEBADHANDLE";
    case EBUSY:
        return "XERR_FILEREMOVECURRENT";
    case EMLINK:
        return "XERR_FILEDIRECTORYFULL";
    case ESPIPE:
        return "XERR_FILEBADSEEK";
    case EIO:
        return "XERR_FILEHARDIO";
    case ETXTBSY:
        return "XERR_FILESHAREVIOLATION";
    case ENOLCK:
        return "XERR_FILELOCKVIOLATION";
    default:
        return "XERR_FILEGENERIC";
    }
}

std::string XFileErrObj::DriveOf(const char* name) {
    if (name == nullptr || *name == '\0') {
        return {};
    }
    std::string text = name;
    if (text.size() >= 2 && text[1] == ':') {
        return text.substr(0, 2);
    }
    size_t slash = text.find_last_of("\\/");
    if (slash == std::string::npos) {
        return text;
    }
    return slash == 0 ? text.substr(0, 1) : text.substr(0, slash);
}

void XFileErrObj::ReportError(int cErrno, const char* name, const char* a2, const char* a3) {
    const char* code = CodeForErrno(cErrno);
    if (cErrno == ENOSPC) {
        std::string drive = DriveOf(name);
        XErrReport(code, name != nullptr && *name != '\0' ? drive.c_str() : nullptr);
        return;
    }
    XErrReport(code, name, a2, a3);
}

void XFileErrObj::ReportSystemError(int systemError, const char* name, const char* a2,
                                    const char* a3) {
    XErrReport(CodeForSystemError(systemError), name, a2, a3);
}

void XFileErrObj::ReportExecError(int systemError, const std::string& commandLine) {
    switch (systemError) {
    case ENOENT:
        XErrReport("XERR_FILENOTFOUND", commandLine.c_str());
        break;
    case ENOEXEC:
        XErrReport("XERR_EXECBADEXEC", commandLine.c_str());
        break;
    case ENOMEM:
        XErrReport("XERR_OUTOFMEMORY");
        break;
    case ENOTDIR: {
        XFileName parsed(commandLine);
        std::string folder = parsed.GetRoot() + parsed.GetDirectory();
        XErrReport("XERR_FILEBADPATH", folder.c_str());
        break;
    }
    default:
        XErrReport("XERR_FILEGENERIC", commandLine.c_str());
        break;
    }
}
