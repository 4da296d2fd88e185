// The utility library's error state: one process-wide XErrHandler that
// records the last failure of a file, folder, memory or program-start
// operation as a code ("XERR_FILENOTFOUND", ...) and a formatted message.
// Operations of the library record into it and return a failure value; the
// caller (or a later user action) decides whether the message is shown.
//
// Messages: the text of a code is looked up at run time through the message
// lookup installed with XErrSetMessageLookup. The library itself carries no
// texts: a deliverable that wants them links `qvutil_xerrtexts` and calls
// XErrUseBuiltInMessages() (util/xerrtexts.h) at start-up. Without texts a
// report records "Problem <code> occurred." and the code itself.
//
// Showing: XErrShowMessage goes through the base kit's SDShowReport hook
// (warning icon, OK button); a user-interface program installs the box.
//
// Threads: the handler is one object, used by the thread that performs the
// file operation (in practice the user-interface thread). The free
// functions XErrReport, XErrSetError, XErrClear and XErrGetCode take a
// lock, so that a worker reading a file of its own may record a failure
// while the user-interface thread does; the handler's members, reached
// through XErrGetHandler, are for one thread at a time.
// Failures: nothing here throws except std::bad_alloc from text copies.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Message-box style of a shown error: warning (exclamation) icon and OK.
inline constexpr unsigned kXErrMessageBoxStyle = 0x30;

// The record of one error: code, message and the show state.
class XErrHandler {
public:
    // owner: kept only for the record; the process-wide handler gets 0.
    explicit XErrHandler(int owner = 0);
    XErrHandler(const XErrHandler&) = delete;
    XErrHandler& operator=(const XErrHandler&) = delete;
    virtual ~XErrHandler();

    // Looks up the message template of code and records the error with the
    // arguments. Without a template: first a "XERR_RESDATA" report (unless
    // code is that one), then code with "Problem <code> occurred." and the
    // arguments dropped. Null arguments are absent.
    virtual void Report(const char* code, const char* a1 = nullptr, const char* a2 = nullptr,
                        const char* a3 = nullptr);
    // Copies every field of other.
    virtual void Assign(const XErrHandler& other);
    // Formats the template ("%s" placeholders, filled in order by the
    // present arguments; a placeholder without argument stays empty; "%%"
    // gives "%") and records it under code; then OnError().
    virtual void SetError(const char* code, const char* messageTemplate, const char* a1 = nullptr,
                          const char* a2 = nullptr, const char* a3 = nullptr);
    // Shows the pending message once (SDShowReport, kXErrMessageBoxStyle).
    virtual void ShowMessage();
    // Reports and shows "XERR_CRITICAL" on the first call only; counts calls.
    virtual void Critical();
    // Back to the cleared state.
    virtual void Clear();
    // Called at the end of every SetError; the base does nothing.
    virtual void OnError();

    // The current code equals code (exact, case-sensitive).
    bool IsCode(const char* code) const;
    const std::string& GetCode() const { return m_code; }
    const std::string& GetMessage() const { return m_message; }
    bool IsErrorSet() const { return m_errorSet != 0; }
    // True when nothing is waiting to be shown.
    bool IsShown() const { return m_shown != 0; }
    int GetCriticalCount() const { return m_criticalCount; }
    int GetOwner() const { return m_owner; }

protected:
    // The template of code into the scratch text; false when none exists.
    bool LoadMessage(const char* code);

private:
    std::string m_code;
    std::string m_message;
    int m_errorSet = 0;
    std::string m_scratch;
    int m_shown = 1;
    int m_owner = 0;
    int m_criticalCount = 0;
};

// The message lookup: the template for a code, or null when there is none.
// The returned text must live as long as the program.
using XErrMessageLookup = const char* (*)(const char* code);
// Installs the lookup (null: no texts) and returns the one before. Install
// at start-up, before other threads exist.
XErrMessageLookup XErrSetMessageLookup(XErrMessageLookup lookup);
XErrMessageLookup XErrGetMessageLookup();

// The process-wide handler (made on first use, lives until exit).
XErrHandler* XErrGetHandler();
void XErrReport(const char* code, const char* a1 = nullptr, const char* a2 = nullptr,
                const char* a3 = nullptr);
