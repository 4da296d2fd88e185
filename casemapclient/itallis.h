// ITallis: the client object a host gets from libtallis.so. It sends one
// fact, with its source, issues, linked application, file viewer and linked
// object, to CaseMap. Texts are zero-terminated Windows-1252 texts; a null
// pointer is allowed wherever a text is taken. Texts handed out
// (GetVersion, GetIssueList) are new character arrays the caller frees with
// delete[].
//
// Nothing throws to the host: a failure is a false result (or no text) and a
// line in the log. Threads: call from one thread, the one whose windows own
// the open-case prompt.
#pragma once

#include "casemapclient/tallis_export.h"

#include <cstdint>

// A native window id of the host (a Qt WId on this platform); 0 for none.
using TallisWindow = uintptr_t;

class TALLIS_EXPORT ITallis {
public:
    ITallis();
    ITallis(const ITallis& other);
    // Copies nothing.
    ITallis& operator=(const ITallis& other);

    virtual bool IsInstalled() = 0;
    virtual bool Connect() = 0;
    virtual bool IsConnected() = 0;
    virtual bool Disconnect() = 0;
    // mode 1 asks CaseMap to show its dialog; any other value is silent.
    virtual bool Transfer(unsigned char mode) = 0;
    virtual bool TransferOld() = 0;
    virtual char* GetVersion() = 0;
    virtual bool GetIssueList(char** issues) = 0;
    virtual bool SetOldFileViewer(const char* name, const char* program, const char* text4, const char* text5,
                                  const char* text6) = 0;
    virtual bool SetFileViewerScript(const char* name, const char* text7, const char* text8,
                                     const char* text9) = 0;
    virtual bool SetFact(const char* date, const char* fact) = 0;
    virtual bool SetSource(const char* t19, const char* issues, const char* t21, const char* t22, const char* t23,
                           const char* t24, const char* t25, const char* t26, const char* t27, const char* t28,
                           const char* t29, const char* name) = 0;
    virtual bool SetLinkedApplication(const char* name, const char* text1, TallisWindow owner) = 0;
    virtual bool SetLinkedObject(const char* t10, const char* t11, const char* t12, const char* t13,
                                 const char* t14, const char* t15, const char* description) = 0;
};

extern "C" {
// Creates the process-wide client object unless one exists.
TALLIS_EXPORT void CreateCMObj();
// The process-wide client object; null before CreateCMObj and after
// DestroyCMObj.
TALLIS_EXPORT ITallis* GetTallis();
// Destroys the client object (disconnecting from CaseMap) and forgets it.
TALLIS_EXPORT void DestroyCMObj();
}