// The second form: only forwards to XErrReport.
void XErrReportEx(const char* code, const char* a1 = nullptr, const char* a2 = nullptr,
                  const char* a3 = nullptr);
void XErrSetError(const char* code, const char* messageTemplate, const char* a1 = nullptr,
                  const char* a2 = nullptr, const char* a3 = nullptr);
void XErrClear();
void XErrShowMessage();
// The current code text (empty when cleared).
std::string XErrGetCode();
// malloc; on failure reports "XERR_OUTOFMEMORY" and returns null. Free the
// block with free().
void* XErrAlloc(size_t size);

// The system's text for an error number (an errno value here), trailing
// line breaks cut; "<error lookup failed!>" when the system has none.
// Numbers 2100-2999 (network messages) have no table of their own here;
// they get the plain lookup.
std::string GetSystemErrorText(int number);

// Converts the calling thread's errno into the C error number the file
// routines return, stores it in errno and returns it: ENOENT stays;
// ENOTDIR and ENAMETOOLONG give ENOTDIR; EMFILE and ENFILE give EMFILE;
// EBADF stays; ENOSPC and EDQUOT give ENOSPC; EEXIST stays; everything else
// gives EACCES.
int MapSystemErrorToErrno();

// Empty base of the library's objects.
class XObj {
public:
    virtual ~XObj() = default;
};

// Base of the file classes: the object's name and the translations of
// error numbers into error codes. Each report goes through XErrReport with
// the name as first argument.
class XFileErrObj : public XObj {
public:
    XFileErrObj() = default;
    explicit XFileErrObj(std::string name) : m_name(std::move(name)) {}

    const std::string& GetName() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }

    // The code for a C error number (see ReportError).
    static const char* CodeForErrno(int cErrno);
    // The code for a system error (see ReportSystemError).
    static const char* CodeForSystemError(int systemError);

    // A C error number: EPERM, EACCES -> XERR_FILEACCESSDENIED; ENOENT,
    // ENFILE -> XERR_FILENOTFOUND; EIO, EINVAL -> XERR_FILEHARDIO; EBADF ->
    // XERR_FILEBADHANDLE; ENOTDIR -> XERR_FILEBADPATH; EMFILE ->
    // XERR_FILETOOMANYOPEN; ENOSPC -> XERR_FILEDISKFULL with the drive of
    // the name (see DriveOf) as its only argument; EDEADLK ->
    // XERR_FILESHAREVIOLATION; anything else XERR_FILEGENERIC.
    static void ReportError(int cErrno, const char* name, const char* a2 = nullptr,
                            const char* a3 = nullptr);
    // A system error (an errno value): ENOENT -> XERR_FILENOTFOUND; ENOTDIR,
    // ENODEV -> XERR_FILEBADPATH; EMFILE, ENFILE -> XERR_FILETOOMANYOPEN;
    // EACCES, EPERM, EROFS -> XERR_FILEACCESSDENIED; EBADF ->
    // XERR_FILEBADHANDLE; EBUSY -> XERR_FILEREMOVECURRENT; EMLINK ->
    // XERR_FILEDIRECTORYFULL; ESPIPE -> XERR_FILEBADSEEK; EIO ->
    // XERR_FILEHARDIO; ETXTBSY -> XERR_FILESHAREVIOLATION; ENOLCK ->
    // XERR_FILELOCKVIOLATION; anything else XERR_FILEGENERIC.
    static void ReportSystemError(int systemError, const char* name, const char* a2 = nullptr,
                                  const char* a3 = nullptr);
    // A program that could not be started: ENOENT -> XERR_FILENOTFOUND and
    // ENOEXEC -> XERR_EXECBADEXEC with the command line; ENOMEM ->
    // XERR_OUTOFMEMORY; ENOTDIR -> XERR_FILEBADPATH with the folder of the
    // command line (root and directory); anything else XERR_FILEGENERIC.
    static void ReportExecError(int systemError, const std::string& commandLine);

    // The drive argument of a disk-full report: the first two characters
    // when the name begins with a drive ("D:"); otherwise the folder of the
    // name (up to its last separator, or the name itself); empty for none.
    static std::string DriveOf(const char* name);

protected:
    std::string m_name;
};
